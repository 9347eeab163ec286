/*
 * Checks lesson rating at two levels: state objects fed directly with codes, JSON and fixed times,
 * then a whole Lumora application whose widgets are tapped while a local service records what it
 * receives. The service tests build on one another's helpers in a fixed order: sign in, open the
 * list, then open a class's form from its row. Faults are switched on through the service's own
 * test paths just before the step that should meet them. One SignInWorld serves the whole run and
 * is put back to its starting state before each test and each data row.
 */
#include "SignInWorld.h"

#include "core/net/HttpService.h"
#include "features/ratings/AfterClassPrompt.h"
#include "features/ratings/AppraisalDetailUI.h"
#include "features/ratings/ClassmatePage.h"
#include "features/ratings/RatingList.h"
#include "features/ratings/RatingPages.h"
#include "features/ratings/RatingsController.h"
#include "ui/dialogs/AlertForm.h"
#include "widgets/SliderSkins.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QJsonDocument>
#include <QPointer>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>

using K = KavantConstants;
using D = AppraisalDetail;
using namespace SignInSteps;

// The lesson ratings: the answer trees and the form state on their own, then the list, the star,
// the form's pages and the after-class prompt against the local service.
class TestRatings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void answerStrings_data();
    void answerStrings();
    void storedRating_data();
    void storedRating();
    void rowState_data();
    void rowState();
    void encodings();

    void listFromService();
    void starChangesEveryRowOfConsultant();
    void openEachState_data();
    void openEachState();
    void consultantPageSent();
    void incompleteAndEditedFlag();
    void refusedAndFaultedSubmitsStayEditable_data();
    void refusedAndFaultedSubmitsStayEditable();
    void connectionPageSent();
    void storedRatingFaults();
    void lateStoredRating_data();
    void lateStoredRating();
    void sixClassmatesSent();
    void commentPageFinishes();
    void promptOpensFormOfClassLeft();

private:
    // Gives an application with the member area open, or null when start or sign-in fails, so a
    // caller has to verify the pointer before using it. The caller owns the application, and it
    // ends with the test's scope.
    std::unique_ptr<Lumora> signedIn();
    bool openList(Lumora &app);
    // Finds a row by the title it shows; null when no visible row has it. Tests look a row up
    // again after the list is loaded again instead of keeping the earlier pointer.
    AppraisalItem *row(Lumora &app, const QString &title);
    bool openForm(Lumora &app, const QString &title);
    // Looks for the open dialog once, without waiting, so a test first waits with dialogText or
    // openDialog and then presses. The button is given by its object name.
    void pressDialog(Lumora &app, const char *button);
    void serviceGet(const QString &pathAndQuery);
    // Gives the requests recorded for one rating endpoint. A test reads "raw", the parameters as
    // they arrived on the wire, "reason", or the decoded "fields".
    QJsonArray sentTo(const QString &endpoint);

    // Shared by all tests: its peers start once in initTestCase and stop in cleanupTestCase, so
    // whatever a test changes on the service lasts until init resets it.
    SignInWorld m_world;
};

// A failure here makes Qt Test skip the test functions, so none of them runs without its peers.
void TestRatings::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

// Qt Test calls this before each test function and again before each data row. The service keeps
// stars and sent pages, and many tests open "Ordering at a Restaurant" expecting nothing stored,
// so they rely on the ratings reset here.
void TestRatings::init()
{
    m_world.resetWorld();
    serviceGet(QStringLiteral("/_test/ratings/reset"));
    serviceGet(QStringLiteral("/_test/lessons/clock"));
}

void TestRatings::cleanupTestCase()
{
    m_world.stopPeers();
}

// Blocks until the service has answered, so a fault or reset is in force when the test's next line
// runs. A failed QVERIFY in a void helper records the failure and leaves the helper only; the
// calling test goes on to its next line.
void TestRatings::serviceGet(const QString &pathAndQuery)
{
    // The manager is local and owns the reply, so the request has to end before this function
    // does.
    QNetworkAccessManager nam;
    // The path goes through the service's url() and the query is set apart from it:
    // "/_test/ratings/fault?endpoint=ClassList&kind=500" gives the path up to "fault" and the
    // query "endpoint=ClassList&kind=500". Without a question mark q is -1, and left(-1) gives the
    // whole string.
    const qsizetype q = pathAndQuery.indexOf(QLatin1Char('?'));
    QUrl url = m_world.service().url(pathAndQuery.left(q));
    if (q >= 0)
        url.setQuery(pathAndQuery.mid(q + 1));
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    // The reply finishes from the event loop, which first runs again in wait(), so a spy attached
    // after get() still sees the signal.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    reply->deleteLater();
}

QJsonArray TestRatings::sentTo(const QString &endpoint)
{
    return m_world.requestsTo(QStringLiteral("/ReservationAPI/ClassRating/") + endpoint);
}

std::unique_ptr<Lumora> TestRatings::signedIn()
{
    auto app = m_world.startApp();
    if (!app || !signIn(*app, QStringLiteral("amy.normal@lumora.test"),
                        LocalService::fixturePassword(QStringLiteral("amy.normal@lumora.test"))))
        return nullptr;
    // The member area reminds of the headset self-test; the member closes the reminder first.
    if (app->alertMsgForm->isVisible())
        app->closeAlertForm();
    // Last step on purpose: the requests of start and sign-in are dropped, so the exact counts in
    // the tests cover only what the test itself causes.
    m_world.resetRequests();
    return app;
}

// Waits for three things together: the page is current, the spinner is gone, and either the rows
// or the "no ratings" note shows. After a failed list neither of the two shows, so this would run
// into its 10 seconds and return false; a test of that case goes to the page by another way.
bool TestRatings::openList(Lumora &app)
{
    tap(app.ui.imgFeedback);
    return QTest::qWaitFor(
        [&] {
            RatingListPage *l = app.ratings().listPage();
            return app.curMobilePage == K::MOBILE_PAGE_APPRAISAL_LIST && !app.ui.pnlSpinner->isVisible() &&
                   (l->appraisalList->isVisible() || l->noAppraisalArea->isVisible());
        },
        10000);
}

AppraisalItem *TestRatings::row(Lumora &app, const QString &title)
{
    // Hidden items are passed over, so a leftover row with the same title is never returned. With
    // two visible rows of one title the first wins.
    for (AppraisalItem *i : app.ratings().listPage()->items())
        if (i->isVisible() && i->labelTextCourse->text() == title)
            return i;
    return nullptr;
}

// Needs the list open, since it starts from a row. It succeeds only once the form has left its
// "loading" state; tests in which the stored rating is refused, fails or comes late tap the row's
// button themselves.
bool TestRatings::openForm(Lumora &app, const QString &title)
{
    AppraisalItem *r = row(app, title);
    if (!r)
        return false;
    tap(r->imageBtnCheck);
    return QTest::qWaitFor(
        [&] {
            return app.curMobilePage == K::MOBILE_PAGE_APPRAISAL_DETAIL && !app.ui.pnlSpinner->isVisible() &&
                   app.ratings().form()->viewState() != QLatin1String("loading");
        },
        10000);
}

void TestRatings::pressDialog(Lumora &app, const char *button)
{
    CustomerDialog *d = openDialog(app);
    QVERIFY(d);
    auto *b = d->findChild<QWidget *>(QString::fromLatin1(button));
    QVERIFY(b && b->isVisible());
    // A closed dialog may be gone by the time it is looked at again.
    const QPointer<CustomerDialog> shown(d);
    tap(b);
    QTRY_VERIFY(!shown || !shown->isVisible());
}

// --- the answer trees, headless

