#include "LocalService.h"
#include "LoggedService.h"
#include "MemberHttp.h"

#include <QJsonArray>
#include <QProcess>
#include <QtTest>

namespace {

const QString certifyPath = QStringLiteral("/sondel/app/CertifyAccount.aspx");
const QString demoInfoPath = QStringLiteral("/sondel/app/GetClientDemoInfo.aspx");
const QString demoLogPath = QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx");
const QString lobbyPath = QStringLiteral("/program/free_lobby/mobilegetClassAPI.asp");

QByteArray certifyQuery(const QString &account, const QString &password,
                        const QString &site = QStringLiteral("mestrel"))
{
    return encodedQuery({{QStringLiteral("Account"), account},
                         {QStringLiteral("Password"), password},
                         {QStringLiteral("WebSite"), site}});
}

QString pw(const QString &account)
{
    return LocalService::fixturePassword(account);
}

} // namespace

class TestMemberWeb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void certifyAccount_data();
    void certifyAccount();
    void certifyFaultReplies_data();
    void certifyFaultReplies();
    void slowAccountAnswersLate();
    void demonstrationInformation_data();
    void demonstrationInformation();
    void demonstrationLog_data();
    void demonstrationLog();
    void freeLobby_data();
    void freeLobby();
    void fieldsAreChecked_data();
    void fieldsAreChecked();
    void pathCaseMatters_data();
    void pathCaseMatters();
    void fixtureFileIsNotServed();
    void overlayFixturesReplaceTheBuiltInOnes();
    void brokenFixtureFileGivesAServerError();
    void testRoutesShowWhatArrived();
    void testRoutesNeedTheFlag();
    void logShowsReasonsButNoValues();

private:
    LocalService m_service;
};

void TestMemberWeb::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY2(!pw(QStringLiteral("amy.normal@lumora.test")).isEmpty(), "the fixture file is not readable");
}

void TestMemberWeb::certifyAccount_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("clientSn");
    // Flags as the reply carries them: Zestra line, demonstration account, 1-to-1, 1-to-6.
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<int>("level");

    const QList<bool> none{false, false, false, false};
    QTest::newRow("normal 1-to-1") << "amy.normal@lumora.test" << pw("amy.normal@lumora.test") << true
                                   << "30001" << QList<bool>{false, false, true, false} << 3;
    QTest::newRow("normal 1-to-1 and 1-to-6")
        << "ben.small@lumora.test" << pw("ben.small@lumora.test") << true << "30002"
        << QList<bool>{false, false, true, true} << 2;
    QTest::newRow("serial as text") << "cara.six@lumora.test" << pw("cara.six@lumora.test") << true << "30003"
                                    << QList<bool>{false, false, false, true} << 1;
    QTest::newRow("level 0") << "dan.lobby@lumora.test" << pw("dan.lobby@lumora.test") << true << "30004"
                             << none << 0;
    QTest::newRow("no product") << "eve.nocontract@lumora.test" << pw("eve.nocontract@lumora.test") << true
                                << "30005" << none << 0;
    QTest::newRow("Zestra") << "zoe.zestra@lumora.test" << pw("zoe.zestra@lumora.test") << true << "30006"
                            << QList<bool>{true, false, true, false} << 2;
    QTest::newRow("Zestra and demonstration")
        << "zed.zestrademo@lumora.test" << pw("zed.zestrademo@lumora.test") << true << "30007"
        << QList<bool>{true, true, false, false} << 1;
    QTest::newRow("demonstration") << "dora.demo@lumora.test" << pw("dora.demo@lumora.test") << true
                                   << "30008" << QList<bool>{false, true, false, false} << 1;
    QTest::newRow("reserved characters and Chinese")
        << QStringLiteral("li wei+tag@lumora.test") << pw(QStringLiteral("li wei+tag@lumora.test")) << true
        << "30015" << QList<bool>{false, false, true, false} << 1;
    QTest::newRow("wrong password") << "amy.normal@lumora.test" << pw("amy.normal@lumora.test").toLower()
                                    << false << "" << none << -1;
    QTest::newRow("password with a trailing blank")
        << "amy.normal@lumora.test" << pw("amy.normal@lumora.test") + QLatin1Char(' ') << false << "" << none
        << -1;
    QTest::newRow("name in other case")
        << "Amy.Normal@lumora.test" << pw("amy.normal@lumora.test") << false << "" << none << -1;
    QTest::newRow("unknown account") << "nobody@lumora.test"
                                     << "whatever" << false << "" << none << -1;
    QTest::newRow("refused by the service")
        << "refused@lumora.test" << pw("refused@lumora.test") << false << "0" << none << -1;
}

