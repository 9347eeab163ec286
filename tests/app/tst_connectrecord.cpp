/*
 * Checks the message a client sends on connecting to a class and the session reply its values come
 * from, by feeding literal values to static rule functions and record objects and comparing what
 * they return. A slot whose name ends in _data declares typed columns and adds rows; Qt Test then
 * runs the slot of the same name once per row, and that slot fetches the columns by name. The
 * class has no data members, so no check depends on the order or the result of another.
 */
#include "core/data/ClassSessionRecord.h"
#include "core/data/ConnectRecord.h"

#include <QTest>

using rtmp::AmfValue;

class TestConnectRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldsInOrder_data();
    void fieldsInOrder();
    void protocolListCut_data();
    void protocolListCut();
    void roomPathAndAddresses();
    void launchValues_data();
    void launchValues();
    void serverVersion_data();
    void serverVersion();
    void recordOutcome_data();
    void recordOutcome();
    void recordReadsLenientScalars();
};

// Keeps the members' own order, so one compare with a list finds a missing, an extra and a swapped
// field alike.
static QStringList names(const AmfValue &v)
{
    QStringList out;
    for (const auto &m : v.members())
        out << m.first;
    return out;
}

void TestConnectRecord::fieldsInOrder_data()
{
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("stealth");
    QTest::addColumn<QStringList>("expected");
    const QStringList head = {"sessionSn", "userSn", "userType", "auth", "userName", "password", "role",
                              "camera", "recordStatus", "liveDelay", "roomType", "closeType", "clockStartMin",
                              "sessionRoomId", "compStatus", "rating", "commProcMode", "cname", "lobbySession"};
    const QStringList tail = {"streamFileFormatPrefix", "streamFileFormat", "protocol"};
    // A null first name and a false stealth leave their fields out instead of sending them empty.
    // The plain row thus expects 19 + 3 = 22 names and "both" 24, with firstName before the tail
    // and stealth after it.
    QTest::newRow("plain") << QString() << false << (head + tail);
    QTest::newRow("first name") << "Amy" << false << (head + QStringList{"firstName"} + tail);
    QTest::newRow("stealth") << QString() << true << (head + tail + QStringList{"stealth"});
    QTest::newRow("both") << "Amy" << true << (head + QStringList{"firstName"} + tail + QStringList{"stealth"});
}

void TestConnectRecord::fieldsInOrder()
{
    QFETCH(QString, firstName);
    QFETCH(bool, stealth);
    QFETCH(QStringList, expected);
    ConnectRecord c;
    c.firstName = firstName;
    c.stealth = stealth;
    // Both flags are switched on because they are written as different texts: camera becomes
    // "true" and recordStatus becomes "1".
    c.camera = true;
    c.recordStatus = true;
    const AmfValue v = c.toAmf();
    QCOMPARE(names(v), expected);
    // Types the server checks: texts stay texts even where they look like flags.
    QCOMPARE(v.member(u"camera").type(), AmfValue::Type::String);
    QCOMPARE(v.member(u"camera").toString(), QStringLiteral("true"));
    QCOMPARE(v.member(u"recordStatus").toString(), QStringLiteral("1"));
    QCOMPARE(v.member(u"userType").type(), AmfValue::Type::Integer);
    QCOMPARE(v.member(u"commProcMode").type(), AmfValue::Type::Integer);
    QCOMPARE(v.member(u"liveDelay").type(), AmfValue::Type::Boolean);
    QCOMPARE(v.member(u"lobbySession").type(), AmfValue::Type::Boolean);
    // Without stealth the field does not exist, so its type is looked at only in the rows that set
    // it.
    if (stealth)
        QCOMPARE(v.member(u"stealth").type(), AmfValue::Type::Boolean);
}