void TestRatings::answerStrings_data()
{
    // "tree" names the option tree, "codes" are the options in the order they are chosen, and
    // "text" is the free text of the requirement question. "answer" is the expected getReturnStr()
    // and "complete" the expected isOver().
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("complete");
    QTest::newRow("fresh") << "time" << QStringList{} << ""
                           << "" << false;
    // An option that needs a follow-up keeps its trailing comma while none is chosen. The answer
    // "B," is therefore the mark of an unfinished question, and the page may not be sent with it.
    QTest::newRow("distribution B, no box") << "time" << QStringList{"B"} << ""
                                            << "B," << false;
    // Chosen 2 before 1, answered 1 before 2: the order of choosing has no effect on the string.
    QTest::newRow("distribution B, list order") << "time" << QStringList{"B", "2", "1"} << ""
                                                << "B,1,2" << true;
    QTest::newRow("distribution 3") << "time" << QStringList{"3"} << ""
                                    << "3" << true;
    // The order is that of the option list, not of the numbers: 6 stands before 4 here.
    QTest::newRow("skill B 4 6") << "skill" << QStringList{"B", "4", "6"} << ""
                                 << "B,6,4" << true;
    // The need for a follow-up belongs to the option, not to its letter: B is complete by itself
    // in this tree, but not in the distribution tree.
    QTest::newRow("behaviour B alone") << "behavior" << QStringList{"B"} << ""
                                       << "B" << true;
    QTest::newRow("behaviour A needs a good point") << "behavior" << QStringList{"A"} << ""
                                                    << "A," << false;
    QTest::newRow("behaviour A 3") << "behavior" << QStringList{"A", "3"} << ""
                                   << "A,3" << true;
    QTest::newRow("behaviour C 1 6") << "behavior" << QStringList{"C", "6", "1"} << ""
                                     << "C,1,6" << true;
    // A code that no option of the tree has selects nothing, so the answer stays as in a fresh
    // tree.
    QTest::newRow("behaviour 9 owns nothing") << "behavior" << QStringList{"9"} << ""
                                              << "" << false;
    QTest::newRow("requirement 10") << "requirement" << QStringList{"10"} << ""
                                    << "10" << true;
    // Option 9 carries free text. The answer is the option, a comma, and then "10" with the text
    // between two bars.
    QTest::newRow("requirement 9 late") << "requirement" << QStringList{"9"} << "late"
                                        << "9,10|late|" << true;
    // A comma in the text is passed on as it is, so this answer can't be taken apart by splitting
    // at commas.
    QTest::newRow("requirement 9 a,b") << "requirement" << QStringList{"9"} << "a,b"
                                       << "9,10|a,b|" << true;
    // With no text the two bars still stand in the answer, but the question counts as unanswered.
    QTest::newRow("requirement 9 empty") << "requirement" << QStringList{"9"} << ""
                                         << "9,10||" << false;
    QTest::newRow("connection B 5 1") << "connection" << QStringList{"B", "1", "5"} << ""
                                      << "B,5,1" << true;
    QTest::newRow("connection B 8") << "connection" << QStringList{"B", "8"} << ""
                                    << "B,8" << true;
    QTest::newRow("connection 7") << "connection" << QStringList{"7"} << ""
                                  << "7" << true;
    QTest::newRow("condition S1") << "condition" << QStringList{"S1"} << ""
                                  << "S1" << true;
    // Follow-ups nest: B needs a problem, and the problem S3 needs a choice of its own. The
    // trailing comma shows the missing one at this depth too.
    QTest::newRow("condition B S3 without follow-up") << "condition" << QStringList{"B", "S3"} << ""
                                                      << "B,S3," << false;
    QTest::newRow("condition B S3 S3S") << "condition" << QStringList{"B", "S3", "S3S"} << ""
                                        << "B,S3,S3S" << true;
    // Each problem is followed at once by its own follow-up, and the problems keep list order: S4
    // was chosen first, yet S2,S2C comes before S4,S4S.
    QTest::newRow("condition B S4 S2") << "condition" << QStringList{"B", "S4", "S4S", "S2", "S2C"} << ""
                                       << "B,S2,S2C,S4,S4S" << true;
    QTest::newRow("performance P1") << "performance" << QStringList{"P1"} << ""
                                    << "P1" << true;
    QTest::newRow("performance B P7 P3") << "performance" << QStringList{"B", "P7", "P3"} << ""
                                         << "B,P3,P7" << true;
    // Again list order and not number order: P9 stands before P5.
    QTest::newRow("performance B P5 P9") << "performance" << QStringList{"B", "P5", "P9"} << ""
                                         << "B,P9,P5" << true;
    QTest::newRow("performance B alone") << "performance" << QStringList{"B"} << ""
                                         << "B," << false;
}

void TestRatings::answerStrings()
{
    QFETCH(QString, tree);
    QFETCH(QStringList, codes);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(bool, complete);
    D d;
    ClassmateInfo c;
    // The five lesson trees live in AppraisalDetail and the two classmate trees in ClassmateInfo.
    // A name that matches none of the six compared here ends at the performance tree, so a
    // misspelt name in the data tests the wrong tree.
    RadioOption *t = tree == QLatin1String("time")          ? &d.timeAssignRadioOption
                     : tree == QLatin1String("skill")       ? &d.skillRadioOption
                     : tree == QLatin1String("behavior")    ? &d.behaviorRadioOption
                     : tree == QLatin1String("requirement") ? &d.requirementRadioOption
                     : tree == QLatin1String("connection")  ? &d.connectionRadioOption
                     : tree == QLatin1String("condition")   ? &c.computerRadioOption
                                                            : &c.performanceRadioOption;
    for (const QString &code : codes)
        t->setSubValue(code);
    // The text is held outside the options, in requireComment, which the requirement tree reads
    // when it builds its answer. It has to be set before getReturnStr(); for the other trees it is
    // empty.
    d.requireComment.textContext = text;
    QCOMPARE(t->getReturnStr(), answer);
    QCOMPARE(t->isOver(), complete);
    // A reset clears every follow-up too.
    t->setDefault();
    QCOMPARE(t->getReturnStr(), QString());
    QVERIFY(!t->isOver());
    QVERIFY(d.requireComment.textContext.isEmpty());
    // Box 2 was ticked in the "distribution B, list order" row. Were it left ticked after a reset,
    // it would turn up in the next answer B.
    QVERIFY(!d.timeBadCheckOptions.getIsSelectOption(QStringLiteral("2")));
    QVERIFY(c.echoRadioOption.checkIsDefault());
}

// --- the stored rating read into the form state, headless

void TestRatings::storedRating_data()
{
    // "state" is what the form is opened with and "result" the stored rating as the service gives
    // it. "stateAfter" is the state once the stored rating has been read.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("classmates");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<QString>("editable"); // pages 1..5 as e/l
    QTest::addColumn<int>("stateAfter");
    // A rating of 0 means not rated, so this object counts as nothing stored although all three
    // members are there.
    const QByteArray none = "{\"consultantRating\":0,\"materialRating\":0,\"overallRating\":0}";
    const QByteArray consult =
        "{\"consultantRating\":9,\"speedRating\":2,\"distribution\":{\"value\":\"B\",\"subQuestion\":[{"
        "\"value\":\"2\"}]},\"materialRating\":0,\"overallRating\":0}";
    // A null compliment doesn't keep the comment page open: with the suggestion stored, the page
    // counts as written.
    const QByteArray all = "{\"consultantRating\":9,\"materialRating\":8,\"overallRating\":7,\"suggestion\":"
                           "\"x\",\"compliment\":null,\"classmateRating\":[{\"classmateClientSn\":\"1\","
                           "\"classmateCondition\":{\"value\":\"A\"}}]}";
    // The fourth letter is the classmate page, which is locked here because the class has no
    // classmates.
    QTest::newRow("open, nothing stored")
        << D::STATE_UN_OVER_WRITE << false << none << D::PAGE_SESSION << "eeele" << D::STATE_UN_OVER_WRITE;
    // The consultant page is stored and so locked, and the form starts at the first page that
    // still wants an answer, the lesson plan.
    QTest::newRow("open, consultant stored") << D::STATE_UN_OVER_WRITE << false << consult
                                             << D::PAGE_LESSON_PLAN << "leele" << D::STATE_UN_OVER_WRITE;
    // An empty classmate array leaves nothing to rate there, so that page is locked as well. No
    // suggestion or compliment is stored, which leaves the comment page as the only open one and
    // the one shown first.
    QTest::newRow("open, empty classmates")
        << D::STATE_UN_OVER_WRITE << true
        << QByteArray(
               "{\"consultantRating\":1,\"materialRating\":1,\"overallRating\":1,\"classmateRating\":[]}")
        << D::PAGE_COMMENT << "llllE" << D::STATE_UN_OVER_WRITE;
    // With every page locked the form starts at the session page. The state stays open all the
    // same, and so leaving is still not the quick exit.
    QTest::newRow("open, all stored stays open")
        << D::STATE_UN_OVER_WRITE << true << all << D::PAGE_SESSION << "lllll" << D::STATE_UN_OVER_WRITE;
    // Opened with an unknown state, the form settles it from the stored rating: everything stored
    // makes it STATE_WRITE_OVER.
    QTest::newRow("prompt, all stored")
        << D::STATE_UNKOWN << true << all << D::PAGE_SESSION << "lllll" << D::STATE_WRITE_OVER;
    // A closed class locks its pages even though nothing is stored, so a lock alone doesn't mean
    // that answers exist.
    QTest::newRow("closed, nothing") << D::STATE_UN_WRITE << false << none << D::PAGE_SESSION << "lllll"
                                     << D::STATE_UN_WRITE;
}

