#include "KeyringSession.h"
#include "LocalService.h"
#include "PulseAudioSession.h"

#include "testing/VisibleTexts.h"
#include "../service/MediaPeer.h"
#include "rtmp/SharedObject.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <memory>

// The run command's own configuration, end to end: the program as built, started with the
// deployment file that scripts/write-deployment.sh writes for the local service, with a private
// Secret Service, driven through the test build's command channel as a member would tap.
class TestRunCommandE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    // First: a class held later in this run records over the packed recording of session 5002.
    void memberReplaysFromTheReviewList();
    void lessonToClassConnection_data();
    void lessonToClassConnection();
    void localDemonstrationAccount();
    void memberLogoutOutlivesRestart();
    void bookSeeAndCancelLesson();
    void watchAndBookBroadcast();
    void ratingPromptOncePerClassAcrossRestarts();
    void classPageTextsFromTheBundle();
    void classPlaysAtEveryEntry_data();
    void classPlaysAtEveryEntry();
    void demonstrationAccountClass();
    void classEndsWithTheProgram();
    void presenterPlaysAfterKilledProgram();

private:
    // Taps into the lesson from the member area's tile and waits for the class page; the side
    // pane is turned to the video when it opened on the chat.
    bool enterLesson(const QString &enterTile);
    // Leaves the class page with its exit question; the class is logged out once more.
    bool leaveClass();
    // The class page as a member meets it: connected, the participants listed and the video pane
    // shown, the presenter's tile in the main video with its name row, its picture changing on
    // screen and its sound at the output device.
    void expectPresenterPlays(const QString &presenter, const QString &step);
    // The loudest sample at the output device (the null sink's monitor) over that time.
    int outputPeak(int ms);
    // A part of the window as the layout command gives it, empty when not shown.
    QJsonObject layoutPart(const QString &name);
    QByteArray appStderr()
    {
        if (m_app)
            m_stderr += m_app->readAllStandardError();
        return m_stderr;
    }

    // Ends the program as a member would close it and starts it again over the same keyring.
    bool restartApp(QString *error)
    {
        m_channel.reset();
        m_app->terminate();
        if (!m_app->waitForFinished(5000))
            m_app->kill();
        m_app->waitForFinished(5000);
        return startApp(error, true);
    }
    // Starts the program and waits for the settled home page.
    // sameHome: over the home of the last start (a restart), else a fresh one.
    bool startApp(QString *error, bool sameHome = false);
    // One command, its JSON reply.
    QJsonObject ask(const QString &command);
    bool click(const QString &name) { return ask(QStringLiteral("click ") + name).value("ok").toBool(); }
    bool type(const QString &name, const QString &text)
    {
        return ask(QStringLiteral("type ") + name + QLatin1Char(' ') + text).value("ok").toBool();
    }
    // Polls the state until the test holds or the time is up; the last state for messages.
    bool waitFor(const std::function<bool(const QJsonObject &)> &test, int timeoutMs = 15000);
    bool onPage(int page, int timeoutMs = 15000)
    {
        return waitFor([page](const QJsonObject &s) { return s.value("page").toInt() == page; }, timeoutMs);
    }
    // With LUMORA_SCREENSHOT_DIR set, a picture of the window under that name.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            ask(QStringLiteral("grab ") + dir + QStringLiteral("/road-") +
                QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-') + name +
                QStringLiteral(".png"));
    }
    // Confirms the open message panel once it takes taps.
    bool confirm();
    // Waits for the one-button message panel with one of these texts (the bundles' languages)
    // and closes it.
    bool acknowledge(const QStringList &texts);
    bool settled()
    {
        return waitFor([](const QJsonObject &s) { return !s.value("spinner").toBool(); });
    }
    bool signIn(const QString &account);
    QString lastState() const
    {
        return QString::fromUtf8(QJsonDocument(m_last).toJson(QJsonDocument::Compact));
    }

    LocalService m_service;
    std::unique_ptr<KeyringSession> m_keyring;
    QTemporaryDir m_dir;
    QString m_deployment;
    std::unique_ptr<QProcess> m_app;
    std::unique_ptr<QLocalSocket> m_channel;
    QJsonObject m_last;
    int m_run = 0;
    QString m_home;
    // The run command's private sound server; the program plays to its null sink.
    PulseAudioSession m_pulse;
    QByteArray m_stderr;
};

void TestRunCommandE2e::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // As the run command does: a private PulseAudio with a null sink and a null source, which
    // every program started from here finds through PULSE_SERVER.
    QString pulseError;
    QVERIFY2(m_pulse.start(&pulseError), qPrintable(pulseError));
    // The very script the run command calls.
    m_deployment = m_dir.filePath(QStringLiteral("deployment.json"));
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LUMORA_LOCAL_DEMO_PASSWORD"));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {QStringLiteral(LUMORA_SOURCE_DIR "/scripts/write-deployment.sh"),
                                          m_deployment, m_service.host(), m_service.mediaHost(),
                                          // the record store's port, as the run command passes it
                                          QString::number(QUrl(m_service.listener(QStringLiteral("recordstore"))).port())});
    QVERIFY(script.waitForFinished(10000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    QVERIFY(QFile::exists(m_deployment));
    QCOMPARE(QFile::permissions(m_deployment) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

void TestRunCommandE2e::init()
{
    // A fresh Secret Service each time: no stored sign-in of an earlier run signs in by itself.
    m_keyring = std::make_unique<KeyringSession>();
    QString error;
    QVERIFY2(m_keyring->start(&error), qPrintable(error));
    QVERIFY(m_service.resetReceivedRequests());
    QVERIFY(m_service.resetMedia());
    QVERIFY2(startApp(&error), qPrintable(error));
}

void TestRunCommandE2e::cleanup()
{
    m_channel.reset();
    if (m_app) {
        if (m_app->state() == QProcess::NotRunning)
            qWarning() << "the program ended by itself:" << m_app->exitStatus() << m_app->exitCode();
        m_app->terminate();
        if (!m_app->waitForFinished(5000))
            m_app->kill();
        m_app->waitForFinished(5000);
        const QByteArray err = appStderr();
        if (QTest::currentTestFailed())
            qWarning().noquote() << "app stderr:" << err.right(3000);
        m_app.reset();
        m_stderr.clear();
    }
    m_keyring.reset();
}

void TestRunCommandE2e::cleanupTestCase()
{
    m_service.stop();
    m_pulse.stop();
}

bool TestRunCommandE2e::startApp(QString *error, bool sameHome)
{
    if (!sameHome)
        m_home = m_dir.filePath(QStringLiteral("home%1").arg(m_run + 1));
    ++m_run;
    const QString home = m_home;
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = m_dir.filePath(QStringLiteral("channel%1").arg(m_run));
    m_app = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_keyring->busAddress());
    m_app->setProcessEnvironment(env);
    m_app->start(QStringLiteral(LUMORA_TESTABLE_EXE),
                 {QStringLiteral("--deployment"), m_deployment, QStringLiteral("--test-channel"), socket,
                  QStringLiteral("--screen"), QStringLiteral("720x1280")});
    if (!m_app->waitForStarted()) {
        *error = QStringLiteral("the program did not start");
        return false;
    }
    m_channel = std::make_unique<QLocalSocket>();
    if (!QTest::qWaitFor(
            [&] {
                m_channel->connectToServer(socket);
                return m_channel->waitForConnected(200);
            },
            10000)) {
        *error = QStringLiteral("no command channel: ") + QString::fromUtf8(m_app->readAllStandardError());
        return false;
    }
    const bool settled = waitFor([](const QJsonObject &s) {
        return s.value("page").toInt() == 0 && !s.value("spinner").toBool() && s.value("labels").toBool();
    });
    if (!settled)
        *error = QStringLiteral("the home page did not settle: ") + lastState();
    return settled;
}

QJsonObject TestRunCommandE2e::ask(const QString &command)
{
    if (!m_channel || m_channel->state() != QLocalSocket::ConnectedState)
        return {};
    m_channel->write(command.toUtf8() + '\n');
    m_channel->flush();
    QDeadlineTimer deadline(5000);
    while (!m_channel->canReadLine() && !deadline.hasExpired())
        m_channel->waitForReadyRead(100);
    const QJsonObject reply = QJsonDocument::fromJson(m_channel->readLine()).object();
    if (!reply.value("ok").toBool())
        qWarning().noquote() << command.section(QLatin1Char(' '), 0, 1) << "->"
                             << reply.value("error").toString();
    return reply;
}

bool TestRunCommandE2e::waitFor(const std::function<bool(const QJsonObject &)> &test, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            m_last = ask(QStringLiteral("state"));
            return test(m_last);
        },
        timeoutMs);
}

