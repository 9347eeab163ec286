/*
 * Makes the root widget, parentless and not yet shown, titled with the package name.
 */
#include "core/AppInfo.h"

#include <QWidget>

QWidget *createRootWidget()
{
    auto *w = new QWidget;
    w->setWindowTitle(AppInfo::packageName());
    return w;
}
