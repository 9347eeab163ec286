// The class material over the local service: the host's client has the web host copy and list
// the session folder and puts one slide a page on the room's board, a picture that fails or
// stalls ends its step, leaving the class ends a load, a later member sees the slides, and the
// page list goes between two clients through the classroom application.
#include "ClassFixture.h"
#include "LocalService.h"

#include "../service/MediaPeer.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/stage/ImageHolder.h"
#include "features/whiteboard/stage/StageNode.h"
#include "ui/Lumora.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using rtmp::AmfValue;
using K = KavantConstants;

class TestSlidesE2e : public QObject
{
    Q_OBJECT

    LocalService m_service;

    std::unique_ptr<Lumora> enterClass(const QString &sn, const QString &userSn, int stepTimeoutMs = 30000)
    {
        auto app = std::make_unique<Lumora>();
        app->ensurePages();
        app->whiteboard().slides().stepTimeoutMs = stepTimeoutMs;
        if (!enterServiceClass(*app, m_service, sn, userSn))
            return nullptr;
        return app;
    }
    void setFolder(const QString &sn, const QString &files)
    {
        m_service.testControl(QStringLiteral("materials/folder"),
                              {{"folder", QStringLiteral("room%1_%1").arg(sn)}, {"files", files}});
    }
    // A co-host's connection that gives the room's board its pages before the host comes.
    bool addPages(MediaClient &peer, const QString &sn, int pages)
    {
        rtmp::AmfMembers record =
            classConnectRecord(sn, QStringLiteral("Teacher Ann~80002"), QStringLiteral("cohost"));
        peer.open("rtmp://" + m_service.mediaHost() + "/kavant/room" + sn + "_" + sn, {AmfValue::object(record)});
        if (peer.firstCode() != QLatin1String("NetConnection.Connect.Success"))
            return false;
        const QString board = QStringLiteral("wb.room") + sn;
        for (int i = 0; i < pages; ++i)
            peer.nc.call(board + QStringLiteral(".s"), {}, {AmfValue(i)});
        return waitFor([&] { return boardState(sn).value("l").toInt() == pages; });
    }
    QJsonObject boardState(const QString &sn) const
    {
        return m_service
            .mediaControl(QStringLiteral("board"),
                          {{"room", QStringLiteral("room%1_%1").arg(sn)}, {"board", QStringLiteral("room") + sn}})
            .value(QStringLiteral("state"))
            .toObject();
    }
    static bool waitFor(const std::function<bool()> &done, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(50);
        }
        return true;
    }
    // The material steps the service received from that user, in order, in a short form.
    QStringList materialCalls(const QString &user, const QString &sn) const
    {
        const QJsonArray all = m_service.mediaControl(QStringLiteral("calls"), {{"user", user}})
                                   .value(QStringLiteral("calls"))
                                   .toArray();
        const QString board = QStringLiteral("wb.room") + sn + QLatin1Char('.');
        QStringList out;
        for (const QJsonValue &v : all) {
            const QString name = v[QStringLiteral("name")].toString();
            QList<QJsonValue> args;
            for (const QJsonValue &a : v[QStringLiteral("args")].toArray())
                args << a[QStringLiteral("value")];
            if (name == board + QLatin1String("cp"))
                out << QStringLiteral("cp");
            else if (name == board + QLatin1String("s"))
                out << QStringLiteral("s") + QString::number(args.value(0).toInt());
            else if (name == board + QLatin1String("p"))
                out << QStringLiteral("p");
            else if (name == QLatin1String("setPptPathFromClient"))
                out << QStringLiteral("path");
            else if (name == QLatin1String("setLoadPptInProgressFromClient"))
                out << (args.value(0).toBool() ? QStringLiteral("progress") : QStringLiteral("progress off"));
            else if (name == QLatin1String("setLoadPptDoneFromClient"))
                out << QStringLiteral("done");
            else if (name == QLatin1String("setUploadPagesFromClient"))
                out << QStringLiteral("upload ") + args.value(0).toString();
            else if (name == QLatin1String("sendCuePointEvent") && args.value(0).toString().startsWith(QLatin1String("p-")))
                out << QStringLiteral("cue ") + args.value(0).toString();
        }
        return out;
    }
    QJsonArray webRequests() const
    {
        return m_service.testControl(QStringLiteral("materials/requests")).value(QStringLiteral("requests")).toArray();
    }
    // The slide shapes a client's board shows on its current page, and whether each picture came.
    static QList<bool> shownSlides(Lumora &app)
    {
        QList<bool> out;
        wb::ShapeManager *table = app.whiteboard().whiteboard().getShapeManager();
        for (wb::ShapeRef *s : table->displayOrder()) {
            if (!s->isMaterial())
                continue;
            auto *node = dynamic_cast<wb::StageNode *>(s->node.get());
            out << (node && node->imageHolder() && node->imageHolder()->isLoaded());
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
    }
    void init()
    {
        K::resetSettings();
        KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
        QVERIFY(m_service.resetMedia());
        m_service.testControl(QStringLiteral("materials/reset"));
        // The slide addresses name the web host; the pictures come from the material host, here
        // the same service, named with its port as the start-up configuration names it.
        K::WEB_SERVER_URL = QStringLiteral("http://") + m_service.host();
        K::MATERIAL_SERVER_URL = K::WEB_SERVER_URL;
        K::LIST_PPT_FILES_PHP_URL_INTEGRATION = K::WEB_SERVER_URL + QStringLiteral("/materials/php/listFiles.php");
        K::COPY_PPT_FILES_PHP_URL_INTEGRATION = K::WEB_SERVER_URL + QStringLiteral("/materials/php/copyFiles.php");
    }

    void hostLoadsSlides_data();
    void hostLoadsSlides();
    void leavingEndsTheLoad();
    void pageListBetweenTwoClients();
};

