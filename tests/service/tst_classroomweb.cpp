// The classroom web application of the local service: the class login per fixture class, the
// field rules of login.do, user.do and log.do, and the stand-alone demonstration record file.

#include "LocalService.h"
#include "MemberHttp.h"

#include <QJsonArray>
#include <QTest>

using Fields = QList<QPair<QString, QString>>;

namespace {

Fields loginFields(const QString &sessionSn, const QString &userSn = QStringLiteral("30001"))
{
    Fields f{{"action", "kavantLogin"}, {"session_sn", sessionSn}};
    if (!userSn.isEmpty())
        f.append({"user_sn", userSn});
    f += Fields{{"session_room_id", "room" + sessionSn},
                {"session_room_rand_str", "r" + sessionSn},
                {"class_type", "1"},
                {"comp_status", "quenda"}};
    return f;
}

} // namespace

class TestClassroomWeb : public QObject
{
    Q_OBJECT

    LocalService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }

    // Each fixture class answers its record; the media host in it is the service's media port.
    void loginRecord_data()
    {
        QTest::addColumn<QString>("sessionSn");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("normal 1-to-1") << "5001"
                                       << "roomType"
                                       << "1";
        QTest::newRow("normal has no firstName") << "5001"
                                                 << "firstName"
                                                 << "<absent>";
        QTest::newRow("small class firstName") << "5002"
                                               << "firstName"
                                               << "Ben";
        QTest::newRow("small class stealth") << "5002"
                                             << "stealth"
                                             << "Y";
        QTest::newRow("small class user protocol rtmpt") << "5002"
                                                         << "userProtocol"
                                                         << "3";
        QTest::newRow("demonstration room 3") << "5003"
                                              << "roomType"
                                              << "3";
        QTest::newRow("demonstration room 4") << "5004"
                                              << "roomType"
                                              << "4";
        QTest::newRow("webcast 10") << "5005"
                                    << "lobbySession"
                                    << "Y";
        QTest::newRow("webcast 11") << "5006"
                                    << "roomType"
                                    << "11";
        QTest::newRow("webcast 14") << "5007"
                                    << "roomType"
                                    << "14";
        QTest::newRow("short 10 minutes") << "5008"
                                          << "sessionStartTime"
                                          << "2026-12-26-10-55-00";
        QTest::newRow("short 20 minutes") << "5009"
                                          << "roomType"
                                          << "26";
        QTest::newRow("host") << "5010"
                              << "role"
                              << "host";
        QTest::newRow("co-host") << "5011"
                                 << "role"
                                 << "cohost";
        QTest::newRow("staff") << "5012"
                               << "role"
                               << "staff";
        QTest::newRow("relay") << "5014"
                               << "relay"
                               << "Y";
        QTest::newRow("relay proxy is the media host") << "5014"
                                                       << "proxyServer"
                                                       << "{{media}}";
        QTest::newRow("media host") << "5001"
                                    << "server"
                                    << "{{media}}";
        QTest::newRow("sparse record without status") << "5019"
                                                      << "status"
                                                      << "<absent>";
        QTest::newRow("refused record") << "5016"
                                        << "status"
                                        << "2";
        QTest::newRow("unknown class is refused") << "4999"
                                                  << "status"
                                                  << "1";
    }
    void loginRecord()
    {
        QFETCH(QString, sessionSn);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const RawAnswer a =
            rawGet(m_service.port(), "/kavantweb/login.do", encodedQuery(loginFields(sessionSn)));
        QCOMPARE(a.status, 200);
        const QJsonObject record = QJsonDocument::fromJson(a.body).object();
        QVERIFY2(!record.isEmpty(), a.body.constData());
        const QString media = QUrl(m_service.listener("rtmp")).authority();
        if (expected == "<absent>")
            QVERIFY(!record.contains(field));
        else
            QCOMPARE(record.value(field).toString(), QString(expected).replace("{{media}}", media));
    }

    void loginRawReplies_data()
    {
        QTest::addColumn<QString>("sessionSn");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("blank") << "5017" << QByteArray();
        QTest::newRow("not JSON") << "5018" << QByteArray("<html>maintenance</html>");
    }
    void loginRawReplies()
    {
        QFETCH(QString, sessionSn);
        QFETCH(QByteArray, body);
        const RawAnswer a =
            rawGet(m_service.port(), "/kavantweb/login.do", encodedQuery(loginFields(sessionSn)));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, body);
    }

    // A class is found by its serial, but the room and its random text must be the class's too.
    void loginWrongRoom_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::newRow("other room") << 3 << "room5002";
        QTest::newRow("other room text") << 4 << "r5002";
        QTest::newRow("empty room") << 3 << "";
    }
    void loginWrongRoom()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        Fields f = loginFields("5001");
        f[index].second = value;
        const RawAnswer a = rawGet(m_service.port(), "/kavantweb/login.do", encodedQuery(f));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json().value("status").toString(), QStringLiteral("1"));
    }

    // Field rules: names exact, in order, each once; optional ones may go; some may be empty.
    void fieldRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");

        const QString login = "/kavantweb/login.do";
        QTest::newRow("login: all fields") << login << loginFields("5001") << 200 << "";
        QTest::newRow("login: without user_sn") << login << loginFields("5001", "") << 200 << "";
        Fields emptyComp = loginFields("5001");
        emptyComp.last().second = "";
        QTest::newRow("login: empty company status") << login << emptyComp << 200 << "";
        Fields noRoom = loginFields("5001");
        noRoom.removeAt(3);
        QTest::newRow("login: room missing") << login << noRoom << 400 << "expected session_room_id";
        Fields swapped = loginFields("5001");
        swapped.swapItemsAt(3, 4);
        QTest::newRow("login: out of order") << login << swapped << 400 << "expected session_room_id";
        Fields badType = loginFields("5001");
        badType[5].second = "one";
        QTest::newRow("login: class type not a number")
            << login << badType << 400 << "class_type is not a whole number";
        Fields badSn = loginFields("5001");
        badSn[2].second = "3e4";
        QTest::newRow("login: user serial not digits")
            << login << badSn << 400 << "user_sn is not a whole number";
        Fields emptySession = loginFields("5001");
        emptySession[1].second = "";
        QTest::newRow("login: empty session") << login << emptySession << 400 << "session_sn is empty";
        Fields extra = loginFields("5001");
        extra.append(qMakePair(QStringLiteral("password"), QStringLiteral("Secret-77")));
        QTest::newRow("login: extra field")
            << login << extra << 400 << "field #8 is not one of this action's fields";
        Fields twice = loginFields("5001");
        twice.append(qMakePair(QStringLiteral("session_sn"), QStringLiteral("5001")));
        QTest::newRow("login: repeated field") << login << twice << 400 << "repeated or out of order";
        QTest::newRow("login: other action")
            << login << Fields{{"action", "kavantLogout"}} << 400 << "unknown action";
        QTest::newRow("login: no action")
            << login << Fields{{"session_sn", "5001"}} << 400 << "expected action";
        QTest::newRow("login: nothing") << login << Fields{} << 400 << "expected action";

        const QString user = "/kavantweb/user.do";
        QTest::newRow("user: logout update")
            << user << Fields{{"action", "updateUserInfo"}, {"userSn", "30001"},    {"userType", "1"},
                              {"comp_status", "quenda"},    {"sessionSn", "5001"},  {"micGainSetting", "0"},
                              {"micSetting", "6"},          {"volumeSetting", "0"}, {"lang", "3"},
                              {"ip", "127.0.0.1"},          {"talkTime", "120"},    {"totalTime", ""}}
            << 200 << "";
        QTest::newRow("user: logout update outside a normal room") << user
                                                                   << Fields{{"action", "updateUserInfo"},
                                                                             {"userType", "1"},
                                                                             {"comp_status", "quenda"},
                                                                             {"sessionSn", "5001"},
                                                                             {"micGainSetting", "0"},
                                                                             {"micSetting", "6"},
                                                                             {"volumeSetting", "0"},
                                                                             {"lang", "1"},
                                                                             {"ip", ""},
                                                                             {"totalTime", ""}}
                                                                   << 200 << "";
        QTest::newRow("user: gain update") << user
                                           << Fields{{"action", "updateUserInfo"},
                                                     {"userSn", "30001"},
                                                     {"userType", "1"},
                                                     {"comp_status", ""},
                                                     {"micGainSetting", "75"}}
                                           << 200 << "";
        QTest::newRow("user: gain update without gain") << user
                                                        << Fields{{"action", "updateUserInfo"},
                                                                  {"userSn", "30001"},
                                                                  {"userType", "1"},
                                                                  {"comp_status", ""}}
                                                        << 400 << "updateUserInfo:";
        QTest::newRow("user: talk time")
            << user << Fields{{"action", "updateTalkTime"}, {"userSn", "30001"},   {"userType", "1"},
                              {"comp_status", "quenda"},    {"sessionSn", "5001"}, {"talkTime", "3200"}}
            << 200 << "";
        QTest::newRow("user: talk time not a number") << user
                                                      << Fields{{"action", "updateTalkTime"},
                                                                {"userType", "1"},
                                                                {"comp_status", "quenda"},
                                                                {"sessionSn", "5001"},
                                                                {"talkTime", "12.5"}}
                                                      << 400 << "talkTime is not a whole number";
        QTest::newRow("user: login status")
            << user << Fields{{"action", "loginStatus"}, {"userSn", "30001"}, {"userType", "1"},
                              {"sessionSn", "5001"},     {"status", "1"},     {"ip", "127.0.0.1"},
                              {"comp_status", "quenda"}}
            << 200 << "";
        QTest::newRow("user: login status of another value") << user
                                                             << Fields{{"action", "loginStatus"},
                                                                       {"userType", "2"},
                                                                       {"sessionSn", "5001"},
                                                                       {"status", "0"},
                                                                       {"comp_status", "quenda"}}
                                                             << 400 << "status is not \"1\"";
        QTest::newRow("user: teaching notes")
            << user
            << Fields{{"action", "teachingNotes"}, {"materialSn", "mat/lesson-a"}, {"compStatus", "quenda"}}
            << 200 << "";

        const QString log = "/kavantweb/log.do";
        QTest::newRow("log: session log") << log
                                          << Fields{{"action", "addSessionLog"},
                                                    {"userSn", "30001"},
                                                    {"logType", "1"},
                                                    {"userType", "1"},
                                                    {"sessionSn", "5001"},
                                                    {"event", "Conn Lost"},
                                                    {"content", "NetConnection.Connect.Closed"},
                                                    {"compStatus", "quenda"}}
                                          << 200 << "";
        QTest::newRow("log: session log without content")
            << log << Fields{{"action", "addSessionLog"}, {"userSn", "30001"},   {"logType", "1"},
                             {"userType", "1"},           {"sessionSn", "5001"}, {"event", "Login"},
                             {"compStatus", "quenda"}}
            << 200 << "";
        QTest::newRow("log: session log without user serial")
            << log << Fields{{"action", "addSessionLog"}, {"logType", "1"},   {"userType", "1"},
                             {"sessionSn", "5001"},       {"event", "Login"}, {"compStatus", "quenda"}}
            << 400 << "expected userSn";
        QTest::newRow("log: session log with empty content") << log << Fields{{"action", "addSessionLog"},
                                                                              {"userSn", "30001"},
                                                                              {"logType", "1"},
                                                                              {"userType", "1"},
                                                                              {"sessionSn", "5001"},
                                                                              {"event", "Login"},
                                                                              {"content", ""},
                                                                              {"compStatus", "quenda"}}
                                                             << 400 << "content is empty";
        QTest::newRow("log: chat log") << log
                                       << Fields{{"action", "addChatLog"},
                                                 {"sessionSn", "5001"},
                                                 {"senderUserSn", "30001"},
                                                 {"senderUserType", "1"},
                                                 {"receiverUserSn", "-2"},
                                                 {"receiverUserType", "1"},
                                                 {"msg", "hi"},
                                                 {"compStatus", "quenda"}}
                                       << 200 << "";
        const auto chatLog = [](const char *receiverSn, const char *receiverType) {
            return Fields{{"action", "addChatLog"},        {"sessionSn", "5001"},
                          {"senderUserSn", "30001"},       {"senderUserType", "1"},
                          {"receiverUserSn", receiverSn},  {"receiverUserType", receiverType},
                          {"msg", "a &lt; b"},             {"compStatus", "quenda"}};
        };
        QTest::newRow("log: chat log to IT") << log << chatLog("-1", "12") << 200 << "";
        QTest::newRow("log: chat log to a member") << log << chatLog("30002", "2") << 200 << "";
        QTest::newRow("log: chat log to IT with everyone's type")
            << log << chatLog("-1", "1") << 400 << "receiverUserType is not 12";
        QTest::newRow("log: chat log to everyone with IT's type")
            << log << chatLog("-2", "12") << 400 << "receiverUserType is not 1";
        QTest::newRow("log: chat log to an unknown group") << log << chatLog("-3", "1") << 400 << "receiverUserSn";
        QTest::newRow("log: chat log with a named sender")
            << log
            << Fields{{"action", "addChatLog"},      {"sessionSn", "5001"},     {"senderUserSn", "Amy"},
                      {"senderUserType", "1"},       {"receiverUserSn", "-2"},  {"receiverUserType", "1"},
                      {"msg", "hi"},                 {"compStatus", "quenda"}}
            << 400 << "senderUserSn";

        const auto help = [](const QString &type, const QString &msg, const QString &rnd) {
            return Fields{{"action", "addHelpMsg"}, {"name", "Amy"},  {"userSn", "30001"},
                          {"userType", "1"},        {"sessionSn", "5001"}, {"type", type},
                          {"msg", msg},             {"compStatus", "quenda"}, {"rnd", rnd}};
        };
        QTest::newRow("log: help message") << log << help("2", "refused", "99999") << 200 << "";
        QTest::newRow("log: help message, highest rnd") << log << help("6", "no sound", "100000") << 200 << "";
        QTest::newRow("log: help message of no type") << log << help("9", "x", "5") << 400
                                                      << "type is not a help message type";
        QTest::newRow("log: help message of type 0") << log << help("0", "x", "5") << 400
                                                     << "type is not a help message type";
        QTest::newRow("log: help message, rnd too high") << log << help("1", "x", "100001") << 400
                                                         << "rnd is not within 0 to 100000";
        QTest::newRow("log: help message, empty text") << log << help("1", "", "5") << 400 << "msg is empty";
        Fields noSession = help("1", "x", "5");
        noSession[4].second = "";
        QTest::newRow("log: help message without session") << log << noSession << 400 << "sessionSn is empty";
        Fields noName = help("1", "x", "5");
        noName.removeAt(1);
        QTest::newRow("log: help message without name") << log << noName << 400 << "expected name";
        QTest::newRow("log: help answer")
            << log << Fields{{"action", "updateConfirmHelpMsg"}, {"helpMsgId", "812"}, {"flag", "N"}, {"rnd", "999"}}
            << 200 << "";
        QTest::newRow("log: help answer of another flag")
            << log << Fields{{"action", "updateConfirmHelpMsg"}, {"helpMsgId", "812"}, {"flag", "y"}, {"rnd", "9"}}
            << 400 << "flag is not Y, A or N";
        QTest::newRow("log: help answer, rnd too high")
            << log << Fields{{"action", "updateConfirmHelpMsg"}, {"helpMsgId", "812"}, {"flag", "A"}, {"rnd", "1001"}}
            << 400 << "rnd is not within 0 to 1000";
        QTest::newRow("log: help answer without id")
            << log << Fields{{"action", "updateConfirmHelpMsg"}, {"flag", "Y"}, {"rnd", "1"}} << 400
            << "expected helpMsgId";
    }
    void fieldRules()
    {
        QFETCH(QString, path);
        QFETCH(Fields, fields);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const QByteArray query = encodedQuery(fields);
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
            const RawAnswer a = method == "GET" ? rawGet(m_service.port(), path, query)
                                                : rawRequest(m_service.port(), "POST", path.toUtf8(), query,
                                                             "application/x-www-form-urlencoded");
            QCOMPARE(a.status, status);
            if (!reason.isEmpty())
                QVERIFY2(a.body.contains(reason.toUtf8()), a.body.constData());
            QVERIFY2(!a.body.contains("Secret-77"), "a value reached the reason");
        }
    }

    // A stored help message is answered with its own id and the type it was sent with; ids
    // are never handed out twice.
    void helpMessageIds()
    {
        QStringList ids;
        for (const char *type : {"2", "6", "1"}) {
            const Fields f{{"action", "addHelpMsg"}, {"name", "Amy"},       {"userSn", "30001"},
                           {"userType", "1"},        {"sessionSn", "5001"}, {"type", type},
                           {"msg", "help"},          {"compStatus", ""},    {"rnd", "7"}};
            const RawAnswer a = rawGet(m_service.port(), "/kavantweb/log.do", encodedQuery(f));
            QCOMPARE(a.status, 200);
            const QJsonObject o = QJsonDocument::fromJson(a.body.mid(a.body.indexOf('{'))).object();
            QCOMPARE(o.value("status").toString(), QStringLiteral("0"));
            const QStringList code = o.value("code").toString().split(u'|');
            QCOMPARE(code.size(), 2);
            QCOMPARE(code.at(1), QString::fromLatin1(type));
            QVERIFY(!ids.contains(code.at(0)));
            bool ok = false;
            code.at(0).toLongLong(&ok);
            QVERIFY(ok);
            ids << code.at(0);
        }
    }

    // How the fields arrive, shared with the member services: a query, or a form body of a POST,
    // of bounded size; the class actions refuse the rest the same way.
    void requestIntake_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        const QByteArray fields = encodedQuery(loginFields("5001"));
        QTest::newRow("form body") << QByteArray("POST") << QByteArray() << fields
                                   << QByteArray("application/x-www-form-urlencoded") << 200 << "";
        QTest::newRow("form body, type in capitals")
            << QByteArray("POST") << QByteArray() << fields << QByteArray("Application/X-WWW-Form-Urlencoded")
            << 200 << "";
        QTest::newRow("other method")
            << QByteArray("PUT") << fields << QByteArray() << QByteArray() << 405 << "method not allowed";
        QTest::newRow("query and body")
            << QByteArray("POST") << fields << fields << QByteArray("application/x-www-form-urlencoded")
            << 400 << "both in the query and in the body";
        QTest::newRow("body of another type")
            << QByteArray("POST") << QByteArray() << fields << QByteArray("application/json") << 400
            << "not application/x-www-form-urlencoded";
        QTest::newRow("too long") << QByteArray("GET") << fields + "&pad=" + QByteArray(20000, 'a')
                                  << QByteArray() << QByteArray() << 400 << "longer than";
    }

    void requestIntake()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const QByteArray target = "/kavantweb/login.do" + (query.isEmpty() ? QByteArray() : '?' + query);
        const RawAnswer a = rawRequest(m_service.port(), method, target, body, contentType);
        QCOMPARE(a.status, status);
        if (!reason.isEmpty())
            QVERIFY2(a.body.contains(reason.toUtf8()), a.body.constData());
    }

    // The class login as it arrived, field by field, for the client's tests.
    void receivedRequests()
    {
        QVERIFY(m_service.resetClassWebRequests());
        rawGet(m_service.port(), "/kavantweb/login.do", encodedQuery(loginFields("5002", "")));
        const QJsonArray requests = m_service.classWebRequests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject r = requests.first().toObject();
        QCOMPARE(r.value("action").toString(), QStringLiteral("kavantLogin"));
        QCOMPARE(r.value("status").toInt(), 200);
        QStringList names;
        for (const QJsonValue &f : r.value("fields").toArray())
            names.append(f.toObject().value("name").toString());
        QCOMPARE(names, (QStringList{"action", "session_sn", "session_room_id", "session_room_rand_str",
                                     "class_type", "comp_status"}));
    }

    // The stand-alone demonstration mode reads its record from a file at the web root.
    void demonstrationRecordFile()
    {
        const RawAnswer a = rawGet(m_service.port(), "/demo-class.json", {});
        QCOMPARE(a.status, 200);
        const QJsonObject record = a.json();
        QCOMPARE(record.value("sessionSn").toString(), QStringLiteral("7001"));
        QCOMPARE(record.value("sessionRoomId").toString(), QStringLiteral("demo7001"));
        QCOMPARE(record.value("server").toString(), QUrl(m_service.listener("rtmp")).authority());
        // The fixtures themselves are not served.
        QCOMPARE(rawGet(m_service.port(), "/fixtures/classes/classes.json", {}).status, 404);
    }

    // The web start page the app opens when no protocol is left; its launch data query does not
    // change what is served.
    void webStartPage()
    {
        for (const QByteArray &query :
             {QByteArray(), QByteArray("data=demo-class"), QByteArray("data=%2E%2E%2Fx")}) {
            const RawAnswer a = rawGet(m_service.port(), "/kavant/index.html", query);
            QCOMPARE(a.status, 200);
            QVERIFY(a.contentType.startsWith("text/html"));
            QVERIFY(a.body.contains("Lumora classroom"));
        }
    }

    // The media hosts of the init configuration are the media port.
    void initConfigurationPointsAtMediaPort()
    {
        const RawAnswer a = rawGet(m_service.port(), "/kavant/config/kavant_init.txt", {});
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json().value("FMS_CLUSTER_HOST").toString(), QUrl(m_service.listener("rtmp")).authority());
        QCOMPARE(QUrl(m_service.listener("rtmpt")).authority(), QUrl(m_service.listener("rtmp")).authority());
    }
};

QTEST_GUILESS_MAIN(TestClassroomWeb)
#include "tst_classroomweb.moc"
