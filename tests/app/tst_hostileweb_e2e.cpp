/*
 * Runs the program as a child process against local web hosts whose replies each test scripts, and
 * checks what the member then sees. A test first registers its replies, then startApp() writes a
 * deployment file naming the web host, launches the program offscreen and connects to its command
 * channel. From there ask() sends one command line and reads one JSON line back, while waitFor()
 * polls the "state" command until a condition holds and leaves the last state in m_last for the
 * assertions. A second host stands for a foreign site, and its list of received requests shows
 * whether anything was sent there. cleanup() ends the process after each data row, so every row
 * starts the program anew.
 */
#include "HostileHost.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Request paths under which the tests register the web host's replies. startUp() also looks for
// initPath among the requests the host received.
const QString initPath = QStringLiteral("/kavant/config/kavant_init.txt");
const QString certifyPath = QStringLiteral("/sondel/app/CertifyAccount.aspx");
const QString viewMaterialPath = QStringLiteral("/ReservationAPI/ReservationService/ViewMaterial");

// A sound certify reply of a member with the 1-to-1 product.
QByteArray approvedReply()
{
    return R"({"Approve": true, "ClientSn": 41001, "OneVOne45": true, "Level": 3, "ContractId": "C-1"})";
}

} // namespace

// The shipped program's start-up, sign-in and session card against a web host that lies: slow,
// stopped, oversized, wrongly typed and redirected replies end the wait with the failure the
// member can see, and texts from a reply are shown as the text they are.
class TestHostileWebE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() once before anything else, calls a _data() slot before the slot
    // it feeds, and runs cleanup() after each row, also after a failed one. signIn_data() relies
    // on this order, since it needs the foreign host's port.
    void initTestCase();
    void cleanup();
    void startUp_data();
    void startUp();
    void signIn_data();
    void signIn();
    void sessionCardShowsRepliesAsText();
    void waitingPageShowsSharedFailure_data();
    void waitingPageShowsSharedFailure();

private:
    bool startApp(QString *error);
    QJsonObject ask(const QString &command);
    bool waitFor(const std::function<bool(const QJsonObject &)> &test, int timeoutMs);
    bool typeAndSignIn();
    // Starts the program against the web host and signs in; the member area open and settled.
    bool startSignedIn(QString *error);
    QString bundleText(const QString &key) const;

    // The deployment file names this host for all three of its host entries.
    HostileHost m_web;
    HostileHost m_foreign; // where the web host sends the member's request elsewhere
    // Shared by all runs of this test object; m_run keeps their files apart.
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_app;
    std::unique_ptr<QLocalSocket> m_channel;
    // The state from waitFor()'s latest poll. Assertions after a successful wait read this same
    // snapshot, and failure messages print it.
    QJsonObject m_last;
    QJsonObject m_bundle;
    // Raised at each start and used in file names: the first run gets home1, deployment1.json and
    // channel1, the second home2 and so on, so no run finds the settings or socket of an earlier
    // one.
    int m_run = 0;
};

// The app's limits for these runs: a request that receives nothing for 1.5 s, or has not ended
// after 4 s, has failed.
constexpr int IdleMs = 1500;
// The two limits catch different replies. One that stops is ended by the idle limit after 1500 ms
// of silence; one that keeps sending a little at shorter intervals never goes idle and is ended at
// 4000 ms.
constexpr int DeadlineMs = 4000;
// How long the member may wait at most for any of them to end.
constexpr int WaitMs = DeadlineMs + 6000;

void TestHostileWebE2e::initTestCase()
{
    QVERIFY(m_web.start());
    QVERIFY(m_foreign.start());
    // The expected texts come from the program's own bundle in the source tree, so a reworded
    // message needs no change here.
    QFile bundle(QStringLiteral(LUMORA_SOURCE_DIR "/src/app/resources/bundles/bundle_zh_CN.txt"));
    QVERIFY(bundle.open(QIODevice::ReadOnly));
    m_bundle = QJsonDocument::fromJson(bundle.readAll()).object();
    // An empty bundle must stop the run: bundleText() returns an empty string for a missing key,
    // and comparing against that would prove nothing about the message.
    QVERIFY(!m_bundle.isEmpty());
}

