/*
 * Qt Test cases that drive the application's lesson pages against a local service and check both
 * what the widgets show and which requests went out. The peers are started once, and before each
 * case the world is reset and m_now is set to a fixed morning. signedIn() then starts an
 * application, fixes the service's and the application's clock at m_now, signs an account in and
 * empties the request log. A typical case opens a page and a day through the helpers, taps
 * buttons, answers the dialog, waits on signal spies and finally reads the log. The cases about
 * pure rules, such as slot states, reply texts and picture addresses, call static functions and
 * need no application.
 */
#include "SignInWorld.h"

#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/lessons/LessonWidgets.h"
#include "ui/dialogs/AlertForm.h"

#include <QScrollArea>

using K = KavantConstants;
using namespace SignInSteps;

// The lesson lists, booking and cancelling against the local service with its clock fixed.
class TestLessons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these three by name: initTestCase once before everything, init before each
    // case and again before each row of its table, cleanupTestCase once at the end. A slot ending
    // in _data is not a case itself but fills the table for the slot of the same name without that
    // ending.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void dayList();
    void slotState_data();
    void slotState();
    void apiSuccessText_data();
    void apiSuccessText();
    void studyPlanRows_data();
    void studyPlanRows();

    void gridFromService_data();
    void gridFromService();
    void bookSeeAndCancel();
    void bookingLimit_data();
    void bookingLimit();
    void staleSlotReplyDropped();
    void bookingFaultGivesButtonBack();
    void cancelWhileFirstReserveQuestionFails();
    void refusedBookingKeepsSlot();
    void brandedBookAndCancel();
    void reserveListRecord();
    void specialState_data();
    void specialState();
    void specialBooking_data();
    void specialBooking();
    void specialLimit_data();
    void specialLimit();
    void pictureHosts_data();
    void pictureHosts();
    void nowBooking_data();
    void nowBooking();

private:
    // Fixes the service's clock (and the book) and the application's clock at that moment.
    void fixClock(Lumora &app, const QDateTime &now);
    // Moves only the service's clock. With keepBook the lessons booked so far stay in the
    // service's book, which a case needs when it lets time pass there in the middle of its steps.
    void fixServiceClock(const QDateTime &now, bool keepBook);
    // Null when the application did not start or the sign-in failed, so callers check the pointer
    // before they use it. The caller owns the application, and it ends with the case.
    std::unique_ptr<Lumora> signedIn(const QString &account);
    // Opens a grid page and a day of it; false when the day's reply did not come.
    bool openGridDay(Lumora &app, int page, int day);
    // The first visible tile whose time label is exactly hourMin, or null. The tile still belongs
    // to the application, so the pointer must not be deleted or outlive it.
    ZestraSession1ToMSession *tileAt(Lumora &app, const QString &hourMin);
    QString alertText(Lumora &app);
    bool alertOpen(Lumora &app);
    void answerAlert(Lumora &app, const char *button);

    // Opens the special sessions as the page switch would, and a day of them.
    bool openSpecialDay(Lumora &app, int day);

    SignInWorld m_world;
    // The moment at which both clocks start. Days in the cases count from here, so day 0 is the
    // date of m_now and not the real today. A case that wants another hour changes it before
    // signedIn().
    QDateTime m_now;
};

void TestLessons::initTestCase()
{
    // A failure here makes Qt Test skip all the cases, so the reason is printed with it instead of
    // leaving a row of failures with no cause.
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestLessons::init()
{
    m_world.resetWorld();
    // A fixed morning, so that the day's slots and the limits do not move under the test.
    m_now = QDateTime(QDate::currentDate().addDays(1), QTime(8, 0));
}

void TestLessons::cleanupTestCase()
{
    m_world.stopPeers();
}

// Asks the service over its own test path, with a network manager separate from the application's.
// A failed check returns from this helper only: the case is then marked as failed, but the caller
// runs on.
void TestLessons::fixServiceClock(const QDateTime &now, bool keepBook)
{
    QNetworkAccessManager nam;
    // The time is sent as wall time without zone or milliseconds, for example 2026-03-10T08:00:00.
    QUrl url = m_world.service().url(QStringLiteral("/_test/lessons/clock"));
    url.setQuery(QStringLiteral("now=") + now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                 (keepBook ? QStringLiteral("&keep=1") : QString()));
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    // No event loop runs between get() and this line, so the signal cannot have been sent before
    // the spy is listening.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
}

void TestLessons::fixClock(Lumora &app, const QDateTime &now)
{
    fixServiceClock(now, false);
    // The lambda holds the number by value, so the application's time stands still however long
    // the case takes. Cases that test a limit put another lambda in its place.
    const qint64 ms = now.toMSecsSinceEpoch();
    app.lessons().clock = [ms] { return ms; };
}

// Brings a case to its starting point: application running, both clocks at m_now, account signed
// in, request log empty. The account's password comes from the service's own fixtures.
std::unique_ptr<Lumora> TestLessons::signedIn(const QString &account)
{
    auto app = m_world.startApp();
    if (!app)
        return nullptr;
    // Before the sign-in, so that whatever the sign-in shows or loads already works with the fixed
    // time.
    fixClock(*app, m_now);
    if (!signIn(*app, account, LocalService::fixturePassword(account)))
        return nullptr;
    // The requests of the start and the sign-in are dropped here. Cases can then expect an exact
    // number of requests, such as one booking.
    m_world.resetRequests();
    return app;
}

// Uses the real page switch and, for a day other than 0, a tap on that day's chip. The page switch
// shows day 0 by itself, so for day 0 the first signal is enough.
bool TestLessons::openGridDay(Lumora &app, int page, int day)
{
    // The spy has to exist before the page switch, which starts the request whose answer it waits
    // for.
    QSignalSpy shown(&app.lessons().slotBooking(), &SlotBooking::slotsShown);
    app.gotoMobilePage(page);
    if (!shown.wait(10000))
        return false;
    if (day == 0)
        return true;
    // The chips carry their index in the object name, so day 3 is lstZS1ToMTime_3. A missing chip
    // gives false rather than a crash.
    auto *chip = app.lessons().slotBooking().lstZS1ToMTime->findChild<QPushButton *>(
        QStringLiteral("lstZS1ToMTime_%1").arg(day));
    if (!chip)
        return false;
    tap(chip);
    // wait() asks for a further signal after the tap, so the one already received for day 0 cannot
    // satisfy it.
    return shown.wait(10000) && chip->isChecked();
}

// Hidden tiles are passed over, so an hour left in one of them is not mistaken for a slot on show.
// The whole label must match, which is why the branded case looks its slot up by the full text it
// read from the tile.
ZestraSession1ToMSession *TestLessons::tileAt(Lumora &app, const QString &hourMin)
{
    for (ZestraSession1ToMSession *t : app.lessons().slotBooking().slotTiles)
        if (t->isVisible() && t->lblSessionTime->text() == hourMin)
            return t;
    return nullptr;
}

bool TestLessons::alertOpen(Lumora &app)
{
    return app.alertMsgForm->isVisible();
}

// Empty when no dialog is open. Comparing it with an expected text therefore also proves that the
// dialog is there, but a check that some text is absent would pass without a dialog, so such cases
// wait for alertOpen() first.
QString TestLessons::alertText(Lumora &app)
{
    return alertOpen(app) ? app.alertMsgForm->message() : QString();
}

// Waits for the dialog and taps the button with the given object name. It runs the event loop for
// at least 400 ms before the tap, so a spy for the result is best made before this call.
void TestLessons::answerAlert(Lumora &app, const char *button)
{
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(app), 5000);
    auto *b = app.alertMsgForm->findChild<QWidget *>(QLatin1String(button));
    // The button must be on show as well as exist, since a tap on a hidden one would prove nothing
    // about what the member can do.
    QVERIFY(b && b->isVisible());
    QTest::qWait(400); // the panel takes taps once it has faded in
    tap(b);
}