void TestMemberWeb::certifyAccount()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, approved);
    QFETCH(QString, clientSn);
    QFETCH(QList<bool>, flags);
    QFETCH(int, level);

    const RawAnswer a = rawGet(m_service.port(), certifyPath, certifyQuery(account, password));
    QCOMPARE(a.status, 200);
    QVERIFY2(a.contentType.startsWith("application/json"), a.contentType.constData());
    const QJsonObject o = a.json();
    QCOMPARE(o.value(QStringLiteral("Approve")).toVariant().toBool(), approved);
    QCOMPARE(o.value(QStringLiteral("ClientSn")).toVariant().toString(), clientSn);
    if (!approved)
        return;
    const char *keys[] = {"ZestraSession", "IsDemo", "OneVOne45", "OneVSix45"};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(o.value(QLatin1String(keys[i])).toVariant().toBool() == flags.at(i), keys[i]);
    QCOMPARE(o.value(QStringLiteral("Level")).toInt(-1), level);
}

void TestMemberWeb::certifyFaultReplies_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("server error") << "fault@lumora.test" << pw("fault@lumora.test") << 500
                                  << QByteArray("Server Error");
    QTest::newRow("blank reply") << "blank@lumora.test" << pw("blank@lumora.test") << 200 << QByteArray();
    QTest::newRow("not JSON") << "garbled@lumora.test" << pw("garbled@lumora.test") << 200
                              << QByteArray("<html>Approve</html>");
}

void TestMemberWeb::certifyFaultReplies()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const RawAnswer a = rawGet(m_service.port(), certifyPath, certifyQuery(account, password));
    QCOMPARE(a.status, status);
    QCOMPARE(a.body, body);
    // The fault replies belong to the right password only.
    const RawAnswer wrong = rawGet(m_service.port(), certifyPath, certifyQuery(account, QStringLiteral("x")));
    QCOMPARE(wrong.status, 200);
    QCOMPARE(wrong.json().value(QStringLiteral("Approve")).toBool(true), false);
}

void TestMemberWeb::slowAccountAnswersLate()
{
    QElapsedTimer clock;
    clock.start();
    const RawAnswer a =
        rawGet(m_service.port(), certifyPath,
               certifyQuery(QStringLiteral("slow@lumora.test"), pw(QStringLiteral("slow@lumora.test"))));
    QCOMPARE(a.status, 200);
    QVERIFY(a.json().value(QStringLiteral("Approve")).toBool());
    QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestMemberWeb::demonstrationInformation_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("meet");
    // SessionSn, ClientSn, ConsultantSn, AttendRoom, ClassRandomString, CompStatus, CourseNumber
    QTest::addColumn<QStringList>("record");

    QTest::newRow("session to enter")
        << "dora.demo@lumora.test" << pw("dora.demo@lumora.test") << true
        << QStringList{"2026122618000008", "30008", "80003", "demo_5008", "D3m0R00m", "mestrel", "M90001"};
    QTest::newRow("without member serial")
        << "dina.demo@lumora.test" << pw("dina.demo@lumora.test") << true
        << QStringList{"2026122618000010", "", "80003", "demo_5010", "C0nsUlt4", "mestrel", "M90002"};
    QTest::newRow("no session now") << "dino.demo@lumora.test" << pw("dino.demo@lumora.test") << false
                                    << QStringList();
    QTest::newRow("wrong password") << "dora.demo@lumora.test" << pw("dora.demo@lumora.test").toLower()
                                    << false << QStringList();
    QTest::newRow("member without record")
        << "amy.normal@lumora.test" << pw("amy.normal@lumora.test") << false << QStringList();
    QTest::newRow("unknown account") << "nobody@lumora.test"
                                     << "x" << false << QStringList();
}