bool TestRunCommandE2e::confirm()
{
    if (!waitFor([](const QJsonObject &s) { return s.value("alert").toBool(); }, 10000))
        return false;
    // The panel takes taps once it has faded in.
    QTest::qWait(400);
    return click(QStringLiteral("btnSend"));
}

bool TestRunCommandE2e::acknowledge(const QStringList &texts)
{
    if (!waitFor([&texts](const QJsonObject &s) { return texts.contains(s.value("alertText").toString()); },
                 10000))
        return false;
    QTest::qWait(400);
    return click(QStringLiteral("btnClose")) &&
           waitFor([](const QJsonObject &s) { return !s.value("alert").toBool(); }, 5000);
}

bool TestRunCommandE2e::signIn(const QString &account)
{
    return click(QStringLiteral("btnMainLogin")) && onPage(10) &&
           type(QStringLiteral("tiUsername"), account) &&
           type(QStringLiteral("tiPassword"), LocalService::fixturePassword(account)) &&
           click(QStringLiteral("btnLogin")) && waitFor([](const QJsonObject &s) {
               return s.value("signedIn").toBool() && s.value("page").toInt() == 9 &&
                      !s.value("spinner").toBool();
           });
}

void TestRunCommandE2e::lessonToClassConnection_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("enterTile");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("protocol"); // as the class session record asks
    QTest::newRow("1-to-1 member") << "amy.normal@lumora.test"
                                   << "imgEnterSessionRoom"
                                   << "Amy~" << "rtmfp";
    QTest::newRow("branded member") << "zoe.zestra@lumora.test"
                                    << "imgZSEnterSessionRoom"
                                    << "Zoe~" << "rtmp";
}