void TestLessons::dayList()
{
    // At 23:30 the list runs from today to six days later, each at 23:30.
    const QDateTime late(QDate(2026, 3, 10), QTime(23, 30));
    // The start is passed in as milliseconds, so this case depends neither on the real date nor on
    // an application clock.
    const QJsonArray days = LessonsController::buildDayList(late.toMSecsSinceEpoch());
    QCOMPARE(days.size(), 7);
    const QJsonObject first = days.first().toObject();
    QCOMPARE(first.value("date").toString(), QStringLiteral("2026/03/10"));
    QCOMPARE(first.value("searchDate").toString(), QStringLiteral("2026-03-10"));
    QCOMPARE(first.value("monthDay").toString(), QStringLiteral("03/10"));
    // The number is the date followed by the hour, without the minutes: 2026-03-10 at 23:30 gives
    // 20260310 and 23.
    QCOMPARE(first.value("sn").toString(), QStringLiteral("2026031023"));
    QCOMPARE(first.value("displayTitleDate").toString(), QStringLiteral("Tuesday, March 10 2026"));
    QCOMPARE(days.last().toObject().value("date").toString(), QStringLiteral("2026/03/16"));
    for (const QJsonValue &d : days)
        QCOMPARE(d.toObject().value("time").toString(), QStringLiteral("23:30"));
}

// OtherAttend is the session type the member already holds at that hour, as text or number; 0,
// null or no value means none. If it is the type of the grid's product (7 for 1-to-1, 4 here for
// 1-to-many) the slot is booked, if it is another type the slot is other. Only without such a
// lesson does CanReserve choose between free and unavailable.
void TestLessons::slotState_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("state");
    const int one = K::PRODUCT_ORDER_1TO1, many = K::PRODUCT_ORDER_1TOM;
    QTest::newRow("1:1 free") << one << QByteArray(R"({"CanReserve": true})") << "free";
    QTest::newRow("1:1 free, null") << one << QByteArray(R"({"CanReserve": true, "OtherAttend": null})")
                                    << "free";
    QTest::newRow("1:1 unavailable") << one << QByteArray(R"({"CanReserve": false})") << "unavailable";
    QTest::newRow("1:1 own, text") << one << QByteArray(R"({"CanReserve": false, "OtherAttend": "7"})")
                                   << "booked";
    QTest::newRow("1:1 own, number") << one << QByteArray(R"({"CanReserve": false, "OtherAttend": 7})")
                                     << "booked";
    // "07" and "7" name the same session type.
    QTest::newRow("1:1 own, 07") << one << QByteArray(R"({"CanReserve": false, "OtherAttend": "07"})")
                                 << "booked";
    QTest::newRow("1:1 other") << one << QByteArray(R"({"CanReserve": false, "OtherAttend": 4})") << "other";
    // Zero names no session type, so this must not turn into a lesson of another kind. CanReserve
    // then decides.
    QTest::newRow("1:1 zero") << one << QByteArray(R"({"CanReserve": false, "OtherAttend": "0"})")
                              << "unavailable";
    // The same two types change places for the 1-to-many product: 4 is now the grid's own and 7
    // the other.
    QTest::newRow("1:M own") << many << QByteArray(R"({"CanReserve": false, "OtherAttend": 4})") << "booked";
    QTest::newRow("1:M own though reservable")
        << many << QByteArray(R"({"CanReserve": true, "OtherAttend": "4"})") << "booked";
    QTest::newRow("1:M other") << many << QByteArray(R"({"CanReserve": false, "OtherAttend": 7})") << "other";
}

// The decision is written into the slot object itself as flags. None of the three set means free,
// and they are read with the member's own booking first.
void TestLessons::slotState()
{
    QFETCH(int, product);
    QFETCH(QByteArray, item);
    QFETCH(QString, state);
    QJsonObject slot = QJsonDocument::fromJson(item).object();
    // The 4 is the session type that counts as the member's own when the product is 1-to-many.
    SlotBooking::decideSlotState(slot, product, 4);
    const QString got = slot.value("hasBooked").toBool()               ? "booked"
                        : slot.value("hasBookedOtherSession").toBool() ? "other"
                        : slot.value("unavailable").toBool()           ? "unavailable"
                                                                       : "free";
    QCOMPARE(got, state);
}

// A reply counts as success only if, blanks aside, it begins with the words for booked or
// cancelled successfully and no failure is reported after them. A note after the success words
// does no harm. The rows keep a plain search for the word for success from being enough.
void TestLessons::apiSuccessText_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("success");
    QTest::newRow("booked") << QStringLiteral("预约成功") << true;
    QTest::newRow("cancelled") << QStringLiteral("取消成功") << true;
    QTest::newRow("with blanks and mark") << QStringLiteral(" 预约成功！\n") << true;
    QTest::newRow("booked, with a note") << QStringLiteral("预约成功，请准时上课") << true;
    QTest::newRow("cancelled, with a note") << QStringLiteral("取消成功, credit returned") << true;
    // The booking words come first, but the rest reports a failure (失败), and that outweighs them.
    QTest::newRow("success, then a failure") << QStringLiteral("预约成功，但通知发送失败") << false;
    QTest::newRow("success word not first") << QStringLiteral("系统提示：预约成功") << false;
    // The text for "not successful" contains the word for "successful", so the negation between
    // verb and result has to matter. The next row does the same with "not yet".
    QTest::newRow("not successful") << QStringLiteral("预约不成功") << false;
    QTest::newRow("not yet successful") << QStringLiteral("预约未成功") << false;
    QTest::newRow("failed") << QStringLiteral("预约失败：时段已满") << false;
    // The word for success stands here inside the explanation of a failure, as part of "earlier
    // successful booking".
    QTest::newRow("failed, naming success") << QStringLiteral("取消失败：之前成功的预约不能取消") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestLessons::apiSuccessText()
{
    QFETCH(QString, reply);
    QFETCH(bool, success);
    QCOMPARE(LessonsController::isApiSuccessText(reply), success);
}