void TestMemberWeb::demonstrationInformation()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, meet);
    QFETCH(QStringList, record);

    const QByteArray query = encodedQuery({{QStringLiteral("account"), account},
                                           {QStringLiteral("password"), password},
                                           {QStringLiteral("WebSite"), "mestrel"}});
    const RawAnswer a = rawGet(m_service.port(), demoInfoPath, query);
    QCOMPARE(a.status, 200);
    const QJsonObject o = a.json();
    QCOMPARE(o.value(QStringLiteral("IsMeetSession")).toVariant().toBool(), meet);
    if (!meet)
        return;
    const char *keys[] = {"SessionSn",         "ClientSn",   "ConsultantSn", "AttendRoom",
                          "ClassRandomString", "CompStatus", "CourseNumber"};
    for (int i = 0; i < 7; ++i)
        QVERIFY2(o.value(QLatin1String(keys[i])).toVariant().toString() == record.at(i), keys[i]);
    QCOMPARE(o.value(QStringLiteral("ClassType")).toVariant().toInt(), 2);
}

void TestMemberWeb::demonstrationLog_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("result");

    QTest::newRow("known member") << "dora.demo@lumora.test" << pw("dora.demo@lumora.test") << true;
    QTest::newRow("reserved characters")
        << QStringLiteral("li wei+tag@lumora.test") << pw(QStringLiteral("li wei+tag@lumora.test")) << true;
    QTest::newRow("wrong password") << "dora.demo@lumora.test"
                                    << "x" << false;
}

void TestMemberWeb::demonstrationLog()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, result);

    const RawAnswer a = rawGet(m_service.port(), demoLogPath, certifyQuery(account, password));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json().value(QStringLiteral("result")).toBool(!result), result);
}

void TestMemberWeb::freeLobby_data()
{
    QTest::addColumn<QString>("mail");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("canEnter");
    QTest::addColumn<QString>("sessionSn");
    QTest::addColumn<QString>("clientSn");

    QTest::newRow("class with member serial") << "dan.lobby@lumora.test" << 200 << true << "2026122620000004"
                                              << "30004";
    QTest::newRow("class without member serial")
        << "eve.nocontract@lumora.test" << 200 << true << "2026122620000005"
        << "";
    QTest::newRow("member without class") << "amy.normal@lumora.test" << 200 << false << ""
                                          << "";
    QTest::newRow("unknown mail") << "nobody@lumora.test" << 200 << false << ""
                                  << "";
    QTest::newRow("server error") << "fay.fault@lumora.test" << 500 << false << ""
                                  << "";
}

void TestMemberWeb::freeLobby()
{
    QFETCH(QString, mail);
    QFETCH(int, status);
    QFETCH(bool, canEnter);
    QFETCH(QString, sessionSn);
    QFETCH(QString, clientSn);

    const RawAnswer a = rawGet(m_service.port(), lobbyPath, encodedQuery({{QStringLiteral("mail"), mail}}));
    QCOMPARE(a.status, status);
    const QJsonObject o = a.json();
    QCOMPARE(o.value(QStringLiteral("CanEnter")).toBool(), canEnter);
    const QJsonObject info = o.value(QStringLiteral("ClassInfo")).toObject();
    QCOMPARE(info.value(QStringLiteral("SessionSn")).toString(), sessionSn);
    QCOMPARE(info.value(QStringLiteral("ClientSn")).toString(), clientSn);
    QCOMPARE(info.contains(QStringLiteral("ClientSn")), !clientSn.isEmpty());
    if (canEnter) {
        for (const char *k : {"SessionRoomId", "RandStr", "ClassType", "CompStatus", "MaterialSn"})
            QVERIFY2(!info.value(QLatin1String(k)).toVariant().toString().isEmpty(), k);
    }
}

