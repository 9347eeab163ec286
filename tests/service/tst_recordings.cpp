// Recorded classes at the service over real sockets: the recording lookup of the classroom web
// application, the record store's event files under the client's folders, the playback
// application's calls and version, the packed recordings played with pause, seek and end, and a
// class recorded live by a host and a student and then played and read back.
#include "LocalService.h"
#include "MediaPeer.h"

#include "rtmp/FlvReader.h"
#include "rtmp/NetStream.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using rtmp::AmfValue;

namespace {

// A status of 0 means no HTTP answer came at all, so a comparison with 200 or with 404 fails
// instead of passing by accident.
struct Got
{
    int status = 0;
    QByteArray body;
};

// The wait runs the event loop, which lets an asynchronous request be used like a plain function
// call. After 10 s without a finish it returns a default Got; the reply is a child of the local
// manager and goes with it.
Got httpGet(const QUrl &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!done.wait(10000))
        return {};
    // The status attribute is unset when the connection failed, and an unset variant converts to
    // 0.
    Got g{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return g;
}

// A playback connection to kavantplayback with the viewer's four texts, and what the server
// calls on it.
struct Viewer
{
    rtmp::NetConnection nc;
    rtmp::ClientCallTable calls;
    // Calls are kept in arrival order and nothing here removes them. Clear the list before waiting
    // for a second call of the same name, or the earlier one is found again.
    QList<QPair<QString, QList<AmfValue>>> received;
    // The spy exists before connect is called, so its first entry is the first status of the
    // connection. Both open and version rely on that.
    QSignalSpy statuses{&nc, &rtmp::NetConnection::netStatus};

    Viewer()
    {
        for (const char *name : {"readFileFromSrvr", "getStreamLengthFromSrvr"}) {
            // The handler keeps this and the pointer to a string literal, which lives as long as
            // the program. The Viewer itself must stay where it was built.
            calls.add(QLatin1String(name), 2, [this, name](const QList<AmfValue> &a) {
                received.append({QLatin1String(name), a});
                return AmfValue();
            });
        }
        nc.setClient(&calls);
    }
    // Call it once per Viewer, because it judges the first status ever received. Session
    // "202612018101" gives the path kavantplayback/202612018101_Lumora_17. The fourth argument is
    // the text "false", not a boolean.
    bool open(const QString &mediaHost, const QString &sessionSn)
    {
        nc.connect(QStringLiteral("rtmp://%1/kavantplayback/%2_Lumora_17").arg(mediaHost, sessionSn),
                   {AmfValue("Lumora"), AmfValue(""), AmfValue(""), AmfValue("false")});
        return statuses.wait(10000) &&
               statuses.first().first().value<AmfValue>().member(u"code").toString() ==
                   QLatin1String("NetConnection.Connect.Success");
    }
    // Needs a status to have arrived, so use it after open has succeeded; first() must not be
    // called on an empty spy.
    QString version() const
    {
        return statuses.first().first().value<AmfValue>().member(u"data").member(u"version").toString();
    }
    // The condition is tested before any waiting, so a call that has already arrived returns true
    // at once.
    bool waitCall(const QString &name)
    {
        return QTest::qWaitFor(
            [&] {
                for (const auto &r : received)
                    if (r.first == name)
                        return true;
                return false;
            },
            10000);
    }
    // Gives the arguments of the oldest call with that name, or an empty list if there is none.
    // Callers index the result with at(), so they wait for the call first.
    QList<AmfValue> argsOf(const QString &name) const
    {
        for (const auto &r : received)
            if (r.first == name)
                return r.second;
        return {};
    }
};

// One played recorded stream: its status codes, time codes and cue events as they arrive.
struct Played
{
    // All handlers are connected here, before a caller can start play, so the first codes and cues
    // are not missed. They keep this, so the object must not move.
    explicit Played(rtmp::NetConnection *nc) : ns(nc)
    {
        QObject::connect(&ns, &rtmp::NetStream::netStatus, &ns,
                         [this](const AmfValue &i) { codes.append(i.member(u"code").toString()); });
        QObject::connect(&ns, &rtmp::NetStream::dataReceived, &ns,
                         [this](const QString &h, const QList<AmfValue> &a) {
                             // Status codes sent as onPlayStatus data go into the same list as
                             // those from netStatus, so waitCode finds a code whichever way it
                             // came. The empty checks guard first().
                             if (h == QLatin1String("onTimeCodeEvent") && !a.isEmpty())
                                 timeCodes.append(a.first().toDouble());
                             else if (h == QLatin1String("onCuePointEvent") && !a.isEmpty())
                                 cues.append(a.first().toString());
                             else if (h == QLatin1String("onPlayStatus") && !a.isEmpty())
                                 codes.append(a.first().member(u"code").toString());
                         });
        QObject::connect(&ns, &rtmp::NetStream::tagReceived, &ns, [this](const rtmp::FlvTag &t) {
            if (t.type == rtmp::FlvTag::Video)
                ++videoTags;
        });
    }
    // It searches every code so far and consumes none. A code seen once satisfies later waits
    // immediately, so it cannot tell a second pause from the first.
    bool waitCode(const QString &code, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return codes.contains(code); }, ms);
    }
    rtmp::NetStream ns;
    QStringList codes;
    QList<double> timeCodes;
    QStringList cues;
    int videoTags = 0;
};

