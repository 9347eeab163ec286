// Slide loading: the host's client of class 5040 loads 40 slides of 1400 x 1050 (b01.png ...
// b40.png) from the local service: the web host copies and lists the session folder, each slide
// goes on its own page of the room's board and its picture comes from the material host
// (127.0.0.2) before the next page is opened.
//
// Loop step: the clock starts when the last byte of slide i's picture has arrived and stops when
// slide i + 1's picture is asked for: the decode and draw of slide i, the loop's next step, the
// page change and the shape's creation through the classroom application and its echo, and the
// picture holder's request. The transfer of each picture (request to last byte) is printed
// beside it. Whole load: from the reload button's press to the load's end.
// Memory: resident memory once the load has ended and the board has returned to page 0, against
// before the press (after a warm-up load of three slides), in decoded slides (1400 x 1050 x 4
// bytes).
// Reference: the same 40 pictures fetched one after the other from the material host with a
// plain QNetworkAccessManager and decoded with QImage on the same thread, each fetch asked for
// once the previous picture is decoded, the last decoded picture kept; its step is the same clock
// (last byte of i to the request of i + 1), its memory the same before and after.
#include "../common/LocalServiceProcess.h"
#include "../common/TargetLines.h"
#include "ProcessFigures.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassEntry.h"
#include "features/classroom/ClassroomController.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "ui/Lumora.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

using K = KavantConstants;

