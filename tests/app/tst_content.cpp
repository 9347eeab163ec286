/*
 * Drives the whole app against a local service and checks what the lesson pages show and which
 * requests they send. A check that needs a member calls signedIn, which starts an app, fixes the
 * clock on both sides and signs in; it then taps, switches pages or calls a page object directly
 * and waits for the signal that page emits once a reply has been handled. The hosts and the phone
 * switch are static and so shared by the process, which is why init sets the world up again before
 * each run. Checks for late replies start two requests back to back and demand that only the
 * second one's content stays.
 */
#include "SignInWorld.h"

#include "core/config/EditionSettings.h"
#include "core/util/JsonReader.h"
#include "features/lessons/ContentWidgets.h"
#include "features/lessons/RemoteMedia.h"
#include "ui/ShellGestures.h"
#include "ui/dialogs/AlertForm.h"
#include "widgets/LayoutScale.h"
#include "widgets/PageIndicator.h"
#include "widgets/TouchGestures.h"

#include <QFile>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

using K = KavantConstants;
using namespace SignInSteps;

// The live-broadcast schedule and its booking, the class review, the video library with its
// paging and page dots, and the vocabulary preview, against the local service with its clock
// fixed.
class TestContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before each slot and, where a slot has data, before each row, so no row
    // sees the requests or the day of the one before.
    void init();
    void cleanupTestCase();

    void schedule_data();
    void schedule();
    void bookBroadcastSeeAndRefuseAgain();
    void bookingFaultGivesButtonBack();
    void watch_data();
    void watch();
    void staleDetailsDropped();
    void brandedCardBooksItsOwnKind();

    void monthBounds_data();
    void monthBounds();
    void recordingFileName_data();
    void recordingFileName();
    void reviewList_data();
    void reviewList();
    void reviewPlay();
    void staleReviewMonthDropped();

    void pageIndicator();
    void categoryPaging();
    void thumbnailPaging_data();
    void thumbnailPaging();
    void swipeTurnsPages();
    void libraryPicturesAndPlay();
    void libraryIntroShowsMarkupAsText();
    void staleCategoryDropped();
    void categoryChangeCancelsItsLoads();
    void libraryFromTheRunOverlay();
    void leftPageCancelsItsLoads();
    void contentHosts_data();
    void contentHosts();

    void explanationMarkup_data();
    void explanationMarkup();
    void vocabularyPage_data();
    void vocabularyPage();
    void pronunciation_data();
    void pronunciation();
    void staleVocabularyDropped();
    void vocabularyWordAndSizes();

private:
    // The caller owns the app. The result is null when the app does not start or the sign-in is
    // refused, so a check must verify it before going on.
    std::unique_ptr<Lumora> signedIn(const QString &account, const QTime &at = QTime(7, 0));
    void fixClock(Lumora &app, const QDateTime &now);
    bool openSchedule(Lumora &app);
    QList<ShortSessionDetails *> shownCards(Lumora &app);
    void shoot(Lumora &app, const QString &name);
    bool openCategory(Lumora &app, const QString &id);
    int shownTiles(Lumora &app);

    // One set of peers serves the whole class: started in initTestCase, reset in init and stopped
    // at the end.
    SignInWorld m_world;
    // The day the clock is fixed to. A check that needs another day must change it before
    // signedIn, which reads it.
    QDate m_day;
};