// Two rules are tested side by side. Cancelling is offered when the lesson starts more than four
// hours ahead, unless CanCancel is given, which then decides alone. The kind comes from
// SessionType, and from RecordClassType when SessionType is 0.
void TestLessons::studyPlanRows_data()
{
    QTest::addColumn<qint64>("startAfterMs");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("kind");
    const qint64 h4 = 4 * 3600 * 1000;
    // The limit is exclusive: with the clock at 09:00 a lesson at 13:00 can no longer be
    // cancelled, one at 13:01 can. The start time is written to the minute, so offsets in this
    // table must be whole minutes.
    QTest::newRow("exactly 4 h") << h4 << QByteArray(R"("SessionType": 7)") << false << "1 to 1";
    QTest::newRow("4 h 1 min") << h4 + 60000 << QByteArray(R"("SessionType": "7")") << true << "1 to 1";
    QTest::newRow("started") << qint64(-60000) << QByteArray(R"("SessionType": 4)") << false << "1 to N";
    QTest::newRow("CanCancel false a week ahead")
        << 7 * 24 * 3600 * qint64(1000) << QByteArray(R"("SessionType": 4, "CanCancel": false)") << false
        << "1 to N";
    // One hour is well inside the limit, so the button can only come from CanCancel. The row
    // before shows the opposite, a lesson a week away that may not be cancelled.
    QTest::newRow("CanCancel true an hour ahead")
        << qint64(3600000) << QByteArray(R"("SessionType": 14, "CanCancel": true)") << true << "1 to N";
    QTest::newRow("type 0, class 13")
        << h4 * 2 << QByteArray(R"("SessionType": 0, "RecordClassType": 13)") << true << "1 to N";
    // SessionType 0 says nothing about the kind, so class 10 makes this a broadcast while class 13
    // in the row before makes a 1-to-N lesson. Both start eight hours ahead, so the time limit
    // leaves them cancellable.
    QTest::newRow("type 0, class 10")
        << h4 * 2 << QByteArray(R"("SessionType": 0, "RecordClassType": 10)") << true << "Live Broadcast";
    QTest::newRow("broadcast") << h4 * 2 << QByteArray(R"("SessionType": 98, "CanCancel": false)") << false
                               << "Live Broadcast";
}

// Feeds the study plan its JSON directly, with no sign-in and no service, and reads back the one
// row it draws.
void TestLessons::studyPlanRows()
{
    QFETCH(qint64, startAfterMs);
    QFETCH(QByteArray, extra);
    QFETCH(bool, cancel);
    QFETCH(QString, kind);
    Lumora app;
    app.resize(720, 1280);
    app.show();
    // Nothing is expected to listen on port 1, so a request the plan may send fails instead of
    // reaching a service and changing the row.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:1/none");
    const QDateTime now(QDate(2026, 5, 6), QTime(9, 0));
    // Set before the lists are filled, so that the four hours are counted from 09:00 and not from
    // the real time.
    app.lessons().clock = [now] { return now.toMSecsSinceEpoch(); };
    app.lessons().studyPlan().setStudyPlanDateList();
    const QString start = now.addMSecs(startAfterMs).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    app.lessons().studyPlan().setStudyPlanData(
        QStringLiteral(R"([{"StartTime": "%1", "Title": "<b>Talk</b>", %2}])")
            .arg(start, QString::fromUtf8(extra)));
    QCOMPARE(app.lessons().studyPlan().studyPlanList.size(), 1);
    StudyPlanLabelItemRenderer *row = app.lessons().studyPlan().studyPlanRows.first();
    // The study plan page is not opened in this case, so isVisible() would be false for a button
    // that is offered. isVisibleTo() asks only whether the button is shown within its row.
    QCOMPARE(row->btnCancelOrder->isVisibleTo(row), cancel);
    QCOMPARE(row->lblType->text(), kind);
    // The part after the blank is the time: "2026/05/06 13:00" must appear in the row as "13:00".
    QCOMPARE(row->lblTime->text(), start.section(' ', 1));
    // Reply texts are plain text, never markup.
    QCOMPARE(row->lblTitle->textFormat(), Qt::PlainText);
    QCOMPARE(row->lblTitle->text(), QStringLiteral("<b>Talk</b>"));
}

// Page 18 is the 1-to-1 grid and page 19 the 1-to-many grid. The day counts from m_now, so 1 is
// the day on which the accounts below have their lessons.
void TestLessons::gridFromService_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("hourMin");
    QTest::addColumn<QString>("state");
    // amy holds a 1-to-1 lesson tomorrow at 10:00; ben a 1-to-N (type 4) tomorrow at 10:00 and a
    // 1-to-1 tomorrow at 16:00.
    QTest::newRow("own 1:1") << "amy.normal@lumora.test" << 18 << 1 << "10:00"
                             << "booked";
    // At 08:00 the 10:00 slot of the same day is two hours away, less than the four hours a
    // booking needs.
    QTest::newRow("too soon") << "amy.normal@lumora.test" << 18 << 0 << "10:00"
                              << "unavailable";
    QTest::newRow("free 1:1") << "amy.normal@lumora.test" << 18 << 3 << "10:00"
                              << "free";
    QTest::newRow("1:1 of a 1:M member") << "ben.small@lumora.test" << 18 << 1 << "16:00"
                                         << "booked";
    // The same lesson is seen from both grids: ben's 10:00 lesson is of another kind on page 18
    // and his own booking on page 19, the last row.
    QTest::newRow("1:M elsewhere") << "ben.small@lumora.test" << 18 << 1 << "10:00"
                                   << "other";
    QTest::newRow("own 1:M") << "ben.small@lumora.test" << 19 << 1 << "10:00"
                             << "booked";
}

void TestLessons::gridFromService()
{
    QFETCH(QString, account);
    QFETCH(int, page);
    QFETCH(int, day);
    QFETCH(QString, hourMin);
    QFETCH(QString, state);
    auto app = signedIn(account);
    QVERIFY(app);
    QVERIFY(openGridDay(*app, page, day));
    QCOMPARE(app->curSelectedProduct, page == 18 ? K::PRODUCT_ORDER_1TO1 : K::PRODUCT_ORDER_1TOM);
    ZestraSession1ToMSession *tile = tileAt(*app, hourMin);
    QVERIFY2(tile, qPrintable(hourMin));
    // Only a free slot has a button. An unavailable one has neither button nor message, so for
    // these two states the button is what tells them apart.
    const bool button = state == QLatin1String("free");
    QCOMPARE(tile->btnOrder->isVisible(), button);
    // The text of a hidden label is taken as empty, since the member does not see it.
    const QString message = tile->lblMsg->isVisible() ? tile->lblMsg->text() : QString();
    if (state == QLatin1String("booked"))
        QCOMPARE(message, app->bundleText(QStringLiteral("lblAlreadyBooking")));
    else if (state == QLatin1String("other"))
        QCOMPARE(message, app->bundleText(QStringLiteral("lblHasBookedOtherSession")));
    else
        QCOMPARE(message, QString());
    // What went out: the day and the session type, the member's credentials as query values.
    const QJsonArray sent =
        m_world.requestsTo(QStringLiteral("/ReservationAPI/GetClassInfo/GetNormalClassInfoByEmail"));
    // Opening the page already asked for day 0, so the request for the chosen day is the last in
    // the log.
    QVERIFY(!sent.isEmpty());
    const QStringList fields = SignInWorld::fields(sent.last());
    // The 1-to-1 type goes out as two digits, 07, but the 1-to-many type as a plain 4.
    QCOMPARE(fields.value(0),
             page == 18 ? QStringLiteral("SessionType=07") : QStringLiteral("SessionType=4"));
    QCOMPARE(fields.value(1), QStringLiteral("SearchDate=") + m_now.addDays(day).toString("yyyy-MM-dd"));
    QCOMPARE(sent.last().toObject().value("reason").toString(), QString());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
}

