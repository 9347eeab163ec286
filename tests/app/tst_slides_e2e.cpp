// The class material over the local service: the host's client has the web host copy and list
// the session folder and puts one slide a page on the room's board, the pictures come from the
// material host (127.0.0.2) and, where it answers 404, from the web host, a picture that fails or
// stalls ends its step, leaving the class ends a load, a later member sees the slides, the page
// list with its chips goes between two clients, the host reloads the material, the board restore
// sorts the room's recorded cues and loads the material again, and the material viewer shows a
// lesson's pages from the lesson card.
#include "ClassFixture.h"
#include "LocalService.h"

#include "../service/MediaPeer.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/stage/ImageHolder.h"
#include "features/whiteboard/stage/StageNode.h"
#include "features/whiteboard/MaterialViewer.h"
#include "features/whiteboard/view/Whiteboard.h"
#include "ui/dialogs/AlertForm.h"
#include "ui/Lumora.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/PageIndicator.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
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
        QVERIFY(loadEnglishBundle());
    }
    void init()
    {
        QVERIFY(resetClassWorld(m_service));
        m_service.testControl(QStringLiteral("materials/reset"));
        // The slide addresses name the web host; the pictures come from the material host, the
        // service's listener on 127.0.0.2 at the web host's port. The demo host is the media
        // port, which hands plain web requests to the web host.
        K::WEB_SERVER_URL = QStringLiteral("http://") + m_service.host();
        K::MATERIAL_SERVER_URL = m_service.listener(QStringLiteral("material"));
        K::LUMORA_DEMO_HOST = m_service.mediaHost();
        K::LIST_PPT_FILES_PHP_URL_INTEGRATION = K::WEB_SERVER_URL + QStringLiteral("/materials/php/listFiles.php");
        K::COPY_PPT_FILES_PHP_URL_INTEGRATION = K::WEB_SERVER_URL + QStringLiteral("/materials/php/copyFiles.php");
    }

    void hostLoadsSlides_data();
    void hostLoadsSlides();
    void leavingEndsTheLoad();
    void pageListBetweenTwoClients();
    void restoreSortsTheRoomsCuesAndReloads();
    void failedListReachesTheSharedFaultHandler();
    void viewerShowsTheLessonsPages_data();
    void viewerShowsTheLessonsPages();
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
    // 1, 3 and 8 slides onto boards of 0, 1, 3 and 8 pages: a page is kept only when the board
    // had more than one and the new list reaches it.
    int sn = 5050;
    for (int slides : {1, 3, 8}) {
        for (int before : {0, 1, 3, 8}) {
            QStringList files, steps = start;
            for (int i = 0; i < slides; ++i)
                files << QStringLiteral("s%1.png").arg(i + 1);
            for (int i = 1; i < slides; ++i)
                steps << QStringLiteral("s%1").arg(i) << QStringLiteral("p");
            const bool keep = before > 1 && before < slides;
            if (keep)
                steps << QStringLiteral("s%1").arg(before) << QStringLiteral("upload %1-%2").arg(before).arg(slides)
                      << QStringLiteral("cue p-%1").arg(before) << QStringLiteral("done");
            else
                steps << QStringLiteral("done") << QStringLiteral("s0");
            QTest::addRow("%d slides onto %d pages", slides, before)
                << QString::number(sn++) << before << files.join(QLatin1Char(',')) << 30000 << steps
                << QList<bool>(slides, true) << (keep ? before : 0);
        }
    }
    const QStringList three = start + QStringList{"s1", "p", "s2", "p", "done", "s0"};
    QTest::newRow("404 on both hosts ends its step")
        << "5040" << 0 << "s1.png,missing.png,s3.png" << 30000 << three << QList<bool>{true, false, true} << 0;
    QTest::newRow("404 on the material host: the web host's copy")
        << "5041" << 0 << "s1.png,webonly.png,s3.png" << 30000 << three << QList<bool>{true, true, true} << 0;
    QTest::newRow("500 picture ends its step")
        << "5042" << 0 << "s1.png,fail.png,s3.png" << 30000 << three << QList<bool>{true, false, true} << 0;
    QTest::newRow("undecodable picture ends its step")
        << "5043" << 0 << "s1.png,broken.png,s3.png" << 30000 << three << QList<bool>{true, false, true} << 0;
    QTest::newRow("stalled picture times out")
        << "5045" << 0 << "s1.png,stall.png,s2.png" << 1500 << three << QList<bool>{true, false, true} << 0;
    QTest::newRow("thumbs.db only") << "5044" << 0 << "Thumbs.db" << 30000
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
    // The page row, hidden while the slides came, is back.
    QVERIFY(!host->whiteboard().view()->hboxNextPage->isHidden());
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
    // The done report carries the loader's name and the page list.
    const QJsonArray done = m_service
                                .mediaControl(QStringLiteral("calls"), {{"user", user}, {"name", "setLoadPptDoneFromClient"}})
                                .value(QStringLiteral("calls"))
                                .toArray();
    QCOMPARE(done.size(), 1);
    const QJsonArray doneArgs = done.at(0)["args"].toArray();
    QCOMPARE(doneArgs.size(), 3);
    QCOMPARE(doneArgs.at(0)["value"].toString(), user);
    QCOMPARE(doneArgs.at(1)["items"].toArray().size(), pictures.size());
    QCOMPARE(doneArgs.at(2)["items"].toArray().size(), pictures.size());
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
    // Every picture went to the material host first; only one it answered 404 for went to the
    // web host, the address as given, and never anywhere else.
    QSet<QString> fromMaterial;
    for (const QJsonValue &r : webRequests()) {
        const QString path = r["path"].toString();
        if (!path.startsWith(QStringLiteral("/materials/room")))
            continue;
        if (r["host"].toString() == QLatin1String("material")) {
            fromMaterial.insert(path);
            continue;
        }
        QCOMPARE(r["host"].toString(), QStringLiteral("web"));
        QVERIFY2(fromMaterial.contains(path), qPrintable(path));
        QVERIFY2(path.contains(QLatin1String("missing")) || path.contains(QLatin1String("webonly")), qPrintable(path));
    }
    QCOMPARE(fromMaterial.size(), int(pictures.size()));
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
    QWidget *pageRow = host->whiteboard().view()->hboxNextPage;
    QVERIFY(pageRow->isHidden());
    host->classroom().classLogout().logout(1);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QVERIFY(!slides.loadPptInProgress);
    QVERIFY(slides.pptFiles.isEmpty());
    // The next class is not left without its page row.
    QVERIFY(!pageRow->isHidden());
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

    // Amy's page combo shows the list as chips: the page numbers on the upload colours.
    PageCombo *combo = amy->whiteboard().view()->cboxWBPage;
    QTRY_COMPARE_WITH_TIMEOUT(combo->count(), 3, 5000);
    QCOMPARE(combo->itemText(0), QStringLiteral("1"));
    QCOMPARE(combo->itemText(2), QStringLiteral("3"));
    QCOMPARE(combo->chipColour(1), QColor::fromRgb(0x00FF00));
    QCOMPARE(combo->chipColour(2), QColor::fromRgb(0xFFFFFF));
    QVERIFY(combo->chipVisited(2));
    // The room's page shown: Amy's combo and dots follow it.
    host->whiteboard().whiteboard().getPageController()->setSelectedPage(1);
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), 1, 5000);
    QCOMPARE(amy->whiteboard().view()->piWhiteboard->dotOpacity(1), PageIndicator::LIT);
    // Amy, who may draw in this class, picks the first chip: the room moves there, the host too.
    QVERIFY(amy->whiteboard().enableDrawing);
    Q_EMIT combo->activated(0);
    QTRY_COMPARE_WITH_TIMEOUT(boardState(sn).value("c").toInt(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(host->whiteboard().whiteboard().getConnectionManager()->getSelectedPage(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(host->whiteboard().view()->cboxWBPage->currentIndex(), 0, 5000);

    // The reload button is the host's alone; it loads the material again.
    QVERIFY(host->whiteboard().view()->btnReloadPpt->isVisibleTo(host->whiteboard().view()));
    QVERIFY(!amy->whiteboard().view()->btnReloadPpt->isVisibleTo(amy->whiteboard().view()));
    const auto copies = [this] {
        int n = 0;
        for (const QJsonValue &r : webRequests())
            n += r["path"].toString() == QLatin1String("/materials/php/copyFiles.php");
        return n;
    };
    const int copiedBefore = copies();
    const int endedBefore = int(ended.size());
    host->whiteboard().view()->btnReloadPpt->click();
    QVERIFY(!host->whiteboard().view()->btnReloadPpt->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(copies(), copiedBefore + 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() > endedBefore, 20000);
    QVERIFY(host->whiteboard().view()->btnReloadPpt->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(amy->whiteboard().whiteboard().getPageController()->pageCount(), 2, 5000);

    // A member who joins later gets the room's list from the login's request.
    auto ben = enterClass(sn, QStringLiteral("30002"));
    QVERIFY(ben);
    wb::MaterialPageList &benList = ben->whiteboard().pages();
    QTRY_COMPARE_WITH_TIMEOUT(benList.getMaterialPageNumAry(), (QList<int>{0, 1}), 5000);

    // With LUMORA_SCREENSHOT_DIR set, a picture of Amy's board with its page strip.
    if (const QString dir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        Whiteboard *view = amy->whiteboard().view();
        view->setParent(nullptr);
        view->resize(720, 560);
        view->show();
        QTest::qWait(1500);
        view->grab().save(dir + QStringLiteral("/slides-board.png"));
    }
}

void TestSlidesE2e::restoreSortsTheRoomsCuesAndReloads()
{
    const QString sn = QStringLiteral("5046");
    setFolder(sn, QStringLiteral("s1.png,s2.png"));
    auto host = enterClass(sn, QStringLiteral("80001"));
    QVERIFY(host);
    wb::SlideLoader &slides = host->whiteboard().slides();
    QSignalSpy ended(&slides, &wb::SlideLoader::loadEndedSignal);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 20000);
    const QString user = host->classroom().loggedInSuccessUserName;
    // The room records these cues as the class goes on; the restore hands them back.
    const QStringList cues{"s-2|first|before a page", "c-a chat line", "p-3", "s-2|9|-5|10|with-dash",
                           "a-ignored", "p-1", "d-42", "u-2|3"};
    for (const QString &cue : cues)
        host->classroom().nc->call(QStringLiteral("sendCuePointEvent"), nullptr, {AmfValue(cue)});
    QTRY_COMPARE_WITH_TIMEOUT(m_service.mediaControl(QStringLiteral("cues"), {{"room", "room5046_5046"}})
                                  .value(QStringLiteral("cues"))
                                  .toArray()
                                  .size(),
                              int(cues.size()), 5000);
    const int listed = int(webRequests().size());
    QCOMPARE(m_service.mediaControl(QStringLiteral("restore"), {{"room", "room5046_5046"}, {"user", user}})
                 .value(QStringLiteral("sent"))
                 .toInt(),
             1);
    wb::BoardRestore &restore = host->whiteboard().restore();
    QTRY_COMPARE_WITH_TIMEOUT(restore.maxPageNumForRestore, 3, 5000);
    const auto codes = [&restore](const QString &key) {
        QStringList out;
        for (const wb::RecordEvent &e : restore.playbackMap.value(key))
            out << e.code + QLatin1Char(':') + e.payload;
        return out;
    };
    QCOMPARE(codes("p0"), QStringList{"s:2|first|before a page"});
    QCOMPARE(codes("p3"), (QStringList{"p:3", "s:2|9|-5|10|with-dash"}));
    QCOMPARE(codes("p1"), (QStringList{"p:1", "d:42"}));
    QCOMPARE(restore.playbackMap.size(), 3);
    QVERIFY(restore.playbackMap.value("p3").at(0).time > 1.0e9);
    // Then the material is copied (source 2) and loaded again.
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 2, 20000);
    const QJsonArray web = webRequests();
    QCOMPARE(web.at(listed)["path"].toString(), QStringLiteral("/materials/php/copyFiles.php"));
    QCOMPARE(web.at(listed + 1)["path"].toString(), QStringLiteral("/materials/php/listFiles.php"));
    QCOMPARE(host->whiteboard().whiteboard().getPageController()->pageCount(), 2);

    // An administrator's demonstration picture: a new page, then the session's picture on it.
    const QStringList before = materialCalls(user, sn);
    host->classroom().demoPictureButtonVisible = true;
    host->whiteboard().showMaterialButtons();
    QVERIFY(host->whiteboard().view()->btnDemoPng->isVisibleTo(host->whiteboard().view()));
    host->whiteboard().view()->btnDemoPng->click();
    QTRY_COMPARE_WITH_TIMEOUT(materialCalls(user, sn).mid(before.size()), (QStringList{"s2", "p"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(host->whiteboard().whiteboard().getPageController()->pageCount(), 3, 5000);
    const QJsonArray creates = m_service.mediaControl(QStringLiteral("calls"), {{"user", user}, {"name", "wb.room5046.p"}})
                                   .value(QStringLiteral("calls"))
                                   .toArray();
    const QJsonArray entries = creates.last()["args"].toArray().at(1)["items"].toArray();
    QString src;
    for (const QJsonValue &e : entries) {
        const QJsonArray members = e["members"].toArray();
        if (members.size() == 2 && members.at(0)["value"].toString() == QLatin1String("5"))
            src = members.at(1)["value"].toString();
    }
    QCOMPARE(src, K::WEB_SERVER_URL + QStringLiteral("/demo/5046.jpg?rnd=1"));
    QCOMPARE(host->whiteboard().pages().getMaterialPageNumAry(), (QList<int>{0, 1, 2}));
}

void TestSlidesE2e::failedListReachesTheSharedFaultHandler()
{
    const QString sn = QStringLiteral("5047");
    m_service.testControl(QStringLiteral("materials/folder"),
                          {{"folder", "room5047_5047"}, {"files", "s1.png"}, {"holdList", "1"}});
    auto host = std::make_unique<Lumora>();
    host->ensurePages();
    // The failure message is for a member who saw the wait.
    host->show();
    wb::SlideLoader &slides = host->whiteboard().slides();
    slides.listIdleMs = 800;
    QSignalSpy listed(&slides, &wb::SlideLoader::loadEndedSignal);
    QVERIFY(enterServiceClass(*host, m_service, sn, QStringLiteral("80001")));
    QWidget *pageRow = host->whiteboard().view()->hboxNextPage;
    QTRY_VERIFY_WITH_TIMEOUT(pageRow->isHidden(), 5000);
    // The list never comes: the wait ends with the app's failure message, the spinner down,
    // the reload button usable again and the page row back; no slide, no done report.
    QTRY_VERIFY_WITH_TIMEOUT(host->alertMsgForm && host->alertMsgForm->isVisible(), 10000);
    QCOMPARE(host->alertMsgForm->message(), host->bundleText(QStringLiteral("lblRequestFail")));
    QVERIFY(!host->ui.pnlSpinner->isVisible());
    QVERIFY(host->whiteboard().view()->btnReloadPpt->isEnabled());
    QVERIFY(!pageRow->isHidden());
    QVERIFY(!slides.loadPptInProgress);
    QCOMPARE(materialCalls(host->classroom().loggedInSuccessUserName, sn), (QStringList{"path", "cp"}));
    QVERIFY(listed.isEmpty());
}

void TestSlidesE2e::viewerShowsTheLessonsPages_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("folderUrl");
    QTest::addColumn<int>("pages");
    QTest::newRow("a lesson's four pages") << "M10234" << "/materials-png/M10234/" << 4;
    QTest::newRow("a single page") << "M20411" << "/materials-png/M20411/" << 1;
    QTest::newRow("no lesson: the demonstration folder") << "" << "/materials-png/lumora_ppt/" << 3;
    QTest::newRow("an empty listing") << "M50006" << "" << 0;
    QTest::newRow("a course number that is none") << "M1/../x" << "" << 0;
}

void TestSlidesE2e::viewerShowsTheLessonsPages()
{
    QFETCH(QString, course);
    QFETCH(QString, folderUrl);
    QFETCH(int, pages);
    Lumora app;
    app.ensurePages();
    app.classroom().materialPreviewNum = course;
    // The page buttons are wired as the first page shows.
    app.gotoMobilePage(K::MOBILE_PAGE_HOME);
    // The lesson card's preview button opens the viewer page.
    auto *preview = app.findChild<QPushButton *>(QStringLiteral("btnMaterialPreview"));
    QVERIFY(preview);
    preview->click();
    QCOMPARE(app.curMobilePage, K::MOBILE_PAGE_MATERIAL_VIEWER);
    MaterialViewer *viewer = app.whiteboard().viewer();
    QVERIFY(viewer);
    const QString root = course.isEmpty() ? QString(QStringLiteral("http://") + K::LUMORA_DEMO_HOST) : K::WEB_SERVER_URL;
    const auto shown = [viewer] { return viewer->imgMaterialViewer->property("pictureUrl").toString(); };
    if (pages == 0) {
        QTest::qWait(800);
        QCOMPARE(viewer->list().materialViewerUrlList.size(), 0);
        QCOMPARE(shown(), QString());
        QVERIFY(!app.ui.pnlSpinner->isVisible());
        return;
    }
    const QString first = root + folderUrl + (course.isEmpty() ? "d1.png" : "v1.png");
    QTRY_COMPARE_WITH_TIMEOUT(shown(), first, 10000);
    QCOMPARE(viewer->imgMaterialViewer->property("pictureSize").toSize(), QSize(360, 270));
    QCOMPARE(viewer->list().materialViewerUrlList.size(), pages);
    QCOMPARE(viewer->piMaterialViewer->dotCount(), pages);
    QCOMPARE(viewer->piMaterialViewer->dotOpacity(0), PageIndicator::LIT);
    QTRY_VERIFY(!app.ui.pnlSpinner->isVisible());
    QVERIFY(app.ui.imgMaterialViewerLogo->isVisibleTo(app.ui.vboxMaterialViewer));

    // Back on the first page keeps it; the tapped arrow glows.
    viewer->imgMaterialViewerPrevPage->click();
    QVERIFY(viewer->imgMaterialViewerPrevPage->property("glowing").toBool());
    QCOMPARE(viewer->list().materialVIewerUrlIndex, 0);
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    QCOMPARE(shown(), first);
    // A swipe to the next page: no glow, the next picture, the next dot lit.
    app.neighbours.nextMaterialViewerPage(true);
    QVERIFY(!viewer->imgMaterialViewerNextPage->property("glowing").toBool());
    if (pages > 1) {
        QCOMPARE(viewer->list().materialVIewerUrlIndex, 1);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), root + folderUrl + (course.isEmpty() ? "d2.png" : "v2.png"), 10000);
        QCOMPARE(viewer->piMaterialViewer->dotOpacity(1), PageIndicator::LIT);
        QCOMPARE(viewer->piMaterialViewer->dotOpacity(0), PageIndicator::DIMMED);
    }
    // On past the last page stays on the last.
    for (int i = 0; i < pages + 1; ++i)
        viewer->imgMaterialViewerNextPage->click();
    QCOMPARE(viewer->list().materialVIewerUrlIndex, pages - 1);
    QTRY_VERIFY_WITH_TIMEOUT(shown().endsWith(QString::number(pages) + QStringLiteral(".png")), 10000);
}

QTEST_MAIN(TestSlidesE2e)
#include "tst_slides_e2e.moc"