QString TestHostileWebE2e::bundleText(const QString &key) const
{
    return m_bundle.value(key).toString();
}

void TestHostileWebE2e::cleanup()
{
    // The channel is closed before the process it talks to is ended.
    m_channel.reset();
    if (m_app) {
        m_app->terminate();
        // The program gets 5 s to end by itself before it is killed. The second wait collects the
        // killed process and returns at once if it had already ended.
        if (!m_app->waitForFinished(5000))
            m_app->kill();
        m_app->waitForFinished(5000);
        // The error output is read before the process object is dropped, and only its last 3000
        // bytes are printed.
        if (QTest::currentTestFailed())
            qWarning().noquote() << "app stderr:" << m_app->readAllStandardError().right(3000);
        m_app.reset();
    }
    // The hosts are cleared after the process has been ended, because a running program could
    // still send requests to them.
    m_web.clear();
    m_foreign.clear();
}

// Starts a fresh program and connects to it. Replies must be registered on the hosts beforehand,
// as the program may ask for its configuration as soon as it runs. On failure it returns false
// with the reason in error, and leaves a process already created for cleanup() to end.
bool TestHostileWebE2e::startApp(QString *error)
{
    ++m_run;
    const QString home = m_dir.filePath(QStringLiteral("home%1").arg(m_run));
    QDir().mkpath(home + QStringLiteral("/run"));
    // A runtime directory is expected to be accessible to its owner alone, so the permissions are
    // set explicitly rather than left to the umask.
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString deployment = m_dir.filePath(QStringLiteral("deployment%1.json").arg(m_run));
    QFile f(deployment);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("no deployment file");
        return false;
    }
    // The limits are written as JSON strings, not numbers: "1500" and "4000".
    f.write(QJsonDocument(QJsonObject{{"WEB_HOST", m_web.host()},
                                      {"CN_WEB_HOST", m_web.host()},
                                      {"LUMORA_API_HOST", m_web.host()},
                                      {"HTTP_IDLE_TIMEOUT_MS", QString::number(IdleMs)},
                                      {"HTTP_DEADLINE_MS", QString::number(DeadlineMs)}})
                .toJson());
    // Closing flushes the file, so the program finds the whole text when it opens it.
    f.close();
    const QString socket = m_dir.filePath(QStringLiteral("channel%1").arg(m_run));
    m_app = std::make_unique<QProcess>();
    // The child inherits this environment with a few entries replaced. Home, configuration and
    // data directories point into the run's own folder, so the user's real settings are neither
    // read nor changed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // No credential store: nothing is stored or signed in from a store.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    m_app->setProcessEnvironment(env);
    m_app->start(QStringLiteral(LUMORA_TESTABLE_EXE),
                 {QStringLiteral("--deployment"), deployment, QStringLiteral("--test-channel"), socket,
                  QStringLiteral("--screen"), QStringLiteral("720x1280")});
    if (!m_app->waitForStarted()) {
        *error = QStringLiteral("the program did not start");
        return false;
    }
    m_channel = std::make_unique<QLocalSocket>();
    // The process counts as started before it listens on its socket, so connecting is retried,
    // each try waiting up to 200 ms, for 10 s in all.
    if (!QTest::qWaitFor(
            [&] {
                m_channel->connectToServer(socket);
                return m_channel->waitForConnected(200);
            },
            10000)) {
        *error = QStringLiteral("no command channel: ") + QString::fromUtf8(m_app->readAllStandardError());
        return false;
    }
    return true;
}