void TestRunCommandE2e::lessonToClassConnection()
{
    QFETCH(QString, account);
    QFETCH(QString, enterTile);
    QFETCH(QString, userName);
    QFETCH(QString, protocol);
    // Home, its sign-in button, the form.
    QVERIFY(click(QStringLiteral("btnMainLogin")));
    QVERIFY2(onPage(10), qPrintable(lastState()));
    shoot(QStringLiteral("1-sign-in"));
    QVERIFY(type(QStringLiteral("tiUsername"), account));
    QVERIFY(type(QStringLiteral("tiPassword"), LocalService::fixturePassword(account)));
    QVERIFY(click(QStringLiteral("btnLogin")));
    QVERIFY2(waitFor([](const QJsonObject &s) {
                 return s.value("signedIn").toBool() && s.value("page").toInt() == 9 &&
                        !s.value("spinner").toBool();
             }),
             qPrintable(lastState()));
    shoot(QStringLiteral("2-member-area"));
    // The member area's lesson card, then into the lesson; a 1-to-1 lesson asks for the headset.
    QVERIFY(click(enterTile));
    QVERIFY2(onPage(3), qPrintable(lastState()));
    QTest::qWait(300);
    shoot(QStringLiteral("3-lesson"));
    // Amy previews her lesson's material from the lesson card: its first page picture shows in
    // the viewer, then back to the card.
    if (account.startsWith(QLatin1String("amy"))) {
        QVERIFY(click(QStringLiteral("btnMaterialPreview")));
        QVERIFY2(onPage(13), qPrintable(lastState()));
        QVERIFY2(waitFor([](const QJsonObject &s) {
                     const QJsonObject v = s.value("viewer").toObject();
                     return v.value("shown").toBool() && v.value("pages").toInt() == 4 &&
                            v.value("picture").toString().endsWith(QLatin1String("/materials-png/M10234/v1.png")) &&
                            !s.value("spinner").toBool();
                 }),
                 qPrintable(lastState()));
        shoot(QStringLiteral("3-material"));
        QVERIFY(click(QStringLiteral("btnGoBack")));
        QVERIFY2(onPage(3), qPrintable(lastState()));
    }
    QVERIFY(click(QStringLiteral("imgEnterKavant")));
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY2(onPage(11), qPrintable(lastState()));
    // The class opens on the video and the participants.
    // The class login, the media server and every shared object of the room.
    QVERIFY2(waitFor(
                 [](const QJsonObject &s) {
                     const QJsonObject so = s.value("sharedObjects").toObject();
                     return s.value("statuses")
                                .toArray()
                                .contains(QStringLiteral("NetConnection.Connect.Success")) &&
                            so.value("users_so").toBool() && so.value("bw_so").toBool() &&
                            so.value("mic_vol_so").toBool() && so.value("spkr_vol_so").toBool() &&
                            s.value("ownSlot").toBool();
                 },
                 30000),
             qPrintable(lastState()));
    QCOMPARE(m_last.value("protocol").toString(), protocol);
    QVERIFY(m_last.value("user").toString().startsWith(userName));
    // The class script's consultant and the member's own slot: listed, each with a tile on the
    // class page; the second student joins live 5 s into the class.
    const QString own = m_last.value("user").toString();
    const QStringList present{own, QStringLiteral("Teacher Tom~80001"), QStringLiteral("Ben~30002")};
    QVERIFY2(waitFor(
                 [present](const QJsonObject &s) {
                     for (const QString &name : present) {
                         if (!s.value("participants").toArray().contains(name) ||
                             !s.value("tiles").toArray().contains(name))
                             return false;
                     }
                     return true;
                 },
                 // The second student joins live 5 s in; a busy machine once took longer than 15 s.
                 30000),
             qPrintable(lastState()));
    // The member's own tile publishes; with a camera it previews the synthetic camera, whose
    // burned-in counter moves.
    QVERIFY2(waitFor([own](const QJsonObject &s) {
                 const QJsonObject t = s.value("tileVideo").toObject().value(own).toObject();
                 return t.value("sender").toBool() && t.value("streaming").toBool() &&
                        (!t.value("camera").toBool() || t.value("counter").toInteger() > 0);
             }),
             qPrintable(lastState()));
    // The scripted consultant publishes a looped clip: their tile shows pictures, and more of them.
    const QString teacher = QStringLiteral("Teacher Tom~80001");
    const auto pictures = [this, teacher] {
        return m_last.value("tileVideo").toObject().value(teacher).toObject().value("pictures").toInteger();
    };
    QVERIFY2(waitFor([teacher](const QJsonObject &s) {
                 return s.value("tileVideo").toObject().value(teacher).toObject().value("pictures").toInteger() > 0;
             }),
             qPrintable(lastState()));
    const qint64 seen = pictures();
    QVERIFY2(waitFor([teacher, seen](const QJsonObject &s) {
                 return s.value("tileVideo").toObject().value(teacher).toObject().value("pictures").toInteger() > seen;
             }),
             qPrintable(lastState()));
    shoot(QStringLiteral("4-class"));
    // The consultant's picture fills the main video panel, its name row right over it.
    {
        const QJsonArray parts = ask(QStringLiteral("layout")).value("parts").toArray();
        const auto part = [&parts](const QString &name) {
            for (const QJsonValue &p : parts)
                if (p.toObject().value("name").toString() == name)
                    return p.toObject();
            return QJsonObject();
        };
        const QJsonObject panel = part(QStringLiteral("pnlMainVideo"));
        const QJsonObject row = part(QStringLiteral("mainVideoNameRow"));
        QVERIFY2(!panel.isEmpty() && !row.isEmpty(), qPrintable(QJsonDocument(parts).toJson()));
        QJsonArray picture;
        for (const QJsonValue &p : parts)
            if (p.toObject().value("class").toString() == QLatin1String("VideoSurface") &&
                p.toObject().value("y").toInt() >= panel.value("y").toInt() &&
                p.toObject().value("y").toInt() < panel.value("y").toInt() + panel.value("h").toInt())
                picture = p.toObject().value("picture").toArray();
        QCOMPARE(picture.size(), 4);
        QVERIFY(picture[2].toInt() >= panel.value("w").toInt() * 9 / 10 ||
                picture[3].toInt() >= panel.value("h").toInt() * 9 / 10);
        const int gap = panel.value("y").toInt() - (row.value("y").toInt() + row.value("h").toInt());
        QVERIFY2(gap >= 0 && gap <= 12, qPrintable(QString::number(gap)));
    }
    // The lesson's record asks for the speed test: its report reaches the classroom, and the
    // login is logged with the classroom web application.
    const auto reported = [this, own] {
        return !m_service.mediaControl(QStringLiteral("calls"), {{"user", own}, {"name", "bwFromClient"}})
                    .value(QStringLiteral("calls"))
                    .toArray()
                    .isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(reported(), 15000);
    const auto logged = [this] {
        for (const QJsonValue &r : m_service.classWebRequests()) {
            if (r.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/kavantweb/log.do") &&
                r.toObject().value(QStringLiteral("status")).toInt() == 200)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged(), 5000);

    // In amy's lesson the consultant puts the lesson's three slides on pages 0 to 2 and returns
    // to page 0, hands the member the drawing right, draws a rectangle, a line and a stroke over
    // the first slide and points at the board: the member's board shows the slide's picture,
    // fetched from the material host, and the shapes beside its tool box, and a second client in
    // the room reads the same shapes from the room's page.
    if (account.startsWith(QLatin1String("amy"))) {
        QVERIFY2(waitFor([](const QJsonObject &s) {
                     const QJsonObject b = s.value("board").toObject();
                     const QJsonArray slides = b.value("slides").toArray();
                     return b.value("mayDraw").toBool() && b.value("toolBox").toBool() &&
                            b.value("pointer").toBool() && b.value("shapes").toArray().size() == 4 &&
                            slides.size() == 1 && slides.at(0).toObject().value("loaded").toBool();
                 }),
                 qPrintable(lastState()));
        const QJsonObject board = m_last.value("board").toObject();
        QStringList ids;
        QList<int> tools;
        for (const QJsonValue &v : board.value("shapes").toArray()) {
            ids.append(v.toArray().at(0).toString());
            tools.append(v.toArray().at(1).toInt());
        }
        QCOMPARE(tools, (QList<int>{10, 2, 1, 6}));
        const QJsonObject slide = board.value("slides").toArray().at(0).toObject();
        QVERIFY2(slide.value("src").toString().endsWith(QLatin1String("/materials/session_9001_2026122619300001/s1.png?rnd=1")),
                 qPrintable(slide.value("src").toString()));
        QVERIFY2(slide.value("requested").toString().startsWith(QStringLiteral("http://127.0.0.2:%1/").arg(m_service.port())),
                 qPrintable(slide.value("requested").toString()));
        QCOMPARE(slide.value("w").toInt(), 640);
        QCOMPARE(slide.value("h").toInt(), 480);
        QCOMPARE(board.value("page").toInt(), 0);
        shoot(QStringLiteral("4-class-board"));
        MediaClient second;
        rtmp::AmfMembers record = classConnectRecord(QStringLiteral("2026122619300001"), QStringLiteral("Cid~30003"));
        setMember(&record, QStringLiteral("sessionRoomId"), QStringLiteral("session_9001"));
        setMember(&record, QStringLiteral("userSn"), QStringLiteral("30003"));
        second.open("rtmp://" + m_service.mediaHost() + "/kavant/session_9001_2026122619300001",
                    {rtmp::AmfValue::object(record)});
        QCOMPARE(second.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
        rtmp::SharedObject page(board.value("prefix").toString() + QStringLiteral("p") +
                                    QString::number(board.value("page").toInt()),
                                true);
        QVERIFY(page.connectTo(&second.nc));
        const auto shapesOnPage = [&page] {
            QStringList out;
            for (const QString &slot : page.propertyNames())
                if (!slot.contains(QLatin1Char('.')))
                    out.append(slot);
            out.sort();
            return out;
        };
        const QStringList drawn = ids;
        ids.sort();
        QTRY_COMPARE_WITH_TIMEOUT(shapesOnPage(), ids, 10000);
        // The member drags the consultant's rectangle (60, 50, 220 x 120) by 40 and 30: the
        // room's page, which the second client reads, has it at its new place.
        const QString rectangle = drawn.at(tools.indexOf(2));
        const QJsonObject dragged = ask(QStringLiteral("boardDrag 170 110 210 140"));
        QVERIFY2(dragged.value("ok").toBool(), qPrintable(dragged.value("error").toString()));
        const auto near = [](double a, double b) { return std::abs(a - b) <= 2; };
        QTRY_VERIFY_WITH_TIMEOUT(near(page.property(rectangle + QStringLiteral(".0")).toDouble(), 100) &&
                                     near(page.property(rectangle + QStringLiteral(".1")).toDouble(), 80),
                                 10000);
        QVERIFY2(waitFor([&](const QJsonObject &s) {
                     for (const QJsonValue &v : s.value("board").toObject().value("shapes").toArray()) {
                         if (v.toArray().at(0).toString() == rectangle)
                             return near(v.toArray().at(2).toDouble(), 100) && near(v.toArray().at(3).toDouble(), 80);
                     }
                     return false;
                 }),
                 qPrintable(lastState()));
    }

    // A newcomer chats and asks for help: the scripted consultant's answer reaches the member's
    // chat list, and a support problem from the help form is sent.
    if (account.startsWith(QLatin1String("amy"))) {
        click(QStringLiteral("imgHelpPage")); // the first visit's help picture, where it shows
        if (!type(QStringLiteral("txtMessage"), QStringLiteral("Hello!"))) {
            QVERIFY(click(QStringLiteral("btnPhoneWBChat")));
            QVERIFY2(type(QStringLiteral("txtMessage"), QStringLiteral("Hello!")), qPrintable(lastState()));
        }
        QVERIFY(click(QStringLiteral("btnSendChatMsg")));
        const auto said = [](const QJsonObject &s, const QString &text) {
            for (const QJsonValue &l : s.value("chat").toArray())
                if (l.toArray().at(1).toString() == text)
                    return true;
            return false;
        };
        QVERIFY2(waitFor([&](const QJsonObject &s) {
                     return said(s, QStringLiteral("Hello!")) &&
                            said(s, QStringLiteral("Welcome to the class! Let's begin with today's topic."));
                 }),
                 qPrintable(lastState()));
        shoot(QStringLiteral("4-class-chat"));
        QVERIFY(click(QStringLiteral("btnHelp")));
        QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("btnTalkToCS")); }, 5000),
                 qPrintable(lastState()));
        QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("btnToCustSup1")); }, 10000),
                 qPrintable(lastState()));
        QVERIFY2(acknowledge({QStringLiteral("Your message has been sent"), QStringLiteral("您的消息已发送")}), qPrintable(lastState()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_service.classWebRequestFields(QStringLiteral("addHelpMsg")).isEmpty(),
                                 10000);
        // Support takes it up and marks it solved; the member says it is.
        QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("lbCusSupYes")); }, 15000),
                 qPrintable(lastState()));
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_service.classWebRequestFields(QStringLiteral("updateConfirmHelpMsg")).isEmpty(), 10000);
    }

    // Back: the exit question, the member area; the class is logged out a second later.
    QVERIFY(click(QStringLiteral("btnGoBack")));
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY2(onPage(9), qPrintable(lastState()));
    QVERIFY2(waitFor([](const QJsonObject &s) {
                 return s.value("logouts").toInt() == 1 && !s.value("connected").toBool();
             }),
             qPrintable(lastState()));
    // The same lesson again in this run: the class connects anew, its own slot in the room.
    QVERIFY(click(enterTile));
    QVERIFY2(onPage(3), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("imgEnterKavant")));
    QVERIFY2(onPage(11), qPrintable(lastState()));
    QVERIFY2(waitFor(
                 [](const QJsonObject &s) {
                     return s.value("connected").toBool() && s.value("ownSlot").toBool() &&
                            !s.value("spinner").toBool();
                 },
                 30000),
             qPrintable(lastState()));
    shoot(QStringLiteral("5-class-again"));
    QVERIFY(click(QStringLiteral("btnGoBack")));
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY2(onPage(9), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("btnGoBack")));
    QVERIFY2(onPage(0), qPrintable(lastState()));
    shoot(QStringLiteral("6-home"));
}