void TestRatings::storedRating()
{
    QFETCH(int, state);
    QFETCH(bool, classmates);
    QFETCH(QByteArray, result);
    QFETCH(int, firstPage);
    QFETCH(QString, editable);
    QFETCH(int, stateAfter);
    D d;
    // The order is the one used in encodings() too: the classmate flag, then the state, then the
    // stored answers, which are judged against both.
    d.isHaveClassmateRating = classmates;
    d.setAppraisalInfo(state);
    // On a locked page the stored object {"value":"B","subQuestion":[{"value":"2"}]} comes back as
    // the answer "B,2". The check further down covers only results that hold a distribution.
    d.checkWriteInfo(QJsonDocument::fromJson(result).object());
    QCOMPARE(d.getInitShowPage(), firstPage);
    QString got;
    // One letter for each page from the consultant's to the comment page, "e" for editable and "l"
    // for locked. The comparison ignores case, so "llllE" and "lllle" mean the same.
    for (int p = D::PAGE_CONSULT; p <= D::PAGE_COMMENT; ++p)
        got += d.getIsPageCanEdit(p) ? QLatin1Char('e') : QLatin1Char('l');
    QCOMPARE(got.toLower(), editable.toLower());
    QCOMPARE(d.state, stateAfter);
    // The session page counts as editable in every state, a closed class included, so it takes no
    // part in the string above.
    QVERIFY(d.getIsPageCanEdit(D::PAGE_SESSION));
    // Leaving without a question is possible in just two states: everything written, or closed
    // without a rating.
    QCOMPARE(d.isCanQuickExit(), stateAfter == D::STATE_WRITE_OVER || stateAfter == D::STATE_UN_WRITE);
    // Editable pages start empty even where answers are stored.
    if (got.at(0) == QLatin1Char('e'))
        QVERIFY(d.timeAssignRadioOption.checkIsDefault());
    else if (result.contains("distribution"))
        QCOMPARE(d.timeAssignRadioOption.getReturnStr(), QStringLiteral("B,2"));
    // Page order with and without classmates.
    QCOMPARE(d.getNextPage(D::PAGE_CONNECTION), classmates ? D::PAGE_CLASSMATE : D::PAGE_COMMENT);
    // The way back has to skip the classmate page under the same condition as the way forward, or
    // a class without classmates would land on an empty page.
    QCOMPARE(d.getPrePage(D::PAGE_COMMENT), classmates ? D::PAGE_CLASSMATE : D::PAGE_CONNECTION);
}

void TestRatings::encodings()
{
    // The stored requirement text comes back whole, bars included; the classmate condition's
    // follow-ups from the text as it was sent; the average to one place.
    D d;
    d.isHaveClassmateRating = true;
    d.setAppraisalInfo(D::STATE_WRITE_OVER);
    d.checkWriteInfo(
        QJsonDocument::fromJson(
            "{\"consultantAvgPoint\":4.25,\"requirement\":{\"value\":\"9\",\"desc\":\"10|a|b|\"},"
            "                             "
            "\"classmateRating\":[{\"classmateFullName\":\"Mia\",\"classmateClientSn\":\"8\","
            "                             "
            "\"classmateCondition\":{\"value\":\"B\",\"subQuestion\":[{\"value\":\"S2\"},{\"value\":\"S4\"}]}"
            ","
            "                             \"classmateConditionRating\":\",B,S2,S2C,S4,S4S,\","
            "                             \"classmatePerformance\":{\"value\":\"A\"}}]}")
            .object());
    // From "10|a|b|" only the leading "10|" and the last bar are taken off. Cutting at each bar
    // instead would lose the "b".
    QCOMPARE(d.requireComment.textContext, QStringLiteral("a|b"));
    // 4.25 goes up to 4.3, as a half is rounded away from zero.
    QCOMPARE(d.consulAveRating, 4.3);
    QCOMPARE(d.classmateInfo.size(), 1);
    // The subQuestion list names only S2 and S4. Their follow-ups S2C and S4S come from
    // classmateConditionRating, whose outer commas are dropped on reading.
    QCOMPARE(d.classmateInfo.at(0)->computerRadioOption.getReturnStr(), QStringLiteral("B,S2,S2C,S4,S4S"));
    // The data value: members in order, no blanks; a quote in a serial stays inside its text.
    d.classmateInfo.at(0)->sn = QStringLiteral("8\",\"x\":\"y");
    // The call borrows a plain pointer; classmateInfo keeps the ownership.
    const QString data = RatingApi::classmateData({d.classmateInfo.at(0).get()});
    // Each answer is wrapped in commas, ",A," for a plain A. The quotes in the serial are escaped,
    // so they can't end the JSON text early.
    QCOMPARE(data,
             QStringLiteral("[{\"ClassmateClientSn\":\"8\\\",\\\"x\\\":\\\"y\",\"ClassmateConditionRating\":"
                            "\",B,S2,S2C,S4,S4S,\",\"ClassmatePerformanceRating\":\",A,\"}]"));
    // Parsed again, the object still has three members: the serial's "x" has not become a fourth.
    QCOMPARE(QJsonDocument::fromJson(data.toUtf8()).array().at(0).toObject().size(), 3);
    // Commas are encoded as well, so an answer with its separators stays one parameter value.
    QCOMPARE(RatingApi::componentEncode(QStringLiteral("B,1,2,")), QStringLiteral("B%2C1%2C2%2C"));
    // The same set as JavaScript's encodeURIComponent: a space becomes %20 and not a plus, the
    // marks !~*'() stay, and é is encoded as its two UTF-8 bytes.
    QCOMPARE(RatingApi::componentEncode(QStringLiteral("a b!~*'()&é")),
             QStringLiteral("a%20b!~*'()%26%C3%A9"));
    // Six periods of 24 hours back, unpadded.
    QCOMPARE(D::getDateStrBeforeSixDay(QDateTime(QDate(2014, 3, 3), QTime(0, 30)).toMSecsSinceEpoch()),
             QStringLiteral("2014/2/25"));
    // The 7th less six days stays in March. The case before it crosses the end of February, which
    // has 28 days in 2014, and so comes to the 25th.
    QCOMPARE(D::getDateStrBeforeSixDay(QDateTime(QDate(2014, 3, 7), QTime(12, 0)).toMSecsSinceEpoch()),
             QStringLiteral("2014/3/1"));
    // A morning twelve o'clock is midnight; an afternoon one stays noon.
    QCOMPARE(D::classTimeLine(QString::fromUtf8("2014/3/5 上午 12:10:00"), 30),
             QStringLiteral("2014/3/5  00:10~00:40"));
    // The end is the start plus the length in minutes, carried into the hour: 12:30 and 45 minutes
    // give 13:15. Two blanks stand between date and time.
    QCOMPARE(D::classTimeLine(QString::fromUtf8("2014/3/5 下午 12:30:00"), 45),
             QStringLiteral("2014/3/5  12:30~13:15"));
}

