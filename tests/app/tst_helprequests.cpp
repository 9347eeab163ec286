/*
 * Each test builds its own application window, drives it through real button clicks or direct
 * calls, and then compares two sides: what the window shows and what one shared local service
 * recorded. The service is started once and its records are cleared before each test, which is why
 * counts of requests can be compared from zero. Much of the traffic is asynchronous, so checks on
 * it poll with a timeout, while effects that must follow a click at once are checked directly. The
 * tests that need a class enter it through one helper; the speed and feedback tests only have the
 * pages built. Expected texts come from the English bundle, so wording is not repeated here.
 */
#include "ClassFixture.h"
#include "ClosedPort.h"
#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/model/KavantModelLocator.h"
#include "features/chat/ChatController.h"
#include "features/help/CusSupDoneDialog.h"
#include "features/help/FeedbackForm.h"
#include "features/help/HelpController.h"
#include "features/help/HelpForm.h"
#include "features/help/HelpPage.h"
#include "features/help/QuickRequests.h"
#include "features/help/SpeedIcon.h"
#include "features/media/MediaController.h"
#include "features/media/SoundSource.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"
#include "widgets/Picture.h"
#include "widgets/TapLabel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextEdit>

using K = KavantConstants;

// Help in a class of the local service: a support problem picked in the help form goes through
// the classroom web application and the support console and comes back as the console's echo,
// its confirmations and the done dialog; "No" asks again. Quick requests to the consultant as
// the server received them and as a host reads them, the wait notice, the help page and the
// speed icon against the service's speed-test picture.
class TestHelpRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once before all tests, and init() before every test function and
    // again before every data row.
    void initTestCase();
    void init();
    void supportProblemEndToEnd();
    void solvedNoticeKeepsAnOpenQuestion();
    void overlappingRequestsKeepTheirTexts();
    void refusedSupportConnectionIsReported();
    void noSessionSerialSaysNotSent();
    void helpBarOffSendsNothing();
    void quickRequestToConsultant();
    void quickRequestWithoutConsultant();
    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // per row and reads its columns with QFETCH.
    void hostReadsQuickRequest_data();
    void hostReadsQuickRequest();
    void waitNotice_data();
    void waitNotice();
    void helpPanelDelaysEndWithThePage();
    void helpPage();
    void speedIconBars_data();
    void speedIconBars();
    void overlappingSpeedChecks();
    void feedbackEvaluation_data();
    void feedbackEvaluation();

private:
    // The helpers return bool instead of using QVERIFY, because a failed QVERIFY returns only from
    // the function it stands in and the calling test would carry on. Callers wrap them in QVERIFY.
    bool enterClass(Lumora &app);
    // One entry per request with that action, each a list of "name=value" strings such as
    // "type=6". The service is asked anew on every call, so this can be polled by the QTRY macros.
    QList<QStringList> webRequests(const QString &action) const
    {
        return m_service.classWebRequestFields(action);
    }
    // Called without parameters, the "support" control reads the console's state; with parameters,
    // as in init(), it changes how the console answers.
    QJsonArray supportMessages() const
    {
        return m_service.mediaControl(QStringLiteral("support")).value(QStringLiteral("messages")).toArray();
    }
    // Makes the service call a method on this member's client, as the server would. The args text
    // is a JSON array. True means that the service reports at least one delivery, so a call that
    // reached nobody fails the test at once instead of in a later wait.
    bool callClient(const Lumora &app, const QString &name, const QString &args = QStringLiteral("[]")) const
    {
        return m_service
                   .mediaControl(
                       QStringLiteral("call"),
                       {{"name", name}, {"user", app.classroom().loggedInSuccessUserName}, {"args", args}})
                   .value(QStringLiteral("sent"))
                   .toInt() > 0;
    }
    // Opens the help choice with the help button, then one list; true when it shows.
    bool openList(Lumora &app, const char *choice, QWidget *HelpForm::*box);
    bool joinConsultant(const Lumora &app) const;
    // A key that the bundle lacks gives an empty string, not an error.
    QString text(const char *key) const { return m_en.value(QLatin1String(key)).toString(); }

    // One service serves all tests, so whatever a test changes in it lasts until init() or another
    // test sets it again.
    LocalService m_service;
    QJsonObject m_en;
};

namespace {
// A file that cannot be opened and content that is not a JSON object both give an empty object, so
// the caller has to check for a text it needs.
QJsonObject bundleFile(const QString &name)
{
    QFile f(QStringLiteral(":/bundles/") + name);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}
} // namespace

void TestHelpRequests::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // The classes without the device wizard.
    QVERIFY(m_service.overlayClassesWithoutDeviceWizard());
    m_en = bundleFile(QStringLiteral("bundle_en_US.txt"));
    // Proves that the English bundle was really loaded. With an empty bundle, comparisons between
    // expected and shown texts could match as two empty strings.
    QVERIFY(!text("lblHelpSent").isEmpty());
}

void TestHelpRequests::init()
{
    KavantConstants::resetSettings();
    KavantModelLocator *model = KavantModelLocator::getInstance();
    // The model is a singleton that outlives each window, so its config and bundles are replaced
    // as a whole to drop what an earlier test left.
    model->config = QJsonObject{{QStringLiteral("loaded"), true}};
    model->bundle = m_en;
    model->defaultBundle = bundleFile(QStringLiteral("bundle_zh_CN.txt"));
    // Tests compare exact counts, for instance one "addHelpMsg" request after one click, so the
    // records must start empty.
    QVERIFY(m_service.resetClassWebRequests());
    QVERIFY(m_service.resetMedia());
    // The usual answer of the console: requests are confirmed, with a delay of 300. It is set
    // again before each test because some tests raise the delay and supportProblemEndToEnd turns
    // confirming off.
    m_service.mediaControl(QStringLiteral("support"), {{"confirm", "1"}, {"confirmDelay", "300"}});
}

