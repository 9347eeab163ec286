/*
 * Turns a fixture member's JSON into the serial and flags the lesson routes decide by. signedIn
 * and byClientSn find the member in different ways and both end in of, which reads the sign-in
 * reply. A refusal at any step returns a default LessonMember, so callers test known() before they
 * rely on a flag.
 */
#include "booking/LessonMember.h"

#include "fixtures/Fixtures.h"

namespace {

// As the client reads truth values: false, 0, the empty text, null and a missing member are false.
bool truthy(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString())
        return !v.toString().isEmpty();
    return false;
}

} // namespace

LessonMember LessonMember::of(const QJsonObject &member)
{
    LessonMember m;
    if (member.isEmpty())
        return m;
    const QJsonObject c =
        member.value(QStringLiteral("certify")).toObject().value(QStringLiteral("json")).toObject();
    // Without approval sn stays empty, so known() is false and the member counts as unknown.
    if (!truthy(c.value(QStringLiteral("Approve"))))
        return m;
    m.sn = Fixtures::clientSnOf(member);
    m.contract = c.value(QStringLiteral("ContractId")).toString();
    m.demo = truthy(c.value(QStringLiteral("IsDemo")));
    m.branded = truthy(c.value(QStringLiteral("ZestraSession")));
    m.unlimited = truthy(c.value(QStringLiteral("IsUnlimitProductClient")));
    m.oneToOne = truthy(c.value(QStringLiteral("OneVOne45")));
    m.oneToMany = truthy(c.value(QStringLiteral("OneVSix45")));
    m.lobby45 = truthy(c.value(QStringLiteral("Lobby45")));
    m.lobby10 = truthy(c.value(QStringLiteral("Lobby10")));
    // Written as text or as a number. Text that is no number gives 0; null or a missing member
    // leaves the default.
    const QJsonValue type = c.value(QStringLiteral("SmallClassSessionType"));
    if (type.isString())
        m.smallType = type.toString().toInt();
    else if (type.isDouble())
        m.smallType = type.toInt();
    return m;
}

LessonMember LessonMember::signedIn(const Fixtures &fixtures, const QString &account, const QString &password)
{
    const QJsonObject m = fixtures.memberByAccount(account);
    if (m.isEmpty() || m.value(QStringLiteral("password")).toString() != password)
        return {};
    return of(m);
}

LessonMember LessonMember::byClientSn(const Fixtures &fixtures, const QString &clientSn)
{
    return of(fixtures.memberByClientSn(clientSn));
}