void TestRatings::rowState_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("attended");
    QTest::addColumn<int>("complete");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("visual");
    // The last millisecond before ten o'clock on the day after the class; with the next line it
    // pins the closing time to the millisecond, the exact hour already being closed.
    const QDateTime before(QDate(2014, 3, 6), QTime(9, 59, 59, 999));
    const QDateTime at(QDate(2014, 3, 6), QTime(10, 0));
    // The date comes with a time part here and without one in the next rows; both have to give the
    // same day.
    QTest::newRow("open 0") << "2014-03-05T00:00:00" << 19 << 30 << true << 0 << before << "UnOverWrite";
    QTest::newRow("open 2") << "2014-03-05" << 19 << 30 << true << 2 << before << "UnOverWrite";
    // completeStatus 1 shows the class as rated even while rating is still open.
    QTest::newRow("open 1") << "2014-03-05" << 19 << 30 << true << 1 << before << "WriteOver";
    QTest::newRow("closed 0") << "2014-03-05" << 19 << 30 << true << 0 << at << "UnWrite";
    // completeStatus 2 depends on the time: still open for changes before ten o'clock, shown as
    // rated after it.
    QTest::newRow("closed 2") << "2014-03-05" << 19 << 30 << true << 2 << at << "WriteOver";
    QTest::newRow("not attended") << "2014-03-05" << 19 << 30 << false << 0 << before << "UnClass";
    // Almost 25 hours after the start the class is still open, so the limit is a time of day and
    // not 24 hours from the start.
    QTest::newRow("09:00, 25 h") << "2014-03-05" << 9 << 0 << true << 0
                                 << QDateTime(QDate(2014, 3, 6), QTime(9, 59)) << "UnOverWrite";
    // The class runs to midnight, but the limit counts from the day it began, which leaves the
    // member only the ten and a half hours after the start.
    QTest::newRow("23:30 closes at 10:00") << "2014-03-05" << 23 << 30 << true << 0 << at << "UnWrite";
}

void TestRatings::rowState()
{
    QFETCH(QString, date);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, attended);
    QFETCH(int, complete);
    QFETCH(QDateTime, now);
    QFETCH(QString, visual);
    auto info = std::make_shared<AppraisalInfo>(
        AppraisalInfo::fromRecord(QJsonObject{{QStringLiteral("attendDate"), date},
                                              {QStringLiteral("attendSestime"), hour},
                                              {QStringLiteral("attendSesMinutes"), minute},
                                              {QStringLiteral("period"), 30},
                                              {QStringLiteral("isAttend"), attended},
                                              {QStringLiteral("completeStatus"), complete},
                                              {QStringLiteral("classType"), QStringLiteral("1to1")}}));
    // The time is handed in, so the rows don't depend on the clock of the machine that runs them.
    info->checkIsOverWriteTime(now.toMSecsSinceEpoch());
    // The text lookup gives each key back as its own text, so the row can be built without an
    // application or its text bundle.
    AppraisalItem item([](const QString &k) { return k; }, nullptr);
    item.setData(info);
    QCOMPARE(item.visualState(), visual);
    QCOMPARE(item.imageBtnCheck->property("visualState").toString(), visual);
    // The list's date is padded with zeros, unlike the start date sent in the list request.
    QCOMPARE(info->courseDate, QStringLiteral("2014/03/05"));
    if (hour == 19)
        QCOMPARE(info->getAppraisalTimeDisplayStr(), QStringLiteral("2014/03/05 19:30~20:0"));
}

// --- against the local service

void TestRatings::listFromService()
{
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    RatingListPage *list = app->ratings().listPage();
    // Nine rows are loaded; the table below compares eight of them by title.
    QCOMPARE(list->appraisalItemList().size(), 9);
    const struct
    {
        const char *title;
        // The state name does double duty: it is compared with visualState() and is also the
        // ending of the text key, so "UnClass" leads to "lblStateUnClass".
        const char *visual;
    } rows[] = {{"Ordering at a Restaurant", "UnOverWrite"},
                {"Travel Plans", "UnOverWrite"},
                {"Small Talk", "WriteOver"},
                {"Job Interviews", "UnWrite"},
                {"At the Airport", "WriteOver"},
                {"Weekend Stories", "UnClass"},
                {"City Life", "UnOverWrite"},
                {"Shopping", "WriteOver"}};
    for (const auto &r : rows) {
        AppraisalItem *i = row(*app, QString::fromLatin1(r.title));
        QVERIFY2(i, r.title);
        QCOMPARE(i->visualState(), QString::fromLatin1(r.visual));
        QCOMPARE(i->imageBtnCheck->text(),
                 app->bundleText(QStringLiteral("lblState") + QString::fromLatin1(r.visual)));
    }
    AppraisalItem *a = row(*app, QStringLiteral("Ordering at a Restaurant"));
    QVERIFY(a->labelTextDate->text().contains(app->bundleText(QStringLiteral("lblClassType1to1"))));
    QCOMPARE(a->labelTextConsultant->text(), QStringLiteral("Anna Berg"));
    // The request as the service received it: the member's serial, one page of 100 and the date
    // six days back with its bars as they are.
    const QJsonArray sent = sentTo(QStringLiteral("ClassList"));
    QCOMPARE(sent.size(), 1);
    // The raw text is compared rather than decoded fields, because order and encoding of the
    // parameters are part of what is checked.
    const QString raw = sent.at(0).toObject().value(QStringLiteral("raw")).toString();
    const QString date = D::getDateStrBeforeSixDay(QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(raw, QStringLiteral("clientSn=30001&pageSize=100&pageIndex=1&startDate=") + date);
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("reason")).toString(), QString());
    // Not attended: the dialog, nothing opens.
    tap(row(*app, QStringLiteral("Weekend Stories"))->imageBtnCheck);
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsUnClass")));
    pressDialog(*app, "btnCloseCusDialog");
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_LIST);
    // A list fault: no rows, no note, the spinner off.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=ClassList&kind=500"));
    // Goes to the page directly, since openList() would wait for rows or note and the point here
    // is that neither appears.
    app->gotoMobilePage(K::MOBILE_PAGE_APPRAISAL_LIST);
    QTRY_VERIFY(!app->ui.pnlSpinner->isVisible());
    QVERIFY(!list->appraisalList->isVisible());
    QVERIFY(!list->noAppraisalArea->isVisible());
}

void TestRatings::starChangesEveryRowOfConsultant()
{
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    AppraisalItem *a = row(*app, QStringLiteral("Ordering at a Restaurant"));
    // The star has to be off at first, or the tap would take it away instead of setting it.
    QVERIFY(!a->imgFavorite->property("favorite").toBool());
    tap(a->imgFavorite);
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTxtAddFavoriteConsul")));
    // One tap on one row has to mark the other rows of the same consultant too. The "Small Talk"
    // row, checked next, is the counterexample that must stay as it was.
    for (const char *t : {"Ordering at a Restaurant", "Job Interviews", "Shopping"})
        QVERIFY2(row(*app, QString::fromLatin1(t))->imgFavorite->property("favorite").toBool(), t);
    QVERIFY(!row(*app, QStringLiteral("Small Talk"))->imgFavorite->property("favorite").toBool());
    pressDialog(*app, "btnCloseCusDialog");
    const QJsonArray sent = sentTo(QStringLiteral("SetFavoriteConsultant"));
    QCOMPARE(sent.size(), 1);
    // The request names the consultant and not the class, which is why one request is enough for
    // all three rows. setType=1 is sent for setting the star.
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("raw")).toString(),
             QStringLiteral("clientSn=30001&consultantSn=80001&setType=1"));
    // The service keeps it: a fresh list shows the star.
    QVERIFY(openList(*app));
    // This list has been fetched anew, so the star can only come from what the service stored.
    QVERIFY(row(*app, QStringLiteral("Job Interviews"))->imgFavorite->property("favorite").toBool());
    // A fault changes no star.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=SetFavoriteConsultant&kind=garbled"));
    tap(row(*app, QStringLiteral("Job Interviews"))->imgFavorite);
    QTRY_VERIFY(!app->ui.pnlSpinner->isVisible());
    // The star was on before the tap, so a page that switched it off without waiting for a good
    // reply would fail here.
    QVERIFY(row(*app, QStringLiteral("Job Interviews"))->imgFavorite->property("favorite").toBool());
}

