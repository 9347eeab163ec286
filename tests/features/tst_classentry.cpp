// The class entry alone, over plain state: a playback entry reads its room and class serial from
// the recording's name, or refuses the name, before anything is looked up.
#include "FakeShell.h"

#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "core/state/ConnectionAttemptState.h"
#include "core/state/MemberSignInState.h"
#include "features/classroom/ClassConnection.h"
#include "features/classroom/ClassEntry.h"
#include "features/classroom/ClassTimers.h"
#include "features/classroom/DelayedLogout.h"

#include <QTest>

namespace {

struct EntryWorld
{
    FakeWorld world;
    ClassEntryData entry;
    ClassLoginState login;
    ClassConnectionState connection;
    ClassSessionOptionsState options;
    ClassClockModerationState clock;
    ClassroomObjectsState objects;
    ConnectionAttemptState attempt;
    MemberSignInState account;
    ClassTimers timers{{}, nullptr};
    DelayedLogout delayedLogout{{[] { return nullptr; }, [](int) {}}, nullptr};
    ClassConnection classConnection{{},      world.context, world.shell, entry,   login,  connection,
                                    options, clock,         objects,     attempt, nullptr};
    ClassEntry classEntry{{[this]() -> const MemberSignInState & { return account; }, {}, {}},
                          world.context,
                          world.shell,
                          entry,
                          login,
                          connection,
                          options,
                          attempt,
                          timers,
                          delayedLogout,
                          classConnection,
                          nullptr};
};

} // namespace

class TestClassEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playbackEntry_data();
    void playbackEntry();
};

void TestClassEntry::playbackEntry_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("room");   // "" when refused
    QTest::addColumn<QString>("serial"); // "" when refused
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("no recording") << ""
                                  << ""
                                  << "" << QStringList{"error Recorded file name not found"};
    QTest::newRow("four parts") << "rec_1_room_x"
                                << ""
                                << "" << QStringList{"error Invalid recorded file name"};
    QTest::newRow("five parts") << "rec_1_room9_x_5501"
                                << "room9"
                                << "5501" << QStringList{};
    QTest::newRow("more parts") << "rec_1_room9_x_5501_extra"
                                << "room9"
                                << "5501" << QStringList{};
}

void TestClassEntry::playbackEntry()
{
    QFETCH(QString, recording);
    QFETCH(QString, room);
    QFETCH(QString, serial);
    QFETCH(QStringList, calls);

    EntryWorld w;
    QStringList lookedUp;
    w.world.neighbours.getPlaybackInfo = [&lookedUp](const QString &name) { lookedUp << name; };
    w.world.nav.isPlayback = true;
    w.entry.recordingFileName = recording;
    w.classEntry.processAfterLoadInitSetup();

    QCOMPARE(w.world.shell.calls, calls);
    QCOMPARE(w.entry.sessionRoomId, room);
    QCOMPARE(w.entry.sessionSn, serial);
    QCOMPARE(lookedUp, room.isEmpty() ? QStringList{} : QStringList{recording});
    // A playback entry never opens a connection itself: the lookup's reply does.
    QVERIFY(!w.connection.nc);
    QCOMPARE(w.attempt.connectAttempts, 0);
}

QTEST_MAIN(TestClassEntry)
#include "tst_classentry.moc"