// The deployment file's made-up password opens the local demonstration accounts without a
// request to the service.
void TestRunCommandE2e::localDemonstrationAccount()
{
    QFile f(m_deployment);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString password =
        QJsonDocument::fromJson(f.readAll()).object().value("LOCAL_DEMO_PASSWORD").toString();
    QVERIFY(!password.isEmpty());
    QVERIFY(click(QStringLiteral("btnMainLogin")));
    QVERIFY2(onPage(10), qPrintable(lastState()));
    QVERIFY(type(QStringLiteral("tiUsername"), QStringLiteral("quenda45")));
    QVERIFY(type(QStringLiteral("tiPassword"), password));
    QVERIFY(click(QStringLiteral("btnLogin")));
    QVERIFY2(waitFor([](const QJsonObject &s) {
                 return s.value("signedIn").toBool() && s.value("page").toInt() == 9;
             }),
             qPrintable(lastState()));
    for (const QJsonValue &r : m_service.receivedRequests())
        QVERIFY(r.toObject().value("path").toString() != QLatin1String("/sondel/app/CertifyAccount.aspx"));
}

// The stored sign-in signs the member in at the next start until the logout button ends it;
// after the logout a restart signs nobody in.
void TestRunCommandE2e::memberLogoutOutlivesRestart()
{
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));

    // The keyring takes the sign-in a moment after the member area opens.
    QVERIFY2(waitFor([](const QJsonObject &s) { return s.value("storePending").toInt(-1) == 0; }),
             qPrintable(lastState()));
    QString error;
    QVERIFY2(restartApp(&error), qPrintable(error));
    QVERIFY2(waitFor([](const QJsonObject &s) { return s.value("signedIn").toBool(); }),
             qPrintable(lastState()));
    QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("btnLogout")); }, 10000),
             qPrintable(lastState()));
    QVERIFY2(waitFor([](const QJsonObject &s) {
                 return !s.value("signedIn").toBool() && s.value("page").toInt() == 0;
             }),
             qPrintable(lastState()));
    shoot(QStringLiteral("signed-out"));

    QVERIFY(m_service.resetReceivedRequests());
    QVERIFY2(restartApp(&error), qPrintable(error));
    QTest::qWait(1500);
    QVERIFY2(!ask(QStringLiteral("state")).value("signedIn").toBool(),
             "the logout did not clear the stored sign-in");
    for (const QJsonValue &r : m_service.receivedRequests())
        QVERIFY(r.toObject().value("path").toString() != QLatin1String("/sondel/app/CertifyAccount.aspx"));
}

// A member books a one-to-one lesson from the slot grid, finds it in the study plan of that day
// and cancels it there; the service holds the lesson in between and not afterwards.
void TestRunCommandE2e::bookSeeAndCancelLesson()
{
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("img1on1")));
    QVERIFY2(onPage(18) && settled(), qPrintable(lastState()));
    shoot(QStringLiteral("1-slots"));
    // From the fourth day on the member holds no lesson: the first free slot of such a day.
    int day = 3;
    for (; day < 7; ++day) {
        QVERIFY(click(QStringLiteral("lstZS1ToMTime_%1").arg(day)));
        QVERIFY2(settled(), qPrintable(lastState()));
        if (click(QStringLiteral("btnOrder")))
            break;
    }
    QVERIFY2(day < 7, "no free slot in the last four days");
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY2(acknowledge({QStringLiteral("Your booking was successful"), QStringLiteral("预约成功")}),
             qPrintable(lastState()));
    const QString booked = m_last.value("lessons").toObject().value("booking").toString();
    QVERIFY(!booked.isEmpty());
    shoot(QStringLiteral("2-booked"));
    QJsonObject reserve;
    for (const QJsonValue &r : m_service.receivedRequests())
        if (r.toObject().value("path").toString().endsWith(QLatin1String("/reservation/ReserveFromApi")))
            reserve = r.toObject();
    QCOMPARE(reserve.value("status").toInt(), 200);
    QVERIFY(reserve.value("raw").toString().contains(QStringLiteral("s=07") +
                                                     QString(booked).remove('/').left(8)));

    QVERIFY(click(QStringLiteral("btnGoBack")));
    QVERIFY2(onPage(9), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("imgschedule")));
    QVERIFY2(onPage(22) && settled(), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("lstStudyPlanTime_%1").arg(day)));
    const auto planHolds = [&booked](const QJsonObject &s) {
        return !s.value("spinner").toBool() &&
               s.value("lessons").toObject().value("studyPlan").toArray().contains(booked);
    };
    QVERIFY2(waitFor(planHolds), qPrintable(lastState()));
    shoot(QStringLiteral("3-study-plan"));
    QVERIFY(click(QStringLiteral("btnCancelOrder")));
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY2(
        acknowledge({QStringLiteral("Your booking has been cancelled"), QStringLiteral("已取消您的预约")}),
        qPrintable(lastState()));
    QVERIFY2(waitFor([&](const QJsonObject &s) { return !s.value("spinner").toBool() && !planHolds(s); }),
             qPrintable(lastState()));
    shoot(QStringLiteral("4-cancelled"));
    bool cancelled = false;
    for (const QJsonValue &r : m_service.receivedRequests())
        cancelled |=
            r.toObject().value("path").toString().endsWith(QLatin1String("/reservation/CancelFromApi")) &&
            r.toObject().value("status").toInt() == 200;
    QVERIFY(cancelled);
}

