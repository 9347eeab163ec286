// The classroom as it acts, over real sockets with our own client as the peer: the ping clock
// and its check, callbacks on a test's word with their arguments as sent, the client calls as
// received and their answers and effects, scripted participants and the class script seen
// through the participant object, and the device-check application's answers and delays.

#include "LocalService.h"
#include "MediaPeer.h"
#include "MemberHttp.h"
#include "rtmp/ClientCallTable.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

using rtmp::AmfValue;
using rtmp::ClientCallTable;

namespace {

// The callbacks one client connection received, in order.
struct CallbackLog
{
    // Callback name and arguments, appended as the calls arrive.
    QList<QPair<QString, QList<AmfValue>>> calls;

    // Returns a copy of the matching calls, empty if there are none, so a size or list taken from
    // it does not change when later callbacks come in. The QTRY checks call it again on each
    // attempt.
    QList<QPair<QString, QList<AmfValue>>> named(const QString &name) const
    {
        QList<QPair<QString, QList<AmfValue>>> out;
        for (const auto &c : calls) {
            if (c.first == name)
                out.append(c);
        }
        return out;
    }
};

// One participant with a client table that takes every name it is given, any arguments.
struct Participant
{
    // Names that are not in this table are answered with an error by the client, which
    // callbackFaults() relies on.
    ClientCallTable table;
    CallbackLog log;
    // Read when a callback runs, not when it is registered, so a test may set it before or after
    // take(). The default true is what the ping clock counts as a good answer.
    AmfValue answer = true;
    // Declared last and therefore destroyed first: the handlers write to the log and read the
    // answer through "this", so the connection that can call them has to go before those members
    // do.
    MediaClient client;

    // The handlers keep "this" and the client gets the table's address, so a participant has to
    // stay where it was created: no copying or moving after this call.
    void take(const QStringList &names)
    {
        for (const QString &n : names)
            table.add(n, ClientCallTable::AnyCount, [this, n](const QList<AmfValue> &args) {
                log.calls.append({n, args});
                return answer;
            });
        // Done before the connection is opened, so that a callback sent straight after the connect
        // already finds its handler.
        client.nc.setClient(&table);
    }
};

// The default list for enter(). The mouse, pointer and board notices are not in it, so
// boardSharing() passes a list of its own.
const QStringList everyCallback{"pingFromSvr",
                                "getClockStartTimeFromSrvr",
                                "startStopWatchFromSrvr",
                                "startPresenterStopwatch",
                                "classExpired",
                                "classPending",
                                "classUnPending",
                                "isClassPending",
                                "tabChangedFromSrvr",
                                "onAdminMessage",
                                "speakFromSrvr",
                                "noSpeakFromSrvr",
                                "ejectStudentFromSrvr",
                                "exitClassRoomFromSrvr",
                                "disableVideoFromSrv",
                                "disableChatFromSrv",
                                "disableAllChatFromSrv",
                                "onBWCheck",
                                "onBWDone",
                                "bwStatReqFromSrvr",
                                "reenterSessionFromSrvr",
                                "reloginFromSrvr",
                                "reloginProtocolFromSrvr",
                                "reloginLowBWFromSrvr",
                                "reloginNoAudioFromSrvr",
                                "cleanup",
                                "exitApp",
                                "clapHandsFromSrvr"};

// Numbers as doubles all the way down: AMF0 does not tell an integer from a double, and the
// decoder may give either inside objects and arrays.
AmfValue numbersAsDoubles(const AmfValue &v)
{
    // An integer 120 and a double 120.0 both come out as the double 120.0, so a comparison after
    // this step looks at values and not at which number kind the decoder chose.
    if (v.isNumber())
        return AmfValue::number(v.toDouble());
    if (v.isStrictArray()) {
        // Works on each item in turn, so numbers nested at any depth are converted and the order
        // of the items stays the same.
        QList<AmfValue> items;
        for (const AmfValue &i : v.items())
            items.append(numbersAsDoubles(i));
        return AmfValue::strictArray(items);
    }
    // Member names and their order are kept; only the values go through the conversion.
    if (v.isObject()) {
        rtmp::AmfMembers members;
        for (const auto &m : v.members())
            members.append({m.first, numbersAsDoubles(m.second)});
        return AmfValue::object(members);
    }
    // Texts, Booleans, null and the like pass unchanged, so a number sent as text still differs
    // from a real number.
    return v;
}

} // namespace

// All tests share one service, but each makes its own participants and closes them on return.
// init() resets the media side in between, so that counts of calls, callbacks and cues start from
// nothing.
class TestKavantClass : public QObject
{
    Q_OBJECT

    LocalService m_service;

    // The room's name carries the session number twice: "5001" gives .../kavant/room5001_5001,
    // which is also the name the control requests use for the room.
    QString classAddress(const QString &sessionSn) const
    {
        return "rtmp://" + m_service.mediaHost() + "/kavant/room" + sessionSn + "_" + sessionSn;
    }
    QJsonObject control(const QString &path, const QList<QPair<QString, QString>> &query = {},
                        int status = 200)
    {
        const RawAnswer a = rawGet(m_service.port(), path, encodedQuery(query));
        // The status is part of what is tested. An unexpected one is logged with the body and
        // turned into an object holding only "failed", so the fields a caller looks for are
        // absent.
        if (a.status != status)
            qWarning("%s answered %d: %s", qPrintable(path), a.status, a.body.constData());
        return a.status == status ? a.json() : QJsonObject{{"failed", true}};
    }
    // Connects and joins the participant object; false on failure.
    bool enter(Participant *p, const QString &sessionSn, const QString &userName,
               const QString &role = QStringLiteral("student"), const QStringList &names = everyCallback)
    {
        // Handlers first, then the connect: the order matters for callbacks that the server sends
        // as soon as somebody joins, as the class script's room does.
        p->take(names);
        rtmp::AmfMembers record = classConnectRecord(sessionSn, userName, role);
        p->client.open(classAddress(sessionSn), {AmfValue::object(record)});
        // Only the first status the connection reports is compared, so any other first answer
        // counts as not having entered.
        return p->client.firstCode() == QLatin1String("NetConnection.Connect.Success");
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }
    void init()
    {
        // Tests reuse the same rooms and names, Amy in 5001 above all. Checks such as "exactly one
        // call is kept" hold only if nothing is left from the test before.
        QVERIFY(m_service.resetMedia());
        // With the clock off, no ping mixes with the callbacks and answers a test counts.
        // pingClock() turns it on for itself.
        control("/_test/media/ping", {{"interval", "0"}});
    }

