#include "SignInWorld.h"

#include "widgets/PopUpImage.h"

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

private:
    SignInWorld m_world;
};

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
    MemberController::toCheckFirstReserve = false;
    QVERIFY(signIn(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1")));
    // A successful sign-in makes the check due again.
    QVERIFY(MemberController::toCheckFirstReserve);
    m_world.resetRequests();
    PopUpImage *gift = app->ui.firstReserveGiftPopUp;
    for (int round = 0; round < 2; ++round) {
        app->member().checkFirstReserve();
        QVERIFY(app->ui.pnlSpinner->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(gift->isVisible(), 10000);
        QVERIFY(!app->ui.pnlSpinner->isVisible());
        QVERIFY(MemberController::toCheckFirstReserve);
        QCOMPARE(gift->popUpImage()->size(),
                 QSize(qRound(670 * Lumora::dpiRate), qRound(442 * Lumora::dpiRate)));
        QVERIFY(Lumora::dpiRate > 1); // 1280 / 1200 on this phone screen
        const QPoint centre = app->mapToGlobal(app->rect().center());
        QVERIFY((gift->geometry().center() - centre).manhattanLength() <= 2);
        tap(gift->popUpImage());
        QTRY_VERIFY_WITH_TIMEOUT(!gift->isVisible(), 5000);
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
    app->member().checkFirstReserve();
    QTRY_VERIFY_WITH_TIMEOUT(!MemberController::toCheckFirstReserve, 10000);
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    QVERIFY(!app->ui.firstReserveGiftPopUp->isVisible());
    app->member().checkFirstReserve();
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
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:1/ReservationAPI");
    app->member().checkFirstReserve();
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 10000);
    QVERIFY(MemberController::toCheckFirstReserve);
    QVERIFY(!app->ui.firstReserveGiftPopUp->isVisible());
}

void TestFirstReserve::replyForms_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("gift");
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
    MemberController::toCheckFirstReserve = true;
    app.showSpinner();
    app.member().showFirstReserveGiftNotice(reply);
    QCOMPARE(app.ui.firstReserveGiftPopUp->isVisible(), gift);
    QCOMPARE(MemberController::toCheckFirstReserve, gift);
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    app.ui.firstReserveGiftPopUp->hide();
}

QTEST_MAIN(TestFirstReserve)
#include "tst_firstreserve.moc"
