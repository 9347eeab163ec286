// Three figures of the classroom media.
// 1. Camera picture to painted tile, in one process: the synthetic camera's picture, with its
//    counter burned in, goes through the camera path, is published by one tile through
//    nginx-rtmp (buffer 0) and shown by another client's tile, which is on screen. The clock
//    starts when the camera makes the picture and stops once the tile has painted it and the
//    counter has been read back from the painted pixels. Not glass to glass across processes.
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

#include "features/media/MediaDevices.h"
#include "features/media/TileStream.h"
#include "features/media/codec/CounterPicture.h"
#include "features/media/codec/FlvMediaDecoder.h"
#include "features/media/codec/StreamDecodeWorker.h"
#include "rtmp/FlvReader.h"
#include "rtmp/NetConnection.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The synthetic camera's picture, stamped with the moment it is made (before any encoding).
class StampedCamera : public FrameSource
{
public:
    QString name() const override { return QStringLiteral("stamped"); }
    Position position() const override { return Position::Back; }
    void start(int width, int height, int fps) override
    {
        m_size = QSize(width, height);
        m_timer.start(1000 / fps);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    StampedCamera()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const QImage picture = CounterPicture::draw(m_size.width(), m_size.height(), m_counter);
            madeAt.insert(m_counter++, clock.nsecsElapsed());
            Q_EMIT frameReady(picture);
        });
        clock.start();
    }
    QHash<qint64, qint64> madeAt;
    QElapsedTimer clock;

private:
    QTimer m_timer;
    QSize m_size;
    quint32 m_counter = 0;
};

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool connectTo(rtmp::NetConnection &nc, const QString &url)
{
    bool done = false, ok = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, [&](const rtmp::AmfValue &info) {
        done = true;
        ok = info.member("code").toString() == QLatin1String("NetConnection.Connect.Success");
    });
    nc.connect(url);
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ok;
}

void runFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Median and 95th percentile of the latencies, in milliseconds; false without samples.
bool latency(NginxRtmp &nginx, double *median, double *p95, int *samples)
{
    rtmp::NetConnection pubNc, playNc;
    if (!connectTo(pubNc, nginx.url(QStringLiteral("live"))) ||
        !connectTo(playNc, nginx.url(QStringLiteral("live"))))
        return false;
    auto *source = new StampedCamera;
    MediaCamera camera(source);
    camera.setMode(320, 240, 25);
    camera.setQuality(0, 80);
    camera.setKeyFrameInterval(25);
    const QHash<qint64, qint64> &madeAt = source->madeAt;
    const QElapsedTimer &clock = source->clock;
    VideoDisplay own, other;
    own.nc = &pubNc;
    own.userName = own.publishName = QStringLiteral("latency");
    own.isSender = own.hasCamera = true;
    own.connect();
    new TileStream(&own, &pubNc, &camera, nullptr, 0);
    other.nc = &playNc;
    other.userName = QStringLiteral("latency");
    other.hasCamera = true;
    other.resize(320, 260);
    other.connect();
    new TileStream(&other, &playNc, nullptr, nullptr, 0);
    other.show();
    QList<double> ms;
    QObject::connect(other.video(), &VideoSurface::pictureShown, [&] {
        // Painted by the tile's own paint, then read back from the painted pixels.
        VideoSurface *surface = other.video();
        const QImage painted = surface->grab(surface->pictureRect()).toImage();
        const qint64 counter = CounterPicture::read(painted);
        if (counter >= 0 && madeAt.contains(counter))
            ms << double(clock.nsecsElapsed() - madeAt.value(counter)) / 1e6;
    });
    runFor(2000); // the first key frame and the player's start
    ms.clear();
    runFor(6000);
    own.close();
    other.close();
    if (ms.isEmpty())
        return false;
    std::sort(ms.begin(), ms.end());
    *median = ms.at(ms.size() / 2);
    *p95 = ms.at(qMin(ms.size() - 1, qsizetype(ms.size() * 95 / 100)));
    *samples = int(ms.size());
    return true;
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

// Decodes every tag of the files and shows each picture in a video surface of its tile's size
// that is on screen, painted before the next picture comes; the CPU seconds of it.
double ourDecode(const QStringList &files, const QList<QSize> &surfaces, int *pictures)
{
    std::vector<std::unique_ptr<VideoSurface>> shown;
    for (const QSize &size : surfaces) {
        shown.push_back(std::make_unique<VideoSurface>());
        shown.back()->resize(size);
        shown.back()->show();
    }
    runFor(200);
    const double start = cpuSeconds(RUSAGE_SELF);
    *pictures = 0;
    for (int i = 0; i < files.size(); ++i) {
        QFile f(files[i]);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        rtmp::FlvReader reader(&f, rtmp::FlvLimits{1 << 22});
        if (!reader.readHeader())
            return -1;
        FlvMediaDecoder decoder;
        VideoSurface *surface = shown[size_t(i)].get();
        decoder.onPicture = [&](const QImage &picture, quint32) {
            surface->showPicture(picture);
            surface->repaint();
            ++*pictures;
        };
        qint64 sound = 0;
        decoder.onAudio = [&](const QByteArray &pcm, quint32) { sound += pcm.size(); };
        rtmp::FlvTag tag;
        while (reader.readTag(&tag) == rtmp::FlvReader::Result::Tag)
            decoder.feed(tag);
    }
    return cpuSeconds(RUSAGE_SELF) - start;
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
        QElapsedTimer wait;
        wait.start();
        while (CounterPicture::read(good->picture()) < 0 && wait.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
    QElapsedTimer wait;
    wait.start();
    while (StreamDecodeWorker::runningThreads() > threadsBefore && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    runFor(500);
    out->memoryAfter = figures::residentBytes();
    return out->pictures > 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Classroom media: camera picture to painted tile, decode and show CPU, a good tile beside hostile streams",
                   "latency: from the camera making the picture to the tile on screen having painted it (counter read back from the painted pixels), one process; CPU: process CPU while every file is decoded into a shown, painted tile",
                   "CPU: \"ffmpeg -threads 1 -benchmark -i FILE -f null -\" once per file, its own bench: CPU; latency and hostile streams: none, the goals alone");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::TargetLines targets;

    QString why;
    NginxRtmp nginx;
    double median = 0, p95 = 0;
    int samples = 0;
    if (!NginxRtmp::available(&why) || !nginx.start(&why)) {
        targets.unmeasured("camera to painted tile latency, one process", "< 150 ms", why.toStdString());
    } else if (!latency(nginx, &median, &p95, &samples)) {
        targets.unmeasured("camera to painted tile latency, one process", "< 150 ms", "no picture came through");
    } else {
        std::printf("camera picture made to tile painted, one process over loopback nginx-rtmp, 320x240 at 25 fps, "
                    "buffer 0: median %.1f ms, "
                    "95th percentile %.1f ms (%d pictures)\n",
                    median, p95, samples);
        targets.add("camera to painted tile latency, one process", bench::format("median %.1f ms", median), "< 150 ms",
                    median < 150);
    }
    nginx.stop();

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
        int pictures = 0;
        const double ours = ourDecode(files, surfaces, &pictures);
        const double theirs = ffmpegDecode(files);
        if (ours < 0 || theirs <= 0) {
            targets.unmeasured("decode and show CPU vs ffmpeg", "<= 1.0x", "a decode run failed");
        } else {
            std::printf(
                "20 s of a 640x480 main video and six 158x134 tiles (Sorenson H.263, Nellymoser): "
                "ours %.2f s CPU for %d pictures decoded and painted in tiles on screen, "
                "ffmpeg -threads 1 -benchmark -i FILE -f null - per file %.2f s CPU, ratio %.2f\n",
                ours, pictures, theirs, ours / theirs);
            targets.add("decode and show CPU vs ffmpeg", bench::format("%.2fx", ours / theirs), "<= 1.0x",
                        ours / theirs <= 1.0);
        }
    }

    // 3. The good participant alone, then beside the hostile ones.
    if (!NginxRtmp::available(&why) || !nginx.start(&why)) {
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
