// A replayed class's slides: the picture holder adopts a picture loaded ahead instead of asking
// its address again (shown at once when it came, when it comes otherwise, the grey outline when
// it fails), and the loader puts each cached slide on its page once; pictures are fetched from the
// local service.
#include "LocalService.h"

#include "../whiteboard/FakeBoardLink.h"
#include "features/whiteboard/MaterialPages.h"
#include "features/whiteboard/SlideLoader.h"
#include "features/whiteboard/board/BoardValue.h"
#include "features/whiteboard/board/PropertyBag.h"
#include "features/whiteboard/stage/ImageHolder.h"
#include "features/whiteboard/stage/PreloadedPicture.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

// Runs the picture holder and the slide loader against pictures from a local service that also
// lists the requests it received. The data-driven case gives a holder a picture source whose
// lookup hands out one preloaded picture, then checks what the holder reports, the size it takes
// and how many requests went out. The other case fills the loader's list by hand, asks for pages
// in a mixed order and reads the resulting calls from a fake link.
class TestSlideCache : public QObject
{
    Q_OBJECT

    LocalService m_service;
    QNetworkAccessManager m_nam;

    QString picture(const QString &file) const
    {
        return m_service.baseUrl().toString() + QStringLiteral("/materials/room1_1/") + file;
    }
    // Counts the listed requests whose path ends in a slash and the file name; each match adds 1.
    // The slash keeps longer names out: for s2.png, a path ending in /xs2.png adds nothing.
    int requestsFor(const QString &file) const
    {
        int n = 0;
        for (const QJsonValue &r :
             m_service.testControl(QStringLiteral("materials/requests")).value(QStringLiteral("requests")).toArray())
            n += r[QStringLiteral("path")].toString().endsWith(QLatin1Char('/') + file);
        return n;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }
    // QtTest runs this before each test function and each data row, so one row's requests do not
    // add to the next row's count.
    void init() { m_service.testControl(QStringLiteral("materials/reset")); }
    void holderAdoptsThePreloadedPicture_data();
    void holderAdoptsThePreloadedPicture();
    void cachedSlidesGoOnTheirPagesOnce();
};

void TestSlideCache::holderAdoptsThePreloadedPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loadedFirst");
    QTest::addColumn<bool>("comes");
    QTest::newRow("came before the slide") << "s2.png" << true << true;
    // The test does not call load() on the picture in this row, yet it must still arrive once the
    // holder has adopted it.
    QTest::newRow("still coming when adopted") << "s3.png" << false << true;
    QTest::newRow("fails") << "missing.png" << false << false;
}

void TestSlideCache::holderAdoptsThePreloadedPicture()
{
    QFETCH(QString, file);
    QFETCH(bool, loadedFirst);
    QFETCH(bool, comes);
    wb::PictureSource src;
    src.nam = &m_nam;
    src.allowedHosts = {QStringLiteral("http://127.0.0.1")};
    src.playback = [] { return true; };
    wb::PreloadedPicture ahead(&src, picture(file));
    // Set after ahead is built, since ahead itself takes a pointer to src. The lookup holds ahead
    // by reference and gives null for any address but its own.
    src.preloaded = [&ahead](const QString &address) { return address == ahead.url() ? &ahead : nullptr; };
    if (loadedFirst) {
        QSignalSpy done(&ahead, &wb::PreloadedPicture::done);
        ahead.load();
        // wait() counts only a signal emitted while it waits, so done has to come from the event
        // loop and not from within load().
        QVERIFY(done.wait(10000));
    }
    wb::PropertyBag bag;
    // Deliberately not the picture's 640 by 480, so the width check further down proves that the
    // bag was updated.
    bag.setProperty(QStringLiteral("width"), wb::Value(701.0));
    bag.setProperty(QStringLiteral("height"), wb::Value(526.0));
    wb::ImageHolder holder(&src, &bag);
    // Connected before the first load(), because a picture that is already there may be announced
    // during that call.
    QSignalSpy loaded(&holder, &wb::ImageHolder::imgLoad), failed(&holder, &wb::ImageHolder::imgFailed);
    holder.setSize(701, 526);
    // Every draw asks for the shape's address again.
    holder.load(picture(file) + QStringLiteral("?rnd=1"));
    // No event loop has run since load(), so only a picture that came earlier can be showing now.
    QCOMPARE(holder.isLoaded(), loadedFirst);
    holder.load(picture(file) + QStringLiteral("?rnd=1"));
    if (comes) {
        QTRY_VERIFY_WITH_TIMEOUT(holder.isLoaded(), 10000);
        QCOMPARE(loaded.size(), 1);
        // The picture shows at its natural size.
        QCOMPARE(holder.getAspect(), QSizeF(640, 480));
        QCOMPARE(wb::toNumber(bag.getProperty(QStringLiteral("width"))), 640.0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(!holder.isLoaded());
    }
    holder.load(picture(file) + QStringLiteral("?rnd=2"));
    // Gives a stray second request time to reach the service before the count is read.
    QTest::qWait(200);
    // One request for the picture, the preloader's.
    QCOMPARE(requestsFor(file), 1);
}

void TestSlideCache::cachedSlidesGoOnTheirPagesOnce()
{
    BoardFixture f;
    wb::MaterialPageList pages(wb::MaterialPageList::Hooks{
        [] { return false; }, [] { return false; }, [] { return QStringLiteral("Amy~30001"); }, [] { return 1; },
        [] { return 0; }, [](const QString &, const QList<rtmp::AmfValue> &) {}});
    wb::SlideLoader loader(f.board, pages, {});
    wb::PictureSource src;
    // Index i stands for page i but holds file i + 1, so page 2 has s3.png.
    for (int i = 0; i < 3; ++i) {
        wb::DownloadFileLoader e;
        e._url = m_service.baseUrl().toString() + QStringLiteral("/materials/room1_1/");
        e._file = QStringLiteral("s%1.png").arg(i + 1);
        e._loader = new wb::PreloadedPicture(&src, e._url + e._file, &loader);
        loader.pptPlaybackFiles.append(e);
    }
    // Page 0's slide is never taken from the cache, nor is its picture adopted.
    QCOMPARE(loader.preloadedPicture(picture(QStringLiteral("s1.png"))), nullptr);
    QCOMPARE(loader.preloadedPicture(picture(QStringLiteral("s2.png"))), loader.pptPlaybackFiles.at(1)._loader.data());
    // Page 0 is passed over, the second 2 is a repeat, and 3 and -1 lie outside the three entries.
    // That leaves s3.png for page 2, then s2.png for page 1.
    for (int page : {0, 2, 2, 3, -1, 1})
        loader.loadPageFromCache(page);
    QStringList created;
    for (const FakeBoardLink::Call &c : f.link.calls) {
        if (c.name != QLatin1String("wb.r.p"))
            continue;
        for (const wb::Value &entry : c.args.at(1).items()) {
            if (entry.member(u"i").toString() == QLatin1String("5"))
                created << entry.member(u"v").toString();
        }
    }
    QCOMPARE(created, (QStringList{picture(QStringLiteral("s3.png")) + QStringLiteral("?rnd=1"),
                                   picture(QStringLiteral("s2.png")) + QStringLiteral("?rnd=1")}));
    QVERIFY(loader.pptPlaybackFiles.at(2)._loaded);
    QVERIFY(!loader.pptPlaybackFiles.at(0)._loaded);
}

QTEST_MAIN(TestSlideCache)
#include "tst_slidecache.moc"