void TestMemberWeb::fieldsAreChecked_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    const QString c = certifyPath;
    QTest::newRow("certify: as the client sends it")
        << c << QByteArray("Account=amy.normal%40lumora.test&Password=Lumora-1on1&WebSite=mestrel") << 200
        << "";
    QTest::newRow("certify: URI-component marks unescaped")
        << c << QByteArray("Account=a!b*c'(d)~e_f-g.h&Password=x&WebSite=mestrel") << 200 << "";
    QTest::newRow("certify: lower-case escapes")
        << c << QByteArray("Account=amy.normal%40lumora.test&Password=%e4%b8%ad&WebSite=mestrel") << 200
        << "";
    QTest::newRow("certify: no query") << c << QByteArray() << 400 << "missing field 'Account'";
    QTest::newRow("certify: missing password")
        << c << QByteArray("Account=amy&WebSite=mestrel") << 400 << "missing field 'Password'";
    QTest::newRow("certify: extra field")
        << c << QByteArray("Account=amy&Password=x&WebSite=mestrel&Lang=3") << 400 << "unexpected field #4";
    QTest::newRow("certify: misnamed field")
        << c << QByteArray("Account=amy&Pwd=x&WebSite=mestrel") << 400 << "unexpected field #2";
    QTest::newRow("certify: name in other case") << c << QByteArray("account=amy&Password=x&WebSite=mestrel")
                                                 << 400 << "field 'Account' is spelt 'account'";
    QTest::newRow("certify: misordered")
        << c << QByteArray("Password=x&Account=amy&WebSite=mestrel") << 400 << "fields out of order";
    QTest::newRow("certify: field twice")
        << c << QByteArray("Account=amy&Account=amy&Password=x&WebSite=mestrel") << 400 << "given twice";
    QTest::newRow("certify: empty password")
        << c << QByteArray("Account=amy&Password=&WebSite=mestrel") << 400 << "field 'Password' is empty";
    QTest::newRow("certify: unknown site") << c << QByteArray("Account=amy&Password=x&WebSite=elsewhere")
                                           << 400 << "field 'WebSite' is none of: mestrel";
    QTest::newRow("certify: raw @") << c << QByteArray("Account=amy@lumora.test&Password=x&WebSite=mestrel")
                                    << 400 << "field #1 ('Account') is not percent-encoded";
    QTest::newRow("certify: raw +") << c << QByteArray("Account=amy&Password=a+b&WebSite=mestrel") << 400
                                    << "field #2 ('Password') is not percent-encoded";
    QTest::newRow("certify: raw & splits the password")
        << c << QByteArray("Account=amy&Password=a&b=c&WebSite=mestrel") << 400 << "unexpected field #3";
    QTest::newRow("certify: escape that is no UTF-8")
        << c << QByteArray("Account=amy%C3%28&Password=x&WebSite=mestrel") << 400
        << "not percent-encoded UTF-8";
    QTest::newRow("certify: field without value sign")
        << c << QByteArray("Account&Password=x&WebSite=mestrel") << 400 << "field #1 is not name=value";

    QTest::newRow("certify: oversized value")
        << c << "Account=" + QByteArray(20000, 'a') + "&Password=x&WebSite=mestrel" << 400 << "longer than";
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += "f" + QByteArray::number(i) + "=v&";
    QTest::newRow("certify: too many fields") << c << many + "Account=amy" << 400 << "more than 32 fields";

    const QString d = demoInfoPath;
    QTest::newRow("demo info: as the client sends it")
        << d << QByteArray("account=dora.demo%40lumora.test&password=Demo-meet&WebSite=mestrel") << 200 << "";
    QTest::newRow("demo info: capitalised names")
        << d << QByteArray("Account=dora&Password=x&WebSite=mestrel") << 400
        << "field 'account' is spelt 'Account'";
    QTest::newRow("demo info: password not encoded")
        << d << QByteArray("account=dora&password=a/b?c&WebSite=mestrel") << 400
        << "('password') is not percent-encoded";
    QTest::newRow("demo info: website in lower case")
        << d << QByteArray("account=dora&password=x&website=mestrel") << 400
        << "field 'WebSite' is spelt 'website'";

    const QString l = demoLogPath;
    QTest::newRow("demo log: as the client sends it")
        << l << QByteArray("Account=dora.demo%40lumora.test&Password=Demo-meet&WebSite=mestrel") << 200 << "";
    QTest::newRow("demo log: lower-case names") << l << QByteArray("account=dora&password=x&WebSite=mestrel")
                                                << 400 << "field 'Account' is spelt 'account'";
    QTest::newRow("demo log: site missing")
        << l << QByteArray("Account=dora&Password=x") << 400 << "missing field 'WebSite'";

    const QString f = lobbyPath;
    QTest::newRow("lobby: as the client sends it")
        << f << QByteArray("mail=dan.lobby%40lumora.test") << 200 << "";
    QTest::newRow("lobby: mail not encoded")
        << f << QByteArray("mail=dan.lobby@lumora.test") << 400 << "('mail') is not percent-encoded";
    QTest::newRow("lobby: other name") << f << QByteArray("email=dan") << 400 << "unexpected field #1";
    QTest::newRow("lobby: name in other case") << f << QByteArray("Mail=dan") << 400 << "spelt 'Mail'";
}

void TestMemberWeb::fieldsAreChecked()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QString, reason);

    const RawAnswer a = rawGet(m_service.port(), path, query);
    QCOMPARE(a.status, status);
    if (status == 400) {
        QVERIFY2(a.body.endsWith('\n') && a.body.count('\n') == 1, a.body.constData());
        QVERIFY2(QString::fromUtf8(a.body).contains(reason), a.body.constData());
    }
}

