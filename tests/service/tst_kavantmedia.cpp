// The classroom's streams over real sockets: ffmpeg publishes into a room and ffmpeg/ffprobe
// play through the relay, a late joiner gets metadata and codec set-up first, the stream names
// a participant may publish, the scripted consultant's clip, and "append" streams recorded in
// the room's folder, hostile names included.

#include "LocalService.h"
#include "MediaPeer.h"

#include "rtmp/FlvReader.h"
#include "rtmp/NetStream.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using rtmp::AmfMembers;
using rtmp::AmfValue;
using rtmp::FlvTag;

namespace {

// Runs a program to its end (bounded) while the event loop keeps turning; its standard output.
int runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr, int timeoutMs = 60000)
{
    // A negative result stands for a run that gave no exit code: -1 when the program did not start
    // within five seconds, -2 when it was killed at the time limit, -3 when it crashed. Callers
    // compare with 0, so these count as failures too. On -1 and -2 the buffer behind out is left
    // untouched.
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    QElapsedTimer t;
    t.start();
    // Polls with qWait instead of blocking in waitForFinished, because the peers' sockets live on
    // this thread. While ffprobe runs for a few seconds, a connected Peer goes on receiving tags
    // and its connection keeps being served.
    while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return -2;
    }
    // QProcess has buffered everything printed so far, so one read at the end is enough. Its
    // channels are separate by default, so error text does not get mixed into the JSON that
    // probeJson parses. The output is handed over even when the exit code is not 0.
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// The classroom connect record as ffmpeg's "-rtmp_conn" writes it: AMF0, so integers are whole
// numbers. No blanks in the values (the option splits on them).
QString ffmpegRecord(const QString &sessionSn, const QString &roomId, const QString &user,
                     const QString &role = QStringLiteral("student"))
{
    // The serial number is what follows the first '~': "Amy~30001" gives userSn 30001, while
    // userName keeps the whole string. Without a '~' indexOf returns -1, mid(0) is the whole
    // string, and both fields are equal.
    const qsizetype t = user.indexOf(u'~');
    // O:1 opens the object and O:0 closes it; the members between them are named strings (NS),
    // numbers (NN) and booleans (NB). The five values go in through one arg() call, which
    // substitutes in a single pass, so a '%' sequence inside a user name would not be replaced by
    // a later value.
    return QStringLiteral(
               "O:1 NS:sessionSn:%1 NS:userSn:%2 NN:userType:1 NS:auth:0 NS:userName:%3 NS:password: "
               "NS:role:%4 NS:camera:true NS:recordStatus:1 NB:liveDelay:0 NN:roomType:1 "
               "NN:closeType:0 NN:clockStartMin:0 NS:sessionRoomId:%5 NS:compStatus:quenda "
               "NS:rating:0.0 NN:commProcMode:1 NS:cname:guest NB:lobbySession:0 "
               "NS:streamFileFormatPrefix: NS:streamFileFormat: NS:protocol:rtmp O:0")
        .arg(sessionSn, user.mid(t + 1), user, role, roomId);
}

// path() joins both identifiers, giving "room5001_5001" for the first room below. The same string
// serves as the last part of the connect address, as the room key in the service's stream list and
// as the folder name under the recordings.
struct Room
{
    QString sessionSn;
    QString roomId;
    QString path() const { return roomId + u'_' + sessionSn; }
};

// The session number comes back as the prefix of recorded stream names, such as "5001_Amy~30001".
// Changing it here means changing the literal names and file paths in the tests.
const Room room5001{QStringLiteral("5001"), QStringLiteral("room5001")};
const Room lesson{QStringLiteral("2026122619300001"), QStringLiteral("session_9001")};

// ffmpeg's options that make it a participant of the room playing or publishing one stream.
QStringList rtmpOptions(const Room &room, const QString &user, const QString &stream)
{
    // The stream name travels as the play path, not in the URL, which ends at the room. ffmpeg
    // applies options to the file that follows them, so callers must place this list before the
    // address it belongs to: before "-i" for an input, directly before the URL for an output.
    return {QStringLiteral("-rtmp_app"),      QStringLiteral("kavant/") + room.path(),
            QStringLiteral("-rtmp_playpath"), stream,
            QStringLiteral("-rtmp_conn"),     ffmpegRecord(room.sessionSn, room.roomId, user)};
}

// The defaults stand for "not found": if the probe yields no stream of a kind, the codec stays
// empty and the sizes and counts stay 0, and the comparisons in the tests fail on them.
struct Probed
{
    QString videoCodec;
    QString audioCodec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int videoFrames = 0;
    int audioFrames = 0;
};

