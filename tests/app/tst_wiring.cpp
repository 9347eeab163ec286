#include "ClosedPort.h"
#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "core/store/LocalStores.h"
#include "core/store/PlainStore.h"
#include "ui/dialogs/AlertForm.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/Lumora.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Which handler takes each request object's reply and fault, and the shell's small services
// beside the wiring: the toast and the self-test check.
class TestWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void requestObjects_data();
    void requestObjects();
    void atMostOneHandlerEach();
    void requestMap_data();
    void requestMap();
    void faultsReachTheSharedHandler();
    void controls_data();
    void controls();
    void toast();
    void finishedTest_data();
    void finishedTest();

private:
    std::unique_ptr<Lumora> started();
    QTemporaryDir m_dir;
};

void TestWiring::init()
{
    PlainStore::setFolder(m_dir.filePath(QStringLiteral("stores")));
    KavantConstants::resetSettings();
    Platform::instance().resetToHost();
    Platform::instance().setScreen(QSize(720, 1280), 320);
}

static QList<RequestObject *> requestList(const Lumora &app)
{
    QList<RequestObject *> out;
    for (auto *r : app.allRequestObjects())
        out << r;
    return out;
}

std::unique_ptr<Lumora> TestWiring::started()
{
    auto app = std::make_unique<Lumora>();
    app->setBootstrapOverride(m_dir.filePath(QStringLiteral("none.txt")));
    QSignalSpy initialised(app.get(), &Lumora::initialised);
    app->start();
    if (!initialised.wait())
        return nullptr;
    // The feature pages and their wiring are built on the first turns of the event loop.
    QTest::qWait(50);
    return app;
}

void TestWiring::requestObjects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("resultHandler"); // false: the reply is dropped
    QTest::addColumn<bool>("faultHandler");  // own or shared
    for (const char *withResult :
         {"airConfigService", "authLoginService", "enterSessionService", "getEnterSessionBtnService",
          "enterFreeSessionService", "checkFirstReserveService"})
        QTest::newRow(withResult) << QString::fromLatin1(withResult) << true << true;
    for (const char *faultOnly : {"demoLogService", "feedbackService"})
        QTest::newRow(faultOnly) << QString::fromLatin1(faultOnly) << false << true;
}

void TestWiring::requestObjects()
{
    QFETCH(QString, name);
    auto app = started();
    QVERIFY(app);
    RequestObject *request = nullptr;
    for (RequestObject *r : requestList(*app))
        if (r->name() == name)
            request = r;
    QVERIFY2(request, qPrintable(name));
    QTEST(request->resultHandlerCount() == 1, "resultHandler");
    QTEST(request->faultHandlerCount() == 1, "faultHandler");
}

void TestWiring::atMostOneHandlerEach()
{
    auto app = started();
    QVERIFY(app);
    for (RequestObject *r : requestList(*app)) {
        QVERIFY2(r->resultHandlerCount() <= 1, qPrintable(r->name()));
        QVERIFY2(r->faultHandlerCount() <= 1, qPrintable(r->name()));
    }
}

// The whole map of request objects: whether a result handler takes each reply now ("yes"), never
// ("none": the reply is dropped), or whether its handler comes with a feature still to be built
// or is given with each send ("later"). Every object but one sends its unhandled faults to the
// shared fault handler.
void TestWiring::requestMap_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    const char *rows[][2] = {
        {"airConfigService", "yes"}, {"authLoginService", "yes"}, {"enterSessionService", "yes"},
        {"getEnterSessionBtnService", "yes"}, {"enterFreeSessionService", "yes"}, {"demoLogService", "none"},
        {"feedbackService", "none"}, {"loginHttpService", "later"}, // wired by the first class login
        {"sessionAttendService", "none"}, {"updateUserService", "none"}, {"updateUserTalkTimeService", "none"},
        {"loginStatusService", "none"}, {"zestraSessionUpdateAttendStatusService", "none"},
        {"teachingNoteService", "none"}, {"logEventService", "none"},
        // Classroom media and help.
        {"testSnHttpService", "later"}, {"testLogSnHttpService", "later"}, {"headsetNotFinishHttpService", "later"},
        {"saveHelpMsgService", "later"}, {"headsetMicPassHttpService", "none"}, {"headsetMicErrHttpService", "none"},
        {"chatLogEventService", "none"}, {"updateHelpMsgHttpService", "none"},
        // Whiteboard.
        {"pptService", "later"}, {"copyPptService", "later"},
        // Lessons and library.
        {"shortSessionListService", "yes"}, {"shortSessionDetailsService", "later"},
        {"shortSessionOrderService", "later"}, {"shortSessionPreviewService", "later"},
        {"get1ToMSessionListService", "later"}, {"zestraSession1ToMListService", "yes"},
        {"zestraSessionDetailsService", "later"}, {"zestraSessionReserveService", "later"},
        {"zestraSessionReserveService2", "later"}, {"reserveSessionService", "later"},
        {"cancelSessionService", "later"}, {"specialSessionDetailsService", "later"}, {"studyPlanService", "later"},
        {"attendedClassDateService", "later"}, {"attendedClassDetailByMonthService", "later"},
        {"attendedClassURLService", "later"}, {"checkFirstReserveService", "yes"},
        {"checkFirstReserveCancelService", "later"}, {"checkFirstReserveOneOnMNowService", "later"},
        {"videoListService", "later"}, {"vocabService", "later"},
        // Playback.
        {"recordedService", "later"}, {"recordingWBService", "later"}, {"pptPlaybackService", "later"},
        {"startRecordingService", "none"},
        // Ratings.
        {"getAppraisalListService", "later"}, {"getAppraisalDetailService", "later"},
        {"setConsulFavoriteService", "later"}, {"sendConsultantRatingService", "later"},
        {"sendMaterialRatingService", "later"}, {"sendConnectionRatingService", "later"},
        {"sendClassmateRatingService", "later"}, {"sendSessionRatingService", "later"},
    };
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
    QTest::newRow("every object is in the map") << QString() << QString::number(std::size(rows));
}

