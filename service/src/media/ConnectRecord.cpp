#include "media/ConnectRecord.h"

#include <QList>
#include <QVariant>

#include <cmath>

using rtmp::AmfValue;

namespace {

enum class Kind
{
    Text,
    Integer,
    Boolean
};

struct RecordField
{
    const char *name;
    Kind kind;
    bool optional = false;
};

const QList<RecordField> &recordFields()
{
    static const QList<RecordField> fields{
        {"sessionSn", Kind::Text},
        {"userSn", Kind::Text},
        {"userType", Kind::Integer},
        {"auth", Kind::Text},
        {"userName", Kind::Text},
        {"password", Kind::Text},
        {"role", Kind::Text},
        {"camera", Kind::Text},
        {"recordStatus", Kind::Text},
        {"liveDelay", Kind::Boolean},
        {"roomType", Kind::Integer},
        {"closeType", Kind::Integer},
        {"clockStartMin", Kind::Integer},
        {"sessionRoomId", Kind::Text},
        {"compStatus", Kind::Text},
        {"rating", Kind::Text},
        {"commProcMode", Kind::Integer},
        {"cname", Kind::Text},
        {"lobbySession", Kind::Boolean},
        {"firstName", Kind::Text, true},
        {"streamFileFormatPrefix", Kind::Text},
        {"streamFileFormat", Kind::Text},
        {"protocol", Kind::Text},
        {"stealth", Kind::Boolean, true},
    };
    return fields;
}

const char *kindName(Kind k)
{
    switch (k) {
    case Kind::Text:
        return "text";
    case Kind::Integer:
        return "integer";
    case Kind::Boolean:
        return "Boolean";
    }
    return "?";
}

bool hasKind(const AmfValue &v, Kind k, bool amf0)
{
    switch (k) {
    case Kind::Text:
        return v.isString();
    case Kind::Integer:
        // AMF0 has no integer type: there a whole number is how an integer travels.
        return v.isInteger() ||
               (amf0 && v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::trunc(v.toDouble()) &&
                std::fabs(v.toDouble()) <= 2147483647.0);
    case Kind::Boolean:
        return v.isBool();
    }
    return false;
}

QString typeOf(const AmfValue &v)
{
    if (v.isUndefined())
        return QStringLiteral("undefined");
    if (v.isNull())
        return QStringLiteral("null");
    if (v.isBool())
        return QStringLiteral("boolean");
    if (v.isInteger())
        return QStringLiteral("integer");
    if (v.isDouble())
        return QStringLiteral("double");
    if (v.isString())
        return QStringLiteral("string");
    if (v.isObject())
        return QStringLiteral("object");
    if (v.isEcmaArray())
        return QStringLiteral("ecma-array");
    if (v.isStrictArray())
        return QStringLiteral("array");
    if (v.isDate())
        return QStringLiteral("date");
    return QStringLiteral("other");
}

} // namespace

QString checkConnectRecord(const AmfValue &record, bool amf0)
{
    if (!record.isObject())
        return QStringLiteral("the connect record is no object (%1)").arg(typeOf(record));
    qsizetype at = 0;
    for (qsizetype i = 0; i < record.memberCount(); ++i) {
        const QAnyStringView name = record.memberNameView(i);
        qsizetype found = -1;
        for (qsizetype r = at; r < recordFields().size(); ++r) {
            if (QAnyStringView::equal(name, QLatin1StringView(recordFields().at(r).name))) {
                found = r;
                break;
            }
            if (!recordFields().at(r).optional)
                return QStringLiteral("field #%1: expected %2")
                    .arg(i + 1)
                    .arg(QLatin1String(recordFields().at(r).name));
        }
        if (found < 0)
            return QStringLiteral("field #%1 (%2) unknown, repeated or out of order")
                .arg(i + 1)
                .arg(name.toString().left(40));
        const RecordField &f = recordFields().at(found);
        at = found + 1;
        const AmfValue &v = record.memberValue(i);
        if (!hasKind(v, f.kind, amf0))
            return QStringLiteral("%1 is %2, not %3")
                .arg(name.toString(), typeOf(v), QLatin1String(kindName(f.kind)));
        if (f.optional && f.kind == Kind::Text && v.toString().isEmpty())
            return QStringLiteral("%1 is present but empty").arg(name.toString());
        if (f.optional && f.kind == Kind::Boolean && !v.toBool())
            return QStringLiteral("%1 is present but false").arg(name.toString());
    }
    for (qsizetype r = at; r < recordFields().size(); ++r) {
        if (!recordFields().at(r).optional)
            return QStringLiteral("%1 is missing").arg(QLatin1String(recordFields().at(r).name));
    }
    return {};
}

