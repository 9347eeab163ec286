// The participant synchronisation against a fake shell: change lists of the three participant
// objects as the server sends them, and what becomes of the list, the tiles and the records.
#include "FakeShell.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/ClassroomController.h"
#include "features/classroom/Participants.h"
#include "rtmp/SharedObject.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QTest>

using K = KavantConstants;
using rtmp::AmfValue;
using rtmp::SharedObjectEvent;

namespace {

// A joined participant object fed with server messages.
struct ParticipantObject
{
    rtmp::SharedObject so;
    explicit ParticipantObject(const QString &name) : so(name)
    {
        so.setSender([](const rtmp::SharedObjectMessage &) {});
        so.join();
        send({{SharedObjectEvent::UseSuccess, {}, {}, {}}});
    }
    void send(const QList<SharedObjectEvent> &events) { so.handleMessage({so.name(), 1, false, events}); }
};

// "+Name~1 role key=value ...": a slot set; "-Name~1": deleted; "clear". Numbers stay numbers.
SharedObjectEvent eventFor(const QString &step)
{
    if (step == QLatin1String("clear"))
        return {SharedObjectEvent::Clear, {}, {}, {}};
    const QStringList parts = step.mid(1).split(QLatin1Char(' '));
    if (step.startsWith(QLatin1Char('-')))
        return {SharedObjectEvent::Remove, parts[0], {}, {}};
    rtmp::AmfMembers members;
    members.append({QStringLiteral("role"), AmfValue(parts.value(1))});
    for (const QString &kv : parts.mid(2)) {
        const QString key = kv.section(QLatin1Char('='), 0, 0);
        const QString value = kv.section(QLatin1Char('='), 1);
        bool number = false;
        const int n = value.toInt(&number);
        members.append(
            {key, number && key != QLatin1String("whiteboard") && key != QLatin1String("videoToken")
                      ? AmfValue::integer(n)
                      : AmfValue(value)});
    }
    return {SharedObjectEvent::Change, parts[0], AmfValue::object(members), {}};
}

QStringList tileNames(const QList<VideoDisplay *> &tiles)
{
    QStringList names;
    for (const VideoDisplay *t : tiles)
        names << t->userName;
    return names;
}

} // namespace

class TestParticipants : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeLists_data();
    void changeLists();
    void shownAsPlainText();
    void pieceAloneJoinLeaveOrder();
};

void TestParticipants::changeLists_data()
{
    QTest::addColumn<QString>("kind"); // live, webcast, playback
    QTest::addColumn<QString>("role"); // the member's login role
    QTest::addColumn<bool>("mayTalk");
    QTest::addColumn<QList<QStringList>>("events");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("tiles"); // the attendee tile group
    QTest::addColumn<QString>("main");      // the main-video tile, "" for none
    QTest::addColumn<int>("doorBells");
    QTest::addColumn<QString>("logged"); // loggedUser name, role and whiteboard
    QTest::addColumn<QString>("rating");

    const QString host = QStringLiteral("+Tom~1 coordinator rating=4.5 seqNum=0");
    const QString me = QStringLiteral("+Me~9 student seqNum=2 whiteboard=0");
    QTest::newRow("live: host and member join")
        << "live"
        << "student" << true << QList<QStringList>{{host}, {me}} << QStringList{"Tom~1", "Me~9"}
        << QStringList{"Me~9"} << "Tom~1" << 0 << "Me~9 student 0"
        << "4.5";
    QTest::newRow("live: own slot changes its drawing right")
        << "live"
        << "student" << true << QList<QStringList>{{host, me}, {"+Me~9 student whiteboard=1"}}
        << QStringList{"Tom~1", "Me~9"} << QStringList{"Me~9"} << "Tom~1" << 0 << "Me~9 student 1"
        << "4.5";
    QTest::newRow("live: a member who may not talk still follows its own record")
        << "live"
        << "student" << false << QList<QStringList>{{host, me}, {"+Me~9 admin whiteboard=1"}}
        << QStringList{"Tom~1"} << QStringList{} << "Tom~1" << 0 << "Me~9 admin 1"
        << "4.5";
    QTest::newRow("live: host leaves")
        << "live"
        << "student" << true << QList<QStringList>{{host, me}, {"-Tom~1"}} << QStringList{"Me~9"}
        << QStringList{"Me~9"} << "" << 0 << "Me~9 student 0"
        << "0.0";
    QTest::newRow("live: host hears the door bell on joins and leaves")
        << "live"
        << "coordinator" << true
        << QList<QStringList>{{"+Me~9 coordinator"},
                              {"+Amy~2 student"},
                              {"+Ann~3 admin"},
                              {"-Amy~2"},
                              {"-Nobody~5"}}
        << QStringList{"Me~9", "Ann~3"} << QStringList{"Ann~3"} << "Me~9" << 3 << "Me~9 coordinator "
        << "";
    QTest::newRow("live: clear empties the list, tiles stay")
        << "live"
        << "student" << true << QList<QStringList>{{host, me}, {"clear"}} << QStringList{}
        << QStringList{"Me~9"} << "Tom~1" << 0 << "Me~9 student 0"
        << "4.5";
    QTest::newRow("live: a second host slot of the same host yields no second tile")
        << "live"
        << "student" << true << QList<QStringList>{{host}, {"clear", host}} << QStringList{"Tom~1"}
        << QStringList{} << "Tom~1" << 0 << ""
        << "4.5";
    QTest::newRow("webcast: students record and the host with the main video")
        << "webcast"
        << "student" << true
        << QList<QStringList>{{"+Tom~1 coordinator videoToken=1 rating=5",
                               "+Co~2 cohost videoToken=0 rating=4", "+students student studentCount=40"},
                              {"+students student studentCount=41"}}
        << QStringList{"Tom~1", "Co~2", "students"} << QStringList{"Co~2"} << "Tom~1" << 0
        << "students student "
        << "4"; // the last host or co-host to arrive
    QTest::newRow("webcast: the co-host leaves, the host's main video stays")
        << "webcast"
        << "student" << true
        << QList<QStringList>{{"+Tom~1 coordinator videoToken=1", "+Co~2 cohost videoToken=0"}, {"-Co~2"}}
        << QStringList{"Tom~1"} << QStringList{} << "Tom~1" << 0 << ""
        << "";
    QTest::newRow("playback: every slot once, none removed")
        << "playback"
        << "student" << true
        << QList<QStringList>{{"+Tom~1 coordinator rating=3", "+Amy~2 student"}, {"-Amy~2", "+Bob~3 student"}}
        << QStringList{} << QStringList{"Amy~2", "Bob~3"} << "Tom~1" << 0 << ""
        << "3";
}

