/*
 * Drives the ways from the member area into a class: through the session page, the demonstration
 * room and the free lobby. It also covers the feedback sent after a class and the session card's
 * reading of odd records. Most tests sign in through signedIn, trigger one action, wait for the
 * page, dialog or spinner that ends it, and then compare the class state and the requests the
 * peers recorded. The account decides which reply comes back, so the data tables choose a case by
 * its account. Marker values such as "old", "kept" and "before" are planted first, to tell a
 * cleared field from one that was left alone.
 */
#include "SignInWorld.h"

#include "features/ratings/AfterClassPrompt.h"

#include "ui/dialogs/MessagePanel.h"
#include "widgets/GradeBar.h"
#include "widgets/SignInUtil.h"

using K = KavantConstants;
using namespace SignInSteps;

// The peers run for the whole class, while init resets the world before each test and each data
// row, so no row builds on the requests or state of another.
class TestEnterSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void sessionToEnter_data();
    void sessionToEnter();
    void sessionToEnterRefused();
    void enterSession_data();
    void enterSession();
    void enterSessionRefused_data();
    void enterSessionRefused();
    void demonstrationRoom_data();
    void demonstrationRoom();
    void freeLobby_data();
    void freeLobby();
    void faultChangesNoPage();
    void localDemonstrationAccountHasNoMemberToAskWith();
    void feedbackFields_data();
    void feedbackFields();
    void introCardEdges_data();
    void introCardEdges();

private:
    std::unique_ptr<Lumora> signedIn(const QString &name, const QString &password);
    // From the member area through the session page to its enter button's reply.
    bool reachSessionPage(Lumora &app);

    SignInWorld m_world;
};

void TestEnterSession::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestEnterSession::init()
{
    m_world.resetWorld();
}

void TestEnterSession::cleanupTestCase()
{
    m_world.stopPeers();
}

// Starts an app and signs in, and returns null if either fails, so callers must check the pointer
// before they use it. QVERIFY cannot be used in here, because it returns without a value.
std::unique_ptr<Lumora> TestEnterSession::signedIn(const QString &name, const QString &password)
{
    auto app = m_world.startApp();
    if (!app || !signIn(*app, name, password))
        return nullptr;
    // Drops the requests of the sign-in itself, so that the counts in the tests cover only what
    // comes after it.
    m_world.resetRequests();
    return app;
}

bool TestEnterSession::reachSessionPage(Lumora &app)
{
    tap(app.ui.imgEnterSessionRoom);
    // Both conditions are needed: the page must have changed and the spinner must be gone before
    // the card's contents are compared. The result is false if that has not happened within 10
    // seconds.
    return QTest::qWaitFor(
        [&] { return app.curMobilePage == K::MOBILE_PAGE_SESSION && !app.ui.pnlSpinner->isVisible(); },
        10000);
}

void TestEnterSession::sessionToEnter_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("clientSn");
    QTest::addColumn<QString>("material");
    // Six levels in the order listening, sentance, reading, grammar, vocabulary, pronunciation.
    // The loop in sessionToEnter has to read the bars in this same order.
    QTest::addColumn<QString>("grades");
    QTest::addColumn<QString>("flags"); // short session, preview, 1-to-N, 1-to-1
    QTest::addColumn<bool>("photo");

    QTest::newRow("1-to-1") << "amy.normal@lumora.test"
                            << "Lumora-1on1"
                            << "30001"
                            << "M10234"
                            << "5 6 7 4 9 3"
                            << "---1" << true;
    // The fifth number is the vocabulary level. It is 0 here, so this row covers the bar without a
    // picture, while the first row with its 9 covers the bar with one.
    QTest::newRow("1-to-N, levels out of range") << "ben.small@lumora.test"
                                                 << "Lumora-1on6"
                                                 << "30002"
                                                 << "M20411"
                                                 << "12 1 9 0 0 8"
                                                 << "--N-" << true;
    // The row without a photo; the test then expects that consultantPhotoLoaded is not emitted at
    // all.
    QTest::newRow("booked short session, no picture") << "cara.six@lumora.test"
                                                      << "Lumora-six5"
                                                      << "30003"
                                                      << "M30007"
                                                      << "5 6 7 4 9 3"
                                                      << "S---" << false;
    // Three flags hold at once here: short session, preview and 1-to-N. The booked short session
    // above sets only the first.
    QTest::newRow("unbooked short session is a preview") << "dan.lobby@lumora.test"
                                                         << "Lumora-lobby"
                                                         << "30004"
                                                         << "M40002"
                                                         << "5 6 7 4 9 3"
                                                         << "SPN-" << true;
}