void TestConnectRecord::protocolListCut_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QStringList>("expected");
    // The cut keeps the asked protocol and what follows it: "rtmp" at index 1 of three leaves two
    // entries.
    QTest::newRow("from rtmp") << QStringList{"rtmfp", "rtmp", "rtmpt"} << "rtmp" << QStringList{"rtmp", "rtmpt"};
    QTest::newRow("first") << QStringList{"rtmfp", "rtmp", "rtmpt"} << "rtmfp"
                           << QStringList{"rtmfp", "rtmp", "rtmpt"};
    QTest::newRow("last") << QStringList{"rtmfp", "rtmp", "rtmpt"} << "rtmpt" << QStringList{"rtmpt"};
    // A later class asking for a protocol an earlier class cut away gets the default alone.
    QTest::newRow("cut away") << QStringList{"rtmp", "rtmpt"} << "rtmfp" << QStringList{"rtmp"};
    // With nothing to search, the default passed to the cut is the answer, even though "rtmpt" was
    // asked for.
    QTest::newRow("empty list") << QStringList{} << "rtmpt" << QStringList{"rtmp"};
}

void TestConnectRecord::protocolListCut()
{
    QFETCH(QStringList, list);
    QFETCH(QString, protocol);
    QFETCH(QStringList, expected);
    QCOMPARE(ConnectRules::cutProtocolList(list, protocol, QStringLiteral("rtmp")), expected);
}

void TestConnectRecord::roomPathAndAddresses()
{
    // With the flag false, the number is joined on with "_" unless it is empty. With it true, the
    // path is taken as complete, so "session9004_77" does not become "session9004_77_77".
    QCOMPARE(ConnectRules::roomPath("session9004", "77", false), QStringLiteral("session9004_77"));
    QCOMPARE(ConnectRules::roomPath("session9004", "", false), QStringLiteral("session9004"));
    QCOMPARE(ConnectRules::roomPath("session9004_77", "77", true), QStringLiteral("session9004_77"));
    QCOMPARE(ConnectRules::directAddress("rtmpt", "media.example:1935", "kavant", "r_1"),
             QStringLiteral("rtmpt://media.example:1935/kavant/r_1"));
    // The inner address follows "/?" with a scheme of its own, so the way to the proxy (rtmp) and
    // the way behind it (rtmpt) can differ.
    QCOMPARE(ConnectRules::relayAddress("rtmp", "proxy:80", "rtmpt", "inner", "kavant", "r_1"),
             QStringLiteral("rtmp://proxy:80/?rtmpt://inner/kavant/r_1"));
    // The name ends before the "~"; a name without one stays whole, and an empty one stays empty.
    QCOMPARE(ConnectRules::playbackUserName("Amy~123"), QStringLiteral("Amy"));
    QCOMPARE(ConnectRules::playbackUserName("Amy"), QStringLiteral("Amy"));
    QCOMPARE(ConnectRules::playbackUserName(""), QString());
}

void TestConnectRecord::launchValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plainName");
    QTest::addColumn<bool>("hostAndPort");
    // Both rules judge the same text independently: "demo-1" passes as name and as host, an
    // underscore rules out the host, a dot or a colon the name.
    QTest::newRow("name") << "demo_room-1" << true << false;
    QTest::newRow("name and host") << "demo-1" << true << true;
    QTest::newRow("host port") << "127.0.0.1:8080" << false << true;
    QTest::newRow("dotted host") << "web.example.com" << false << true;
    QTest::newRow("parent dir") << "../secret" << false << false;
    QTest::newRow("slash") << "a/b" << false << false;
    QTest::newRow("query") << "a?x=1" << false << false;
    QTest::newRow("user info") << "evil@host" << false << false;
    QTest::newRow("path after host") << "host/x" << false << false;
    // Port numbers run from 1 to 65535, so 0 and 70000 fall just outside either end of what is
    // accepted.
    QTest::newRow("port zero") << "host:0" << false << false;
    QTest::newRow("port too big") << "host:70000" << false << false;
    QTest::newRow("encoded") << "%2e%2e" << false << false;
    QTest::newRow("blank") << "" << false << false;
}

void TestConnectRecord::launchValues()
{
    QFETCH(QString, text);
    QFETCH(bool, plainName);
    QFETCH(bool, hostAndPort);
    QCOMPARE(ConnectRules::isPlainName(text), plainName);
    QCOMPARE(ConnectRules::isHostAndPort(text), hostAndPort);
}