void TestContent::initTestCase()
{
    // A failure here keeps Qt Test from running any of the checks, and the text filled in by
    // startPeers says why.
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestContent::init()
{
    m_world.resetWorld();
    // Static settings, used by each app built in this process, so they are pointed at the local
    // service before a check starts its app.
    EditionSettings::Hosts::MOBILE_API_HOST = m_world.service().host();
    EditionSettings::Hosts::MESTREL_VIDEO_REVIEW_HOST = m_world.service().host();
    // Tomorrow at any time of day lies after the real present, whatever the hour of the run. It
    // also undoes the other day that staleReviewMonthDropped chooses.
    m_day = QDate::currentDate().addDays(1);
}

void TestContent::cleanupTestCase()
{
    m_world.stopPeers();
}

// Two clocks have to agree: the service is told its time by request, and the app's clock function
// is replaced by one that returns a constant. If only one were fixed, the two sides could differ
// on which broadcast is live. Time then stands still until the next call.
void TestContent::fixClock(Lumora &app, const QDateTime &now)
{
    QNetworkAccessManager nam;
    QUrl url = m_world.service().url(QStringLiteral("/_test/lessons/clock"));
    url.setQuery(QStringLiteral("now=") + now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    // The reply finishes through the event loop, which does not run before the wait below, so the
    // signal cannot slip past between the request and the spy.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
    // The milliseconds are captured by value, as the function outlives this call and the argument
    // with it.
    const qint64 ms = now.toMSecsSinceEpoch();
    app.lessons().clock = [ms] { return ms; };
}

// A bundle's text, or the room's own when the bundle has none.
static QString keyText(Lumora &app, const char *key, const char *fallback)
{
    // Checks compare with whichever text is in use, so they hold with and without a loaded bundle.
    // The fallback must be spelled exactly as the app spells its own.
    const QString t = app.bundleText(QLatin1String(key));
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// Takes an account from nothing to a signed-in app with a clear record: start, fix the clock, sign
// in, close what the sign-in left open, and forget the requests made so far. The order counts,
// since each step relies on the one before.
std::unique_ptr<Lumora> TestContent::signedIn(const QString &account, const QTime &at)
{
    auto app = m_world.startApp();
    if (!app)
        return nullptr;
    // Comes before the sign-in, so that whatever the member's data depends on is already worked
    // out for the fixed time.
    fixClock(*app, QDateTime(m_day, at));
    if (!signIn(*app, account, LocalService::fixturePassword(account)))
        return nullptr;
    // Later checks read the alert form's visibility as a sign of their own dialog, so one left
    // over from signing in would mislead them.
    app->closeAlertForm();
    // The live-broadcast member of the fixtures has no level, which the page switch refuses;
    // the service books by contract alone.
    if (account.startsWith(QLatin1String("dan.")))
        app->member().loginUserObj.insert(QStringLiteral("Level"), 3);
    // Checks count requests exactly, often expecting one. Dropping those of the sign-in lets the
    // counts start from zero.
    m_world.resetRequests();
    return app;
}

void TestContent::shoot(Lumora &app, const QString &name)
{
    // Pictures are taken only when the environment names a directory. The result of saving is not
    // looked at, so a failed picture does not fail a check.
    const QString dir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        app.grab().save(dir + QStringLiteral("/content-") + name + QStringLiteral(".png"));
}

bool TestContent::openSchedule(Lumora &app)
{
    // The spy exists before the page switch, so neither of the two signals is missed. The count is
    // tested between the waits because both may arrive during the first; a second wait would then
    // run out for nothing.
    QSignalSpy shown(&app.lessons().shortSessions(), &ShortSessions::shortSessionsShown);
    app.gotoMobilePage(K::MOBILE_PAGE_SHORT_SESSION);
    // The schedule's reply asks for the first slot's details; both answer.
    const bool ok = shown.wait(10000) && (shown.size() >= 2 || shown.wait(10000));
    // Reports a timeout as false instead of failing here, so that the caller's QVERIFY stops the
    // check itself. The spinner is waited for only when both answers came.
    return ok && QTest::qWaitFor([&] { return !app.ui.pnlSpinner->isVisible(); }, 5000);
}

QList<ShortSessionDetails *> TestContent::shownCards(Lumora &app)
{
    // Live cards come first and slot cards after them. Visibility is asked relative to the app, so
    // it does not depend on the app's window being on screen. The list is a snapshot: it has to be
    // fetched again after each change of slot.
    QList<ShortSessionDetails *> out;
    for (ShortSessionDetails *c :
         app.lessons().shortSessions().liveCards + app.lessons().shortSessions().slotCards)
        if (c->isVisibleTo(&app))
            out.append(c);
    return out;
}

// --- live broadcasts ---------------------------------------------------------------------------

void TestContent::schedule_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("liveTime");  // empty: no live header
    QTest::addColumn<int>("chips");
    QTest::addColumn<QString>("firstChip");
    QTest::addColumn<int>("cards");
    QTest::addColumn<bool>("secondRow");
    QTest::addColumn<QString>("buttonKey");
    // The accounts' first names matter: signedIn looks for "dan." to set a level, and the check
    // itself looks for "zoe" to expect a branded card.
    const QString normal = QStringLiteral("dan.lobby@lumora.test");
    const QString branded = QStringLiteral("zoe.zestra@lumora.test");
    // 08:00 holds four sessions: three cards in the first row, one in the second.
    QTest::newRow("normal, before the first") << normal << QTime(7, 0) << "" << 11 << "08:00" << 4 << true
                                              << "lblBooking";
    // Live at 08:00: the panel takes the first of four, three cards beside it, each to watch.
    QTest::newRow("normal, live") << normal << QTime(8, 5) << "08:00" << 11 << "08:30" << 3 << false
                                  << "lblViewNow";
    // The day's last broadcast is on: only tomorrow's slots follow, the first one marked.
    QTest::newRow("normal, last live")
        << normal << QTime(23, 35) << "23:30" << 3 << "Tomorrow08:00" << 1 << false << "lblViewNow";
    // At 23:55 today's broadcasts are over, so the three chips left are tomorrow's. The first is
    // 08:00 with its four sessions, hence four cards and a second row, as early in the morning.
    QTest::newRow("normal, after the last") << normal << QTime(23, 55) << "" << 3 << "Tomorrow08:00" << 4
                                            << true << "lblBooking";
    // Branded cards book, live or not, and show no length tag.
    QTest::newRow("branded, live") << branded << QTime(8, 5) << "08:00" << 11 << "08:30" << 3 << false
                                   << "lblBooking";
    // The same hour as the first row, and the same layout; only the kind of member differs.
    QTest::newRow("branded, before") << branded << QTime(7, 0) << "" << 11 << "08:00" << 4 << true
                                     << "lblBooking";
}

void TestContent::schedule()
{
    QFETCH(QString, account);
    QFETCH(QTime, at);
    QFETCH(QString, liveTime);
    QFETCH(int, chips);
    QFETCH(QString, firstChip);
    QFETCH(int, cards);
    QFETCH(bool, secondRow);
    QFETCH(QString, buttonKey);

    auto app = signedIn(account, at);
    QVERIFY(app);
    QVERIFY(openSchedule(*app));
    LessonsController &l = app->lessons();
    // An empty time in the row means that nothing is live, and the header, the live panel and the
    // watch button must then all be hidden.
    QCOMPARE(l.shortSessions().hBoxSSLive->isVisible(), !liveTime.isEmpty());
    if (!liveTime.isEmpty())
        QCOMPARE(app->pageUi.lblSSLiveDate->text(), liveTime);
    QCOMPARE(l.shortSessions().shortSessionTimeList.size(), chips);
    auto *chip = l.shortSessions().lstSSSTime->findChild<QPushButton *>(QStringLiteral("lstSSSTime_0"));
    QVERIFY(chip);
    // "Tomorrow" in the data stands for the bundle's text for the next day. The replacement works
    // in place, so it is done on a copy: the original is still asked below whether it starts with
    // that word.
    QString expectedFirst = firstChip;
    expectedFirst.replace(QStringLiteral("Tomorrow"), app->bundleText(QStringLiteral("lblNextDay")).isEmpty()
                                                          ? QStringLiteral("Tomorrow")
                                                          : app->bundleText(QStringLiteral("lblNextDay")));
    QCOMPARE(chip->text(), expectedFirst);
    // Only the first next-day slot is marked.
    if (chips > 1)
        QVERIFY(!l.shortSessions()
                     .lstSSSTime->findChild<QPushButton *>(QStringLiteral("lstSSSTime_%1").arg(chips - 1))
                     ->text()
                     .contains(QStringLiteral("Tomorrow")));
    // The details asked for the first slot, its password as a form field.
    const QJsonArray info = m_world.requestsTo(
        QStringLiteral("/ReservationAPI/reservation/info/") + m_day.toString("yyyy-MM-dd") + QLatin1Char('/') +
        (liveTime.isEmpty() ? firstChip.right(5) : liveTime).replace(QLatin1Char(':'), QLatin1Char('/')));
    // The path names the fixed day and the slot with "/" for ":", so 08:00 ends in "/08/00". When
    // nothing is live and the first chip is tomorrow's, the details belong to another day than the
    // path built here, so the count is skipped.
    if (!firstChip.startsWith(QLatin1String("Tomorrow")) || !liveTime.isEmpty())
        QCOMPARE(info.size(), 1);
    // Goes through all the requests by a part of their path, which also covers the next-day
    // details that the count above leaves out.
    const QJsonArray all = m_world.requests();
    for (const QJsonValue &r : all)
        if (r.toObject().value("path").toString().contains(QLatin1String("/reservation/info/")))
            QCOMPARE(r.toObject().value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(l.shortSessions().vboxSSSLivePanel1->isVisible(), !liveTime.isEmpty());
    QCOMPARE(l.shortSessions().btnSSSWatch->isVisible(), !liveTime.isEmpty());
    const QList<ShortSessionDetails *> shown = shownCards(*app);
    QCOMPARE(shown.size(), cards);
    QCOMPARE(l.shortSessions().hboxcntrSSSD2456->isVisible(), secondRow);
    if (liveTime.isEmpty())
        QCOMPARE(l.shortSessions().hboxcntrSSSD2123->height(), K::SHORT_SESSION_PANEL_HEIGHT);
    const bool branded = account.startsWith(QLatin1String("zoe"));
    // The text check inside the loop runs only if such a card is shown. Counting the cards lets
    // the end of the check demand that there was exactly one at 08:00.
    int twoBreaks = 0;
    for (ShortSessionDetails *c : shown) {
        QCOMPARE(c->btnOrder->text(), buttonKey == QLatin1String("lblViewNow")
                                          ? keyText(*app, "lblViewNow", "View NOw")
                                          : keyText(*app, "lblBooking", "Book this session"));
        // Equal truth values are demanded: a branded card has an empty tag, and an ordinary card
        // has one with text.
        QCOMPARE(c->imgSSSTag->text().isEmpty(), branded);
        // The first "<br>" of a topic goes, later ones stay.
        const QString topic = JsonReader::text(c->sss(), QStringLiteral("Topic"));
        QVERIFY(topic.count(QLatin1String("<br>")) <= 1);
        if (topic.startsWith(QLatin1String("Giving Directions"))) {
            QCOMPARE(topic, QStringLiteral("Giving Directions in Town<br> and on the Road"));
            ++twoBreaks;
        }
        // Even the "<br>" that stays in a topic must be drawn as characters, which a label does
        // only in plain text format.
        QVERIFY(c->txtSSSTopic->textFormat() == Qt::PlainText);
    }
    // At 08:00 a card holds the fixture topic with two "<br>".
    if (firstChip == QLatin1String("08:00") || liveTime == QLatin1String("08:00"))
        QCOMPARE(twoBreaks, 1);
    // The row's name becomes part of a file name, so its spaces are turned into underscores.
    shoot(*app, QStringLiteral("15-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
}

void TestContent::bookBroadcastSeeAndRefuseAgain()
{
    auto app = signedIn(QStringLiteral("dan.lobby@lumora.test"), QTime(7, 0));
    QVERIFY(app);
    QVERIFY(openSchedule(*app));
    // The second card of the first slot. The check comes back to the same position after the
    // schedule is listed again.
    ShortSessionDetails *card = app->lessons().shortSessions().slotCards.at(1);
    QVERIFY(card->isVisible() && card->btnOrder->isEnabled());
    // The broadcast's id is kept to recognise it in the request sent and in the list fetched
    // later.
    const QString lobby = JsonReader::text(card->sss(), QStringLiteral("SpecialId"));
    tap(card->btnOrder);
    QTRY_VERIFY_WITH_TIMEOUT(app->alertMsgForm->isVisible(), 5000);
    // An ordinary member sees the credit points.
    QVERIFY(app->alertMsgForm->message().contains(app->bundleText(QStringLiteral("lblCredit"))));
    // Created before the confirming tap, and used for both attempts: the first entry is the
    // accepted booking, the last the refused one.
    QSignalSpy booked(&app->lessons().shortSessions(), &ShortSessions::shortSessionBookingAnswered);
    QTest::qWait(400);
    tap(app->alertMsgForm->findChild<QWidget *>(QStringLiteral("btnSend")));
    QVERIFY(booked.wait(10000));
    QCOMPARE(booked.first().first().toBool(), true);
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblBookingOK")));
    QCOMPARE(card->btnOrder->text(), app->bundleText(QStringLiteral("lblAlreadyBooking")));
    QVERIFY(!card->btnOrder->isEnabled());
    // One confirmation must send exactly one booking, carrying the id of the card tapped and the
    // member's password.
    const QJsonArray reserve = m_world.requestsTo(QStringLiteral("/ReservationAPI/Reservation/Reserve"));
    QCOMPARE(reserve.size(), 1);
    QCOMPARE(reserve.first().toObject().value("method").toString(), QStringLiteral("POST"));
    QVERIFY(SignInWorld::fields(reserve.first()).contains(QStringLiteral("lobbysn=") + lobby));
    QVERIFY(SignInWorld::fields(reserve.first())
                .contains(QStringLiteral("password=") + LocalService::fixturePassword("dan.lobby@lumora.test")));
    shoot(*app, QStringLiteral("15-booked"));
    openDialog(*app)->close();

    // Listed again, the broadcast shows as booked; a second try is refused with the server's words.
    QVERIFY(openSchedule(*app));
    // Taken anew after the schedule was listed again, and then compared by id, since the position
    // alone does not prove that it is the same broadcast.
    card = app->lessons().shortSessions().slotCards.at(1);
    QCOMPARE(JsonReader::text(card->sss(), QStringLiteral("SpecialId")), lobby);
    QVERIFY(!card->btnOrder->isEnabled());
    // Called directly, because the button of a booked broadcast is disabled and a tap would send
    // nothing. This way the refusal comes from the service.
    app->lessons().shortSessions().sendBookingShortSessionReq(card->sss(), card);
    QVERIFY(booked.wait(10000));
    QCOMPARE(booked.last().first().toBool(), false);
    QTRY_COMPARE(dialogText(*app), QStringLiteral("This session already booked."));
    // A refused answer enables the button again, though the broadcast was listed as booked a
    // moment before.
    QVERIFY(card->btnOrder->isEnabled());
    openDialog(*app)->close();

    // The study plan of the day holds it.
    QSignalSpy plan(&app->lessons().studyPlan(), &StudyPlan::studyPlanShown);
    app->gotoMobilePage(K::MOBILE_PAGE_STUDY_PLAN);
    QVERIFY(plan.wait(10000));
    // One class starting at 08:00 anywhere in the plan is enough; its position in the list does
    // not matter.
    bool listed = false;
    for (const QJsonValue &v : app->lessons().studyPlan().studyPlanList)
        listed |= JsonReader::text(v, QStringLiteral("StartTime")).contains(QLatin1String("08:00"));
    QVERIFY(listed);
}

void TestContent::bookingFaultGivesButtonBack()
{
    auto app = signedIn(QStringLiteral("dan.lobby@lumora.test"), QTime(7, 0));
    QVERIFY(app);
    QVERIFY(openSchedule(*app));
    ShortSessionDetails *card = app->lessons().shortSessions().slotCards.at(0);
    // Nothing listens there: a transport fault.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:1/ReservationAPI");
    // The host is changed only after the schedule has opened, so that the list and its cards still
    // load and just the booking meets a closed port.
    QSignalSpy booked(&app->lessons().shortSessions(), &ShortSessions::shortSessionBookingAnswered);
    app->lessons().shortSessions().sendBookingShortSessionReq(card->sss(), card);
    // The button goes off as soon as the request is sent, so that a second tap cannot send
    // another. It has to come back on whatever the outcome, or the card could not be used again.
    QVERIFY(!card->btnOrder->isEnabled());
    QVERIFY(booked.wait(10000));
    QCOMPARE(booked.first().first().toBool(), false);
    QVERIFY(card->btnOrder->isEnabled());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    // A transport fault ends without a dialog, unlike a refusal by the service, which shows the
    // server's words.
    QVERIFY(!openDialog(*app));
}

void TestContent::watch_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("page");
    // Accepted: the session page, then the class page with the broadcast's own room.
    QTest::newRow("accepted: the broadcast's class") << true << int(K::MOBILE_PAGE_KAVANT);
    // Refused: a dialog, and no classroom with the previous class's room.
    QTest::newRow("refused: stays") << false << int(K::MOBILE_PAGE_SHORT_SESSION);
}

void TestContent::watch()
{
    QFETCH(bool, rightPassword);
    QFETCH(int, page);
    auto app = signedIn(QStringLiteral("dan.lobby@lumora.test"), QTime(8, 5));
    QVERIFY(app);
    QVERIFY(openSchedule(*app));
    // A marker for the class visited before. After a refusal it must not have been replaced by a
    // broadcast's room; after an acceptance the room's name must start with "broadcast_".
    app->classroom().sessionRoomId = QStringLiteral("room-of-before");
    if (!rightPassword)
        app->member().memberPassword = QStringLiteral("not-the-password");
    // The password is changed only after the sign-in and the listing, so the one request it can
    // spoil is the check made for watching.
    QSignalSpy watched(&app->lessons().shortSessions(), &ShortSessions::shortSessionWatchAnswered);
    tap(app->lessons().shortSessions().btnSSSWatch);
    // Read directly after the tap, before the event loop can bring an answer: the button has to be
    // off while the request is under way.
    QVERIFY(!app->lessons().shortSessions().btnSSSWatch->isEnabled());
    QVERIFY(watched.wait(10000));
    QCOMPARE(watched.first().first().toBool(), rightPassword);
    // Polled, because the page may change some time after the answer is announced, and by way of
    // another page.
    QTRY_COMPARE(app->curMobilePage, page);
    QCOMPARE(app->classroom().sessionRoomId.startsWith(QLatin1String("broadcast_")), rightPassword);
    QVERIFY(app->lessons().shortSessions().btnSSSWatch->isEnabled());
    if (!rightPassword)
        QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblEnterSessonAlert")));
    const QJsonArray check = m_world.requestsTo(QStringLiteral("/ReservationAPI/Reservation/Check"));
    QCOMPARE(check.size(), 1);
    QCOMPARE(check.first().toObject().value("method").toString(), QStringLiteral("POST"));
}

void TestContent::staleDetailsDropped()
{
    auto app = signedIn(QStringLiteral("dan.lobby@lumora.test"), QTime(7, 0));
    QVERIFY(app);
    QVERIFY(openSchedule(*app));
    LessonsController &l = app->lessons();
    // Entries 1 and 2 are used because opening the schedule has already asked for the details of
    // the first slot.
    const QJsonObject first = l.shortSessions().shortSessionTimeList.at(1).toObject();
    const QJsonObject second = l.shortSessions().shortSessionTimeList.at(2).toObject();
    QSignalSpy shown(&l.shortSessions(), &ShortSessions::shortSessionsShown);
    l.shortSessions().getShortSessionDetailsByDate(first);
    // Both calls are made without returning to the event loop, so both requests are out before
    // either reply can be handled. That is the overlap this check is about.
    l.shortSessions().getShortSessionDetailsByDate(second);
    // The current-slot line follows the tap at once.
    QCOMPARE(l.shortSessions().lblCurSSSDate->text(),
             JsonReader::text(second, QStringLiteral("SessionTime")));
    // A broadcast's id begins with month, day, hour and minute of its session: "2016/02/29 08:30"
    // gives "02290830". The prefix therefore tells which slot a card belongs to.
    const QString secondId =
        QDateTime::fromString(JsonReader::text(second, QStringLiteral("SessionTime")), "yyyy/MM/dd HH:mm")
            .toString(QStringLiteral("MMddHHmm"));
    QVERIFY(shown.wait(10000));
    // Whichever reply came first, no card shows a session of the slot left.
    for (ShortSessionDetails *c : shownCards(*app))
        QVERIFY2(!JsonReader::text(c->sss(), QStringLiteral("SpecialId")).startsWith(
                     QDateTime::fromString(JsonReader::text(first, QStringLiteral("SessionTime")), "yyyy/MM/dd HH:mm")
                         .toString(QStringLiteral("MMddHHmm"))),
                 "a card of the slot left");
    // The signal is expected for both requests. Waiting for the second makes sure that the late
    // reply has been handled before the final look at the cards.
    if (shown.size() < 2)
        QVERIFY(shown.wait(10000));
    // Without at least one card, the loop below would pass without checking anything.
    QVERIFY(!shownCards(*app).isEmpty());
    for (ShortSessionDetails *c : shownCards(*app))
        QVERIFY(JsonReader::text(c->sss(), QStringLiteral("SpecialId")).startsWith(secondId));
}

void TestContent::brandedCardBooksItsOwnKind()
{
    auto app = signedIn(QStringLiteral("zoe.zestra@lumora.test"), QTime(7, 0));
    QVERIFY(app);
    // A branded slot page was open before: its product stays selected.
    app->curSelectedProduct = K::PRODUCT_ZESTRA_SESSION_ORDER_1TOM;
    QVERIFY(openSchedule(*app));
    ShortSessionDetails *card = app->lessons().shortSessions().slotCards.at(0);
    // Goes through the confirming dialog like an ordinary member's booking, so the dialog's text
    // can be checked as well as the request behind it.
    tap(card->btnOrder);
    QTRY_VERIFY_WITH_TIMEOUT(app->alertMsgForm->isVisible(), 5000);
    // No credit points for a branded member.
    QVERIFY(!app->alertMsgForm->message().contains(app->bundleText(QStringLiteral("lblCredit"))));
    QSignalSpy booked(&app->lessons().shortSessions(), &ShortSessions::shortSessionBookingAnswered);
    QTest::qWait(400);
    tap(app->alertMsgForm->findChild<QWidget *>(QStringLiteral("btnSend")));
    QVERIFY(booked.wait(10000));
    // The live broadcast's own request, refused by the contract; the slot list's never.
    QCOMPARE(booked.first().first().toBool(), false);
    // One request to the broadcast's address and none to the slot list's show which way the
    // booking went; the refusal alone would not tell.
    QCOMPARE(m_world.requestsTo(QStringLiteral("/ReservationAPI/Reservation/Reserve")).size(), 1);
    QVERIFY(m_world.requestsTo(QStringLiteral("/ReservationAPI/unlimit/ReserveList")).isEmpty());
    QTRY_COMPARE(dialogText(*app), QStringLiteral("Your contract has no live broadcasts."));
    QVERIFY(card->btnOrder->isEnabled());
}

// --- class review ------------------------------------------------------------------------------

void TestContent::monthBounds_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    // The last day follows the month's length, leap years included: February ends on the 29th in
    // 2016 and on the 28th in 2015.
    QTest::newRow("September") << "2013" << "09" << "2013/09/01 00:00:00" << "2013/09/30 23:59:59";
    QTest::newRow("leap February") << "2016" << "02" << "2016/02/01 00:00:00" << "2016/02/29 23:59:59";
    QTest::newRow("February") << "2015" << "02" << "2015/02/01 00:00:00" << "2015/02/28 23:59:59";
    // A month without its leading zero is sent as it came.
    QTest::newRow("single digit") << "2013" << "9" << "2013/9/01 00:00:00" << "2013/9/30 23:59:59";
}

void TestContent::monthBounds()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    // Has the two text fields the bounds are worked out from. They stay texts throughout, which is
    // why "9" is not filled up to "09".
    const QJsonObject chip{{"year", year}, {"month", month}};
    QCOMPARE(ClassReview::getMonthBeginDate(chip), begin);
    QCOMPARE(ClassReview::getMonthEndDate(chip), end);
}

void TestContent::recordingFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    // The name runs from "file_name=" to the next "&" or the end of the text, wherever the pair
    // stands in the query.
    QTest::newRow("first") << "http://h/kavant/index.html?file_name=_r_room1_2_3&session=1" << "_r_room1_2_3";
    QTest::newRow("later") << "http://h/kavant/index.html?session=1&file_name=_r_room1_2_3" << "_r_room1_2_3";
    QTest::newRow("later pair wins") << "http://h/?file_name=a&file_name=b" << "b";
    // The name goes on as it was written, so "a%20b" must keep its "%20" and not turn into a
    // space.
    QTest::newRow("not decoded") << "http://h/?file_name=a%20b" << "a%20b";
    QTest::newRow("none") << "http://h/?session=1" << "";
    // Text without a "?" is searched as well, from its beginning.
    QTest::newRow("no query") << "file_name=x" << "x";
}

void TestContent::recordingFileName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(ClassReview::recordingFileName(url), name);
}