// A member watches the live broadcast on the air, is asked to book it once the (shortened)
// preview count has run, and books it from the class.
void TestRunCommandE2e::watchAndBookBroadcast()
{
    // The service's clock at tomorrow 09:05: the ten-minute broadcast of 09:00 is on the air.
    const QDateTime now(QDate::currentDate().addDays(1), QTime(9, 5));
    {
        QNetworkAccessManager nam;
        QUrl url = m_service.url(QStringLiteral("/_test/lessons/clock"));
        url.setQuery(QStringLiteral("now=") + now.toString(Qt::ISODate));
        QNetworkReply *reply = nam.get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();
    }
    // Only the test's own ping reaches the class.
    QCOMPARE(m_service.mediaControl(QStringLiteral("ping"), {{"interval", "0"}}).value("interval").toInt(), 0);
    QVERIFY(ask(QStringLiteral("previewCount 300")).value("ok").toBool());
    QVERIFY2(signIn(QStringLiteral("lia.live@lumora.test")), qPrintable(lastState()));
    // The member area's notice of the unfinished self-test, closed.
    if (ask(QStringLiteral("state")).value("alert").toBool()) {
        QTest::qWait(400);
        QVERIFY(click(QStringLiteral("btnClose")));
        QVERIFY(waitFor([](const QJsonObject &s) { return !s.value("alert").toBool(); }, 5000));
    }
    QVERIFY(click(QStringLiteral("imgsss")));
    QVERIFY2(onPage(15) && settled(), qPrintable(lastState()));
    shoot(QStringLiteral("1-live"));
    QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("btnSSSWatch")); }, 10000),
             qPrintable(lastState()));
    QVERIFY2(onPage(11), qPrintable(lastState()));
    // The class opens on the video and the participants.
    // The broadcast's room: connected, its consultant presenting with a moving picture.
    QVERIFY2(waitFor(
                 [](const QJsonObject &s) {
                     const QString presenter = s.value("preview").toObject().value("presenter").toString();
                     return s.value("connected").toBool() && s.value("ownSlot").toBool() &&
                            s.value("preview").toObject().value("watching").toBool() && !presenter.isEmpty() &&
                            s.value("tileVideo").toObject().value(presenter).toObject().value("pictures").toInteger() >
                                0;
                 },
                 30000),
             qPrintable(lastState()));
    QVERIFY(m_last.value("user").toString().startsWith(QStringLiteral("Lia~")));
    shoot(QStringLiteral("2-watching"));
    // The class clock's first ping, before the warning minute, starts the count.
    const QJsonArray args{QJsonObject{{"type", "date"}, {"value", double(now.toMSecsSinceEpoch())}}, 0, 5};
    QCOMPARE(m_service
                 .mediaControl(QStringLiteral("call"),
                               {{"name", "pingFromSvr"},
                                {"user", m_last.value("user").toString()},
                                {"args", QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))}})
                 .value("sent")
                 .toInt(),
             1);
    QVERIFY2(waitFor([](const QJsonObject &s) {
                 const QJsonObject p = s.value("preview").toObject();
                 return s.value("alert").toBool() && s.value("alertText").toString().startsWith("Hi Lia, ") &&
                        s.value("alertText").toString().contains("0.3") && p.value("opacity").toDouble() < 0.3 &&
                        p.value("paused").toBool();
             }),
             qPrintable(lastState()));
    shoot(QStringLiteral("3-question"));
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY2(waitFor([](const QJsonObject &s) {
                 const QJsonObject p = s.value("preview").toObject();
                 return !p.value("watching").toBool() && p.value("opacity").toDouble() == 1 &&
                        !p.value("paused").toBool() && s.value("connected").toBool() && s.value("page").toInt() == 11;
             }),
             qPrintable(lastState()));
    shoot(QStringLiteral("4-booked"));
    bool reserved = false;
    for (const QJsonValue &r : m_service.receivedRequests())
        reserved |= r.toObject().value("path").toString() == QLatin1String("/ReservationAPI/Reservation/Reserve") &&
                    r.toObject().value("status").toInt() == 200;
    QVERIFY(reserved);
}

// The after-class rating prompt of a class whose count is 0: offered on the back button of the
// class page, answered later; after a restart of the program the same class asks only the exit
// question.
void TestRunCommandE2e::ratingPromptOncePerClassAcrossRestarts()
{
    const QString prompt[] = {QStringLiteral("请为本堂课的顾问评分。"),
                              QStringLiteral("請為本堂課的顧問評分。"),
                              QStringLiteral("Please rate your consultant for this lesson.")};
    const auto promptShown = [&prompt](const QJsonObject &s) {
        const QString t = s.value("dialogText").toString();
        return t == prompt[0] || t == prompt[1] || t == prompt[2];
    };
    QVERIFY2(signIn(QStringLiteral("ben.small@lumora.test")), qPrintable(lastState()));
    const auto enterClass = [this] {
        return click(QStringLiteral("imgEnterSessionRoom")) && onPage(3) &&
               click(QStringLiteral("imgEnterKavant")) && onPage(11);
    };
    QVERIFY2(enterClass(), qPrintable(lastState()));
    QTest::qWait(500);
    QVERIFY(click(QStringLiteral("btnGoBack")));
    QVERIFY2(waitFor(promptShown), qPrintable(lastState()));
    shoot(QStringLiteral("rating-prompt"));
    QTest::qWait(400);
    QVERIFY(click(QStringLiteral("btnNoCusDialog")));
    QVERIFY2(onPage(9), qPrintable(lastState()));

    QVERIFY2(waitFor([](const QJsonObject &s) { return s.value("storePending").toInt(-1) == 0; }),
             qPrintable(lastState()));
    QString error;
    QVERIFY2(restartApp(&error), qPrintable(error));
    // The stored sign-in signs the member in again; home leads to the member area.
    QVERIFY2(waitFor([](const QJsonObject &s) { return s.value("signedIn").toBool(); }),
             qPrintable(lastState()));
    QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("btnMainLogin")); }, 10000),
             qPrintable(lastState()));
    QVERIFY2(onPage(9) && settled(), qPrintable(lastState()));
    QVERIFY2(enterClass(), qPrintable(lastState()));
    QTest::qWait(500);
    QVERIFY(click(QStringLiteral("btnGoBack")));
    // The plain exit question this time.
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY(!promptShown(m_last));
    QVERIFY2(onPage(9), qPrintable(lastState()));
}

// The real program's class page, connected to the class of the run command's service: every
// text on it is from the bundle of the language it shows, apart from data: people's names, the
// class record's welcome text, the app's own name and version.
void TestRunCommandE2e::classPageTextsFromTheBundle()
{
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("imgEnterSessionRoom")));
    QVERIFY2(onPage(3), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("imgEnterKavant")));
    QVERIFY2(confirm(), qPrintable(lastState()));
    QVERIFY2(onPage(11), qPrintable(lastState()));
    const QStringList present{QStringLiteral("Teacher Tom~80001"), QStringLiteral("Ben~30002")};
    QVERIFY2(waitFor(
                 [present](const QJsonObject &s) {
                     if (!s.value("connected").toBool() || !s.value("ownSlot").toBool() ||
                         s.value("spinner").toBool())
                         return false;
                     for (const QString &name : present)
                         if (!s.value("tiles").toArray().contains(name))
                             return false;
                     return true;
                 },
                 30000),
             qPrintable(lastState()));
    QTest::qWait(500);
    shoot(QStringLiteral("class-texts"));
    QStringList data;
    for (const QJsonValue &p : m_last.value("participants").toArray())
        data << p.toString().section(QLatin1Char('~'), 0, 0);
    for (const QString &part : {QStringLiteral("vboxKavant"), QStringLiteral("hboxMenuBar")}) {
        const QJsonObject shown = ask(QStringLiteral("texts ") + part);
        QVERIFY2(shown.value("ok").toBool(), qPrintable(QJsonDocument(shown).toJson()));
        QFile file(QStringLiteral(LUMORA_SOURCE_DIR "/src/app/resources/bundles/") +
                   shown.value("lang").toString() + QStringLiteral(".txt"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(shown.value("lang").toString()));
        const QJsonObject bundle = QJsonDocument::fromJson(file.readAll()).object();
        QVERIFY(!bundle.isEmpty());
        QList<VisibleTexts::Shown> texts;
        for (const QJsonValue &t : shown.value("texts").toArray())
            texts.append({t.toObject().value("text").toString(), t.toObject().value("where").toString()});
        QVERIFY2(!texts.isEmpty(), qPrintable(part));
        QStringList known = data;
        for (const QJsonValue &d : shown.value("data").toArray())
            known << d.toString();
        const QStringList foreign = VisibleTexts::foreign(texts, bundle, known);
        QVERIFY2(foreign.isEmpty(), qPrintable(part + QStringLiteral(": ") + foreign.join(u"; ")));
    }
}

QJsonObject TestRunCommandE2e::layoutPart(const QString &name)
{
    for (const QJsonValue &p : ask(QStringLiteral("layout")).value("parts").toArray())
        if (p.toObject().value("name").toString() == name)
            return p.toObject();
    return {};
}

int TestRunCommandE2e::outputPeak(int ms)
{
    QProcess rec;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), m_pulse.server());
    rec.setProcessEnvironment(env);
    rec.start(QStringLiteral("parec"), {QStringLiteral("--device=null.monitor"),
                                        QStringLiteral("--format=s16le"), QStringLiteral("--rate=8000"),
                                        QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50")});
    if (!rec.waitForStarted(5000))
        return -1;
    QTest::qWait(ms);
    const QByteArray pcm = rec.readAllStandardOutput();
    rec.kill();
    rec.waitForFinished(2000);
    int peak = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const qint16 v = qint16(quint16(quint8(pcm[i])) | quint16(quint8(pcm[i + 1])) << 8);
        peak = qMax(peak, qAbs(int(v)));
    }
    return peak;
}