// Sends one command and blocks until a reply line arrives. Without a connection, after 5 s without
// a line, or on text that isn't a JSON object, the result is an empty object. Its missing values
// read as false, 0 or an empty string, so a condition should include something that must be true.
QJsonObject TestHostileWebE2e::ask(const QString &command)
{
    if (!m_channel || m_channel->state() != QLocalSocket::ConnectedState)
        return {};
    m_channel->write(command.toUtf8() + '\n');
    m_channel->flush();
    QDeadlineTimer deadline(5000);
    // Waiting for a complete line matters because a reply can arrive in pieces, and half a line
    // would not parse.
    while (!m_channel->canReadLine() && !deadline.hasExpired())
        m_channel->waitForReadyRead(100);
    return QJsonDocument::fromJson(m_channel->readLine()).object();
}

// Polls the program's state until the test accepts it. Between polls qWaitFor runs this process's
// event loop, which the blocking wait in ask() does not. The time limit is checked between polls,
// so a slow reply can stretch it.
bool TestHostileWebE2e::waitFor(const std::function<bool(const QJsonObject &)> &test, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            m_last = ask(QStringLiteral("state"));
            return test(m_last);
        },
        timeoutMs);
}

// Opens the sign-in form, fills it and presses its button. The chain stops at the first refused
// command, and typing waits for page 10, where the fields are. True means that the click was
// accepted, not that the sign-in succeeded; callers wait for the outcome themselves.
bool TestHostileWebE2e::typeAndSignIn()
{
    const auto ok = [](const QJsonObject &r) { return r.value("ok").toBool(); };
    return ok(ask(QStringLiteral("click btnMainLogin"))) &&
           waitFor([](const QJsonObject &s) { return s.value("page").toInt() == 10; }, 5000) &&
           ok(ask(QStringLiteral("type tiUsername member@lumora.test"))) &&
           ok(ask(QStringLiteral("type tiPassword pw-secret"))) && ok(ask(QStringLiteral("click btnLogin")));
}

void TestHostileWebE2e::startUp_data()
{
    // The mode travels as an int, and startUp() casts it back to the enum. The column type must
    // match the type QFETCH names.
    QTest::addColumn<int>("mode");
    QTest::newRow("init configuration trickles") << int(HostileHost::Mode::Trickle);
    QTest::newRow("init configuration stops") << int(HostileHost::Mode::Stop);
    QTest::newRow("init configuration without end") << int(HostileHost::Mode::Endless);
}

void TestHostileWebE2e::startUp()
{
    QFETCH(int, mode);
    // The text is 22 bytes long and repeated ten times, which gives a body of 220 bytes.
    m_web.answer(
        initPath,
        {HostileHost::Mode(mode), "200 OK", {}, QByteArray(R"({"MOBILE_AMBREL": "0"})").repeated(10)});
    QString error;
    QVERIFY2(startApp(&error), qPrintable(error));
    // The start-up's wait ends with the configuration's failure message on the home page.
    QVERIFY2(waitFor(
                 [](const QJsonObject &s) {
                     // A missing state also reads as "no spinner", so the alert and the labels are
                     // required as well.
                     return !s.value("spinner").toBool() && s.value("alert").toBool() &&
                            s.value("labels").toBool();
                 },
                 WaitMs),
             QJsonDocument(m_last).toJson().constData());
    QCOMPARE(m_last.value("alertText").toString(), bundleText(QStringLiteral("lblInitConfigFail")));
    QCOMPARE(m_last.value("page").toInt(), 0);
    // Shows that the program really sent the request, so the message follows from the host's reply
    // and not from a request never made.
    QVERIFY(m_web.asked().contains(initPath));
}