void TestContent::reviewList_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("hasClasses");
    QTest::newRow("normal member") << "amy.normal@lumora.test" << true;
    QTest::newRow("branded member") << "zoe.zestra@lumora.test" << true;
    QTest::newRow("no classes") << "eve.nocontract@lumora.test" << false;
}

void TestContent::reviewList()
{
    QFETCH(QString, account);
    QFETCH(bool, hasClasses);
    // At ten past twelve some of the fixed day's classes have begun and others have not, which the
    // count further down relies on.
    auto app = signedIn(account, QTime(12, 10));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QSignalSpy months(&l.review(), &ClassReview::reviewMonthsShown);
    QSignalSpy classes(&l.review(), &ClassReview::reviewClassesShown);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(!app->ui.vboxClassReview->isVisible());
    QVERIFY(months.wait(10000));
    // The month list is answered here too, but a member without classes gets an alert in place of
    // the list, and no month's recordings are asked for.
    if (!hasClasses) {
        QTRY_VERIFY_WITH_TIMEOUT(app->alertMsgForm->isVisible(), 5000);
        QVERIFY(!app->ui.vboxClassReview->isVisible());
        QVERIFY(m_world.requestsTo(QStringLiteral("/SelectedVideoAPI/VideoRecordingAPP/GetVideoRecord")).isEmpty());
        return;
    }
    QVERIFY(classes.wait(10000));
    QVERIFY(app->ui.vboxClassReview->isVisible());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    // The first month of the reply is chosen, and its bounds went out as written.
    auto *chip =
        l.review().lstClassReviewTime->findChild<QPushButton *>(QStringLiteral("lstClassReviewTime_0"));
    QVERIFY(chip && chip->isChecked());
    QCOMPARE(chip->text(),
             JsonReader::text(l.review().curSelectedClassReviewMonth, QStringLiteral("yearMonth")));
    // Opening the page must ask for exactly one month, the one chosen. The request is copied here,
    // before the check's own request for the same month is made.
    const QJsonArray sent = m_world.requestsTo(QStringLiteral("/SelectedVideoAPI/VideoRecordingAPP/GetVideoRecord"));
    QCOMPARE(sent.size(), 1);
    QVERIFY(SignInWorld::fields(sent.first())
                .contains(QStringLiteral("startDate=") +
                          ClassReview::getMonthBeginDate(l.review().curSelectedClassReviewMonth)));
    // Every listed class has begun; the service's month held one that had not (today, after now).
    const QDateTime now(m_day, QTime(12, 10));
    // The month as the service answers it, asked the way the app did.
    QUrl monthUrl =
        m_world.service().url(QStringLiteral("/SelectedVideoAPI/VideoRecordingAPP/GetVideoRecord"));
    // The query text recorded from the app is used again as it stands; strict mode takes it as
    // already encoded, so the service sees the same bounds and answers with the same month.
    monthUrl.setQuery(sent.first().toObject().value(QStringLiteral("raw")).toString(), QUrl::StrictMode);
    QNetworkAccessManager nam;
    QNetworkReply *all = nam.get(QNetworkRequest(monthUrl));
    QSignalSpy fetched(all, &QNetworkReply::finished);
    QVERIFY(fetched.wait(10000));
    const QJsonArray served = QJsonDocument::fromJson(all->readAll()).object().value("VideoInfo").toArray();
    all->deleteLater();
    // Day and start time arrive as separate fields and are joined here, for the service's classes
    // and for the app's rows alike.
    const auto startOf = [](const QDate &day, const QString &hhmm) {
        return QDateTime(day, QTime::fromString(hhmm, QStringLiteral("HH:mm")));
    };
    // Counts the classes that start after the fixed time. The app has to leave out exactly these.
    int notBegun = 0;
    for (const QJsonValue &c : served) {
        // The service writes the day as milliseconds within parentheses. From
        // "Date(1378000000000+0800)" the text after "(" is cut at the first "+", ")" or "-",
        // leaving 1378000000000. The start time is not taken from it but from its own field.
        const QString date = JsonReader::text(c, QStringLiteral("ClassAtendDate"));
        const qint64 ms =
            date.mid(date.indexOf('(') + 1).section(QRegularExpression("[+)-]"), 0, 0).toLongLong();
        if (startOf(QDateTime::fromMSecsSinceEpoch(ms).date(),
                    JsonReader::text(c, QStringLiteral("ClassStartTime"))) > now)
            ++notBegun;
    }
    // If all the classes had begun, the equal sizes below would hold even for an app that filters
    // nothing.
    QVERIFY(notBegun > 0);
    QCOMPARE(l.review().attendedClassList.size(), served.size() - notBegun);
    int withPlay = 0;
    int shownRows = 0;
    for (ClassReviewDetailItemRenderer *row : l.review().reviewRows) {
        // There can be more rows than classes, so hidden ones are skipped and the visible ones are
        // counted against the list afterwards.
        if (!row->isVisible())
            continue;
        ++shownRows;
        const QJsonObject d = row->detailData();
        QVERIFY(
            startOf(QDate::fromString(JsonReader::text(d, QStringLiteral("ClassAtendDate")), "yyyy/MM/dd"),
                    JsonReader::text(d, QStringLiteral("ClassStartTime"))) <= now);
        QCOMPARE(row->imgPlayReviewVideo->isVisible(), ClassReviewDetailItemRenderer::hasRecording(d));
        // Adds one for a visible play button and nothing for a hidden one; the end of the check
        // demands at least one.
        withPlay += row->imgPlayReviewVideo->isVisible();
        // Status 2 is the only one shown as absent; any other number reads as attended.
        QCOMPARE(row->lblStatus->text(), JsonReader::wholeNumber(d, QStringLiteral("ClassStatus")) == 2
                                             ? keyText(*app, "lblBtnUnClass", "Absent")
                                             : keyText(*app, "lblShowUpClass", "Attended"));
        // Ten characters is the length of a date written as "2013/09/01".
        QCOMPARE(row->lblDate->text().size(), 10);
    }
    QCOMPARE(shownRows, l.review().attendedClassList.size());
    QVERIFY(shownRows > 0);
    QVERIFY(withPlay > 0);
    shoot(*app, QStringLiteral("30-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
}

void TestContent::reviewPlay()
{
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"), QTime(12, 10));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QSignalSpy classes(&l.review(), &ClassReview::reviewClassesShown);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(classes.wait(10000));
    // A class of a kind this client does not play asks nothing.
    for (ClassReviewDetailItemRenderer *row : l.review().reviewRows) {
        // Only rows with this flag and a play button are clicked. The refusal is decided in the
        // app, so no request for the video may go out.
        if (row->isVisible() && JsonReader::flag(row->detailData(), QStringLiteral("IsJoinNet")) &&
            row->imgPlayReviewVideo->isVisible()) {
            row->imgPlayReviewVideo->click();
            QTRY_COMPARE(app->alertMsgForm->message(),
                         keyText(*app, "lblUnsupportedJoinnet", "This recording cannot be played on this device."));
            app->closeAlertForm();
            QVERIFY(m_world.requestsTo(QStringLiteral("/SelectedVideoAPI/VideoRecordingAPP/ViewVideo")).isEmpty());
        }
    }
    // The loop does not stop at a hit, so the last visible row that has a recording and lacks the
    // flag is the one used.
    ClassReviewDetailItemRenderer *recorded = nullptr;
    for (ClassReviewDetailItemRenderer *row : l.review().reviewRows)
        if (row->isVisible() && row->imgPlayReviewVideo->isVisible() &&
            !JsonReader::flag(row->detailData(), QStringLiteral("IsJoinNet")))
            recorded = row;
    QVERIFY(recorded);
    QSignalSpy requested(&l, &LessonsController::recordingRequested);
    recorded->imgPlayReviewVideo->click();
    QVERIFY(requested.wait(10000));
    // The session's number appears twice in the name, around the file's: session 9004 with file 12
    // gives "_recording_room9004_12_9004".
    const QString name = requested.first().first().toString();
    QCOMPARE(name, QStringLiteral("_recording_room%1_%2_%1")
                       .arg(JsonReader::text(recorded->detailData(), QStringLiteral("SessionSn")),
                            JsonReader::text(recorded->detailData(), QStringLiteral("fileSn"))));
    // The recording opens on the class page in playback mode under that name.
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, int(K::MOBILE_PAGE_REVIEW_VIDEO), 5000);
    QVERIFY(app->isPlayback);
    QCOMPARE(app->classroom().recordingFileName, name);
}

void TestContent::staleReviewMonthDropped()
{
    // Early in a month, the last weeks' classes span two months.
    const QDate next = QDate::currentDate().addMonths(1);
    // Must be set before signedIn, which fixes both clocks to this day. The fifth of next month is
    // also later than today, like the day it replaces.
    m_day = QDate(next.year(), next.month(), 5);
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"), QTime(12, 10));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QSignalSpy classes(&l.review(), &ClassReview::reviewClassesShown);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(classes.wait(10000));
    QVERIFY(l.review().classReviewDateList.size() >= 2);
    const QJsonObject first = l.review().classReviewDateList.at(0).toObject();
    const QJsonObject second = l.review().classReviewDateList.at(1).toObject();
    // Forgets the signal from opening the page, so that the counts below concern only the two
    // months asked for next.
    classes.clear();
    // Both months are asked for before the event loop runs again, so the first reply is already
    // out of date when it arrives.
    l.review().getClassDetailByMonth(0);
    l.review().getClassDetailByMonth(1);
    QVERIFY(classes.wait(10000));
    // The month's text, such as "2013/09", is also how the dates of its classes begin, which lets
    // a row be assigned to its month.
    const QString firstPrefix = JsonReader::text(first, QStringLiteral("yearMonth"));
    for (const QJsonValue &r : l.review().attendedClassList)
        QVERIFY(!JsonReader::text(r, QStringLiteral("ClassAtendDate")).startsWith(firstPrefix));
    // The reply left over may come second. It has to be handled before the list is read for the
    // last time.
    if (classes.size() < 2)
        QVERIFY(classes.wait(10000));
    // An empty list would satisfy the loop below, so it is ruled out first.
    QVERIFY(!l.review().attendedClassList.isEmpty());
    for (const QJsonValue &r : l.review().attendedClassList)
        QVERIFY(JsonReader::text(r, QStringLiteral("ClassAtendDate")).startsWith(JsonReader::text(second, "yearMonth")));
}

// --- library -----------------------------------------------------------------------------------

void TestContent::pageIndicator()
{
    PageIndicator pi;
    QCOMPARE(pi.dotCount(), 0);
    pi.setCurPage(0); // nothing to light
    pi.setNumOfPagesWithDarkColor(3);
    QCOMPARE(pi.dotCount(), 3);
    QCOMPARE(pi.dotOpacity(0), PageIndicator::LIT);
    QCOMPARE(pi.dotOpacity(1), PageIndicator::DIMMED);
    pi.setCurPage(2);
    QCOMPARE(pi.dotOpacity(0), PageIndicator::DIMMED);
    QCOMPARE(pi.dotOpacity(2), PageIndicator::LIT);
    // A page beyond either end lights nothing: neither the last dot nor the first may stay lit by
    // clamping or wrapping round.
    for (int outside : {5, -1}) {
        pi.setCurPage(outside);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pi.dotOpacity(i), PageIndicator::DIMMED);
    }
    // The white count replaces the dark dots, the first lit again.
    pi.setNumOfPagesWithWhiteColor(2);
    QCOMPARE(pi.dotCount(), 2);
    QCOMPARE(pi.dotOpacity(0), PageIndicator::LIT);
    QVERIFY(pi.gridPages->findChild<PageDot *>()->isWhite());
    // Zero and a negative count both mean no dots. The first pass clears the two white ones, and
    // the second starts from none.
    for (int none : {0, -4}) {
        pi.setNumOfPagesWithDarkColor(none);
        QCOMPARE(pi.dotCount(), 0);
    }
    pi.setNumOfPagesWithDarkColor(2);
    // The dots are deleted from outside, behind the indicator's back. Its count must follow, so it
    // cannot rest on a number or a list remembered from when they were made.
    qDeleteAll(pi.gridPages->findChildren<PageDot *>());
    QCOMPARE(pi.dotCount(), 0);
}