bool TestRunCommandE2e::enterLesson(const QString &enterTile)
{
    // The member area's self-test notice, and in a 1-to-1 lesson the headset question: answered
    // or closed.
    const auto dismiss = [this] {
        QTest::qWait(400);
        return (click(QStringLiteral("btnSend")) || click(QStringLiteral("btnClose"))) &&
               waitFor([](const QJsonObject &s) { return !s.value("alert").toBool(); }, 5000);
    };
    QTest::qWait(300);
    if (ask(QStringLiteral("state")).value("alert").toBool() && !dismiss())
        return false;
    if (!click(enterTile) || !onPage(3))
        return false;
    QTest::qWait(300);
    if (!click(QStringLiteral("imgEnterKavant")))
        return false;
    if (!waitFor(
            [](const QJsonObject &s) { return s.value("alert").toBool() || s.value("page").toInt() == 11; }))
        return false;
    if (m_last.value("alert").toBool() && !dismiss())
        return false;
    if (!onPage(11))
        return false;
    QTest::qWait(800);
    if (ask(QStringLiteral("state")).value("alert").toBool() && !dismiss())
        return false;
    // The pane itself, not the main video in it: a re-entry under way empties the video box for
    // a moment, and a tap then would turn a pane that shows the video to the chat.
    if (layoutPart(QStringLiteral("cvsOuterVideo")).isEmpty())
        click(QStringLiteral("btnPhoneWBChat"));
    return true;
}

bool TestRunCommandE2e::leaveClass()
{
    const int before = ask(QStringLiteral("state")).value("logouts").toInt();
    return click(QStringLiteral("btnGoBack")) && confirm() && onPage(9) &&
           waitFor([before](const QJsonObject &s) {
               return s.value("logouts").toInt() > before && !s.value("connected").toBool();
           });
}

void TestRunCommandE2e::expectPresenterPlays(const QString &presenter, const QString &step)
{
    const QString where = step;
    QVERIFY2(waitFor(
                 [presenter](const QJsonObject &s) {
                     const QJsonObject main = s.value("mainVideo").toObject();
                     return s.value("page").toInt() == 11 && s.value("connected").toBool() &&
                            s.value("ownSlot").toBool() &&
                            s.value("participants").toArray().contains(presenter) &&
                            main.value("name").toString() == presenter && main.value("visible").toBool() &&
                            main.value("streaming").toBool() && !main.value("shown").toString().isEmpty() &&
                            presenter.startsWith(main.value("title").toString()) &&
                            !main.value("title").toString().isEmpty();
                 },
                 30000),
             qPrintable(where + ": " + lastState()));
    // The picture on screen changes over time: a frozen last frame stands still.
    QStringList shown{m_last.value("mainVideo").toObject().value("shown").toString()};
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(waitFor([&shown](const QJsonObject &s) {
                     const QString now = s.value("mainVideo").toObject().value("shown").toString();
                     return !now.isEmpty() && !shown.contains(now);
                 }),
                 qPrintable(where + ": the main video stands still: " + lastState()));
        shown << m_last.value("mainVideo").toObject().value("shown").toString();
    }
    // The participants and the video pane are on the page.
    for (const QString &part : {QStringLiteral("pnlMainVideo"), QStringLiteral("participantList")})
        QVERIFY2(!layoutPart(part).isEmpty(), qPrintable(where + ": no " + part + " shown"));
    // The presenter's clip beeps once a second: its sound reaches the output device.
    int peak = 0;
    for (int i = 0; i < 4 && peak < 1000; ++i)
        peak = qMax(peak, outputPeak(1500));
    QVERIFY2(peak >= 1000, qPrintable(step + QStringLiteral(": silence at the output device, peak ") +
                                      QString::number(peak)));
}