void TestSlidesE2e::hostLoadsSlides_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<int>("pagesBefore");
    QTest::addColumn<QString>("files");
    QTest::addColumn<int>("stepTimeoutMs");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("pictures");
    QTest::addColumn<int>("finalPage");

    const QStringList start{QStringLiteral("path"), QStringLiteral("cp"), QStringLiteral("s0"), QStringLiteral("p"),
                            QStringLiteral("progress")};
    QTest::newRow("1 slide, empty board") << "5040" << 0 << "s1.png" << 30000
                                          << (start + QStringList{"done", "s0"}) << QList<bool>{true} << 0;
    QTest::newRow("3 slides, empty board")
        << "5041" << 0 << "s1.png,s2.png,s3.png" << 30000
        << (start + QStringList{"s1", "p", "s2", "p", "done", "s0"}) << QList<bool>{true, true, true} << 0;
    // A kept page beyond the new list is asked for all the same; the room stays on page 0.
    QTest::newRow("1 slide, 3 pages") << "5042" << 3 << "s1.png" << 30000
                                      << (start + QStringList{"s3", "upload 3-1", "cue p-3", "done"})
                                      << QList<bool>{true} << 0;
    QTest::newRow("3 slides, 3 pages")
        << "5043" << 3 << "s1.png,s2.png,s3.png" << 30000
        << (start + QStringList{"s1", "p", "s2", "p", "done", "s0"}) << QList<bool>{true, true, true} << 0;
    QTest::newRow("4 slides, 3 pages: page 3 kept")
        << "5044" << 3 << "s1.png,s2.png,s3.png,s1.png" << 30000
        << (start + QStringList{"s1", "p", "s2", "p", "s3", "p", "s3", "upload 3-4", "cue p-3", "done"})
        << QList<bool>{true, true, true, true} << 3;
    QTest::newRow("404 picture ends its step")
        << "5045" << 0 << "s1.png,missing.png,s3.png" << 30000
        << (start + QStringList{"s1", "p", "s2", "p", "done", "s0"}) << QList<bool>{true, false, true} << 0;
    QTest::newRow("stalled picture times out")
        << "5046" << 0 << "s1.png,stall.png,s2.png" << 1500
        << (start + QStringList{"s1", "p", "s2", "p", "done", "s0"}) << QList<bool>{true, false, true} << 0;
    QTest::newRow("thumbs.db only") << "5047" << 0 << "Thumbs.db" << 30000
                                    << QStringList{"path", "cp", "done"} << QList<bool>{} << -1;
}

