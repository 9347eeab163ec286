#include "core/data/ClassSessionRecord.h"

#include "core/KavantConstants.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace {
// A class session record is a few kilobytes; anything far larger is not one.
constexpr qsizetype MaxRecordChars = 1024 * 1024;
}

ClassSessionRecord ClassSessionRecord::parse(const QString &reply)
{
    ClassSessionRecord r;
    const QString trimmed = reply.trimmed();
    if (trimmed.isEmpty()) {
        r.m_outcome = Outcome::Blank;
        return r;
    }
    if (trimmed.size() > MaxRecordChars) {
        r.m_outcome = Outcome::NotJson;
        return r;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        r.m_outcome = Outcome::NotJson;
        return r;
    }
    r.m_fields = doc.object();
    if (r.m_fields.isEmpty())
        r.m_outcome = Outcome::Blank;
    else if (r.has(QStringLiteral("status")) && r.text(QStringLiteral("status")) != QLatin1String("0"))
        r.m_outcome = Outcome::Refused;
    else
        r.m_outcome = Outcome::Accepted;
    return r;
}

bool ClassSessionRecord::has(const QString &key) const
{
    const QJsonValue v = m_fields.value(key);
    return !v.isUndefined() && !v.isNull();
}

QString ClassSessionRecord::text(const QString &key) const
{
    const QJsonValue v = m_fields.value(key);
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (d == qint64(d))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

int ClassSessionRecord::integer(const QString &key, int fallback) const
{
    bool ok = false;
    const double d = text(key).trimmed().toDouble(&ok);
    if (!ok || d < -2147483648.0 || d > 2147483647.0)
        return fallback;
    return int(d);
}

QString ClassSessionRecord::protocolForCode(const QString &code, const QString &fallback)
{
    if (code == QLatin1String("1"))
        return QStringLiteral("rtmfp");
    if (code == QLatin1String("2"))
        return QStringLiteral("rtmp");
    if (code == QLatin1String("3"))
        return QStringLiteral("rtmpt");
    return fallback;
}

QString ClassSessionRecord::roleFor(const QString &role)
{
    using K = KavantConstants;
    if (role == QLatin1String("host"))
        return K::ROLE_COORDINATOR;
    if (role == QLatin1String("cohost"))
        return K::ROLE_COHOST;
    if (role == QLatin1String("staff"))
        return K::ROLE_ADMIN;
    return K::ROLE_STUDENT;
}

double ClassSessionRecord::versionNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 3.5;
    const QStringList parts = text.split(QLatin1Char(','));
    QString joined = parts.value(0).trimmed();
    if (parts.size() > 1)
        joined += QLatin1Char('.') + parts.value(1).trimmed();
    bool ok = false;
    const double v = joined.toDouble(&ok);
    return ok ? v : 3.5;
}
