// The re-entry alone, over plain state and hooks that record what it asks of the class: the
// delayed reconnect, and the server's re-entry and relogin requests with their caps.
#include "FakeShell.h"

#include "core/KavantConstants.h"
#include "core/state/BandwidthState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "features/classroom/BandwidthTest.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/Reentry.h"

#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

namespace {

// The members are built from top to bottom, and the later ones hold references to the earlier
// ones, so the order of declaration matters: roles, bandwidth and reentry must stay below the
// states they use. The hooks capture this, so an instance has to stay where it was created; a
// copy's hooks would still write into the first one.
struct ReentryWorld
{
    FakeShell shell;
    ClassLoginState login;
    ClassSessionOptionsState options;
    ClassConnectionState connection;
    BandwidthState settings;
    ClassroomObjectsState objects;
    ClassRoles roles{login, options, connection};
    BandwidthTest bandwidth{{}, settings, connection, options, objects, nullptr};
    // The hooks add to this list in the order they are called, which lets the tests compare the
    // sequence of actions and not just their number.
    QStringList steps;
    QString lastLog;
    // Each hook stands in for something the class would do and only leaves a trace of it. The
    // protocol hook knows "rtmpt" as index 2 and answers -1 for others, which is how the
    // unknown-protocol row gets its case.
    Reentry reentry{{[this] { steps << QStringLiteral("logout"); },
                     [this](bool liveDelay) { steps << QStringLiteral("reopen %1").arg(liveDelay); },
                     [this] {
                         // As the class does: the lower rate is in force before the log reads it.
                         settings.serverToClientBW = 12800;
                         steps << QStringLiteral("lower");
                     },
                     [this](const QString &tag, const QString &content) {
                         steps << QStringLiteral("log ") + tag;
                         lastLog = content;
                     },
                     [](const QString &protocol) { return protocol == QLatin1String("rtmpt") ? 2 : -1; },
                     [this] { steps << QStringLiteral("presenter"); }},
                    shell,
                    roles,
                    connection,
                    settings,
                    bandwidth,
                    nullptr};
};

// Finds the entries by their text, so it counts a reopening with either value of the live delay.
int reopens(const QStringList &steps)
{
    return int(steps.filter(QStringLiteral("reopen")).size());
}

} // namespace

// The reconnect runs a second after the request, so these tests use real waits. What happens at
// once is compared right after the call, and the reopening after the event loop has run.
class TestReentry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondRequestRestartsTheWait();
    void classLeftBeforeTheReconnect();
    void serverRequests_data();
    void serverRequests();
};

// On the clock, the first request comes at 0 ms and the second at 400 ms. At 1200 ms the first
// one's second is over, but the restarted wait runs until about 1400 ms, so nothing may have
// reopened yet.
void TestReentry::secondRequestRestartsTheWait()
{
    ReentryWorld w;
    QSignalSpy reentered(&w.reentry, &Reentry::reentered);
    w.reentry.reenterSession(true);
    QVERIFY(w.connection.unplugLoginRetry);
    QVERIFY(w.connection.addReconnectLogoutFlag);
    QVERIFY(w.connection.reconnectTime > 0);
    QTest::qWait(400);
    w.reentry.reenterSession(false, true);
    // The second request finds the reconnect already under way, so it restarts the wait without
    // logging out again.
    QCOMPARE(w.steps, QStringList{QStringLiteral("logout")});
    // The first request's second has passed, the second's has not.
    QTest::qWait(800);
    QCOMPARE(reopens(w.steps), 0);
    QTRY_COMPARE_WITH_TIMEOUT(reopens(w.steps), 1, 1000);
    // The connection reopens with the last request's live delay, once.
    QCOMPARE(w.steps.last(), QStringLiteral("reopen 1"));
    // Long enough for a leftover wait of the first request to show itself as a second reopening.
    QTest::qWait(1200);
    QCOMPARE(reopens(w.steps), 1);
    QCOMPARE(reentered.size(), 1);
}