// One lesson followed all the way: booked from the grid, found in the study plan, cancelled there,
// and a second cancel refused.
void TestLessons::bookSeeAndCancel()
{
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    QVERIFY(openGridDay(*app, K::MOBILE_PAGE_ORDER_1TO1, 3));
    // The page was asked for by the ordinary 1-to-1 number; the switch leads on to the ZS page and
    // records that one as current.
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_ZS_ORDER_1TO1);
    ZestraSession1ToMSession *tile = tileAt(*app, QStringLiteral("10:00"));
    QVERIFY(tile && tile->btnOrder->isVisible());
    tap(tile->btnOrder);
    // An ordinary member sees the credit points in the confirmation.
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 5000);
    // The button is off as soon as the question is open, so a second tap cannot start a second
    // booking.
    QVERIFY(!tile->btnOrder->isEnabled());
    QVERIFY2(alertText(*app).contains(app->bundleText(QStringLiteral("lblCredit"))),
             qPrintable(alertText(*app)));
    // Made before the confirmation is tapped, so the answer cannot arrive unseen.
    QSignalSpy booked(&app->lessons().slotBooking(), &SlotBooking::bookingAnswered);
    answerAlert(*app, "btnSend");
    QVERIFY(booked.wait(10000));
    QCOMPARE(booked.first().first().toBool(), true);
    QTRY_COMPARE(alertText(*app), app->bundleText(QStringLiteral("lblBookingOK")));
    QVERIFY(!tile->btnOrder->isVisible());
    QCOMPARE(tile->lblMsg->text(), app->bundleText(QStringLiteral("lblAlreadyBooking")));
    // A slot is named by date and hour, and the request puts the type 07 in front. For a lesson on
    // 2026-03-13 at 10:00 that gives s=072026031310.
    const QString sn = m_now.addDays(3).toString("yyyyMMdd") + QStringLiteral("10");
    const QJsonArray reserve =
        m_world.requestsTo(QStringLiteral("/ReservationAPI/reservation/ReserveFromApi"));
    QCOMPARE(reserve.size(), 1);
    QCOMPARE(SignInWorld::fields(reserve.first()),
             (QStringList{QStringLiteral("c=30001"), QStringLiteral("s=07") + sn}));
    answerAlert(*app, "btnClose");

    // The study plan of that day holds it, cancellable (more than 4 h ahead).
    QSignalSpy plan(&app->lessons().studyPlan(), &StudyPlan::studyPlanShown);
    app->gotoMobilePage(K::MOBILE_PAGE_STUDY_PLAN);
    QVERIFY(plan.wait(10000));
    // The page switch showed day 0 of the plan; the chip asks for day 3, and the wait after the
    // tap is for that second answer.
    auto *chip = app->lessons().studyPlan().lstStudyPlanTime->findChild<QPushButton *>(
        QStringLiteral("lstStudyPlanTime_3"));
    QVERIFY(chip);
    tap(chip);
    QVERIFY(plan.wait(10000));
    const QString start = m_now.addDays(3).toString("yyyy/MM/dd") + QStringLiteral(" 10:00");
    QCOMPARE(app->lessons().studyPlan().studyPlanList.size(), 1);
    QCOMPARE(app->lessons().studyPlan().studyPlanList.first().toObject().value("fullDateTime").toString(),
             start);
    StudyPlanLabelItemRenderer *row = app->lessons().studyPlan().studyPlanRows.first();
    QVERIFY(row->isVisible() && row->btnCancelOrder->isVisible());
    QCOMPARE(row->lblType->text(), app->bundleText(QStringLiteral("lbl1to1")));

    // Cancel: the first-reservation question (no longer a first reserver once booked), then
    // the confirmation without its first-reservation line.
    m_world.resetRequests();
    QSignalSpy cancelled(&app->lessons().studyPlan(), &StudyPlan::cancelAnswered);
    // Tapped twice in this case: once to back out at the dialog, once to go through with it. Only
    // the second may reach the service, and the count of cancel requests below checks that.
    tap(row->btnCancelOrder);
    // The button is off while its cancel is asked for and in flight.
    QVERIFY(!row->btnCancelOrder->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 5000);
    // The flag is static, so it is read from the class. It is false because the service has
    // answered the question by the time the dialog opens.
    QVERIFY(!MemberController::toCheckFirstReserve);
    QVERIFY(!alertText(*app).contains(app->bundleText(QStringLiteral("lblCancelBookingFirstReserve"))));
    // Cancel on the dialog gives it back; a second tap asks again.
    answerAlert(*app, "btnCancel");
    QTRY_VERIFY_WITH_TIMEOUT(row->btnCancelOrder->isEnabled(), 5000);
    tap(row->btnCancelOrder);
    QVERIFY(!row->btnCancelOrder->isEnabled());
    tap(row->btnCancelOrder); // a tap while in flight sends nothing more
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 5000);
    answerAlert(*app, "btnSend");
    QVERIFY(cancelled.wait(10000));
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(cancelled.first().first().toBool(), true);
    // After a successful cancel the day is loaded again. The plan's signal comes after the
    // cancel's, so the two waits must stay in this order.
    QVERIFY(plan.wait(10000));
    QCOMPARE(app->lessons().studyPlan().studyPlanList.size(), 0);
    QCOMPARE(alertText(*app), app->bundleText(QStringLiteral("lblCancelBookingOK")));
    // The day without lessons says so.
    QVERIFY(app->lessons().studyPlan().lblStudyPlanNone->isVisible());
    QCOMPARE(app->lessons().studyPlan().lblStudyPlanNone->text(),
             app->bundleText(QStringLiteral("lblStudyPlanNone")));
    const QJsonArray cancel = m_world.requestsTo(QStringLiteral("/ReservationAPI/reservation/CancelFromApi"));
    QCOMPARE(cancel.size(), 1);
    // The first two fields are left out of the comparison. The date keeps its slashes, the time is
    // only the hour, and the type is a plain 7, not the 07 used for booking.
    QCOMPARE(SignInWorld::fields(cancel.first()).mid(2),
             (QStringList{QStringLiteral("date=") + start.left(10), QStringLiteral("time=10"),
                          QStringLiteral("type=7")}));

    // A second cancel of the same lesson is refused by the service, and said so.
    app->lessons().studyPlan().cancelSession(app->lessons().studyPlan().studyPlanRows.first()->data());
    // The plan's list is empty by now, but the row object is still in studyPlanRows with the
    // cancelled lesson's data. The call above sends exactly that data again.
    QVERIFY(cancelled.wait(10000));
    QCOMPARE(cancelled.last().first().toBool(), false);
    QTRY_COMPARE(alertText(*app), app->bundleText(QStringLiteral("lblCancelBookingFail")));
}

