#include "core/store/PlainStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString &folderSetting()
{
    static QString folder;
    return folder;
}

bool validName(const QString &name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')))
            return false;
    }
    return true;
}

} // namespace

void PlainStore::setFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString PlainStore::folder()
{
    if (!folderSetting().isEmpty())
        return folderSetting();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/stores");
}

QString PlainStore::filePath(const QString &storeName)
{
    if (!validName(storeName))
        return QString();
    return folder() + QLatin1Char('/') + storeName + QStringLiteral(".ini");
}

QVariant PlainStore::read(const QString &storeName, const QString &key)
{
    const QString path = filePath(storeName);
    if (path.isEmpty() || !QFile::exists(path))
        return QVariant();
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(key);
}

bool PlainStore::readBool(const QString &storeName, const QString &key, bool fallback)
{
    const QVariant v = read(storeName, key);
    return v.isValid() ? v.toBool() : fallback;
}

bool PlainStore::write(const QString &storeName, const QString &key, const QVariant &value)
{
    const QString path = filePath(storeName);
    if (path.isEmpty() || !QDir().mkpath(folder()))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool PlainStore::remove(const QString &storeName, const QString &key)
{
    const QString path = filePath(storeName);
    if (path.isEmpty())
        return false;
    if (!QFile::exists(path))
        return true;
    QSettings settings(path, QSettings::IniFormat);
    settings.remove(key);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