bool TestHelpRequests::enterClass(Lumora &app)
{
    // The sound factory and the console host are set before the class is entered, so that entering
    // it already uses the tone in place of a microphone and the local service in place of a real
    // console.
    app.media().devices().makeSoundSource = [](int) { return new ToneSource; };
    app.PirelConsoleHost = m_service.mediaHost();
    if (!enterServiceClass(app, m_service))
        return false;
    const ClassroomController &c = app.classroom();
    // Entering the class does not yet mean that the member is known; later code dereferences
    // loggedUser, so wait up to ten seconds for it.
    if (!QTest::qWaitFor([&] { return c.loggedUser != nullptr; }, 10000))
        return false;
    app.ensurePages();
    app.show();
    // The help form may not exist yet when ensurePages() returns. Once this is true, tests can use
    // helpForm() without a null check.
    return QTest::qWaitFor([&] { return app.help().helpForm() != nullptr; }, 5000);
}

// The list to wait for is given as a pointer to a HelpForm member, and the choice as the button's
// object name. For example "btnTalkToCS" goes with &HelpForm::vboxTalkToCustSup.
bool TestHelpRequests::openList(Lumora &app, const char *choice, QWidget *HelpForm::*box)
{
    HelpForm *form = app.help().helpForm();
    app.ui.btnHelp->click();
    if (!QTest::qWaitFor([&] { return form->vboxHelp->isVisible(); }, 5000))
        return false;
    auto *button = form->form()->findChild<QPushButton *>(QString::fromLatin1(choice));
    // A button without a label counts as a failure too, so every test that opens a list also
    // checks that the choice got its text.
    if (!button || button->text().isEmpty())
        return false;
    button->click();
    // The choice closes the panel; its list opens a second later.
    if (form->isOpen())
        return false;
    return QTest::qWaitFor([&] { return (form->*box)->isVisible(); }, 10000);
}

// Brings a second participant into the member's current room with the coordinator role. True only
// says that the service accepted the join; the window learns of it later, so callers wait until
// vidConfUsers holds at least two entries.
bool TestHelpRequests::joinConsultant(const Lumora &app) const
{
    const QJsonObject r =
        m_service.mediaControl(QStringLiteral("participant"), {{"room", app.classroom().currentClassRoom},
                                                               {"action", "join"},
                                                               {"user", "Teacher Tom~80001"},
                                                               {"role", "coordinator"}});
    return r.value(QStringLiteral("ok")).toBool();
}