namespace {
QString spend(DescribeBudget &budget, const QString &text, bool *truncated)
{
    const QString kept = text.left(qMax(qsizetype(0), budget.chars));
    *truncated = kept.size() < text.size();
    budget.chars -= kept.size();
    return kept;
}
} // namespace

QJsonObject describeAmf(const AmfValue &value, int depth, DescribeBudget *budget)
{
    DescribeBudget own;
    DescribeBudget &b = budget ? *budget : own;
    QJsonObject o{{QStringLiteral("type"), typeOf(value)}};
    bool truncated = b.values <= 0;
    if (truncated) {
        o.insert(QStringLiteral("truncated"), true);
        return o;
    }
    --b.values;
    if (value.isBool())
        o.insert(QStringLiteral("value"), value.toBool());
    else if (value.isNumber())
        o.insert(QStringLiteral("value"), value.toDouble());
    else if (value.isString())
        o.insert(QStringLiteral("value"), spend(b, value.toString(), &truncated));
    else if (value.isDate())
        o.insert(QStringLiteral("value"), value.dateMs());
    else if ((value.isObject() || value.isEcmaArray()) && depth < 4)
        o.insert(QStringLiteral("members"), describeMembers(value, depth + 1, &b));
    else if (value.isStrictArray() && depth < 4) {
        QJsonArray items;
        for (qsizetype i = 0; i < value.size() && i < 100; ++i) {
            if (b.values <= 0) {
                truncated = true;
                break;
            }
            items.append(describeAmf(value.at(i), depth + 1, &b));
        }
        o.insert(QStringLiteral("items"), items);
    }
    if (truncated)
        o.insert(QStringLiteral("truncated"), true);
    return o;
}

QJsonArray describeMembers(const AmfValue &object, int depth, DescribeBudget *budget)
{
    DescribeBudget own;
    DescribeBudget &b = budget ? *budget : own;
    QJsonArray out;
    if (!object.isObject() && !object.isEcmaArray())
        return out;
    // Walked in place: a hostile record of many members is cut by the budget before its names
    // are made.
    for (qsizetype i = 0; i < object.memberCount(); ++i) {
        if (b.values <= 0) {
            out.append(QJsonObject{{QStringLiteral("truncated"), true}});
            break;
        }
        QJsonObject d = describeAmf(object.memberValue(i), depth, &b);
        bool truncated = false;
        d.insert(QStringLiteral("name"), spend(b, object.memberName(i), &truncated));
        if (truncated)
            d.insert(QStringLiteral("truncated"), true);
        out.append(d);
    }
    return out;
}

AmfValue amfFromJson(const QJsonValue &value, int depth)
{
    if (depth > 8)
        return AmfValue::null();
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0)
            return AmfValue::integer(qint32(d));
        return AmfValue::number(d);
    }
    case QJsonValue::Array: {
        QList<AmfValue> items;
        for (const QJsonValue &v : value.toArray())
            items.append(amfFromJson(v, depth + 1));
        return AmfValue::strictArray(items);
    }
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        if (o.size() <= 2 && o.value(QStringLiteral("type")).isString() &&
            (o.size() == 1 || o.contains(QStringLiteral("value")))) {
            const QString type = o.value(QStringLiteral("type")).toString();
            const QJsonValue v = o.value(QStringLiteral("value"));
            if (type == QLatin1String("double"))
                return AmfValue::number(v.toDouble());
            if (type == QLatin1String("integer"))
                return AmfValue::integer(v.toInt());
            if (type == QLatin1String("string"))
                return v.isString() ? v.toString() : v.toVariant().toString();
            if (type == QLatin1String("date"))
                return AmfValue::date(v.toDouble());
            if (type == QLatin1String("undefined"))
                return AmfValue::undefined();
        }
        rtmp::AmfMembers members;
        for (auto it = o.begin(); it != o.end(); ++it)
            members.append({it.key(), amfFromJson(it.value(), depth + 1)});
        return AmfValue::object(members);
    }
    default:
        return AmfValue::null();
    }
}

QList<AmfValue> amfListFromJson(const QJsonArray &values)
{
    QList<AmfValue> out;
    for (const QJsonValue &v : values)
        out.append(amfFromJson(v));
    return out;
}
