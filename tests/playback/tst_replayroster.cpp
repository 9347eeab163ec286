// The replay's participant entries without a screen: the entry a recorded user gets, which
// logins add one, poll answers, the simulated bandwidth bars, and the list a fresh start and a
// seek lay out from a recording's logins and logouts.
#include "features/playback/core/EventFileParser.h"
#include "core/data/RecordingEvent.h"
#include "features/playback/core/ReplayRoster.h"
#include "features/playback/core/SeekRebuild.h"

#include <QtTest>

namespace {
// Builds the starting list for a test in the order of the names given, since later checks read it
// by position. Each entry comes from playbackUser with role "0", so it starts with an empty poll
// and no bandwidth values.
QList<UserPtr> entries(const QStringList &names)
{
    QList<UserPtr> out;
    for (const QString &n : names)
        out.append(ReplayRoster::playbackUser(n, QStringLiteral("0")));
    return out;
}

// Turns short cues of the form seconds@rest into recording lines of the form milliseconds-rest and
// parses them. For example "-5@r-Amy~1|0|1" becomes "1767085195000-r-Amy~1|0|1".
ParsedRecording parse(const QStringList &cues)
{
    // Offsets are added to this large base, so even a negative one gives a positive stamp and the
    // first dash in the line stays the separator.
    constexpr qint64 T = 1767085200000;
    QStringList lines;
    for (const QString &c : cues)
        lines << QString::number(T + c.section(QLatin1Char('@'), 0, 0).toLongLong() * 1000) +
                     QLatin1Char('-') + c.section(QLatin1Char('@'), 1);
    return EventFileParser::processWBFile(lines, false);
}
} // namespace

// QtTest runs the private slots as tests and pairs each one with the slot of the same name plus
// _data, so both must be renamed together. bandwidthBars has no such partner and runs once.
class TestReplayRoster : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void playbackEntry_data();
    void playbackEntry();
    void entryLookup_data();
    void entryLookup();
    void pollAnswers_data();
    void pollAnswers();
    void bandwidthBars();
    void listAtPositions_data();
    void listAtPositions();
};

void TestReplayRoster::playbackEntry_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("suffix cut") << "Ann~3"
                                << "0"
                                << "Ann";
    QTest::newRow("presenter") << "Teacher Tom~80001"
                               << "1"
                               << "Teacher Tom";
    QTest::newRow("no suffix") << "Ben"
                               << "0"
                               << "Ben";
    // Cutting "~7" leaves only spaces, which counts as no name, just like the empty login below.
    QTest::newRow("blank") << "   ~7"
                           << "0"
                           << "N/A";
    QTest::newRow("empty") << ""
                           << "0"
                           << "N/A";
}

void TestReplayRoster::playbackEntry()
{
    QFETCH(QString, login);
    QFETCH(QString, role);
    QFETCH(QString, name);
    const UserPtr u = ReplayRoster::playbackUser(login, role);
    QCOMPARE(u->name, name);
    // The id is the shown name and not the raw login, so "Ann~3" is known as "Ann" everywhere.
    QCOMPARE(u->id, name);
    QCOMPARE(u->role, role);
    QCOMPARE(u->speak, QStringLiteral("1"));
    QCOMPARE(u->classType, 1);
    QCOMPARE(u->userType, 1);
    QCOMPARE(u->videoToken, QStringLiteral("0"));
    QCOMPARE(u->bwUnit, 0.0);
    QVERIFY(!u->liveDelay);
    QVERIFY(u->poll.isEmpty() && u->camera.isEmpty() && u->ip.isEmpty() && u->bw.isEmpty());
}

// A listed name yields its position, an unlisted one -1, and a staff name STAFF_INDEX although it
// is not in the list either.
void TestReplayRoster::entryLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("listed first") << "Amy" << 0;
    QTest::newRow("listed second") << "Ben" << 1;
    QTest::newRow("not listed") << "Cid" << -1;
    QTest::newRow("IT staff") << "IT_Support" << ReplayRoster::STAFF_INDEX;
    QTest::newRow("CS staff") << "CS_Helper" << ReplayRoster::STAFF_INDEX;
    QTest::newRow("PM staff") << "PM_Lead" << ReplayRoster::STAFF_INDEX;
    // The underscore is part of the staff prefix, so a member whose name merely begins with IT can
    // still be added.
    QTest::newRow("IT without underscore is a member") << "ITzel" << -1;
}

void TestReplayRoster::entryLookup()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(ReplayRoster::findVidConfUserForAdd(entries({"Amy", "Ben"}), name), index);
}

void TestReplayRoster::pollAnswers_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("amy");
    QTest::addColumn<QString>("ann");
    QTest::newRow("name with suffix") << "Ann~2|yes"
                                      << ""
                                      << "yes";
    QTest::newRow("plain name") << "Amy|3"
                                << "3"
                                << "";
    // Only the first bar separates name from value; later bars belong to the answer.
    QTest::newRow("value with a bar") << "Amy|a|b"
                                      << "a|b"
                                      << "";
    // An answer for a name that is not listed must leave both entries untouched.
    QTest::newRow("no such entry") << "Zed~1|1"
                                   << ""
                                   << "";
    QTest::newRow("empty payload") << ""
                                   << ""
                                   << "";
}