// The reconnect looks at unplugLoginRetry when its wait is over. Once the flag has been cleared in
// between, it ends quietly, with neither a reopening nor the reentered signal.
void TestReentry::classLeftBeforeTheReconnect()
{
    ReentryWorld w;
    QSignalSpy reentered(&w.reentry, &Reentry::reentered);
    w.reentry.reenterSession(false);
    // The page switch ends the reconnect state meanwhile.
    w.connection.unplugLoginRetry = false;
    QTest::qWait(1300);
    QCOMPARE(reopens(w.steps), 0);
    QCOMPARE(reentered.size(), 0);
}

// "steps" lists what must have happened when the call returns, in order. A request with a protocol
// logs out before it writes the log, while a plain relogin does it the other way round. At the cap
// just the log entry is left: the counter stops and nobody is logged out.
void TestReentry::serverRequests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("atCap");
    QTest::addColumn<QStringList>("steps"); // before the reconnect
    QTest::addColumn<QString>("reopen");    // the reconnect a second later, "" for none

    const QString student = K::ROLE_STUDENT, host = K::ROLE_COORDINATOR;
    const QString relog = QStringLiteral("log ") + K::LOG_RECONNECT_SESSION;
    const QString autoLog = QStringLiteral("log ") + K::LOG_AUTO_RECONNECT_SESSION;
    QTest::newRow("relogin") << "relogin" << QStringList{"IT_bob"} << student << false
                             << QStringList{relog, "logout"} << "reopen 0";
    QTest::newRow("relogin, known protocol") << "protocol" << QStringList{"IT_bob", "rtmpt"} << student << false
                                             << QStringList{"logout", relog} << "reopen 0";
    QTest::newRow("relogin, unknown protocol") << "protocol" << QStringList{"IT_bob", "udp"} << student << false
                                               << QStringList{"logout", relog} << "reopen 0";
    QTest::newRow("low bandwidth") << "lowBW" << QStringList{"IT_bob"} << student << false
                                   << QStringList{relog, "presenter"} << "";
    QTest::newRow("low bandwidth, cap reached")
        << "lowBW" << QStringList{"IT_bob"} << student << true << QStringList{relog} << "";
    QTest::newRow("no audio, student") << "noAudio" << QStringList{"IT_bob"} << student << false
                                       << QStringList{relog, "presenter"} << "";
    // The role decides here: a host reconnects itself, while a student's request goes to the
    // presenter hook and brings no reopening.
    QTest::newRow("no audio, host") << "noAudio" << QStringList{"IT_bob"} << host << false
                                    << QStringList{relog, "logout"} << "reopen 0";
    QTest::newRow("no audio, cap reached")
        << "noAudio" << QStringList{"IT_bob"} << host << true << QStringList{relog} << "";
    QTest::newRow("re-enter kind 1: lower the rate only")
        << "reenter" << QStringList{"1"} << student << false
        << QStringList{"lower", QStringLiteral("log ") + K::LOG_LOWER_IN_BANDWIDTH} << "";
    QTest::newRow("re-enter kind 2: lower the rate only")
        << "reenter" << QStringList{"2"} << student << false
        << QStringList{"lower", QStringLiteral("log ") + K::LOG_LOWER_IN_BANDWIDTH} << "";
    // From kind 3 on the session is really re-entered, with the live delay set, where kinds 1 and
    // 2 leave the connection alone.
    QTest::newRow("re-enter kind 3") << "reenter" << QStringList{"3"} << student << false
                                     << QStringList{autoLog, "logout"} << "reopen 1";
    // The kind equal to the cap still reconnects, but it also turns video off and shows a warning,
    // which the test checks further down.
    QTest::newRow("re-enter, last automatic one")
        << "reenter" << QStringList{QString::number(K::MAX_AUTO_RECONNECT)} << student << false
        << QStringList{autoLog, "logout"} << "reopen 1";
}