// Opens the session page and compares what the reply put on the card, in the class state and in
// the rating detail. The class itself is not entered.
void TestEnterSession::sessionToEnter()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, clientSn);
    QFETCH(QString, material);
    QFETCH(QString, grades);
    QFETCH(QString, flags);
    QFETCH(bool, photo);

    auto app = signedIn(account, password);
    QVERIFY(app);
    // A previous class's serial must not survive the new entry.
    app->classroom().sessionSn = QStringLiteral("old");
    // Connected before the page is opened, so that a photo that loads early is still counted.
    QSignalSpy photoLoaded(&app->member().intro(), &SessionIntroPage::consultantPhotoLoaded);
    QVERIFY(reachSessionPage(*app));
    QVERIFY(app->ui.vboxSession->isVisible());
    // The serial is cleared on the way to the session page and filled again only when the class is
    // entered, which enterSession checks.
    QCOMPARE(app->classroom().sessionSn, QString());
    QCOMPARE(app->classroom().materialPreviewNum, material);
    QVERIFY(app->classroom().launchFromAndroidFlag);
    QCOMPARE(app->classroom().browser, QStringLiteral("5"));
    QVERIFY(!app->member().intro().txtStartSession1->text().isEmpty());
    QVERIFY(!app->member().intro().lblSessionConsultant->text().isEmpty());
    // The description shown on the card is also handed to the rating detail, so the two texts must
    // match.
    QCOMPARE(app->ratings().detail.description, app->member().intro().txtStartSession2->text());
    QVERIFY(app->pageUi.btnMaterialPreview->isVisible());

    QStringList levels;
    for (GradeBar *bar :
         {app->member().intro().imgListening, app->member().intro().imgSentance, app->member().intro().imgReading,
          app->member().intro().imgGrammar, app->member().intro().imgVocabulary, app->member().intro().imgPronunciation})
        levels << QString::number(bar->level());
    QCOMPARE(levels.join(QLatin1Char(' ')), grades);
    // Compares two conditions, so it holds both ways: level 0 must have no picture, and any other
    // level must have one.
    QCOMPARE(app->member().intro().imgVocabulary->pictureName().isEmpty(), app->member().intro().imgVocabulary->level() == 0);

    // Writes one character per flag in a fixed order. A failure then shows all four flags
    // together, for example "S---" against "SPN-".
    QString seen;
    seen += app->classroom().isShortSession ? QLatin1Char('S') : QLatin1Char('-');
    seen += app->classroom().isVideoPreview ? QLatin1Char('P') : QLatin1Char('-');
    seen += app->classroom().is1ToNSession ? QLatin1Char('N') : QLatin1Char('-');
    seen += app->classroom().isOneToOneSession ? QLatin1Char('1') : QLatin1Char('-');
    QCOMPARE(seen, flags);

    const QJsonArray sent =
        m_world.requestsTo(QStringLiteral("/ReservationAPI/ReservationService/ViewMaterial"));
    QCOMPARE(sent.size(), 1);
    // The whole list is compared, so the request may carry the member's serial and no other field.
    QCOMPARE(SignInWorld::fields(sent.at(0)), QStringList{QStringLiteral("clientSn=") + clientSn});

    if (photo) {
        // The photo comes after the page is ready, so its signal has to be waited for. The count
        // must be exactly one.
        QTRY_COMPARE_WITH_TIMEOUT(photoLoaded.size(), 1, 10000);
        QCOMPARE(photoLoaded.at(0).at(0).toBool(), true);
        QVERIFY(!app->member().intro().consultantPhoto->pixmap().isNull());
    } else {
        // When nothing is meant to arrive there is no event to wait for. The fixed pause lets the
        // event loop run, so a late signal would be counted.
        QTest::qWait(200);
        QCOMPARE(photoLoaded.size(), 0);
    }
}

