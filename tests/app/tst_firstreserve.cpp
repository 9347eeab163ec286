/*
 * Checks the first-reserve question sent to the reservation service and the gift pop-up that a
 * reply of 1 brings. The tests that use the network start an app, sign in, clear the request log
 * and then set off the check, so the requests they count come after the sign-in. They all turn on
 * the static flag toCheckFirstReserve: a sign-in raises it, a reply of 1 or a failed request
 * leaves it up, and the other replies tried here lower it, after which a check sends nothing.
 * replyForms goes without a request and hands reply texts straight to the notice.
 */
#include "SignInWorld.h"

#include "ui/dialogs/AlertForm.h"
#include "widgets/Picture.h"
#include "widgets/PopUpImage.h"

#include <QLabel>
#include <QPushButton>

using K = KavantConstants;
using namespace SignInSteps;

class TestFirstReserve : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstReserverSeesGiftEachTime();
    void otherAnswerStopsAsking();
    void faultKeepsAsking();
    void replyForms_data();
    void replyForms();
    void oneOnMNowAsksFirst_data();
    void oneOnMNowAsksFirst();

private:
    // Shared by all tests: its peers start once in initTestCase, and init resets it before each
    // test and each data row.
    SignInWorld m_world;
};

// When this fails, Qt Test runs none of the test functions, so the error text from startPeers is
// the one message to go by.
void TestFirstReserve::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestFirstReserve::init()
{
    m_world.resetWorld();
}

void TestFirstReserve::cleanupTestCase()
{
    m_world.stopPeers();
}

static const QString firstReservePath = QStringLiteral("/ReservationAPI/ReservationService/FirstReserve");