// These must match the query built in lookup(), field by field and in the same order. The spelling
// getRecoding is part of the request and is also the name under which the requests are fetched
// back.
QStringList lookupFields(const QString &fileName)
{
    return {QStringLiteral("action=getRecoding"), QStringLiteral("fileName=") + fileName,
            QStringLiteral("clientSn=30001"), QStringLiteral("compStatus=mestrel")};
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first and each _data slot
// before its test. The tests share one running service and one recordings folder; lookup is not a
// slot, so it is not run as a test.
class TestRecordings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void lookupAnswers_data();
    void lookupAnswers();
    void recordStoreFolders_data();
    void recordStoreFolders();
    void playbackCallsAndVersion();
    void packedStreamPlaysPausesSeeksAndEnds();
    void liveClassRecordedThenPlayedBack();

private:
    QJsonObject lookup(const QString &fileName);
    // Declared before the service and therefore destroyed after it, so the folder outlives the
    // service that was given its path.
    QTemporaryDir m_recordings;
    LocalService m_service;
};

// A failure here makes Qt Test skip the remaining tests. The record store's address is checked now
// because later tests build their URLs from it.
void TestRecordings::initTestCase()
{
    QVERIFY(m_recordings.isValid());
    QVERIFY2(m_service.start({QStringLiteral("--recordings"), m_recordings.path()}), qPrintable(m_service.errorString()));
    QVERIFY(!m_service.listener(QStringLiteral("recordstore")).isEmpty());
}

// Any status but 200 becomes an object holding just httpStatus. Its status and valid then read as
// empty text, a pair no data row expects, so the test fails.
QJsonObject TestRecordings::lookup(const QString &fileName)
{
    QUrl url = m_service.url(QStringLiteral("/kavantweb/record.do"));
    url.setQuery(QStringLiteral("action=getRecoding&fileName=%1&clientSn=30001&compStatus=mestrel").arg(fileName));
    const Got g = httpGet(url);
    return g.status == 200 ? QJsonDocument::fromJson(g.body).object() : QJsonObject{{"httpStatus", g.status}};
}

// An empty expected text stands for a field that is missing or not a JSON string. The reply must
// therefore carry "0" as text: a number 0 would read as empty and fail the first row.
void TestRecordings::lookupAnswers_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("valid");
    QTest::addColumn<bool>("preferredHost");
    QTest::newRow("playable") << "_recording_room8101_3_202612018101" << "0" << "1" << false;
    QTest::newRow("whole user names") << "_recording_room8101_9_202612018101" << "" << "2" << false;
    QTest::newRow("preferred and fall-back host") << "_recording_room8101_4_202612018101" << "" << "1" << true;
    QTest::newRow("refused") << "_recording_room8101_5_202612018101" << "" << "0" << false;
    QTest::newRow("no such recording") << "_recording_room8101_6_202612018101" << "1" << "" << false;
    QTest::newRow("unknown everywhere") << "_recording_room4242_1_4242" << "1" << "" << false;
}