// Support marks a request solved while the member has another question open (the exit
// question, say): the done dialog comes, and the open question stays with its buttons.
void TestHelpRequests::solvedNoticeKeepsAnOpenQuestion()
{
    Lumora app;
    QVERIFY(enterClass(app));
    // A longer delay than the usual 300 leaves time to put the other question on screen after
    // "processing" shows and before the request is reported solved.
    m_service.mediaControl(QStringLiteral("support"), {{"confirmDelay", "1500"}});
    QVERIFY(openList(app, "btnTalkToCS", &HelpForm::vboxTalkToCustSup));
    app.help().helpForm()->form()->findChild<QPushButton *>(QStringLiteral("btnToCustSup1"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        app.alertMsgForm->isVisible() && app.alertMsgForm->message() == text("lblHelpMsgProcessing"), 10000);
    bool answered = false;
    const Callback ok([&answered] { answered = true; });
    // This takes over the same message panel that showed "processing", so a solved notice that
    // simply closed the panel would take the question away with it.
    app.showAlertMsg(QStringLiteral("Leave the class?"), ok, {}, true);
    const HelpRequests &help = app.help().requests();
    QTRY_VERIFY_WITH_TIMEOUT(help.supDoneDialog, 15000);
    QVERIFY(app.alertMsgForm->isVisible());
    QCOMPARE(app.alertMsgForm->message(), QStringLiteral("Leave the class?"));
    // The question must not merely stay visible: its callback must not have run as a side effect
    // of the done dialog.
    QVERIFY(!answered);
}

// A support problem from the help form: "sent" at once, stored and delivered with the twelve
// arguments as the console received them, the console's echo in the chat, "processing" in the
// message panel, the done dialog with the request's text; "No" stores and sends it again as
// type 7 and records the answer.
void TestHelpRequests::supportProblemEndToEnd()
{
    Lumora app;
    QVERIFY(enterClass(app));
    // The delay is raised tenfold from init()'s 300 so that "sent", the stored request and the
    // echo can be checked before the confirmations arrive.
    m_service.mediaControl(QStringLiteral("support"), {{"confirmDelay", "3000"}});
    QVERIFY(openList(app, "btnTalkToCS", &HelpForm::vboxTalkToCustSup));
    auto *noise = app.help().helpForm()->form()->findChild<QPushButton *>(QStringLiteral("btnToCustSup1"));
    QCOMPARE(noise->text(), text("lblNoise"));
    noise->click();
    QVERIFY(!app.help().helpForm()->isOpen());
    QVERIFY(app.alertMsgForm && app.alertMsgForm->isVisible());
    // Checked without waiting: "sent" appears on the click itself, before the service has stored
    // anything.
    QCOMPARE(app.alertMsgForm->message(), text("lblHelpSent"));

    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addHelpMsg")).size(), 1, 10000);
    const QStringList stored = webRequests(QStringLiteral("addHelpMsg")).first();
    QVERIFY(stored.contains(QStringLiteral("type=6")));
    // The stored message is the label's text, not a code for the button.
    QVERIFY(stored.contains(QStringLiteral("msg=") + text("lblNoise")));
    QTRY_COMPARE_WITH_TIMEOUT(supportMessages().size(), 1, 10000);
    const ClassroomController &c = app.classroom();
    const HelpRequests &help = app.help().requests();
    QCOMPARE(help.custSuptMsgArr.size(), 1);
    // The id is read only after the message has reached the console, since it belongs to the
    // stored request and is needed below to match the console's arguments and the recorded answer.
    const QString id = help.custSuptMsgArr.first().dbId;
    // The whole array is compared, so order and JSON types count: 6 is a number and "1" a string.
    // Position 6 repeats the stored type, position 7 is the number of the picked problem, here 1
    // for btnToCustSup1, and position 8 is the id of the stored request.
    QCOMPARE(supportMessages().first().toObject().value(QStringLiteral("args")).toArray(),
             (QJsonArray{text("lblNoise"), QString(), QStringLiteral("CustSupt"), text("lblCustSup"),
                         c.currentClassRoom, true, 6, 1, id, QStringLiteral("1"), QStringLiteral("quenda"),
                         QStringLiteral("TW")}));
    // The console's echo comes back as a private line to support.
    QTRY_COMPARE_WITH_TIMEOUT(app.help().chatLines.size(), 1, 10000);
    // Only the start and the end of the line are compared, so whatever stands between the
    // receiver's label and the body is left open.
    QVERIFY(
        app.help().chatLines.first().startsWith(QStringLiteral("<h1>Amy to ") + text("lblCustSup") + u' '));
    QVERIFY(app.help().chatLines.first().endsWith(QStringLiteral("<h4>") + text("lblNoise") +
                                                  QStringLiteral("</h4>")));

    // Taken up: the message panel says so; solved: the done dialog asks with the request's text.
    QTRY_VERIFY_WITH_TIMEOUT(
        app.alertMsgForm->isVisible() && app.alertMsgForm->message() == text("lblHelpMsgProcessing"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(help.supDoneDialog, 15000);
    // The done dialog replaces the "processing" notice, in contrast to
    // solvedNoticeKeepsAnOpenQuestion(), where another question holds the panel.
    QVERIFY(!app.alertMsgForm->isVisible());
    CusSupDoneDialog *dialog = help.supDoneDialog;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->msgCusSup->text(), text("lblHelpMsgDone1") + text("lblNoise") + text("lblHelpMsgDone2"));
    QCOMPARE(dialog->lbCusSupNo->text(), text("lblNo"));
    QCOMPARE(help.custSuptMsgArr.first().status, K::HELP_MSG_STATUS_REQUIRE_RESPONSE);

    // Confirming is turned off before "No" is clicked. Otherwise the resent request would be taken
    // up as well and would not stay in the waiting state that is checked at the end.
    m_service.mediaControl(QStringLiteral("support"), {{"confirm", "0"}});
    QTest::mouseClick(dialog->lbCusSupNo, Qt::LeftButton);
    // The click is handled synchronously, so the dialog must already be gone here, before any
    // request has gone out.
    QVERIFY(!help.supDoneDialog);
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addHelpMsg")).size(), 2, 10000);
    const QStringList again = webRequests(QStringLiteral("addHelpMsg")).at(1);
    QVERIFY(again.contains(QStringLiteral("type=7")));
    QVERIFY(again.contains(QStringLiteral("msg=") + text("lblNoise")));
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("updateConfirmHelpMsg")).size(), 1, 10000);
    const QStringList answer = webRequests(QStringLiteral("updateConfirmHelpMsg")).first();
    // The answer carries the id of the first request, not of the one sent again. Only the first
    // three fields are compared, in their order.
    QCOMPARE(answer.mid(0, 3), (QStringList{QStringLiteral("action=updateConfirmHelpMsg"),
                                            QStringLiteral("helpMsgId=") + id, QStringLiteral("flag=N")}));
    QTRY_COMPARE_WITH_TIMEOUT(supportMessages().size(), 2, 10000);
    const QJsonArray resent = supportMessages().at(1).toObject().value(QStringLiteral("args")).toArray();
    QCOMPARE(resent.at(0).toString(), text("lblNoise"));
    QCOMPARE(resent.at(5).toBool(), true);
    // The resent message keeps its text but changes two numbers: the type goes from 6 to 7, and
    // the problem number from 1 to -1.
    QCOMPARE(resent.at(6).toInt(), 7);
    QCOMPARE(resent.at(7).toInt(), -1);
    QCOMPARE(help.custSuptMsgArr.size(), 2);
    // New requests go to the front of the list: the resent one is first and still waiting, while
    // the answered one has moved to index 1 and is done.
    QCOMPARE(help.custSuptMsgArr.first().status, K::HELP_MSG_STATUS_WAITING);
    QCOMPARE(help.custSuptMsgArr.at(1).status, K::HELP_MSG_STATUS_DONE);
    QCOMPARE(supportMessages().size(), 2); // one connection, both messages
    QVERIFY(m_service.mediaControl(QStringLiteral("support"))
                .value(QStringLiteral("refused"))
                .toArray()
                .isEmpty());
}

