#pragma once

#include <QString>
#include <QVariant>

// Named key/value stores of the device, one settings file per store name, flushed after every
// write. Values are texts or Booleans. Nothing secret goes here: the stored sign-in lives in the
// secure store.
class PlainStore
{
public:
    // The folder of the store files; by default the application's data folder.
    static void setFolder(const QString &folder);
    static QString folder();
    // Empty for a name that could leave the folder.
    static QString filePath(const QString &storeName);

    // An invalid QVariant when the store or key was never written.
    static QVariant read(const QString &storeName, const QString &key);
    static bool readBool(const QString &storeName, const QString &key, bool fallback = false);
    // Writes and flushes; false when the name is refused or the file could not be written.
    static bool write(const QString &storeName, const QString &key, const QVariant &value);
    static bool remove(const QString &storeName, const QString &key);
};