void TestRecordings::lookupAnswers()
{
    QFETCH(QString, fileName);
    QFETCH(QString, status);
    QFETCH(QString, valid);
    QFETCH(bool, preferredHost);
    // Clears the requests of earlier rows, since the last check expects a list with exactly one
    // request, the one made by this row.
    QVERIFY(m_service.resetClassWebRequests());
    const QJsonObject reply = lookup(fileName);
    QCOMPARE(reply.value("status").toString(), status);
    QCOMPARE(reply.value("valid").toString(), valid);
    // Tests for presence, not value, so a field sent with empty text would still fail the rows
    // that expect none.
    QCOMPARE(reply.contains("mestrelServerIP"), preferredHost);
    if (preferredHost) {
        // The same media port under a second name: another host to the client.
        const QString port = m_service.mediaHost().section(':', 1);
        QCOMPARE(reply.value("mestrelServerIP").toString(), "localhost:" + port);
        QCOMPARE(reply.value("serverIP").toString(), m_service.mediaHost());
    }
    // As the classroom web application received it: the fields in order.
    QCOMPARE(m_service.classWebRequestFields("getRecoding"), QList<QStringList>{lookupFields(fileName)});
}

// The first row is the one path served; the others change its folder, month part, class or file
// kind. In "climbing out" the slashes are encoded as %2F, so they are not separators in the URL as
// written.
void TestRecordings::recordStoreFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("month folder") << "/recording4/wb_202612/room8101_202612018101.utf8" << 200;
    QTest::newRow("other folder") << "/recording3/wb_202612/room8101_202612018101.utf8" << 404;
    QTest::newRow("plain wb") << "/recording4/wb/room8101_202612018101.utf8" << 404;
    QTest::newRow("log") << "/recording/wb_202612/room8101_202612018101.log" << 404;
    QTest::newRow("missing class") << "/recording4/wb_202612/room8199_202612018199.utf8" << 404;
    QTest::newRow("climbing out") << "/recording4/wb_202612/..%2F..%2Fpacked.stamp" << 404;
    QTest::newRow("other kind") << "/recording4/wb_202612/room8101_202612018101.flv" << 404;
}

void TestRecordings::recordStoreFolders()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    const QString store = m_service.listener(QStringLiteral("recordstore"));
    // The rnd query must play no part in finding the file, which the row expecting 200 shows.
    const Got g = httpGet(QUrl(store + path + "?rnd=417"));
    QCOMPARE(g.status, status);
    if (status != 200)
        return;
    // CR LF lines, the settings line first, the consultant's login at the time base.
    const QStringList lines = QString::fromUtf8(g.body).split("\r\n");
    QCOMPARE(lines.first(), QStringLiteral("0-a-init4"));
    QVERIFY(lines.contains(QStringLiteral("1764583200000-r-Teacher Tom~80001|1|1")));
    // The login is at 1764583200000 and this chat at 1764583202000, 2000 ms later, which agrees
    // with the 10:00:02 in its text. In the file a bar stands between the heading and the message,
    // where the stream's cue has h3 markup.
    QVERIFY(lines.contains(QStringLiteral("1764583202000-c-<h1>Teacher Tom~80001 10:00:02</h1>|Hello - welcome to class")));
    // Checked on the raw bytes, because splitting at CR LF would leave a lone line feed hidden
    // inside a line.
    QVERIFY(!g.body.contains("\n\n") && g.body.count('\n') == g.body.count('\r'));
}

