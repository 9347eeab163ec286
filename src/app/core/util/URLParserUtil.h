#pragma once

#include <QMap>
#include <QString>

class URLParserUtil
{
public:
    // The query between the first "?" and a second "?" (or the end), split at "&" and each piece at
    // its first "=". A piece without "=" gives a null value. Nothing is decoded.
    static QMap<QString, QString> getUrlParams(const QString &url);
};