void TestContent::categoryPaging()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    LessonsController &l = app->lessons();
    // As the init configuration does with the library switched on.
    app->ambrelFlag = true;
    app->ui.tileMainMenu->hide();
    app->ui.grpMainRecording->show();
    app->initAmbrel();
    // The tiles are made once, one page full; turning a page refills them.
    QCOMPARE(l.library().categoryTiles.size(), VideoLibrary::VIDEO_GALARY_SIZE);
    shoot(*app, QStringLiteral("home-library"));
    // Twenty categories at nine to a page take three pages, the last with two tiles.
    QCOMPARE(l.library().piCategory->dotCount(), 3);
    // Visibility is asked relative to the parent, which shows whether the tile itself is hidden,
    // whatever the state of the page around it.
    auto shown = [&] {
        QStringList ids;
        for (CategoryImage *t : l.library().categoryTiles)
            if (t->isVisibleTo(t->parentWidget()))
                ids << t->categoryId;
        return ids;
    };
    QCOMPARE(shown().first(), QStringLiteral("1"));
    // The argument gives the direction: false goes back, and leaving it out goes forward.
    l.library().gotoNextCategoryPage(false); // before the first: nothing
    QCOMPARE(l.library().categoryPageIndex, 0);
    l.library().gotoNextCategoryPage();
    QCOMPARE(shown(), (QStringList{"10", "11", "12", "13", "14", "15", "16", "17", "18"}));
    l.library().gotoNextCategoryPage();
    QCOMPARE(shown(), (QStringList{"19", "20"}));
    QCOMPARE(l.library().piCategory->dotOpacity(2), PageIndicator::LIT);
    l.library().gotoNextCategoryPage(); // past the last: nothing
    QCOMPARE(l.library().categoryPageIndex, 2);
    // Going back from the short last page has to show again the tiles that were hidden there: nine
    // instead of two.
    l.library().gotoNextCategoryPage(false);
    QCOMPARE(shown().size(), 9);
    QCOMPARE(l.library().piCategory->dotOpacity(1), PageIndicator::LIT);
    QCOMPARE(l.library().categoryArray.at(0).toObject().value("imgUrl").toString(),
             QStringLiteral("assets/mestrel/btn_topic_1.png"));
    // Paging made no tiles.
    QCOMPARE(app->ui.tileMainRecording->findChildren<CategoryImage *>().size(),
             VideoLibrary::VIDEO_GALARY_SIZE);
}