// Two problems picked before either reply: each reply delivers its own text under its own id;
// both solved, the newest waiting one is offered after the first answer.
void TestHelpRequests::overlappingRequestsKeepTheirTexts()
{
    Lumora app;
    QVERIFY(enterClass(app));
    m_service.mediaControl(QStringLiteral("support"), {{"confirmDelay", "200"}});
    QuickRequests &quick = app.help().quickRequests();
    // Both calls are made without returning to the event loop, so no reply to the first can be
    // handled before the second is sent. That makes the overlap certain and not a matter of
    // timing.
    quick.sendCustSup(text("lblDelay"), 2);
    quick.sendCustSup(text("lblCanntHear"), 5);
    QTRY_COMPARE_WITH_TIMEOUT(supportMessages().size(), 2, 10000);
    QStringList texts;
    QStringList ids;
    for (const QJsonValue &m : supportMessages()) {
        const QJsonArray a = m.toObject().value(QStringLiteral("args")).toArray();
        // Text and problem number are joined, as in the text of lblDelay followed by "/2", so that
        // a text paired with the other request's number is noticed.
        texts << a.at(0).toString() + QLatin1Char('/') + QString::number(a.at(7).toInt());
        ids << a.at(8).toString();
    }
    // The replies may arrive in either order, so the texts are sorted before they are compared;
    // the expected list is written in the sorted order of the English texts. The ids stay
    // unsorted, because the loop below relies on ids.at(0) belonging to the first message the
    // console received.
    texts.sort();
    QCOMPARE(texts, (QStringList{text("lblCanntHear") + QStringLiteral("/5"),
                                 text("lblDelay") + QStringLiteral("/2")}));
    QVERIFY(ids.at(0) != ids.at(1));
    const HelpRequests &help = app.help().requests();
    // Each request kept by the client is matched to the console's message by id, and its text must
    // be the one delivered under that id.
    for (const HelpRequests::HelpMessage &m : help.custSuptMsgArr)
        QCOMPARE(m.msg, m.dbId == ids.at(0)
                            ? supportMessages().at(0).toObject().value("args").toArray().at(0).toString()
                            : supportMessages().at(1).toObject().value("args").toArray().at(0).toString());

    // One dialog at a time.
    QTRY_VERIFY_WITH_TIMEOUT(help.supDoneDialog, 10000);
    // Both requests have to be past waiting and processing before the first dialog is answered.
    // The second dialog is expected right after that click, without a wait, and can only be
    // offered if its request is already solved.
    QTRY_VERIFY_WITH_TIMEOUT(help.custSuptMsgArr.at(0).status != K::HELP_MSG_STATUS_WAITING &&
                                 help.custSuptMsgArr.at(1).status != K::HELP_MSG_STATUS_WAITING &&
                                 help.custSuptMsgArr.at(0).status != K::HELP_MSG_STATUS_PROCESSING &&
                                 help.custSuptMsgArr.at(1).status != K::HELP_MSG_STATUS_PROCESSING,
                             10000);
    // A QPointer becomes null if the answered dialog is deleted, so the comparison below never
    // touches a dangling pointer. The text is copied for the same reason.
    QPointer<CusSupDoneDialog> first = help.supDoneDialog;
    const QString firstText = first->msgCusSup->text();
    QTest::mouseClick(first->lbCusSupYes, Qt::LeftButton);
    QVERIFY(help.supDoneDialog);
    QVERIFY(help.supDoneDialog != first);
    QVERIFY(help.supDoneDialog->msgCusSup->text() != firstText);
    QTest::mouseClick(help.supDoneDialog->lbCusSupAcceptable, Qt::LeftButton);
    QVERIFY(!help.supDoneDialog);
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("updateConfirmHelpMsg")).size(), 2, 10000);
    QStringList flags;
    for (const QStringList &r : webRequests(QStringLiteral("updateConfirmHelpMsg")))
        flags << r.value(2);
    // The answers are expected in the order of the clicks: "Yes" records flag=Y and "Acceptable"
    // records flag=A. The flag is the third field of the request; value(2) gives an empty string
    // if a request is shorter, which fails here and does not crash.
    QCOMPARE(flags, (QStringList{QStringLiteral("flag=Y"), QStringLiteral("flag=A")}));
}

// A support console that cannot be reached: the member who was told "sent" hears that it did
// not go, and the next message opens a new connection.
void TestHelpRequests::refusedSupportConnectionIsReported()
{
    Lumora app;
    QVERIFY(enterClass(app));
    ClosedPort closed;
    QVERIFY(closed.port() != 0);
    // The host is changed after enterClass(), which sets it to the working console itself and
    // would overwrite an earlier value. Entering the class thus succeeds and only the support
    // connection fails.
    app.PirelConsoleHost = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    app.help().quickRequests().sendCustSup(text("lblNoise"), 1);
    QCOMPARE(app.alertMsgForm->message(), text("lblHelpSent"));
    QTRY_VERIFY_WITH_TIMEOUT(
        app.alertMsgForm->isVisible() && app.alertMsgForm->message() == text("lblHelpNotSent"), 15000);
    // The failed connection has to be dropped before the next request, since the new host counts
    // only for a connection that is opened afresh.
    QTRY_VERIFY_WITH_TIMEOUT(!app.help().requests().ncCustSuptChat(), 5000);
    app.closeAlertForm();
    app.PirelConsoleHost = m_service.mediaHost();
    app.help().quickRequests().sendCustSup(text("lblDelay"), 2);
    // Exactly one message, with the second text: the request that failed is not delivered late
    // over the new connection.
    QTRY_COMPARE_WITH_TIMEOUT(supportMessages().size(), 1, 10000);
    QCOMPARE(supportMessages().first().toObject().value("args").toArray().at(0).toString(), text("lblDelay"));
}