// Both viewers use the same service; the session number in the URL decides which version is
// reported.
void TestRecordings::playbackCallsAndVersion()
{
    // Version 4 by default (the client fetches over HTTP); the old-version recording's server is 3.5.
    Viewer modern;
    QVERIFY(modern.open(m_service.mediaHost(), "202612018101"));
    QCOMPARE(modern.version(), QStringLiteral("4,5,0,297"));
    Viewer old;
    QVERIFY(old.open(m_service.mediaHost(), "202612018106"));
    QCOMPARE(old.version(), QStringLiteral("3,5,1,525"));

    // The answer comes back as a separate call from the server, readFileFromSrvr, so the test
    // waits on the Viewer's call table and not on a result of this call.
    old.nc.call("readFileFromClient", nullptr, {AmfValue("Lumora"), AmfValue("room8106_202612018106")});
    QVERIFY(old.waitCall("readFileFromSrvr"));
    const QList<AmfValue> file = old.argsOf("readFileFromSrvr");
    QCOMPARE(file.at(0).toString(), QStringLiteral("Lumora"));
    QVERIFY(file.at(1).isArray());
    QCOMPARE(file.at(1).at(0).toString(), QStringLiteral("0-a-init4"));
    QCOMPARE(file.at(1).at(2).toString(), QStringLiteral("1764583200000-r-Teacher Tom~80001|1|1"));

    // Without this, waitCall and argsOf would find the first file's answer and the check for a
    // missing file would read the wrong one.
    old.received.clear();
    old.nc.call("readFileFromClient", nullptr, {AmfValue("Lumora"), AmfValue("room8197_202612018197")});
    QVERIFY(old.waitCall("readFileFromSrvr"));
    // A class without an event file is still answered, with empty text in the place of the array
    // of lines.
    QCOMPARE(old.argsOf("readFileFromSrvr").at(1).toString(), QString());

    old.nc.call("getStreamLengthFromClient", nullptr,
                {AmfValue("Lumora"), AmfValue("room8106_202612018106/202612018106_presenter")});
    QVERIFY(old.waitCall("getStreamLengthFromSrvr"));
    QVERIFY(qAbs(old.argsOf("getStreamLengthFromSrvr").at(1).toDouble() - 30) < 0.5);
}

void TestRecordings::packedStreamPlaysPausesSeeksAndEnds()
{
    Viewer v;
    QVERIFY(v.open(m_service.mediaHost(), "202612018101"));
    Played p(&v.nc);
    p.ns.setBufferTime(1);
    p.ns.play("room8101_202612018101/202612018101_presenter", 0);
    QVERIFY(p.waitCode("NetStream.Play.Start"));
    // One clock, a second apart; the consultant's cues in his stream.
    QVERIFY(QTest::qWaitFor([&] { return p.timeCodes.size() >= 4; }, 10000));
    // Four codes give at least three gaps to check: 1000, 1001, 1002, 1003.
    for (int i = 1; i < p.timeCodes.size(); ++i)
        QCOMPARE(p.timeCodes.at(i) - p.timeCodes.at(i - 1), 1.0);
    // The packer's clock counts from 1000 s before the recording's time base.
    QCOMPARE(p.timeCodes.first(), 1000.0);
    QVERIFY(QTest::qWaitFor([&] { return p.cues.contains("p-0"); }, 5000));
    QVERIFY(QTest::qWaitFor(
        [&] { return p.cues.contains("c-<h1>Teacher Tom~80001 10:00:02</h1><h3>Hello - welcome to class</h3>"); },
        5000));

    // Paused, it sends nothing; a seek while paused moves it; the resume is confirmed.
    p.ns.pause();
    QVERIFY(p.waitCode("NetStream.Pause.Notify"));
    // Tags already on their way when the pause was confirmed may still arrive, so they get 1.5 s
    // before the counts are taken. The 1.2 s compared afterwards is longer than the one second
    // between time codes, so a stream still running would show.
    QTest::qWait(1500);
    const int tagsPaused = p.videoTags;
    const qsizetype codesPaused = p.timeCodes.size();
    QTest::qWait(1200);
    QCOMPARE(p.videoTags, tagsPaused);
    QCOMPARE(p.timeCodes.size(), codesPaused);
    p.ns.seek(27);
    QVERIFY(p.waitCode("NetStream.Seek.Notify"));
    p.ns.resume();
    QVERIFY(p.waitCode("NetStream.Unpause.Notify"));
    QVERIFY(QTest::qWaitFor([&] { return p.timeCodes.size() > codesPaused; }, 5000));
    // codesPaused is the index of the first code to arrive after the pause. Second 27 lies at 1000
    // + 27 = 1027 on this clock, and one second less is accepted; playing on without the seek
    // would give a code only a few seconds past 1000.
    QVERIFY2(p.timeCodes.at(codesPaused) >= 1026, qPrintable(QString::number(p.timeCodes.at(codesPaused))));
    // The end of the recording.
    QVERIFY(p.waitCode("NetStream.Play.Complete", 10000));
}