void TestSlidesE2e::hostLoadsSlides()
{
    QFETCH(QString, sn);
    QFETCH(int, pagesBefore);
    QFETCH(QString, files);
    QFETCH(int, stepTimeoutMs);
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, pictures);
    QFETCH(int, finalPage);

    setFolder(sn, files);
    MediaClient peer;
    if (pagesBefore > 0)
        QVERIFY(addPages(peer, sn, pagesBefore));

    auto host = enterClass(sn, QStringLiteral("80001"), stepTimeoutMs);
    QVERIFY(host);
    wb::SlideLoader &slides = host->whiteboard().slides();
    QSignalSpy ended(&slides, &wb::SlideLoader::loadEndedSignal);
    const QString user = host->classroom().loggedInSuccessUserName;
    // Every load ends, each picture settled or timed out.
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(materialCalls(user, sn), steps, 10000);
    QVERIFY(!slides.loadPptInProgress);
    // Removing every page leaves the room one empty page.
    QCOMPARE(boardState(sn).value("l").toInt(), qMax(1, int(pictures.size())));

    // The web host was asked to copy, then to list, with the values encoded.
    QVERIFY(slides.copyPptServiceURL.startsWith(K::COPY_PPT_FILES_PHP_URL_INTEGRATION +
                                                QStringLiteral("?materialUrl=mat%2Flesson-a&sessionSn=room%1_%1&rnd=")
                                                    .arg(sn)));
    const QJsonArray web = webRequests();
    QVERIFY(web.size() >= 2);
    QCOMPARE(web.at(0)["path"].toString(), QStringLiteral("/materials/php/copyFiles.php"));
    QCOMPARE(web.at(0)["query"]["materialUrl"].toString(), QStringLiteral("mat/lesson-a"));
    QCOMPARE(web.at(0)["query"]["sessionSn"].toString(), QStringLiteral("room%1_%1").arg(sn));
    QCOMPARE(web.at(1)["path"].toString(), QStringLiteral("/materials/php/listFiles.php"));
    QCOMPARE(web.at(1)["query"]["filepath"].toString(), QStringLiteral("room%1_%1").arg(sn));
    if (pictures.isEmpty())
        return;

    // Each page holds its slide; the host and a member who comes later see each picture, or
    // the grey outline where it failed.
    QTRY_COMPARE_WITH_TIMEOUT(host->whiteboard().whiteboard().getConnectionManager()->getSelectedPage(), finalPage,
                              5000);
    auto amy = enterClass(sn, QStringLiteral("30001"));
    QVERIFY(amy);
    wb::PageController *hostPages = host->whiteboard().whiteboard().getPageController();
    wb::PageController *amyPages = amy->whiteboard().whiteboard().getPageController();
    QTRY_COMPARE_WITH_TIMEOUT(amyPages->pageCount(), int(pictures.size()), 5000);
    for (int page = 0; page < pictures.size(); ++page) {
        if (page != finalPage) {
            hostPages->setSelectedPage(page);
            QTRY_COMPARE_WITH_TIMEOUT(amy->whiteboard().whiteboard().getConnectionManager()->getSelectedPage(), page,
                                      5000);
        }
        const QList<bool> want{pictures.at(page)};
        if (want.first()) {
            QTRY_COMPARE_WITH_TIMEOUT(shownSlides(*amy), want, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(shownSlides(*host), want, 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(shownSlides(*amy).size(), 1, 10000);
            QTest::qWait(300);
            QCOMPARE(shownSlides(*amy), want);
        }
    }
}

void TestSlidesE2e::leavingEndsTheLoad()
{
    const QString sn = QStringLiteral("5048");
    setFolder(sn, QStringLiteral("s1.png,stall.png,s2.png"));
    auto host = enterClass(sn, QStringLiteral("80001"));
    QVERIFY(host);
    wb::SlideLoader &slides = host->whiteboard().slides();
    QSignalSpy ended(&slides, &wb::SlideLoader::loadEndedSignal);
    const QString user = host->classroom().loggedInSuccessUserName;
    // The second slide's picture never comes.
    QTRY_COMPARE_WITH_TIMEOUT(slides.slideIndex, 2, 10000);
    QVERIFY(slides.loadPptInProgress);
    host->classroom().logout(1);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QVERIFY(!slides.loadPptInProgress);
    QVERIFY(slides.pptFiles.isEmpty());
    // The logout tells the room the load is off; nothing more goes to it, and a picture that
    // comes late drives nothing.
    const QStringList sent{"path", "cp", "s0", "p", "progress", "s1", "p", "progress off"};
    QTRY_COMPARE_WITH_TIMEOUT(materialCalls(user, sn), sent, 5000);
    slides.pictureSettled(K::WEB_SERVER_URL + QStringLiteral("/materials/room5048_5048/stall.png?rnd=1"));
    QTest::qWait(500);
    QCOMPARE(materialCalls(user, sn), sent);
}

void TestSlidesE2e::pageListBetweenTwoClients()
{
    const QString sn = QStringLiteral("5049");
    setFolder(sn, QStringLiteral("s1.png,s2.png"));
    auto host = enterClass(sn, QStringLiteral("80001"));
    QVERIFY(host);
    QSignalSpy ended(&host->whiteboard().slides(), &wb::SlideLoader::loadEndedSignal);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(host->whiteboard().pages().size(), 2, 5000);

    auto amy = enterClass(sn, QStringLiteral("30001"));
    QVERIFY(amy);
    wb::MaterialPageList &amyList = amy->whiteboard().pages();
    QTRY_COMPARE_WITH_TIMEOUT(amyList.size(), 2, 5000);

    // The host adds a page: the room's list goes to Amy under the host's name.
    host->whiteboard().addNewPptPage();
    const QString hostName = host->classroom().loggedInSuccessUserName;
    QTRY_COMPARE_WITH_TIMEOUT(amyList.getMaterialPageNumAry(), (QList<int>{0, 1, 2}), 5000);
    QCOMPARE(amyList.getMaterialPageVisitedAry(), (QList<bool>{true, true, true}));
    const QJsonArray update = m_service
                                  .mediaControl(QStringLiteral("calls"),
                                                {{"user", hostName}, {"name", "updateMaterialPagesFromClient"}})
                                  .value(QStringLiteral("calls"))
                                  .toArray();
    QCOMPARE(update.size(), 1);
    QCOMPARE(update.at(0)["args"].toArray().at(3)["value"].toInt(), 2);

    // The room's upload range colours the chips of every client that asks for it.
    host->classroom().nc->call(QStringLiteral("setUploadPagesFromClient"), nullptr, {AmfValue("0-2")});
    QTRY_COMPARE_WITH_TIMEOUT(amyList.entries().at(0).bgColor, QStringLiteral("#00FF00"), 5000);
    QCOMPARE(amyList.entries().at(1).bgColor, QStringLiteral("#00FF00"));
    QCOMPARE(amyList.entries().at(2).bgColor, QStringLiteral("#FFFFFF"));

    // A member who joins later gets the room's list from the login's request.
    auto ben = enterClass(sn, QStringLiteral("30002"));
    QVERIFY(ben);
    wb::MaterialPageList &benList = ben->whiteboard().pages();
    QTRY_COMPARE_WITH_TIMEOUT(benList.getMaterialPageNumAry(), (QList<int>{0, 1, 2}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(benList.entries().at(1).bgColor, QStringLiteral("#00FF00"), 5000);
}

QTEST_MAIN(TestSlidesE2e)
#include "tst_slides_e2e.moc"