// The member replays today's class from the review list: the recording's page with the playback
// bar, the consultant's recorded pictures changing in the main video; the list again on leaving.
void TestRunCommandE2e::memberReplaysFromTheReviewList()
{
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));
    // The member area's self-test notice, closed.
    const auto dismiss = [this] {
        QTest::qWait(400);
        if (!ask(QStringLiteral("state")).value("alert").toBool())
            return true;
        return (click(QStringLiteral("btnSend")) || click(QStringLiteral("btnClose"))) &&
               waitFor([](const QJsonObject &s) { return !s.value("alert").toBool(); }, 5000);
    };
    QVERIFY2(dismiss(), qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("imgReview")));
    QVERIFY2(onPage(30) && settled() && dismiss(), qPrintable(lastState()));
    // The newest attended class comes first: today's, with its recording.
    QDeadlineTimer rows(15000);
    while (!click(QStringLiteral("imgPlayReviewVideo")) && !rows.hasExpired())
        QTest::qWait(200);
    QVERIFY2(!rows.hasExpired(), "no play button on the review list");
    QVERIFY2(onPage(31), qPrintable(lastState()));
    QVERIFY2(waitFor(
                 [](const QJsonObject &s) {
                     const QJsonObject main = s.value("mainVideo").toObject();
                     return main.value("name").toString().startsWith(QLatin1String("Teacher Tom")) &&
                            main.value("visible").toBool() && !main.value("shown").toString().isEmpty();
                 },
                 30000),
             qPrintable(lastState()));
    QStringList shown{m_last.value("mainVideo").toObject().value("shown").toString()};
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(waitFor([&shown](const QJsonObject &s) {
                     const QString now = s.value("mainVideo").toObject().value("shown").toString();
                     return !now.isEmpty() && !shown.contains(now);
                 }),
                 qPrintable("the replayed video stands still: " + lastState()));
        shown << m_last.value("mainVideo").toObject().value("shown").toString();
    }
    // The consultant's recorded sound reaches the output device.
    int peak = 0;
    for (int i = 0; i < 4 && peak < 1000; ++i)
        peak = qMax(peak, outputPeak(1500));
    QVERIFY2(peak >= 1000, qPrintable(QStringLiteral("replay: silence at the output device, peak ") +
                                      QString::number(peak)));
    QVERIFY2(!layoutPart(QStringLiteral("hboxPlayback")).isEmpty(), "no playback bar shown");
    // Once the replay runs by itself (its position moves on), pause on the bar: the picture stands.
    const auto position = [this] { return ask(QStringLiteral("text lblPlaybackPositionLabel")).value("text").toString(); };
    QDeadlineTimer running(15000);
    while (position() < QLatin1String("00:00:05") && !running.hasExpired())
        QTest::qWait(200);
    QVERIFY2(!running.hasExpired(), qPrintable(position()));
    // The recorded board: the first page's slide, drawn, with the rectangle of 4 s on it, and no
    // tool box.
    const auto boardShows = [](const QJsonObject &s, int tool) {
        const QJsonObject board = s.value("board").toObject();
        bool slide = false, shape = false;
        for (const QJsonValue &v : board.value("slides").toArray())
            slide = slide || (v.toObject().value("src").toString().contains(QLatin1String("/room5002_5002/s3.png")) &&
                              v.toObject().value("loaded").toBool());
        for (const QJsonValue &v : board.value("shapes").toArray())
            shape = shape || v.toArray().at(1).toInt() == tool;
        return slide && shape && !board.value("toolBox").toBool();
    };
    QVERIFY2(waitFor([&boardShows](const QJsonObject &s) { return boardShows(s, 2); }, 15000), qPrintable(lastState()));
    // A drag of the member's over it changes nothing.
    const QJsonArray shapesBefore = m_last.value("board").toObject().value("shapes").toArray();
    QVERIFY(ask(QStringLiteral("boardDrag 100 100 300 250")).value("ok").toBool());
    QTest::qWait(800);
    QCOMPARE(ask(QStringLiteral("state")).value("board").toObject().value("shapes").toArray(), shapesBefore);
    shoot(QStringLiteral("replay"));
    QVERIFY(click(QStringLiteral("btnPlay")));
    QTest::qWait(1500);
    QVERIFY(waitFor([](const QJsonObject &) { return true; }));
    const QString paused = m_last.value("mainVideo").toObject().value("shown").toString();
    const QString pausedAt = position();
    QTest::qWait(1500);
    QVERIFY(waitFor([](const QJsonObject &) { return true; }));
    QCOMPARE(m_last.value("mainVideo").toObject().value("shown").toString(), paused);
    QCOMPARE(position(), pausedAt);

    // The recorded participants on the list: at the start Amy, who came before the consultant,
    // and the consultant; played on to 16 s, Ben (who came at 10 s) and not Amy (away from 15 s
    // to 18 s); the staff member of 11 s is never listed.
    const auto participants = [](const QJsonObject &s) {
        QStringList names;
        for (const QJsonValue &v : s.value("participants").toArray())
            names << v.toString();
        return names;
    };
    const auto rowTexts = [this] {
        QStringList out;
        for (const QJsonValue &t : ask(QStringLiteral("texts participantPanel")).value("texts").toArray()) {
            if (t.toObject().value("where").toString() == QLatin1String("participantList"))
                out << t.toObject().value("text").toString();
        }
        return out.join(QLatin1Char('|'));
    };
    const QStringList atStart{QStringLiteral("Amy"), QStringLiteral("Teacher Tom")};
    QVERIFY2(participants(m_last) == atStart, qPrintable(lastState()));
    QVERIFY(click(QStringLiteral("btnPlay")));
    QDeadlineTimer on(25000);
    while (position() < QLatin1String("00:00:16") && !on.hasExpired())
        QTest::qWait(200);
    QVERIFY2(!on.hasExpired(), qPrintable(position()));
    const QStringList at16{QStringLiteral("Teacher Tom"), QStringLiteral("Ben")};
    QVERIFY2(waitFor([&](const QJsonObject &s) { return participants(s) == at16; }, 1500),
             qPrintable(lastState()));
    // The rows as the member reads them, Ben's with his poll answer of 16 s.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Teacher Tom\\|Ben \\(.+ 1\\)$")).match(rowTexts()).hasMatch(),
        qPrintable(rowTexts()));
    shoot(QStringLiteral("replay-participants"));
    // The slider dragged back to 12 s, before Amy left: she is listed again, with her poll
    // answer of 9 s.
    QVERIFY(ask(QStringLiteral("slide hsPlaybackPositionBar 400")).value("ok").toBool());
    const QStringList before15{QStringLiteral("Amy"), QStringLiteral("Teacher Tom"), QStringLiteral("Ben")};
    QVERIFY2(waitFor([&](const QJsonObject &s) { return participants(s) == before15; }, 5000),
             qPrintable(lastState()));
    QDeadlineTimer back(5000);
    while (position() >= QLatin1String("00:00:15") && !back.hasExpired())
        QTest::qWait(200);
    QVERIFY2(!back.hasExpired(), qPrintable(position()));
    QVERIFY2(QRegularExpression(QStringLiteral("^Amy \\(.+ 2\\)\\|Teacher Tom\\|Ben$"))
                 .match(rowTexts())
                 .hasMatch(),
             qPrintable(rowTexts()));
    shoot(QStringLiteral("replay-after-seek"));

    // The board follows the slider: dragged past 16 s, the second page's slide with its circle
    // of 16 s; dragged back to 5 s, the first page's rectangle and no circle.
    const auto boardAt = [](const QJsonObject &s, const QString &slideName, int tool) {
        const QJsonObject board = s.value("board").toObject();
        bool slide = false, shape = false;
        for (const QJsonValue &v : board.value("slides").toArray())
            slide = slide || (v.toObject().value("src").toString().contains(slideName) &&
                              v.toObject().value("loaded").toBool());
        for (const QJsonValue &v : board.value("shapes").toArray())
            shape = shape || v.toArray().at(1).toInt() == tool;
        return slide && shape;
    };
    const auto hasShape = [](const QJsonObject &s, int tool) {
        for (const QJsonValue &v : s.value("board").toObject().value("shapes").toArray())
            if (v.toArray().at(1).toInt() == tool)
                return true;
        return false;
    };
    QVERIFY(ask(QStringLiteral("slide hsPlaybackPositionBar 600")).value("ok").toBool());
    QVERIFY2(waitFor([&](const QJsonObject &s) { return boardAt(s, QStringLiteral("/room5002_5002/s4.png"), 3); },
                     3000),
             qPrintable(lastState()));
    QVERIFY2(!hasShape(m_last, 2), qPrintable(lastState()));
    shoot(QStringLiteral("replay-board-after-seek"));
    QVERIFY(ask(QStringLiteral("slide hsPlaybackPositionBar 167")).value("ok").toBool());
    QVERIFY2(waitFor([&](const QJsonObject &s) {
                 return boardAt(s, QStringLiteral("/room5002_5002/s3.png"), 2) && !hasShape(s, 3);
             }, 3000),
             qPrintable(lastState()));
    QVERIFY2(position() < QLatin1String("00:00:14"), qPrintable(position()));
    shoot(QStringLiteral("replay-board-seek-back"));
}

void TestRunCommandE2e::classPlaysAtEveryEntry_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("args");
    QTest::addColumn<bool>("reenters"); // the request logs the class out and connects it again
    QTest::newRow("reloginFromSrvr") << "reloginFromSrvr"
                                     << R"(["Staff"])" << true;
    QTest::newRow("reenterSessionFromSrvr kind 3") << "reenterSessionFromSrvr"
                                                   << "[3]" << true;
    QTest::newRow("reloginProtocolFromSrvr") << "reloginProtocolFromSrvr"
                                             << R"(["Staff","rtmp"])" << true;
    // A student has only the presenter's stream played again.
    QTest::newRow("reloginNoAudioFromSrvr, student") << "reloginNoAudioFromSrvr"
                                                     << R"(["Staff"])" << false;
}

// Every entry of a class plays the presenter's video and sound: the first, a new entry after
// leaving, the server's re-entry and relogin requests, and a second member's class of the same
// run, never with the picture of a class before. No connection goes to a web port.
void TestRunCommandE2e::classPlaysAtEveryEntry()
{
    QFETCH(QString, request);
    QFETCH(QString, args);
    QFETCH(bool, reenters);
    const QString teacher = QStringLiteral("Teacher Tom~80001");
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));
    QVERIFY2(enterLesson(QStringLiteral("imgEnterSessionRoom")), qPrintable(lastState()));
    expectPresenterPlays(teacher, QStringLiteral("first entry"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(leaveClass(), qPrintable(lastState()));
    QVERIFY2(enterLesson(QStringLiteral("imgEnterSessionRoom")), qPrintable(lastState()));
    expectPresenterPlays(teacher, QStringLiteral("entry after leaving"));
    if (QTest::currentTestFailed())
        return;

    const int logouts = ask(QStringLiteral("state")).value("logouts").toInt();
    const QString user = m_last.value("user").toString();
    QCOMPARE(
        m_service.mediaControl(QStringLiteral("call"), {{"name", request}, {"user", user}, {"args", args}})
            .value("sent")
            .toInt(),
        1);
    if (reenters) {
        QVERIFY2(waitFor([logouts](const QJsonObject &s) { return s.value("logouts").toInt() > logouts; }),
                 qPrintable(lastState()));
    } else {
        QTest::qWait(1500);
        QCOMPARE(ask(QStringLiteral("state")).value("logouts").toInt(), logouts);
    }
    expectPresenterPlays(teacher, request);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(leaveClass(), qPrintable(lastState()));

    // A second member in the same run: their own class, playing, with nothing of the first.
    QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("btnLogout")); }, 10000),
             qPrintable(lastState()));
    QVERIFY2(onPage(0), qPrintable(lastState()));
    QVERIFY2(signIn(QStringLiteral("zoe.zestra@lumora.test")), qPrintable(lastState()));
    QVERIFY2(enterLesson(QStringLiteral("imgZSEnterSessionRoom")), qPrintable(lastState()));
    expectPresenterPlays(teacher, QStringLiteral("second member"));
    if (QTest::currentTestFailed())
        return;
    // The class connection speaks for the second member (the run's later connections carry the
    // shown name alone).
    QVERIFY2(
        waitFor(
            [](const QJsonObject &s) { return s.value("user").toString().startsWith(QStringLiteral("Zoe")); },
            1000),
        qPrintable(lastState()));
    QVERIFY2(leaveClass(), qPrintable(lastState()));

    const QByteArray err = appStderr();
    QVERIFY2(!err.contains("unsupported protocol version"), err.right(2000).constData());
}