// Without a session serial nothing can be stored: no "sent", the member is told so.
void TestHelpRequests::noSessionSerialSaysNotSent()
{
    Lumora app;
    QVERIFY(enterClass(app));
    // The serial is cleared after entering, because a class is needed for the message panel and
    // the help controller.
    app.classroom().sessionSn.clear();
    app.help().quickRequests().sendCustSup(text("lblNoise"), 1);
    QVERIFY(app.alertMsgForm->isVisible());
    QCOMPARE(app.alertMsgForm->message(), text("lblHelpNotSent"));
    // Proving that nothing is sent needs a real pause: the list is empty from the start, so a
    // polling check would pass before a stray request could arrive.
    QTest::qWait(300);
    QVERIFY(webRequests(QStringLiteral("addHelpMsg")).isEmpty());
}

// "helpBar" N: a pressed request closes the form, nothing is sent or shown.
void TestHelpRequests::helpBarOffSendsNothing()
{
    Lumora app;
    QVERIFY(enterClass(app));
    QVERIFY(joinConsultant(app));
    // With the consultant present, an absent one cannot be the reason why nothing is sent or shown
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(app.classroom().vidConfUsers.size() >= 2, 10000);
    app.classroom().userSessionData->insert(QStringLiteral("helpBar"), QStringLiteral("N"));
    app.closeAlertForm();
    // Both kinds of request are tried, one to support and one to the consultant. Opening the
    // second list also shows that the form still works after the first press.
    QVERIFY(openList(app, "btnTalkToCS", &HelpForm::vboxTalkToCustSup));
    app.help().helpForm()->form()->findChild<QPushButton *>(QStringLiteral("btnToCustSup3"))->click();
    QVERIFY(openList(app, "btnTalkToConsultant", &HelpForm::vboxTalkToConsultant));
    app.help().helpForm()->form()->findChild<QPushButton *>(QStringLiteral("btnToConsultant2"))->click();
    QVERIFY(!app.help().helpForm()->isOpen());
    QVERIFY(!app.alertMsgForm->isVisible());
    QTest::qWait(500);
    QVERIFY(webRequests(QStringLiteral("addHelpMsg")).isEmpty());
    // The calls are not narrowed to a user here, so a coded call from any client would be found.
    const QJsonArray calls =
        m_service.mediaControl(QStringLiteral("calls"), {{"name", "talkToConsultantFromClient"}})
            .value(QStringLiteral("calls"))
            .toArray();
    QVERIFY(calls.isEmpty());
}

// A quick request: the coded call and the private chat message as the server received them, the
// private line in the member's own list, "sent", and the chat log to the consultant.
void TestHelpRequests::quickRequestToConsultant()
{
    Lumora app;
    QVERIFY(enterClass(app));
    QVERIFY(joinConsultant(app));
    QTRY_VERIFY_WITH_TIMEOUT(app.classroom().vidConfUsers.size() >= 2, 10000);
    app.closeAlertForm();
    QVERIFY(openList(app, "btnTalkToConsultant", &HelpForm::vboxTalkToConsultant));
    auto *more = app.help().helpForm()->form()->findChild<QPushButton *>(QStringLiteral("btnToConsultant6"));
    QCOMPARE(more->text(), text("lblMoreTalk"));
    more->click();
    // Checked straight after the click, so it does not depend on the server having received
    // anything.
    QCOMPARE(app.alertMsgForm->message(), text("lblHelpSent"));
    const QString me = app.classroom().loggedInSuccessUserName;
    // The service is asked anew on each call, so the QTRY checks below see calls that arrive late.
    const auto calls = [&](const char *name) {
        return m_service.mediaControl(QStringLiteral("calls"), {{"user", me}, {"name", name}})
            .value(QStringLiteral("calls"))
            .toArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(calls("talkToConsultantFromClient").size(), 1, 10000);
    const QJsonArray coded = calls("talkToConsultantFromClient").first().toObject().value("args").toArray();
    // Each argument is recorded as an object with its content under "value". The first is the
    // sender's full user name, the second the code, sent as a string.
    QCOMPARE(coded.at(0).toObject().value("value").toString(), me);
    QCOMPARE(coded.at(1).toObject().value("value").toString(), QStringLiteral("6"));
    QTRY_COMPARE_WITH_TIMEOUT(calls("msgFromClient").size(), 1, 10000);
    const QJsonValue record = calls("msgFromClient").first().toObject().value("args").toArray().at(0);
    // The record's members are flattened to "name=value" in the order received, so the comparison
    // covers the names, the values and their order.
    QStringList fields;
    for (const QJsonValue &m : record.toObject().value(QStringLiteral("members")).toArray())
        fields << m.toObject().value("name").toString() + QLatin1Char('=') +
                      m.toObject().value("value").toString();
    // The receiver keeps the full name with its serial, while the label has only the part before
    // "~": "Teacher Tom~80001" gives "Teacher Tom".
    QCOMPARE(fields,
             (QStringList{QStringLiteral("msg=") + text("lblMoreTalk"), QStringLiteral("senderLabel="),
                          QStringLiteral("receiver=Teacher Tom~80001"),
                          QStringLiteral("receiverLabel=Teacher Tom"), QStringLiteral("username=") + me}));
    QCOMPARE(app.help().chatLines.size(), 1);
    const QString line = app.help().chatLines.first();
    QVERIFY2(line.startsWith(QStringLiteral("<h1>Amy to Teacher Tom ")), qPrintable(line));
    QVERIFY(line.endsWith(QStringLiteral("</h1><h4>") + text("lblMoreTalk") + QStringLiteral("</h4>")));
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addChatLog")).size(), 1, 10000);
    const QStringList log = webRequests(QStringLiteral("addChatLog")).first();
    // The log names the consultant by the serial alone, the part after "~" in "Teacher Tom~80001".
    QVERIFY(log.contains(QStringLiteral("receiverUserSn=80001")));
    QVERIFY(log.contains(QStringLiteral("receiverUserType=2")));
    QVERIFY(log.contains(QStringLiteral("msg=") + text("lblMoreTalk")));
}

void TestHelpRequests::quickRequestWithoutConsultant()
{
    Lumora app;
    QVERIFY(enterClass(app));
    app.closeAlertForm();
    // No coordinator has joined, so the member gets the notice at once and no private line is
    // added to the list.
    app.help().quickRequests().sendTalkToConsultant(text("lblSpeakFast"), QStringLiteral("1"));
    QVERIFY(app.alertMsgForm->isVisible());
    QCOMPARE(app.alertMsgForm->message(), text("lblNoConsult"));
    QVERIFY(app.help().chatLines.isEmpty());
}

void TestHelpRequests::hostReadsQuickRequest_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<bool>("host");
    QTest::addColumn<QString>("expected"); // the key of the text kept, "" for none
    QTest::newRow("6 reads as whiteboard") << "6"
                                           << "bundle_en_US" << true << "lblWriteWB";
    QTest::newRow("7 reads as more talk") << "7"
                                          << "bundle_en_US" << true << "lblMoreTalk";
    QTest::newRow("1") << "1"
                       << "bundle_en_US" << true << "lblSpeakFast";
    QTest::newRow("unknown code") << "9"
                                  << "bundle_en_US" << true << "";
    QTest::newRow("Traditional Chinese host") << "6"
                                              << "bundle_zh_TW" << true << "";
    QTest::newRow("not the host") << "6"
                                  << "bundle_en_US" << false << "";
}