void TestRatings::openEachState_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("firstPage");
    // Six tabs for a class with classmates, five without, as the classmate page has no tab then.
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("askOnExit");
    QTest::newRow("open, nothing stored") << "Ordering at a Restaurant" << D::PAGE_SESSION << 5 << true;
    QTest::newRow("open, consultant stored") << "Travel Plans" << D::PAGE_LESSON_PLAN << 6 << true;
    QTest::newRow("rated") << "Small Talk" << D::PAGE_SESSION << 5 << false;
    QTest::newRow("closed") << "Job Interviews" << D::PAGE_SESSION << 5 << false;
    QTest::newRow("closed group rated") << "At the Airport" << D::PAGE_SESSION << 6 << false;
}

void TestRatings::openEachState()
{
    QFETCH(QString, title);
    QFETCH(int, firstPage);
    QFETCH(int, tabs);
    QFETCH(bool, askOnExit);
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    QVERIFY(openForm(*app, title));
    AppraisalDetailUI *form = app->ratings().form();
    QCOMPARE(form->currentPage(), firstPage);
    QCOMPARE(form->optionList->options().size(), tabs);
    // Only the open page's tab is marked; tapping another changes nothing.
    for (const TextListOption &o : form->optionList->options()) {
        QCOMPARE(o.isSelected, o.index == firstPage);
        // The open page's tab in the brand red, the others dark grey.
        const QImage shot = form->optionList->tab(o.index)->grab().toImage();
        // The mask drops the alpha byte, so only red, green and blue are compared. The pixel at
        // (1, 1) lies in the tab's corner, clear of its centred text.
        QCOMPARE(shot.pixelColor(1, 1).rgb() & 0xFFFFFF, o.isSelected ? 0xAB0303u : 0x414141u);
    }
    // The tabs only show where the member is. The page changes through the buttons on the pages or
    // through select().
    tap(form->optionList->tab(D::PAGE_COMMENT));
    QCOMPARE(form->currentPage(), firstPage);
    QCOMPARE(app->ratings().detail.lessonName, title);
    if (!askOnExit) {
        // Closed: every page locked with "Next"; stored answers shown.
        tap(form->briefPage->sendButton());
        QCOMPARE(form->currentPage(), D::PAGE_CONSULT);
        QVERIFY(!form->consultPage->hsConsultant->isEnabled());
        QCOMPARE(form->consultPage->sendButton()->text(), app->bundleText(QStringLiteral("lblBtnNext")));
        tap(form->consultPage->sendButton());
        QCOMPARE(form->currentPage(), D::PAGE_LESSON_PLAN);
        // "Job Interviews" closed without a rating, so there are no stored answers to compare.
        if (title != QLatin1String("Job Interviews")) {
            QCOMPARE(form->lessonPlanPage->textRequireInput->text(), QStringLiteral("more a|b practice"));
            QVERIFY(form->lessonPlanPage->require.buttons.at(3)->isChecked());
            // The consultant page is no longer the current one, so isVisible() would be false for
            // everything on it. isVisibleTo(page) asks whether the label would show if the page
            // did.
            QVERIFY(form->consultPage->labelRatingConsul->isVisibleTo(form->consultPage));
            // Stored texts are shown as they are, markup included; no send button.
            form->select(D::PAGE_COMMENT);
            QCOMPARE(form->commentPage->textSuggestion->toPlainText(),
                     QStringLiteral("<b>More</b> role play & less reading"));
            QVERIFY(!form->commentPage->textSuggestion->isEnabled());
            QVERIFY(form->commentPage->checkCallout->isChecked());
            QVERIFY(!form->commentPage->sendButton()->isVisibleTo(form->commentPage));
            // With the send button hidden, its gap has to go too, or the back button would stand
            // off centre.
            QCOMPARE(form->commentPage->commentSpacer->width(), 0);
        }
    }
    tap(app->ui.btnGoBack);
    if (askOnExit) {
        QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsExitAppraisal")));
        // In this dialog "No" stays on the form and "Yes" leaves it, the reverse of the dialog for
        // leaving an edited page.
        pressDialog(*app, "btnNoCusDialog"); // keep rating
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_DETAIL);
        tap(app->ui.btnGoBack);
        QTRY_VERIFY(openDialog(*app));
        pressDialog(*app, "btnYesCusDialog");
    }
    // For a rated or closed class no dialog comes between: the single tap on the back button leads
    // straight here.
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_LIST);
}

void TestRatings::consultantPageSent()
{
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    QVERIFY(openForm(*app, QStringLiteral("Ordering at a Restaurant")));
    AppraisalDetailUI *form = app->ratings().form();
    tap(form->briefPage->sendButton());
    ConsultantPage *p = form->consultPage;
    // 9 is the slider's starting value on an unanswered page, and it is sent as it stands when the
    // member doesn't move it.
    QCOMPARE(p->hsConsultant->value(), 9);
    QCOMPARE(p->sendButton()->text(), app->bundleText(QStringLiteral("lblBtnSend")));
    tap(p->speed.buttons.at(1));
    tap(p->timeAssign.buttons.at(2));
    QVERIFY(p->timeBad.rows.at(0)->isVisible());
    // Ticked third before first: the answer keeps the list's order.
    tap(p->timeBad.boxes.at(2));
    tap(p->timeBad.boxes.at(0));
    tap(p->skill.buttons.at(0));
    tap(p->attitude.buttons.at(2));
    // Choice C opens the list of bad points and leaves the list of good points hidden; the two
    // belong to different answers of the same question.
    QVERIFY(p->attitudeBad.rows.at(0)->isVisible());
    QVERIFY(!p->attitudeGood.rows.at(0)->isVisible());
    tap(p->attitudeBad.boxes.at(0));
    tap(p->sendButton());
    QTRY_COMPARE(form->currentPage(), D::PAGE_LESSON_PLAN);
    const QJsonArray sent = sentTo(QStringLiteral("SetConsultantRating"));
    QCOMPARE(sent.size(), 1);
    // Slider and speed go out as plain numbers. Each tree's answer gets a closing comma and is
    // then encoded: "B,1,2" is sent as "B,1,2,", which reads B%2C1%2C2%2C.
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("raw")).toString(),
             QStringLiteral("clientSn=30001&sessionSn=9000000001&ConsultantRating=9&SpeedRating=2"
                            "&DistributionRating=B%2C1%2C2%2C&SkillRating=3%2C&BehaviorRating=C%2C2%2C"));
    // Back from the next page: the page just sent, locked with what was sent.
    tap(form->lessonPlanPage->backButton());
    QCOMPARE(form->currentPage(), D::PAGE_CONSULT);
    QVERIFY(!p->hsConsultant->isEnabled());
    // The locked slider: at half opacity, its track in place along the whole slider, the
    // disabled thumb.
    const HSliderSkinBase *skin = p->hsConsultant->findChild<HSliderSkinBase *>();
    // The skin is a child object that paints the slider, so the look of the locked state is read
    // from it and not from the QSlider.
    QVERIFY(skin);
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(p->hsConsultant->graphicsEffect());
    QVERIFY(fade);
    QCOMPARE(fade->opacity(), 0.5);
    QCOMPARE(skin->trackRect().width(), p->hsConsultant->width());
    QCOMPARE(skin->thumbIcon(), QStringLiteral("assets/hslider_disabled.png"));
    QVERIFY(p->timeBad.boxes.at(0)->isChecked() && p->timeBad.boxes.at(2)->isChecked());
    QCOMPARE(p->sendButton()->text(), app->bundleText(QStringLiteral("lblBtnNext")));
    // Opened again, the page stays locked: the service kept it.
    app->gotoMobilePage(K::MOBILE_PAGE_APPRAISAL_LIST);
    QTRY_VERIFY(!app->ui.pnlSpinner->isVisible());
    QVERIFY(openForm(*app, QStringLiteral("Ordering at a Restaurant")));
    // The form now starts at the lesson plan instead of the session page, which shows that the
    // consultant page was read back as stored.
    QCOMPARE(form->currentPage(), D::PAGE_LESSON_PLAN);
}