    // The clock pings every participant and keeps whether the answer was true.
    void pingClock_data()
    {
        QTest::addColumn<AmfValue>("answer");
        QTest::addColumn<bool>("ok");
        QTest::newRow("true") << AmfValue(true) << true;
        QTest::newRow("false") << AmfValue(false) << false;
        // The text "true" has to count as a failed ping: the server wants the Boolean and does not
        // convert.
        QTest::newRow("text") << AmfValue(QStringLiteral("true")) << false;
    }
    void pingClock()
    {
        QFETCH(AmfValue, answer);
        QFETCH(bool, ok);
        Participant amy;
        amy.answer = answer;
        QVERIFY(enter(&amy, "5001", "Amy~30001"));
        // Taken before the clock starts, as the lower bound for the date in the first ping; the
        // check below allows one second of slack.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(control("/_test/media/ping", {{"interval", "100"}}).value("interval").toInt(), 100);
        // Two pings, not one, to show that the clock repeats. At an interval of 100 ms that takes
        // a fraction of the time QTRY_VERIFY allows.
        QTRY_VERIFY(amy.log.named("pingFromSvr").size() >= 2);
        // Stopped before the log is examined, so that the count taken further down changes only
        // through the ping asked for on demand.
        control("/_test/media/ping", {{"interval", "0"}});
        const QList<AmfValue> args = amy.log.named("pingFromSvr").first().second;
        QCOMPARE(args.size(), 3);
        QVERIFY(args.at(0).isDate());
        QVERIFY(args.at(0).dateMs() >= double(before - 1000));
        QVERIFY(args.at(1).isDouble());
        // The first two arguments carry the same moment, once as an AMF date and once as a plain
        // number of milliseconds.
        QCOMPARE(args.at(1).toDouble(), args.at(0).dateMs());
        QVERIFY(args.at(2).isNumber());
        QCOMPARE(args.at(2).toDouble(), 0.0); // the class began just now
        QJsonArray sent;
        // The comma expression fetches the list again on every attempt and leaves the last one in
        // "sent" for the checks below. A call is listed before its answer is in, hence the wait
        // for "answered". The outer parentheses make the macro see one argument.
        QTRY_VERIFY((sent = control("/_test/media/sent", {{"name", "pingFromSvr"}}).value("sent").toArray(),
                     !sent.isEmpty() && sent.first()["answered"].toBool()));
        const QJsonObject first = sent.first().toObject();
        QCOMPARE(first["user"].toString(), QStringLiteral("Amy~30001"));
        QCOMPARE(first["ok"].toBool(), ok);
        QCOMPARE(first["args"][0]["type"].toString(), QStringLiteral("date"));
        // On demand, and the clock stays off.
        const int before2 = amy.log.named("pingFromSvr").size();
        // The reply counts the participants pinged, here Amy alone.
        QCOMPARE(m_service.mediaControl("ping", {{"now", "1"}}).value("pinged").toInt(), 1);
        QTRY_COMPARE(amy.log.named("pingFromSvr").size(), before2 + 1);
    }

