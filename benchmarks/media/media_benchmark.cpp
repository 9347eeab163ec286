// Three figures of the classroom media.
// 1. Glass to glass across processes: a publisher process takes the member's camera as the app
//    does (the platform's camera list, where this machine has only the synthetic camera, whose
//    pictures carry their counter as blocks) at the class's default capture settings and
//    publishes it from its own tile into the local service's class, with the microphone's sound
//    (a steady tone, so the sound flows all along as a speaker's does); a player process shows
//    the stream in a tile on screen at the app's default buffer. The clock starts when the camera
//    hands the picture out and stops when the player's tile has painted it: the counter is read
//    back from the window's backing store once the paint has reached it. Both stamps are on the
//    machine's monotonic clock.
// 2. CPU of decoding and showing a 640x480 main video at 25 fps and six 158x134 tiles (Sorenson
//    H.263 with Nellymoser, as the clients publish), each file decoded into a tile on screen and
//    painted there; against "ffmpeg -threads 1 -benchmark -i FILE -f null -" run once per file,
//    taking the CPU ffmpeg itself reports for its decoding (its "bench:" line).
// 3. A good participant beside hostile ones: a 320x240 Sorenson stream at 15 fps played by one
//    tile while two more tiles play a Sorenson stream whose picture headers say 4095x4095 and
//    real H.264 at 4096x4096, all through nginx-rtmp; against the good stream played alone. The
//    clock starts at the good tile's first picture and runs 5 s: the good tile's distinct
//    pictures, and the interface thread's largest gap between ticks of a 1 ms timer (wall clock)
//    and longest stretch of work (its own processor time between two ticks). The memory is
//    read before the hostile tiles are made and after their streams end.
#include "../../tests/features/CraftedMedia.h"
#include "ProcessFigures.h"
#include "../common/TargetLines.h"
#include "NginxRtmp.h"
#include "../common/LocalServiceProcess.h"
#include "../common/StudentRecord.h"

#include "core/state/BandwidthState.h"
#include "features/media/CameraList.h"
#include "features/media/MediaDevices.h"
#include "features/media/SoundSource.h"
#include "features/media/TileStream.h"
#include "features/media/TileStreams.h"
#include "features/media/codec/CounterPicture.h"
#include "features/media/codec/FlvMediaDecoder.h"
#include "features/media/codec/StreamDecodeWorker.h"
#include "rtmp/FlvReader.h"
#include "rtmp/NetConnection.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QApplication>
#include <QBackingStore>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Turns the event loop, asleep while nothing happens as the app's loop is, until done() holds
// (looked at every 10 ms) or ms have passed.
bool runUntil(const std::function<bool()> &done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(10);
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

bool connectTo(rtmp::NetConnection &nc, const QString &url)
{
    bool done = false, ok = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, [&](const rtmp::AmfValue &info) {
        done = true;
        ok = info.member("code").toString() == QLatin1String("NetConnection.Connect.Success");
    });
    nc.connect(url);
    runUntil([&] { return done; }, 10000);
    return ok;
}

// --- 1. Glass to glass, across processes through the local service.

const QString PublisherName = QStringLiteral("Camera~30001");
const QString ViewerName = QStringLiteral("Viewer~30002");

// The machine's monotonic clock, which every process reads alike, in nanoseconds.
qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void printLine(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

// A participant of the local service's class 5001 that answers the service's pings.
bool enterClass(rtmp::NetConnection &nc, rtmp::ClientCallTable &calls, const QString &address, const QString &name,
                const QString &sn)
{
    calls.add(QStringLiteral("pingFromSvr"), rtmp::ClientCallTable::AnyCount,
              [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(true); });
    nc.setClient(&calls);
    bool done = false, ok = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, &nc, [&](const rtmp::AmfValue &info) {
        done = true;
        ok = info.member(u"code").toString() == QLatin1String("NetConnection.Connect.Success");
    });
    nc.connect(address, {studentConnectRecord(name, sn)});
    runUntil([&] { return done; }, 10000);
    QObject::disconnect(&nc, &rtmp::NetConnection::netStatus, nullptr, nullptr);
    return ok;
}

