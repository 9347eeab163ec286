/*
 * Supplies the package name and version label as fixed strings.
 */
#include "core/AppInfo.h"

namespace AppInfo {
QString packageName()
{
    return QStringLiteral("mestrel");
}
QString versionLabel()
{
    return QStringLiteral("1.0.0");
}
} // namespace AppInfo