    // A callback reaches the named participant with its arguments of the kinds given.
    void callbacks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QList<AmfValue>>("expected");
        // The class connection speaks AMF0: every number arrives as a double.
        const auto d = [](double v) { return AmfValue::number(v); };
        // Texts are built from UTF-8 and numbers with the lambda above, so the expected lists have
        // the kinds the decoder delivers and can be compared without conversion.
        const auto s = [](const char *v) { return AmfValue(QString::fromUtf8(v)); };
        QTest::newRow("no arguments") << "classPending"
                                      << "" << QList<AmfValue>{};
        QTest::newRow("integer") << "classExpired"
                                 << "[3]" << QList<AmfValue>{d(3)};
        QTest::newRow("Boolean") << "isClassPending"
                                 << "[true]" << QList<AmfValue>{AmfValue(true)};
        QTest::newRow("text and number") << "tabChangedFromSrvr"
                                         << R"(["Tom~80001", 1])" << QList<AmfValue>{s("Tom~80001"), d(1)};
        QTest::newRow("three texts") << "exitClassRoomFromSrvr"
                                     << R"(["127.0.0.1:1935", "Amy~30001", "room5002_5002"])"
                                     << QList<AmfValue>{s("127.0.0.1:1935"), s("Amy~30001"),
                                                        s("room5002_5002")};
        // The object form with "type" and "value" forces the kind of an argument. The sample
        // value, 1700000000000, is far beyond a 32-bit integer and has to arrive undamaged.
        QTest::newRow("forced double") << "startPresenterStopwatch"
                                       << R"([{"type": "double", "value": 1700000000000}, 2.5])"
                                       << QList<AmfValue>{d(1700000000000.0), d(2.5)};
        // Arguments are not adjusted to what the callback usually carries: the text "3" has to
        // stay a text.
        QTest::newRow("text where a number belongs") << "classExpired"
                                                     << R"(["3"])" << QList<AmfValue>{s("3")};
        QTest::newRow("null and object")
            << "onBWDone"
            << R"([null, {"kind": "server"}])"
            << QList<AmfValue>{AmfValue::null(), AmfValue::object({{QStringLiteral("kind"), s("server")}})};
    }
    void callbacks()
    {
        QFETCH(QString, name);
        QFETCH(QString, args);
        QFETCH(QList<AmfValue>, expected);
        Participant amy, ben;
        QVERIFY(enter(&amy, "5001", "Amy~30001"));
        QVERIFY(enter(&ben, "5001", "Ben~30002"));
        // The target has to be the second pair, because it is replaced by position further down to
        // address the room.
        QList<QPair<QString, QString>> q{{"name", name}, {"user", "Amy~30001"}};
        // With an empty text in the row, "args" is left out of the request altogether, which is
        // how a callback without arguments is asked for.
        if (!args.isEmpty())
            q.append({"args", args});
        // One and not two, although Ben is in the same room: "user" picks out a single connection.
        QCOMPARE(control("/_test/media/call", q).value("sent").toInt(), 1);
        QTRY_COMPARE(amy.log.named(name).size(), 1);
        QCOMPARE(amy.log.named(name).first().second, expected);
        // The room: both; the answer is kept.
        q.replace(1, {"room", "room5001_5001"});
        // The same callback again, now addressed to the room. Ben gets his first and Amy her
        // second, which is why the counts waited for below are 1 and 2.
        QCOMPARE(control("/_test/media/call", q).value("sent").toInt(), 2);
        QTRY_COMPARE(ben.log.named(name).size(), 1);
        QTRY_COMPARE(amy.log.named(name).size(), 2);
        QJsonArray sent;
        // Narrowed to Ben, who was sent this callback once, so exactly one record has to match;
        // Amy would have two.
        QTRY_VERIFY(
            (sent = control("/_test/media/sent", {{"name", name}, {"user", "Ben~30002"}})["sent"].toArray(),
             sent.size() == 1 && sent.first()["answered"].toBool()));
        // The participants answer with the default true, so the record has to show a Boolean
        // whatever the callback was.
        QCOMPARE(sent.first()["answer"]["type"].toString(), QStringLiteral("boolean"));
        QCOMPARE(sent.first()["args"].toArray().size(), expected.size());
    }

    void callbackFaults()
    {
        Participant amy;
        // Amy takes "classPending" and nothing else, so that the unknown name at the end is
        // refused by her client and not by the service.
        QVERIFY(enter(&amy, "5001", "Amy~30001", "student", {"classPending"}));
        // Nobody of that name is connected: the request still succeeds, and 0 calls go out. The
        // 400 answers below are for requests that are malformed themselves.
        QCOMPARE(
            control("/_test/media/call", {{"name", "classPending"}, {"user", "Nobody~1"}})["sent"].toInt(),
            0);
        // Three malformed requests: arguments that are not JSON, arguments that are JSON but not a
        // list, and no callback name.
        control("/_test/media/call", {{"name", "classPending"}, {"args", "[1"}}, 400);
        control("/_test/media/call", {{"name", "classPending"}, {"args", "{}"}}, 400);
        control("/_test/media/call", {{"args", "[]"}}, 400);
        // A name the client does not take is answered with an error, which is kept.
        QCOMPARE(control("/_test/media/call", {{"name", "noSuchCallback"}})["sent"].toInt(), 1);
        QJsonArray sent;
        QTRY_VERIFY((sent = control("/_test/media/sent", {{"name", "noSuchCallback"}})["sent"].toArray(),
                     sent.size() == 1 && sent.first()["answered"].toBool()));
        QCOMPARE(sent.first()["error"].toString(), QStringLiteral("NetConnection.Call.Failed"));
    }

    // The set-up calls get answers of the kinds the client reads, and every call is kept with
    // its arguments as received.
    void setupCalls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<AmfValue>>("args");
        QTest::addColumn<AmfValue>("reply");
        const auto n = [](double v) { return AmfValue::number(v); };
        // The default material has three pages; the first is marked as visited and is the current
        // one, counted from 0.
        const auto pages =
            AmfValue::object({{QStringLiteral("num"), AmfValue::strictArray({n(1), n(2), n(3)})},
                              {QStringLiteral("visit"), AmfValue::strictArray({n(1), n(0), n(0)})},
                              {QStringLiteral("curPage"), n(0)}});
        QTest::newRow("navigation tab") << "getNavTabFromClient" << QList<AmfValue>{} << n(0);
        QTest::newRow("video window")
            << "getVideoWinSizeFromClient" << QList<AmfValue>{} << AmfValue(QStringLiteral("320|240"));
        QTest::newRow("material pages") << "getMaterialPagesFromClient" << QList<AmfValue>{} << pages;
        QTest::newRow("chat history") << "chatHistoryFromClient" << QList<AmfValue>{} << AmfValue(QString());
        QTest::newRow("webinar start") << "getWebinarStart" << QList<AmfValue>{} << AmfValue(false);
        QTest::newRow("material loaded")
            << "getLoadPptDoneFromClient" << QList<AmfValue>{} << AmfValue(QString());
        // For the three reporting calls the expected reply is an empty AmfValue: they are
        // answered, but with no value.
        QTest::newRow("system information")
            << "setSysInfoFromClient"
            << QList<AmfValue>{AmfValue(QStringLiteral("Amy~30001")), AmfValue(QStringLiteral("12|5|0|1.0"))}
            << AmfValue();
        QTest::newRow("bandwidth report")
            << "bwFromClient" << QList<AmfValue>{AmfValue(QStringLiteral("Amy~30001")), AmfValue::number(448)}
            << AmfValue();
        QTest::newRow("limits") << "setBandwidthLimit"
                                << QList<AmfValue>{AmfValue::number(20000), AmfValue::number(30000)}
                                << AmfValue();
    }
    void setupCalls()
    {
        QFETCH(QString, name);
        QFETCH(QList<AmfValue>, args);
        QFETCH(AmfValue, reply);
        Participant amy;
        QVERIFY(enter(&amy, "5001", "Amy~30001"));
        // Takes the call's success, so an error answer leaves it false and the wait below fails
        // instead of comparing an empty value.
        bool answered = false;
        AmfValue got;
        amy.client.nc.call(
            name,
            [&](const rtmp::CallResult &r) {
                answered = r.ok;
                got = r.value;
            },
            args);
        QTRY_VERIFY(answered);
        // The reply's numbers may have been decoded as integers, so they are brought to doubles
        // before the comparison; the expected values already are.
        QCOMPARE(numbersAsDoubles(got), reply);
        const QJsonArray calls = control("/_test/media/calls", {{"user", "Amy~30001"}})["calls"].toArray();
        // Exactly one: connecting leaves no entry of its own in the record of calls.
        QCOMPARE(calls.size(), 1);
        const QJsonObject c = calls.first().toObject();
        QCOMPARE(c["name"].toString(), name);
        QCOMPARE(c["room"].toString(), QStringLiteral("room5001_5001"));
        QCOMPARE(c["args"].toArray().size(), args.size());
        // The service reports each kept argument with its type name, so this compares kinds
        // position by position, such as a text followed by a number.
        for (int k = 0; k < args.size(); ++k)
            QCOMPARE(c["args"][k]["type"].toString(),
                     QString::fromLatin1(AmfValue::typeName(args.at(k).type())));
    }

    // A fixture class's own answers take the place of the defaults.
    void setupAnswersFromTheFixture()
    {
        Participant amy;
        // Session 5020 brings its own values, tab 1 and a window of 480|360, where setupCalls()
        // gets 0 and 320|240 from 5001.
        QVERIFY(enter(&amy, "5020", "Amy~30001"));
        AmfValue tab, size;
        amy.client.nc.call("getNavTabFromClient", [&](const rtmp::CallResult &r) { tab = r.value; });
        amy.client.nc.call("getVideoWinSizeFromClient", [&](const rtmp::CallResult &r) { size = r.value; });
        // Only the second answer is waited for. Both calls use one connection and are answered in
        // order, so the tab has arrived by the time the size is a text.
        QTRY_VERIFY(size.isString());
        QCOMPARE(tab.toDouble(), 1.0);
        QCOMPARE(size.toString(), QStringLiteral("480|360"));
    }

    // Calls whose effect comes back through the participant object or as callbacks.
    void callEffects()
    {
        Participant amy, ben;
        QVERIFY(enter(&amy, "5001", "Amy~30001"));
        QVERIFY(enter(&ben, "5001", "Ben~30002"));
        // The participant object as Amy's connection sees it. Most effects below are read from
        // here, so they are checked as clients would learn of them.
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&amy.client.nc));
        // Waits for the first synchronisation; before that the object has no slots and the check
        // of Amy's flag would read an absent value.
        QTRY_VERIFY(users.so.hasProperty("Ben~30002"));
        // The rights in a slot are the texts "0" and "1", not numbers or Booleans, and the calls
        // that change them take the same texts.
        QCOMPARE(users.so.property("Amy~30001").member(u"whiteboard").toString(), QStringLiteral("0"));

        // A student cannot hand a classmate the drawing right: her next call, taken after it on the
        // same connection, finds the slot unchanged.
        ben.client.nc.call("updateDrawFromClient", nullptr,
                           {QStringLiteral("Amy~30001"), QStringLiteral("1")});
        ben.client.nc.call("updateSpeakFromClient", nullptr,
                           {QStringLiteral("Ben~30002"), QStringLiteral("1")});
        QTRY_COMPARE(users.so.property("Ben~30002").member(u"speak").toString(), QStringLiteral("1"));
        QCOMPARE(users.so.property("Amy~30001").member(u"whiteboard").toString(), QStringLiteral("0"));
        // Speaking differs from drawing: here a student raises her own flag with no host in the
        // room.
        amy.client.nc.call("updateSpeakFromClient", nullptr,
                           {QStringLiteral("Amy~30001"), QStringLiteral("1")});
        QTRY_COMPARE(users.so.property("Amy~30001").member(u"speak").toString(), QStringLiteral("1"));
        // The room's host can, and it comes back as the slot's "whiteboard".
        Participant tom;
        QVERIFY(enter(&tom, "5001", "Teacher Tom~80001", QStringLiteral("coordinator")));
        QTRY_VERIFY(users.so.hasProperty("Teacher Tom~80001"));
        // Drops the changes from Tom's joining, so that the last one recorded below is the one his
        // call causes.
        users.syncs.clear();
        tom.client.nc.call("updateDrawFromClient", nullptr,
                           {QStringLiteral("Amy~30001"), QStringLiteral("1")});
        QTRY_COMPARE(users.so.property("Amy~30001").member(u"whiteboard").toString(), QStringLiteral("1"));
        // Each entry in "syncs" is one signal's argument list, whose first argument holds the
        // changes of that synchronisation.
        const auto changes = users.syncs.last().at(0).value<QList<rtmp::SharedObject::Change>>();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().code, QStringLiteral("change"));
        // An old value marks an existing slot being changed; a newly joined participant is
        // reported with the same code but without one.
        QVERIFY(changes.first().hasOldValue);
        // Wrong arguments: kept, no effect.
        tom.client.nc.call("updateDrawFromClient", nullptr,
                           {QStringLiteral("Amy~30001"), AmfValue::integer(0)});
        // Ben's refused call, Tom's good one and Tom's with the integer make three. A refused call
        // changes nothing to wait for, so its entry in the record is the sign that the server has
        // dealt with it.
        QTRY_COMPARE(
            control("/_test/media/calls", {{"name", "updateDrawFromClient"}})["calls"].toArray().size(), 3);
        QCOMPARE(users.so.property("Amy~30001").member(u"whiteboard").toString(), QStringLiteral("1"));

        // A member takes its own right only where the class record gives its members the tools
        // (5001 does); it may always give it up.
        amy.client.nc.call("updateDrawFromClient", nullptr, {QStringLiteral("Amy~30001"), QStringLiteral("0")});
        QTRY_COMPARE(users.so.property("Amy~30001").member(u"whiteboard").toString(), QStringLiteral("0"));
        amy.client.nc.call("updateDrawFromClient", nullptr, {QStringLiteral("Amy~30001"), QStringLiteral("1")});
        QTRY_COMPARE(users.so.property("Amy~30001").member(u"whiteboard").toString(), QStringLiteral("1"));
        {
            // Cid and the object exist only inside this block. The object is declared after the
            // participant and so is destroyed before the connection it uses.
            Participant cid;
            QVERIFY(enter(&cid, "5019", "Cid~30009"));
            JoinedObject others("users_so");
            QVERIFY(others.so.connectTo(&cid.client.nc));
            QTRY_VERIFY(others.so.hasProperty("Cid~30009"));
            cid.client.nc.call("updateDrawFromClient", nullptr, {QStringLiteral("Cid~30009"), QStringLiteral("1")});
            // Sent second on purpose: once "speak" shows "1", the drawing call before it on the
            // same connection has been handled, and the "0" read next is final.
            cid.client.nc.call("updateSpeakFromClient", nullptr, {QStringLiteral("Cid~30009"), QStringLiteral("1")});
            QTRY_COMPARE(others.so.property("Cid~30009").member(u"speak").toString(), QStringLiteral("1"));
            QCOMPARE(others.so.property("Cid~30009").member(u"whiteboard").toString(), QStringLiteral("0"));
        }

        // The class clock's start.
        amy.client.nc.call("getClockStartTimeFromClient", nullptr, {QStringLiteral("Amy~30001")});
        QTRY_COMPARE(amy.log.named("getClockStartTimeFromSrvr").size(), 1);
        // Two numbers: the clock's start and a moment that is not before it. The answer goes only
        // to the one who asked, so Ben's log stays empty.
        const QList<AmfValue> clock = amy.log.named("getClockStartTimeFromSrvr").first().second;
        QCOMPARE(clock.size(), 2);
        QVERIFY(clock.at(0).isDouble() && clock.at(0).toDouble() > 0);
        QVERIFY(clock.at(1).toDouble() >= clock.at(0).toDouble());
        QVERIFY(ben.log.named("getClockStartTimeFromSrvr").isEmpty());

        // A clap is echoed to the room.
        ben.client.nc.call("clapHandsFromClient", nullptr, {QStringLiteral("Ben~30002")});
        QTRY_COMPARE(amy.log.named("clapHandsFromSrvr").size(), 1);
        // Ben clapped himself, so the echo includes the sender, unlike the mouse and pointer moves
        // in boardSharing().
        QTRY_COMPARE(ben.log.named("clapHandsFromSrvr").size(), 1);
        QCOMPARE(amy.log.named("clapHandsFromSrvr").first().second,
                 QList<AmfValue>{QStringLiteral("Ben~30002")});

        // The server's bandwidth check: round trips, then the figure a test set.
        QCOMPARE(control("/_test/media/bandwidth", {{"kbps", "321"}})["kbps"].toDouble(), 321.0);
        amy.client.nc.call("checkBandwidth", nullptr);
        QTRY_COMPARE(amy.log.named("onBWDone").size(), 1);
        // The three checks come before "onBWDone" on the same connection, so their number is final
        // once that has arrived and needs no wait.
        QCOMPARE(amy.log.named("onBWCheck").size(), 3);
        QCOMPARE(amy.log.named("onBWDone").first().second, QList<AmfValue>{AmfValue::number(321)});
    }

    // The mouse and the pointer go to the room's others under the sender's name, the resets to
    // everybody; a drawer's page move brings the students the board notice; every cue is kept.
    void boardSharing()
    {
        // Replaces the default list for all three participants. The ping stays in it, so that it
        // is a known name here too.
        const QStringList names{"webMouseFromSrvr", "webPointerFromSrvr", "resetWebMouseFromSrvr",
                                "resetWebPointerFromSrvr", "whiteboardChangedFromSrvr", "pingFromSvr"};
        Participant amy, ben, tom;
        QVERIFY(enter(&amy, "5001", "Amy~30001", QStringLiteral("student"), names));
        QVERIFY(enter(&ben, "5001", "Ben~30002", QStringLiteral("student"), names));
        QVERIFY(enter(&tom, "5001", "Teacher Tom~80001", QStringLiteral("coordinator"), names));
        // The name given in the call is not the one passed on.
        amy.client.nc.call("webMouseFromClient", nullptr, {QStringLiteral("Someone"), 120, 45});
        amy.client.nc.call("webPointerFromClient", nullptr, {QStringLiteral("Amy~30001"), 15, 20});
        // The mouse call went first on the same connection, so a pointer that has arrived means
        // the mouse has arrived too and can be compared without waiting.
        QTRY_COMPARE(tom.log.named("webPointerFromSrvr").size(), 1);
        QTRY_COMPARE(ben.log.named("webPointerFromSrvr").size(), 1);
        // value(0) gives an empty pair if nothing was logged, so the comparison fails with a
        // message where first() would assert on an empty list.
        QCOMPARE(numbersAsDoubles(AmfValue::strictArray(tom.log.named("webMouseFromSrvr").value(0).second)),
                 numbersAsDoubles(AmfValue::strictArray({QStringLiteral("Amy~30001"), 120, 45})));
        QCOMPARE(numbersAsDoubles(AmfValue::strictArray(ben.log.named("webPointerFromSrvr").value(0).second)),
                 numbersAsDoubles(AmfValue::strictArray({QStringLiteral("Amy~30001"), 15, 20})));
        // Wrong arguments go nowhere.
        amy.client.nc.call("webMouseFromClient", nullptr, {QStringLiteral("Amy~30001"), QStringLiteral("1")});
        // Also serves as the end mark for the wrong mouse call before it: when this reset has come
        // round, the server has already passed that call over.
        amy.client.nc.call("resetWebPointerFromClient", nullptr, {QStringLiteral("Amy~30001")});
        tom.client.nc.call("resetWebMouseFromClient", nullptr, {QStringLiteral("Teacher Tom~80001")});
        // The senders are in this loop too: Amy gets her own pointer reset back and Tom his mouse
        // reset.
        for (Participant *p : {&amy, &ben, &tom}) {
            QTRY_COMPARE(p->log.named("resetWebPointerFromSrvr").size(), 1);
            QTRY_COMPARE(p->log.named("resetWebMouseFromSrvr").size(), 1);
        }
        // Amy sent both moves and must not hear them herself.
        QVERIFY(amy.log.named("webMouseFromSrvr").isEmpty() && amy.log.named("webPointerFromSrvr").isEmpty());
        // Still one each, from the well-formed call; the one with a text in place of the
        // coordinates added nothing.
        QCOMPARE(tom.log.named("webMouseFromSrvr").size(), 1);
        QCOMPARE(ben.log.named("webMouseFromSrvr").size(), 1);

        // The host moves the room's page: the students hear of it, the host does not.
        tom.client.nc.call("wb.room5001.connect", nullptr);
        // Adds a second page without moving the room, so the next call, to index 1, is a real
        // change of page and brings the notice.
        tom.client.nc.call("wb.room5001.cnp", nullptr, {AmfValue::null()});
        tom.client.nc.call("wb.room5001.s", nullptr, {1});
        QTRY_COMPARE(amy.log.named("whiteboardChangedFromSrvr").size(), 1);
        QTRY_COMPARE(ben.log.named("whiteboardChangedFromSrvr").size(), 1);
        // The notice names who moved the page and the index of the new page.
        QCOMPARE(numbersAsDoubles(AmfValue::strictArray(amy.log.named("whiteboardChangedFromSrvr").first().second)),
                 numbersAsDoubles(AmfValue::strictArray({QStringLiteral("Teacher Tom~80001"), 1})));
        // A student without the right moves nothing and tells nobody.
        amy.client.nc.call("wb.room5001.s", nullptr, {0});
        amy.client.nc.call("webPointerFromClient", nullptr, {QStringLiteral("Amy~30001"), 1, 2});
        // The pointer call is the end mark again: Tom's second pointer means that Amy's page call
        // before it has been handled, so the notice counts read next are final.
        QTRY_COMPARE(tom.log.named("webPointerFromSrvr").size(), 2);
        QCOMPARE(ben.log.named("whiteboardChangedFromSrvr").size(), 1);
        QCOMPARE(tom.log.named("whiteboardChangedFromSrvr").size(), 0);

        // The cues, each with its arrival time, in the order they came.
        amy.client.nc.call("sendCuePointEvent", nullptr, {QStringLiteral("s-a|2|1|2|3|4|1|0|-1|9")});
        amy.client.nc.call("sendCuePointEvent", nullptr, {QStringLiteral("m-120|45")});
        tom.client.nc.call("sendCuePointEvent", nullptr, {QStringLiteral("l-")});
        QTRY_COMPARE(control("/_test/media/cues", {{"room", "room5001_5001"}})["cues"].toArray().size(), 3);
        const QJsonArray cues = control("/_test/media/cues", {{"room", "room5001_5001"}})["cues"].toArray();
        QStringList texts;
        for (const QJsonValue &c : cues) {
            QVERIFY(c["at"].toDouble() > 0);
            // Tom's cue comes over another connection, so its place among Amy's is not fixed. Only
            // the order within one connection can be compared.
            if (c["user"] == QLatin1String("Amy~30001"))
                texts.append(c["text"].toString());
        }
        QCOMPARE(texts, (QStringList{"s-a|2|1|2|3|4|1|0|-1|9", "m-120|45"}));
        // The cues are kept by room: one in which nobody sent any gives an empty list, not those
        // of 5001.
        QVERIFY(control("/_test/media/cues", {{"room", "room5002_5002"}})["cues"].toArray().isEmpty());
    }

    // Scripted participants join, change and leave the participant object like connected ones.
    void scriptedParticipants()
    {
        Participant amy;
        QVERIFY(enter(&amy, "5001", "Amy~30001"));
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&amy.client.nc));
        QTRY_VERIFY(users.so.hasProperty("Amy~30001"));
        const QString room = "room5001_5001";
        // Amy's own joining is dropped here, so that the last synchronisation looked at below is
        // the one with Tom's joining.
        users.syncs.clear();
        // "fields" is a JSON object whose members end up in the slot beside the ones the server
        // fills in itself; the rating checked below comes from there.
        control("/_test/media/participant", {{"room", room},
                                             {"action", "join"},
                                             {"user", "Teacher Tom~80001"},
                                             {"role", "coordinator"},
                                             {"fields", R"({"firstName": "Tom", "rating": "4.5"})"}});
        QTRY_VERIFY(users.so.hasProperty("Teacher Tom~80001"));
        const AmfValue tom = users.so.property("Teacher Tom~80001");
        QCOMPARE(tom.member(u"role").toString(), QStringLiteral("coordinator"));
        QCOMPARE(tom.member(u"token").toString(), QStringLiteral("1"));
        QCOMPARE(tom.member(u"rating").toString(), QStringLiteral("4.5"));
        // The serial number is the part of the name after the tilde: "Teacher Tom~80001" gives
        // "80001", as a text.
        QCOMPARE(tom.member(u"userSn").toString(), QStringLiteral("80001"));
        // The number kinds inside the slot are checked as they are, without numbersAsDoubles(): a
        // sequence number or user type sent as a double would fail, as would an integer connect
        // time.
        QVERIFY(tom.member(u"seqNum").isInteger());
        QVERIFY(tom.member(u"connectTime").isDouble());
        QVERIFY(tom.member(u"userType").isInteger());
        const auto joined = users.syncs.last().at(0).value<QList<rtmp::SharedObject::Change>>();
        QCOMPARE(joined.size(), 1);
        QCOMPARE(joined.first().name, QStringLiteral("Teacher Tom~80001"));
        // No old value: to the others a scripted joining looks like a new slot and not like a
        // change to one.
        QVERIFY(!joined.first().hasOldValue);

        control("/_test/media/participant", {{"room", room},
                                             {"action", "change"},
                                             {"user", "Teacher Tom~80001"},
                                             {"fields", R"({"camera": "false"})"}});
        QTRY_COMPARE(users.so.property("Teacher Tom~80001").member(u"camera").toString(),
                     QStringLiteral("false"));
        const auto changed = users.syncs.last().at(0).value<QList<rtmp::SharedObject::Change>>();
        QVERIFY(changed.first().hasOldValue);
        // The joining above did not mention the camera, so the old value "true" is what the server
        // fills in by default.
        QCOMPARE(changed.first().oldValue.member(u"camera").toString(), QStringLiteral("true"));

        // A second "Amy" marks both first names.
        control("/_test/media/participant", {{"room", room}, {"action", "join"}, {"user", "Amy~30009"}});
        // Amy~30001 joined before there was a second Amy, so her existing slot has to be changed
        // as well, not only the new one.
        QTRY_VERIFY(users.so.property("Amy~30001").member(u"duplicateFirstName").toBool());
        QVERIFY(users.so.property("Amy~30009").member(u"duplicateFirstName").toBool());

        control("/_test/media/participant",
                {{"room", room}, {"action", "leave"}, {"user", "Teacher Tom~80001"}});
        QTRY_VERIFY(!users.so.hasProperty("Teacher Tom~80001"));
        QCOMPARE(users.syncs.last().at(0).value<QList<rtmp::SharedObject::Change>>().first().code,
                 QStringLiteral("delete"));
    }

    // In each row one thing about the request is wrong and the rest is usable, so a refusal can be
    // put down to that one thing. "extra" is a further key=value pair for the query.
    void scriptedParticipantFaults_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("extra");
        QTest::newRow("no such room") << "room4999_4999"
                                      << "join"
                                      << "Tom~80001"
                                      << "";
        QTest::newRow("unknown action") << "room5001_5001"
                                        << "dance"
                                        << "Tom~80001"
                                        << "";
        QTest::newRow("no user") << "room5001_5001"
                                 << "join"
                                 << ""
                                 << "";
        QTest::newRow("change of nobody") << "room5001_5001"
                                          << "change"
                                          << "Nobody~1"
                                          << "";
        QTest::newRow("leave of nobody") << "room5001_5001"
                                         << "leave"
                                         << "Nobody~1"
                                         << "";
        QTest::newRow("unknown role") << "room5001_5001"
                                      << "join"
                                      << "Tom~80001"
                                      << "role=guest";
        QTest::newRow("unknown object") << "room5001_5001"
                                        << "join"
                                        << "Tom~80001"
                                        << "object=bw_so";
        QTest::newRow("fields not JSON") << "room5001_5001"
                                         << "join"
                                         << "Tom~80001"
                                         << "fields={";
    }
    void scriptedParticipantFaults()
    {
        QFETCH(QString, room);
        QFETCH(QString, action);
        QFETCH(QString, user);
        QFETCH(QString, extra);
        Participant amy;
        // Her entering brings room5001_5001 into being. Without her, the rows for that room would
        // be refused for lack of a room and not for their own fault.
        QVERIFY(enter(&amy, "5001", "Amy~30001"));
        QList<QPair<QString, QString>> q{{"room", room}, {"action", action}, {"user", user}};
        // Split at the first "=" only: "role=guest" gives "role" and "guest", and a value with
        // more "=" signs in it would stay whole.
        if (!extra.isEmpty())
            q.append({extra.section('=', 0, 0), extra.section('=', 1)});
        // control() adds "failed" only when the status is not the expected 400, so its absence is
        // the check.
        QVERIFY(!control("/_test/media/participant", q, 400).contains("failed"));
    }

    // In a webcast, scripted students count in the "students" slot; a host gets the video token.
    void scriptedWebcast()
    {
        Participant host;
        // The steps of enter() written out, because the connect record needs one more member
        // before the connection is opened.
        host.take(everyCallback);
        rtmp::AmfMembers record = classConnectRecord("5005", "Teacher Tom~80001", "coordinator");
        setMember(&record, "lobbySession", true);
        host.client.open(classAddress("5005"), {AmfValue::object(record)});
        QCOMPARE(host.client.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        JoinedObject webinar("webinar_users_so");
        QVERIFY(webinar.so.connectTo(&host.client.nc));
        QTRY_VERIFY(webinar.so.hasProperty("Teacher Tom~80001"));
        // They join without a role, and the count below shows that they are taken as students.
        for (const char *name : {"Amy~30001", "Ben~30002"})
            control("/_test/media/participant",
                    {{"room", "room5005_5005"}, {"action", "join"}, {"user", name}});
        QTRY_COMPARE(webinar.so.property("students").member(u"studentCount").toInt(), 2);
        // Students are only counted in a webcast and get no slot of their own, while a co-host,
        // like the host, has one under the full name.
        QVERIFY(!webinar.so.hasProperty("Amy~30001"));
        control(
            "/_test/media/participant",
            {{"room", "room5005_5005"}, {"action", "join"}, {"user", "Cohost Cy~80003"}, {"role", "cohost"}});
        QTRY_VERIFY(webinar.so.hasProperty("Cohost Cy~80003"));
        // The token is given as "0" at joining: the slot has the member, but the co-host does not
        // hold the video.
        QCOMPARE(webinar.so.property("Cohost Cy~80003").member(u"videoToken").toString(),
                 QStringLiteral("0"));
        control("/_test/media/participant",
                {{"room", "room5005_5005"}, {"action", "leave"}, {"user", "Amy~30001"}});
        // Leaving lowers the count from 2 to 1; there is no slot whose removal could be watched
        // instead.
        QTRY_COMPARE(webinar.so.property("students").member(u"studentCount").toInt(), 1);
    }

    // The class script of a fixture class runs from the room's first connect.
    void classScript()
    {
        Participant amy;
        // Amy is the first to connect to this room, so she sets the script going and can see it
        // through her own connection from the start.
        QVERIFY(enter(&amy, "5020", "Amy~30001"));
        JoinedObject users("users_so");
        QVERIFY(users.so.connectTo(&amy.client.nc));
        QTRY_VERIFY(users.so.hasProperty("Teacher Tom~80001"));
        QCOMPARE(users.so.property("Teacher Tom~80001").member(u"role").toString(),
                 QStringLiteral("coordinator"));
        // The message is a callback from the script itself, so the script is seen to act on
        // clients as well as on the participant object.
        QTRY_COMPARE(amy.log.named("onAdminMessage").size(), 1);
        QCOMPARE(amy.log.named("onAdminMessage").first().second,
                 QList<AmfValue>{QStringLiteral("script done")});
        // Waits until the script has taken Ben out. Only then are all three of his changes in the
        // list gone through below.
        QTRY_VERIFY(!users.so.hasProperty("Ben~30002"));
        // Ben was seen to join, change and leave, in that order.
        QStringList seen;
        // as_const keeps the range loop from detaching the shared list into a copy of its own.
        for (const QList<QVariant> &sync : std::as_const(users.syncs)) {
            for (const auto &c : sync.at(0).value<QList<rtmp::SharedObject::Change>>()) {
                if (c.name == QLatin1String("Ben~30002"))
                    seen.append(c.code == QLatin1String("change") && c.hasOldValue ? QStringLiteral("update")
                                                                                   : c.code);
            }
        }
        QCOMPARE(seen, (QStringList{"change", "update", "delete"}));
    }

    // The device-check application answers each request with a callback, held back as set.
    void deviceCheck_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<AmfValue>("argument");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<AmfValue>("value");
        QTest::addColumn<QString>("delayKey");
        QTest::addColumn<int>("delayMs");
        // Four characters repeated 1000 times make 4000, the number the "ack" answer has to
        // report.
        const QString payload = QStringLiteral("C->S").repeated(1000);
        QTest::newRow("upload") << "recData" << AmfValue(payload) << "ack" << AmfValue::number(4000)
                                << "delay" << 0;
        QTest::newRow("upload held back")
            << "recData" << AmfValue(payload) << "ack" << AmfValue::number(4000) << "ackDelay" << 300;
        // The download rows ask with 0 and expect 0 back in "onEcho".
        QTest::newRow("download") << "echoData" << AmfValue::integer(0) << "onEcho" << AmfValue::number(0)
                                  << "delay" << 0;
        QTest::newRow("download held back")
            << "echoData" << AmfValue::integer(0) << "onEcho" << AmfValue::number(0) << "echoDelay" << 300;
    }
    void deviceCheck()
    {
        QFETCH(QString, request);
        QFETCH(AmfValue, argument);
        QFETCH(QString, answer);
        QFETCH(AmfValue, value);
        QFETCH(QString, delayKey);
        QFETCH(int, delayMs);
        // Sets the delay and checks in the same reply that no uploads are counted yet, which the
        // totals of 2 at the end depend on.
        QCOMPARE(
            control("/_test/media/devicecheck", {{delayKey, QString::number(delayMs)}})["recData"].toInt(),
            0);
        // The table, the list and the clock are declared before the connection, so they are still
        // there while it closes and can call the handlers.
        ClientCallTable table;
        QList<QPair<QString, QList<AmfValue>>> got;
        QElapsedTimer clock;
        // -1 means no answer yet; 0 would not do, since an answer may come within the first
        // millisecond.
        qint64 firstAt = -1;
        // The handlers catch the other locals by reference but the name by value, because the loop
        // variable is gone by the time an answer arrives.
        for (const char *n : {"ack", "onEcho"})
            table.add(QString::fromLatin1(n), {ClientCallTable::Arg::Number},
                      [&, n](const QList<AmfValue> &args) {
                          if (firstAt < 0)
                              firstAt = clock.elapsed();
                          got.append({QString::fromLatin1(n), args});
                          return AmfValue();
                      });
        MediaClient c;
        c.nc.setClient(&table);
        c.open("rtmp://" + m_service.mediaHost() + "/kavantdevicecheck/devchk1", {});
        QCOMPARE(c.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        // Started after the connect has succeeded and right before the requests, so the time to
        // the first answer holds the delay and not the connection's set-up.
        clock.start();
        // The same request twice, to show that each gets an answer of its own and that both are
        // counted.
        c.nc.call(request, nullptr, {argument});
        c.nc.call(request, nullptr, {argument});
        QTRY_COMPARE(got.size(), 2);
        // Only a lower bound, with 20 ms of slack for coarse timers: a delay of 300 needs at least
        // 280, and a delay of 0 asks for nothing. The first answer counts, as later ones could not
        // show that it came too early.
        QVERIFY2(firstAt >= delayMs - 20, qPrintable(QString::number(firstAt)));
        QCOMPARE(got.first().first, answer);
        QCOMPARE(got.first().second, QList<AmfValue>{value});
        const QJsonObject report = control("/_test/media/devicecheck");
        // Requests are counted under their own name and answers under "acks" or "echoes"; two of
        // each have to be there.
        QCOMPARE(report[request].toInt(), 2);
        QCOMPARE(report[answer == QLatin1String("ack") ? "acks" : "echoes"].toInt(), 2);
        // A delay that is not a number is refused with 400.
        control("/_test/media/devicecheck", {{"delay", "x"}}, 400);
    }
};

QTEST_GUILESS_MAIN(TestKavantClass)
#include "tst_kavantclass.moc"