void TestMemberWeb::pathCaseMatters_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("meant");

    const QByteArray credentials("Account=dora&Password=x&WebSite=mestrel");
    QTest::newRow("certify with capital S")
        << "/Sondel/app/CertifyAccount.aspx" << credentials << certifyPath;
    QTest::newRow("demo log with small s")
        << "/sondel/app/UpdateClientDemoLog.aspx" << credentials << demoLogPath;
    QTest::newRow("demo info with capital S")
        << "/Sondel/app/GetClientDemoInfo.aspx" << QByteArray("account=dora&password=x&WebSite=mestrel")
        << demoInfoPath;
    QTest::newRow("lobby in other case")
        << "/program/free_lobby/MobileGetClassAPI.asp" << QByteArray("mail=dan") << lobbyPath;
    QTest::newRow("certify without its folder") << "/CertifyAccount.aspx" << credentials << certifyPath;
    QTest::newRow("unrelated path") << "/sondel/app/Other.aspx" << credentials << QString();
}

void TestMemberWeb::pathCaseMatters()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    QFETCH(QString, meant);
    const RawAnswer a = rawGet(m_service.port(), path, query);
    QCOMPARE(a.status, 404);
    if (meant.isEmpty())
        QCOMPARE(a.body, QByteArray("Not Found\n"));
    else
        QCOMPARE(a.body, "no such path; the one of this name is " + meant.toUtf8() + '\n');
    // Near misses show up among what the service received, so a client test can see them.
    const QJsonArray seen = m_service.receivedRequests(1);
    QCOMPARE(seen.size() == 1 && seen.at(0)[QStringLiteral("path")].toString() == path, !meant.isEmpty());
}

void TestMemberWeb::fixtureFileIsNotServed()
{
    QCOMPARE(rawGet(m_service.port(), QStringLiteral("/fixtures/members.json"), {}).status, 404);
    QCOMPARE(rawRequest(m_service.port(), "GET", "/fixtures%2Fmembers.json").status, 404);
}

void TestMemberWeb::overlayFixturesReplaceTheBuiltInOnes()
{
    LocalService service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const QByteArray own = R"({"sites": ["mestrel", "quenda"], "members": [
        {"account": "own@test", "password": "pw", "certify": {"json": {"Approve": 1, "ClientSn": "77"}}}]})";
    service.putReply(QStringLiteral("/fixtures/members.json"), own);

    RawAnswer a = rawGet(service.port(), certifyPath, certifyQuery("own@test", "pw", "quenda"));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json().value(QStringLiteral("ClientSn")).toString(), QStringLiteral("77"));
    a = rawGet(service.port(), certifyPath,
               certifyQuery("amy.normal@lumora.test", pw("amy.normal@lumora.test")));
    QCOMPARE(a.json().value(QStringLiteral("Approve")).toBool(true), false);

    service.removeReply(QStringLiteral("/fixtures/members.json"));
    a = rawGet(service.port(), certifyPath,
               certifyQuery("amy.normal@lumora.test", pw("amy.normal@lumora.test")));
    QCOMPARE(a.json().value(QStringLiteral("Approve")).toBool(), true);
    QCOMPARE(rawGet(service.port(), certifyPath, certifyQuery("own@test", "pw", "quenda")).status, 400);
}

void TestMemberWeb::brokenFixtureFileGivesAServerError()
{
    LocalService service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    service.putReply(QStringLiteral("/fixtures/members.json"), R"({"members": {"not": "a list"}})");
    const RawAnswer a = rawGet(service.port(), certifyPath, certifyQuery("amy", "x"));
    QCOMPARE(a.status, 500);
    QVERIFY2(a.body.contains("members list"), a.body.constData());
}

