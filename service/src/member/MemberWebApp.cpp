#include "member/MemberWebApp.h"

#include "fixtures/Fixtures.h"
#include "member/CheckedRoute.h"

#include <QJsonObject>

namespace {

// The site names the fixture file lists are the only accepted ones.
void knownSites(FieldRule *rule, const Fixtures &fixtures)
{
    for (FieldSpec &f : rule->fields) {
        if (f.kind == FieldSpec::OneOf)
            f.allowed = fixtures.sites();
    }
}

FieldRule credentialRule(const QString &account, const QString &password)
{
    return FieldRule{{{account}, {password}, {QStringLiteral("WebSite"), FieldSpec::OneOf}}, true};
}

// The member whose name and password both match, or an empty object.
QJsonObject signedMember(const Fixtures &fixtures, const QString &account, const QString &password)
{
    const QJsonObject m = fixtures.memberByAccount(account);
    if (m.isEmpty() || m.value(QStringLiteral("password")).toString() != password)
        return {};
    return m;
}

} // namespace

void addMemberWebRoutes(CheckedRoutes &routes)
{
    const QString account = QStringLiteral("Account");
    const QString password = QStringLiteral("Password");

    CheckedRoute certify;
    certify.path = QStringLiteral("/sondel/app/CertifyAccount.aspx");
    certify.rule = credentialRule(account, password);
    certify.refineRule = knownSites;
    certify.answer = [account, password](const ReceivedFields &f, const Fixtures &fx) {
        const HttpReply refused = fx.jsonReply(QJsonObject{{QStringLiteral("Approve"), false}});
        const QJsonObject m = signedMember(fx, f.value(account), f.value(password));
        return fx.reply(m, QStringLiteral("certify"), refused);
    };
    routes.add(certify);

    // The demonstration-information request names its fields in lower case.
    CheckedRoute demoInfo;
    demoInfo.path = QStringLiteral("/sondel/app/GetClientDemoInfo.aspx");
    demoInfo.rule = credentialRule(QStringLiteral("account"), QStringLiteral("password"));
    demoInfo.refineRule = knownSites;
    demoInfo.answer = [](const ReceivedFields &f, const Fixtures &fx) {
        const HttpReply none = fx.jsonReply(QJsonObject{{QStringLiteral("IsMeetSession"), false}});
        const QJsonObject m =
            signedMember(fx, f.value(QStringLiteral("account")), f.value(QStringLiteral("password")));
        return fx.reply(m, QStringLiteral("demoInfo"), none);
    };
    routes.add(demoInfo);

    CheckedRoute demoLog;
    demoLog.path = QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx");
    demoLog.rule = credentialRule(account, password);
    demoLog.refineRule = knownSites;
    demoLog.answer = [account, password](const ReceivedFields &f, const Fixtures &fx) {
        const QJsonObject m = signedMember(fx, f.value(account), f.value(password));
        if (m.isEmpty())
            return fx.jsonReply(QJsonObject{{QStringLiteral("result"), false}});
        return fx.reply(m, QStringLiteral("demoLog"),
                        fx.jsonReply(QJsonObject{{QStringLiteral("result"), true}}));
    };
    routes.add(demoLog);
}

void addFreeLobbyRoute(CheckedRoutes &routes)
{
    CheckedRoute lobby;
    lobby.path = QStringLiteral("/program/free_lobby/mobilegetClassAPI.asp");
    lobby.rule = FieldRule{{{QStringLiteral("mail")}}, true};
    lobby.answer = [](const ReceivedFields &f, const Fixtures &fx) {
        const QJsonObject m = fx.memberByAccount(f.value(QStringLiteral("mail")));
        return fx.reply(m, QStringLiteral("freeLobby"),
                        fx.jsonReply(QJsonObject{{QStringLiteral("CanEnter"), false}}));
    };
    routes.add(lobby);
}
