// Tile streams over real sockets against nginx-rtmp: what ffmpeg publishes in each codec is
// decoded and shown by a tile (the burned-in frame counter read back from the tile's picture
// moves) and its sound reaches the output device of a private PulseAudio; what the own tile
// publishes is decoded by ffprobe and ffmpeg, from nginx-rtmp and from the local service's
// classroom (codecs, size, rate, sound, silence while muted); hostile participants' streams
// beside a good one cost their own tiles only: the good tile keeps its frame rate, the
// interface thread never stalls, and the memory comes back when they end.
#include "../service/MediaPeer.h"
#include "CraftedMedia.h"
#include "FakeShell.h"
#include "LocalService.h"
#include "NginxRtmp.h"
#include "PulseAudioSession.h"
#include "ProcessFigures.h"

#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/AudioPlayer.h"
#include "features/media/FrameSource.h"
#include "features/media/MediaController.h"
#include "features/media/MediaDevices.h"
#include "features/media/TileStream.h"
#include "features/media/codec/CounterPicture.h"
#include "features/media/codec/FlvMediaDecoder.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/SharedObject.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

int g_mediaWarnings = 0;
QStringList g_mediaLines;
QtMessageHandler g_previous = nullptr;

void countMediaWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "lumora.media") {
        ++g_mediaWarnings;
        g_mediaLines << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

// Runs a program to its end on the event loop (the loop keeps serving the streams meanwhile).
QByteArray runToEnd(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return {};
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        out += p.readAll();
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
    return out + p.readAll();
}

} // namespace

class TestMediaStreams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void playsWhatFfmpegPublishes_data();
    void playsWhatFfmpegPublishes();
    void undecodableStreamShowsPlaceholder();
    void publishesCameraAndMicrophone_data();
    void publishesCameraAndMicrophone();
    void leavingParticipantIsSilenced();
    void publishedSizeFollowsWindow_data();
    void publishedSizeFollowsWindow();
    void hostileStreamsCostOnlyTheirTiles();

private:
    std::unique_ptr<rtmp::NetConnection> connectToLive();
    std::unique_ptr<rtmp::NetConnection> joinRoom(const QString &user);
    VideoDisplay *playerTile(rtmp::NetConnection *nc, const QString &name);

    NginxRtmp m_nginx;
    PulseAudioSession m_pulse;
    LocalService m_service;
};