// The limit is inclusive: a booking is still offered at exactly four hours, 14400000 ms, and no
// longer at 14399999. Cancelling in the study plan differs, since there exactly four hours is
// already too late.
void TestLessons::bookingLimit_data()
{
    QTest::addColumn<qint64>("beforeStartMs");
    QTest::addColumn<bool>("offered");
    QTest::newRow("exactly 4 h") << qint64(4 * 3600 * 1000) << true;
    QTest::newRow("1 ms under 4 h") << qint64(4 * 3600 * 1000 - 1) << false;
}

void TestLessons::bookingLimit()
{
    QFETCH(qint64, beforeStartMs);
    QFETCH(bool, offered);
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    QVERIFY(openGridDay(*app, K::MOBILE_PAGE_ZS_ORDER_1TO1, 3));
    ZestraSession1ToMSession *tile = tileAt(*app, QStringLiteral("10:00"));
    QVERIFY(tile);
    // The start is taken from the tile's own record. JSON numbers are doubles, which hold
    // milliseconds since 1970 exactly, so a difference of 1 ms is not lost.
    const qint64 start = qint64(tile->zestraSessionData().value("timeInMills").toDouble());
    // Moved only after the grid was loaded, and only in the application. The service stays at
    // m_now, so a refusal here comes from the application's own limit.
    app->lessons().clock = [=] { return start - beforeStartMs; };
    tap(tile->btnOrder);
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 5000);
    const QString fail = app->bundleText(QStringLiteral("lblBookingFail"));
    // A dialog opens in both cases. When the booking is too late it shows the failure text at
    // once, otherwise it asks for confirmation.
    QCOMPARE(alertText(*app) != fail, offered);
    QVERIFY(!tile->btnOrder->isEnabled());
    // Only the confirmation can be cancelled, and doing so gives the button back.
    if (offered) {
        answerAlert(*app, "btnCancel");
        QTRY_VERIFY(tile->btnOrder->isEnabled());
    }
    // Gives a request sent by mistake time to reach the log before the log is expected to be
    // empty.
    QTest::qWait(100);
    QVERIFY(m_world.requestsTo(QStringLiteral("/ReservationAPI/reservation/ReserveFromApi")).isEmpty());
}

void TestLessons::staleSlotReplyDropped()
{
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    QVERIFY(openGridDay(*app, K::MOBILE_PAGE_ZS_ORDER_1TO1, 0));
    // Day 2 is asked first, its reply held back; day 4 is asked after it.
    QSignalSpy shown(&app->lessons().slotBooking(), &SlotBooking::slotsShown);
    // Both calls are made without returning to the event loop, so the second request is out before
    // either answer can be handled.
    app->lessons().slotBooking().get1ToMSessionList(2);
    app->lessons().slotBooking().get1ToMSessionList(4);
    // slotsShown comes for a dropped reply as well. Two signals therefore mean that both replies
    // have been dealt with, and the list can be checked.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 10000);
    const QString day4 = m_now.addDays(4).toString("yyyy/MM/dd");
    // The loop below would pass on an empty list without checking anything.
    QVERIFY(!app->lessons().slotBooking().zestraSession1ToMSessionList.isEmpty());
    for (const QJsonValue &s : app->lessons().slotBooking().zestraSession1ToMSessionList)
        QCOMPARE(s.toObject().value("date").toString(), day4);
    // A reply that arrives after its product was left is dropped too.
    app->lessons().slotBooking().get1ToMSessionList(1);
    // Changed while the request for day 1 is still under way. The third signal must come, yet the
    // list must still hold day 4.
    app->curSelectedProduct = K::PRODUCT_ORDER_1TOM;
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 10000);
    for (const QJsonValue &s : app->lessons().slotBooking().zestraSession1ToMSessionList)
        QCOMPARE(s.toObject().value("date").toString(), day4);
}

// A booking that gets no answer at all must end like a refused one: reported as failed, the
// spinner gone and the button ready for another try.
void TestLessons::bookingFaultGivesButtonBack()
{
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    QVERIFY(openGridDay(*app, K::MOBILE_PAGE_ZS_ORDER_1TO1, 3));
    ZestraSession1ToMSession *tile = tileAt(*app, QStringLiteral("10:00"));
    QVERIFY(tile);
    tap(tile->btnOrder);
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 5000);
    // Only now, with the slots loaded and the question open, is the host changed, so that the
    // booking request is the one that fails.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:1/ReservationAPI");
    QSignalSpy answered(&app->lessons().slotBooking(), &SlotBooking::bookingAnswered);
    answerAlert(*app, "btnSend");
    QVERIFY(answered.wait(10000));
    QCOMPARE(answered.first().first().toBool(), false);
    QVERIFY(tile->btnOrder->isEnabled() && tile->btnOrder->isVisible());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
}

// Cancelling starts with a question to the service whether the member is still a first reserver.
// This case makes that question fail and expects the confirmation to open nevertheless.
void TestLessons::cancelWhileFirstReserveQuestionFails()
{
    // amy is still a first reserver, with a lesson tomorrow at 10:00.
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    QSignalSpy plan(&app->lessons().studyPlan(), &StudyPlan::studyPlanShown);
    app->gotoMobilePage(K::MOBILE_PAGE_STUDY_PLAN);
    QVERIFY(plan.wait(10000));
    auto *chip = app->lessons().studyPlan().lstStudyPlanTime->findChild<QPushButton *>(
        QStringLiteral("lstStudyPlanTime_1"));
    QVERIFY(chip);
    tap(chip);
    QVERIFY(plan.wait(10000));
    QVERIFY(!app->lessons().studyPlan().studyPlanRows.isEmpty());
    StudyPlanLabelItemRenderer *row = app->lessons().studyPlan().studyPlanRows.first();
    QVERIFY(row->isVisible() && row->btnCancelOrder->isVisible());
    // The question goes nowhere: the confirmation opens all the same, with the first-reservation
    // line, since the member may still be one.
    app->closeAlertForm();
    // The plan had to be loaded from the real service first; from here on requests fail.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:1/ReservationAPI");
    tap(row->btnCancelOrder);
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 10000);
    // Without an answer the flag keeps its cautious value, which is what puts the
    // first-reservation line into the dialog.
    QVERIFY(MemberController::toCheckFirstReserve);
    QVERIFY2(alertText(*app).contains(app->bundleText(QStringLiteral("lblCancelBookingConfirm"))),
             qPrintable(alertText(*app)));
    QVERIFY(alertText(*app).contains(app->bundleText(QStringLiteral("lblCancelBookingFirstReserve"))));
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    // Backing out must free the button on this path too, although the question before the dialog
    // failed.
    answerAlert(*app, "btnCancel");
    QTRY_VERIFY_WITH_TIMEOUT(row->btnCancelOrder->isEnabled(), 5000);
}