// Covers the refusal before the session page: the dialog opens, the page stays, and the class
// state is empty all the same. The two "old" values are there so that the clearing can be seen.
void TestEnterSession::sessionToEnterRefused()
{
    auto app = signedIn(QStringLiteral("eve.nocontract@lumora.test"), QStringLiteral("Lumora-none"));
    QVERIFY(app);
    app->classroom().sessionSn = QStringLiteral("old");
    app->classroom().materialPreviewNum = QStringLiteral("old");
    // This member has no product, so the tile is hidden; the tile's own action still asks.
    app->member().entry().refreshMemberArea();
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(*app), 10000);
    QCOMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblEnterSessonAlert")));
    // The class state was reset before the dialog showed.
    QCOMPARE(app->classroom().sessionSn, QString());
    QCOMPARE(app->classroom().materialPreviewNum, QString());
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(!app->ui.pnlSpinner->isVisible());
}

void TestEnterSession::enterSession_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sessionSn");
    QTest::addColumn<QString>("userSn");
    QTest::addColumn<QString>("room");
    QTest::addColumn<int>("classType");
    QTest::addColumn<QString>("timeLine");
    // Whether the rating detail is marked as having a classmate rating.
    QTest::addColumn<bool>("classmates");
    // Whether the after-class prompt may show straight away. When it may not, it must be counting
    // instead.
    QTest::addColumn<bool>("promptAtOnce");

    // The time line joins the date with start and end, here 45 minutes apart, and keeps the
    // 24-hour clock: 19:30~20:15, not 7:30.
    QTest::newRow("own serial, afternoon")
        << "amy.normal@lumora.test"
        << "Lumora-1on1"
        << "2026122619300001"
        << "30001"
        << "session_9001" << 1 << "2026/12/26  19:30~20:15" << false << false;
    // The member's own serial is 30002, as sessionToEnter shows, but the class is entered with
    // 80002.
    QTest::newRow("consultant serial stands in, morning")
        << "ben.small@lumora.test"
        << "Lumora-1on6"
        << "2026122610000002"
        << "80002"
        << "session_9002" << 3 << "2026/12/26  10:00~10:45" << true << true;
}