// The local demonstration account enters its own room after a member's class of the same run:
// no branded-line report without a session, and its consultant plays.
void TestRunCommandE2e::demonstrationAccountClass()
{
    const QString teacher = QStringLiteral("Teacher Tom~80001");
    QVERIFY2(signIn(QStringLiteral("zoe.zestra@lumora.test")), qPrintable(lastState()));
    QVERIFY2(enterLesson(QStringLiteral("imgZSEnterSessionRoom")), qPrintable(lastState()));
    expectPresenterPlays(teacher, QStringLiteral("branded member"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(leaveClass(), qPrintable(lastState()));
    QVERIFY2(waitFor([this](const QJsonObject &) { return click(QStringLiteral("btnLogout")); }, 10000),
             qPrintable(lastState()));
    QVERIFY2(onPage(0), qPrintable(lastState()));

    QFile f(m_deployment);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString password =
        QJsonDocument::fromJson(f.readAll()).object().value("LOCAL_DEMO_PASSWORD").toString();
    QVERIFY(click(QStringLiteral("btnMainLogin")));
    QVERIFY2(onPage(10), qPrintable(lastState()));
    QVERIFY(type(QStringLiteral("tiUsername"), QStringLiteral("quenda45")));
    QVERIFY(type(QStringLiteral("tiPassword"), password));
    QVERIFY(click(QStringLiteral("btnLogin")));
    QVERIFY2(waitFor([](const QJsonObject &s) {
                 return s.value("signedIn").toBool() && s.value("page").toInt() == 9 &&
                        !s.value("spinner").toBool();
             }),
             qPrintable(lastState()));
    QVERIFY(m_service.resetReceivedRequests());
    // The member area's enter tile as it stands after the branded member (normal or branded).
    const QString tile = layoutPart(QStringLiteral("imgEnterSessionRoom")).isEmpty()
                             ? QStringLiteral("imgZSEnterSessionRoom")
                             : QStringLiteral("imgEnterSessionRoom");
    QVERIFY2(enterLesson(tile), qPrintable(lastState()));
    expectPresenterPlays(teacher, QStringLiteral("demonstration account"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ask(QStringLiteral("state")).value("user").toString().startsWith(QStringLiteral("quenda45")));
    for (const QJsonValue &r : m_service.receivedRequests(500)) {
        const QJsonObject o = r.toObject();
        QVERIFY2(!(o.value("path").toString().endsWith(QLatin1String("/UpdateClassStatusId")) &&
                   o.value("status").toInt() != 200),
                 qPrintable(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
}

// The program ended from outside during a class over rtmfp winds down as a closed window does:
// the server learns at once that the member left, so the member's published camera is gone
// there before a new start could enter again (over UDP nothing else tells it before its idle
// time-out, and meanwhile a new entry's camera is refused the member's own stream name).
void TestRunCommandE2e::classEndsWithTheProgram()
{
    const auto memberStreams = [this] {
        QStringList names;
        for (const QJsonValue &v : m_service.mediaControl(QStringLiteral("streams")).value("streams").toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value("source").toString() == QLatin1String("client"))
                names << o.value("name").toString();
        }
        return names;
    };
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));
    QVERIFY2(enterLesson(QStringLiteral("imgEnterSessionRoom")), qPrintable(lastState()));
    QVERIFY2(waitFor([](const QJsonObject &s) { return s.value("connected").toBool() && s.value("ownSlot").toBool(); },
                     30000),
             qPrintable(lastState()));
    QCOMPARE(m_last.value("protocol").toString(), QStringLiteral("rtmfp"));
    // The server heard the class connect over rtmfp.
    QString classUrl;
    for (const QJsonValue &c : m_service.mediaConnects()) {
        const QJsonObject o = c.toObject();
        if (o.value("appName").toString() == QLatin1String("kavant") && o.value("accepted").toBool())
            classUrl = o.value("tcUrl").toString();
    }
    QVERIFY2(classUrl.startsWith(QLatin1String("rtmfp://")), qPrintable(classUrl));
    QDeadlineTimer publishing(15000);
    while (memberStreams().isEmpty() && !publishing.hasExpired())
        QTest::qWait(200);
    QVERIFY2(!memberStreams().isEmpty(), "the member's camera never reached the server");

    m_channel.reset();
    m_app->terminate();
    QVERIFY(m_app->waitForFinished(10000));
    const QProcess::ExitStatus how = m_app->exitStatus();
    m_app.reset();
    QDeadlineTimer gone(3000);
    while (!memberStreams().isEmpty() && !gone.hasExpired())
        QTest::qWait(100);
    QVERIFY2(memberStreams().isEmpty(), qPrintable(memberStreams().join(QLatin1Char(' '))));
    QCOMPARE(how, QProcess::NormalExit);
}

// A program killed outright in a class over rtmfp sends no close: the server finds its session
// dead within seconds and drops it with its camera's stream, so the next start's camera has its
// own stream name at once (no refusal, no re-entry) and the member sees and hears the presenter.
void TestRunCommandE2e::presenterPlaysAfterKilledProgram()
{
    const QString teacher = QStringLiteral("Teacher Tom~80001");
    const auto memberStreams = [this] {
        int n = 0;
        for (const QJsonValue &v : m_service.mediaControl(QStringLiteral("streams")).value("streams").toArray())
            n += v.toObject().value("source").toString() == QLatin1String("client");
        return n;
    };
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));
    QVERIFY2(enterLesson(QStringLiteral("imgEnterSessionRoom")), qPrintable(lastState()));
    expectPresenterPlays(teacher, QStringLiteral("before the kill"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_last.value("protocol").toString(), QStringLiteral("rtmfp"));
    QDeadlineTimer publishing(15000);
    while (memberStreams() == 0 && !publishing.hasExpired())
        QTest::qWait(200);
    QVERIFY2(memberStreams() > 0, "the member's camera never reached the server");

    m_channel.reset();
    m_app->kill();
    QVERIFY(m_app->waitForFinished(5000));
    m_app.reset();
    m_stderr.clear();
    // Nothing told the server: the old session's camera stays published, until the server
    // finds the silent session dead (its keep-alives unanswered, within seconds) and drops it.
    QCOMPARE(memberStreams(), 1);
    QDeadlineTimer dropped(2 * 10000);
    while (memberStreams() != 0 && !dropped.hasExpired())
        QTest::qWait(200);
    QCOMPARE(memberStreams(), 0);

    QString error;
    QVERIFY2(startApp(&error), qPrintable(error));
    QVERIFY2(signIn(QStringLiteral("amy.normal@lumora.test")), qPrintable(lastState()));
    QVERIFY2(enterLesson(QStringLiteral("imgEnterSessionRoom")), qPrintable(lastState()));
    expectPresenterPlays(teacher, QStringLiteral("after the killed program"));
    if (QTest::currentTestFailed())
        return;
    // The new entry's camera has its own name again: published, with no re-entry.
    QDeadlineTimer republishing(15000);
    while (memberStreams() == 0 && !republishing.hasExpired())
        QTest::qWait(200);
    QCOMPARE(memberStreams(), 1);
    QCOMPARE(ask(QStringLiteral("state")).value("logouts").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestRunCommandE2e)
#include "tst_runcommand_e2e.moc"
