#include "core/util/JsonFactory.h"

#include "core/util/StringUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QString withoutBom(const QString &text)
{
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

void report(bool *ok, QString *error, bool success, const QString &message = QString())
{
    if (ok)
        *ok = success;
    if (error)
        *error = message;
}

// Parses any JSON value, scalars included: the document reader only takes objects and arrays at
// the top, so the text is wrapped in an array of exactly one element.
QJsonValue parseValue(const QString &text, bool *ok, QString *error)
{
    if (text.size() > JsonFactory::MaxTextLength) {
        report(ok, error, false, QStringLiteral("reply too large (%1 characters)").arg(text.size()));
        return QJsonValue(QJsonValue::Undefined);
    }
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[');
    wrapped.append(text.toUtf8());
    wrapped.append(']');
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        report(ok, error, false,
               QStringLiteral("invalid JSON at offset %1: %2")
                   .arg(qMax(0, parseError.offset - 1))
                   .arg(parseError.errorString()));
        return QJsonValue(QJsonValue::Undefined);
    }
    const QJsonArray array = doc.array();
    if (array.size() != 1) {
        report(ok, error, false,
               array.isEmpty() ? QStringLiteral("invalid JSON: no value")
                               : QStringLiteral("invalid JSON: more than one value"));
        return QJsonValue(QJsonValue::Undefined);
    }
    report(ok, error, true);
    return array.at(0);
}

} // namespace

QJsonValue JsonFactory::buildObjectFromJson(const QString &text, bool *ok, QString *error)
{
    const QString body = withoutBom(text);
    if (StringUtil::trim(body).isEmpty()) {
        report(ok, error, true);
        return QJsonValue(QString());
    }
    return parseValue(body, ok, error);
}

QJsonValue JsonFactory::buildObjectFromJson(const QByteArray &utf8, bool *ok, QString *error)
{
    if (utf8.size() > MaxTextLength) {
        report(ok, error, false, QStringLiteral("reply too large (%1 bytes)").arg(utf8.size()));
        return QJsonValue(QJsonValue::Undefined);
    }
    return buildObjectFromJson(QString::fromUtf8(utf8), ok, error);
}

QJsonValue JsonFactory::buildArrayFromJSON(const QString &text, bool *ok, QString *error)
{
    const QString body = withoutBom(text);
    if (StringUtil::trim(body).isEmpty()) {
        report(ok, error, true);
        return QJsonArray();
    }
    const QJsonValue value = parseValue(body, ok, error);
    if (value.isUndefined())
        return value;
    return value.isArray() ? value : QJsonValue(QJsonValue::Null);
}

QJsonValue JsonFactory::buildArrayFromJSON(const QByteArray &utf8, bool *ok, QString *error)
{
    if (utf8.size() > MaxTextLength) {
        report(ok, error, false, QStringLiteral("reply too large (%1 bytes)").arg(utf8.size()));
        return QJsonValue(QJsonValue::Undefined);
    }
    return buildArrayFromJSON(QString::fromUtf8(utf8), ok, error);
}

namespace {

// One JSON value as its text (strings quoted and escaped by the writer).
QByteArray scalarText(const QJsonValue &v)
{
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

} // namespace

QString JsonFactory::orderedJsonObject(const QList<QPair<QString, QJsonValue>> &members)
{
    QByteArray out = "{";
    for (const auto &[name, value] : members) {
        if (out.size() > 1)
            out += ',';
        out += scalarText(name) + ':' + scalarText(value);
    }
    return QString::fromUtf8(out + '}');
}