// The publishing process: the member's camera as the app takes it (the platform's camera list,
// where this machine has only the synthetic camera) at the class's default capture settings,
// previewed in the own tile and published by it. Every picture's counter and the moment it
// leaves the camera go to standard output.
int runPublisher(const QString &address, int seconds)
{
    rtmp::ClientCallTable calls;
    rtmp::NetConnection nc;
    if (!enterClass(nc, calls, address, PublisherName, QStringLiteral("30001"))) {
        printLine("FAILED the publisher could not enter the class\n");
        return 1;
    }
    FrameSource *source = CameraList::platformCameras().takeBackCamera();
    if (!source) {
        printLine("FAILED no camera\n");
        return 1;
    }
    // Connected before the camera's own users, so the stamp is taken as the picture leaves the
    // source, before the preview and the encoder see it.
    QObject::connect(source, &FrameSource::frameReady, [](const QImage &picture) {
        const qint64 at = monotonicNs();
        const qint64 counter = CounterPicture::read(picture);
        if (counter >= 0)
            printLine("CAPTURED %lld %lld\n", counter, at);
    });
    MediaCamera camera(source);
    const BandwidthState defaults;
    camera.setMotionLevel(100);
    camera.setQuality(int(defaults.videoBandwidth), int(defaults.videoQuality));
    camera.setMode(int(defaults.videoWinWidth), int(defaults.videoWinHeight), int(defaults.sendVideoFPS));
    camera.setKeyFrameInterval(int(defaults.keyFrameInterval));
    // The sound flows beside the pictures, as a speaking member's does.
    ToneSource tone;
    MediaMicrophone microphone(&tone);
    VideoDisplay own;
    own.nc = &nc;
    own.userName = own.displayName = own.publishName = PublisherName;
    own.isSender = own.hasCamera = true;
    own.setPictureSize(QSize(camera.width(), camera.height()));
    own.connect();
    new TileStream(&own, &nc, &camera, &microphone, 0);
    own.show();
    printLine("PUBLISHING %s %dx%d at %d fps, quality %d, %d bytes/s, key frame every %d; sound: %s\n",
              qPrintable(source->name()), camera.width(), camera.height(), camera.fps(), camera.quality(),
              camera.bandwidth(), camera.keyFrameInterval(), qPrintable(microphone.name()));
    runFor(seconds * 1000);
    own.close();
    return 0;
}

// What the tile's window holds under the surface's picture box after a paint: the window's
// backing store, which the offscreen platform keeps as an image as a screen's would be.
QImage paintedPicture(VideoSurface *surface)
{
    QWidget *window = surface->window();
    QBackingStore *store = window->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const QImage &image = *static_cast<QImage *>(device);
    const qreal dpr = image.devicePixelRatio();
    const QRect box(surface->mapTo(window, surface->pictureRect().topLeft()), surface->pictureRect().size());
    return image.copy(QRect(QPoint(qRound(box.left() * dpr), qRound(box.top() * dpr)),
                            QSize(qRound(box.width() * dpr), qRound(box.height() * dpr))));
}

// Reads the counter back from the backing store once each paint of the surface has reached it
// (the paint and the window's flush have run), and prints each new counter with that moment.
class PaintedCounters : public QObject
{
public:
    explicit PaintedCounters(VideoSurface *surface) : m_surface(surface) { surface->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            QMetaObject::invokeMethod(this, &PaintedCounters::readBack, Qt::QueuedConnection);
        }
        return false;
    }
    int paints = 0;
    int counters = 0;

private:
    void readBack()
    {
        const qint64 at = monotonicNs();
        const qint64 counter = CounterPicture::read(paintedPicture(m_surface));
        if (counter < 0 || counter == m_last)
            return;
        m_last = counter;
        ++counters;
        printLine("PAINTED %lld %lld\n", counter, at);
    }

    VideoSurface *m_surface;
    qint64 m_last = -1;
};

// The playing process: a participant's tile of the class playing the publisher's stream at the
// app's default buffer, on screen.
int runPlayer(const QString &address, int seconds)
{
    rtmp::ClientCallTable calls;
    rtmp::NetConnection nc;
    if (!enterClass(nc, calls, address, ViewerName, QStringLiteral("30002"))) {
        printLine("FAILED the player could not enter the class\n");
        return 1;
    }
    const BandwidthState defaults;
    VideoDisplay tile;
    tile.nc = &nc;
    tile.userName = tile.displayName = PublisherName;
    tile.hasCamera = true;
    tile.setPictureSize(QSize(int(defaults.videoWinWidth), int(defaults.videoWinHeight)));
    tile.connect();
    auto *stream = new TileStream(&tile, &nc, nullptr, nullptr, TileStreams::DefaultBuffer);
    tile.show();
    PaintedCounters painted(tile.video());
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    runFor(seconds * 1000);
    printLine("PLAYED paints=%d counters=%d pictures=%llu cpu=%.3f buffer=%.1f\n", painted.paints,
              painted.counters, (unsigned long long)tile.video()->pictureCount(),
              cpuSeconds(RUSAGE_SELF) - cpuBefore, stream->netStream()->bufferTime());
    tile.close();
    return 0;
}