Probed probeJson(const QByteArray &json)
{
    // Input that is not valid JSON parses to an empty object, so the loop does not run and the
    // defaults come back. If two streams of one kind were listed, the later one would win.
    Probed p;
    const QJsonArray streams = QJsonDocument::fromJson(json).object().value("streams").toArray();
    for (const QJsonValue &v : streams) {
        const QJsonObject s = v.toObject();
        // ffprobe writes nb_read_frames and sample_rate as JSON strings but width and height as
        // numbers. Calling toInt() directly on a string value would give 0, hence the detour
        // through toString().
        const int frames = s.value("nb_read_frames").toString().toInt();
        if (s.value("codec_type").toString() == "video") {
            p.videoCodec = s.value("codec_name").toString();
            p.width = s.value("width").toInt();
            p.height = s.value("height").toInt();
            p.videoFrames = frames;
        } else if (s.value("codec_type").toString() == "audio") {
            p.audioCodec = s.value("codec_name").toString();
            p.sampleRate = s.value("sample_rate").toString().toInt();
            p.audioFrames = frames;
        }
    }
    return p;
}

// A record of a participant of the room for our own client (AMF3).
QList<AmfValue> clientRecord(const Room &room, const QString &user,
                             const QString &role = QStringLiteral("student"))
{
    // sessionRoomId is set here so that the record names the same room as the address the client
    // connects to. The list returned is the argument list of the connect call, with the record as
    // its one element.
    AmfMembers record = classConnectRecord(room.sessionSn, user, role);
    setMember(&record, "sessionRoomId", room.roomId);
    return {AmfValue::object(record)};
}

// A file that cannot be opened, or has no valid header, gives an empty list rather than an error,
// so a caller must check the size before relying on the tags.
QList<FlvTag> readFlv(const QString &path)
{
    QList<FlvTag> tags;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return tags;
    rtmp::FlvReader r(&f);
    if (!r.readHeader())
        return tags;
    FlvTag t;
    // Any result other than a tag ends the loop, so the end of the file and an unreadable tag look
    // alike here. The tags read before that point are kept.
    while (r.readTag(&t) == rtmp::FlvReader::Result::Tag)
        tags.append(t);
    return tags;
}

// Our own participant: a connection and one stream.
struct Peer
{
    // Declaration order matters: members are destroyed in reverse, so the spy goes before the
    // stream it watches, and the stream before the client whose connection it was built on.
    MediaClient client;
    std::unique_ptr<rtmp::NetStream> ns;
    std::unique_ptr<QSignalSpy> statuses;
    QList<FlvTag> tags;
    QStringList data;

    // The stream and the spy exist only after a successful join. codes() and waitFor() dereference
    // the spy, so they must not be called when this returned false. The handlers below capture
    // this, so the object has to stay at its address afterwards.
    bool join(const QString &address, const QList<AmfValue> &record)
    {
        client.open(address, record);
        if (client.firstCode() != QLatin1String("NetConnection.Connect.Success"))
            return false;
        ns = std::make_unique<rtmp::NetStream>(&client.nc);
        // The spy and both handlers are attached before the caller can play or publish, so the
        // first status, for example NetStream.Play.Reset, is already recorded.
        statuses = std::make_unique<QSignalSpy>(ns.get(), &rtmp::NetStream::netStatus);
        QObject::connect(ns.get(), &rtmp::NetStream::tagReceived, ns.get(),
                         [this](const FlvTag &t) { tags.append(t); });
        QObject::connect(ns.get(), &rtmp::NetStream::dataReceived, ns.get(),
                         [this](const QString &h, const QList<AmfValue> &) {
                             data.append(h);
                             // Data messages also go into tags, as a Script entry with time 0 and
                             // the handler's name as its body. That keeps one list in arrival
                             // order, which lateJoinerGetsTheSetUpFirst needs to show that
                             // metadata came before the media.
                             tags.append({FlvTag::Script, 0, h.toUtf8()});
                         });
        return true;
    }
    QStringList codes() const
    {
        QStringList out;
        // The signal's first argument is the status object, and its "code" member is collected in
        // order of arrival. Repeated codes are kept.
        for (const auto &a : *statuses)
            out << a.at(0).value<AmfValue>().member(u"code").toString();
        return out;
    }
    bool waitFor(const QString &code, int timeoutMs = 15000)
    {
        QElapsedTimer t;
        t.start();
        // The whole history is searched, so a code that arrived before the call returns at once.
        // This cannot be used to wait for a second occurrence of the same code.
        while (!codes().contains(code) && t.elapsed() < timeoutMs)
            QTest::qWait(10);
        return codes().contains(code);
    }
};

} // namespace

// One service, started in initTestCase, serves all test functions and data rows. Names such as
// "Amy~30001" are reused in the same room, and a name still published is refused, so tests that
// publish must let go of their streams.
class TestKavantMedia : public QObject
{
    Q_OBJECT

    LocalService m_service;
    // Holds both the generated clips and the service's recordings. hostileNameStaysInTheFolder
    // walks this whole tree, so a test that writes a new kind of file here has to be allowed for
    // there.
    QTemporaryDir m_dir;
    QString m_records;
    QString m_clips;

