// The media applications of the local service over real sockets, with our own client as the
// peer: the connect record check and the rejection reasons, the connect as received, the
// participant slots, RTMPT on the same port, the relay form, playback and the test controls.

#include "LocalService.h"
#include "MediaPeer.h"
#include "MemberHttp.h"

#include <QJsonArray>
#include <QTest>

using rtmp::AmfMembers;
using rtmp::AmfValue;

// Drives one running LocalService through real RTMP and RTMPT connections and checks both ends:
// the codes and shared objects the client receives, and the server's own log of connect decisions.
// Most tests build a connect record, change a member or the address, open a MediaClient and
// compare its first code before looking further. The service is started once and shared by all
// tests, so a reset before each test or data row keeps modes and log entries from leaking. The log
// is read as "newest entry last", which works because a test looks at it right after its own
// connect.
class TestKavantApp : public QObject
{
    Q_OBJECT

    LocalService m_service;

    QString classAddress(const QString &sessionSn, const QString &scheme = QStringLiteral("rtmp")) const
    {
        return scheme + "://" + m_service.mediaHost() + "/kavant/room" + sessionSn + "_" + sessionSn;
    }
    // An empty log gives an empty object, whose "accepted" reads as false and whose "reason" reads
    // as an empty text, so callers can compare without checking for an entry first.
    QJsonObject lastConnect()
    {
        const QJsonArray all = m_service.mediaConnects();
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }
    // QCOMPARE returns only from the function it stands in, so a refused query is recorded as a
    // failure here while the calling test runs on to its next line.
    void setMode(const QByteArray &query)
    {
        QCOMPARE(rawGet(m_service.port(), "/_test/media", query).status, 200);
    }

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them if it fails. The host is
    // checked too because the addresses in the tests are built from it.
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY(!m_service.mediaHost().isEmpty());
    }
    // Qt Test calls this before each test function and again before each data row. Tests such as
    // modes() end with a mode still switched on, and badControls() expects both transports to read
    // "normal", so they depend on this reset.
    void init() { QVERIFY(m_service.resetMedia()); }

    // Record faults and fixture rejections, each with the reason the client sees first.
    void connectDecision_data()
    {
        // The "change" column holds a small command that connectDecision() interprets. An empty
        // one, or one it doesn't know, leaves the record and address as they were, so a misspelt
        // command tests a sound connect. The "reason" column is matched as part of the logged
        // text, and an empty one matches anything.
        QTest::addColumn<QString>("sessionSn");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("reason");
        const QString ok = "NetConnection.Connect.Success";
        const QString no = "NetConnection.Connect.Rejected";
        QTest::newRow("sound record") << "5001"
                                      << "Amy~30001"
                                      << "" << ok << ""
                                      << "";
        // Leaving out firstName is accepted, while the row below that sends it empty is rejected:
        // an optional member has to be absent, not blank. The same holds for stealth, which may be
        // true or absent but not false.
        QTest::newRow("without firstName") << "5001"
                                           << "Amy~30001"
                                           << "drop firstName" << ok << ""
                                           << "";
        QTest::newRow("with stealth") << "5001"
                                      << "Amy~30001"
                                      << "add stealth" << ok << ""
                                      << "";
        // A gap in the middle shows up as the wrong member standing in that place, so the reason
        // names what was expected there. With the last member gone nothing follows it, and the
        // next row therefore gets a differently worded reason.
        QTest::newRow("field missing") << "5001"
                                       << "Amy~30001"
                                       << "drop auth" << no << "1"
                                       << "expected auth";
        QTest::newRow("last field missing") << "5001"
                                            << "Amy~30001"
                                            << "drop protocol" << no << "1"
                                            << "protocol is missing";
        // The type rows keep the member's name and place and change only its AMF type, so the
        // reason has to come from the type check and not from the order check.
        QTest::newRow("integer sent as text") << "5001"
                                              << "Amy~30001"
                                              << "userType text" << no << "1"
                                              << "userType is string, not integer";
        QTest::newRow("integer sent as double") << "5001"
                                                << "Amy~30001"
                                                << "roomType double" << no << "1"
                                                << "roomType is double, not integer";
        QTest::newRow("Boolean sent as text") << "5001"
                                              << "Amy~30001"
                                              << "liveDelay text" << no << "1"
                                              << "liveDelay is string, not Boolean";
        QTest::newRow("out of order") << "5001"
                                      << "Amy~30001"
                                      << "swap" << no << "1"
                                      << "expected userSn";
        // The added member goes to the end, the same place where stealth is accepted, so it is the
        // name that gets it refused and not its position.
        QTest::newRow("unknown field") << "5001"
                                       << "Amy~30001"
                                       << "add extra" << no << "1"
                                       << "unknown, repeated or out of order";
        QTest::newRow("empty firstName present") << "5001"
                                                 << "Amy~30001"
                                                 << "empty firstName" << no << "1"
                                                 << "firstName is present but empty";
        QTest::newRow("stealth false present") << "5001"
                                               << "Amy~30001"
                                               << "stealth false" << no << "1"
                                               << "stealth is present but false";
        QTest::newRow("unknown role") << "5001"
                                      << "Amy~30001"
                                      << "role guest" << no << "1"
                                      << "role is not";
        QTest::newRow("two arguments") << "5001"
                                       << "Amy~30001"
                                       << "second argument" << no << "1"
                                       << "2 connect arguments";
        // The address and the record agree with each other here, which leaves the unknown class as
        // the ground for code 5. The address rows further down reach the same code through a
        // mismatch.
        QTest::newRow("unknown class") << "4999"
                                       << "Amy~30001"
                                       << "" << no << "5"
                                       << "no such class session";
        // Each digit is used twice, as the end of the session number and as the expected msg: "3"
        // connects to class 6003 and must be refused with msg "3".
        for (const char *r : {"1", "2", "3", "4", "5", "9"})
            QTest::newRow(qPrintable(QStringLiteral("fixture reason %1").arg(r)))
                << QStringLiteral("600") + r << "Amy~30001"
                << "" << no << r << "rejects every connect";
        // Paired with the next row: Amy is refused and Ben accepted in the same class 6100, which
        // shows that the decision depends on the user and not on the class alone.
        QTest::newRow("rejected user") << "6100"
                                       << "Amy~30001"
                                       << "" << no << "2"
                                       << "rejects this user";
        QTest::newRow("other user of that class") << "6100"
                                                  << "Ben~30002"
                                                  << "" << ok << ""
                                                  << "";
        // Of the three address rows, only a missing serial is tolerated. "room5001" passes for
        // class 5001, but "room5002_5002" and "room5001_5002" are refused because a room or serial
        // that is given has to agree with the record.
        QTest::newRow("address without the serial") << "5001"
                                                    << "Amy~30001"
                                                    << "room id only" << ok << ""
                                                    << "";
        QTest::newRow("address of another room") << "5001"
                                                 << "Amy~30001"
                                                 << "other room" << no << "5"
                                                 << "not the record's room";
        QTest::newRow("address with another serial") << "5001"
                                                     << "Amy~30001"
                                                     << "other serial" << no << "5"
                                                     << "not the record's room";
        // These rows have no session number; connectDecision() replaces the address and fills in
        // the room id itself. The two rows differ only in whether the password member is filled.
        QTest::newRow("demonstration room") << ""
                                            << "quenda42"
                                            << "demo" << ok << ""
                                            << "";
        QTest::newRow("demonstration room without password") << ""
                                                             << "quenda42"
                                                             << "demo no password" << no << "1"
                                                             << "without a password";
    }
    // Runs one row: build a sound record, apply the one change, connect, then compare the client's
    // view with the server's log entry. The code is checked first, since the info object and the
    // log entry mean little if the connect ended otherwise.
    void connectDecision()
    {
        QFETCH(QString, sessionSn);
        QFETCH(QString, userName);
        QFETCH(QString, change);
        QFETCH(QString, code);
        QFETCH(QString, msg);
        QFETCH(QString, reason);

        AmfMembers record = classConnectRecord(sessionSn, userName);
        QList<AmfValue> extra;
        QString address = classAddress(sessionSn);
        // Commands with a fixed meaning are compared whole; the others are split by prefix. "drop
        // auth" cut after five characters gives the member name "auth", and the "demo" prefix
        // takes both demonstration rows. The 1.5 sent for roomType has a fraction, so it can't
        // pass as an integer.
        if (change == "drop firstName")
            removeMember(&record, "firstName");
        else if (change == "add stealth")
            record.append(rtmp::AmfMember(QStringLiteral("stealth"), AmfValue(true)));
        else if (change == "stealth false")
            record.append(rtmp::AmfMember(QStringLiteral("stealth"), AmfValue(false)));
        else if (change.startsWith("drop "))
            removeMember(&record, change.mid(5));
        else if (change == "userType text")
            setMember(&record, "userType", "1");
        else if (change == "roomType double")
            setMember(&record, "roomType", AmfValue::number(1.5));
        else if (change == "liveDelay text")
            setMember(&record, "liveDelay", "false");
        else if (change == "swap")
            record.swapItemsAt(1, 2);
        else if (change == "add extra")
            record.append(rtmp::AmfMember(QStringLiteral("token"), AmfValue("x")));
        else if (change == "empty firstName")
            setMember(&record, "firstName", "");
        else if (change == "role guest")
            setMember(&record, "role", "guest");
        else if (change == "room id only")
            address = "rtmp://" + m_service.mediaHost() + "/kavant/room" + sessionSn;
        else if (change == "other room")
            address = classAddress("5002");
        else if (change == "other serial")
            address = "rtmp://" + m_service.mediaHost() + "/kavant/room" + sessionSn + "_5002";
        else if (change == "second argument")
            extra.append(AmfValue("more"));
        else if (change.startsWith("demo")) {
            // The room is named by the address and by sessionRoomId, and both are set to the same
            // value, so the password alone decides between the two rows.
            address = "rtmp://" + m_service.mediaHost() + "/kavant/session9004";
            setMember(&record, "role", "");
            setMember(&record, "sessionRoomId", "session9004");
            setMember(&record, "password", change == "demo" ? "demo-pass" : "");
        }

        MediaClient client;
        // The record comes first and any extra values follow it. The "second argument" row
        // therefore sends two arguments, the count its expected reason quotes.
        client.open(address, QList<AmfValue>{AmfValue::object(record)} + extra);
        QCOMPARE(client.firstCode(), code);
        // The expected msg is the text form of a number, such as "5". On an accepted connect the
        // application object may be missing altogether or be there without a msg; both count as no
        // rejection.
        const AmfValue application = client.info(0).member(u"application");
        if (msg.isEmpty())
            QVERIFY(application.isUndefined() || application.member(u"msg").isUndefined());
        else
            QCOMPARE(application.member(u"msg").toString(), msg);
        const QJsonObject seen = lastConnect();
        // The server's own verdict has to agree with the code the client saw, so a rejection that
        // is logged as accepted, or the reverse, fails here.
        QCOMPARE(seen.value("accepted").toBool(), code == "NetConnection.Connect.Success");
        QVERIFY2(seen.value("reason").toString().contains(reason),
                 qPrintable(seen.value("reason").toString()));
        // A secret never shows in what the server keeps about the decision.
        QVERIFY(!seen.value("reason").toString().contains("demo-pass"));
    }

    // What the server received, field by field with its type, for the client's tests.
    void connectAsReceived()
    {
        // The optional stealth member is added so that the comparison below also covers a member
        // that ordinary records leave out.
        AmfMembers record = classConnectRecord("5002", "Ben~30002");
        record.append(rtmp::AmfMember(QStringLiteral("stealth"), AmfValue(true)));
        MediaClient client;
        client.open(classAddress("5002"), {AmfValue::object(record)});
        QCOMPARE(client.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        QVERIFY(!client.info(0).member(u"data").member(u"version").toString().isEmpty());
        const QJsonObject seen = lastConnect();
        QCOMPARE(seen.value("appName").toString(), QStringLiteral("kavant"));
        QCOMPARE(seen.value("instance").toString(), QStringLiteral("room5002_5002"));
        QCOMPARE(seen.value("relay").toBool(), false);
        // Object encoding 3 stands for AMF3, the encoding that has an integer type of its own. The
        // type comparison below needs that difference between integers and doubles.
        QCOMPARE(seen.value("objectEncoding").toInt(), 3);
        const QJsonArray fields = seen.value("record").toArray();
        // The sizes are compared before the loop because the loop runs over the sent record only;
        // members added by the server at the end would otherwise go unnoticed.
        QCOMPARE(fields.size(), record.size());
        for (int i = 0; i < record.size(); ++i) {
            const QJsonObject f = fields.at(i).toObject();
            QCOMPARE(f.value("name").toString(), record.at(i).first);
            const AmfValue &v = record.at(i).second;
            // What is neither Boolean nor integer is expected as "string", so a double put into
            // the record would need a case of its own. Texts are compared by value as well,
            // Booleans and integers by type only.
            const QString type = v.isBool() ? "boolean" : v.isInteger() ? "integer" : "string";
            QCOMPARE(f.value("type").toString(), type);
            if (v.isString())
                QCOMPARE(f.value("value").toString(), v.toString());
        }
    }

    // One slot per connected participant, named by the full user name; gone when it leaves.
    void participantSlots()
    {
        // The host is declared outside the inner block, so it stays connected while the student
        // comes and goes and can watch both changes.
        MediaClient host;
        AmfMembers hostRecord = classConnectRecord("5010", "Teacher Tom~80001", "coordinator");
        setMember(&hostRecord, "firstName", "Tom");
        setMember(&hostRecord, "rating", "4.5");
        host.open(classAddress("5010"), {AmfValue::object(hostRecord)});
        QCOMPARE(host.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        // Connecting the shared object needs an open connection, which is why the success code is
        // checked first. Its contents arrive later, hence the QTRY macros, which keep the event
        // loop running until the condition holds.
        JoinedObject hostUsers("users_so");
        QVERIFY(hostUsers.so.connectTo(&host.nc));
        QTRY_VERIFY(hostUsers.so.hasProperty("Teacher Tom~80001"));

        {
            MediaClient student;
            AmfMembers r = classConnectRecord("5010", "Amy~30001");
            // No firstName is sent, yet the slot is expected to show "Amy" further down, so the
            // server has to fill it in itself. The liveDelay and streamFileFormat values are set
            // to be found again in the slot.
            removeMember(&r, "firstName");
            setMember(&r, "liveDelay", true);
            setMember(&r, "streamFileFormat", "mp4");
            student.open(classAddress("5010"), {AmfValue::object(r)});
            QCOMPARE(student.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
            JoinedObject users("users_so");
            QVERIFY(users.so.connectTo(&student.nc));
            // Two names, Tom and Amy: a participant who joins late also gets the slots of those
            // who came before. The next check is the other direction, the host learning of the
            // newcomer.
            QTRY_COMPARE(users.so.propertyNames().size(), 2);
            QTRY_VERIFY(hostUsers.so.hasProperty("Amy~30001"));

            const AmfValue amy = users.so.property("Amy~30001");
            QCOMPARE(amy.member(u"role").toString(), QStringLiteral("student"));
            QCOMPARE(amy.member(u"firstName").toString(), QStringLiteral("Amy"));
            QCOMPARE(amy.member(u"userSn").toString(), QStringLiteral("30001"));
            QVERIFY(amy.member(u"userType").isInteger());
            QVERIFY(amy.member(u"classType").isInteger());
            QCOMPARE(amy.member(u"liveDelay").toBool(), true);
            // The slot mixes kinds: camera is the text "false" while liveDelay is a real Boolean.
            // Turning one into the other would fail these checks.
            QCOMPARE(amy.member(u"camera").toString(), QStringLiteral("false"));
            QCOMPARE(amy.member(u"streamFileFormat").toString(), QStringLiteral("mp4"));
            QVERIFY(amy.member(u"connectTime").isNumber());
            QVERIFY(amy.member(u"seqNum").isInteger());
            QVERIFY(amy.member(u"bwUnit").isNumber());
            QVERIFY(amy.member(u"duplicateFirstName").isBool());
            QVERIFY(!amy.member(u"ip").toString().isEmpty());
            // These members have to exist as texts even when the record gave them no particular
            // value; an undefined or numeric member fails, and the message names the key.
            for (const char *key : {"id", "style", "token", "speak", "mouse", "whiteboard", "poll", "rating",
                                    "compStatus", "videoToken", "streamFileFormatPrefix"})
                QVERIFY2(amy.member(key).isString(), key);
            const AmfValue tom = users.so.property("Teacher Tom~80001");
            QCOMPARE(tom.member(u"role").toString(), QStringLiteral("coordinator"));
            QCOMPARE(tom.member(u"rating").toString(), QStringLiteral("4.5"));
            // The token is the text "1", not a number. The seqNum check below relies on the host
            // having connected first: it has to grow in the order of joining.
            QCOMPARE(tom.member(u"token").toString(), QStringLiteral("1"));
            QVERIFY(tom.member(u"seqNum").toInt() < amy.member(u"seqNum").toInt());

            // Clients only read the object: a write is refused and the server's value stays.
            users.so.setProperty("Amy~30001", AmfValue("forged"));
            // The forged value is a plain text without a role member, so reading "student" here
            // means that the slot still holds the server's object.
            QTRY_COMPARE(users.so.property("Amy~30001").member(u"role").toString(),
                         QStringLiteral("student"));
            student.nc.close();
        }
        // The removal reaches the host as a later update, so it is waited for. The second check
        // makes sure that only the leaver's slot went and not the whole object.
        QTRY_VERIFY(!hostUsers.so.hasProperty("Amy~30001"));
        QVERIFY(hostUsers.so.hasProperty("Teacher Tom~80001"));
    }

    // Two participants with one first name are marked; the mark goes when one leaves.
    void duplicateFirstNames()
    {
        // Both names start with "Amy" but end in different numbers, 30001 and 30009, so they get
        // two slots that share one first name.
        MediaClient a;
        a.open(classAddress("5001"), {AmfValue::object(classConnectRecord("5001", "Amy~30001"))});
        QCOMPARE(a.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&a.nc));
        QTRY_VERIFY(users.so.hasProperty("Amy~30001"));
        QCOMPARE(users.so.property("Amy~30001").member(u"duplicateFirstName").toBool(), false);
        // Held by pointer so that the second participant can be destroyed in the middle of the
        // test while the first one and its shared object live on.
        auto b = std::make_unique<MediaClient>();
        b->open(classAddress("5001"), {AmfValue::object(classConnectRecord("5001", "Amy~30009"))});
        QCOMPARE(b->firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        // The slot that was there before has to be updated as well, not just the newcomer's. After
        // b.reset() the same slot has to change back.
        QTRY_VERIFY(users.so.property("Amy~30001").member(u"duplicateFirstName").toBool());
        QTRY_VERIFY(users.so.property("Amy~30009").member(u"duplicateFirstName").toBool());
        b.reset();
        QTRY_VERIFY(!users.so.hasProperty("Amy~30009"));
        QTRY_COMPARE(users.so.property("Amy~30001").member(u"duplicateFirstName").toBool(), false);
    }

    // A retry that leaves the serial off the address still joins the participants of the class.
    void addressWithoutSerialSharesTheRoom()
    {
        // One client uses "room5001_5001", the other "room5001". The object is joined through the
        // second, so seeing two names proves that the short address led to the room of the full
        // one.
        MediaClient a, b;
        a.open(classAddress("5001"), {AmfValue::object(classConnectRecord("5001", "Amy~30001"))});
        b.open("rtmp://" + m_service.mediaHost() + "/kavant/room5001",
               {AmfValue::object(classConnectRecord("5001", "Tom~80001", "coordinator"))});
        QCOMPARE(a.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        QCOMPARE(b.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&b.nc));
        QTRY_COMPARE(users.so.propertyNames().size(), 2);
    }

    // A webcast keeps hosts in "webinar_users_so" and counts the students in one slot.
    void webcastSlots()
    {
        // Sets lobbySession to true, which the records of the ordinary class tests above don't do.
        // The QCOMPARE inside returns from the lambda only, not from the test.
        auto connect = [&](MediaClient &c, const QString &name, const QString &role) {
            AmfMembers r = classConnectRecord("5005", name, role);
            setMember(&r, "lobbySession", true);
            c.open(classAddress("5005"), {AmfValue::object(r)});
            QCOMPARE(c.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        };
        MediaClient host;
        connect(host, "Teacher Tom~80001", "coordinator");
        JoinedObject webinar("webinar_users_so");
        QVERIFY(webinar.so.connectTo(&host.nc));
        QTRY_VERIFY(webinar.so.hasProperty("Teacher Tom~80001"));
        QCOMPARE(webinar.so.property("Teacher Tom~80001").member(u"videoToken").toString(),
                 QStringLiteral("1"));
        {
            // Both students live in this inner block. Leaving it destroys their clients, which is
            // what takes the count from 2 to 0 below.
            MediaClient s1, s2;
            connect(s1, "Dan~1", "student");
            connect(s2, "Eve~2", "student");
            QTRY_COMPARE(webinar.so.property("students").member(u"studentCount").toInt(), 2);
            // The count has already reached 2 at this point, so Dan is known to be connected and a
            // missing slot can't simply be a late one.
            QVERIFY(!webinar.so.hasProperty("Dan~1"));
        }
        QTRY_COMPARE(webinar.so.property("students").member(u"studentCount").toInt(), 0);
    }

    // The tunnel on the same port as RTMP carries the class too.
    void rtmptOnTheMediaPort()
    {
        MediaClient client;
        // Only the scheme of the address differs from the RTMP tests; host and port stay the same,
        // so the server has to tell the two transports apart on one listener.
        client.open(classAddress("5001", "rtmpt"),
                    {AmfValue::object(classConnectRecord("5001", "Amy~30001"))});
        QCOMPARE(client.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&client.nc));
        QTRY_VERIFY(users.so.hasProperty("Amy~30001"));
        QVERIFY(lastConnect().value("tcUrl").toString().startsWith("rtmpt://"));
        // The calls that wait for an answer get one of their kind.
        int answered = 0;
        // Each callback adds 1 when its answer is good and 0 otherwise, and the value is looked at
        // only if the call succeeded. This one wants a number equal to 0.
        client.nc.call("getNavTabFromClient", [&](const rtmp::CallResult &r) {
            answered += r.ok && r.value.isNumber() && r.value.toInt() == 0;
        });
        // The size is one text with two parts divided by "|"; the test checks the number of parts
        // and not what they hold.
        client.nc.call("getVideoWinSizeFromClient", [&](const rtmp::CallResult &r) {
            answered += r.ok && r.value.toString().split('|').size() == 2;
        });
        client.nc.call("getWebinarStart",
                       [&](const rtmp::CallResult &r) { answered += r.ok && r.value.isBool(); });
        // The call's arguments come after the callback. This answer has to be true, whereas
        // getWebinarStart may answer either Boolean.
        client.nc.call("sendCuePointLogoutEvent",
                       [&](const rtmp::CallResult &r) { answered += r.ok && r.value.toBool(); },
                       {AmfValue("o"), AmfValue::integer(0)});
        // One point for each of the four calls. The answers may come in any order, but a single
        // wrong or absent one leaves the sum below 4 and the wait runs out.
        QTRY_COMPARE(answered, 4);
    }

    // The media port also answers web requests, as the stand-alone demonstration mode needs.
    void webRequestsOnTheMediaPort()
    {
        // The port is taken out of the RTMP listener's address, because m_service.port() is the
        // one the test controls are sent to.
        const quint16 media = quint16(QUrl(m_service.listener("rtmp")).port());
        const RawAnswer record = rawGet(media, "/demo-class.json", {});
        QCOMPARE(record.status, 200);
        QCOMPARE(record.json().value("sessionSn").toString(), QStringLiteral("7001"));
        // Sends the login fields as a query to the media port. The roomType in the answer is
        // compared as the text "1", since toString() on a JSON number would give an empty text.
        const RawAnswer login = rawGet(media, "/kavantweb/login.do",
                                       encodedQuery({{"action", "kavantLogin"},
                                                     {"session_sn", "5001"},
                                                     {"session_room_id", "room5001"},
                                                     {"session_room_rand_str", "r5001"},
                                                     {"class_type", "1"},
                                                     {"comp_status", ""}}));
        QCOMPARE(login.status, 200);
        QCOMPARE(login.json().value("roomType").toString(), QStringLiteral("1"));
        // A web request is no tunnel: refusing RTMPT leaves it alone.
        setMode("mode=refuse&transport=all");
        QCOMPARE(rawGet(media, "/demo-class.json", {}).status, 200);
    }

    // The relay form reaches the inner application and room.
    void relayForm_data()
    {
        QTest::addColumn<QString>("outer");
        QTest::addColumn<QString>("inner");
        // "Outer" is the transport the client really opens; "inner" is only the scheme written in
        // the address it carries.
        QTest::newRow("rtmp in rtmp") << "rtmp"
                                      << "rtmp";
        QTest::newRow("rtmpt in rtmp") << "rtmp"
                                       << "rtmpt";
        QTest::newRow("rtmp in rtmpt") << "rtmpt"
                                       << "rtmp";
    }
    void relayForm()
    {
        QFETCH(QString, outer);
        QFETCH(QString, inner);
        const QString address = outer + "://" + m_service.mediaHost() + "/?" + classAddress("5014", inner);
        AmfMembers r = classConnectRecord("5014", "Amy~30001");
        // The protocol member is set to the outer scheme, the transport in use, and not to the one
        // in the inner address.
        setMember(&r, "protocol", outer);
        MediaClient client;
        client.open(address, {AmfValue::object(r)});
        QCOMPARE(client.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        const QJsonObject seen = lastConnect();
        // The relay flag is true here and false in connectAsReceived(), while appName and instance
        // have the same form in both: they have to be read from the inner address, as the outer
        // one has an empty path.
        QCOMPARE(seen.value("relay").toBool(), true);
        QCOMPARE(seen.value("appName").toString(), QStringLiteral("kavant"));
        QCOMPARE(seen.value("instance").toString(), QStringLiteral("room5014_5014"));
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&client.nc));
        QTRY_VERIFY(users.so.hasProperty("Amy~30001"));
    }

    // Playback: four plain texts; the recorded class's participants in its "users_so".
    void playback_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        // The instance has three parts divided by "_": class, user name and a number, as in
        // "5001_Amy_4711". The next row leaves the name empty, which keeps both underscores and is
        // still accepted, as is the number 0.
        QTest::newRow("recording lookup")
            << "5001_Amy_4711" << QStringList{"Lumora", "", "", "false"} << "NetConnection.Connect.Success"
            << "";
        QTest::newRow("no user name")
            << "5001__0" << QStringList{"", "", "", "false"} << "NetConnection.Connect.Success"
            << "";
        QTest::newRow("three arguments")
            << "5001_Amy_1" << QStringList{"Lumora", "", ""} << "NetConnection.Connect.Rejected"
            << "3 connect arguments";
        QTest::newRow("fourth is not false")
            << "5001_Amy_1" << QStringList{"Lumora", "", "", "true"} << "NetConnection.Connect.Rejected"
            << "fourth argument";
        // The parts are all there and only the number is too large: 10001 is refused where 4711
        // passes. The last row instead lacks the third part, and both are reported as a fault of
        // the instance.
        QTest::newRow("number out of range")
            << "5001_Amy_10001" << QStringList{"Lumora", "", "", "false"} << "NetConnection.Connect.Rejected"
            << "instance";
        QTest::newRow("instance without number")
            << "5001_Amy" << QStringList{"Lumora", "", "", "false"} << "NetConnection.Connect.Rejected"
            << "instance";
    }
    void playback()
    {
        QFETCH(QString, instance);
        QFETCH(QStringList, args);
        QFETCH(QString, code);
        QFETCH(QString, reason);
        QList<AmfValue> values;
        // The texts become separate AMF arguments, so the list's length is the argument count that
        // the three-argument row is refused for.
        for (const QString &a : args)
            values.append(AmfValue(a));
        MediaClient client;
        client.open("rtmp://" + m_service.mediaHost() + "/kavantplayback/" + instance, values);
        QCOMPARE(client.firstCode(), code);
        QVERIFY2(lastConnect().value("reason").toString().contains(reason),
                 qPrintable(lastConnect().value("reason").toString()));
        // A rejected client has no application to join, so the rejection rows end here.
        if (code != "NetConnection.Connect.Success")
            return;
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&client.nc));
        // Nobody with these names connects in this test, so the slots have to come from the
        // recorded class. They use the same keys and an integer userType, like the slots of a live
        // class.
        QTRY_VERIFY(users.so.hasProperty("Teacher Tom~80001"));
        QCOMPARE(users.so.property("Teacher Tom~80001").member(u"role").toString(),
                 QStringLiteral("coordinator"));
        QVERIFY(users.so.property("Amy~30001").member(u"userType").isInteger());
    }

    // A non-object argument in place of the four texts.
    void playbackWrongTypes()
    {
        MediaClient client;
        // There are four arguments and the last is "false", so the count and the fourth-argument
        // checks are met. The integer in second place is what has to be refused, and the reason
        // calls it the password.
        client.open("rtmp://" + m_service.mediaHost() + "/kavantplayback/5001_Amy_1",
                    {AmfValue("Lumora"), AmfValue::integer(0), AmfValue(""), AmfValue("false")});
        QCOMPARE(client.firstCode(), QStringLiteral("NetConnection.Connect.Rejected"));
        QVERIFY(lastConnect().value("reason").toString().contains("password is no text"));
    }

    // Refused RTMP leaves RTMPT working: what the client's fallback needs.
    void refuseRtmp()
    {
        // No transport is named, and RTMPT still connects below, so a mode given without one
        // applies to RTMP alone.
        QVERIFY(m_service.setMediaMode("refuse"));
        const QList<AmfValue> args{AmfValue::object(classConnectRecord("5001", "Amy~30001"))};
        MediaClient rtmp;
        rtmp.open(classAddress("5001"), args);
        // The code is Failed and not Rejected: the connection ends before the application can give
        // a verdict on the record.
        QCOMPARE(rtmp.firstCode(), QStringLiteral("NetConnection.Connect.Failed"));
        MediaClient rtmpt;
        rtmpt.open(classAddress("5001", "rtmpt"), args);
        QCOMPARE(rtmpt.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        // Going back to normal has to work while the service runs, and a new client then proves
        // that refusing left nothing behind on the listener.
        setMode("mode=normal");
        MediaClient again;
        again.open(classAddress("5001"), args);
        QCOMPARE(again.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    }

    // An empty code means that the client should hear nothing at all, and an empty reason means
    // that the log isn't checked. The last row uses RTMPT under a mode meant for RTMP and has to
    // succeed.
    void modes_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("drop rtmp") << QByteArray("mode=drop") << "rtmp"
                                   << "NetConnection.Connect.Failed"
                                   << "dropped";
        QTest::newRow("refuse rtmpt") << QByteArray("mode=refuse&transport=rtmpt") << "rtmpt"
                                      << "NetConnection.Connect.Failed"
                                      << "";
        QTest::newRow("drop rtmpt") << QByteArray("mode=drop&transport=rtmpt") << "rtmpt"
                                    << "NetConnection.Connect.Failed"
                                    << "dropped";
        QTest::newRow("silent rtmp") << QByteArray("mode=silent") << "rtmp"
                                     << ""
                                     << "unanswered";
        QTest::newRow("silent both, rtmpt") << QByteArray("mode=silent&transport=all") << "rtmpt"
                                            << ""
                                            << "unanswered";
        QTest::newRow("rtmp modes leave rtmpt") << QByteArray("mode=drop") << "rtmpt"
                                                << "NetConnection.Connect.Success"
                                                << "";
    }
    void modes()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, scheme);
        QFETCH(QString, code);
        QFETCH(QString, reason);
        setMode(query);
        MediaClient client;
        client.open(classAddress("5001", scheme),
                    {AmfValue::object(classConnectRecord("5001", "Amy~30001"))});
        // The silent rows expect an empty code and so have to sit out the whole wait, which is why
        // it is cut from 10000 to 1500. The other rows go on as soon as a code arrives.
        QCOMPARE(client.firstCode(code.isEmpty() ? 1500 : 10000), code);
        // The client can notice the end before the server has written its entry, so the log is
        // read again until the reason appears.
        if (!reason.isEmpty())
            QTRY_VERIFY(lastConnect().value("reason").toString().contains(reason));
    }

    // Rooms, made-up ones included, last only while someone is in them.
    void roomsEndWithTheirConnections()
    {
        // Asks the service anew on each call, so QTRY_VERIFY sees a fresh list with every attempt.
        // The empty query reads the state without changing a mode.
        auto rooms = [this] {
            QStringList out;
            for (const QJsonValue &v :
                 rawGet(m_service.port(), "/_test/media", {}).json().value("rooms").toArray())
                out.append(v.toString());
            return out;
        };
        {
            MediaClient a, b;
            a.open(classAddress("5002"), {AmfValue::object(classConnectRecord("5002", "Ben~30002"))});
            // The rejected connect names a room that belongs to no class, to show that such a room
            // doesn't outlast the refusal even though the client object b still exists.
            b.open("rtmp://" + m_service.mediaHost() + "/kavant/no-such-room",
                   {AmfValue::object(classConnectRecord("4999", "Eve~1"))});
            QCOMPARE(a.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
            QCOMPARE(b.firstCode(), QStringLiteral("NetConnection.Connect.Rejected"));
            // Checked while a is still connected; without it, the check after the block would also
            // pass if the room had never been listed.
            QVERIFY(rooms().contains("room5002_5002"));
            QTRY_VERIFY(!rooms().contains("no-such-room"));
        }
        QTRY_VERIFY(!rooms().contains("room5002_5002"));
    }

    // "mode=drop&transport=udp" pairs a valid mode with an unknown transport, which shows whether
    // a query is checked in full before it takes effect.
    void badControls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("unknown mode") << "/_test/media" << QByteArray("mode=sleep");
        QTest::newRow("unknown transport") << "/_test/media" << QByteArray("mode=drop&transport=udp");
        QTest::newRow("kick without user") << "/_test/media/kick" << QByteArray();
    }
    void badControls()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        QCOMPARE(rawGet(m_service.port(), path, query).status, 400);
        // The status alone wouldn't show a half-applied query, so both transports are read back
        // and have to be "normal" still, the state init() left.
        const QJsonObject modes = rawGet(m_service.port(), "/_test/media", {}).json();
        QCOMPARE(modes.value("rtmp").toString(), QStringLiteral("normal"));
        QCOMPARE(modes.value("rtmpt").toString(), QStringLiteral("normal"));
    }

    // Closing a participant mid-class: it sees the connection closed, the others see it leave.
    void kick()
    {
        MediaClient stay, leave;
        stay.open(classAddress("5001"),
                  {AmfValue::object(classConnectRecord("5001", "Tom~80001", "coordinator"))});
        // The user name has a space in it, so the kick also tests that the name survives the
        // encoding of the query and still matches the connected user.
        leave.open(classAddress("5001"), {AmfValue::object(classConnectRecord("5001", "Amy li~30001"))});
        QCOMPARE(stay.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        QCOMPARE(leave.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&stay.nc));
        // Amy's slot has to be seen before the kick; otherwise the later check that it is gone
        // could pass before it ever arrived.
        QTRY_VERIFY(users.so.hasProperty("Amy li~30001"));
        const RawAnswer a =
            rawGet(m_service.port(), "/_test/media/kick", encodedQuery({{"user", "Amy li~30001"}}));
        // The answer counts the connections that were closed, here exactly one. An unknown user
        // further down gives 0, while a request with no user at all is refused with 400 in
        // badControls().
        QCOMPARE(a.json().value("kicked").toInt(), 1);
        QVERIFY(leave.waitFor("NetConnection.Connect.Closed"));
        QTRY_VERIFY(!users.so.hasProperty("Amy li~30001"));
        // Both clients sit in the same room, so this makes sure that the kick closed one
        // connection and not the room.
        QVERIFY(stay.nc.isConnected());
        QCOMPARE(rawGet(m_service.port(), "/_test/media/kick", "user=nobody").json().value("kicked").toInt(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestKavantApp)
#include "tst_kavantapp.moc"