// One class is followed through the whole chain: live streams and cues, the event file, the
// lookup, then playback. Each stage compares with the texts sent in the first, so a changed cue
// must be changed in all the lists.
void TestRecordings::liveClassRecordedThenPlayedBack()
{
    // Class 5001 is recorded. The consultant and Amy join, each publishes an "append" stream,
    // both send their cues; then the class ends.
    const QString room = QStringLiteral("rtmp://%1/kavant/room5001_5001").arg(m_service.mediaHost());
    MediaClient host, amy;
    rtmp::AmfMembers hostRecord = classConnectRecord("5001", "Teacher Tom~80001", "coordinator");
    // Set before open, because the record travels with the connect call. Only the host's record
    // carries it.
    setMember(&hostRecord, "recordStatus", AmfValue("1"));
    host.open(room, {AmfValue::object(hostRecord)});
    QCOMPARE(host.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    amy.open(room, {AmfValue::object(classConnectRecord("5001", "Amy~30001"))});
    QCOMPARE(amy.firstCode(), QStringLiteral("NetConnection.Connect.Success"));

    QFile clip(QStringLiteral(LUMORA_BINARY_DIR "/service/clips/recorded-presenter.flv"));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    rtmp::FlvReader reader(&clip);
    QVERIFY(reader.readHeader());
    QList<rtmp::FlvTag> tags;
    rtmp::FlvTag t;
    // Keeps the audio and video tags of the first six seconds; the first tag at 6000 ms or later
    // ends the loop and is dropped.
    while (reader.readTag(&t) == rtmp::FlvReader::Result::Tag && t.timestamp < 6000)
        if (t.type != rtmp::FlvTag::Script)
            tags.append(t);

    rtmp::NetStream hostStream(&host.nc), amyStream(&amy.nc);
    QSignalSpy hostStatus(&hostStream, &rtmp::NetStream::netStatus);
    hostStream.publish("5001_presenter", "append");
    amyStream.publish("5001_Amy~30001", "append");
    // Publishing is confirmed asynchronously, so both streams must be ready before cues and tags
    // are sent.
    QVERIFY(QTest::qWaitFor([&] { return hostStream.isReady() && amyStream.isReady(); }, 5000));
    host.nc.call("sendCuePointLoginEvent", nullptr, {AmfValue("r-Teacher Tom~80001|1|1"), AmfValue(false)});
    // The two logins travel on separate connections, which have no order between them. The pause
    // puts the host's first, as the exact lists below require.
    QTest::qWait(100);
    amy.nc.call("sendCuePointLoginEvent", nullptr, {AmfValue("r-Amy~30001|0|1"), AmfValue(false)});
    // In real time, so the time codes fall between the pictures.
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    bool chatted = false;
    while (sent < tags.size()) {
        // Sends every tag that is due, so a late wake-up is caught up: at 60 ms all tags stamped
        // up to 60 go out. The short wait below also runs the event loop that moves the socket
        // data.
        while (sent < tags.size() && tags.at(sent).timestamp <= clock.elapsed()) {
            hostStream.sendTag(tags.at(sent));
            // The student's stream gets the sound alone, with the host's time stamps.
            if (tags.at(sent).type == rtmp::FlvTag::Audio)
                amyStream.sendTag(tags.at(sent));
            ++sent;
        }
        if (!chatted && clock.elapsed() > 2500) {
            chatted = true;
            // The message holds a dash and a bar, the same characters that separate parts of an
            // event file line, so the later checks show that they survive.
            host.nc.call("sendCuePointEvent", nullptr,
                         {AmfValue("c-<h1>Teacher Tom~80001 10:00:02</h1><h3>a - b | c</h3>")});
            host.nc.call("sendCuePointEvent", nullptr, {AmfValue("s-a|2|-10|20|100|80|2|0|16777215|7")});
        }
        QTest::qWait(20);
    }
    amy.nc.call("sendCuePointLogoutEvent", nullptr, {AmfValue("o-Amy~30001|0"), AmfValue::number(0)});
    // Gives the logout cue time to be handled before the streams and connections close; it must be
    // the last line of the file.
    QTest::qWait(300);
    hostStream.close();
    amyStream.close();
    host.nc.close();
    amy.nc.close();

    // The event file as the service wrote it, from the record store.
    const QString store = m_service.listener(QStringLiteral("recordstore"));
    Got g;
    // The file may not be complete right after the close, so it is fetched again until it holds
    // the logout. The last reply stays in g for the checks below.
    QVERIFY(QTest::qWaitFor(
        [&] {
            g = httpGet(QUrl(store + "/recording4/wb_5001/room5001_5001.utf8"));
            return g.status == 200 && g.body.contains("o-Amy");
        },
        5000));
    QStringList lines = QString::fromUtf8(g.body).split("\r\n");
    // The file ends with CR LF, so the split leaves an empty last element. It is taken off here
    // because the loop below would reject it.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.first(), QStringLiteral("0-a-init4"));
    // Exactly 13 digits, then the first dash, then the rest: 1764583200000-r-x gives the time and
    // "r-x", with later dashes kept in the text. The settings line starts with 0 and does not fit,
    // so the loop skips it.
    static const QRegularExpression line(QStringLiteral("^(\\d{13})-(.*)$"));
    QStringList texts;
    qint64 last = 0;
    for (const QString &l : lines.mid(1)) {
        const QRegularExpressionMatch m = line.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        // Times may be equal but must not go back.
        QVERIFY(m.captured(1).toLongLong() >= last);
        last = m.captured(1).toLongLong();
        texts.append(m.captured(2));
    }
    QCOMPARE(texts, (QStringList{"r-Teacher Tom~80001|1|1", "r-Amy~30001|0|1",
                                 "c-<h1>Teacher Tom~80001 10:00:02</h1>|a - b | c",
                                 "s-a|2|-10|20|100|80|2|0|16777215|7", "o-Amy~30001|0"}));
    // The lookup answers for a class recorded here.
    const QJsonObject reply = lookup("_recording_room5001_1_5001");
    QCOMPARE(reply.value("valid").toString(), QStringLiteral("2"));
    QCOMPARE(reply.value("serverIP").toString(), m_service.mediaHost());

    // Played back: the consultant's stream carries the cues and one time code a second, and
    // Amy's the same clock.
    Viewer v;
    QVERIFY(v.open(m_service.mediaHost(), "5001"));
    // Two streams play at once over one connection, each with its own lists.
    Played presenter(&v.nc), attendee(&v.nc);
    presenter.ns.play("room5001_5001/5001_presenter", 0);
    attendee.ns.play("room5001_5001/5001_Amy~30001", 0);
    QVERIFY(presenter.waitCode("NetStream.Play.Complete", 15000));
    QVERIFY(attendee.waitCode("NetStream.Play.Complete", 15000));
    // Every cue of the class, in the consultant's stream, chat as its markup.
    QCOMPARE(presenter.cues, (QStringList{"r-Teacher Tom~80001|1|1", "r-Amy~30001|0|1",
                                           "c-<h1>Teacher Tom~80001 10:00:02</h1><h3>a - b | c</h3>",
                                           "s-a|2|-10|20|100|80|2|0|16777215|7", "o-Amy~30001|0"}));
    // The student's own login and logout are also absent here; cues go into the host's stream
    // alone.
    QVERIFY(attendee.cues.isEmpty());
    QVERIFY2(presenter.timeCodes.size() >= 4, qPrintable(QString::number(presenter.timeCodes.size())));
    for (int i = 1; i < presenter.timeCodes.size(); ++i)
        QCOMPARE(presenter.timeCodes.at(i) - presenter.timeCodes.at(i - 1), 1.0);
    QVERIFY(!attendee.timeCodes.isEmpty());
    // The two streams are started one after the other, so their first codes may differ by one
    // second.
    QVERIFY(qAbs(attendee.timeCodes.first() - presenter.timeCodes.first()) <= 1);
    QVERIFY(presenter.videoTags > 20);
}

// Runs the tests under a QCoreApplication, which gives the waits and sockets an event loop without
// a display. The moc include that follows is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestRecordings)
#include "tst_recordings.moc"
