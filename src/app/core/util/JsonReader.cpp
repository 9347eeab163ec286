#include "core/util/JsonReader.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

QJsonValue JsonReader::member(const QJsonValue &object, const QString &key)
{
    if (!object.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return object.toObject().value(key);
}

bool JsonReader::flag(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0 && !std::isnan(value.toDouble());
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array: // another kind than a flag's: a failed reply, never a set flag
    case QJsonValue::Object:
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

QString JsonReader::text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

double JsonReader::number(const QJsonValue &value, bool *ok, double fallback)
{
    bool good = false;
    double result = fallback;
    if (value.isDouble()) {
        result = value.toDouble();
        good = true;
    } else if (value.isString()) {
        const QString t = value.toString().trimmed();
        bool parsed = false;
        const double d = t.toDouble(&parsed);
        if (parsed && std::isfinite(d)) {
            result = d;
            good = true;
        }
    }
    if (ok)
        *ok = good;
    return result;
}

int JsonReader::wholeNumber(const QJsonValue &value)
{
    bool ok = false;
    const double d = number(value, &ok);
    if (!ok || std::isnan(d))
        return 0;
    const double cut = std::trunc(d);
    if (cut >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (cut <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(cut);
}

bool JsonReader::isPresent(const QJsonValue &object, const QString &key)
{
    return !text(member(object, key)).isEmpty();
}