// Asks for the category directly, without a tap on its tile, and gives false when no list is shown
// within ten seconds.
bool TestContent::openCategory(Lumora &app, const QString &id)
{
    QSignalSpy shown(&app.lessons().library(), &VideoLibrary::videoListShown);
    app.lessons().library().getVideoRecordingsByCategory(id);
    return shown.wait(10000);
}

int TestContent::shownTiles(Lumora &app)
{
    // Each visible tile adds one. Only the state within the list counts, so the result does not
    // depend on the window.
    int n = 0;
    for (VideoRecordingThumb *t : app.lessons().library().thumbTiles)
        n += t->isVisibleTo(app.lessons().library().tileRecordingList);
    return n;
}

void TestContent::thumbnailPaging_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("videos");
    QTest::addColumn<int>("dots");
    QTest::addColumn<QList<int>>("shownPerPage"); // after each forward turn
    // At 50 videos to a page, the dots are the number of pages rounded up: 120 gives 50, 50 and
    // 20, and 51 needs a second page for a single video.
    QTest::newRow("120 videos") << "3" << 120 << 3 << QList<int>{50, 50, 20};
    QTest::newRow("51 videos") << "1" << 51 << 2 << QList<int>{50, 1};
    QTest::newRow("3 videos after 120") << "2" << 3 << 1 << QList<int>{3};
    // Exactly 50 must not open an empty second page.
    QTest::newRow("50 fill one page") << "16" << 50 << 1 << QList<int>{50};
}

void TestContent::thumbnailPaging()
{
    QFETCH(QString, category);
    QFETCH(int, videos);
    QFETCH(int, dots);
    QFETCH(QList<int>, shownPerPage);
    // A static switch that the app reads, so it is set before the app is built.
    Lumora::isPhone = true;
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    // A long category first: its tiles are reused by the next one.
    if (category != QLatin1String("3"))
        QVERIFY(openCategory(*app, QStringLiteral("3")));
    QVERIFY(openCategory(*app, category));
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL);
    QCOMPARE(l.library().videoThumbNailArray.size(), videos);
    // The number of tiles stays at one page full, even for a category of three videos; the spare
    // ones are hidden.
    QCOMPARE(l.library().thumbTiles.size(), 50);
    QCOMPARE(l.library().videoThumbNailPageIndex, 0);
    QCOMPARE(l.library().ipRecordingDots->dotCount(), dots);
    QCOMPARE(shownTiles(*app), qMin(50, videos));
    QVERIFY(!app->pageUi.ipRecordingList->isVisibleTo(app.get())); // hidden on phones
    for (int i = 1; i < shownPerPage.size(); ++i) {
        l.library().gotoNextVideoThumbNailPage();
        QCOMPARE(l.library().videoThumbNailPageIndex, i);
        QCOMPARE(shownTiles(*app), shownPerPage.at(i));
        QCOMPARE(l.library().ipRecordingDots->dotOpacity(i), PageIndicator::LIT);
        // The first tile of a page shows the record at page number times 50, so page 2 begins at
        // record 100. This proves that the tiles were refilled and not merely shown again.
        QCOMPARE(l.library().thumbTiles.first()->videoThumbNailInfo().toObject(),
                 l.library().videoThumbNailArray.at(i * 50).toObject());
    }
    const int last = l.library().videoThumbNailPageIndex;
    l.library().gotoNextVideoThumbNailPage(); // past the end: nothing
    QCOMPARE(l.library().videoThumbNailPageIndex, last);
    // A tile that is not shown must hold no record from an earlier page. With 120 videos the last
    // page uses 20 tiles, so the fiftieth is hidden and has to be empty.
    QVERIFY(l.library().thumbTiles.last()->isVisibleTo(l.library().tileRecordingList) ||
            l.library().thumbTiles.last()->videoThumbNailInfo().isNull());
    while (l.library().videoThumbNailPageIndex > 0)
        l.library().gotoNextVideoThumbNailPage(false);
    QCOMPARE(shownTiles(*app), qMin(50, videos));
    // Turning pages forwards and backwards must not have added tiles; there are still 50 in the
    // list.
    QCOMPARE(l.library().tileRecordingList->findChildren<VideoRecordingThumb *>().size(), 50);
    if (category == QLatin1String("3"))
        shoot(*app, QStringLiteral("23-library"));
}