void TestWiring::requestMap()
{
    QFETCH(QString, name);
    QFETCH(QString, result);
    auto app = started();
    QVERIFY(app);
    if (name.isEmpty()) {
        QCOMPARE(QString::number(requestList(*app).size()), result);
        return;
    }
    RequestObject *request = nullptr;
    for (RequestObject *r : requestList(*app))
        if (r->name() == name)
            request = r;
    QVERIFY2(request, qPrintable(name));
    if (result == QLatin1String("yes"))
        QCOMPARE(request->resultHandlerCount(), 1);
    else if (result == QLatin1String("none"))
        QCOMPARE(request->resultHandlerCount(), 0);
    else
        QVERIFY(request->resultHandlerCount() <= 1);
    QCOMPARE(request->hasDefaultFaultHandler(), name != QLatin1String("updateHelpMsgHttpService"));
}

// Each request object fails for real (a closed port on this machine): the shared handler ends
// the wait and frees the buttons; the object without handlers drops it.
void TestWiring::faultsReachTheSharedHandler()
{
    ClosedPort refusing;
    QVERIFY(refusing.port() != 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/nothing").arg(refusing.port());
    auto app = started();
    QVERIFY(app);
    for (HttpService *request : app->allRequestObjects()) {
        // The class login has a fault handler of its own, tested with the class entry.
        if (request == app->loginHttpService)
            continue;
        // The rating list and stored rating take only the answer of the room's own latest send
        // (a late one from an earlier opening is dropped): their faults are tested with the
        // ratings room.
        if (request == app->getAppraisalListService || request == app->getAppraisalDetailService)
            continue;
#define LUMORA_SET_URL(obj, field)                                                                           \
    if (request == app->obj)                                                                                 \
        app->field = url;
#define LUMORA_SET_OWN_URL(obj)                                                                              \
    if (request == app->obj)                                                                                 \
        request->setUrl(url);
        LUMORA_HTTP_REQUESTS(LUMORA_SET_URL, LUMORA_SET_OWN_URL)
#undef LUMORA_SET_URL
#undef LUMORA_SET_OWN_URL
        app->showSpinner(true);
        app->ui.btnLogin->setEnabled(false);
        if (request == app->updateHelpMsgHttpService) {
            // Watched through a handler of this send only: nothing else takes its fault.
            bool failed = false;
            request->send({}, {}, [&failed](const HttpFault &) { failed = true; });
            QTRY_VERIFY(failed);
            QVERIFY(!app->ui.pnlSpinner->isHidden());
            QVERIFY(!app->ui.btnLogin->isEnabled());
            continue;
        }
        request->send();
        QTRY_VERIFY2(app->ui.pnlSpinner->isHidden(), qPrintable(request->name()));
        QVERIFY2(app->ui.btnLogin->isEnabled(), qPrintable(request->name()));
    }
}

// The controls of the shell and their actions: each page request lands on its page.
void TestWiring::controls_data()
{
    using K = KavantConstants;
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("page"); // -1: stays, with the Wi-Fi notice
    const struct
    {
        const char *name;
        int page;
    } rows[] = {
        {"imgMemberArea", K::MOBILE_PAGE_MEMBER_LOGIN},
        {"img1on1", K::MOBILE_PAGE_ZS_ORDER_1TO1},
        {"img1on61", -1},
        {"imgss", K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW},
        {"imgsss", K::MOBILE_PAGE_SHORT_SESSION},
        {"imgschedule", K::MOBILE_PAGE_ZS_STUDY_PLAN},
        {"imgFeedback", K::MOBILE_PAGE_APPRAISAL_LIST},
        {"imgReview", K::MOBILE_PAGE_REVIEW_LIST},
        {"imgZS1on1", K::MOBILE_PAGE_ZS_ORDER_1TO1},
        {"imgZS1on61", K::MOBILE_PAGE_ZS_ORDER_1TOM},
        {"imgZSssNow", K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW},
        {"imgZSschedule", K::MOBILE_PAGE_ZS_STUDY_PLAN},
        {"imgZSFeedback", K::MOBILE_PAGE_APPRAISAL_LIST},
        {"imgZSReview", K::MOBILE_PAGE_REVIEW_LIST},
        {"btnReg1to1", K::MOBILE_PAGE_ZS_ORDER_1TO1},
        {"btnReg1toM", -1},
        {"btnRegSpecial", K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW},
        {"btnRegShortSession", K::MOBILE_PAGE_SHORT_SESSION},
        {"btnRegStudy", K::MOBILE_PAGE_ZS_STUDY_PLAN},
        {"btnRefreshSSS", K::MOBILE_PAGE_SHORT_SESSION},
        {"lblSSLiveDate", K::MOBILE_PAGE_SHORT_SESSION},
        {"lblSSLiveDatePhone", K::MOBILE_PAGE_SHORT_SESSION},
        {"btnConsultantIntro", K::MOBILE_PAGE_CONSULTANT_INTRO},
        {"btnMaterialPreview", K::MOBILE_PAGE_MATERIAL_VIEWER},
        {"btnVocabPreview", K::MOBILE_PAGE_VOCAB_VIEWER},
        {"btnGoBack", K::MOBILE_PAGE_HOME}, // from the member area
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.page;
}

void TestWiring::controls()
{
    QFETCH(QString, control);
    QFETCH(int, page);
    ClosedPort refusing;
    QVERIFY(refusing.port() != 0);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(refusing.port());
    auto app = started();
    QVERIFY(app);
    KavantConstants::LUMORA_API_HOST = host;
    KavantConstants::LUMORA_BOOKING_API_HOST = host;
    KavantConstants::PRODUCT_MODE = KavantConstants::PRODUCT_NORMAL;
    // A member with a level, on the member area.
    app->member().loginUserObj = QJsonObject{{QStringLiteral("Level"), 3}, {QStringLiteral("ClientSn"), 7}};
    app->curMobilePage = KavantConstants::MOBILE_PAGE_MEMBER_AREA;
    app->closeAlertForm();
    QObject *w = app->findChild<QObject *>(control);
    QVERIFY2(w, qPrintable(control));
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->click();
    else
        QVERIFY(QMetaObject::invokeMethod(w, "clicked"));
    if (page < 0) {
        QCOMPARE(app->curMobilePage, int(KavantConstants::MOBILE_PAGE_MEMBER_AREA));
        QVERIFY(!app->ui.pnlAlertMsg->isHidden());
        QCOMPARE(app->alertMsgForm->message(), app->bundleText(QStringLiteral("lblWifiOnly")));
    } else {
        QCOMPARE(app->curMobilePage, page);
    }
}

// A toast shows for 1500 ms; a second one within that time hides with the first one's timer.
void TestWiring::toast()
{
    auto app = started();
    QVERIFY(app);
    app->show();
    app->showToast(QStringLiteral("camera off"));
    QVERIFY(app->ui.pnlToast->isVisible());
    QCOMPARE(app->ui.toastMsg->text(), QStringLiteral("camera off"));
    QElapsedTimer shown;
    shown.start();
    QTest::qWait(700);
    app->showToast(QStringLiteral("camera on"));
    QCOMPARE(app->ui.toastMsg->text(), QStringLiteral("camera on"));
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlToast->isVisible(), 5000);
    QVERIFY(shown.elapsed() >= 1500);
    app->showToast(QStringLiteral("again"));
    QVERIFY(app->ui.pnlToast->isVisible());
    app->closeToast();
    QVERIFY(!app->ui.pnlToast->isVisible());
}

void TestWiring::finishedTest_data()
{
    QTest::addColumn<QString>("stored"); // "-": nothing stored
    QTest::addColumn<bool>("finished");
    QTest::newRow("nothing") << "-" << false;
    QTest::newRow("not finished") << "notfinish" << false;
    QTest::newRow("done") << "done" << true;
    QTest::newRow("any other value") << "2026-12-29" << true;
}

void TestWiring::finishedTest()
{
    QFETCH(QString, stored);
    auto app = started();
    QVERIFY(app);
    if (stored != QLatin1String("-"))
        QVERIFY(app->localStores()->saveMicTestFile(app->isMestrelDisplayMode, stored));
    QTEST(app->ifFinishTest(), "finished");
}

QTEST_MAIN(TestWiring)
#include "tst_wiring.moc"