void TestHostileWebE2e::signIn_data()
{
    using M = HostileHost::Mode;
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    // Long enough to trickle past the deadline.
    const QByteArray slow = approvedReply() + QByteArray(300, ' ');

    QTest::newRow("reply trickles") << int(M::Trickle) << QByteArray("200 OK") << QByteArray() << slow
                                    << false;
    QTest::newRow("reply stops") << int(M::Stop) << QByteArray("200 OK") << QByteArray() << approvedReply()
                                 << false;
    QTest::newRow("reply too large") << int(M::Endless) << QByteArray("200 OK") << QByteArray()
                                     << QByteArray() << false;
    // The next rows arrive whole with status 200, each with one value of the wrong type. Fields
    // they leave out are not the cause of the refusal: the accepted row "approval as a text" lacks
    // OneVOne45, Level and ContractId too.
    QTest::newRow("approval as a list") << int(M::Whole) << QByteArray("200 OK") << QByteArray()
                                        << QByteArray(R"({"Approve": [true], "ClientSn": 41001})") << false;
    QTest::newRow("serial as an object")
        << int(M::Whole) << QByteArray("200 OK") << QByteArray()
        << QByteArray(R"({"Approve": true, "ClientSn": {"n": 41001}, "OneVOne45": true})") << false;
    QTest::newRow("serial not a number") << int(M::Whole) << QByteArray("200 OK") << QByteArray()
                                         << QByteArray(R"({"Approve": true, "ClientSn": "abc"})") << false;
    QTest::newRow("level as a text of words")
        << int(M::Whole) << QByteArray("200 OK") << QByteArray()
        << QByteArray(R"({"Approve": true, "ClientSn": 41001, "Level": "three"})") << false;
    QTest::newRow("redirect to another host")
        << int(M::Whole) << QByteArray("302 Found")
        << QByteArray("Location: http://localhost:" + QByteArray::number(m_foreign.serverPort()) +
                      certifyPath.toLatin1() + "\r\n")
        << QByteArray() << false;
    QTest::newRow("redirect to another port")
        << int(M::Whole) << QByteArray("302 Found")
        << QByteArray("Location: http://127.0.0.1:" + QByteArray::number(m_foreign.serverPort()) + "/x\r\n")
        << QByteArray() << false;
    QTest::newRow("redirect to another scheme")
        << int(M::Whole) << QByteArray("302 Found")
        << QByteArray("Location: https://127.0.0.1:" + QByteArray::number(m_foreign.serverPort()) + "/x\r\n")
        << QByteArray() << false;
    // Still sound: the text form of a flag, and a redirect within the host.
    QTest::newRow("approval as a text") << int(M::Whole) << QByteArray("200 OK") << QByteArray()
                                        << QByteArray(R"({"Approve": "true", "ClientSn": "41001"})") << true;
    // The Location has no host, so it resolves against the web host itself, where signIn()
    // registers an approving reply under the second path.
    QTest::newRow("redirect within the host")
        << int(M::Whole) << QByteArray("302 Found")
        << QByteArray("Location: /sondel/app/CertifyAccount2.aspx\r\n") << QByteArray() << true;
}

void TestHostileWebE2e::signIn()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    m_web.answer(initPath, {HostileHost::Mode::Whole, "200 OK", {}, "{}"});
    m_web.answer(certifyPath, {HostileHost::Mode(mode), status, headers, body});
    m_web.answer(QStringLiteral("/sondel/app/CertifyAccount2.aspx"),
                 {HostileHost::Mode::Whole, "200 OK", {}, approvedReply()});
    // The foreign host would approve the member, so a program that followed a plain redirect there
    // would sign in and fail the row, besides leaving a request in the foreign host's list.
    m_foreign.answer(certifyPath, {HostileHost::Mode::Whole, "200 OK", {}, approvedReply()});
    m_foreign.answer(QStringLiteral("/x"), {HostileHost::Mode::Whole, "200 OK", {}, approvedReply()});
    QString error;
    QVERIFY2(startApp(&error), qPrintable(error));
    // Start-up must have settled before the form is used. The labels have to be there as well,
    // since an empty state would pass the spinner check alone.
    QVERIFY2(
        waitFor(
            [](const QJsonObject &s) { return !s.value("spinner").toBool() && s.value("labels").toBool(); },
            WaitMs),
        QJsonDocument(m_last).toJson().constData());
    QVERIFY(typeAndSignIn());
    if (accepted) {
        QVERIFY2(waitFor(
                     [](const QJsonObject &s) {
                         return s.value("signedIn").toBool() && s.value("page").toInt() == 9 &&
                                !s.value("spinner").toBool();
                     },
                     WaitMs),
                 QJsonDocument(m_last).toJson().constData());
    } else {
        // The wait ends with the form's failure line, and the form takes a new try.
        QVERIFY2(waitFor(
                     [](const QJsonObject &s) {
                         return s.value("loginFail").toBool() && !s.value("spinner").toBool();
                     },
                     WaitMs),
                 QJsonDocument(m_last).toJson().constData());
        // These checks read the snapshot that ended the wait: still signed out, still on the
        // form's page 10, and no alert on top of the form's own failure line.
        QVERIFY(!m_last.value("signedIn").toBool());
        QCOMPARE(m_last.value("page").toInt(), 10);
        QVERIFY(!m_last.value("alert").toBool());
        QVERIFY(ask(QStringLiteral("click btnLogin")).value("ok").toBool());
    }
    // The account and its password never went to another host.
    QVERIFY(m_foreign.asked().isEmpty());
}