void TestContent::swipeTurnsPages()
{
    Lumora::isPhone = true;
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QVERIFY(openCategory(*app, QStringLiteral("3")));
    VideoRecordingThumb *tile = l.library().thumbTiles.first();
    QSignalSpy tapped(tile, &VideoRecordingThumb::clicked);
    // Presses in the middle of the tile, moves in four equal steps and releases at the full
    // distance. For -200 the moves end at 50, 100, 150 and 200 pixels to the left, like a finger
    // drawn across.
    auto drag = [&](int dx) {
        const QPoint from = tile->rect().center();
        QTest::mousePress(tile, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            // Built by hand so that the move names no changed button but carries the left one as
            // held, which is how a drag differs from mere hovering.
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * step / 4, 0)),
                             QPointF(tile->mapToGlobal(from + QPoint(dx * step / 4, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tile, &move);
        }
        QTest::mouseRelease(tile, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    drag(-200); // towards the left: the next page
    QCOMPARE(l.library().videoThumbNailPageIndex, 1);
    drag(-200);
    QCOMPARE(l.library().videoThumbNailPageIndex, 2);
    drag(-200); // no page beyond the last
    QCOMPARE(l.library().videoThumbNailPageIndex, 2);
    drag(200); // towards the right: the previous page
    QCOMPARE(l.library().videoThumbNailPageIndex, 1);
    // The dots have to follow a swipe just as they follow a direct page change.
    QCOMPARE(l.library().ipRecordingDots->dotOpacity(1), PageIndicator::LIT);
    // A swipe is no tap; a tap opens the video's intro.
    QCOMPARE(tapped.size(), 0);
    tap(tile);
    // The one tap is counted after four swipes on the same tile that must not have counted.
    QCOMPARE(tapped.size(), 1);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO);
    // The second page is open, so its first tile stands for record 50, not for record 0.
    QCOMPARE(app->videoThumbNailInfoObj, l.library().videoThumbNailArray.at(50).toObject());
}

void TestContent::libraryPicturesAndPlay()
{
    Lumora::isPhone = true;
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    // Set up before the category is opened, so that pictures arriving while the list is being
    // shown are counted too.
    QSignalSpy pictures(l.pictures(), &RemotePictures::shown);
    QVERIFY(openCategory(*app, QStringLiteral("3")));
    // Every shown tile gets its picture, but the one named on a foreign host.
    QTRY_VERIFY_WITH_TIMEOUT(pictures.size() >= 50, 10000);
    // The signal's second argument tells whether the picture was shown. Of the fifty tiles, the
    // one at index 1 names a foreign host and is refused, leaving 49.
    int ok = 0, refused = 0;
    for (const QList<QVariant> &s : pictures)
        (s.at(1).toBool() ? ok : refused)++;
    QCOMPARE(refused, 1);
    QCOMPARE(ok, 49);
    QVERIFY(l.library().thumbTiles.at(1)->imgThumbNail->pixmap().isNull());
    QVERIFY(!l.library().thumbTiles.at(0)->imgThumbNail->pixmap().isNull());

    tap(l.library().thumbTiles.at(0));
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO);
    QCOMPARE(app->pageUi.txtSessionTitle->text(),
             JsonReader::text(l.library().videoThumbNailArray.at(0), QStringLiteral("title")));
    QTRY_VERIFY_WITH_TIMEOUT(!app->pageUi.imgVideoThumbNailTitle->pixmap().isNull(), 10000);
    QVERIFY(app->ui.imgVideoThumbNailBtnPlay->isVisible());
    shoot(*app, QStringLiteral("24-intro"));
    QSignalSpy requested(&l, &LessonsController::recordingRequested);
    tap(app->ui.imgVideoThumbNailBtnPlay);
    // The request goes out and the recording page opens in playback mode with that file.
    const QString file = JsonReader::text(l.library().videoThumbNailArray.at(0), QStringLiteral("filename"));
    // Not polled: the request has to be announced within the tap itself. Only the page change may
    // take time.
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().first().toString(), file);
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, int(K::MOBILE_PAGE_RECORDING), 5000);
    QVERIFY(app->isPlayback);
    QCOMPARE(app->classroom().recordingFileName, file);
    // Leaves the playback page and closes any alert, so that the message read next can only come
    // from the empty category.
    app->gotoMobilePage(K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO);
    app->closeAlertForm();

    // A category without videos says so and shows no tile.
    QVERIFY(openCategory(*app, QStringLiteral("4")));
    QTRY_COMPARE(app->alertMsgForm->message(), QStringLiteral("No Video Recording found."));
    // The tiles still held the long category's videos, so they have to be hidden although no
    // record replaces them.
    QCOMPARE(shownTiles(*app), 0);
}

void TestContent::libraryIntroShowsMarkupAsText()
{
    // The video record's texts come from the library reply: markup in them is shown as written.
    Lumora::isPhone = true;
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    const QString title = QStringLiteral("<h1 style=\"color:red\"><b>Injected</b></h1>");
    const QString intro = QStringLiteral("<img src=\"http://elsewhere.invalid/x.png\">Watch <i>this</i>");
    const QString consultant = QStringLiteral("<font color=red>Eve</font>");
    // The record is handed over directly, as if its tile had been tapped, so the texts need not
    // exist in the service's library.
    app->videoThumbNailgClicked(QJsonObject{{"title", title},
                                            {"intro", intro},
                                            {"consultName", consultant},
                                            {"thumbnail", ""},
                                            {"filename", "f1"}});
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO);
    // The line is put together from the bundle's label, a space and the name from the reply, so
    // the whole of it must be drawn as plain text for the name to be.
    const QString consultLine = app->bundleText(QStringLiteral("lblConsult")) + QLatin1Char(' ') + consultant;
    const QList<QPair<QLabel *, QString>> lines = {{app->pageUi.txtSessionTitle, title},
                                                   {app->pageUi.txtSessionInfo, intro},
                                                   {app->pageUi.lblSessionConsultantName, consultLine}};
    for (const auto &[label, text] : lines) {
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), text);
        // A label gives back its source text whatever its format, so the comparison above cannot
        // tell drawn tags from applied ones. The format can.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

void TestContent::staleCategoryDropped()
{
    Lumora::isPhone = true;
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QSignalSpy shown(&l.library(), &VideoLibrary::videoListShown);
    l.library().getVideoRecordingsByCategory(QStringLiteral("3"));
    // Opening another hides the tiles at once.
    l.library().getVideoRecordingsByCategory(QStringLiteral("2"));
    // Read before any reply can arrive: the tiles are hidden by the request for another category,
    // not by its answer.
    QCOMPARE(shownTiles(*app), 0);
    QVERIFY(shown.wait(10000));
    // 120 is the size of the category left. Whichever reply came first, its list must not have
    // been taken over.
    QVERIFY(l.library().videoThumbNailArray.size() != 120);
    if (shown.size() < 2)
        QVERIFY(shown.wait(10000));
    // Three is the size of the category chosen last, and it must still stand after both replies
    // have been handled.
    QCOMPARE(l.library().videoThumbNailArray.size(), 3);
    QCOMPARE(shownTiles(*app), 3);
}

void TestContent::categoryChangeCancelsItsLoads()
{
    Lumora::isPhone = true;
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    RemotePictures *pictures = l.pictures();
    QVERIFY(openCategory(*app, QStringLiteral("3")));
    // The first category's thumbnails are on their way when another category is chosen.
    const int inFlight = pictures->pendingDownloads();
    // Both counters are read straight after the list is shown. The event loop does not run between
    // here and the change of category, so no download can finish in between and spoil the sum.
    const int abortedBefore = pictures->abortedDownloads();
    // With nothing under way, there would be nothing to cancel and the check would prove nothing.
    QVERIFY(inFlight > 0);
    QSignalSpy shownPictures(pictures, &RemotePictures::shown);
    QSignalSpy shown(&l.library(), &VideoLibrary::videoListShown);
    l.library().getVideoRecordingsByCategory(QStringLiteral("2"));
    // The number cancelled must grow by exactly the number under way, and within the call, before
    // the new list has arrived.
    QCOMPARE(pictures->abortedDownloads() - abortedBefore, inFlight);
    QCOMPARE(pictures->pendingDownloads(), 0);
    QVERIFY(shown.wait(10000));
    // Only the new category's three pictures arrive.
    QTRY_COMPARE_WITH_TIMEOUT(shownPictures.size(), 3, 10000);
    // Leaves time for a picture of the old category to turn up late; it would raise the count
    // above three.
    QTest::qWait(300);
    QCOMPARE(shownPictures.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!l.library().thumbTiles.at(i)->imgThumbNail->pixmap().isNull());
}