// Covers a booking the application allows and the service refuses, because the two clocks
// disagree.
void TestLessons::refusedBookingKeepsSlot()
{
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    QVERIFY(openGridDay(*app, K::MOBILE_PAGE_ZS_ORDER_1TO1, 3));
    ZestraSession1ToMSession *tile = tileAt(*app, QStringLiteral("10:00"));
    QVERIFY(tile);
    // The service's clock moves on to an hour before the slot, the book kept: it refuses
    // ("预约失败：..."), the application's own limit did not.
    fixServiceClock(QDateTime(m_now.date().addDays(3), QTime(9, 0)), true);
    // The application's clock is still at m_now, three days before the lesson, so it opens the
    // confirmation as usual.
    tap(tile->btnOrder);
    QSignalSpy answered(&app->lessons().slotBooking(), &SlotBooking::bookingAnswered);
    answerAlert(*app, "btnSend");
    QVERIFY(answered.wait(10000));
    QCOMPARE(answered.first().first().toBool(), false);
    QTRY_COMPARE(alertText(*app), app->bundleText(QStringLiteral("lblBookingFail")));
    QVERIFY(tile->btnOrder->isVisible() && tile->btnOrder->isEnabled());
    // The slot's record must stay unbooked as well as the tile, or a redraw from it would show a
    // lesson that does not exist.
    QVERIFY(!tile->zestraSessionData().value("hasBooked").toBool());
}

// The branded grid differs from the ordinary one: the member's own slots carry a cancel button,
// all requests go to ReserveList, and a slot can be cancelled from its tile.
void TestLessons::brandedBookAndCancel()
{
    // zoe: branded, unlimited; a branded lesson tomorrow 11:30, a 1-to-1 lesson tomorrow 14:00
    // (overlapping the 14:30 branded slot).
    auto app = signedIn(QStringLiteral("zoe.zestra@lumora.test"));
    QVERIFY(app);
    QVERIFY(openGridDay(*app, K::MOBILE_PAGE_ZS_ORDER_1TOM, 0));
    QCOMPARE(app->curSelectedProduct, K::PRODUCT_ZESTRA_SESSION_ORDER_1TOM);
    QCOMPARE(app->pageUi.lblZestraSession1ToM->text(), app->bundleText(QStringLiteral("lblZS1toM")));
    // Two empty texts would also be equal, so the comparison before this line means something only
    // if the label has a text.
    QVERIFY(!app->bundleText(QStringLiteral("lblZS1toM")).isEmpty());
    LessonsController &lessons = app->lessons();
    // One chip per change of date: today (at 08:00 no slot has begun) and the six days after.
    QVERIFY(lessons.slotBooking().zestraSession1ToMTimeList.size() >= 6);
    auto *chip =
        lessons.slotBooking().lstZS1ToMTime->findChild<QPushButton *>(QStringLiteral("lstZS1ToMTime_1"));
    QVERIFY(chip);
    // No signal is waited for here. The checks follow the tap directly, so a chip of this grid has
    // to show its day's tiles at once.
    tap(chip);
    const QString tomorrow = m_now.addDays(1).toString("yyyy/MM/dd");
    QCOMPARE(lessons.slotBooking().zestraSession1ToMTimeList.at(1).toObject().value("date").toString(),
             tomorrow);
    QCOMPARE(app->pageUi.lblSelZS1ToMDate->text(), m_now.addDays(1).toString("MM/dd"));
    ZestraSession1ToMSession *own = nullptr, *other = nullptr, *free = nullptr;
    for (ZestraSession1ToMSession *t : lessons.slotBooking().slotTiles) {
        if (!t->isVisible())
            continue;
        QCOMPARE(t->zestraSessionData().value("date").toString(), tomorrow);
        // Only the beginning is compared, because the label of a branded slot may go on after the
        // start time. The first visible tile that is neither of the two known slots is taken as
        // the free one, so the service must have nothing else booked for zoe that day.
        if (t->lblSessionTime->text().startsWith(QLatin1String("11:30")))
            own = t;
        else if (t->lblSessionTime->text().startsWith(QLatin1String("14:30")))
            other = t;
        else if (!free)
            free = t;
    }
    QVERIFY(own && other && free);
    QCOMPARE(own->btnOrder->text(), app->bundleText(QStringLiteral("lblCancelBooking")));
    // The 1-to-1 lesson at 14:00 overlaps this slot, so it shows a message and offers neither
    // booking nor cancelling.
    QVERIFY(!other->btnOrder->isVisible() && other->lblMsg->isVisible());
    QCOMPARE(free->btnOrder->text(), app->bundleText(QStringLiteral("lblBooking")));

    // Book the free slot: no credit points for a branded member.
    tap(free->btnOrder);
    // The wait comes before the check for the missing credit line, which would pass on the empty
    // text of a closed dialog.
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 5000);
    QVERIFY(!alertText(*app).contains(app->bundleText(QStringLiteral("lblCredit"))));
    QSignalSpy booked(&lessons.slotBooking(), &SlotBooking::bookingAnswered);
    answerAlert(*app, "btnSend");
    QVERIFY(booked.wait(10000));
    QCOMPARE(booked.first().first().toBool(), true);
    QTRY_COMPARE(alertText(*app), app->bundleText(QStringLiteral("lblBookingOK")));
    QCOMPARE(free->btnOrder->text(), app->bundleText(QStringLiteral("lblCancelBooking")));
    // A branded booking goes to this path, not to ReserveFromApi, and must be sent once.
    const QJsonArray sent = m_world.requestsTo(QStringLiteral("/ReservationAPI/unlimit/ReserveList"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().toObject().value("reason").toString(), QString());
    answerAlert(*app, "btnClose");
    // Another day and back: the booking is still shown, so it is not offered twice.
    const QString bookedTime = free->lblSessionTime->text();
    auto *today =
        lessons.slotBooking().lstZS1ToMTime->findChild<QPushButton *>(QStringLiteral("lstZS1ToMTime_0"));
    QVERIFY(today);
    // Leaving the day and coming back draws the tiles anew from the list, so this shows that the
    // booking reached the list and not just the tile. The slot is then looked up by its time,
    // since a tile object may show another slot after a change of day.
    tap(today);
    tap(chip);
    free = tileAt(*app, bookedTime);
    QVERIFY(free);
    QCOMPARE(free->btnOrder->text(), app->bundleText(QStringLiteral("lblCancelBooking")));

    // Cancel it from its tile: the tile offers booking again.
    QSignalSpy cancelled(&lessons.studyPlan(), &StudyPlan::cancelAnswered);
    tap(free->btnOrder);
    // The text is tested along with the dialog being open, so that a different dialog still on
    // screen is not confirmed by mistake.
    QTRY_VERIFY_WITH_TIMEOUT(
        alertOpen(*app) && alertText(*app).contains(app->bundleText("lblCancelBookingConfirm")), 10000);
    answerAlert(*app, "btnSend");
    QVERIFY(cancelled.wait(10000));
    QCOMPARE(cancelled.first().first().toBool(), true);
    QTRY_COMPARE(alertText(*app), app->bundleText(QStringLiteral("lblCancelBookingOK")));
    QCOMPARE(free->btnOrder->text(), app->bundleText(QStringLiteral("lblBooking")));
    // The same way out and back after the cancel, to show that the list was set free again too.
    tap(today);
    tap(chip);
    free = tileAt(*app, bookedTime);
    QVERIFY(free);
    QCOMPARE(free->btnOrder->text(), app->bundleText(QStringLiteral("lblBooking")));
    // Booking and cancelling share the path, so there are two requests now. ClassStatus tells them
    // apart: 2 books and 1 cancels.
    const QJsonArray both = m_world.requestsTo(QStringLiteral("/ReservationAPI/unlimit/ReserveList"));
    QCOMPARE(both.size(), 2);
    QVERIFY(SignInWorld::fields(both.last()).first().contains(QStringLiteral("\"ClassStatus\":\"1\"")));
    QCOMPARE(both.last().toObject().value("reason").toString(), QString());
}