// Goes through the session page into the class and compares both the class state and the rating
// detail that the after-class prompt works from.
void TestEnterSession::enterSession()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, sessionSn);
    QFETCH(QString, userSn);
    QFETCH(QString, room);
    QFETCH(int, classType);
    QFETCH(QString, timeLine);
    QFETCH(bool, classmates);
    QFETCH(bool, promptAtOnce);

    auto app = signedIn(account, password);
    QVERIFY(app);
    QVERIFY(reachSessionPage(*app));
    // Forgets the requests that opened the session page, leaving only those of the entry.
    m_world.resetRequests();
    tap(app->ui.imgEnterKavant);
    // The class page is reached only after the headset question is confirmed, so the class state
    // is compared after this step.
    QVERIFY(confirmHeadset(*app));
    QVERIFY(app->ui.vboxKavant->isVisible());
    QCOMPARE(app->classroom().sessionSn, sessionSn);
    QCOMPARE(app->classroom().userSn, userSn);
    QCOMPARE(app->classroom().sessionRoomId, room);
    QVERIFY(!app->classroom().sessionRoomRandStr.isEmpty());
    QCOMPARE(app->classroom().classType, classType);
    QCOMPARE(app->classroom().compStatus, QStringLiteral("mestrel"));
    QCOMPARE(app->classroom().browser, QStringLiteral("5"));
    QVERIFY(app->classroom().showName.isEmpty());

    AppraisalDetail &rating = app->ratings().detail;
    // The rating must belong to the class just entered, so its serial is the same as the one in
    // the class state.
    QCOMPARE(rating.getEnterClassSn(), sessionSn);
    QVERIFY(rating.checkIsNeedTipsWrite());
    QCOMPARE(rating.startTime, timeLine);
    QCOMPARE(rating.isHaveClassmateRating, classmates);
    QVERIFY(!rating.lessonName.isEmpty());
    QVERIFY(!rating.conEName.isEmpty());
    // The two checks are opposites: the prompt either can show now or is still counting. The first
    // row expects false and counting, the second true and not counting.
    QCOMPARE(app->ratings().appraisalTips->canShowTips(), promptAtOnce);
    QCOMPARE(app->ratings().appraisalTips->isCounting(), !promptAtOnce);

    const QJsonArray sent =
        m_world.requestsTo(QStringLiteral("/ReservationAPI/reservationService/entersession"));
    QCOMPARE(sent.size(), 1);
    // The peers note a reason on a request they do not accept, so an empty text means that the
    // entry was accepted as sent.
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("reason")).toString(), QString());
}

// Four accounts stand for four kinds of bad reply. There is no column for the result, because the
// member must see the same thing each time.
void TestEnterSession::enterSessionRefused_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("refused") << "cara.six@lumora.test"
                             << "Lumora-six5";
    QTest::newRow("no result") << "dan.lobby@lumora.test"
                               << "Lumora-lobby";
    QTest::newRow("blank reply") << "eve.nocontract@lumora.test"
                                 << "Lumora-none";
    QTest::newRow("not JSON") << "zed.zestrademo@lumora.test"
                              << "Zestra-demo";
}

// Goes to the session page directly, so no session is loaded first, and then taps the enter
// button. The refusal must leave the page and the class serial untouched.
void TestEnterSession::enterSessionRefused()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    auto app = signedIn(account, password);
    QVERIFY(app);
    app->gotoMobilePage(K::MOBILE_PAGE_SESSION);
    // Set after the page change and right before the tap, so a different value later can only come
    // from the refused entry.
    app->classroom().sessionSn = QStringLiteral("kept");
    tap(app->ui.imgEnterKavant);
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(*app), 10000);
    QCOMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblEnterSesson1Alert")));
    // The description line is dimmed to 0.1 while the dialog is open and returns to 1.0 once it is
    // closed, which the end of this test waits for.
    QCOMPARE(SignInUtil::alphaOf(app->member().intro().txtStartSession2), 0.1);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_SESSION);
    QCOMPARE(app->classroom().sessionSn, QStringLiteral("kept"));
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    // Closing the dialog restores the description line.
    auto *close = openDialog(*app)->findChild<QWidget *>(QStringLiteral("btnCloseCusDialog"));
    QVERIFY(close);
    tap(close);
    QTRY_COMPARE_WITH_TIMEOUT(SignInUtil::alphaOf(app->member().intro().txtStartSession2), 1.0, 5000);
}

void TestEnterSession::demonstrationRoom_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userSn"); // empty: no entry
    QTest::addColumn<QString>("room");
    QTest::newRow("own serial") << "dora.demo@lumora.test"
                                << "Demo-meet"
                                << "30008"
                                << "demo_5008";
    // As with the ordinary entry, a serial from the 80000 range is expected as userSn here, in
    // place of a member's own 30000 one.
    QTest::newRow("consultant serial") << "dina.demo@lumora.test"
                                       << "Demo-consultant"
                                       << "80003"
                                       << "demo_5010";
    // The empty userSn is also the switch for the test: it takes the branch that expects no entry.
    QTest::newRow("no session now") << "dino.demo@lumora.test"
                                    << "Demo-none"
                                    << ""
                                    << "";
}