// The server hands a member's quick request to the host: the host's language's text of the
// code replaces the body of that sender's next line only.
void TestHelpRequests::hostReadsQuickRequest()
{
    QFETCH(QString, code);
    QFETCH(QString, bundle);
    QFETCH(bool, host);
    QFETCH(QString, expected);
    Lumora app;
    QVERIFY(enterClass(app));
    // The bundle name is set after entering the class, so only the reading of the code is affected
    // and not the way into the class.
    app.globalBundleName = bundle;
    // Only the local user object is given the role; the service still knows the client as an
    // ordinary member. loggedUser is not null here because enterClass() waited for it.
    if (host)
        app.classroom().loggedUser->role = K::ROLE_COORDINATOR;
    // With the code 1 the arguments become ["Ben~30002", "1"]: the sender's full name and the code
    // as a string.
    QVERIFY(callClient(app, QStringLiteral("talkToConsultantFromSrvr"),
                       QStringLiteral(R"(["Ben~30002", "%1"])").arg(code)));
    // The chat shows it in place of that sender's next line (the chat room's tests show the
    // replacement itself).
    const ChatController &chat = app.chat();
    // For rows without a text the member is empty from the start, so the test waits half a second
    // for the call to arrive before checking that it stayed empty.
    if (expected.isEmpty()) {
        QTest::qWait(500);
        QVERIFY(chat.studentToConsultantText.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(chat.studentToConsultantText, text(expected.toLatin1().constData()), 10000);
    QCOMPARE(chat.studentToConsultantSender, QStringLiteral("Ben~30002"));
}

void TestHelpRequests::waitNotice_data()
{
    QTest::addColumn<bool>("shortSession");
    QTest::newRow("class") << false;
    QTest::newRow("short session") << true;
}

// The server's wait notice, over the classroom connection: an "IT" line to the member, not in a
// short session.
void TestHelpRequests::waitNotice()
{
    QFETCH(bool, shortSession);
    Lumora app;
    QVERIFY(enterClass(app));
    // Set before the call, because the client decides when the notice arrives whether to show it.
    app.classroom().isShortSession = shortSession;
    QVERIFY(callClient(app, QStringLiteral("sendWaitMsgFromSrvr")));
    if (shortSession) {
        QTest::qWait(500);
        QVERIFY(app.chat().chatList().isEmpty());
        return;
    }
    // Shown in the chat as a line from "IT".
    QTRY_COMPARE_WITH_TIMEOUT(app.chat().chatList().size(), 1, 10000);
    const ChatMessage line = app.chat().chatList().first();
    QVERIFY2(line.name.startsWith(QStringLiteral("IT")), qPrintable(line.name));
    QCOMPARE(line.message.trimmed(), text("lblWaitConsultant"));
}

// A list whose delay is running does not open once the class page was left.
void TestHelpRequests::helpPanelDelaysEndWithThePage()
{
    Lumora app;
    QVERIFY(enterClass(app));
    HelpForm *form = app.help().helpForm();
    form->popupHelpList1(1);
    // Called while the delay from popupHelpList1() is still running. The wait of 1500 ms then
    // outlasts the second that a list takes to open, so a delay that had survived would show up as
    // an open form.
    app.neighbours.removeAllHelpPopups();
    QTest::qWait(1500);
    QVERIFY(!form->isOpen());
    // The help button toggles the choice.
    app.ui.btnHelp->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->isOpen(), 5000);
    QVERIFY(form->vboxHelp->isVisible());
    app.ui.btnHelp->click();
    QVERIFY(!form->isOpen());
}

// The information button shows the help picture in place of the class; a tap on it returns;
// with the help panel open the button does nothing.
void TestHelpRequests::helpPage()
{
    Lumora app;
    QVERIFY(enterClass(app));
    // The class area and its bar are made visible first; otherwise the later checks that they are
    // hidden and come back would prove nothing.
    app.ui.vboxKavant->show();
    app.ui.hboxBarClass->show();
    HelpPage *page = app.help().helpPage();
    QPushButton *info = app.help().btnInfo();
    QVERIFY(info);
    info->click();
    QVERIFY(page->kavantHelpPageArea->isVisible());
    QVERIFY(!app.ui.vboxKavant->isVisible());
    QCOMPARE(page->imgHelpPage->pictureName(), QStringLiteral("mobile_phone_meet_Mestrel"));
    // The name alone could be right while no picture was found, so both are checked.
    QVERIFY(page->imgHelpPage->hasPicture());
    QTest::mouseClick(page->imgHelpPage, Qt::LeftButton);
    QVERIFY(!page->kavantHelpPageArea->isVisible());
    QVERIFY(app.ui.vboxKavant->isVisible());
    QVERIFY(app.ui.hboxBarClass->isVisible());

    // Opens the help panel, so the same button that worked above must now leave the help page
    // hidden.
    app.help().helpForm()->popupHelpList(5);
    info->click();
    QVERIFY(!page->kavantHelpPageArea->isVisible());
}

void TestHelpRequests::speedIconBars_data()
{
    QTest::addColumn<double>("kbps");
    QTest::addColumn<bool>("fail");
    QTest::addColumn<int>("bars");
    // The rates lie well inside the ranges, not on the limits: one bar at 10, two at 26, three at
    // 36, four at 200. The exact switching points are not pinned down. No bars stands for a failed
    // download, whatever the rate.
    QTest::newRow("slow") << 10.0 << false << 1;
    QTest::newRow("two bars") << 26.0 << false << 2;
    QTest::newRow("three bars") << 36.0 << false << 3;
    QTest::newRow("fast") << 200.0 << false << 4;
    QTest::newRow("unreachable") << 100.0 << true << 0;
}

// The icon every period from the edition's speed-test picture, at the rate the service sends it.
void TestHelpRequests::speedIconBars()
{
    QFETCH(double, kbps);
    QFETCH(bool, fail);
    QFETCH(int, bars);
    // Host, period and the service's rate are set before the window is built, so that the first
    // measurement already uses them.
    EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST = m_service.host();
    K::MOBILE_WIFI_CHECK = 200;
    m_service.testControl(QStringLiteral("speedtest"),
                          {{"kbps", QString::number(kbps)}, {"bytes", "65536"}, {"fail", fail ? "1" : "0"}});
    Lumora app;
    app.ensurePages();
    QTRY_VERIFY_WITH_TIMEOUT(app.help().helpForm(), 5000);
    SpeedIcon &icon = app.help().speedIcon();
    // The spy is connected before detection starts, so the first result cannot be missed. The
    // signal carries the number of bars first and the measured rate second.
    QSignalSpy measured(&icon, &SpeedIcon::measured);
    app.neighbours.startBandwidthDetect();
    QTRY_VERIFY_WITH_TIMEOUT(!measured.isEmpty(), 20000);
    app.neighbours.stopBandwidthDetect();
    QVERIFY(!icon.running());
    QCOMPARE(measured.first().at(0).toInt(), bars);
    QCOMPARE(app.pageUi.wifiStatus->pictureName(), QStringLiteral("iconPhoneWifi%1").arg(bars));
    QVERIFY(app.pageUi.wifiStatus->hasPicture());
    // The measured rate may differ by less than a quarter: for 200 it must lie between 150 and
    // 250, for 26 between 19.5 and 32.5. A failed download has no rate to compare.
    if (!fail)
        QVERIFY2(qAbs(measured.first().at(1).toDouble() - kbps) < kbps * 0.25,
                 qPrintable(QString::number(measured.first().at(1).toDouble())));
    // Stopping again changes nothing.
    app.neighbours.stopBandwidthDetect();
    // The host is a static shared by all tests, so the local service is taken out again; names
    // under .invalid are reserved and do not resolve.
    EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST = QStringLiteral("www.mestrel.invalid");
}

// A check that starts while the previous download still runs: each is timed from its own start.
void TestHelpRequests::overlappingSpeedChecks()
{
    EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST = m_service.host();
    // A period far longer than the 200 in speedIconBars() keeps periodic checks from mixing with
    // the two that are started by hand below.
    K::MOBILE_WIFI_CHECK = 100000;
    m_service.testControl(QStringLiteral("speedtest"), {{"kbps", "32"}, {"bytes", "65536"}, {"fail", "0"}});
    Lumora app;
    app.ensurePages();
    QTRY_VERIFY_WITH_TIMEOUT(app.help().helpForm(), 5000);
    SpeedIcon &icon = app.help().speedIcon();
    app.neighbours.startBandwidthDetect();
    QSignalSpy measured(&icon, &SpeedIcon::measured);
    icon.detectBandwidth();
    // The pause makes the second check start well after the first, while the first download is
    // still running.
    QTest::qWait(700);
    icon.detectBandwidth();
    QTRY_COMPARE_WITH_TIMEOUT(measured.size(), 2, 20000);
    // Timing the first download from the second start would make it 700 ms too short and its rate
    // too high, so only an upper bound is checked: 32 * 1.25 = 40.
    for (const QList<QVariant> &m : measured)
        QVERIFY2(m.at(1).toDouble() < 32 * 1.25, qPrintable(QString::number(m.at(1).toDouble())));
    app.neighbours.stopBandwidthDetect();
    EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST = QStringLiteral("www.mestrel.invalid");
}

void TestHelpRequests::feedbackEvaluation_data()
{
    QTest::addColumn<QList<int>>("ratings"); // none: left as they open
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<QString>("praise");
    QTest::addColumn<QStringList>("fields");
    // Empty texts are left out of the request altogether: this row expects no "suggestion" and no
    // "compliment" field, and the ratings stay at their opening value of 9.
    QTest::newRow("untouched") << QList<int>{} << QString() << QString()
                               << QStringList{"sessionSN=5001", "clientSN=30001", "consultantRating=9",
                                              "materialRating=9", "overallRating=9"};
    // The ratings are in slider order: 7 for teaching becomes consultantRating, 5 for material
    // becomes materialRating, and 10 becomes overallRating. The "&" and the tags must arrive
    // unchanged, which shows that the text is encoded for the request and not cut at "&" or
    // stripped.
    QTest::newRow("rated and written")
        << QList<int>{7, 5, 10} << QStringLiteral("More role play & <b>less</b> reading")
        << QStringLiteral("Thanks!")
        << QStringList{"sessionSN=5001",     "clientSN=30001",
                       "consultantRating=7", "materialRating=5",
                       "overallRating=10",   "suggestion=More role play & <b>less</b> reading",
                       "compliment=Thanks!"};
}

// The feedback form that leaving a short session offers: OK hands its values to the evaluation,
// as the booking API received it, and the form closes.
void TestHelpRequests::feedbackEvaluation()
{
    QFETCH(QList<int>, ratings);
    QFETCH(QString, suggestion);
    QFETCH(QString, praise);
    QFETCH(QStringList, fields);
    K::LUMORA_BOOKING_API_HOST = m_service.host() + QStringLiteral("/ReservationAPI");
    // The evaluation is searched among all received requests, so one left from an earlier row
    // would be found first.
    QVERIFY(m_service.resetReceivedRequests());
    Lumora app;
    app.ensurePages();
    app.show();
    QTRY_VERIFY_WITH_TIMEOUT(app.help().feedbackForm(), 5000);
    // No class is entered here, so the serials that one would provide are set by hand. They come
    // back as sessionSN=5001 and clientSN=30001.
    app.classroom().sessionSn = QStringLiteral("5001");
    app.classroom().userSn = QStringLiteral("30001");
    // Where the class page's layout puts the panel.
    app.resize(720, 1280);
    app.ui.pnlFeedback->setGeometry(0, 50, 720, 1230);
    app.neighbours.showFeedbackForm(Callback([&app] { app.neighbours.sendFeedbackCallBackFunc(); }));
    FeedbackForm *form = app.help().feedbackForm();
    QVERIFY(form->isVisible());
    QCOMPARE(form->lblSug->text(), text("lblSug"));
    QCOMPARE(form->hsCommPositionBar->value(), 9);
    // An empty list leaves the sliders untouched, which tests the values the form opens with.
    if (!ratings.isEmpty()) {
        form->hsTeachingPositionBar->setValue(ratings.at(0));
        form->hsMaterialPositionBar->setValue(ratings.at(1));
        form->hsCommPositionBar->setValue(ratings.at(2));
    }
    form->txtSuggestion->setPlainText(suggestion);
    form->txtSuggestion1->setPlainText(praise);
    // The simulated click goes to the middle of the button, so the layout must first have given it
    // a size.
    QTRY_VERIFY(form->btnSend->width() > 0 && form->btnSend->height() > 0);
    QTest::mouseClick(form->btnSend, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(app.feedbackFilled);
    // Returns the evaluation's fields as "name=value" with the response status at the end, or an
    // empty list while it has not arrived, so the check below can poll it. Requests to other paths
    // are skipped.
    const auto evaluation = [this] {
        for (const QJsonValue &v : m_service.receivedRequests()) {
            const QJsonObject r = v.toObject();
            // Only the end of the path is compared, because the configured host already adds
            // "/ReservationAPI" in front.
            if (!r.value(QStringLiteral("path"))
                     .toString()
                     .endsWith(QLatin1String("/Reservation/Evaluation")))
                continue;
            QStringList out;
            for (const QJsonValue &f : r.value(QStringLiteral("fields")).toArray())
                out << f.toObject().value("name").toString() + QLatin1Char('=') +
                           f.toObject().value("value").toString();
            out << QStringLiteral("status=%1").arg(r.value(QStringLiteral("status")).toInt());
            return out;
        }
        return QStringList();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!evaluation().isEmpty(), 10000);
    // The list must match exactly, including the order and the status 200, so an additional field
    // would fail as well.
    QCOMPARE(evaluation(), fields + QStringList{QStringLiteral("status=200")});
    // A second showing starts from the reset values.
    app.neighbours.showFeedbackForm(Callback());
    // In the second row this slider was set to 7 and the suggestion was filled in, so 9 and an
    // empty text show that opening the form resets it.
    QCOMPARE(form->hsTeachingPositionBar->value(), 9);
    QVERIFY(form->txtSuggestion->toPlainText().isEmpty());
    QTRY_VERIFY(form->btnCancel->width() > 0 && form->btnCancel->height() > 0);
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    QVERIFY(!form->isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The .moc file must be included
// after the class because a Q_OBJECT class defined in a .cpp file has its generated code compiled
// in the same file.
QTEST_MAIN(TestHelpRequests)
#include "tst_helprequests.moc"
