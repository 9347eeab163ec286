#include "features/help/HelpPage.h"

#include "widgets/Picture.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// A tap on the picture: press and release inside it.
class TapFilter : public QObject
{
public:
    TapFilter(std::function<void()> fn, QObject *parent) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto *w = static_cast<QWidget *>(o);
            if (w->rect().contains(static_cast<QMouseEvent *>(e)->position().toPoint()))
                m_fn();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_fn;
};
} // namespace

HelpPage::HelpPage(QWidget *classView, QWidget *classBar, bool mestrelBuild, QObject *parent)
    : QObject(parent), m_classView(classView), m_classBar(classBar), m_mestrel(mestrelBuild)
{
    QWidget *host = classView->parentWidget() ? classView->parentWidget() : classView;
    kavantHelpPageArea = new QWidget(host);
    kavantHelpPageArea->setObjectName(QStringLiteral("kavantHelpPageArea"));
    auto *layout = new QVBoxLayout(kavantHelpPageArea);
    layout->setContentsMargins(0, 0, 0, 0);
    imgHelpPage = new Picture(kavantHelpPageArea);
    imgHelpPage->setObjectName(QStringLiteral("imgHelpPage"));
    layout->addWidget(imgHelpPage);
    imgHelpPage->installEventFilter(new TapFilter([this] { cleckHelpPageExitHandle(); }, this));
    kavantHelpPageArea->hide();
}

void HelpPage::seeHelpPage()
{
    if (helpPanelOpen && helpPanelOpen())
        return;
    m_classView->hide();
    m_classBar->hide();
    // Over the class page, where the class view stands.
    kavantHelpPageArea->setGeometry(m_classView->geometry().isEmpty()
                                        ? kavantHelpPageArea->parentWidget()->rect()
                                        : m_classView->geometry());
    kavantHelpPageArea->show();
    kavantHelpPageArea->raise();
    imgHelpPage->setPicture(m_mestrel ? QStringLiteral("mobile_phone_meet_Mestrel")
                                      : QStringLiteral("mobile_phone_meet_Pirel"));
}

void HelpPage::cleckHelpPageExitHandle()
{
    m_classView->show();
    m_classBar->show();
    kavantHelpPageArea->hide();
}