// Taps the demonstration tile and follows its two requests: one that asks for the room and, only
// when there is a room, one that logs the visit.
void TestEnterSession::demonstrationRoom()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, userSn);
    QFETCH(QString, room);
    auto app = signedIn(account, password);
    QVERIFY(app);
    QVERIFY(app->member().memberArea().imgEnterDemoSessionRoom->isVisible());
    tap(app->member().memberArea().imgEnterDemoSessionRoom);
    // The class page keeps the spinner up for the class login; elsewhere it goes off.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_world.requestsTo(QStringLiteral("/sondel/app/GetClientDemoInfo.aspx")).size() == 1 &&
            (!app->ui.pnlSpinner->isVisible() || app->curMobilePage == K::MOBILE_PAGE_KAVANT),
        10000);
    const QJsonArray info = m_world.requestsTo(QStringLiteral("/sondel/app/GetClientDemoInfo.aspx"));
    // Names, values and order are all compared. The account and password are the ones typed at
    // sign-in, so the app has to have kept them.
    QCOMPARE(SignInWorld::fields(info.at(0)),
             QStringList({QStringLiteral("account=") + account, QStringLiteral("password=") + password,
                          QStringLiteral("WebSite=mestrel")}));
    QCOMPARE(info.at(0).toObject().value(QStringLiteral("reason")).toString(), QString());
    // Without a session the member stays where they are: no page change, no dialog and no log
    // request. The pause gives a wrong step time to show before these are checked.
    if (userSn.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
        QVERIFY(!openDialog(*app));
        QCOMPARE(m_world.requestsTo(QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx")).size(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, K::MOBILE_PAGE_KAVANT, 10000);
    QCOMPARE(app->classroom().userSn, userSn);
    QCOMPARE(app->classroom().sessionRoomId, room);
    QCOMPARE(app->classroom().classType, 2);
    QVERIFY(app->classroom().launchFromAndroidFlag);
    QVERIFY(!app->classroom().materialPreviewNum.isEmpty());
    // The demonstration log, with the password encoded on the wire like every value.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.requestsTo(QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx")).size(), 1, 10000);
    const QJsonValue log = m_world.requestsTo(QStringLiteral("/Sondel/app/UpdateClientDemoLog.aspx")).at(0);
    QCOMPARE(SignInWorld::fields(log),
             QStringList({QStringLiteral("Account=") + account, QStringLiteral("Password=") + password,
                          QStringLiteral("WebSite=mestrel")}));
    QCOMPARE(log.toObject().value(QStringLiteral("reason")).toString(), QString());
    // The account contains an @, and fields gives it back in plain form above. In the raw text it
    // must be missing, since an encoded @ travels as %40.
    QVERIFY(!log.toObject().value(QStringLiteral("raw")).toString().contains(QLatin1Char('@')));
}

// The three rows cover the three things that can happen to the planted userSn: replaced by 30004,
// cleared to an empty text, or left at "before".
void TestEnterSession::freeLobby_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userSn"); // after the reply; "before" when it keeps its value
    QTest::addColumn<bool>("enters");
    QTest::newRow("with member serial") << "dan.lobby@lumora.test"
                                        << "Lumora-lobby"
                                        << "30004" << true;
    // The earlier class's serial never carries over into the lobby class.
    QTest::newRow("without member serial") << "eve.nocontract@lumora.test"
                                           << "Lumora-none"
                                           << "" << true;
    QTest::newRow("refused") << "amy.normal@lumora.test"
                             << "Lumora-1on1"
                             << "before" << false;
}

// Calls the lobby action directly instead of tapping a control, then checks either the entry or
// the dialog, depending on the row.
void TestEnterSession::freeLobby()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, userSn);
    QFETCH(bool, enters);
    auto app = signedIn(account, password);
    QVERIFY(app);
    app->classroom().userSn = QStringLiteral("before");
    app->member().entry().getFreeSession();
    // Checked straight after the call, before any reply is awaited. The mode is therefore set when
    // the request is made, and it holds in the refused row too.
    QVERIFY(app->classroom().integrationMode);
    if (enters) {
        QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, K::MOBILE_PAGE_KAVANT, 10000);
        // Only the beginnings of the serial and the room are compared, so the rest may differ from
        // run to run.
        QVERIFY(app->classroom().sessionSn.startsWith(QLatin1String("20261226")));
        QVERIFY(app->classroom().sessionRoomId.startsWith(QLatin1String("lobby_")));
        QCOMPARE(app->classroom().classType, 4);
        QVERIFY(!app->classroom().materialPreviewNum.isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(openDialog(*app), 10000);
        QCOMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblEnterSesson1Alert")));
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    }
    // Comes after both branches because each of them has waited for its result by then. Checked
    // earlier, the field could still hold "before" in a row that enters.
    QCOMPARE(app->classroom().userSn, userSn);
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 5000);
    const QJsonArray sent = m_world.requestsTo(QStringLiteral("/program/free_lobby/mobilegetClassAPI.asp"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(SignInWorld::fields(sent.at(0)), QStringList{QStringLiteral("mail=") + account});
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("reason")).toString(), QString());
}