// The record is compared as text, so the order of the keys counts as much as their values. Booking
// and cancelling differ in ClassStatus and in one key: LobbySn for the first, LobbySession for the
// second. The last check shows that orderedJsonObject keeps the order given, b before a, where a
// QJsonObject would sort the keys, and that a number stays without quotes.
void TestLessons::reserveListRecord()
{
    auto app = signedIn(QStringLiteral("zoe.zestra@lumora.test"));
    QVERIFY(app);
    const QString start = QStringLiteral("2026/05/06 13:00:00");
    // Contract and site are read from the signed-in application, so the expected text follows the
    // account's data.
    const QString contract = JsonReader::text(app->member().loginUserObj, QStringLiteral("ContractId"));
    const QString site = app->siteName;
    QCOMPARE(app->lessons().reserveListRecord(LessonsController::ReserveKind::Book1ToM, start),
             QStringLiteral(
                 R"([{"ClientSn":"30006","WebSite":"%1","FromIP":"","StartTime":"%2","ContractId":"%3",)"
                 R"("ClassStatus":"2","ClassType":"13","ClassInterval":"1","DCGSType":"0","LobbySn":"",)"
                 R"("BrandId":"4"}])")
                 .arg(site, start, contract));
    QCOMPARE(app->lessons().reserveListRecord(LessonsController::ReserveKind::Cancel, start),
             QStringLiteral(
                 R"([{"ClientSn":"30006","WebSite":"%1","FromIP":"","StartTime":"%2","ContractId":"%3",)"
                 R"("ClassStatus":"1","ClassType":"13","ClassInterval":"1","DCGSType":"0",)"
                 R"("LobbySession":"","BrandId":"4"}])")
                 .arg(site, start, contract));
    // A quote in a value stays inside its string.
    QCOMPARE(JsonFactory::orderedJsonObject(
                 {{QStringLiteral("b"), QStringLiteral("x\"}")}, {QStringLiteral("a"), 3}}),
             QStringLiteral("{\"b\":\"x\\\"}\",\"a\":3}"));
}

bool TestLessons::openSpecialDay(Lumora &app, int day)
{
    QSignalSpy shown(&app.lessons().specialSessions(), &SpecialSessions::specialSessionsShown);
    // The product mode decides which tile and which product are used, so a branded case has to set
    // it before calling this helper.
    const bool branded = K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION;
    if (JsonReader::wholeNumber(app.member().loginUserObj, QStringLiteral("Level")) > 0) {
        // The member area's tile, through the page switch.
        if (app.curMobilePage != K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW) {
            app.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
            // The signal is sent directly instead of tapping the picture, so the handler runs even
            // if the tile is scrolled out of view.
            Q_EMIT(branded ? app.ui.imgZSssNow : app.ui.imgss)->clicked();
            if (!shown.wait(10000) || app.curMobilePage != K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW ||
                app.curSelectedProduct != (branded ? K::PRODUCT_ZESTRA_SESSION_ORDER_SPECIAL_NOW
                                                   : K::PRODUCT_ORDER_SPECIAL_SESSION))
                return false;
        } else {
            // The page is already open from an earlier call, so only its day list is built again,
            // which loads day 0 anew.
            app.lessons().specialSessions().setSessionSpecialDateListData();
            if (!shown.wait(10000))
                return false;
        }
    } else {
        // The page switch refuses the page to a member of level 0: it is opened as the switch
        // opens it.
        app.curSelectedProduct =
            branded ? K::PRODUCT_ZESTRA_SESSION_ORDER_SPECIAL_NOW : K::PRODUCT_ORDER_SPECIAL_SESSION;
        app.ui.vboxMemberArea->hide();
        app.ui.vboxZestraSession->show();
        app.lessons().specialSessions().setSessionSpecialDateListData();
        if (!shown.wait(10000))
            return false;
    }
    // Both ways of opening have shown day 0 by now; another day needs its chip and one more
    // answer.
    if (day == 0)
        return true;
    auto *chip = app.lessons().specialSessions().lstZSSTime->findChild<QPushButton *>(
        QStringLiteral("lstZSSTime_%1").arg(day));
    if (!chip)
        return false;
    tap(chip);
    return shown.wait(10000);
}

// With OtherAttend set, the member has a session at that time: the same one if LobbySn and
// AttendLobbySn are equal, otherwise another. Numbers and text compare alike, so 512 matches
// "512". Without OtherAttend the session is free even when the two numbers match.
void TestLessons::specialState_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("state");
    QTest::newRow("booked") << QByteArray(R"({"OtherAttend": "1", "LobbySn": 512, "AttendLobbySn": "512"})")
                            << "booked";
    QTest::newRow("other") << QByteArray(R"({"OtherAttend": "1", "LobbySn": 512, "AttendLobbySn": 513})")
                           << "other";
    QTest::newRow("free") << QByteArray(R"({"OtherAttend": "", "LobbySn": 512, "AttendLobbySn": 512})")
                          << "free";
    // The reply's own HasBooked is not believed: it says true here, and the decision has to
    // overwrite it.
    QTest::newRow("free, booked flag ignored")
        << QByteArray(R"({"LobbySn": 512, "AttendLobbySn": 0, "HasBooked": true})") << "free";
}

void TestLessons::specialState()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, state);
    QJsonObject session = QJsonDocument::fromJson(item).object();
    SpecialSessions::decideSpecialState(session);
    // HasBooked has a capital here, unlike hasBooked in the slots of the grids. Keys in JSON are
    // case-sensitive, so the two must not be mixed up.
    const QString got = session.value("HasBooked").toBool()               ? "booked"
                        : session.value("hasBookedOtherSession").toBool() ? "other"
                                                                          : "free";
    QCOMPARE(got, state);
}

// Ordinary members book a special session through ReserveFromApi, branded ones through
// ReserveList.
void TestLessons::specialBooking_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("path");
    QTest::newRow("normal") << "dan.lobby@lumora.test"
                            << "/ReservationAPI/reservation/ReserveFromApi";
    QTest::newRow("normal, from its tile") << "sia.special@lumora.test"
                                           << "/ReservationAPI/reservation/ReserveFromApi";
    QTest::newRow("branded") << "zoe.zestra@lumora.test"
                             << "/ReservationAPI/unlimit/ReserveList";
}