// The run command's library overlay switches the library on: the home page shows the category
// pictures, and the shell's swipes turn their pages.
void TestContent::libraryFromTheRunOverlay()
{
    // The overlay is the service's own init configuration with the library switched on.
    const auto readInit = [](const QString &file) {
        // A file that cannot be opened gives an empty object, which the checks on the contents
        // below then catch.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    QJsonObject ours =
        readInit(QStringLiteral(LUMORA_SOURCE_DIR "/service/overlays/library/kavant/config/kavant_init.txt"));
    const QJsonObject base =
        readInit(QStringLiteral(LUMORA_SOURCE_DIR "/service/data/kavant/config/kavant_init.txt"));
    QCOMPARE(ours.value(QStringLiteral("MOBILE_AMBREL")).toString(), QStringLiteral("1"));
    // Once this one key is given the base's value, both files must be equal. A key added to the
    // service's configuration has to be added to the overlay too, or the comparison fails.
    ours.insert(QStringLiteral("MOBILE_AMBREL"), base.value(QStringLiteral("MOBILE_AMBREL")));
    QVERIFY(!base.isEmpty());
    QCOMPARE(ours, base);
    const QString overlay = m_world.service().overlayDir() + QStringLiteral("/kavant/config");
    QVERIFY(QDir().mkpath(overlay));
    const QString init = overlay + QStringLiteral("/kavant_init.txt");
    // QFile::copy refuses to overwrite, so a file left from an earlier run is removed first.
    QFile::remove(init);
    QVERIFY(QFile::copy(
        QStringLiteral(LUMORA_SOURCE_DIR "/service/overlays/library/kavant/config/kavant_init.txt"), init));
    auto app = m_world.startApp();
    // Removed before the first statement that could end the check, so that the library does not
    // stay switched on for the checks that follow.
    QFile::remove(init);
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QTRY_VERIFY_WITH_TIMEOUT(
        app->ambrelFlag && l.library().categoryTiles.size() == VideoLibrary::VIDEO_GALARY_SIZE, 10000);
    QVERIFY(app->ui.grpMainRecording->isVisible());
    QVERIFY(!app->ui.tileMainMenu->isVisible());
    // Each tile shows its category's own picture.
    QSet<QRgb> middles;
    for (CategoryImage *t : l.library().categoryTiles) {
        QVERIFY2(t->hasPicture(), qPrintable(t->imgUrl));
        // One pixel is taken from each tile, half way across and a third of the way down. More
        // than one colour among them shows that the tiles do not all carry the same picture.
        const QImage shot = t->grab().toImage();
        middles.insert(shot.pixel(shot.width() / 2, shot.height() / 3));
    }
    QVERIFY(middles.size() > 1);
    shoot(*app, QStringLiteral("home-library-overlay"));
    // A leftward swipe on the grid turns to the next page, a rightward one back.
    GestureEvent left;
    // The sign gives the direction: a negative offset turns to the next page and a positive one
    // back.
    left.offsetX = -1;
    app->gestures().onHandleCategorySwipe(left);
    QCOMPARE(l.library().categoryPageIndex, 1);
    QCOMPARE(l.library().categoryTiles.first()->categoryId, QStringLiteral("10"));
    GestureEvent right;
    right.offsetX = 1;
    app->gestures().onHandleCategorySwipe(right);
    QCOMPARE(l.library().categoryPageIndex, 0);
    // The thumbnail grid's swipes too.
    Lumora::isPhone = true;
    QVERIFY(openCategory(*app, QStringLiteral("3")));
    app->gestures().onHandleVideoThumbNailSwipe(left);
    QCOMPARE(l.library().videoThumbNailPageIndex, 1);
}

void TestContent::leftPageCancelsItsLoads()
{
    QNetworkAccessManager nam;
    // Used on its own, without an app, with a host rule that lets through any address, so that
    // only loading and cancelling are tested.
    RemotePictures pictures(&nam, [](const QString &) { return true; });
    QLabel a, b, c;
    const QString one = m_world.service().url(QStringLiteral("/recording/thumbs/c01.png")).toString();
    const QString two = m_world.service().url(QStringLiteral("/recording/thumbs/c02.png")).toString();
    // Two tiles wait for one download; a third for another.
    pictures.load(&a, one, QSize(60, 40));
    pictures.load(&b, one, QSize(60, 40));
    pictures.load(&c, two, QSize(60, 40));
    // Three labels but two addresses: a second label for an address already under way joins that
    // download.
    QCOMPARE(pictures.startedDownloads(), 2);
    // The page is left before the pictures came: the download nobody waits for goes.
    pictures.cancel(&a);
    // The second label still waits for the same picture, so the download must live on after the
    // first has left.
    QCOMPARE(pictures.abortedDownloads(), 0);
    pictures.cancel(&b);
    QCOMPARE(pictures.abortedDownloads(), 1);
    // Only the third label's download remains.
    QCOMPARE(pictures.pendingDownloads(), 1);
    // A tile refilled with another record waits for that one only.
    QSignalSpy shown(&pictures, &RemotePictures::shown);
    pictures.load(&c, one, QSize(60, 40));
    // Refilling the label drops its wait for the second address, which nobody else wanted, so that
    // download is the second to be cancelled. The first address starts anew, as its earlier
    // download was cancelled before it finished.
    QCOMPARE(pictures.abortedDownloads(), 2);
    QVERIFY(shown.wait(10000));
    // One picture for one waiting label; the two cancelled labels must get no signal.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().at(1).toBool(), true);
    QVERIFY(!c.pixmap().isNull() && a.pixmap().isNull());
    // Shown again, it comes from the cache at once.
    pictures.load(&a, one, QSize(60, 40));
    // Checked without waiting, as a cached picture is set within the call. The count stays at
    // three: the first address, the second, and the first again.
    QVERIFY(!a.pixmap().isNull());
    QCOMPARE(pictures.startedDownloads(), 3);
}

void TestContent::contentHosts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    // The addresses belong to the hosts the check sets up. Ports count, so 5556 is refused
    // although 5555 and 5557 are allowed on the same host, and so do the scheme and a user name in
    // front.
    QTest::newRow("booking host") << "http://127.0.0.1:5555/lessons/materials/m1.png" << true;
    QTest::newRow("vocabulary host") << "http://127.0.0.1:5557/vocab/audio/apple.mp3" << true;
    QTest::newRow("review host") << "http://127.0.0.1:5558/x.png" << true;
    QTest::newRow("other port") << "http://127.0.0.1:5556/m1.png" << false;
    QTest::newRow("other host") << "http://pictures.elsewhere.invalid/thumb.png" << false;
    QTest::newRow("user in address") << "http://user@127.0.0.1:5555/m1.png" << false;
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("no address") << "" << false;
}

void TestContent::contentHosts()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // The hosts are configured in different shapes: with a path, bare, and with a scheme in front.
    // Only host and port may decide, since the allowed addresses have other paths than the
    // configured ones.
    K::LUMORA_BOOKING_API_HOST = QStringLiteral("127.0.0.1:5555/ReservationAPI");
    K::LUMORA_API_HOST = QStringLiteral("127.0.0.1:5555");
    K::LUMORA_VOCAB_API_HOST = QStringLiteral("127.0.0.1:5557/smarttv/webapi/vocabulary/1/preview");
    K::LUMORA_VIDEO_REVIEW_HOST = QStringLiteral("http://127.0.0.1:5558/SelectedVideoAPI");
    QCOMPARE(LessonsController::isConfiguredHostUrl(url), allowed);
}

// --- vocabulary --------------------------------------------------------------------------------

void TestContent::explanationMarkup_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("markup");
    // The heading that opens each explanation. The sizes are 32 for it, 24 for a word's name and
    // 20 for the rest, times the scale: at 1.5 they become 48, 36 and 30.
    const QString t = QStringLiteral("<font size=%1>Word:</font><br>");
    QTest::newRow("two definitions, no example")
        << QByteArray(R"({"define": [{"speech": "v.", "name": "borrow", "EnglishDescription": "to take"},
                                     {"speech": "n.", "name": "loan", "EnglishDescription": "a thing lent"}],
                        "sentence": []})")
        << 1.0
        << t.arg(32) + "<font size=20>v.</font><br><font size=24>borrow</font><br><font size=20>to take</font><br>"
                       "<font size=20>n.</font><br><font size=24>loan</font><br><font size=20>a thing lent</font><br>";
    QTest::newRow("one definition, two examples, scaled 1.5")
        << QByteArray(R"({"define": [{"speech": "n.", "name": "apple", "EnglishDescription": "a fruit"}],
                        "sentence": [{"English": "An apple.", "description": "A."}, {"English": "B.", "description": "C."}]})")
        << 1.5
        << t.arg(48) + "<font size=30>n.</font><br><font size=36>apple</font><br><font size=30>a fruit</font><br>"
                       "<font size=30>Examples</font><br><font size=30>An apple.</font><br><font size=30>A.</font><br>"
                       "<font size=30>B.</font><br><font size=30>C.</font><br>";
    // Reply texts are escaped: a word can add no markup.
    QTest::newRow("markup in a reply")
        << QByteArray(R"({"define": [{"speech": "<i>", "name": "caf\u00e9 & co", "EnglishDescription": "</font><img src=x>"}]})")
        << 1.0
        << t.arg(32) + "<font size=20>&lt;i&gt;</font><br><font size=24>café &amp; co</font><br>"
                       "<font size=20>&lt;/font&gt;&lt;img src=x&gt;</font><br>";
    // Missing lists count as empty ones, so only the heading is left, at 32 * 1.6 = 51.2. The line
    // introducing examples appears only when there are some.
    QTest::newRow("no definition, no example") << QByteArray("{}") << 1.6 << t.arg("51.2");
}

void TestContent::explanationMarkup()
{
    QFETCH(QByteArray, word);
    QFETCH(double, scale);
    QFETCH(QString, markup);
    const QJsonObject w = QJsonDocument::fromJson(word).object();
    QCOMPARE(Vocabulary::explanationMarkup(w, QStringLiteral("Word"), QStringLiteral("Examples"), scale),
             markup);
    // Sizes are written with as many digits as the double needs to be read back unchanged, so 24 *
    // 1.6 shows its rounding remainder, while 20 * 1.6 is a plain 32.
    QCOMPARE(Vocabulary::fontSizeText(24 * 1.6), QStringLiteral("38.400000000000006"));
    QCOMPARE(Vocabulary::fontSizeText(20 * 1.6), QStringLiteral("32"));
}