namespace {

constexpr int SLIDES = 40;
constexpr double SLIDE_BYTES = 1400.0 * 1050.0 * 4.0;

QElapsedTimer g_clock;

double nowMs()
{
    return g_clock.nsecsElapsed() / 1e6;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool get(QNetworkAccessManager &net, const QString &url)
{
    QNetworkReply *r = net.get(QNetworkRequest(QUrl(url)));
    waitFor([r] { return r->isFinished(); }, 5000);
    const bool ok = r->error() == QNetworkReply::NoError;
    r->deleteLater();
    return ok;
}

QString slideName(int i)
{
    return QStringLiteral("b%1.png").arg(i + 1, 2, 10, QLatin1Char('0'));
}

// Notes when each picture is asked for and when its last byte has come, by file name.
class TimingAccess : public QNetworkAccessManager
{
public:
    QHash<QString, double> asked, arrived;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkReply *r = QNetworkAccessManager::createRequest(op, request, data);
        const QString name = request.url().fileName();
        if (name.startsWith(QLatin1Char('b'))) {
            asked.insert(name, nowMs());
            connect(r, &QNetworkReply::finished, this, [this, name] { arrived.insert(name, nowMs()); });
        }
        return r;
    }
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

double maxOf(const QList<double> &v)
{
    return v.isEmpty() ? -1 : *std::max_element(v.begin(), v.end());
}

struct Figures
{
    QList<double> steps, transfers;
    double wholeMs = -1;
    double residentDelta = 0;
};

Figures stepsOf(const TimingAccess &t)
{
    Figures f;
    for (int i = 0; i < SLIDES; ++i) {
        const QString a = slideName(i), b = slideName(i + 1);
        if (t.asked.contains(a) && t.arrived.contains(a))
            f.transfers << t.arrived.value(a) - t.asked.value(a);
        if (i + 1 < SLIDES && t.arrived.contains(a) && t.asked.contains(b))
            f.steps << t.asked.value(b) - t.arrived.value(a);
    }
    return f;
}

// The plain reference: fetch, decode, next.
Figures reference(const QString &material, const QString &folder)
{
    TimingAccess net;
    QImage kept;
    int done = 0;
    const double start = nowMs();
    std::function<void(int)> fetch = [&](int i) {
        QNetworkReply *r = net.get(QNetworkRequest(QUrl(material + QStringLiteral("/materials/") + folder +
                                                        QLatin1Char('/') + slideName(i) + QStringLiteral("?rnd=1"))));
        QObject::connect(r, &QNetworkReply::finished, &net, [&, r, i] {
            kept = QImage::fromData(r->readAll());
            r->deleteLater();
            ++done;
            if (i + 1 < SLIDES)
                fetch(i + 1);
        });
    };
    const qint64 before = figures::residentBytes();
    fetch(0);
    waitFor([&] { return done == SLIDES; }, 60000);
    Figures f = stepsOf(net);
    f.wholeMs = nowMs() - start;
    settle(300);
    f.residentDelta = double(figures::residentBytes() - before);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Slide loading: a host loads 40 slides of 1400 x 1050 from the local service (class 5040)",
                   "loop step: from the last byte of slide i's picture to the request of slide i+1's picture "
                   "(transfers printed beside); whole load: reload press to the load's end; memory: resident "
                   "memory after the load (board back on page 0) against before the press",
                   "the same 40 pictures fetched one after the other from the material host with a plain "
                   "QNetworkAccessManager and decoded with QImage on the same thread, the last one kept");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    g_clock.start();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    QProcess service;
    const QString ready = startLocalServiceProcess(service, QStringLiteral(SERVICE_EXE));
    const QString webHost = localServiceWebHost(ready);
    const QRegularExpressionMatch mm = QRegularExpression(QStringLiteral("material=(http://[0-9.:]+)")).match(ready);
    if (webHost.isEmpty() || !mm.hasMatch()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const QString material = mm.captured(1);
    const QString base = QStringLiteral("http://") + webHost;
    K::WEB_SERVER_URL = base;
    K::MATERIAL_SERVER_URL = material;
    K::LIST_PPT_FILES_PHP_URL_INTEGRATION = base + QStringLiteral("/materials/php/listFiles.php");
    K::COPY_PPT_FILES_PHP_URL_INTEGRATION = base + QStringLiteral("/materials/php/copyFiles.php");
    const QString folder = QStringLiteral("room5040_5040");
    QNetworkAccessManager control;
    const auto setFolder = [&](int slides) {
        QStringList files;
        for (int i = 0; i < slides; ++i)
            files << slideName(i);
        return get(control, base + QStringLiteral("/_test/materials/folder?folder=") + folder +
                                QStringLiteral("&files=") + files.join(QLatin1Char(',')));
    };

    // Warm-up of the reference, then the reference.
    reference(material, folder);
    const Figures ref = reference(material, folder);

    // The host enters the class; the warm-up load of three slides runs at the class start.
    setFolder(3);
    Lumora app;
    app.ensurePages();
    app.webAuthHostName = webHost;
    app.FMSProtocolList = {QStringLiteral("rtmp")};
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    ClassroomController &c = app.classroom();
    c.sessionSn = QStringLiteral("5040");
    c.sessionRoomId = QStringLiteral("room5040");
    c.sessionRoomRandStr = QStringLiteral("r5040");
    c.classType = 1;
    c.userSn = QStringLiteral("80001");
    c.launchFromAndroidFlag = true;
    wb::SlideLoader &slides = app.whiteboard().slides();
    int ends = 0;
    QObject::connect(&slides, &wb::SlideLoader::loadEndedSignal, &app, [&] { ++ends; });
    c.entry().processAfterLoadInitSetup();
    if (!waitFor([&] { return ends == 1 && app.whiteboard().stage(); }, 30000)) {
        std::fprintf(stderr, "the class's warm-up load did not end\n");
        return 1;
    }
    TimingAccess timing;
    app.whiteboard().stage()->pictureSource().nam = &timing;
    settle(2000);

    setFolder(SLIDES);
    const qint64 before = figures::residentBytes();
    const double pressed = nowMs();
    app.whiteboard().reloadMaterial();
    const bool ended = waitFor([&] { return ends == 2; }, 60000);
    Figures ours = stepsOf(timing);
    ours.wholeMs = nowMs() - pressed;
    settle(2000); // the board returns to page 0 after 1.5 s
    ours.residentDelta = double(figures::residentBytes() - before);
    const int pages = app.whiteboard().whiteboard().getPageController()->pageCount();

    std::printf("%-40s %12s %12s\n", "", "host's load", "reference");
    std::printf("%-40s %12.2f %12.2f\n", "loop step, median (ms)", median(ours.steps), median(ref.steps));
    std::printf("%-40s %12.2f %12.2f\n", "loop step, slowest (ms)", maxOf(ours.steps), maxOf(ref.steps));
    std::printf("%-40s %12.2f %12.2f\n", "picture transfer, median (ms)", median(ours.transfers), median(ref.transfers));
    std::printf("%-40s %12.1f %12.1f\n", "whole load of 40 slides (ms)", ours.wholeMs, ref.wholeMs);
    std::printf("%-40s %12.2f %12.2f\n", "resident memory after - before (slides)", ours.residentDelta / SLIDE_BYTES,
                ref.residentDelta / SLIDE_BYTES);
    std::printf("%-40s %12d %12s\n", "board pages after the load", pages, "-");
    std::printf("ratio of the median step to the reference's: %.2f\n",
                median(ref.steps) > 0 ? median(ours.steps) / median(ref.steps) : 0.0);

    bench::TargetLines targets;
    const bool complete = ended && ours.steps.size() == SLIDES - 1;
    if (complete) {
        targets.add("slide loop step", bench::format("%.2f ms median, %.2f ms slowest", median(ours.steps), maxOf(ours.steps)),
                    "under 20 ms a step", maxOf(ours.steps) < 20);
        targets.add("40 slides over loopback", bench::format("%.0f ms", ours.wholeMs), "under 1000 ms",
                    ours.wholeMs < 1000);
        targets.add("memory after the load", bench::format("%.2f decoded slides more", ours.residentDelta / SLIDE_BYTES),
                    "at most 2", ours.residentDelta / SLIDE_BYTES <= 2);
    } else {
        for (const char *name : {"slide loop step", "40 slides over loopback", "memory after the load"})
            targets.unmeasured(name, "see above", "the load did not complete");
    }
    targets.print();
    c.logoutFlag = true;
    service.closeWriteChannel();
    service.waitForFinished(5000);
    return 0;
}