void TestLessons::specialBooking()
{
    QFETCH(QString, account);
    QFETCH(QString, path);
    auto app = signedIn(account);
    QVERIFY(app);
    // Set after the sign-in, which tells whether the account is branded, and before
    // openSpecialDay(), which reads it.
    if (app->member().isZestraSessionAccount)
        K::PRODUCT_MODE = K::PRODUCT_ZESTRA_SESSION;
    const bool branded = K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION;
    // Today's first session is the one to take now in branded mode.
    QVERIFY(openSpecialDay(*app, 0));
    LessonsController &lessons = app->lessons();
    QVERIFY(!lessons.specialSessions().specialCards.isEmpty());
    QCOMPARE(lessons.specialSessions().specialCards.first()->btnOrder->text(),
             app->bundleText(branded ? QStringLiteral("lblSessionNow") : QStringLiteral("lblBooking")));
    QVERIFY(openSpecialDay(*app, 3));
    QVERIFY(!lessons.specialSessions().zestraSessionSSSList.isEmpty());
    ZestraSessionSSSLabelItemRenderer *card = lessons.specialSessions().specialCards.first();
    // A copy from before the booking, so the request can be compared with the session as it was
    // offered.
    const QJsonObject session = card->data();
    QCOMPARE(card->btnOrder->text(), app->bundleText(QStringLiteral("lblBooking")));
    QVERIFY(!card->lblTopic->text().contains(QLatin1String("<br>")));
    // The pictures come from the service, the booking host.
    QTRY_VERIFY_WITH_TIMEOUT(!card->imgMat->pixmap().isNull(), 10000);
    // Whatever an earlier page left selected, the card books as a special session.
    app->curSelectedProduct = K::PRODUCT_ORDER_1TO1;
    tap(card->btnOrder);
    // Special sessions are booked through SlotBooking, so the answer is reported there and not by
    // SpecialSessions.
    QSignalSpy booked(&lessons.slotBooking(), &SlotBooking::bookingAnswered);
    answerAlert(*app, "btnSend");
    QVERIFY(booked.wait(10000));
    QCOMPARE(booked.first().first().toBool(), true);
    QTRY_COMPARE(alertText(*app), app->bundleText(QStringLiteral("lblBookingOK")));
    const QJsonArray sent = m_world.requestsTo(path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().toObject().value("reason").toString(), QString());
    // As with the grids, the type stands in front of the session's number, here 99. This sn ends
    // in the LobbySn, so sessions that start at the same time still have different numbers.
    if (!branded)
        QCOMPARE(SignInWorld::fields(sent.first()).value(1),
                 QStringLiteral("s=99") + session.value("sn").toString());
    QVERIFY(session.value("sn").toString().endsWith(JsonReader::text(session, QStringLiteral("LobbySn"))));
    // The card keeps its button, switched off and with another text, where a tile of the 1-to-1
    // grid hides it and shows a message.
    QVERIFY(!card->btnOrder->isEnabled());
    QCOMPARE(card->btnOrder->text(), app->bundleText(QStringLiteral("lblAlreadyBooking")));
    // The list's record is booked too, so that a card drawn from it again shows it booked; and
    // the day asked again says so.
    QVERIFY(lessons.specialSessions().zestraSessionSSSList.first().toObject().value("HasBooked").toBool());
    QVERIFY(openSpecialDay(*app, 3));
    QCOMPARE(lessons.specialSessions().specialCards.first()->btnOrder->text(),
             app->bundleText(QStringLiteral("lblAlreadyBooking")));
}

// Special sessions can be booked until five minutes before the start, that moment included: 300000
// ms is accepted, 299999 is not.
void TestLessons::specialLimit_data()
{
    QTest::addColumn<qint64>("beforeStartMs");
    QTest::addColumn<bool>("offered");
    QTest::newRow("exactly 5 min") << qint64(300000) << true;
    QTest::newRow("1 ms under 5 min") << qint64(299999) << false;
}

void TestLessons::specialLimit()
{
    QFETCH(qint64, beforeStartMs);
    QFETCH(bool, offered);
    auto app = signedIn(QStringLiteral("dan.lobby@lumora.test"));
    QVERIFY(app);
    QVERIFY(openSpecialDay(*app, 3));
    ZestraSessionSSSLabelItemRenderer *card = app->lessons().specialSessions().specialCards.first();
    const qint64 start = qint64(card->data().value("timeInMills").toDouble());
    // Only the application's clock moves, to just before or exactly at the limit of the session on
    // the card.
    app->lessons().clock = [=] { return start - beforeStartMs; };
    tap(card->btnOrder);
    // A closed dialog gives an empty text, which differs from the failure text too. The comparison
    // below is therefore sound only after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(alertOpen(*app), 5000);
    QCOMPARE(alertText(*app) != app->bundleText(QStringLiteral("lblBookingFail")), offered);
}

void TestLessons::nowBooking_data()
{
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<QString>("messageKey");
    QTest::addColumn<bool>("startTime");
    // The branded line's slots start at 09:30, 11:30 ...; booking now takes one from ten minutes
    // ago to an hour ahead.
    QTest::newRow("none within the hour") << QTime(8, 0) << "lblNoSessionNow" << false;
    // At 09:00 the window runs from 08:50 to 10:00 and holds the 09:30 slot. At 08:00 it ends at
    // 09:00, so there is nothing to book.
    QTest::newRow("the 09:30 slot") << QTime(9, 0) << "lblBookingOK" << true;
}

// Going to this page number books at once, without a confirmation, and on success the application
// ends up in the member area.
void TestLessons::nowBooking()
{
    QFETCH(QTime, clock);
    QFETCH(QString, messageKey);
    QFETCH(bool, startTime);
    // Before signedIn(), which hands m_now to both clocks.
    m_now.setTime(clock);
    auto app = signedIn(QStringLiteral("zoe.zestra@lumora.test"));
    QVERIFY(app);
    QSignalSpy answered(&app->lessons().slotBooking(), &SlotBooking::nowBookingAnswered);
    app->gotoMobilePage(K::MOBILE_PAGE_ZS_ORDER_1TOM_NOW);
    // Checked before the event loop runs again: the tile must be off from the moment the request
    // is made, or a second tap would book twice.
    QVERIFY(!app->ui.imgZS1on61Now->isEnabled());
    QVERIFY(answered.wait(10000));
    // On success the start time stands before the text, so only the end is compared here and the
    // beginning in the next check.
    QTRY_VERIFY(alertText(*app).endsWith(app->bundleText(messageKey)));
    QCOMPARE(alertText(*app).startsWith(m_now.toString("yyyy/MM/dd 09:30")), startTime);
    QVERIFY(app->ui.imgZS1on61Now->isEnabled());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    const QJsonArray sent =
        m_world.requestsTo(QStringLiteral("/ReservationAPI/unlimit/ReserveZestraSessionNow"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(SignInWorld::fields(sent.first()).value(0), QStringLiteral("clientSn=30006"));
    if (startTime)
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
}

// A picture may be loaded only from the booking host, and the port is part of the host. Web
// addresses elsewhere, local files and an empty address are refused.
void TestLessons::pictureHosts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("booking host") << "http://127.0.0.1:5555/lessons/materials/m1.png" << true;
    QTest::newRow("other port") << "http://127.0.0.1:5556/lessons/materials/m1.png" << false;
    QTest::newRow("other host") << "http://pictures.example/m1.png" << false;
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("no address") << "" << false;
}

void TestLessons::pictureHosts()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // The setting carries a path after the host. Only host and port may count, since the accepted
    // picture lies under /lessons and not under /ReservationAPI.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:5555/ReservationAPI");
    QCOMPARE(SpecialSessions::isAllowedPictureUrl(url), allowed);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included after it; without that the program would not link.
QTEST_MAIN(TestLessons)
#include "tst_lessons.moc"
