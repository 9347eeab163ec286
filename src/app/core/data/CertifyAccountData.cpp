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
