/*
 * Builds on a copy of the caller's environment, so PATH and the like survive, and overrides one
 * variable per table row.
 */
#include "IsolatedEnvironment.h"

#include <QDir>
#include <QFile>

QProcessEnvironment isolatedEnvironment(const QString &base)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const struct
    {
        const char *name;
        const char *folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_STATE_HOME", "state"},
                   {"XDG_RUNTIME_DIR", "run"}};
    for (const auto &f : folders) {
        const QString path = base + u'/' + QLatin1String(f.folder);
        QDir().mkpath(path);
        env.insert(QLatin1String(f.name), path);
    }
    // mkpath() leaves the usual default permissions, so the runtime folder is narrowed to 0700
    // afterwards, as the XDG specification demands of XDG_RUNTIME_DIR.
    QFile::setPermissions(base + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}