void TestMediaStreams::initTestCase()
{
    QString why;
    if (!NginxRtmp::available(&why) || !PulseAudioSession::available(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_pulse.start(&why), qPrintable(why));
    QVERIFY2(m_nginx.start(&why), qPrintable(why));
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    g_previous = qInstallMessageHandler(countMediaWarnings);
    // The tiles' placeholders come from the bundle: the one text these tests read.
    KavantModelLocator::getInstance()->bundle =
        QJsonObject{{QStringLiteral("lblVideoUnavailable"), QStringLiteral("video cannot be shown")}};
}

void TestMediaStreams::cleanupTestCase()
{
    qInstallMessageHandler(g_previous);
    m_nginx.stop();
    m_pulse.stop();
}

std::unique_ptr<rtmp::NetConnection> TestMediaStreams::connectToLive()
{
    auto nc = std::make_unique<rtmp::NetConnection>();
    QSignalSpy status(nc.get(), &rtmp::NetConnection::netStatus);
    nc->connect(m_nginx.url(QStringLiteral("live")));
    if (!status.wait(10000))
        return {};
    if (status.first().first().value<rtmp::AmfValue>().member("code").toString() !=
        QLatin1String("NetConnection.Connect.Success"))
        return {};
    return nc;
}

// A participant of the local service's room 5001.
std::unique_ptr<rtmp::NetConnection> TestMediaStreams::joinRoom(const QString &user)
{
    auto nc = std::make_unique<rtmp::NetConnection>();
    rtmp::AmfMembers record = classConnectRecord(QStringLiteral("5001"), user);
    setMember(&record, QStringLiteral("userSn"), rtmp::AmfValue(user.section(u'~', 1)));
    setMember(&record, QStringLiteral("camera"), rtmp::AmfValue(QStringLiteral("true")));
    QSignalSpy up(nc.get(), &rtmp::NetConnection::netStatus);
    nc->connect(QStringLiteral("rtmp://") + m_service.mediaHost() + QStringLiteral("/kavant/room5001_5001"),
                {rtmp::AmfValue::object(record)});
    if (!up.wait(10000) || up.first().first().value<rtmp::AmfValue>().member("code").toString() !=
                               QLatin1String("NetConnection.Connect.Success"))
        return {};
    return nc;
}

VideoDisplay *TestMediaStreams::playerTile(rtmp::NetConnection *nc, const QString &name)
{
    auto *tile = new VideoDisplay;
    tile->nc = nc;
    tile->userName = name;
    tile->displayName = name;
    tile->publishName = name;
    tile->hasCamera = true;
    tile->resize(158, 135);
    tile->connect();
    new TileStream(tile, nc, nullptr, nullptr, 0);
    tile->show();
    return tile;
}

void TestMediaStreams::playsWhatFfmpegPublishes_data()
{
    QTest::addColumn<QStringList>("codecArgs");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    const QStringList nelly{QStringLiteral("-c:a"),  QStringLiteral("nellymoser"), QStringLiteral("-ar"),
                            QStringLiteral("22050"), QStringLiteral("-ac"),        QStringLiteral("1")};
    const QStringList flv1{QStringLiteral("-c:v"), QStringLiteral("flv"), QStringLiteral("-g"),
                           QStringLiteral("10")};
    const QStringList h264{QStringLiteral("-c:v"),     QStringLiteral("libx264"),
                           QStringLiteral("-preset"),  QStringLiteral("ultrafast"),
                           QStringLiteral("-tune"),    QStringLiteral("zerolatency"),
                           QStringLiteral("-g"),       QStringLiteral("10"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    QTest::newRow("sorenson+nellymoser") << flv1 + nelly << "flv1"
                                         << "nellymoser";
    QTest::newRow("sorenson+speex") << flv1 + QStringList{QStringLiteral("-c:a"), QStringLiteral("libspeex"),
                                                          QStringLiteral("-ar"),  QStringLiteral("16000"),
                                                          QStringLiteral("-ac"),  QStringLiteral("1")}
                                    << "flv1"
                                    << "speex";
    QTest::newRow("h264+aac") << h264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                    QStringLiteral("-ar"), QStringLiteral("44100")}
                              << "h264"
                              << "aac";
    QTest::newRow("h264+mp3") << h264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                                    QStringLiteral("-ar"), QStringLiteral("44100")}
                              << "h264"
                              << "mp3";
}

void TestMediaStreams::playsWhatFfmpegPublishes()
{
    QFETCH(QStringList, codecArgs);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    auto nc = connectToLive();
    QVERIFY(nc);
    const QString name =
        QStringLiteral("cam_") + QString::fromLatin1(QTest::currentDataTag()).replace(u'+', u'_');
    QPointer<VideoDisplay> tile = playerTile(nc.get(), name);
    TileStream *stream = tile->findChild<TileStream *>();
    QVERIFY(stream);

    // Counter pictures on ffmpeg's standard input, paced by ffmpeg (-re), with a tone.
    constexpr int W = 176, H = 144, Frames = 400;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
                             QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                             QStringLiteral("-s"), QStringLiteral("%1x%2").arg(W).arg(H),
                             QStringLiteral("-r"), QStringLiteral("25"), QStringLiteral("-i"),
                             QStringLiteral("-"), QStringLiteral("-re"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=440:sample_rate=44100")} +
                     codecArgs +
                     QStringList{QStringLiteral("-shortest"), QStringLiteral("-f"), QStringLiteral("flv"),
                                 m_nginx.url(QStringLiteral("live/") + name)});
    QVERIFY(ffmpeg.waitForStarted(5000));
    for (int i = 0; i < Frames; ++i) {
        const QImage picture = CounterPicture::draw(W, H, quint32(i));
        ffmpeg.write(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes());
    }
    ffmpeg.closeWriteChannel();

    QTRY_VERIFY_WITH_TIMEOUT(CounterPicture::read(tile->video()->picture()) >= 0, 30000);
    const qint64 first = CounterPicture::read(tile->video()->picture());
    QTRY_VERIFY_WITH_TIMEOUT(CounterPicture::read(tile->video()->picture()) > first, 30000);
    // The tile shows the picture in its whole box with its aspect, made at that size by the
    // decoder; the counter is read back from what the tile painted.
    VideoSurface *surface = tile->video();
    const QRect box = surface->pictureRect();
    QVERIFY(box.width() == surface->width() || box.height() == surface->height());
    QCOMPARE(box.size(), QSize(W, H).scaled(surface->size(), Qt::KeepAspectRatio));
    QCOMPARE(surface->picture().size(), box.size());
    QVERIFY(CounterPicture::read(surface->grab(box).toImage()) > first);
    QCOMPARE(stream->decoder()->videoCodecName(), videoCodec);
    QCOMPARE(stream->decoder()->audioCodecName(), audioCodec);
    // The sound reaches the output device: our stream is a sink input of the null sink.
    QTRY_VERIFY_WITH_TIMEOUT(stream->audio()->bytesWritten() > 0, 20000);
    QVERIFY(tile->streamInfo.videoBytes > 0 && tile->streamInfo.audioBytes > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_pulse.list(QStringLiteral("sink-inputs")).size(), 1, 20000);

    // The participant leaves: the tile closes and goes, and with it the sound.
    tile->close();
    delete tile;
    QTRY_COMPARE_WITH_TIMEOUT(m_pulse.list(QStringLiteral("sink-inputs")).size(), 0, 20000);
    ffmpeg.kill();
    ffmpeg.waitForFinished(5000);
}

void TestMediaStreams::undecodableStreamShowsPlaceholder()
{
    auto publisherNc = connectToLive();
    auto playerNc = connectToLive();
    QVERIFY(publisherNc && playerNc);
    const QString name = QStringLiteral("strange");
    QPointer<VideoDisplay> tile = playerTile(playerNc.get(), name);

    rtmp::NetStream publisher(publisherNc.get());
    QSignalSpy started(&publisher, &rtmp::NetStream::netStatus);
    publisher.publish(name);
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
    const int before = g_mediaWarnings;
    // A key frame of a codec id no player knows (12), garbage H.264 and a Speex tag of noise.
    for (quint32 i = 0; i < 30; ++i) {
        rtmp::FlvTag video{rtmp::FlvTag::Video, i * 40, QByteArray("\x1c", 1) + QByteArray(200, char(i))};
        publisher.sendTag(video);
        rtmp::FlvTag audio{rtmp::FlvTag::Audio, i * 40, QByteArray("\xb6", 1) + QByteArray(60, char(i * 7))};
        publisher.sendTag(audio);
    }
    QTRY_COMPARE_WITH_TIMEOUT(tile->video()->placeholder(), QStringLiteral("video cannot be shown"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(g_mediaWarnings > before, 10000);
    QVERIFY(tile->video()->picture().isNull());
    delete tile;
}

void TestMediaStreams::publishesCameraAndMicrophone_data()
{
    QTest::addColumn<QString>("server"); // "nginx", or "local": the local service's classroom
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("user");
    QTest::newRow("nginx, nellymoser") << "nginx" << int(FlvAudioEncoder::Codec::Nellymoser) << "nellymoser"
                                       << "own_nellymoser";
    QTest::newRow("nginx, speex") << "nginx" << int(FlvAudioEncoder::Codec::Speex) << "speex"
                                  << "own_speex";
    QTest::newRow("local service, nellymoser") << "local" << int(FlvAudioEncoder::Codec::Nellymoser)
                                               << "nellymoser" << "Amy~30001";
    QTest::newRow("local service, speex") << "local" << int(FlvAudioEncoder::Codec::Speex) << "speex"
                                          << "Cat~30003";
}

void TestMediaStreams::publishesCameraAndMicrophone()
{
    QFETCH(QString, server);
    QFETCH(int, codec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, user);
    const bool local = server == QLatin1String("local");
    // The local service's room 5001: our client joins as a participant, ffprobe and ffmpeg play
    // as another one.
    const QString roomApp = QStringLiteral("kavant/room5001_5001");
    std::unique_ptr<rtmp::NetConnection> nc;
    if (local) {
        nc = std::make_unique<rtmp::NetConnection>();
        rtmp::AmfMembers record = classConnectRecord(QStringLiteral("5001"), user);
        setMember(&record, QStringLiteral("userSn"), rtmp::AmfValue(user.section(u'~', 1)));
        setMember(&record, QStringLiteral("camera"), rtmp::AmfValue(QStringLiteral("true")));
        QSignalSpy up(nc.get(), &rtmp::NetConnection::netStatus);
        nc->connect(QStringLiteral("rtmp://") + m_service.mediaHost() + QLatin1Char('/') + roomApp,
                    {rtmp::AmfValue::object(record)});
        QVERIFY(up.wait(10000));
        QCOMPARE(up.first().first().value<rtmp::AmfValue>().member("code").toString(),
                 QStringLiteral("NetConnection.Connect.Success"));
    } else {
        nc = connectToLive();
    }
    QVERIFY(nc);
    const QString name = user;
    MediaCamera camera(new SyntheticCamera);
    camera.setMode(320, 240, 15);
    camera.setQuality(0, 80);
    camera.setKeyFrameInterval(15);
    MediaMicrophone microphone(new ToneSource(440));
    microphone.setCodec(FlvAudioEncoder::Codec(codec));
    microphone.setGain(50);

    auto *tile = new VideoDisplay;
    tile->nc = nc.get();
    tile->userName = name;
    tile->displayName = name;
    tile->isSender = true;
    tile->hasCamera = true;
    tile->connect();
    QCOMPARE(tile->publishMode(), QStringLiteral("live"));
    auto *stream = new TileStream(tile, nc.get(), &camera, &microphone, 0);
    QSignalSpy status(stream, &TileStream::statusCode);
    QTRY_VERIFY_WITH_TIMEOUT(status.contains(QVariantList{QStringLiteral("NetStream.Publish.Start")}), 10000);
    // The own tile previews the camera.
    QTRY_VERIFY_WITH_TIMEOUT(CounterPicture::read(tile->video()->picture()) >= 0, 10000);

    QString url = m_nginx.url(QStringLiteral("live/") + name);
    QStringList player; // the options that make ffmpeg a player of the stream
    if (local) {
        url = QStringLiteral("rtmp://") + m_service.mediaHost() + QLatin1Char('/') + roomApp;
        player = QStringList{QStringLiteral("-rtmp_live"),   QStringLiteral("live"),
                             QStringLiteral("-rtmp_app"),    roomApp,
                             QStringLiteral("-rtmp_playpath"), name,
                             QStringLiteral("-rtmp_conn"),
                             QStringLiteral("O:1 NS:sessionSn:5001 NS:userSn:30002 NN:userType:1 NS:auth:0 "
                                            "NS:userName:Ben~30002 NS:password: NS:role:student NS:camera:true "
                                            "NS:recordStatus:1 NB:liveDelay:0 NN:roomType:1 NN:closeType:0 "
                                            "NN:clockStartMin:0 NS:sessionRoomId:room5001 NS:compStatus:quenda "
                                            "NS:rating:0.0 NN:commProcMode:1 NS:cname:guest NB:lobbySession:0 "
                                            "NS:streamFileFormatPrefix: NS:streamFileFormat: NS:protocol:rtmp O:0")};
    }
    const QByteArray probe = runToEnd(
        QStringLiteral("ffprobe"),
        QStringList{QStringLiteral("-v"), QStringLiteral("error")} + player +
            QStringList{QStringLiteral("-show_entries"),
                        QStringLiteral("stream=codec_type,codec_name,width,height,sample_rate,avg_frame_rate,"
                                       "nb_read_frames"),
                        QStringLiteral("-count_frames"), QStringLiteral("-read_intervals"),
                        QStringLiteral("%+3"), QStringLiteral("-of"), QStringLiteral("json"), url});
    const QJsonArray streams =
        QJsonDocument::fromJson(probe.mid(probe.indexOf('{'))).object()[u"streams"].toArray();
    QString videoName, audioName;
    int width = 0, height = 0, videoFrames = 0, audioFrames = 0;
    double rate = 0;
    for (const QJsonValue &s : streams) {
        const QJsonObject o = s.toObject();
        if (o[u"codec_type"].toString() == QLatin1String("video")) {
            videoName = o[u"codec_name"].toString();
            width = o[u"width"].toInt();
            height = o[u"height"].toInt();
            videoFrames = o[u"nb_read_frames"].toString().toInt();
            const QStringList r = o[u"avg_frame_rate"].toString().split(u'/');
            if (r.size() == 2 && r.at(1).toDouble() > 0)
                rate = r.at(0).toDouble() / r.at(1).toDouble();
        } else if (o[u"codec_type"].toString() == QLatin1String("audio")) {
            audioName = o[u"codec_name"].toString();
            audioFrames = o[u"nb_read_frames"].toString().toInt();
        }
    }
    QVERIFY2(!streams.isEmpty(), probe.constData());
    QCOMPARE(videoName, QStringLiteral("flv1"));
    QCOMPARE(width, 320);
    QCOMPARE(height, 240);
    // The capture rate, as the stream's time stamps give it.
    QVERIFY2(rate >= 12 && rate <= 16, qPrintable(QString::number(rate)));
    QVERIFY2(videoFrames >= 20, qPrintable(QString::number(videoFrames)));
    QCOMPARE(audioName, audioCodec);
    QVERIFY2(audioFrames >= 20, qPrintable(QString::number(audioFrames)));

    auto maxVolume = [&] {
        const QByteArray out = runToEnd(
            QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-hide_banner")} + player +
                QStringList{QStringLiteral("-i"), url, QStringLiteral("-t"), QStringLiteral("3"),
                            QStringLiteral("-vn"), QStringLiteral("-af"), QStringLiteral("volumedetect"),
                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        const auto m =
            QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+) dB")).match(QString::fromUtf8(out));
        return m.hasMatch() ? m.captured(1).toDouble() : 1.0;
    };
    const double open = maxVolume();
    QVERIFY2(open > -20 && open <= 0, qPrintable(QString::number(open)));
    microphone.setGain(0); // muted: the stream goes on, with silence
    const double muted = maxVolume();
    QVERIFY2(muted < -60, qPrintable(QString::number(muted)));

    // The figures the server's statistics request reads: what was sent, by kind, and its rates.
    const VideoDisplay::StreamInfo &info = tile->streamInfo;
    QVERIFY(info.videoBytes > 0 && info.audioBytes > 0);
    QCOMPARE(info.byteCount, info.videoBytes + info.audioBytes + info.dataBytes);
    QVERIFY(info.videoBytesPerSecond > 0 && info.currentBytesPerSecond >= info.videoBytesPerSecond);

    tile->close();
    QTRY_VERIFY(!camera.source()->isActive());
    delete tile;
}

// Through the classroom: a participant's slot brings a tile that plays their sound; the slot's
// deletion ends the sound on the output device.
void TestMediaStreams::leavingParticipantIsSilenced()
{
    auto nc = connectToLive();
    QVERIFY(nc);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeSoundSource = [](int) { return new ToneSource; };
    classroom.nc = nc.get();
    classroom.allVideoEnabled = true;
    classroom.loggedInSuccessUserName = QStringLiteral("Amy~1");

    const QString name = QStringLiteral("Ben~2");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=330:sample_rate=22050:duration=60"), QStringLiteral("-c:a"),
                  QStringLiteral("nellymoser"), QStringLiteral("-ac"), QStringLiteral("1"),
                  QStringLiteral("-f"), QStringLiteral("flv"), m_nginx.url(QStringLiteral("live/") + name)});
    QVERIFY(ffmpeg.waitForStarted(5000));

    rtmp::SharedObject users(QStringLiteral("users_so"));
    users.setSender([](const rtmp::SharedObjectMessage &) {});
    users.join();
    users.handleMessage({users.name(), 1, false, {{rtmp::SharedObjectEvent::UseSuccess, {}, {}, {}}}});
    const rtmp::AmfValue slot =
        rtmp::AmfValue::object({{QStringLiteral("role"), rtmp::AmfValue(QStringLiteral("student"))},
                                {QStringLiteral("camera"), rtmp::AmfValue(QStringLiteral("true"))}});
    users.handleMessage({users.name(), 2, false, {{rtmp::SharedObjectEvent::Change, name, slot, {}}}});
    classroom.participants().userSyncHandler(users, {{QStringLiteral("change"), name, {}, false}});
    VideoDisplay *tile = classroom.participants().tileWebconf()->tile(name);
    QVERIFY(tile);
    TileStream *stream = TileStream::streamOf(tile);
    QVERIFY(stream);
    QTRY_VERIFY_WITH_TIMEOUT(stream->audio()->bytesWritten() > 0, 20000);
    QVERIFY(tile->streamInfo.audioBytes > 0); // counted as it is received
    QTRY_COMPARE_WITH_TIMEOUT(m_pulse.list(QStringLiteral("sink-inputs")).size(), 1, 20000);

    users.handleMessage({users.name(), 3, false, {{rtmp::SharedObjectEvent::Remove, name, {}, {}}}});
    classroom.participants().userSyncHandler(users, {{QStringLiteral("delete"), name, slot, true}});
    QVERIFY(!classroom.participants().tileWebconf()->tile(name));
    // Gone at once, before the tile itself is deleted.
    QCOMPARE(m_pulse.list(QStringLiteral("sink-inputs")).size(), 0);
    classroom.nc = nullptr;
    ffmpeg.kill();
    ffmpeg.waitForFinished(5000);
}

// The window-size answer of the class set-up retunes the member's camera: ffprobe reads the
// picture size and rate of what the own tile then publishes.
void TestMediaStreams::publishedSizeFollowsWindow_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("rate");
    QTest::newRow("640 by 480: 3 a second") << "640|480" << 640 << 480 << 3.0;
    QTest::newRow("320 by 240: 5 a second") << "320|240" << 320 << 240 << 5.0;
}

void TestMediaStreams::publishedSizeFollowsWindow()
{
    QFETCH(QString, reply);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, rate);
    auto nc = connectToLive();
    QVERIFY(nc);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeFrameSource = [] { return static_cast<FrameSource *>(new SyntheticCamera); };
    classroom.videoBandwidth = 0; // no cap: every picture goes out
    media.devices().initCamera();
    classroom.nc = nc.get();
    const QString name = QStringLiteral("window_") + QString::number(width);
    classroom.loggedInSuccessUserName = name;
    auto *tile = new VideoDisplay;
    tile->nc = nc.get();
    tile->userName = tile->displayName = tile->publishName = name;
    tile->isSender = tile->hasCamera = true;
    qRegisterMetaType<VideoDisplay *>();
    QSignalSpy status(&media, &MediaController::streamStatus);
    Q_EMIT classroom.tileCreated(tile);
    tile->connect();
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(status.begin(), status.end(),
                                         [](const QList<QVariant> &s) {
                                             return s.at(1).toString() == u"NetStream.Publish.Start";
                                         }),
                             10000);
    classroom.setUp().videoWinSizeCallResult(reply);

    const QByteArray probe = runToEnd(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QStringLiteral("v"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=width,height,avg_frame_rate,nb_read_frames"), QStringLiteral("-count_frames"),
         QStringLiteral("-read_intervals"), QStringLiteral("%+4"), QStringLiteral("-of"),
         QStringLiteral("json"), m_nginx.url(QStringLiteral("live/") + name)});
    const QJsonArray streams =
        QJsonDocument::fromJson(probe.mid(probe.indexOf('{'))).object()[u"streams"].toArray();
    QVERIFY2(streams.size() == 1, probe.constData());
    const QJsonObject video = streams.first().toObject();
    QCOMPARE(video[u"width"].toInt(), width);
    QCOMPARE(video[u"height"].toInt(), height);
    const QStringList r = video[u"avg_frame_rate"].toString().split(u'/');
    const double measured =
        r.size() == 2 && r.at(1).toDouble() > 0 ? r.at(0).toDouble() / r.at(1).toDouble() : 0;
    QVERIFY2(qAbs(measured - rate) <= 0.6, qPrintable(QString::number(measured)));
    tile->close();
    delete tile;
    classroom.nc = nullptr;
}