struct GlassFigures
{
    QList<double> ms;
    int captured = 0;
    int paints = 0;
    QString camera, played;
};

// Starts the local service, then the publisher, then the player, each a process of its own, and
// pairs the player's painted counters with the publisher's capture moments. The first two
// seconds of painted pictures (the first key frame, the player's start) are left out.
bool glassToGlass(const QString &self, int seconds, GlassFigures *out, QString *why)
{
    QProcess service;
    service.setStandardErrorFile(QProcess::nullDevice());
    const QString ready = startLocalServiceProcess(service, QStringLiteral(LUMORA_SERVICE_EXE));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("rtmp=rtmp://([0-9.:]+)")).match(ready);
    if (!m.hasMatch()) {
        *why = QStringLiteral("the local service did not start");
        return false;
    }
    const QString address = QStringLiteral("rtmp://") + m.captured(1) + QStringLiteral("/kavant/room5001_5001");
    QHash<qint64, qint64> capturedAt; // counter -> ns
    QList<QPair<qint64, qint64>> paintedAt;
    QProcess publisher, player;
    bool publishing = false, played = false;
    const auto reader = [&](QProcess &p) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            const QList<QByteArray> f = line.split(' ');
            if (line.startsWith("CAPTURED ") && f.size() == 3)
                capturedAt.insert(f[1].toLongLong(), f[2].toLongLong());
            else if (line.startsWith("PAINTED ") && f.size() == 3)
                paintedAt.append({f[1].toLongLong(), f[2].toLongLong()});
            else if (line.startsWith("PUBLISHING ")) {
                publishing = true;
                out->camera = QString::fromUtf8(line.mid(11));
            } else if (line.startsWith("PLAYED ")) {
                played = true;
                out->played = QString::fromUtf8(line.mid(7));
                const qsizetype at = line.indexOf("paints=");
                out->paints = line.mid(at + 7).split(' ').value(0).toInt();
            } else if (line.startsWith("FAILED "))
                *why = QString::fromUtf8(line.mid(7));
        }
    };
    QObject::connect(&publisher, &QProcess::readyReadStandardOutput, [&] { reader(publisher); });
    QObject::connect(&player, &QProcess::readyReadStandardOutput, [&] { reader(player); });
    // Their warnings (no sound server, no size hints offscreen) are shown only when a run fails.
    QByteArray warnings;
    for (QProcess *p : {&publisher, &player})
        QObject::connect(p, &QProcess::readyReadStandardError, [&warnings, p] { warnings += p->readAllStandardError(); });
    publisher.start(self, {QStringLiteral("--publisher"), address, QString::number(seconds + 10)});
    runUntil([&] { return publishing || publisher.state() == QProcess::NotRunning; }, 15000);
    if (publishing) {
        player.start(self, {QStringLiteral("--player"), address, QString::number(seconds + 2)});
        runUntil([&] { return played || player.state() == QProcess::NotRunning; }, (seconds + 20) * 1000);
        player.waitForFinished(5000);
        reader(player);
    }
    for (QProcess *p : {&player, &publisher}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
    reader(publisher);
    service.closeWriteChannel(); // --watch-stdin
    if (!service.waitForFinished(3000))
        service.kill();
    if (!played)
        std::fprintf(stderr, "%s", warnings.constData());
    if (!played) {
        if (why->isEmpty())
            *why = publishing ? QStringLiteral("the player did not finish") : QStringLiteral("the publisher did not start");
        return false;
    }
    if (paintedAt.isEmpty()) {
        *why = QStringLiteral("no picture was painted");
        return false;
    }
    const qint64 from = paintedAt.first().second + 2000000000LL;
    qint64 firstCounter = -1, lastCounter = -1;
    for (const auto &[counter, at] : paintedAt) {
        if (at < from || !capturedAt.contains(counter))
            continue;
        if (firstCounter < 0)
            firstCounter = counter;
        lastCounter = counter;
        out->ms << double(at - capturedAt.value(counter)) / 1e6;
    }
    // Pictures the camera made while the measured ones were painted.
    out->captured = firstCounter < 0 ? 0 : int(lastCounter - firstCounter + 1);
    if (out->ms.isEmpty()) {
        *why = QStringLiteral("no painted picture matched a captured one");
        return false;
    }
    std::sort(out->ms.begin(), out->ms.end());
    return true;
}

