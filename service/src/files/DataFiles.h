#pragma once

#include "http/HttpMessage.h"

#include <QList>
#include <QPair>
#include <QStringList>

// Replies from files that mirror URL paths. The roots are searched in order (the overlay first);
// the first root holding the file or its sidecar "<file>.meta.json" decides the reply. The meta
// file may set "status", "delayMs" and "contentType"; a meta file without its file gives an empty
// body. Text files have each placeholder ("{{HOST}}" ...) replaced.
class DataFiles
{
public:
    explicit DataFiles(QStringList roots);

    void setPlaceholder(const QByteArray &name, const QByteArray &value);

    HttpReply replyFor(const QString &path) const;

    // The path below a root that a URL path names, or empty when the URL path is not a plain
    // relative file name: "..", ".", empty segments, back-slashes or control characters.
    static QString relativeFilePath(const QString &urlPath);
    static QByteArray contentTypeFor(const QString &fileName);
    static bool isTextType(const QByteArray &contentType);

private:
    // Whether root/rel is inside root once links are resolved.
    static bool insideRoot(const QString &root, const QString &filePath);

    QStringList m_roots;
    QList<QPair<QByteArray, QByteArray>> m_placeholders;
};