void TestReplayRoster::pollAnswers()
{
    QFETCH(QString, payload);
    QFETCH(QString, amy);
    QFETCH(QString, ann);
    const QList<UserPtr> list = entries({"Amy", "Ann"});
    // The answer is optional. The empty payload row passes whether no answer is returned or one
    // that matches nobody.
    if (const auto answer = ReplayRoster::pollAnswer(payload))
        ReplayRoster::applyPoll(list, *answer);
    QCOMPARE(list.at(0)->poll, amy);
    QCOMPARE(list.at(1)->poll, ann);
}

void TestReplayRoster::bandwidthBars()
{
    QHash<QString, QList<double>> map;
    QList<UserPtr> list = entries({"Amy", "Ben"});
    int n = 0;
    // A random source that walks its range, so the oldest value dropped is known.
    const auto walk = [&n](double low, double high) { return low + (n++ % 9) * (high - low) / 8; };
    // Eight ticks are one more than the bars kept, so exactly one value per entry has to fall out.
    for (int tick = 0; tick < 8; ++tick)
        ReplayRoster::addPlaybackBWBar(map, list, walk);
    for (const UserPtr &u : list) {
        QCOMPARE(u->bw.size(), ReplayRoster::BW_BAR_COUNT);
        QCOMPARE(u->bwUnit, 125.0);
        // The history lives in the map under the entry's name, and the entry must carry the same
        // values.
        QCOMPARE(u->bw, map.value(u->name));
        for (double v : u->bw)
            QVERIFY(v >= 600 && v <= 800);
    }
    // Amy took the values 0, 2, .., 14 of the walk: the first is gone.
    QCOMPARE(list.at(0)->bw.first(), 600 + (2 % 9) * 25.0);
    // Each tick draws once for Amy, then once for Ben, so Amy's last draw is number 14: 14 % 9 is
    // 5, giving 600 + 5 * 25 = 725. Her oldest kept draw, number 2, gives 650.
    QCOMPARE(list.at(0)->bw.last(), 600 + (14 % 9) * 25.0);
    // A newcomer starts a list of its own.
    list.append(ReplayRoster::playbackUser(QStringLiteral("Cid"), QStringLiteral("0")));
    // The same map is passed again, so Amy stays at the full count while Cid begins with a single
    // bar.
    ReplayRoster::addPlaybackBWBar(map, list, walk);
    QCOMPARE(list.at(2)->bw.size(), 1);
    QCOMPARE(list.at(0)->bw.size(), ReplayRoster::BW_BAR_COUNT);
}

void TestReplayRoster::listAtPositions_data()
{
    // Positions are seconds counted from the base time in parse, not from the earliest login:
    // counted from Amy's at -5, position 12 would fall before Ben's login at 10.
    QTest::addColumn<double>("position");
    QTest::addColumn<QStringList>("names");
    // At 0 the fresh start: the presenter and the attendee who came before him.
    QTest::newRow("fresh start") << 0.0 << QStringList{"Amy", "Teacher"};
    QTest::newRow("staff never listed") << 12.0 << QStringList{"Amy", "Teacher", "Ben"};
    QTest::newRow("blank name") << 21.0 << QStringList{"Amy", "Teacher", "Ben", "N/A"};
    QTest::newRow("after a logout") << 31.0 << QStringList{"Teacher", "Ben", "N/A"};
    // Amy logged out at 30, so her return puts her at the end instead of in her old place, and the
    // second identical login at 40 adds nothing.
    QTest::newRow("back again, listed once") << 41.0 << QStringList{"Teacher", "Ben", "N/A", "Amy"};
}

void TestReplayRoster::listAtPositions()
{
    QFETCH(double, position);
    QFETCH(QStringList, names);
    // The logout at 90 lies past every position tested, so Teacher belongs in all the expected
    // lists.
    const ParsedRecording rec =
        parse({"-5@r-Amy~1|0|1", "0@r-Teacher~T|1|1", "10@r-Ben~2|0|1", "11@r-IT_Help~9|0|1",
               "20@r-   ~3|0|1", "30@o-Amy~1|0", "40@r-Amy~1|0|1", "40@r-Amy~1|0|1", "90@o-Teacher~T|1"});
    QStringList shown;
    for (const PlaybackParticipant &u : SeekRebuild::stateAt(rec, position).users)
        shown << u.name;
    // Comparing whole lists checks the order and the absence of extra entries as well as the
    // names.
    QCOMPARE(shown, names);
}

// The tests run without an application object, so code exercised here must not need one, nor a
// running event loop.
QTEST_APPLESS_MAIN(TestReplayRoster)
#include "tst_replayroster.moc"