double percentileOf(const QList<double> &sorted, double p)
{
    return sorted.at(qMin(sorted.size() - 1, qsizetype(double(sorted.size()) * p)));
}

bool makeClip(const QString &file, int w, int h, int seconds)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"),
                                       QStringLiteral("error"),
                                       QStringLiteral("-y"),
                                       QStringLiteral("-f"),
                                       QStringLiteral("lavfi"),
                                       QStringLiteral("-i"),
                                       QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(w).arg(h),
                                       QStringLiteral("-f"),
                                       QStringLiteral("lavfi"),
                                       QStringLiteral("-i"),
                                       QStringLiteral("sine=frequency=440:sample_rate=22050"),
                                       QStringLiteral("-t"),
                                       QString::number(seconds),
                                       QStringLiteral("-c:v"),
                                       QStringLiteral("flv"),
                                       QStringLiteral("-q:v"),
                                       QStringLiteral("5"),
                                       QStringLiteral("-g"),
                                       QStringLiteral("48"),
                                       QStringLiteral("-c:a"),
                                       QStringLiteral("nellymoser"),
                                       QStringLiteral("-ac"),
                                       QStringLiteral("1"),
                                       file});
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// Counts the paints a widget receives.
class PaintCount : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

struct DecodeCpu
{
    double seconds = -1; // the process's CPU for the whole run
    double showSeconds = 0; // of which showing and painting the pictures
    int pictures = 0;
    int paints = 0;
    long pageFaults = 0; // minor faults: pages the run touched for the first time
};

// Decodes every tag of the files and shows each picture in a video surface of its tile's size
// that is on screen, painted before the next picture comes.
DecodeCpu ourDecode(const QStringList &files, const QList<QSize> &surfaces)
{
    DecodeCpu out;
    std::vector<std::unique_ptr<VideoSurface>> shown;
    PaintCount painted;
    for (const QSize &size : surfaces) {
        shown.push_back(std::make_unique<VideoSurface>());
        shown.back()->resize(size);
        shown.back()->show();
    }
    runFor(200);
    for (auto &surface : shown)
        surface->installEventFilter(&painted);
    // The codec libraries open on their first call, once for the process (a decoder's making
    // makes that call); ffmpeg's loading of the same libraries lies outside its figure too.
    { FlvMediaDecoder opensTheLibraries; }
    const double start = cpuSeconds(RUSAGE_SELF);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    qint64 showNs = 0;
    for (int i = 0; i < files.size(); ++i) {
        // Read at once, as a stream's bytes come in a few large reads: a file device would ask
        // the file system for its size at every tag.
        QFile f(files[i]);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        QBuffer bytes;
        bytes.setData(f.readAll());
        bytes.open(QIODevice::ReadOnly);
        rtmp::FlvReader reader(&bytes, rtmp::FlvLimits{1 << 22});
        if (!reader.readHeader())
            return out;
        FlvMediaDecoder decoder;
        VideoSurface *surface = shown[size_t(i)].get();
        // As a tile's stream does: the pictures are made at the size the surface paints them.
        decoder.setPictureBox(surface->pictureBox(), surface->pictureBoxRatio());
        decoder.onFrame = [&](const PictureFrame &picture, quint32) {
            const qint64 before = figures::threadCpuNs();
            surface->showPicture(picture);
            surface->repaint();
            showNs += figures::threadCpuNs() - before;
            ++out.pictures;
        };
        qint64 sound = 0;
        decoder.onAudio = [&](const QByteArray &pcm, quint32) { sound += pcm.size(); };
        rtmp::FlvTag tag;
        while (reader.readTag(&tag) == rtmp::FlvReader::Result::Tag)
            decoder.feed(tag);
    }
    out.seconds = cpuSeconds(RUSAGE_SELF) - start;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    out.pageFaults = after.ru_minflt - before.ru_minflt;
    out.showSeconds = double(showNs) / 1e9;
    out.paints = painted.paints;
    return out;
}