// A failed connection is treated differently from a refusal: the spinner goes off, but no dialog
// opens and the page stays. Both the member area and the session page are tried.
void TestEnterSession::faultChangesNoPage()
{
    // Signs in while the hosts still work; the booking host is replaced only afterwards, so just
    // the later calls fail.
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1"));
    QVERIFY(app);
    // A booking host that refuses connections, still on loopback.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:1/ReservationAPI");
    app->member().entry().refreshMemberArea();
    // Shows that the request has really begun. Without this check the wait for a hidden spinner
    // could pass before anything had happened.
    QVERIFY(app->ui.pnlSpinner->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 10000);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(!openDialog(*app));
    app->gotoMobilePage(K::MOBILE_PAGE_SESSION);
    // The same fault again, this time for the enter button's action on the session page.
    app->member().entry().refreshEnterSessionBtn();
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 10000);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_SESSION);
    QVERIFY(!openDialog(*app));
}

// A local demonstration sign-in has no member to send along, so the tile's action must answer with
// the dialog and send nothing.
void TestEnterSession::localDemonstrationAccountHasNoMemberToAskWith()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    // Has to be set before signIn, which is given the same text as its password.
    K::LOCAL_DEMO_PASSWORD = QStringLiteral("local-demo-test-pass");
    QVERIFY(signIn(*app, QStringLiteral("quenda45"), QStringLiteral("local-demo-test-pass")));
    m_world.resetRequests();
    app->member().entry().refreshMemberArea();
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(*app), 5000);
    QCOMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblEnterSessonAlert")));
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    // The request log was emptied after the sign-in, so zero means that the action made no request
    // at all.
    QCOMPARE(m_world.requests().size(), 0);
}

void TestEnterSession::feedbackFields_data()
{
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<QString>("compliment");
    // Five fields are sent each time, and each text that is not empty adds one: 5 with none, 6
    // with one, 7 with both.
    QTest::addColumn<int>("fieldCount");
    QTest::newRow("no texts") << ""
                              << "" << 5;
    // Holds Chinese characters, spaces and an ampersand. Sent unencoded, the ampersand would split
    // the suggestion and the request would have 8 fields instead of 7.
    QTest::newRow("both texts") << QString::fromUtf8("更慢一点 & slower") << "Great, thanks!" << 7;
    QTest::newRow("praise only") << ""
                                 << "Great" << 6;
}