void TestParticipants::changeLists()
{
    QFETCH(QString, kind);
    QFETCH(QString, role);
    QFETCH(bool, mayTalk);
    QFETCH(QList<QStringList>, events);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, tiles);
    QFETCH(QString, main);
    QFETCH(int, doorBells);
    QFETCH(QString, logged);
    QFETCH(QString, rating);

    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    classroom.loginRole = role;
    classroom.loggedInSuccessUserName = QStringLiteral("Me~9");
    classroom.allowedToTalk = mayTalk;
    classroom.integrationMode = true;
    classroom.consultantRating.clear();
    classroom.isLobbySession = kind == QLatin1String("webcast");
    world.nav.isPlayback = kind == QLatin1String("playback");

    ParticipantObject object(classroom.isLobbySession ? QStringLiteral("webinar_users_so")
                                                      : QStringLiteral("users_so"));
    QObject::connect(&object.so, &rtmp::SharedObject::sync, &classroom, [&](const auto &changes) {
        if (kind == QLatin1String("webcast"))
            classroom.participants().webcastUserSyncHandler(object.so, changes);
        else if (kind == QLatin1String("playback"))
            classroom.participants().playbackUserSyncHandler(object.so, changes);
        else
            classroom.participants().userSyncHandler(object.so, changes);
    });
    for (const QStringList &message : events) {
        QList<SharedObjectEvent> list;
        for (const QString &step : message)
            list << eventFor(step);
        object.send(list);
    }

    QStringList names;
    for (const UserPtr &u : classroom.vidConfUsers)
        names << u->name;
    QCOMPARE(names, listed);
    // The shown list follows the participant list row by row.
    auto *view = classroom.participants().participantPanel()->findChild<QListView *>(QStringLiteral("participantList"));
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(), listed.size());
    QCOMPARE(tileNames(classroom.participants().tileWebconf()->tiles()), tiles);
    QCOMPARE(classroom.participants().mainVideo() ? classroom.participants().mainVideo()->userName : QString(), main);
    QCOMPARE(classroom.doorBellCount, doorBells);
    const UserPtr &own = classroom.loggedUser;
    QCOMPARE(own ? own->name + ' ' + own->role + ' ' + own->whiteboard : QString(), logged);
    QCOMPARE(classroom.consultantRating, rating);
    if (kind == QLatin1String("webcast") && own && own->isStudentTotal) {
        QCOMPARE(own->sortId, 3.0);
        QCOMPARE(own->studentCount, 41);
        QVERIFY(own->ip.isEmpty());
    }
    if (!main.isEmpty()) {
        QVERIFY(classroom.participants().mainVideo()->isPresenter);
        QCOMPARE(classroom.participants().mainVideo()->publishName, K::PRESENTER_VIDEO_NAME);
    }
}