    QString address(const Room &room, const QString &scheme = QStringLiteral("rtmp")) const
    {
        return scheme + "://" + m_service.mediaHost() + "/kavant/" + room.path();
    }

    // The streams published now in a room, by name.
    QJsonObject stream(const QString &room, const QString &name) const
    {
        // Each call fetches a fresh list from the service, so it can be polled inside QTRY_VERIFY.
        // An empty object means that the stream is not published now; tests use that both to wait
        // for a start and to wait for an end. Room and name must match exactly.
        const QJsonArray all = m_service.mediaControl("streams").value("streams").toArray();
        for (const QJsonValue &v : all) {
            const QJsonObject s = v.toObject();
            if (s.value("room").toString() == room && s.value("name").toString() == name)
                return s;
        }
        return {};
    }

    // ffmpeg publishes a file in a loop, in real time, until the test ends.
    std::unique_ptr<QProcess> publishWithFfmpeg(const QString &file, const Room &room, const QString &user,
                                                const QString &name)
    {
        auto p = std::make_unique<QProcess>();
        // ffmpeg's error text goes straight to the test's own error output, so the reason for a
        // failed publish shows up in the log.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // "-c copy" sends the clip's codecs on without encoding them again, so the relay receives
        // just what initTestCase generated. The call does not wait for ffmpeg to start; callers
        // poll stream() to learn when frames arrive.
        p->start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1",
                                       "-i", file, "-c", "copy", "-f", "flv"} +
                               rtmpOptions(room, user, name) + QStringList{address(room)});
        return p;
    }

    // ffprobe as a participant playing one live stream for a few seconds.
    Probed probe(const Room &room, const QString &user, const QString &name,
                 const QString &scheme = QStringLiteral("rtmp"))
    {
        QByteArray out;
        // "%+2" limits reading to two seconds, and "-count_frames" makes ffprobe decode what it
        // read and fill nb_read_frames. At the clips' 12 frames a second that is about 24
        // pictures, well above the 6 the tests ask for.
        const int rc = runTool(
            "ffprobe",
            QStringList{"-v", "error", "-analyzeduration", "1000000", "-rtmp_live", "live"} +
                rtmpOptions(room, user, name) +
                QStringList{"-show_entries",
                            "stream=codec_type,codec_name,width,height,sample_rate,nb_read_frames",
                            "-count_frames", "-read_intervals", "%+2", "-of", "json", address(room, scheme)},
            &out);
        // A failed run only warns here. Whatever output there was is still parsed, and missing
        // values stay at their defaults, so the caller's comparisons decide.
        if (rc != 0)
            qWarning("ffprobe ended with %d", rc);
        return probeJson(out);
    }

    // Asks ffmpeg to end first, which lets it close its connection, and kills it if it is still
    // there after five seconds. The pointer is empty afterwards, so a second call does nothing.
    static void stop(std::unique_ptr<QProcess> &p)
    {
        if (!p)
            return;
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
        p->waitForFinished(2000);
        p.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QFAIL leaves this function at once, and Qt Test runs no test function after a failed
        // initTestCase. A missing tool is therefore reported once, by name, instead of as a row of
        // failed probes.
        for (const char *tool : {"ffmpeg", "ffprobe"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is not installed (scripts/deps/service.txt)").arg(tool)));
        }
        QVERIFY(m_dir.isValid());
        m_records = m_dir.filePath("recordings");
        m_clips = m_dir.filePath("clips");
        QVERIFY(QDir().mkpath(m_clips));
        // Sources in the codecs a classroom client sends and decodes.
        const struct
        {
            // The name becomes the file name under m_clips and is what the tests' data rows refer
            // to. "-g 6" at 12 frames a second gives a key frame about every half second, so a
            // player that joins midway soon has a picture to start from.
            const char *name;
            QStringList codecs;
        } sources[] = {
            {"flv1-nellymoser", {"-c:v", "flv", "-g", "6", "-c:a", "nellymoser", "-ar", "22050", "-ac", "1"}},
            {"h264-aac",
             {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "6", "-c:a", "aac",
              "-ar", "44100"}},
            {"h264-speex",
             {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "6", "-c:a", "libspeex",
              "-ar", "16000", "-ac", "1"}},
        };
        for (const auto &s : sources) {
            // Three seconds at 12 frames a second make about 36 pictures. The thresholds elsewhere
            // rest on this: more than 40 frames means that the loop has begun its second pass, and
            // 30 means that most of one pass has arrived.
            const QStringList args =
                QStringList{"-hide_banner", "-loglevel", "error", "-y",
                            "-f",           "lavfi",     "-i",    "testsrc2=s=240x180:r=12",
                            "-f",           "lavfi",     "-i",    "sine=frequency=440:sample_rate=44100",
                            "-t",           "3"} +
                s.codecs + QStringList{"-f", "flv", m_clips + '/' + s.name + ".flv"};
            QCOMPARE(runTool("ffmpeg", args), 0);
        }
        QVERIFY2(m_service.start({"--recordings", m_records}), qPrintable(m_service.errorString()));
    }

    // What ffmpeg publishes in a room, ffprobe playing as another participant decodes: codecs,
    // picture size, and frames of both kinds.
    void ffmpegThroughTheRelay_data()
    {
        // The last row repeats the H.264 and AAC clip and changes the scheme alone. It affects
        // just the player, since publishWithFfmpeg uses the default scheme for its address.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("Sorenson H.263, Nellymoser") << "flv1-nellymoser"
                                                    << "flv1"
                                                    << "nellymoser"
                                                    << "rtmp";
        QTest::newRow("H.264, AAC") << "h264-aac"
                                    << "h264"
                                    << "aac"
                                    << "rtmp";
        QTest::newRow("H.264, Speex") << "h264-speex"
                                      << "h264"
                                      << "speex"
                                      << "rtmp";
        QTest::newRow("H.264, AAC, played through the tunnel") << "h264-aac"
                                                               << "h264"
                                                               << "aac"
                                                               << "rtmpt";
    }
    void ffmpegThroughTheRelay()
    {
        QFETCH(QString, source);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(QString, scheme);
        // A participant holds the room open; ffmpeg publishes the member's live stream.
        Peer amy;
        QVERIFY(amy.join(address(room5001), clientRecord(room5001, "Amy~30001")));
        auto publisher =
            publishWithFfmpeg(m_clips + '/' + source + ".flv", room5001, "Amy~30001", "Amy~30001");
        // Probing starts once the service has counted a video frame, so ffprobe's two seconds fall
        // on a running stream and not on ffmpeg's start-up.
        QTRY_VERIFY_WITH_TIMEOUT(stream(room5001.path(), "Amy~30001").value("videoFrames").toInt() > 0,
                                 20000);
        const Probed p = probe(room5001, "Ben~30002", "Amy~30001", scheme);
        // Stopped before the comparisons, because a failing QCOMPARE returns from the function at
        // once. The publisher is thus ended in order whether or not the values match.
        stop(publisher);
        QCOMPARE(p.videoCodec, video);
        QCOMPARE(p.audioCodec, audio);
        QCOMPARE(p.width, 240);
        QCOMPARE(p.height, 180);
        QVERIFY2(p.videoFrames >= 6, qPrintable(QString::number(p.videoFrames)));
        QVERIFY2(p.audioFrames >= 6, qPrintable(QString::number(p.audioFrames)));
        // Gone with its publisher.
        QTRY_VERIFY_WITH_TIMEOUT(stream(room5001.path(), "Amy~30001").isEmpty(), 15000);
    }

    // A player that joins long after the publisher started gets the metadata, then the codec
    // set-up of both kinds, before any frame; ffprobe can then decode the H.264 picture.
    void lateJoinerGetsTheSetUpFirst()
    {
        Peer amy;
        QVERIFY(amy.join(address(room5001), clientRecord(room5001, "Amy~30001")));
        auto publisher = publishWithFfmpeg(m_clips + "/h264-aac.flv", room5001, "Amy~30001", "Amy~30001");
        // Past the first loop of the file: the set-up went by long ago.
        QTRY_VERIFY_WITH_TIMEOUT(stream(room5001.path(), "Amy~30001").value("videoFrames").toInt() > 40,
                                 30000);
        Peer ben;
        QVERIFY(ben.join(address(room5001), clientRecord(room5001, "Ben~30002")));
        // A start of -1 asks for the live stream, as opposed to the 0 with which appendRecorded
        // plays a finished recording.
        ben.ns->play("Amy~30001", -1);
        QTRY_VERIFY_WITH_TIMEOUT(ben.tags.size() > 10, 15000);
        // runTool keeps the event loop turning, so Ben's list goes on growing while Cara's ffprobe
        // runs. The checks below look at its beginning, which no longer changes.
        const Probed p = probe(room5001, "Cara~30003", "Amy~30001");
        stop(publisher);
        // Just the first two codes are compared, because others may follow while the probe runs
        // and the publisher stops.
        QCOMPARE(ben.codes().mid(0, 2), QStringList({"NetStream.Play.Reset", "NetStream.Play.Start"}));
        QCOMPARE(ben.tags.first().type, quint8(FlvTag::Script));
        QCOMPARE(ben.data.first(), QStringLiteral("onMetaData"));
        int firstVideo = -1;
        int firstAudio = -1;
        for (int i = 0; i < ben.tags.size(); ++i) {
            if (firstVideo < 0 && ben.tags[i].type == FlvTag::Video)
                firstVideo = i;
            if (firstAudio < 0 && ben.tags[i].type == FlvTag::Audio)
                firstAudio = i;
        }
        // The bound is 0 and not -1 because index 0 is already taken by the metadata entry. A kind
        // that never arrived would still be at -1 and fail here too.
        QVERIFY(firstVideo > 0 && firstAudio > 0);
        QVERIFY(ben.tags[firstVideo].isSequenceHeader());
        QVERIFY(ben.tags[firstAudio].isSequenceHeader());
        // The first picture after the set-up is a key frame.
        for (int i = firstVideo + 1; i < ben.tags.size(); ++i) {
            if (ben.tags[i].type == FlvTag::Video) {
                // A frame that builds on an earlier picture would be useless to a player that
                // never received that picture, so the relay has to begin with a key frame.
                QVERIFY(ben.tags[i].isVideoKeyFrame());
                break;
            }
        }
        QCOMPARE(p.videoCodec, QStringLiteral("h264"));
        QCOMPARE(p.width, 240);
        QVERIFY(p.videoFrames > 0);
    }

    // Who may publish what: the own live name (with or without prefix and format), the own
    // recorded name, "presenter" only for the meeting host; a name already published is refused.
    void publishNames_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("own live name") << "Amy~30001"
                                       << "student"
                                       << "Amy~30001"
                                       << "live" << true;
        QTest::newRow("own live name with prefix and format") << "Amy~30001"
                                                              << "student"
                                                              << "mp4:Amy~30001.mp4"
                                                              << "live" << true;
        QTest::newRow("own recorded name") << "Amy~30001"
                                           << "student"
                                           << "5001_Amy~30001"
                                           << "append" << true;
        // The same "5001_presenter" is refused for the student two rows below. User and role are
        // what differ, so the pair shows that the name alone does not decide.
        QTest::newRow("host's recorded name") << "Tom~80001"
                                              << "coordinator"
                                              << "5001_presenter"
                                              << "append" << true;
        QTest::newRow("another's name") << "Amy~30001"
                                        << "student"
                                        << "Ben~30002"
                                        << "live" << false;
        QTest::newRow("student as presenter") << "Amy~30001"
                                              << "student"
                                              << "5001_presenter"
                                              << "append" << false;
        QTest::newRow("another session's name") << "Amy~30001"
                                                << "student"
                                                << "5002_Amy~30001"
                                                << "append" << false;
    }
    void publishNames()
    {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, accepted);
        Peer p;
        QVERIFY(p.join(address(room5001), clientRecord(room5001, user, role)));
        p.ns->publish(name, type);
        const QString expected = accepted ? "NetStream.Publish.Start" : "NetStream.Publish.BadName";
        QVERIFY2(p.waitFor(expected), qPrintable(p.codes().join(',')));
        // Checks the service's own list besides the status the client heard. There is no waiting
        // here: once the answer has arrived, an accepted name must be listed and a refused one
        // must not.
        QCOMPARE(!stream(room5001.path(), name).isEmpty(), accepted);
        if (!accepted)
            return;
        // The same name a second time, from a second connection of the same participant.
        Peer again;
        // The first peer is still in scope and holds the name while the second asks for it.
        // Closing it earlier would free the name and defeat the check.
        QVERIFY(again.join(address(room5001), clientRecord(room5001, user, role)));
        again.ns->publish(name, type);
        QVERIFY2(again.waitFor("NetStream.Publish.BadName"), qPrintable(again.codes().join(',')));
        QVERIFY(!again.codes().contains("NetStream.Publish.Start"));
    }

    // A player that waits for a stream hears when it starts and when it ends; a player in
    // another room asking for the same name gets nothing of it.
    void publishAndUnpublishNotify()
    {
        Peer ben;
        QVERIFY(ben.join(address(room5001), clientRecord(room5001, "Ben~30002")));
        // Play.Start comes although nobody is publishing yet. The player is merely subscribed, and
        // the arrival of a publisher is told separately by PublishNotify.
        ben.ns->play("Amy~30001", -1);
        QVERIFY(ben.waitFor("NetStream.Play.Start"));
        const Room room5002{"5002", "room5002"};
        Peer other;
        QVERIFY(other.join(address(room5002), clientRecord(room5002, "Dan~30004")));
        other.ns->play("Amy~30001", -1);
        QVERIFY(other.waitFor("NetStream.Play.Start"));

        Peer amy;
        QVERIFY(amy.join(address(room5001), clientRecord(room5001, "Amy~30001")));
        amy.ns->publish("Amy~30001");
        QVERIFY(amy.waitFor("NetStream.Publish.Start"));
        QVERIFY(ben.waitFor("NetStream.Play.PublishNotify"));
        amy.ns->setMetaData(AmfValue::object({{"width", 2.0}}));
        // The explicit length of 4 is needed because the bytes contain zeros; without it the array
        // would end at the first zero and hold one byte. The times run from 0 to 400 in steps of
        // 100.
        for (quint32 i = 0; i < 5; ++i)
            amy.ns->sendTag({FlvTag::Video, i * 100, QByteArray("\x12\x00\x00\x84", 4)});
        // Waits for all five frames to be counted before the stream is closed, so that the close
        // is not tested against frames still on their way.
        QTRY_COMPARE_WITH_TIMEOUT(stream(room5001.path(), "Amy~30001").value("videoFrames").toInt(), 5,
                                  10000);
        amy.ns->close();
        QVERIFY(ben.waitFor("NetStream.Play.UnpublishNotify"));
        QVERIFY(ben.data.contains("onMetaData"));
        // The other room's player saw nothing of it.
        QVERIFY(other.tags.isEmpty());
        // These negative checks come last on purpose: Ben has by then received the whole run from
        // notice to end, so the other room's player had the same time to receive something
        // wrongly.
        QVERIFY(!other.codes().contains("NetStream.Play.PublishNotify"));
    }

    // The scripted consultant of the lesson publishes the packed clip under both names a
    // student's client may ask for; ffprobe decodes moving pictures and sound from it.
    void consultantClip_data()
    {
        QTest::addColumn<QString>("name");
        // The first form is the lesson's session number followed by "_presenter"; the second is
        // the consultant's own user name. The blank in it does no harm, as it is passed as a
        // separate program argument and not inside the connect record.
        QTest::newRow("recorded form") << "2026122619300001_presenter";
        QTest::newRow("live form") << "Teacher Tom~80001";
    }
    void consultantClip()
    {
        QFETCH(QString, name);
        Peer amy;
        QVERIFY(amy.join(address(lesson), clientRecord(lesson, "Amy~30001")));
        // The stream is waited for after Amy has joined, and she stays connected for the rest of
        // the test, so the lesson's room has a participant throughout.
        QTRY_VERIFY_WITH_TIMEOUT(!stream(lesson.path(), name).isEmpty(), 10000);
        const QJsonObject s = stream(lesson.path(), name);
        // "server" marks a stream the service publishes itself. The empty recording path says that
        // the clip is not being written to a file; an absent member would read as empty as well.
        QCOMPARE(s.value("source").toString(), QStringLiteral("server"));
        QCOMPARE(s.value("recording").toString(), QString());

        const Probed p = probe(lesson, "Cara~30003", name);
        QCOMPARE(p.videoCodec, QStringLiteral("flv1"));
        QCOMPARE(p.audioCodec, QStringLiteral("nellymoser"));
        // The size differs from the 240 by 180 of the generated clips, so one of those streams
        // could not pass for the consultant's.
        QCOMPARE(p.width, 320);
        QCOMPARE(p.height, 240);
        QCOMPARE(p.sampleRate, 22050);
        QVERIFY(p.videoFrames >= 6);
        QVERIFY(p.audioFrames > 0);

        // The picture moves: consecutive decoded frames differ.
        QByteArray md5;
        QCOMPARE(runTool("ffmpeg",
                         QStringList{"-v", "error", "-analyzeduration", "1000000", "-rtmp_live", "live"} +
                             rtmpOptions(lesson, "Cara~30003", name) +
                             QStringList{"-i", address(lesson), "-map", "0:v", "-frames:v", "4", "-f",
                                         "framemd5", "-"},
                         &md5),
                 0);
        QStringList hashes;
        for (const QByteArray &line : md5.split('\n')) {
            // framemd5 writes header lines that begin with '#', then one line per frame with six
            // comma-separated fields, which makes five commas. The last field is the hash of the
            // decoded picture.
            if (!line.startsWith('#') && line.count(',') >= 5)
                hashes << QString::fromLatin1(line.split(',').last().trimmed());
        }
        QCOMPARE(hashes.size(), 4);
        // A set drops duplicates, so four distinct entries mean that no two of the four pictures
        // are alike. A frozen picture would leave one.
        QCOMPARE(QSet<QString>(hashes.begin(), hashes.end()).size(), 4);
    }

    // An "append" stream lands in the room's folder under the recordings folder; ffprobe reads
    // it, and a second publish adds to the same file.
    void appendRecorded()
    {
        const QList<FlvTag> source = readFlv(m_clips + "/h264-aac.flv");
        QVERIFY(source.size() > 20);
        const QString file = m_records + "/room5001_5001/5001_Amy~30001.flv";
        // publishNames appends to the same stream name in the same room and may have left this
        // file behind. The durations below assume an empty start; if there is no file, the failed
        // removal does not matter.
        QFile::remove(file);
        double firstDuration = 0;
        // A recorded stream is relayed live as well.
        Peer ben;
        QVERIFY(ben.join(address(room5001), clientRecord(room5001, "Ben~30002")));
        ben.ns->play("5001_Amy~30001", -1);
        QVERIFY(ben.waitFor("NetStream.Play.Start"));
        for (int round = 0; round < 2; ++round) {
            // Each round is a new connection that ends with the round, so the second publish has
            // to pick up a file left by an earlier one.
            Peer amy;
            QVERIFY(amy.join(address(room5001), clientRecord(room5001, "Amy~30001")));
            amy.ns->publish("5001_Amy~30001", "append");
            // Record.Start is awaited before any tag is sent, so the frames are not sent ahead of
            // the recording.
            QVERIFY2(amy.waitFor("NetStream.Record.Start"), qPrintable(amy.codes().join(',')));
            QCOMPARE(stream(room5001.path(), "5001_Amy~30001").value("recording").toString(),
                     QStringLiteral("room5001_5001/5001_Amy~30001.flv"));
            // The tags go out in one burst with their original times, not in real time. The three
            // seconds of media length must therefore come from the time stamps and not from the
            // clock.
            for (const FlvTag &t : source)
                amy.ns->sendTag(t);
            QTRY_VERIFY_WITH_TIMEOUT(
                stream(room5001.path(), "5001_Amy~30001").value("videoFrames").toInt() >= 30, 15000);
            // Ben stays connected over both rounds, so his list adds up. With 100 source tags he
            // needs 98 after the first round and 198 after the second; the slack of two is for the
            // whole run.
            QTRY_VERIFY_WITH_TIMEOUT(ben.tags.size() >= source.size() * (round + 1) - 2, 15000);
            amy.ns->close();
            // The file is probed only after the stream has left the service's list, not while it
            // is still being published.
            QTRY_VERIFY_WITH_TIMEOUT(stream(room5001.path(), "5001_Amy~30001").isEmpty(), 10000);

            QByteArray out;
            QCOMPARE(runTool("ffprobe",
                             {"-v", "error", "-show_entries", "format=duration:stream=codec_name,width",
                              "-of", "json", file},
                             &out),
                     0);
            const QJsonObject probed = QJsonDocument::fromJson(out).object();
            QStringList codecs;
            for (const QJsonValue &v : probed.value("streams").toArray())
                codecs << v.toObject().value("codec_name").toString();
            // The order of streams in ffprobe's output is not what is tested, so the names are
            // sorted to match the alphabetical list.
            codecs.sort();
            QCOMPARE(codecs, QStringList({"aac", "h264"}));
            const double duration = probed.value("format").toObject().value("duration").toString().toDouble();
            if (round == 0) {
                QVERIFY2(duration > 2.5, qPrintable(QString::number(duration)));
                firstDuration = duration;
            } else {
                // With a first duration of 3.0 seconds the second must exceed 5.5. A file that the
                // second publish had overwritten would stay near 3.0 and fail.
                QVERIFY2(duration > firstDuration + 2.5, qPrintable(QString::number(duration)));
            }
        }

        // The recording playback finds it under the class's folder; it takes no publisher.
        MediaClient viewer;
        // This application takes four plain strings as connect arguments instead of the
        // classroom's record, the last one being the text "false" and not a boolean.
        viewer.open("rtmp://" + m_service.mediaHost() + "/kavantplayback/5001_Amy_1",
                    {AmfValue("Amy~30001"), AmfValue(""), AmfValue("student"), AmfValue("false")});
        QCOMPARE(viewer.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        rtmp::NetStream player(&viewer.nc);
        QSignalSpy playStatus(&player, &rtmp::NetStream::netStatus);
        int frames = 0;
        // The comparison adds 1 for a video tag and 0 for anything else, so audio and script tags
        // do not count.
        connect(&player, &rtmp::NetStream::tagReceived, this,
                [&frames](const FlvTag &t) { frames += t.type == FlvTag::Video; });
        // The name is the path below the recordings folder without ".flv", and a start of 0 plays
        // the recording from its beginning.
        player.play("room5001_5001/5001_Amy~30001", 0);
        QTRY_VERIFY_WITH_TIMEOUT(frames > 5, 15000);
        rtmp::NetStream intruder(&viewer.nc);
        QSignalSpy intruderStatus(&intruder, &rtmp::NetStream::netStatus);
        intruder.publish("room5001_5001/5001_Amy~30001", "record");
        QTRY_VERIFY_WITH_TIMEOUT(!intruderStatus.isEmpty(), 10000);
        QCOMPARE(intruderStatus.first().at(0).value<AmfValue>().member(u"code").toString(),
                 QStringLiteral("NetStream.Publish.BadName"));
        // "record" normally replaces an existing file. The size check after the refused publish
        // shows that the recording is still there and has not been emptied.
        QVERIFY(QFileInfo(file).size() > 10000);
    }

    // ffmpeg joins the classroom with an AMF0 connect, where every number is a double: there a
    // whole number stands for an integer, a fraction does not; AMF3 keeps its integer type.
    void amf0ConnectIntegers_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<double>("roomType");
        QTest::addColumn<bool>("accepted");
        // The first column is the object encoding, 0 for AMF0 and 3 for AMF3. The first and last
        // rows send the same value 1.0, so the encoding alone decides between them.
        QTest::newRow("AMF0, whole number") << 0 << 1.0 << true;
        QTest::newRow("AMF0, fraction") << 0 << 1.5 << false;
        QTest::newRow("AMF3, whole number as double") << 3 << 1.0 << false;
    }
    void amf0ConnectIntegers()
    {
        QFETCH(int, encoding);
        QFETCH(double, roomType);
        QFETCH(bool, accepted);
        AmfMembers record = classConnectRecord("5001", "Amy~30001");
        for (auto &m : record) {
            // Every integer member becomes a double, but only roomType takes the row's value. With
            // 1.5 the other members remain whole numbers, so a refusal can be put down to
            // roomType.
            if (m.second.isInteger())
                m.second = AmfValue::number(m.first == "roomType" ? roomType : m.second.toDouble());
        }
        MediaClient client;
        // The encoding has to be set before open(), because the connect command itself is written
        // with it.
        client.nc.setObjectEncoding(encoding);
        client.open(address(room5001), {AmfValue::object(record)});
        QCOMPARE(client.firstCode(), accepted ? QStringLiteral("NetConnection.Connect.Success")
                                              : QStringLiteral("NetConnection.Connect.Rejected"));
    }

    // A participant whose name is a path publishes its recorded stream: the file stays in the
    // room's folder, under a name made of the stream name's harmless characters.
    void hostileNameStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("file");
        // Each slash turns into '_' while dots and '~' stay, so "../../../escape~1" becomes
        // ".._.._.._escape~1" behind the session prefix. In the next row the leading slash gives
        // the second underscore of "5001__tmp_abs~2".
        QTest::newRow("climbing") << "../../../escape~1"
                                  << "5001_.._.._.._escape~1.flv";
        QTest::newRow("absolute") << "/tmp/abs~2"
                                  << "5001__tmp_abs~2.flv";
        QTest::newRow("back-slashes") << "..\\..\\win~3"
                                      << "5001_.._.._win~3.flv";
        QTest::newRow("control characters") << "a\nb\tc~4"
                                            << "5001_a_b_c~4.flv";
        // The character takes three bytes in UTF-8. The expected name keeps 75 of the 300: 5 + 75
        // * 3 = 230 bytes, or 234 with ".flv", which fits the usual limit of 255 bytes for a file
        // name. The "~5" at the end is cut off with the rest.
        QTest::newRow("longer than a file name") << QString(300, QChar(0x4e2d)) + "~5"
                                                 << "5001_" + QString(75, QChar(0x4e2d)) + ".flv";
    }
    void hostileNameStaysInTheFolder()
    {
        QFETCH(QString, user);
        QFETCH(QString, file);
        Peer p;
        QVERIFY(p.join(address(room5001), clientRecord(room5001, user)));
        // The session number plus the full user name is the participant's own recorded name, so
        // the publish is accepted and the test reaches the making of the file name.
        const QString name = "5001_" + user;
        p.ns->publish(name, "append");
        QVERIFY2(p.waitFor("NetStream.Record.Start"), qPrintable(p.codes().join(',')));
        p.ns->sendTag({FlvTag::Video, 0, QByteArray("\x12\x00\x00\x84", 4)});
        p.ns->close();
        QTRY_VERIFY_WITH_TIMEOUT(stream(room5001.path(), name).isEmpty(), 10000);
        QVERIFY2(QFile::exists(m_records + "/room5001_5001/" + file), qPrintable(file));
        // Nothing anywhere else: every file under the test's folder is a clip, a room's recording
        // or a recorded class's event file in the record store.
        static const QRegularExpression eventFile(
            QStringLiteral("^recordings/store/recording4/wb_[A-Za-z0-9]{1,6}/[A-Za-z0-9_]+\\.utf8$"));
        // Names that begin with a dot count as hidden on Unix, and a climbing name could well
        // produce one. Without the Hidden flag the walk would pass over such a file.
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(m_dir.path()).relativeFilePath(it.next());
            if (eventFile.match(path).hasMatch())
                continue;
            QVERIFY2(path.startsWith("clips/") || path.startsWith("recordings/room5001_5001/"),
                     qPrintable(path));
            // The depth is checked as well as the prefix: "clips/h264-aac.flv" has one slash and
            // "recordings/room5001_5001/name.flv" has two. A stream name that had created a
            // subfolder would show up as a third.
            QCOMPARE(path.count('/'), path.startsWith("clips/") ? 1 : 2);
        }
    }
};

// Runs the tests under a QCoreApplication, which gives the sockets and processes their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestKavantMedia)
#include "tst_kavantmedia.moc"