// Sends the feedback without entering a class and compares the one request that results.
void TestEnterSession::feedbackFields()
{
    QFETCH(QString, suggestion);
    QFETCH(QString, compliment);
    QFETCH(int, fieldCount);
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1"));
    QVERIFY(app);
    // The request takes its session and client serials from the class state, so they are planted
    // here in place of a real entry.
    app->classroom().sessionSn = QStringLiteral("2026122619300001");
    app->classroom().userSn = QStringLiteral("30001");
    // The three ratings differ, so a mix-up shows in the request: 5 must arrive as the
    // consultant's, 4 as the material's and 3 as the overall rating.
    app->member().sendFeedbackCallBackFunc(5, 4, 3, suggestion, compliment);
    // These two hold at once, before the request is looked for, so the member is not kept waiting
    // for the service.
    QVERIFY(app->feedbackFilled);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.requestsTo(QStringLiteral("/ReservationAPI/Reservation/Evaluation")).size(), 1, 10000);
    const QJsonValue sent =
        m_world.requestsTo(QStringLiteral("/ReservationAPI/Reservation/Evaluation")).at(0);
    QCOMPARE(sent.toObject().value(QStringLiteral("reason")).toString(), QString());
    const QStringList fields = SignInWorld::fields(sent);
    QCOMPARE(fields.size(), fieldCount);
    // The first five fields have a fixed order; the optional texts come after them.
    QCOMPARE(fields.mid(0, 5),
             QStringList({QStringLiteral("sessionSN=2026122619300001"), QStringLiteral("clientSN=30001"),
                          QStringLiteral("consultantRating=5"), QStringLiteral("materialRating=4"),
                          QStringLiteral("overallRating=3")}));
    if (!suggestion.isEmpty())
        QVERIFY(fields.contains(QStringLiteral("suggestion=") + suggestion));
}

// Records handed over by the short-session preview: what the card takes from odd input.
void TestEnterSession::introCardEdges_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("listening");
    QTest::addColumn<int>("sessionType");
    // The record has a SessionType of 1, yet -1 is expected, because without classInfo nothing is
    // taken from it. The 7 is the level planted by the test.
    QTest::newRow("no classInfo: nothing") << QByteArray(R"({"SessionType": 1})") << "unchanged" << 7 << -1;
    // Numbers written as text are read as numbers: "7" becomes session type 7 and "9" becomes
    // level 9.
    QTest::newRow("levels as text")
        << QByteArray(R"({"SessionType": "7", "classInfo": {"materialTitle": "T", "listening": "9"}})") << "T"
        << 9 << 7;
    // A number as title is turned into the text 12, a level of -1 becomes 0, and the missing
    // SessionType gives 0 rather than the -1 of an ignored record.
    QTest::newRow("negative and missing level")
        << QByteArray(R"({"classInfo": {"materialTitle": 12, "listening": -1}})") << "12" << 0 << 0;
    // Text that does not parse has the same effect as a record without classInfo: title, level and
    // session type all stay.
    QTest::newRow("not JSON") << QByteArray("<html>") << "unchanged" << 7 << -1;
}

// Hands each record straight to the card, without a sign-in or any request, and compares what the
// card and the class state took from it.
void TestEnterSession::introCardEdges()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, title);
    QFETCH(int, listening);
    QFETCH(int, sessionType);
    Lumora app;
    // Comes first because the lines below use the widgets of the intro page.
    app.member().pages().ensureSignInPages();
    app.member().intro().txtStartSession1->setText(QStringLiteral("unchanged"));
    // Level 7 appears in no record's listening field, so reading 7 afterwards means that the bar
    // was left alone.
    app.member().intro().addGradeChildren(app.member().intro().imgListening, 7);
    app.member().setSessionIntroData(QString::fromUtf8(record));
    QCOMPARE(app.member().intro().txtStartSession1->text(), title);
    QCOMPARE(app.member().intro().imgListening->level(), listening);
    QCOMPARE(app.classroom().sessionType, sessionType);
    // None of the records marks the class as 1-to-1, so the flag must be off in each row, whatever
    // session type was read.
    QCOMPARE(app.classroom().isOneToOneSession, false);
}

QTEST_MAIN(TestEnterSession)
#include "tst_entersession.moc"
