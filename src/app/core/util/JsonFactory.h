#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// Turns reply text into a JSON value. A blank reply gives the empty text, not an object; a
// reply that is not JSON is reported through ok/error and gives an undefined value, so a handler
// can stop at that point instead of going on with a half-read reply.
class JsonFactory
{
public:
    // Replies larger than this are refused rather than parsed.
    static constexpr qsizetype MaxTextLength = 16 * 1024 * 1024;

    // An object, array, text, number, Boolean or null; the empty text when the text trimmed of
    // spaces is empty. A leading byte-order mark is skipped.
    static QJsonValue buildObjectFromJson(const QString &text, bool *ok = nullptr, QString *error = nullptr);
    static QJsonValue buildObjectFromJson(const QByteArray &utf8, bool *ok = nullptr,
                                          QString *error = nullptr);
    static QJsonValue buildObjectFromJson(const char *utf8, bool *ok = nullptr, QString *error = nullptr)
    {
        return buildObjectFromJson(QByteArray(utf8), ok, error);
    }

    // An array; a new empty array for blank text; null when the text holds another JSON value.
    static QJsonValue buildArrayFromJSON(const QString &text, bool *ok = nullptr, QString *error = nullptr);
    static QJsonValue buildArrayFromJSON(const QByteArray &utf8, bool *ok = nullptr,
                                         QString *error = nullptr);
    static QJsonValue buildArrayFromJSON(const char *utf8, bool *ok = nullptr, QString *error = nullptr)
    {
        return buildArrayFromJSON(QByteArray(utf8), ok, error);
    }

    // An object's text with its members in the given order.
    static QString orderedJsonObject(const QList<QPair<QString, QJsonValue>> &members);
};