void TestConnectRecord::serverVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // The first two comma-separated parts become whole number and decimal, "4,5,1,3" giving 4.5.
    // Text that yields no number falls back to 3.5.
    QTest::newRow("four parts") << "4,5,1,3" << 4.5;
    QTest::newRow("one part") << "4" << 4.0;
    QTest::newRow("blank") << "" << 3.5;
    QTest::newRow("not a number") << "x,y" << 3.5;
}

void TestConnectRecord::serverVersion()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(ClassSessionRecord::versionNumber(text), expected);
}

void TestConnectRecord::recordOutcome_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("outcome");
    using O = ClassSessionRecord::Outcome;
    QTest::newRow("no status") << R"({"ename":"Amy"})" << int(O::Accepted);
    QTest::newRow("status 0") << R"({"status":"0","ename":"Amy"})" << int(O::Accepted);
    QTest::newRow("status 0 number") << R"({"status":0,"ename":"Amy"})" << int(O::Accepted);
    QTest::newRow("status 1") << R"({"status":"1"})" << int(O::Refused);
    QTest::newRow("blank") << "  " << int(O::Blank);
    // An object without any field counts as blank, not as accepted, although it lacks a status
    // just like the first row.
    QTest::newRow("empty object") << "{}" << int(O::Blank);
    QTest::newRow("truncated") << R"({"ename":"Am)" << int(O::NotJson);
    QTest::newRow("array") << "[1,2]" << int(O::NotJson);
    // The text is well-formed JSON of 6 + 2097152 + 2 characters with no status, so its length
    // alone is what gets it refused.
    QTest::newRow("oversized") << (QStringLiteral("{\"a\":\"") + QString(2 * 1024 * 1024, QLatin1Char('x'))
                                   + QStringLiteral("\"}"))
                               << int(O::NotJson);
}

void TestConnectRecord::recordOutcome()
{
    QFETCH(QString, reply);
    QFETCH(int, outcome);
    QCOMPARE(int(ClassSessionRecord::parse(reply).outcome()), outcome);
}

void TestConnectRecord::recordReadsLenientScalars()
{
    // Numbers may arrive bare (24) or quoted ("3"), and both must read as the same kind of
    // integer.
    const ClassSessionRecord r = ClassSessionRecord::parse(
        R"({"roomType":24,"closeType":"3","videoVindow":"Y","poll":"y","bad":{"x":1},"big":"99999999999"})");
    QCOMPARE(r.integer("roomType"), 24);
    QCOMPARE(r.integer("closeType"), 3);
    QVERIFY(r.is("videoVindow", "Y"));
    QVERIFY(!r.is("poll", "Y")); // switches match exactly
    // A nested object is no scalar: read as text it is empty, read as integer it gives the default
    // passed in.
    QCOMPARE(r.text("bad"), QString());
    QCOMPARE(r.integer("bad", -1), -1);
    // 99999999999 exceeds the largest 32-bit int, 2147483647; the default must come back, not a
    // wrapped number.
    QCOMPARE(r.integer("big", -1), -1);
    // Matching is by exact case: "host" gives "coordinator", while "Host" is unknown and drops to
    // "student".
    QCOMPARE(ClassSessionRecord::roleFor("host"), QStringLiteral("coordinator"));
    QCOMPARE(ClassSessionRecord::roleFor("staff"), QStringLiteral("admin"));
    QCOMPARE(ClassSessionRecord::roleFor("cohost"), QStringLiteral("cohost"));
    QCOMPARE(ClassSessionRecord::roleFor("Host"), QStringLiteral("student"));
    // Code "3" overrides the protocol passed in; with "4" the result equals it.
    QCOMPARE(ClassSessionRecord::protocolForCode("3", "rtmp"), QStringLiteral("rtmpt"));
    QCOMPARE(ClassSessionRecord::protocolForCode("4", "rtmp"), QStringLiteral("rtmp"));
}

QTEST_GUILESS_MAIN(TestConnectRecord)
#include "tst_connectrecord.moc"