void TestFirstReserve::firstReserverSeesGiftEachTime()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    // Lowered by hand so that the check after the sign-in proves that signing in raised it, and
    // not that it was still up from before.
    MemberController::toCheckFirstReserve = false;
    QVERIFY(signIn(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1")));
    // A successful sign-in makes the check due again.
    QVERIFY(MemberController::toCheckFirstReserve);
    m_world.resetRequests();
    PopUpImage *gift = app->ui.firstReserveGiftPopUp;
    // Two rounds show that a 1 does not use up the question: the flag stays up, so the second
    // check sends a second request and shows the gift again.
    for (int round = 0; round < 2; ++round) {
        app->member().firstReserve().checkFirstReserve();
        // The spinner must be up as soon as the call returns, before any reply can be handled.
        QVERIFY(app->ui.pnlSpinner->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(gift->isVisible(), 10000);
        QVERIFY(!app->ui.pnlSpinner->isVisible());
        QVERIFY(MemberController::toCheckFirstReserve);
        // The card scales with the screen: at 1280 / 1200 the 670 by 442 card becomes 715 by 471
        // after rounding.
        QCOMPARE(gift->popUpImage()->size(),
                 QSize(qRound(670 * Lumora::dpiRate), qRound(442 * Lumora::dpiRate)));
        QVERIFY(Lumora::dpiRate > 1); // 1280 / 1200 on this phone screen
        const QPoint centre = app->mapToGlobal(app->rect().center());
        // Halving odd sizes and rounding can shift the centre by a pixel each way, so a total of 2
        // is allowed.
        QVERIFY((gift->popUpImage()->mapToGlobal(gift->popUpImage()->rect().center()) - centre)
                    .manhattanLength() <= 2);
        // The card says what it is and how to close it.
        auto *title = gift->findChild<QLabel *>(QStringLiteral("lblFirstReserveGift"));
        auto *close = gift->findChild<QPushButton *>(QStringLiteral("btnCloseGift"));
        QVERIFY(title && title->isVisible() && close && close->isVisible());
        QCOMPARE(title->text(), app->bundleText(QStringLiteral("lblFirstReserveGift")));
        QVERIFY(!title->text().isEmpty());
        QCOMPARE(close->text(), app->bundleText(QStringLiteral("btnClose")));
        QVERIFY(gift->popUpImage()->rect().contains(close->geometry()));
        // Created anew in each round, so the count of 1 below means that this one tap closed the
        // pop-up exactly once.
        QSignalSpy closed(gift, &PopUpImage::closed);
        if (round == 0) {
            tap(close);
        } else {
            // A tap beside the card, where the page lies under it, closes it too: no tap is lost.
            QVERIFY(gift->geometry().contains(app->mapToGlobal(QPoint(5, 5))));
            QTest::mouseClick(gift, Qt::LeftButton, {}, gift->mapFromGlobal(app->mapToGlobal(QPoint(5, 5))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!gift->isVisible(), 5000);
        QCOMPARE(closed.size(), 1);
    }
    const QJsonArray sent = m_world.requestsTo(firstReservePath);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(SignInWorld::fields(sent.at(0)), QStringList{QStringLiteral("clientsn=30001")});
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("reason")).toString(), QString());
}

void TestFirstReserve::otherAnswerStopsAsking()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    QVERIFY(signIn(*app, QStringLiteral("ben.small@lumora.test"), QStringLiteral("Lumora-1on6")));
    m_world.resetRequests();
    app->member().firstReserve().checkFirstReserve();
    // The flag going down is the sign that the reply has been handled, so the spinner and the gift
    // can be checked right after it.
    QTRY_VERIFY_WITH_TIMEOUT(!MemberController::toCheckFirstReserve, 10000);
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    QVERIFY(!app->ui.firstReserveGiftPopUp->isVisible());
    app->member().firstReserve().checkFirstReserve();
    // Gives a wrongly sent second request time to reach the log. Without the wait the count of 1
    // could pass too early.
    QTest::qWait(200);
    QCOMPARE(m_world.requestsTo(firstReservePath).size(), 1);
    // The next sign-in asks again.
    QVERIFY(signIn(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1")));
    QVERIFY(MemberController::toCheckFirstReserve);
}

void TestFirstReserve::faultKeepsAsking()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    QVERIFY(signIn(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1")));
    // Port 1 on the local machine normally has no listener, so the request fails. It is set after
    // the sign-in, which must still succeed.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:1/ReservationAPI");
    app->member().firstReserve().checkFirstReserve();
    // The spinner is the only one of the three signs that changes on a failure, so the test waits
    // for it to go before it checks that the flag and the gift are unchanged.
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 10000);
    QVERIFY(MemberController::toCheckFirstReserve);
    QVERIFY(!app->ui.firstReserveGiftPopUp->isVisible());
}

void TestFirstReserve::replyForms_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("gift");
    // Blanks, a line end or JSON quotes around the 1 do not matter. Empty or unreadable text
    // counts as an answer other than 1 and lowers the flag, unlike a failed request, which leaves
    // it up.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("1 with blanks") << " 1\r\n" << true;
    QTest::newRow("1 as JSON text") << "\"1\"" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not a number") << "yes" << false;
    QTest::newRow("object") << "{\"result\": 1}" << false;
}

void TestFirstReserve::replyForms()
{
    QFETCH(QString, reply);
    QFETCH(bool, gift);
    Lumora app;
    app.resize(720, 1280);
    app.show();
    // checkFirstReserve is not called here, so the flag and the spinner are put by hand into the
    // state a running check would leave.
    MemberController::toCheckFirstReserve = true;
    app.showSpinner();
    app.member().firstReserve().showFirstReserveGiftNotice(reply);
    QCOMPARE(app.ui.firstReserveGiftPopUp->isVisible(), gift);
    QCOMPARE(MemberController::toCheckFirstReserve, gift);
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    app.ui.firstReserveGiftPopUp->hide();
}

void TestFirstReserve::oneOnMNowAsksFirst_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("gift");
    QTest::newRow("first reserver: the gift, then the question") << "amy.normal@lumora.test" << true;
    QTest::newRow("not one: the question at once") << "ben.small@lumora.test" << false;
}

// The member area's one-to-N-now tile asks the first-reservation question before its booking
// question.
void TestFirstReserve::oneOnMNowAsksFirst()
{
    QFETCH(QString, account);
    QFETCH(bool, gift);
    auto app = m_world.startApp();
    QVERIFY(app);
    QVERIFY(signIn(*app, account, LocalService::fixturePassword(account)));
    // Closes any message left from the sign-in, so that an alert seen later can only be the
    // booking question.
    app->closeAlertForm();
    m_world.resetRequests();
    PopUpImage *popup = app->ui.firstReserveGiftPopUp;
    Q_EMIT app->ui.imgZS1on61Now->clicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_world.requestsTo(firstReservePath).size(), 1, 10000);
    const QString question = app->bundleText(QStringLiteral("lblOneOnMNow"));
    if (gift) {
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 10000);
        // The question must wait until the gift is closed. The pause gives a question that comes
        // too early time to show up.
        QTest::qWait(200);
        QVERIFY(!app->alertMsgForm->isVisible());
        QVERIFY(MemberController::toCheckFirstReserve);
        tap(popup->findChild<QPushButton *>(QStringLiteral("btnCloseGift")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(app->alertMsgForm->isVisible(), 10000);
    QCOMPARE(app->alertMsgForm->message(), question);
    QVERIFY(!popup->isVisible());
    // The flag ends as the reply left it: still up for the first reserver, down for the other
    // account.
    QCOMPARE(MemberController::toCheckFirstReserve, gift);
    // The question's OK opens the now page, whose booking starts at once.
    QTest::qWait(400);
    tap(app->alertMsgForm->findChild<QWidget *>(QStringLiteral("btnSend")));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.requestsTo(QStringLiteral("/ReservationAPI/unlimit/ReserveZestraSessionNow")).size(), 1,
        10000);
    // Asked again later, a member who is no first reserver is not asked the question again.
    if (!gift) {
        // The first question is closed before the second click, so the visible alert below must be
        // a new one. The log was not cleared in between, so a count of still 1 means the second
        // click sent no first-reserve request.
        app->closeAlertForm();
        Q_EMIT app->ui.imgZS1on61Now->clicked();
        QTRY_VERIFY_WITH_TIMEOUT(app->alertMsgForm->isVisible(), 10000);
        QCOMPARE(m_world.requestsTo(firstReservePath).size(), 1);
    }
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFirstReserve)
#include "tst_firstreserve.moc"
