#include "core/data/CertifyAccountData.h"

#include "core/util/JsonReader.h"

bool CertifyAccountData::flag(const char *key) const
{
    return JsonReader::flag(m_reply, QString::fromLatin1(key));
}

QString CertifyAccountData::ClientSn() const
{
    return JsonReader::text(m_reply, QStringLiteral("ClientSn"));
}

int CertifyAccountData::clientSnNumber() const
{
    return JsonReader::wholeNumber(m_reply, QStringLiteral("ClientSn"));
}

int CertifyAccountData::SmallClassSessionType() const
{
    return JsonReader::wholeNumber(m_reply, QStringLiteral("SmallClassSessionType"));
}

int CertifyAccountData::Level() const
{
    return JsonReader::wholeNumber(m_reply, QStringLiteral("Level"));
}

QString CertifyAccountData::ContractId() const
{
    return JsonReader::text(m_reply, QStringLiteral("ContractId"));
}

bool CertifyAccountData::isWellTyped() const
{
    const auto scalar = [](const QJsonValue &v) { return !v.isArray() && !v.isObject(); };
    const auto numeric = [](const QJsonValue &v) {
        bool ok = false;
        JsonReader::number(v, &ok);
        return ok;
    };
    // Absent, null and the empty text are "not given" for the optional numbers.
    const auto optionalNumber = [&numeric](const QJsonValue &v) {
        return v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty()) || numeric(v);
    };
    for (const char *key : {"Approve", "ZestraSession", "IsDemo", "OneVOne45", "OneVSix45", "Lobby45",
                            "Lobby10", "IsUnlimitProductClient"}) {
        if (!scalar(m_reply.value(QLatin1String(key))))
            return false;
    }
    const QJsonValue contract = m_reply.value(QLatin1String("ContractId"));
    return numeric(m_reply.value(QLatin1String("ClientSn"))) &&
           optionalNumber(m_reply.value(QLatin1String("SmallClassSessionType"))) &&
           optionalNumber(m_reply.value(QLatin1String("Level"))) &&
           (contract.isUndefined() || contract.isNull() || contract.isString() || contract.isDouble());
}