void TestMemberWeb::testRoutesShowWhatArrived()
{
    LocalService service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const QString name = QStringLiteral("li wei+tag@lumora.test");
    const QString password = pw(name);
    QCOMPARE(rawGet(service.port(), certifyPath, certifyQuery(name, password)).status, 200);
    QCOMPARE(rawGet(service.port(), lobbyPath, "mail=a@b").status, 400);
    QCOMPARE(rawRequest(service.port(), "POST", "/ReservationAPI/Reservation/Evaluation",
                        "overallRating=3&sessionSN=s1&clientSN=30001&consultantRating=4&materialRating=5",
                        "application/x-www-form-urlencoded")
                 .status,
             200);

    QJsonArray list = service.receivedRequests();
    QCOMPARE(list.size(), 3);
    const QJsonObject first = list.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(first.value(QStringLiteral("path")).toString(), certifyPath);
    QCOMPARE(first.value(QStringLiteral("status")).toInt(), 200);
    QCOMPARE(first.value(QStringLiteral("raw")).toString(),
             QString::fromLatin1(certifyQuery(name, password)));
    const QJsonArray fields = first.value(QStringLiteral("fields")).toArray();
    QCOMPARE(fields.size(), 3);
    const QStringList names{"Account", "Password", "WebSite"};
    const QStringList values{name, password, "mestrel"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(fields.at(i)[QStringLiteral("name")].toString(), names.at(i));
        QCOMPARE(fields.at(i)[QStringLiteral("value")].toString(), values.at(i));
    }
    const QJsonObject second = list.at(1).toObject();
    QCOMPARE(second.value(QStringLiteral("status")).toInt(), 400);
    QVERIFY(
        second.value(QStringLiteral("reason")).toString().contains(QStringLiteral("not percent-encoded")));
    const QJsonObject third = list.at(2).toObject();
    QCOMPARE(third.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(third.value(QStringLiteral("fields")).toArray().at(0)[QStringLiteral("name")].toString(),
             QStringLiteral("overallRating"));

    const RawAnswer lastOne = rawGet(service.port(), QStringLiteral("/_test/requests"), "last=1");
    QCOMPARE(lastOne.json().value(QStringLiteral("requests")).toArray().size(), 1);
    QCOMPARE(rawGet(service.port(), QStringLiteral("/_test/requests"), "last=x").status, 400);

    QVERIFY(service.resetReceivedRequests());
    QCOMPARE(service.receivedRequests().size(), 0);
    QCOMPARE(rawGet(service.port(), lobbyPath, "mail=x").status, 200);
    QCOMPARE(service.receivedRequests(5).size(), 1);
}

void TestMemberWeb::testRoutesNeedTheFlag()
{
    LocalService service;
    service.setTestRoutes(false);
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    QCOMPARE(rawGet(service.port(), QStringLiteral("/_test/requests"), {}).status, 404);
    QCOMPARE(rawGet(service.port(), QStringLiteral("/_test/reset"), {}).status, 404);
    QVERIFY(!service.resetReceivedRequests());
    // The member services themselves answer all the same.
    QCOMPARE(rawGet(service.port(), certifyPath,
                    certifyQuery("amy.normal@lumora.test", pw("amy.normal@lumora.test")))
                 .status,
             200);
}

void TestMemberWeb::logShowsReasonsButNoValues()
{
#ifndef LUMORA_SERVICE_EXE
    QSKIP("built without the local service");
#else
    LoggedService process;
    const quint16 port = process.start();
    QVERIFY2(port != 0, qPrintable(process.readyLine()));

    // Accepted, split by a raw '&' inside the password, a misspelt name, and a raw '@'.
    QCOMPARE(rawGet(port, certifyPath, certifyQuery("amy.normal@lumora.test", pw("amy.normal@lumora.test")))
                 .status,
             200);
    QCOMPARE(rawGet(port, certifyPath, "Account=amy&Password=Sec&retPart=1&WebSite=mestrel").status, 400);
    QCOMPARE(rawGet(port, certifyPath, "Account=amy&password=TopSecret&WebSite=mestrel").status, 400);
    QCOMPARE(rawGet(port, demoInfoPath, "account=amy&password=Hidden@Word&WebSite=mestrel").status, 400);

    const QString log = process.stopAndReadLog();
    QVERIFY2(log.contains(QLatin1String("GET /sondel/app/CertifyAccount.aspx\n")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("400 /sondel/app/CertifyAccount.aspx: unexpected field #3")),
             qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("field 'Password' is spelt 'password'")), qPrintable(log));
    for (const QString &secret :
         {pw(QStringLiteral("amy.normal@lumora.test")), QStringLiteral("Sec"), QStringLiteral("retPart"),
          QStringLiteral("TopSecret"), QStringLiteral("Hidden"), QStringLiteral("amy"), QStringLiteral("?")})
        QVERIFY2(!log.contains(secret), "a value of a request reached the log");
#endif
}

QTEST_GUILESS_MAIN(TestMemberWeb)
#include "tst_memberweb.moc"