void TestReentry::serverRequests()
{
    QFETCH(QString, call);
    QFETCH(QStringList, args);
    QFETCH(QString, role);
    QFETCH(bool, atCap);
    QFETCH(QStringList, steps);
    QFETCH(QString, reopen);

    ReentryWorld w;
    w.login.loginRole = role;
    // Index 1 differs from both answers of the protocol hook. So 2 afterwards proves that "rtmpt"
    // was taken over, and 1 proves that the -1 for an unknown protocol was not stored.
    w.connection.FMSProtocolIndex = 1;
    // Both counters are set in each row, though a call uses at most one of them, so the row's
    // request meets its own cap whichever kind it is.
    w.bandwidth.lowBWReconnectCnt = atCap ? K::MAX_AUTO_RECONNECT_LOWBW : 0;
    w.bandwidth.noAudioReconnectCnt = atCap ? K::MAX_AUTO_RECONNECT_NOAUDIO : 0;
    // Read before the call, because at the cap the video rate must stay at this value instead of
    // dropping to 2.
    const double fps = w.bandwidth.receiveVideoFPS;
    // A number only for the "reenter" rows. For "IT_bob" toInt() gives 0, which is not used.
    const int kind = args.first().toInt();

    if (call == QLatin1String("relogin"))
        w.reentry.reloginFromSrvr(args.at(0));
    else if (call == QLatin1String("protocol"))
        w.reentry.reloginProtocolFromSrvr(args.at(0), args.at(1));
    else if (call == QLatin1String("lowBW"))
        w.reentry.reloginLowBWFromSrvr(args.at(0));
    else if (call == QLatin1String("noAudio"))
        w.reentry.reloginNoAudioFromSrvr(args.at(0));
    else
        w.reentry.reenterSessionFromSrvr(kind);
    // Compared before the event loop runs again, so the delayed reopening cannot be in the list
    // yet.
    QCOMPARE(w.steps, steps);

    // What each request leaves in the shared state.
    QCOMPARE(w.connection.FMSProtocolIndex, args.value(1) == QLatin1String("rtmpt") ? 2 : 1);
    if (call == QLatin1String("lowBW")) {
        // A request below the cap raises the counter from 0 to 1; one at the cap does not push it
        // further.
        QCOMPARE(w.bandwidth.lowBWReconnectCnt, atCap ? K::MAX_AUTO_RECONNECT_LOWBW : 1);
        QCOMPARE(w.bandwidth.receiveVideoFPS, atCap ? fps : 2.0);
    }
    if (call == QLatin1String("noAudio"))
        QCOMPARE(w.bandwidth.noAudioReconnectCnt, atCap ? K::MAX_AUTO_RECONNECT_NOAUDIO : 1);
    if (call == QLatin1String("reenter")) {
        // The lowering hook sets 12800, which the log shows as 100, that is 12800 / 128. A log
        // written before the hook ran would show the earlier rate instead.
        const bool lowersOnly = kind == 1 || kind == 2;
        // The log names the rate in force after lowering, in kbit/s.
        if (lowersOnly)
            QVERIFY2(w.lastLog.endsWith(QLatin1String(" 100")), qPrintable(w.lastLog));
        // Kinds 1 and 2 have done their lowering by now and leave the flag off. The others set it,
        // so the lowering is still marked as wanted when the session comes back.
        QCOMPARE(w.bandwidth.lowerServerToClientBW, !lowersOnly);
        QCOMPARE(w.bandwidth.bwTurnOffVideo, kind == K::MAX_AUTO_RECONNECT);
        QCOMPARE(w.shell.calls.contains(QStringLiteral("info [lblLiveDelayWarn2]")),
                 kind == K::MAX_AUTO_RECONNECT);
    }

    // That nothing reopens can be shown only by waiting past the one-second delay. Where a
    // reopening is expected, the polling check below ends as soon as it appears, and its text also
    // shows the live delay.
    if (reopen.isEmpty()) {
        QTest::qWait(1200);
        QCOMPARE(reopens(w.steps), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(reopens(w.steps), 1, 2000);
        QCOMPARE(w.steps.last(), reopen);
    }
}

// The macro also sets up the application object, whose event loop the delayed reconnects need in
// order to fire.
QTEST_MAIN(TestReentry)
#include "tst_reentry.moc"