void TestRatings::incompleteAndEditedFlag()
{
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    QVERIFY(openForm(*app, QStringLiteral("Travel Plans")));
    AppraisalDetailUI *form = app->ratings().form();
    MaterialPage *m = form->lessonPlanPage;
    // Filling the page is no edit: back goes at once.
    tap(m->backButton());
    QCOMPARE(form->currentPage(), D::PAGE_CONSULT);
    tap(form->consultPage->sendButton()); // locked: next
    QCOMPARE(form->currentPage(), D::PAGE_LESSON_PLAN);
    tap(m->require.buttons.at(3));
    QVERIFY(m->textRequireInput->isEnabled());
    // The tap on a choice sets the edited flag. The earlier step back without a question shows
    // that filling the page from stored data must not set it.
    QVERIFY(form->isHaveEdit);
    tap(m->sendButton());
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsPageUnWriteOver")));
    pressDialog(*app, "btnCloseCusDialog");
    // The check for completeness comes before any request: the difficulty is not chosen and the
    // text of option 9 is empty.
    QVERIFY(sentTo(QStringLiteral("SetMaterialRating")).isEmpty());
    QVERIFY(m->require.buttons.at(3)->isChecked());
    // The edited page asks before going back; the first answer keeps the input.
    tap(m->backButton());
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsPageUnWriteOver")));
    // "Yes" means going on with the page here, so the input stays; "No", used further down, leaves
    // the page and drops it.
    pressDialog(*app, "btnYesCusDialog");
    QCOMPARE(form->currentPage(), D::PAGE_LESSON_PLAN);
    QVERIFY(m->require.buttons.at(3)->isChecked());
    tap(m->difficult.buttons.at(0));
    m->textRequireInput->setText(QStringLiteral("a|b & c"));
    tap(m->sendButton());
    QTRY_COMPARE(form->currentPage(), D::PAGE_CONNECTION);
    const QJsonArray sent = sentTo(QStringLiteral("SetMaterialRating"));
    QCOMPARE(sent.size(), 1);
    // The requirement answer ends with its bar and gets no closing comma, unlike the tree answers
    // of the consultant page. Decoded it reads 9,10|a|b & c|, with the ampersand encoded so that
    // it can't start a new parameter.
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("raw")).toString(),
             QStringLiteral("clientSn=30001&sessionSn=9000000002&MaterialRating=9&DifficultyRating=1"
                            "&RequirementRating=9%2C10%7Ca%7Cb%20%26%20c%7C"));
    // The second answer goes back and drops the input.
    ConnectionPage *c = form->connectionPage;
    tap(c->connectChoice.buttons.at(2));
    QVERIFY(c->connectBad.boxes.at(5)->isVisible()); // a class with classmates
    tap(c->backButton());
    QTRY_VERIFY(openDialog(*app));
    pressDialog(*app, "btnNoCusDialog");
    QCOMPARE(form->currentPage(), D::PAGE_LESSON_PLAN);
    // The page was sent a moment ago, so going back to it shows it locked and with the text that
    // went out.
    QVERIFY(!m->hsMaterial->isEnabled());
    QCOMPARE(m->textRequireInput->text(), QStringLiteral("a|b & c"));
    tap(m->sendButton());
    // A position below zero means no choice: the dropped input must not return when the page is
    // shown again.
    QVERIFY(c->connectChoice.position() < 0);
}

void TestRatings::refusedAndFaultedSubmitsStayEditable_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("dialogKey");
    // No fault is switched on for this row: the service refuses the rating of this class by
    // itself.
    QTest::newRow("refused code") << "Health & Fitness"
                                  << ""
                                  << "lblTipsRatingRefused";
    QTest::newRow("500") << "Ordering at a Restaurant"
                         << "500"
                         << "lblTipsNoNetwork";
    // An empty reply is treated like a refusal and not like a lost connection, so its dialog
    // differs from the one for status 500.
    QTest::newRow("blank") << "Ordering at a Restaurant"
                           << "blank"
                           << "lblTipsRatingRefused";
}

void TestRatings::refusedAndFaultedSubmitsStayEditable()
{
    QFETCH(QString, title);
    QFETCH(QString, fault);
    QFETCH(QString, dialogKey);
    auto app = signedIn();
    QVERIFY(app);
    // The fault is tied to the one endpoint, so list and form still load normally and only the
    // submit meets it.
    if (!fault.isEmpty())
        serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=SetConsultantRating&kind=") + fault);
    QVERIFY(openList(*app));
    QVERIFY(openForm(*app, title));
    AppraisalDetailUI *form = app->ratings().form();
    tap(form->briefPage->sendButton());
    ConsultantPage *p = form->consultPage;
    // The shortest complete page: each of these choices stands without a follow-up, so the send
    // button gets past the completeness check.
    tap(p->speed.buttons.at(0));
    tap(p->timeAssign.buttons.at(0));
    tap(p->skill.buttons.at(0));
    tap(p->attitude.buttons.at(1));
    tap(p->sendButton());
    QTRY_COMPARE(dialogText(*app), app->bundleText(dialogKey));
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    pressDialog(*app, "btnCloseCusDialog");
    QCOMPARE(form->currentPage(), D::PAGE_CONSULT);
    QVERIFY(p->hsConsultant->isEnabled());
    // No effect object may remain: the half opacity belongs to a locked slider, and a failed
    // submit must leave the page as it was before sending.
    QVERIFY(!p->hsConsultant->graphicsEffect());
    QCOMPARE(p->hsConsultant->findChild<HSliderSkinBase *>()->thumbIcon(), QStringLiteral("assets/hslider.png"));
    QVERIFY(p->speed.buttons.at(0)->isChecked());
    QVERIFY(app->ratings().detail.getIsPageCanEdit(D::PAGE_CONSULT));
    // Exactly one request, so a failed submit is not repeated by itself; sending again is up to
    // the member.
    QCOMPARE(sentTo(QStringLiteral("SetConsultantRating")).size(), 1);
}

void TestRatings::connectionPageSent()
{
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    QVERIFY(openForm(*app, QStringLiteral("Ordering at a Restaurant")));
    AppraisalDetailUI *form = app->ratings().form();
    // Jumps over the pages before it. That works because each page is sent on its own and needs no
    // answers from the others.
    form->select(D::PAGE_CONNECTION);
    ConnectionPage *c = form->connectionPage;
    c->hsConnection->setValue(4);
    tap(c->connectChoice.buttons.at(2));
    QVERIFY(c->connectBad.rows.at(0)->isVisible());
    // No classmates: the sixth problem is not offered.
    QVERIFY(!c->connectBad.boxes.at(5)->isVisible());
    tap(c->sendButton());
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsPageUnWriteOver")));
    pressDialog(*app, "btnCloseCusDialog");
    c->connectBad.boxes.at(3)->click(); // "1"
    c->connectBad.boxes.at(1)->click(); // "5"
    tap(c->sendButton());
    // Without classmates the comment page follows.
    QTRY_COMPARE(form->currentPage(), D::PAGE_COMMENT);
    const QJsonArray sent = sentTo(QStringLiteral("SetConnectionRating"));
    QCOMPARE(sent.size(), 1);
    // The boxes were clicked "1" first and then "5", and the answer has 5 before 1, in list order.
    // The slider's 4 goes out as OverallRating.
    QCOMPARE(
        sent.at(0).toObject().value(QStringLiteral("raw")).toString(),
        QStringLiteral("clientSn=30001&sessionSn=9000000001&OverallRating=4&ConnectionRating=B%2C5%2C1%2C"));
    tap(form->commentPage->backButton());
    QCOMPARE(form->currentPage(), D::PAGE_CONNECTION);
    QCOMPARE(c->titleConnection->text(),
             app->bundleText(QStringLiteral("lblOptionConnectRating")) + QLatin1Char(':'));
    QCOMPARE(c->labelRatingConnection->text(), QStringLiteral("4"));
}