void TestHostileWebE2e::sessionCardShowsRepliesAsText()
{
    // Each text carries markup that would vanish if it were rendered. The description also holds
    // "&amp;", which must stay those five characters and not become a single "&".
    const QString title = QStringLiteral("<h1 style=\"color:red\"><b>Injected</b></h1>");
    const QString consultant = QStringLiteral("<font color=red>Eve</font>");
    m_web.answer(initPath, {HostileHost::Mode::Whole, "200 OK", {}, "{}"});
    m_web.answer(certifyPath, {HostileHost::Mode::Whole, "200 OK", {}, approvedReply()});
    const QJsonObject info{{"materialSn", "M1"},
                           {"materialTitle", title},
                           {"materialDescription", QStringLiteral("<i>plain</i> &amp; <br>simple")},
                           {"consultantName", consultant},
                           // A picture on a host the deployment does not name is not fetched.
                           {"consultImage", QStringLiteral("http://%1/anna.png").arg(m_foreign.host())},
                           {"listening", 5}};
    const QJsonObject view{
        {"result", QJsonObject{{"canView", true}, {"SessionType", 1}, {"classInfo", info}}}};
    m_web.answer(viewMaterialPath, {HostileHost::Mode::Whole, "200 OK", {}, QJsonDocument(view).toJson()});
    QString error;
    QVERIFY2(startApp(&error), qPrintable(error));
    QVERIFY(waitFor(
        [](const QJsonObject &s) { return !s.value("spinner").toBool() && s.value("labels").toBool(); },
        WaitMs));
    QVERIFY(typeAndSignIn());
    QVERIFY2(
        waitFor(
            [](const QJsonObject &s) { return s.value("page").toInt() == 9 && !s.value("spinner").toBool(); },
            WaitMs),
        QJsonDocument(m_last).toJson().constData());
    // The member area may open with the self-test reminder; the member closes it first.
    if (waitFor([](const QJsonObject &s) { return s.value("alert").toBool(); }, 1500)) {
        QTest::qWait(400);
        ask(QStringLiteral("click btnClose"));
    }
    QVERIFY(ask(QStringLiteral("click imgEnterSessionRoom")).value("ok").toBool());
    QVERIFY2(waitFor([](const QJsonObject &s) { return s.value("page").toInt() == 3; }, WaitMs),
             QJsonDocument(m_last).toJson().constData());
    // Pairs each text item on the card with the reply text it must show unchanged.
    const struct
    {
        const char *name;
        QString text;
    } lines[] = {{"txtStartSession1", title},
                 {"txtStartSession2", QStringLiteral("<i>plain</i> &amp; <br>simple")},
                 {"lblSessionConsultant", consultant}};
    for (const auto &line : lines) {
        const QJsonObject shown = ask(QStringLiteral("text ") + QLatin1String(line.name));
        QVERIFY2(shown.value("ok").toBool(), line.name);
        QCOMPARE(shown.value("text").toString(), line.text);
        // Equal text is not enough, since an item that renders markup can still hold the same
        // string. The program therefore reports separately whether the item shows it as plain
        // text.
        QVERIFY2(shown.value("plain").toBool(), line.name);
    }
    // Leaves time for a picture request to reach the foreign host; checking at once could pass
    // before the request arrived.
    QTest::qWait(300);
    QCOMPARE(m_foreign.asked(), QStringList());
}

