// The library's thumbnail page of 50 tiles: a swipe on a tile turns the page; the figure is the
// time until every tile of the page is drawn with its picture. Cold: the pictures' cache is empty
// and they come from the local service. Warm: they are cached. Then the memory (resident set)
// after paging through a category of 120 videos and back, once and then many times.
#include "../common/LocalServiceProcess.h"
#include "../common/TargetLines.h"
#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/model/KavantModelLocator.h"
#include "features/lessons/ContentWidgets.h"
#include "features/lessons/RemoteMedia.h"
#include "ui/Lumora.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : -1;
}

// A sideways drag on a tile, as a finger makes it.
void swipe(QWidget *tile, bool forward)
{
    const QPoint from = tile->rect().center();
    const int dx = forward ? -200 : 200;
    auto send = [tile](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(tile->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(tile, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + QPoint(dx * step / 4, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

// Every tile shown holds its record's picture (a refused address holds none, and is not waited for).
bool pageShown(LessonsController &l)
{
    for (VideoRecordingThumb *t : l.library().thumbTiles) {
        if (!t->isVisibleTo(l.library().tileRecordingList))
            continue;
        const QString url = t->videoThumbNailInfo().toObject().value(QStringLiteral("thumbnail")).toString();
        if (LessonsController::isConfiguredHostUrl(url) && t->imgThumbNail->pixmap().isNull())
            return false;
    }
    return true;
}

// From the swipe until the page's tiles are drawn with their pictures, in milliseconds.
double turnOnce(Lumora &app, bool forward)
{
    LessonsController &l = app.lessons();
    QElapsedTimer t;
    t.start();
    swipe(l.library().thumbTiles.first(), forward);
    if (!waitFor([&] { return pageShown(l); }, 15000))
        return -1;
    l.library().tileRecordingScroller->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("The library's thumbnail page of 50 tiles, and memory after paging",
                   "from the swipe to every tile of the page drawn with its picture; memory: resident set after paging 120 videos and back",
                   "none: the goals alone (under 16 ms warm, a memory bound)");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};

    QProcess service;
    const QString ready = startLocalServiceProcess(service, QStringLiteral(SERVICE_EXE));
    const QString host = localServiceWebHost(ready);
    if (host.isEmpty()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;

    LayoutScale::isPhone = true;
    Lumora app;
    app.resize(720, 1280);
    app.show();
    KavantConstants::LUMORA_API_HOST = host;
    KavantConstants::LUMORA_BOOKING_API_HOST = host + QStringLiteral("/ReservationAPI");
    LessonsController &l = app.lessons();
    bool listed = false;
    QObject::connect(&l.library(), &VideoLibrary::videoListShown, &app, [&] { listed = true; });
    // The category of 120 videos: pages of 50, 50 and 20.
    l.library().getVideoRecordingsByCategory(QStringLiteral("3"));
    if (!waitFor([&] { return listed; }, 15000) || l.library().thumbTiles.size() != 50 ||
        !waitFor([&] { return pageShown(l); }, 15000)) {
        std::fprintf(stderr, "the category did not load\n");
        return 1;
    }

    QList<double> cold, warm;
    for (int i = 0; i < runs; ++i) {
        // Cold: from the first page to the second, the cache emptied: pictures from the service.
        while (l.library().videoThumbNailPageIndex > 0)
            turnOnce(app, false);
        l.pictures()->clearCache();
        const double c = turnOnce(app, true);
        // Warm: back to the first page and on again, both pages cached.
        const double w1 = turnOnce(app, false);
        const double w2 = turnOnce(app, true);
        if (c < 0 || w1 < 0 || w2 < 0 || l.library().videoThumbNailPageIndex != 1) {
            std::fprintf(stderr, "a page was not shown\n");
            return 1;
        }
        cold << c;
        warm << w1 << w2;
    }

    // Memory: through all pages and back, once, then many times; tiles reused, loads of a page
    // left cancelled.
    auto pass = [&] {
        while (l.library().videoThumbNailPageIndex > 0)
            turnOnce(app, false);
        for (int p = 0; p < 2; ++p)
            turnOnce(app, true);
        for (int p = 0; p < 2; ++p)
            turnOnce(app, false);
    };
    l.pictures()->clearCache();
    pass();
    const long afterFirst = residentKb();
    const int abortedBefore = l.pictures()->abortedDownloads();
    for (int i = 0; i < 20; ++i) {
        l.pictures()->clearCache(); // every pass fetches again: the downloads' memory must go too
        pass();
        // Turning on before the pictures arrive cancels their loads.
        swipe(l.library().thumbTiles.first(), true);
        swipe(l.library().thumbTiles.first(), true);
        swipe(l.library().thumbTiles.first(), false);
        swipe(l.library().thumbTiles.first(), false);
        waitFor([&] { return pageShown(l) && l.pictures()->pendingDownloads() == 0; }, 15000);
    }
    const long afterMany = residentKb();
    const int tiles = int(l.library().tileRecordingList->findChildren<VideoRecordingThumb *>().size());

    const double coldMs = median(cold), warmMs = median(warm);
    std::printf("library page of %d tiles, %d runs\n", int(l.library().thumbTiles.size()), runs);
    std::printf("cold swipe to all tiles shown: median %.2f ms (min %.2f, max %.2f)\n", coldMs,
                *std::min_element(cold.begin(), cold.end()), *std::max_element(cold.begin(), cold.end()));
    std::printf("warm swipe to all tiles shown: median %.2f ms (min %.2f, max %.2f)\n", warmMs,
                *std::min_element(warm.begin(), warm.end()), *std::max_element(warm.begin(), warm.end()));
    std::printf("cold / warm: %.1f\n", warmMs > 0 ? coldMs / warmMs : 0.0);
    std::printf("picture downloads started %d, aborted %d (%d in the memory passes)\n",
                l.pictures()->startedDownloads(), l.pictures()->abortedDownloads(),
                l.pictures()->abortedDownloads() - abortedBefore);
    std::printf("resident set after the first pass %ld kB, after 20 more %ld kB (%+ld kB); tiles %d\n",
                afterFirst, afterMany, afterMany - afterFirst, tiles);

    bench::TargetLines targets;
    targets.add("warm swipe to page shown", bench::format("%.2f ms", warmMs), "under 16 ms", warmMs >= 0 && warmMs < 16);
    const long growth = afterMany - afterFirst;
    targets.add("memory after paging 120 videos and back",
                bench::format("%+ld kB after 20 more passes, %d tiles", growth, tiles),
                "flat: under 2048 kB growth, 50 tiles", growth < 2048 && tiles == 50);
    targets.print();

    service.closeWriteChannel();
    service.waitForFinished(5000);
    return 0;
}