// One "ffmpeg -threads 1 -benchmark -i FILE -f null -" per file; the sum of the user and system
// CPU that each reports on its "bench:" line, which leaves out its start-up and probing.
double ffmpegDecode(const QStringList &files)
{
    double total = 0;
    for (const QString &f : files) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                                           QStringLiteral("-benchmark"), QStringLiteral("-threads"),
                                           QStringLiteral("1"), QStringLiteral("-i"), f, QStringLiteral("-f"),
                                           QStringLiteral("null"), QStringLiteral("-")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return -1;
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        const qsizetype at = out.lastIndexOf(QLatin1String("bench: utime="));
        if (at < 0)
            return -1;
        double user = 0, system = 0;
        if (std::sscanf(out.mid(at).toLatin1().constData(), "bench: utime=%lfs stime=%lfs", &user, &system) != 2)
            return -1;
        total += user + system;
    }
    return total;
}

struct Watched
{
    int pictures = 0;
    double largestGapMs = 0, longestWorkMs = 0;
    qint64 memoryBefore = 0, memoryAfter = 0;
};

// Plays the streams (the first one the good participant's, with its counter) in tiles of one
// client, each published by a connection of its own, and watches the good tile for 5 s.
bool playBeside(NginxRtmp &nginx, const QList<QList<rtmp::FlvTag>> &streams, const QString &prefix,
                Watched *out)
{
    rtmp::NetConnection playNc;
    if (!connectTo(playNc, nginx.url(QStringLiteral("live"))))
        return false;
    out->memoryBefore = figures::residentBytes();
    const int threadsBefore = StreamDecodeWorker::runningThreads();
    {
        std::vector<std::unique_ptr<VideoDisplay>> tiles;
        std::vector<std::unique_ptr<rtmp::NetConnection>> pubNcs;
        std::vector<std::unique_ptr<rtmp::NetStream>> pubs;
        std::vector<crafted::PacedPublisher> paced;
        for (int i = 0; i < streams.size(); ++i) {
            const QString name = prefix + QString::number(i);
            auto tile = std::make_unique<VideoDisplay>();
            tile->nc = &playNc;
            tile->userName = tile->displayName = tile->publishName = name;
            tile->hasCamera = true;
            tile->resize(158, 135);
            tile->connect();
            new TileStream(tile.get(), &playNc, nullptr, nullptr, 0);
            tile->show();
            tiles.push_back(std::move(tile));
            pubNcs.push_back(std::make_unique<rtmp::NetConnection>());
            if (!connectTo(*pubNcs.back(), nginx.url(QStringLiteral("live"))))
                return false;
            pubs.push_back(std::make_unique<rtmp::NetStream>(pubNcs.back().get()));
            pubs.back()->publish(name);
            paced.emplace_back(pubs.back().get(), streams.at(i));
        }
        runFor(500);
        QElapsedTimer clock;
        clock.start();
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            for (crafted::PacedPublisher &p : paced)
                p.sendDue(clock.elapsed());
        });
        pace.start(5);
        VideoSurface *good = tiles.front()->video();
        runUntil([&] { return CounterPicture::read(good->picture()) >= 0; }, 15000);
        QSet<qint64> counters;
        QObject::connect(good, &VideoSurface::pictureShown,
                         [&] { counters.insert(CounterPicture::read(good->picture())); });
        qint64 gap = 0, work = 0, cpuAtTick = 0;
        QElapsedTimer sinceTick;
        QTimer watch;
        watch.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qint64 cpu = figures::threadCpuNs();
            if (sinceTick.isValid()) {
                gap = qMax(gap, sinceTick.nsecsElapsed());
                work = qMax(work, cpu - cpuAtTick);
            }
            cpuAtTick = cpu;
            sinceTick.start();
        });
        watch.start(1);
        runFor(5000);
        watch.stop();
        pace.stop();
        out->pictures = int(counters.size());
        out->largestGapMs = double(gap) / 1e6;
        out->longestWorkMs = double(work) / 1e6;
        for (auto &tile : tiles)
            tile->close();
    }
    runUntil([&] { return StreamDecodeWorker::runningThreads() <= threadsBefore; }, 10000);
    runFor(500);
    out->memoryAfter = figures::residentBytes();
    return out->pictures > 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && (args[1] == QLatin1String("--publisher") || args[1] == QLatin1String("--player"))) {
        const int seconds = qBound(1, args[3].toInt(), 600);
        return args[1] == QLatin1String("--publisher") ? runPublisher(args[2], seconds) : runPlayer(args[2], seconds);
    }
    bench::heading(
        "Classroom media: glass to glass across processes, decode and show CPU, a good tile beside hostile streams",
        "glass to glass: from the moment the synthetic camera hands a picture out (publisher process: camera list, "
        "class capture settings, own tile's encoder, local service) to the moment the player process's tile on "
        "screen has painted it (its counter read back from the window's backing store after the paint), both on "
        "the machine's monotonic clock; CPU: process CPU while every file is decoded into a shown, painted tile "
        "(every picture converted and painted), the median of three rounds",
        "glass to glass and hostile streams: none, the goals alone; CPU: \"ffmpeg -threads 1 -benchmark -i FILE -f "
        "null -\" once per file, its own bench: CPU, run after ours in each round, the median of three rounds");
    bench::TargetLines targets;

    // Only the decode and show CPU (for a profiler's run).
    const bool decodeOnly = args.contains(QLatin1String("--decode-cpu"));
    QString why;
    if (!decodeOnly) {
        constexpr int Seconds = 20;
        GlassFigures glass;
        if (!glassToGlass(app.applicationFilePath(), Seconds, &glass, &why)) {
            targets.unmeasured("glass to glass latency, median", "< 150 ms", why.toStdString());
            targets.unmeasured("glass to glass latency, 95th percentile", "< 250 ms", why.toStdString());
        } else {
            const double median = percentileOf(glass.ms, 0.5), p95 = percentileOf(glass.ms, 0.95);
            std::printf("glass to glass over the local service, two processes, camera %s; player: %s\n"
                        "  %d pictures painted of %d the camera made meanwhile: median %.1f ms, 95th percentile "
                        "%.1f ms, fastest %.1f ms, slowest %.1f ms\n",
                        qPrintable(glass.camera), qPrintable(glass.played), int(glass.ms.size()), glass.captured,
                        median, p95, glass.ms.first(), glass.ms.last());
            targets.add("glass to glass latency, median", bench::format("%.1f ms", median), "< 150 ms", median < 150);
            targets.add("glass to glass latency, 95th percentile", bench::format("%.1f ms", p95), "< 250 ms",
                        p95 < 250);
        }
    }

    NginxRtmp nginx;
    QTemporaryDir dir;
    QStringList files{dir.filePath(QStringLiteral("main.flv"))};
    QList<QSize> surfaces{QSize(640, 480)};
    bool made = makeClip(files[0], 640, 480, 20);
    for (int i = 0; made && i < 6; ++i) {
        files << dir.filePath(QStringLiteral("tile%1.flv").arg(i));
        surfaces << QSize(155, 132);
        made = makeClip(files.last(), 158, 134, 20);
    }
    if (!made) {
        targets.unmeasured("decode and show CPU vs ffmpeg", "<= 1.0x", "ffmpeg could not make the clips");
    } else {
        // Half a second of CPU each on a shared machine: three rounds, each ours then ffmpeg's,
        // and the median of each side.
        constexpr int Rounds = 3;
        std::vector<DecodeCpu> runs;
        std::vector<double> theirRuns;
        std::string rounds;
        for (int i = 0; i < Rounds; ++i) {
            runs.push_back(ourDecode(files, surfaces));
            theirRuns.push_back(ffmpegDecode(files));
            rounds += bench::format("%s%.2f", i ? ", " : "", runs.back().seconds / theirRuns.back());
        }
        std::vector<DecodeCpu> byCpu = runs;
        std::sort(byCpu.begin(), byCpu.end(), [](const DecodeCpu &a, const DecodeCpu &b) { return a.seconds < b.seconds; });
        std::vector<double> theirSorted = theirRuns;
        std::sort(theirSorted.begin(), theirSorted.end());
        const DecodeCpu run = byCpu[Rounds / 2];
        const double ours = byCpu.front().seconds < 0 ? -1 : run.seconds;
        const double theirs = theirSorted.front() <= 0 ? -1 : theirSorted[Rounds / 2];
        if (ours < 0 || theirs <= 0) {
            targets.unmeasured("decode and show CPU vs ffmpeg", "<= 1.0x", "a decode run failed");
        } else {
            std::printf(
                "20 s of a 640x480 main video and six 158x134 tiles (Sorenson H.263, Nellymoser), median of %d rounds: "
                "ours %.2f s CPU for %d pictures decoded and shown in tiles on screen (%d paints, %ld page faults; "
                "showing and painting %.2f s, reading, decoding and converting %.2f s), ffmpeg -threads 1 -benchmark -i FILE "
                "-f null - per file %.2f s CPU; ratio %.2f, decoding alone %.2f (the rounds' own ratios %s)\n",
                Rounds, ours, run.pictures, run.paints, run.pageFaults, run.showSeconds, ours - run.showSeconds, theirs,
                ours / theirs, (ours - run.showSeconds) / theirs, rounds.c_str());
            targets.add("decode and show CPU vs ffmpeg", bench::format("%.2fx", ours / theirs), "<= 1.0x",
                        ours / theirs <= 1.0);
        }
    }

    // 3. The good participant alone, then beside the hostile ones.
    if (decodeOnly) {
    } else if (!NginxRtmp::available(&why) || !nginx.start(&why)) {
        targets.unmeasured("good tile's frame rate beside hostile streams", ">= 0.9x alone",
                           why.toStdString());
    } else {
        constexpr int Fps = 15, Seconds = 10;
        FlvVideoEncoder encoder;
        encoder.configure(320, 240, Fps, 80, Fps);
        QList<rtmp::FlvTag> good;
        for (int i = 0; i < Fps * Seconds; ++i)
            good += encoder.encode(CounterPicture::draw(320, 240, quint32(i)), quint32(i * 1000 / Fps));
        const QList<rtmp::FlvTag> lying = crafted::withSorensonSize(
            crafted::pattern(QStringLiteral("flv"), 320, 240, Fps, Seconds), 4095, 4095);
        const QList<rtmp::FlvTag> huge = crafted::pattern(QStringLiteral("libx264"), 4096, 4096, 10, 2,
                                                          {QStringLiteral("-crf"), QStringLiteral("40")});
        Watched alone, beside;
        if (lying.isEmpty() || huge.isEmpty()) {
            targets.unmeasured("good tile's frame rate beside hostile streams", ">= 0.9x alone",
                               "ffmpeg could not make the streams");
        } else if (!playBeside(nginx, {good}, QStringLiteral("alone"), &alone) ||
                   !playBeside(nginx, {good, lying, huge}, QStringLiteral("beside"), &beside)) {
            targets.unmeasured("good tile's frame rate beside hostile streams", ">= 0.9x alone",
                               "no picture came through");
        } else {
            std::printf(
                "good tile, 5 s: alone %d pictures, largest gap %.1f ms, longest work %.1f ms; beside "
                "hostile streams %d pictures, largest gap %.1f ms, longest work %.1f ms; memory %.0f MB "
                "before the hostile tiles, %.0f MB after their streams ended\n",
                alone.pictures, alone.largestGapMs, alone.longestWorkMs, beside.pictures, beside.largestGapMs,
                beside.longestWorkMs, double(beside.memoryBefore) / 1048576.0,
                double(beside.memoryAfter) / 1048576.0);
            const double ratio = double(beside.pictures) / double(alone.pictures);
            targets.add("good tile's frame rate beside hostile streams",
                        bench::format("%.1f fps, %.2fx alone", beside.pictures / 5.0, ratio), ">= 0.9x alone",
                        ratio >= 0.9);
            targets.add("interface thread's longest work beside hostile streams",
                        bench::format("%.1f ms (alone %.1f ms)", beside.longestWorkMs, alone.longestWorkMs),
                        "<= 16 ms", beside.longestWorkMs <= 16);
            targets.add("interface thread's largest gap beside hostile streams",
                        bench::format("%.1f ms (alone %.1f ms)", beside.largestGapMs, alone.largestGapMs),
                        "<= 16 ms", beside.largestGapMs <= 16);
            const double kept = double(beside.memoryAfter - beside.memoryBefore) / 1048576.0;
            targets.add("memory kept after hostile streams end", bench::format("%.1f MB", kept), "<= 10 MB",
                        kept <= 10);
        }
        nginx.stop();
    }
    targets.print();
    return 0;
}