// Names are other participants' words: shown as they stand, never as markup or with an address.
void TestParticipants::shownAsPlainText()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    classroom.loginRole = K::ROLE_STUDENT;
    classroom.integrationMode = true;
    classroom.allVideoEnabled = true;
    ParticipantObject object(QStringLiteral("users_so"));
    QObject::connect(&object.so, &rtmp::SharedObject::sync, &classroom,
                     [&](const auto &changes) { classroom.participants().userSyncHandler(object.so, changes); });
    object.send({eventFor(QStringLiteral("+<b>Eve</b>~3 student ip=10.1.2.3"))});
    VideoDisplay *tile = classroom.participants().tileWebconf()->tile(QStringLiteral("<b>Eve</b>~3"));
    QVERIFY(tile);
    for (QLabel *label : tile->findChildren<QLabel *>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->text().contains(QStringLiteral("10.1.2.3")));
    }
    QCOMPARE(tile->displayName, QStringLiteral("<b>Eve</b>"));
    auto *view = classroom.participants().participantPanel()->findChild<QListView *>(QStringLiteral("participantList"));
    const QString row = view->model()->index(0, 0).data().toString();
    QCOMPARE(row, QStringLiteral("<b>Eve</b>"));
}

// The piece alone, over plain state groups: what it tells the class on each change list, in
// order. The set-up after connect hangs on the end of a live list, after the list was announced.
void TestParticipants::pieceAloneJoinLeaveOrder()
{
    FakeWorld world;
    ClassParticipantsState state;
    ClassEntryData entry;
    ClassLoginState login;
    ClassConnectionState connection;
    ClassSessionOptionsState options;
    ClassClockModerationState moderation;
    ClassroomObjectsState objects;
    ClassRoles roles(login, options, connection);
    QWidget toolBar;
    Participants participants({[&]() -> QWidget * { return &toolBar; }, [] { return 3.0; }}, world.context,
                              world.shell, roles, state, entry, login, connection, options, moderation, objects,
                              nullptr);
    login.loginRole = K::ROLE_COORDINATOR;
    login.loggedInSuccessUserName = QStringLiteral("Me~9");
    entry.integrationMode = true;
    options.userSessionData = QJsonObject{{QStringLiteral("secretTalkToStaff"), QStringLiteral("Y")}};

    QStringList heard;
    const auto note = [&](const char *what) { return [&heard, what] { heard << QString::fromLatin1(what); }; };
    QObject::connect(&participants, &Participants::participantsSynced, note("synced"));
    QObject::connect(&participants, &Participants::userSyncEnded, note("ended"));
    QObject::connect(&participants, &Participants::chatRecipientsChanged, note("recipients"));
    QObject::connect(&participants, &Participants::doorBellRang, note("bell"));
    QObject::connect(&participants, &Participants::tileCreated, [&](VideoDisplay *tile) {
        heard << QStringLiteral("tile ") + tile->userName;
    });

    ParticipantObject object(QStringLiteral("users_so"));
    QObject::connect(&object.so, &rtmp::SharedObject::sync, &participants,
                     [&](const auto &changes) { participants.userSyncHandler(object.so, changes); });
    object.send({eventFor(QStringLiteral("+Me~9 coordinator")), eventFor(QStringLiteral("+Ann~3 admin"))});
    QCOMPARE(heard, (QStringList{"tile Me~9", "recipients", "tile Ann~3", "bell", "recipients", "synced",
                                 "ended"}));
    QCOMPARE(participants.mainVideo() ? participants.mainVideo()->userName : QString(), QStringLiteral("Me~9"));
    QCOMPARE(state.chatUserList.size(), 3); // everyone, the support desk and the staff member
    QCOMPARE(state.chatUserList.at(2).name, QStringLiteral("Ann~3"));

    heard.clear();
    object.send({eventFor(QStringLiteral("-Ann~3"))});
    QCOMPARE(heard, (QStringList{"bell", "recipients", "synced", "ended"}));
    QCOMPARE(state.doorBellCount, 2);
    QCOMPARE(state.chatUserList.size(), 2);
    QVERIFY(!participants.tileWebconf()->tile(QStringLiteral("Ann~3")));
    QCOMPARE(state.userMicActMap.value(QStringLiteral("Ann~3"), true), false);
}

QTEST_MAIN(TestParticipants)
#include "tst_participants.moc"
