#pragma once

#include <QJsonObject>
#include <QString>

// The certify-account reply of the signed-in member, held whole. Reads follow the reply
// conventions: a flag is set when true, a non-zero number or any non-empty text.
class CertifyAccountData
{
public:
    CertifyAccountData() = default;
    explicit CertifyAccountData(const QJsonObject &reply) : m_reply(reply) {}

    const QJsonObject &object() const { return m_reply; }
    bool isEmpty() const { return m_reply.isEmpty(); }

    bool Approve() const { return flag("Approve"); }
    // The member serial as sent in member-area, booking, rating and self-test requests.
    QString ClientSn() const;
    // The serial as a 32-bit integer (0 when it is no number).
    int clientSnNumber() const;
    bool ZestraSession() const { return flag("ZestraSession"); }
    bool IsDemo() const { return flag("IsDemo"); }
    bool OneVOne45() const { return flag("OneVOne45"); }
    bool OneVSix45() const { return flag("OneVSix45"); }
    bool hasSmallClassSessionType() const { return flag("SmallClassSessionType"); }
    int SmallClassSessionType() const;
    bool Lobby45() const { return flag("Lobby45"); }
    bool Lobby10() const { return flag("Lobby10"); }
    int Level() const;
    QString ContractId() const;
    bool IsUnlimitProductClient() const { return flag("IsUnlimitProductClient"); }

    // Whether every member read here has its kind: flags are true/false, numbers or texts; the
    // serial (which must be there) and the numbers are numbers or texts holding one; the
    // contract is a text or a number. A reply of another shape is no sign-in, whatever its
    // flags say.
    bool isWellTyped() const;

private:
    bool flag(const char *key) const;

    QJsonObject m_reply;
};