void TestRatings::storedRatingFaults()
{
    auto app = signedIn();
    QVERIFY(app);
    // An empty list shows the note.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=ClassList&kind=empty"));
    QVERIFY(openList(*app));
    QVERIFY(app->ratings().listPage()->noAppraisalArea->isVisible());
    QVERIFY(!app->ratings().listPage()->appraisalList->isVisible());
    // Takes the fault away again, so that the list has rows to tap.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=ClassList&kind=none"));
    QVERIFY(openList(*app));
    // A refused stored rating leaves the form loading; the exit question still comes.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=GetClassRating&kind=refuse"));
    // openForm() would wait in vain here, as the form never leaves "loading".
    tap(row(*app, QStringLiteral("Ordering at a Restaurant"))->imageBtnCheck);
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_DETAIL);
    // The spinner has to go even though the form stays unfilled, or the member could not reach the
    // back button.
    QTRY_VERIFY(!app->ui.pnlSpinner->isVisible());
    QCOMPARE(app->ratings().form()->viewState(), QStringLiteral("loading"));
    tap(app->ui.btnGoBack);
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsExitAppraisal")));
    pressDialog(*app, "btnYesCusDialog");
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_LIST);
    QTRY_VERIFY(!app->ui.pnlSpinner->isVisible());
    // A failed one offers the member area.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=GetClassRating&kind=500"));
    tap(row(*app, QStringLiteral("Ordering at a Restaurant"))->imageBtnCheck);
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsNoNetwork")));
    pressDialog(*app, "btnCloseCusDialog");
    // A failed request leads to the member area and not back to the list, unlike the refused one
    // above.
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
}

void TestRatings::lateStoredRating_data()
{
    QTest::addColumn<QString>("mode");
    // The rows share one slow reply and differ in what happens during the wait: nothing, a
    // deadline that runs out first, or the member opening a different class.
    QTest::newRow("slow") << "slow";
    QTest::newRow("slow past the deadline") << "deadline";
    QTest::newRow("slow, then another class opened") << "another";
}

void TestRatings::lateStoredRating()
{
    QFETCH(QString, mode);
    // The deadline is a static value shared by the whole program. The destructor puts it back on
    // every way out, also when a failed check returns early, so later tests don't run with one
    // second.
    struct RestoreDeadline
    {
        ~RestoreDeadline() { HttpService::deadlineMs = HttpService::DeadlineMs; }
    } restore;
    if (mode == QLatin1String("deadline"))
        HttpService::deadlineMs = 1000;
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    // Attached before the row is tapped, so it counts every reply from the first request on; the
    // cases below rest on that count.
    QSignalSpy replies(app->getAppraisalDetailService, &RequestObject::result);
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=GetClassRating&kind=slow"));
    // "Travel Plans" has its consultant page stored: it opens on the material page.
    tap(row(*app, QStringLiteral("Travel Plans"))->imageBtnCheck);
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_DETAIL);
    AppraisalDetailUI *form = app->ratings().form();
    QVERIFY(app->ui.pnlSpinner->isVisible());
    QCOMPARE(form->viewState(), QStringLiteral("loading"));
    if (mode == QLatin1String("slow")) {
        // The spinner stays until the reply, then the page shows it.
        QVERIFY(replies.wait(10000));
        QTRY_VERIFY(!app->ui.pnlSpinner->isVisible());
        QCOMPARE(form->currentPage(), D::PAGE_LESSON_PLAN);
        QCOMPARE(form->optionList->options().size(), 6);
        return;
    }
    if (mode == QLatin1String("deadline")) {
        QTRY_COMPARE_WITH_TIMEOUT(dialogText(*app), app->bundleText(QStringLiteral("lblTipsNoNetwork")), 10000);
        // A request that ran out of time must give no result, or the form would be filled behind
        // the dialog.
        QCOMPARE(replies.size(), 0);
        pressDialog(*app, "btnCloseCusDialog");
        QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
        return;
    }
    // The member leaves before the reply and opens another class; the first class's late reply
    // changes nothing of the second's form.
    tap(app->ui.btnGoBack);
    QTRY_VERIFY(openDialog(*app));
    pressDialog(*app, "btnYesCusDialog");
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_LIST);
    QTRY_VERIFY(!app->ui.pnlSpinner->isVisible());
    // Cleared while the first reply is still under way, so the second class's answer overtakes it.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=GetClassRating&kind=none"));
    QVERIFY(openForm(*app, QStringLiteral("Ordering at a Restaurant")));
    QCOMPARE(form->currentPage(), D::PAGE_SESSION);
    // Waits until both replies have arrived. Only then do the checks below show that the late one
    // was ignored; before that they would pass simply because it had not come yet.
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, 10000);
    QCOMPARE(form->currentPage(), D::PAGE_SESSION);
    QCOMPARE(form->briefPage->lLessonName->text(), QStringLiteral("Ordering at a Restaurant"));
    // "Travel Plans" would bring six tabs, and its stored consultant page would lock the slider
    // checked below, so either would show the late reply leaking in.
    QCOMPARE(form->optionList->options().size(), 5);
    tap(form->briefPage->sendButton());
    QCOMPARE(form->currentPage(), D::PAGE_CONSULT);
    QVERIFY(form->consultPage->hsConsultant->isEnabled());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
}

void TestRatings::sixClassmatesSent()
{
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    QVERIFY(openForm(*app, QStringLiteral("City Life")));
    AppraisalDetailUI *form = app->ratings().form();
    form->select(D::PAGE_CLASSMATE);
    ClassmatePage *page = form->classmatePage;
    QCOMPARE(app->ratings().detail.classmateInfo.size(), 6);
    // At least six: the page may hold more panels than the class has classmates.
    QVERIFY(page->panelCount() >= 6);
    // The first classmate gets the answers that need follow-ups, the other five the ones that are
    // complete by themselves.
    for (int i = 0; i < 6; ++i) {
        ClassmateDetailUI *p = page->panel(i);
        QVERIFY(p->isVisible());
        QCOMPARE(p->lClassmateName->text().endsWith(QLatin1Char(':')), true);
        // The lower panels lie past the offscreen screen's height, where a synthesized tap
        // finds no widget: the buttons are pressed as a keyboard user would.
        p->conditionChoice.buttons.at(i == 0 ? 2 : 0)->click();
        p->situation.buttons.at(i == 0 ? 2 : 1)->click();
    }
    ClassmateDetailUI *first = page->panel(0);
    first->problemBoxes.at(0)->click();
    QVERIFY(first->followUps.at(0).buttons.at(0)->isVisible());
    // A problem without its follow-up, and the sixth classmate unanswered, are incomplete.
    tap(page->sendButton());
    // The first panel is what holds the page back: its problem has no follow-up yet and its
    // performance B has no weak point.
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsPageUnWriteOver")));
    pressDialog(*app, "btnCloseCusDialog");
    first->followUps.at(0).buttons.at(0)->click();
    first->weakPoints.boxes.at(1)->click(); // P7
    // P7 was clicked first and its box stands first, yet the answer checked below has P3 before
    // P7: the order comes from the option tree and not from the boxes.
    first->weakPoints.boxes.at(2)->click(); // P3
    tap(page->sendButton());
    QTRY_COMPARE(form->currentPage(), D::PAGE_COMMENT);
    const QJsonArray sent = sentTo(QStringLiteral("SetClassmateRating"));
    QCOMPARE(sent.size(), 1);
    const QJsonObject r = sent.at(0).toObject();
    QCOMPARE(r.value(QStringLiteral("reason")).toString(), QString());
    QString data;
    // Takes the "data" field in its decoded form, so that the JSON itself can be compared; the
    // encoding is checked apart from it on the raw text.
    for (const QJsonValue &f : r.value(QStringLiteral("fields")).toArray())
        if (f.toObject().value(QStringLiteral("name")).toString() == QLatin1String("data"))
            data = f.toObject().value(QStringLiteral("value")).toString();
    // Only the first two classmates are spelt out, one with follow-ups and one without. The count
    // that follows covers the other four.
    QVERIFY(data.startsWith(
        QStringLiteral("[{\"ClassmateClientSn\":\"40001\",\"ClassmateConditionRating\":\",B,S2,S2C,\","
                       "\"ClassmatePerformanceRating\":\",B,P3,P7,\"},{\"ClassmateClientSn\":\"40002\","
                       "\"ClassmateConditionRating\":\",S1,\",\"ClassmatePerformanceRating\":\",A,\"}")));
    QCOMPARE(QJsonDocument::fromJson(data.toUtf8()).array().size(), 6);
    // Brackets, braces, quotes, colons and commas all have to be percent-encoded for the JSON to
    // pass as one parameter value.
    QVERIFY(r.value(QStringLiteral("raw"))
                .toString()
                .contains(QStringLiteral("&data=%5B%7B%22ClassmateClientSn%22%3A%2240001%22%2C")));
    // Back: the six panels locked with what was sent.
    tap(form->commentPage->backButton());
    QCOMPARE(form->currentPage(), D::PAGE_CLASSMATE);
    QVERIFY(!first->conditionChoice.buttons.at(2)->isEnabled());
    QVERIFY(first->conditionChoice.buttons.at(2)->isChecked());
    QVERIFY(first->weakPoints.boxes.at(1)->isChecked());
    QVERIFY(page->panel(5)->situation.buttons.at(1)->isChecked());
}