void TestContent::vocabularyPage_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<int>("words");    // -1: the former list stays
    QTest::addColumn<QString>("first");
    QTest::newRow("words") << "M10234" << 9 << "apple";
    QTest::newRow("empty array: list emptied") << "M50006" << 0 << "apple";
    QTest::newRow("no text: former list stays") << "M40002" << -1 << "apple";
}

void TestContent::vocabularyPage()
{
    QFETCH(QString, material);
    QFETCH(int, words);
    QFETCH(QString, first);
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QSignalSpy shown(&l.vocabulary(), &Vocabulary::vocabShown);
    app->classroom().materialPreviewNum = QStringLiteral("M10234");
    app->gotoMobilePage(K::MOBILE_PAGE_VOCAB_VIEWER);
    QVERIFY(shown.wait(10000));
    // Each row first opens the material with words, so that there is a former list for the next
    // one to replace or to leave alone.
    const int before = int(l.vocabulary().vocabItemList.size());
    QVERIFY(before > 3);
    QCOMPARE(app->ui.vocabulary->text(), QStringLiteral("apple"));
    QVERIFY(app->ui.richTxt->toPlainText().contains(QStringLiteral("She ate an apple.")));
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    const QStringList sent = SignInWorld::fields(m_world.requestsTo(QStringLiteral("/smarttv/webapi/vocabulary/1/preview")).last());
    // The fields are compared by position, so the order in which they are sent is pinned together
    // with their values.
    QCOMPARE(sent.mid(0, 4), (QStringList{"materialSn=M10234", "clientSn=30001", "wordCount=100", "scope=7"}));
    QCOMPARE(sent.value(5), QStringLiteral("brandId=2"));
    // A word whose example holds markup shows it as text.
    auto *cafe = l.vocabulary().lstVocab->findChild<QPushButton *>(QStringLiteral("lstVocab_2"));
    QVERIFY(cafe);
    tap(cafe);
    QCOMPARE(l.vocabulary().vocab, QStringLiteral("cafe"));
    QVERIFY2(app->ui.richTxt->toPlainText().contains(QStringLiteral("Meet me at the <b>café</b>.")),
             qPrintable(app->ui.richTxt->toPlainText()));
    QVERIFY(app->ui.richTxt->toPlainText().contains(QStringLiteral("drinks & light meals")));
    shoot(*app, QStringLiteral("29-vocabulary"));
    // The row for this material is finished here; the other two go on and open theirs on top of
    // the filled list.
    if (material == QLatin1String("M10234"))
        return;

    app->classroom().materialPreviewNum = material;
    app->gotoMobilePage(K::MOBILE_PAGE_VOCAB_VIEWER);
    QVERIFY(shown.wait(10000));
    // An empty array in the reply empties the list, while a reply without any text leaves it as it
    // was, which the row writes as -1.
    QCOMPARE(l.vocabulary().vocabItemList.size(), words < 0 ? before : words);
    // The chosen word stays when no word came.
    QCOMPARE(l.vocabulary().vocab, QStringLiteral("cafe"));
    Q_UNUSED(first);
}

void TestContent::pronunciation_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("plays");
    QTest::newRow("configured host") << "M10234" << 0 << true;
    QTest::newRow("foreign host: nothing fetched") << "M20411" << 2 << false;
}

void TestContent::pronunciation()
{
    QFETCH(QString, material);
    QFETCH(int, word);
    QFETCH(bool, plays);
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QList<QByteArray> sounds;
    QList<std::function<void()>> endings;
    // Takes the place of real playback: it keeps each sound's bytes and the function that reports
    // its end, so the check decides when a sound is over.
    l.sounds()->setOutput([&sounds, &endings](const QByteArray &s, const std::function<void()> &ended) {
        sounds << s;
        endings << ended;
    });
    QSignalSpy shown(&l.vocabulary(), &Vocabulary::vocabShown);
    app->classroom().materialPreviewNum = material;
    app->gotoMobilePage(K::MOBILE_PAGE_VOCAB_VIEWER);
    QVERIFY(shown.wait(10000));
    tap(l.vocabulary().lstVocab->findChild<QPushButton *>(QStringLiteral("lstVocab_%1").arg(word)));
    // Choosing a word plays nothing.
    QSignalSpy fetched(l.sounds(), &SoundFetcher::fetched);
    QCOMPARE(fetched.size(), 0);
    // Two taps, two sounds.
    tap(app->ui.vocabSpeaker);
    tap(app->ui.vocabSpeaker);
    QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 2, 10000);
    for (const QList<QVariant> &f : fetched) {
        // Both fetches are announced with the chosen word's address, whether or not they
        // succeeded; the second argument tells which.
        QCOMPARE(f.at(0).toString(), l.vocabulary().vocabMp3URL);
        QCOMPARE(f.at(1).toBool(), plays);
    }
    // Nothing reaches the output when the address is foreign, so the list stays empty there.
    QCOMPARE(sounds.size(), plays ? 2 : 0);
    // The speaker says that it plays, until the last sound has ended.
    auto *playing = app->findChild<QLabel *>(QStringLiteral("vocabSpeakerPlaying"));
    QVERIFY(playing);
    if (plays) {
        QVERIFY(sounds.first().size() > 100);
        QVERIFY(playing->isVisible());
        QCOMPARE(playing->text(), app->bundleText(QStringLiteral("lblVocabPlaying")));
        // Two sounds are under way, so the end of the first must leave the sign on; it goes only
        // with the second. The repeated end must not be counted again.
        endings.first()();
        QVERIFY(playing->isVisible());
        endings.last()();
        endings.last()(); // an output that says so twice ends its sound once
    }
    QTRY_VERIFY_WITH_TIMEOUT(!playing->isVisible(), 5000);
    // With a foreign host this holds as well: a refused fetch must not leave the player thinking
    // that a sound is still on.
    QVERIFY(!l.sounds()->isPlaying());
}

void TestContent::staleVocabularyDropped()
{
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QSignalSpy shown(&l.vocabulary(), &Vocabulary::vocabShown);
    app->classroom().materialPreviewNum = QStringLiteral("M10234");
    app->gotoMobilePage(K::MOBILE_PAGE_VOCAB_VIEWER);
    // Opened again for another lesson before the words came.
    app->classroom().materialPreviewNum = QStringLiteral("M20411");
    app->gotoMobilePage(K::MOBILE_PAGE_VOCAB_VIEWER);
    QVERIFY(shown.wait(10000));
    // "apple" is the first word of the lesson left. It must not have been chosen, whichever of the
    // two replies came first.
    QVERIFY(l.vocabulary().vocab != QLatin1String("apple"));
    // The signal is expected for both openings, and the second may bring the outdated words, so it
    // is awaited before the chosen word is read.
    if (shown.size() < 2)
        QVERIFY(shown.wait(10000));
    QCOMPARE(l.vocabulary().vocab, QStringLiteral("deadline"));
    // A word without definitions has no definition lines, only its example.
    QVERIFY(l.vocabulary().htmlTextAsHTML.contains(QStringLiteral("The deadline is Friday.")));
}

void TestContent::vocabularyWordAndSizes()
{
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"));
    QVERIFY(app);
    LessonsController &l = app->lessons();
    QSignalSpy shown(&l.vocabulary(), &Vocabulary::vocabShown);
    app->classroom().materialPreviewNum = QStringLiteral("M20411");
    app->gotoMobilePage(K::MOBILE_PAGE_VOCAB_VIEWER);
    QVERIFY(shown.wait(10000));
    // A word whose name holds markup is shown as it stands, its tags drawn as text.
    auto *word = l.vocabulary().lstVocab->findChild<QPushButton *>(QStringLiteral("lstVocab_4"));
    QVERIFY(word);
    tap(word);
    QCOMPARE(l.vocabulary().vocab, QStringLiteral("<b>RSVP</b>"));
    QLabel *label = app->ui.vocabulary;
    QCOMPARE(label->text(), QStringLiteral("<b>RSVP</b>"));
    // Either the label is set to plain text, or it decides by itself and Qt does not take this
    // text for markup. Both draw the tags as characters.
    QVERIFY(label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())));
    // Applied tags take up no room, so a label that rendered them would ask for less width than
    // the full text with its tags needs.
    QVERIFY(label->sizeHint().width() >=
            label->fontMetrics().horizontalAdvance(QStringLiteral("<b>RSVP</b>")));
    // The explanation is drawn at the page's sizes: its body as the app's body text, its title
    // no larger than a page title.
    tap(l.vocabulary().lstVocab->findChild<QPushButton *>(QStringLiteral("lstVocab_0")));
    // Start values beyond any real font size on either side, so the first piece of text replaces
    // both. If there were no text at all, the check on the smallest size would fail.
    int largest = 0, smallest = 1 << 20;
    for (QTextBlock b = app->ui.richTxt->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text in one format. Blank runs are skipped, since a size
            // nobody can see should not decide.
            const QTextFragment f = it.fragment();
            if (f.text().trimmed().isEmpty())
                continue;
            const int size = f.charFormat().font().pixelSize();
            largest = qMax(largest, size);
            smallest = qMin(smallest, size);
        }
    // Turns a design size into pixels for the current scale: at a rate of 2, 22 becomes 44 and 14
    // becomes 28. The checks allow one pixel for rounding.
    const auto px = [](double v) { return qRound(v * LayoutScale::dpiRate); };
    QVERIFY2(largest <= px(22) + 1, qPrintable(QString::number(largest)));
    QVERIFY2(qAbs(smallest - px(14)) <= 1, qPrintable(QString::number(smallest)));
}

// Widgets need a QApplication, which this macro creates before it runs the checks.
QTEST_MAIN(TestContent)
#include "tst_content.moc"