// Beside a good participant, one publishes Sorenson pictures of 320x240 whose headers say
// 4095x4095, another real H.264 at 4096x4096, through the local service's classroom.
void TestMediaStreams::hostileStreamsCostOnlyTheirTiles()
{
    constexpr int Fps = 15, Seconds = 8;
    FlvVideoEncoder encoder;
    QVERIFY(encoder.configure(320, 240, Fps, 80, Fps));
    QList<rtmp::FlvTag> good;
    for (int i = 0; i < Fps * Seconds; ++i)
        good += encoder.encode(CounterPicture::draw(320, 240, quint32(i)), quint32(i * 1000 / Fps));
    const QList<rtmp::FlvTag> lying = crafted::withSorensonSize(
        crafted::pattern(QStringLiteral("flv"), 320, 240, Fps, Seconds), 4095, 4095);
    // About 300 KB for its 2 s, looped.
    const QList<rtmp::FlvTag> huge = crafted::pattern(QStringLiteral("libx264"), 4096, 4096, 10, 2,
                                                      {QStringLiteral("-crf"), QStringLiteral("40")});
    QVERIFY(!lying.isEmpty() && !huge.isEmpty());
    qint64 lyingBytes = 0;
    for (const rtmp::FlvTag &t : lying)
        lyingBytes += t.data.size();
    QVERIFY2(lyingBytes > 100000, qPrintable(QString::number(lyingBytes)));

    const QStringList users{QStringLiteral("Dan~30004"), QStringLiteral("Eve~30005"),
                            QStringLiteral("Fay~30006")};
    auto player = joinRoom(QStringLiteral("Gus~30007"));
    QVERIFY(player);
    const qint64 memoryBefore = figures::residentBytes();
    QList<QPointer<VideoDisplay>> tiles;
    for (const QString &user : users)
        tiles << playerTile(player.get(), user);
    const int threadsBefore = StreamDecodeWorker::runningThreads();

    std::vector<std::unique_ptr<rtmp::NetConnection>> publisherNcs;
    std::vector<std::unique_ptr<rtmp::NetStream>> publishers;
    std::vector<crafted::PacedPublisher> paced;
    const QList<QList<rtmp::FlvTag>> streams{good, lying, huge};
    for (int i = 0; i < users.size(); ++i) {
        publisherNcs.push_back(joinRoom(users.at(i)));
        QVERIFY(publisherNcs.back());
        publishers.push_back(std::make_unique<rtmp::NetStream>(publisherNcs.back().get()));
        QSignalSpy started(publishers.back().get(), &rtmp::NetStream::netStatus);
        publishers.back()->publish(users.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
        paced.emplace_back(publishers.back().get(), streams.at(i));
    }
    QElapsedTimer clock;
    clock.start();
    for (crafted::PacedPublisher &p : paced)
        p.start(0);
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, &pace, [&] {
        for (crafted::PacedPublisher &p : paced)
            p.sendDue(clock.elapsed());
    });
    pace.start(5);
    const int linesBefore = g_mediaLines.size();

    // The good tile shows its pictures; from then on the interface thread is watched.
    VideoSurface *goodSurface = tiles.at(0)->video();
    QTRY_VERIFY_WITH_TIMEOUT(CounterPicture::read(goodSurface->picture()) >= 0, 20000);
    QSet<qint64> counters;
    QObject::connect(goodSurface, &VideoSurface::pictureShown, &pace,
                     [&] { counters.insert(CounterPicture::read(goodSurface->picture())); });
    // The gaps between ticks of a 1 ms timer: on the wall clock, and in the interface thread's
    // own processor time (what it spent working between two ticks, without the time a loaded
    // machine gives to other processes).
    qint64 largestGap = 0, largestBusy = 0, cpuAtTick = 0;
    QElapsedTimer sinceTick;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const qint64 cpu = figures::threadCpuNs();
        if (sinceTick.isValid()) {
            largestGap = qMax(largestGap, sinceTick.nsecsElapsed());
            largestBusy = qMax(largestBusy, cpu - cpuAtTick);
        }
        cpuAtTick = cpu;
        sinceTick.start();
    });
    watch.start(1);
    constexpr int WatchMs = 5000;
    QTest::qWait(WatchMs);
    watch.stop();

    const int shown = int(counters.size());
    qInfo("good tile: %d pictures in %d ms; interface thread: largest gap %.1f ms, longest work %.1f ms",
          shown, WatchMs, double(largestGap) / 1e6, double(largestBusy) / 1e6);
    QVERIFY2(shown >= Fps * WatchMs / 1000 * 8 / 10,
             qPrintable(QStringLiteral("%1 pictures of the good tile in %2 ms").arg(shown).arg(WatchMs)));
    QVERIFY2(largestBusy <= 16000000,
             qPrintable(QStringLiteral("the interface thread worked %1 ms at a stretch").arg(double(largestBusy) / 1e6)));
    // On the wall clock the shared machine's other processes count too; a blocking wait or a
    // decode on this thread would take far longer.
    QVERIFY2(largestGap <= 100000000,
             qPrintable(QStringLiteral("the interface thread stalled %1 ms").arg(double(largestGap) / 1e6)));
    // The hostile tiles show their placeholder, with one line each.
    for (int i = 1; i < users.size(); ++i) {
        QCOMPARE(tiles.at(i)->video()->placeholder(), QStringLiteral("video cannot be shown"));
        QVERIFY(tiles.at(i)->video()->picture().isNull());
        const QStringList lines = g_mediaLines.mid(linesBefore).filter(users.at(i));
        QVERIFY2(lines.size() == 1, qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.first().contains(QStringLiteral("refused")), qPrintable(lines.first()));
    }

    // The streams end: their tiles go, their threads end and the memory comes back.
    pace.stop();
    for (QPointer<VideoDisplay> &tile : tiles) {
        tile->close();
        delete tile;
    }
    publishers.clear();
    QTRY_COMPARE_WITH_TIMEOUT(StreamDecodeWorker::runningThreads(), threadsBefore - 3, 10000);
    const qint64 memoryAfter = figures::residentBytes();
    qInfo("resident memory: %lld MB before the streams, %lld MB after", memoryBefore >> 20,
          memoryAfter >> 20);
    QVERIFY2(memoryAfter - memoryBefore < 40 * 1024 * 1024,
             qPrintable(
                 QStringLiteral("%1 MB before, %2 MB after").arg(memoryBefore >> 20).arg(memoryAfter >> 20)));
}

QTEST_MAIN(TestMediaStreams)
#include "tst_mediastreams.moc"