void TestRatings::commentPageFinishes()
{
    auto app = signedIn();
    QVERIFY(app);
    QVERIFY(openList(*app));
    QVERIFY(openForm(*app, QStringLiteral("Ordering at a Restaurant")));
    AppraisalDetailUI *form = app->ratings().form();
    form->select(D::PAGE_COMMENT);
    CommentPage *c = form->commentPage;
    // The send button and its gap at their widths beside the back button.
    QCOMPARE(c->sendButton()->width(), RatingUi::px(160));
    // The counterpart of the locked page, where the same gap has width 0 because there is no send
    // button.
    QCOMPARE(c->commentSpacer->width(), RatingUi::px(100));
    const QWidget *back = c->findChild<QWidget *>(QStringLiteral("lastStepCommentOption"));
    // The layout must not squeeze the back button below the width its text needs.
    QVERIFY(back->width() >= back->minimumSizeHint().width());
    c->textSuggestion->setPlainText(QStringLiteral("<b>slower</b> & clearer"));
    QVERIFY(form->isHaveEdit);
    // Cancel: texts usable again, nothing sent.
    tap(c->sendButton());
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipSend")));
    // The texts are locked while the question is open, so what the member confirms is what gets
    // sent.
    QVERIFY(!c->textSuggestion->isEnabled());
    pressDialog(*app, "btnNoCusDialog");
    QVERIFY(c->textSuggestion->isEnabled());
    QVERIFY(sentTo(QStringLiteral("SetSessionRating")).isEmpty());
    // A fault: the texts again, with what was typed.
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=SetSessionRating&kind=500"));
    tap(c->sendButton());
    QTRY_VERIFY(openDialog(*app));
    pressDialog(*app, "btnYesCusDialog");
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsNoNetwork")));
    pressDialog(*app, "btnCloseCusDialog");
    QVERIFY(c->textSuggestion->isEnabled());
    QCOMPARE(c->textSuggestion->toPlainText(), QStringLiteral("<b>slower</b> & clearer"));
    serviceGet(QStringLiteral("/_test/ratings/fault?endpoint=SetSessionRating&kind=none"));
    tap(c->sendButton());
    // The question comes again for each attempt; an earlier "Yes" that ended in a fault doesn't
    // count for the next one.
    QTRY_VERIFY(openDialog(*app));
    pressDialog(*app, "btnYesCusDialog");
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsAllPageWrite")));
    pressDialog(*app, "btnCloseCusDialog");
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_LIST);
    const QJsonArray sent = sentTo(QStringLiteral("SetSessionRating"));
    // The last request is the one that counts, since the service also records the attempt it
    // answered with a fault. The markup goes out as typed, and the unused compliment is sent as an
    // empty parameter.
    QCOMPARE(sent.last().toObject().value(QStringLiteral("raw")).toString(),
             QStringLiteral(
                 "clientSn=30001&sessionSn=9000000001&Suggestion=%3Cb%3Eslower%3C%2Fb%3E%20%26%20clearer"
                 "&Compliment=&IsContactClient=false"));
}

void TestRatings::promptOpensFormOfClassLeft()
{
    auto app = signedIn();
    QVERIFY(app);
    // Class entry as the enter-session reply hands it over.
    const QJsonObject info{{QStringLiteral("startTime"), QString::fromUtf8("2026/12/26 上午 12:10:00")},
                           {QStringLiteral("maxMember"), 2},
                           {QStringLiteral("materialTitle"), QStringLiteral("Night Owls")},
                           {QStringLiteral("consultantName"), QStringLiteral("Anna Berg")},
                           {QStringLiteral("duration"), 30},
                           {QStringLiteral("ratingRecount"), 1}};
    app->ratings().captureClassEntry(info, QStringLiteral("7700000001"), QStringLiteral("30001"));
    // "上午 12:10" is ten past midnight, so the class runs from 00:10 to 00:40.
    QCOMPARE(app->ratings().detail.startTime, QStringLiteral("2026/12/26  00:10~00:40"));
    // Right after class entry the prompt is held back and becomes possible only a little later,
    // which is why the next line waits instead of checking once.
    QVERIFY(!app->ratings().canShowTips());
    QTRY_VERIFY(app->ratings().canShowTips());
    QVERIFY(app->ratings().detail.checkIsNeedTipsWrite());
    // A recording is never a class to rate.
    app->isPlayback = true;
    QVERIFY(!app->ratings().canShowTips());
    app->isPlayback = false;
    // The prompt belongs to leaving the classroom, so the test puts the application on that page
    // before it goes back.
    app->curMobilePage = K::MOBILE_PAGE_KAVANT;
    app->backToMobilePage();
    QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblTipsWriteRating")));
    // Showing the prompt already uses it up, before any button is pressed, so a member who says no
    // is not asked again for this class.
    QVERIFY(!app->ratings().detail.checkIsNeedTipsWrite());
    pressDialog(*app, "btnYesCusDialog");
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_DETAIL);
    QTRY_VERIFY(app->ratings().form()->viewState() != QLatin1String("loading"));
    AppraisalDetailUI *form = app->ratings().form();
    QCOMPARE(form->briefPage->lLessonName->text(), QStringLiteral("Night Owls"));
    QCOMPARE(form->optionList->options().size(), 6);
    const QJsonArray sent = sentTo(QStringLiteral("GetClassRating"));
    // The session serial is the one given at class entry: the form was opened without the list, so
    // nothing else could supply it.
    QCOMPARE(sent.last().toObject().value(QStringLiteral("raw")).toString(),
             QStringLiteral("clientSn=30001&sessionSn=7700000001"));
    // The same class again: no second prompt, also in a new run of the program.
    app->ratings().captureClassEntry(info, QStringLiteral("7700000001"), QStringLiteral("30001"));
    // The same serial is captured again, so the answer has to come from a record of classes
    // already prompted for.
    QVERIFY(!app->ratings().detail.checkIsNeedTipsWrite());
    // The first application has to be gone before the second starts, so that the second can only
    // know what was stored outside the process.
    app.reset();
    auto again = m_world.startApp();
    QVERIFY(again);
    QVERIFY(!again->ratings().detail.checkIsNeedTipsWrite());
    again->ratings().captureClassEntry(info, QStringLiteral("7700000002"), QStringLiteral("30001"));
    // Another serial asks again: the record is kept by class and doesn't switch the prompt off for
    // good.
    QVERIFY(again->ratings().detail.checkIsNeedTipsWrite());
}

// Makes main() with the application object the widgets need. The include after it is required
// because a class with Q_OBJECT is defined in a .cpp file, so its generated code has to be
// compiled here.
QTEST_MAIN(TestRatings)
#include "tst_ratings.moc"