bool TestHostileWebE2e::startSignedIn(QString *error)
{
    if (!startApp(error))
        return false;
    // Joins the reason with the last polled state, so the caller's message shows where the program
    // stood.
    const auto fail = [&](const char *why) {
        *error =
            QString::fromLatin1(why) + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(m_last).toJson());
        return false;
    };
    if (!waitFor(
            [](const QJsonObject &s) { return !s.value("spinner").toBool() && s.value("labels").toBool(); },
            WaitMs))
        return fail("start-up did not settle");
    if (!typeAndSignIn() ||
        !waitFor(
            [](const QJsonObject &s) { return s.value("page").toInt() == 9 && !s.value("spinner").toBool(); },
            WaitMs))
        return fail("no sign-in");
    // The member area may open with the self-test reminder; the member closes it first.
    if (waitFor([](const QJsonObject &s) { return s.value("alert").toBool(); }, 1500)) {
        QTest::qWait(400);
        ask(QStringLiteral("click btnClose"));
        // The reminder must be gone before returning, because waitingPageShowsSharedFailure() next
        // waits for an alert and would take a leftover reminder for the failure message.
        if (!waitFor([](const QJsonObject &s) { return !s.value("alert").toBool(); }, 5000))
            return fail("the reminder stays");
    }
    return true;
}

void TestHostileWebE2e::waitingPageShowsSharedFailure_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("trickles") << int(HostileHost::Mode::Trickle);
    QTest::newRow("stops") << int(HostileHost::Mode::Stop);
    QTest::newRow("too large") << int(HostileHost::Mode::Endless);
}

void TestHostileWebE2e::waitingPageShowsSharedFailure()
{
    // The member area waits for the session to enter; the Parts give that request no failure
    // message of its own, so the wait ends with the shared one.
    QFETCH(int, mode);
    m_web.answer(initPath, {HostileHost::Mode::Whole, "200 OK", {}, "{}"});
    m_web.answer(certifyPath, {HostileHost::Mode::Whole, "200 OK", {}, approvedReply()});
    // The body is valid and says the session may be viewed, padded with 300 spaces. Were it
    // accepted despite how it arrives, the program would have no failure to report.
    m_web.answer(viewMaterialPath, {HostileHost::Mode(mode),
                                    "200 OK",
                                    {},
                                    QByteArray(R"({"result": {"canView": true}})") + QByteArray(300, ' ')});
    QString error;
    QVERIFY2(startSignedIn(&error), qPrintable(error));
    QVERIFY(ask(QStringLiteral("click imgEnterSessionRoom")).value("ok").toBool());
    QVERIFY2(
        waitFor(
            [](const QJsonObject &s) { return s.value("alert").toBool() && !s.value("spinner").toBool(); },
            WaitMs),
        QJsonDocument(m_last).toJson().constData());
    QCOMPARE(m_last.value("alertText").toString(), bundleText(QStringLiteral("lblRequestFail")));
    // The failure leaves the member in the member area, page 9, rather than on the session card,
    // page 3.
    QCOMPARE(m_last.value("page").toInt(), 9);
}

// The test process needs an event loop but no windows of its own, as the user interface runs in
// the child process. The moc file is included below because the Q_OBJECT class is declared in this
// source file.
QTEST_GUILESS_MAIN(TestHostileWebE2e)
#include "tst_hostileweb_e2e.moc"
