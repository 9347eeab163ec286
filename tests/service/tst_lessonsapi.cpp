/*
 * Runs a local lesson service and checks its HTTP answers: lesson lists, bookings, cancels,
 * broadcasts, class review, video library and vocabulary. Qt Test calls initTestCase once to start
 * the service, then init before each test row to put the clock back, so rows do not see each
 * other's bookings. The tests send real requests through the small helpers at the top and in the
 * class, parse the JSON and look rows up by start time. Where a test changes something, it reads
 * the lists, the study plan and the points again to see that they agree. One test starts a service
 * of its own to read its log.
 */
#include "LocalService.h"
#include "LoggedService.h"
#include "MediaPeer.h"
#include "MemberHttp.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Constants in one file are built from top to bottom, so api has to stay above the paths that
// append to it.
const QString api = QStringLiteral("/ReservationAPI");
const QString normalPath = api + QStringLiteral("/GetClassInfo/GetNormalClassInfoByEmail");
const QString specialPath = api + QStringLiteral("/GetClassInfo/GetLobbySessionByEmail");
const QString planPath = api + QStringLiteral("/GetClassInfo/GetClientAttendInfoByEmail");
const QString brandedPath = api + QStringLiteral("/unlimit/GetZestraSessionCanReserveList");
const QString reserveListPath = api + QStringLiteral("/unlimit/ReserveList");
const QString nowPath = api + QStringLiteral("/unlimit/ReserveZestraSessionNow");
const QString fromApiPath = api + QStringLiteral("/reservation/ReserveFromApi");
const QString cancelPath = api + QStringLiteral("/reservation/CancelFromApi");
const QString schedulePath = api + QStringLiteral("/reservation/schedule");
// Ends in a slash because callers append the day and the time as path parts, for example
// "2026-12-21/09/30".
const QString infoPath = api + QStringLiteral("/reservation/info/");
// The capital R matters when editing: fromApiPath, cancelPath and the schedule paths use a
// lower-case "reservation" segment.
const QString shortReservePath = api + QStringLiteral("/Reservation/Reserve");
const QString checkPath = api + QStringLiteral("/Reservation/Check");
const QString firstReservePath = api + QStringLiteral("/ReservationService/FirstReserve");
const QString reviewPath = QStringLiteral("/SelectedVideoAPI/VideoRecordingAPP/");
const QString libraryPath = QStringLiteral("/recording/services/list.ashx");
const QString vocabPath = QStringLiteral("/smarttv/webapi/vocabulary/1/preview");

// The requests name a member in two ways: the lists take an account and password, the booking
// codes a client number. The tests pair amy with 30001, dan with 30004 and zoe with 30006, so a
// change to one side needs the other changed too.
const QString amy = QStringLiteral("amy.normal@lumora.test");
const QString ben = QStringLiteral("ben.small@lumora.test");
const QString cara = QStringLiteral("cara.six@lumora.test");
const QString dan = QStringLiteral("dan.lobby@lumora.test");
const QString eve = QStringLiteral("eve.nocontract@lumora.test");
const QString zoe = QStringLiteral("zoe.zestra@lumora.test");
const QString dora = QStringLiteral("dora.demo@lumora.test");
// The blank and the plus make this account depend on enc: they must travel as %20 and %2B, since a
// bare plus in a query can be read as a blank.
const QString liWei = QStringLiteral("li wei+tag@lumora.test");

// Monday 21 December 2026, 09:00 local time: every test starts from a book built then.
const QDate today(2026, 12, 21);
// No time zone is given, so this is local time, like the start times in the service's answers.
const QDateTime startClock(today, QTime(9, 0));

// Leaves only letters, digits, '-', '.', '_' and '~' as they are. "2026/12/22" becomes
// "2026%2F12%2F22"; the service answers 400 to raw slashes, colons or '@', as fieldsAreChecked
// shows.
QByteArray enc(const QString &s)
{
    return QUrl::toPercentEncoding(s);
}

// Builds the start time as the answers spell it, counting days from today: startText(1, "10:00")
// gives "2026/12/22 10:00". The time is appended as given, so "09:30" and "09:30:00" make
// different keys; the branded slots use the form with seconds.
QString startText(int day, const QString &time)
{
    return today.addDays(day).toString(QStringLiteral("yyyy/MM/dd ")) + time;
}

// The day as the list queries want it, with dashes: searchDate(1) is "2026-12-22". The slash form
// is refused there.
QByteArray searchDate(int day)
{
    return today.addDays(day).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
}

// Joins account, password and site in the order of names, which must hold three names split by
// commas. Both the order and the spelling count: the list pages use "Email,Password,WebSite", the
// short-session pages "email,password,webSite".
QByteArray credentials(const QString &account, const char *names = "Email,Password,WebSite")
{
    const QList<QByteArray> n = QByteArray(names).split(',');
    return n.at(0) + '=' + enc(account) + '&' + n.at(1) + '=' + enc(LocalService::fixturePassword(account)) +
           '&' + n.at(2) + "=mestrel";
}

// Returns the first entry whose StartTime equals start to the letter, or an empty object if there
// is none. Tests for a lesson that has gone rely on that empty object.
QJsonObject itemAt(const QJsonArray &list, const QString &start)
{
    for (const QJsonValue &v : list) {
        if (v[QStringLiteral("StartTime")].toString() == start)
            return v.toObject();
    }
    return {};
}

// The branded reserve-list record as the client writes it.
QByteArray reserveRecord(const QString &start, const QString &status, const QString &type,
                         const QByteArray &lobby, const QString &brand,
                         const QString &contract = QStringLiteral("Z-30006"))
{
    // A cancel (status "1") names the lobby under another key than a booking does. The service
    // checks this: a cancel that carries LobbySn is refused in brandedReserveListRecordIsChecked.
    const QByteArray lobbyKey = status == QLatin1String("1") ? "LobbySession" : "LobbySn";
    // Put together by hand because QJsonObject would sort the keys, and the service accepts one
    // order of members without white space. lobby goes in as raw JSON, so the caller decides on
    // quotes: "\"\"" sends an empty string, "530" a number.
    return "[{\"ClientSn\":\"30006\",\"WebSite\":\"mestrel\",\"FromIP\":\"\",\"StartTime\":\"" +
           start.toUtf8() + "\",\"ContractId\":\"" + contract.toUtf8() + "\",\"ClassStatus\":\"" +
           status.toUtf8() + "\",\"ClassType\":\"" + type.toUtf8() +
           "\",\"ClassInterval\":\"1\",\"DCGSType\":\"0\",\"" + lobbyKey + "\":" + lobby + ",\"BrandId\":\"" +
           brand.toUtf8() + "\"}]";
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls init before every data row.
// That is why two rows of reserveByCode can both start member 30001 at 12 points and end at 10.
class TestLessonsApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void normalSlots_data();
    void normalSlots();
    void brandedSlots();
    void specialSessions_data();
    void specialSessions();
    void studyPlan_data();
    void studyPlan();
    void reserveByCode_data();
    void reserveByCode();
    void bookingAndCancelAgreeWithTheLists();
    void limitsAtTheirEdges_data();
    void limitsAtTheirEdges();
    void brandedReserveList();
    void brandedReserveListRecordIsChecked_data();
    void brandedReserveListRecordIsChecked();
    void brandedNow_data();
    void brandedNow();
    void shortSessionSchedule();
    void shortSessionBooking();
    void liveOnTheScheduleCanBeWatched_data();
    void liveOnTheScheduleCanBeWatched();
    void watchingHandsOutTheBroadcastRoom_data();
    void watchingHandsOutTheBroadcastRoom();
    void classReview();
    void reviewMonthsAroundAMonthsEnd_data();
    void reviewMonthsAroundAMonthsEnd();
    void library_data();
    void library();
    void vocabulary_data();
    void vocabulary();
    void fieldsAreChecked_data();
    void fieldsAreChecked();
    void noPasswordInTheLog();

private:
    // The query is handed on as it stands, so callers must encode values with enc before they pass
    // them in.
    RawAnswer get(const QString &path, const QByteArray &query) const
    {
        return rawGet(m_service.port(), path, query);
    }
    // Moves the service's clock and reports whether it was accepted. Without keep the book of
    // lessons is built anew for that time and bookings made so far are lost; with keep they stay,
    // which a test needs when it books first and then lets time pass. Milliseconds are sent
    // because some limits are tested 1 ms to either side.
    bool setClock(const QDateTime &t, bool keep = false) const
    {
        return get(QStringLiteral("/_test/lessons/clock"),
                   "now=" + enc(t.toString(Qt::ISODateWithMs)) + (keep ? "&keep=1" : ""))
                   .status == 200;
    }
    // Reads the member's record through a page meant for tests; the tests take the points left
    // from it. For a client number the service does not know, points reads as 0.
    QJsonObject state(const QString &clientSn) const
    {
        return get(QStringLiteral("/_test/lessons/state"), "clientSn=" + clientSn.toUtf8()).json();
    }
    // A body that is empty or holds no array gives an empty array. Tests that must tell "no text"
    // from "[]" therefore compare the body itself.
    QJsonArray jsonArray(const RawAnswer &a) const { return QJsonDocument::fromJson(a.body).array(); }
    // The fields have to be sent in this order; with SearchDate before SessionType the service
    // answers 400.
    QJsonArray slotsOf(const QString &account, const QString &type, int day) const
    {
        return jsonArray(get(normalPath, "SessionType=" + type.toUtf8() + "&SearchDate=" + searchDate(day) +
                                             '&' + credentials(account)));
    }
    // The query begins with an ampersand, as in studyPlan. The service takes this query without it
    // too, which noPasswordInTheLog uses.
    QJsonArray planOf(const QString &account, int day) const
    {
        return jsonArray(get(planPath, "&SearchDate=" + searchDate(day) + '&' + credentials(account)));
    }
    // Books by a code of two digits for the type, eight for the day and two for the hour, followed
    // by the lobby number for a special session: "07" + "20261222" + "11" is 1-to-1 at 11:00 on
    // day 1. The answer is plain UTF-8 text, not JSON.
    QString reserve(const QString &clientSn, const QString &code) const
    {
        return QString::fromUtf8(get(fromApiPath, "c=" + clientSn.toUtf8() + "&s=" + code.toUtf8()).body);
    }

    // Shared by the tests of this class, so its clock, bookings and list of received requests
    // outlive a test function; init and resetReceivedRequests bring them back to a known state.
    LocalService m_service;
};

// If the service does not start, Qt Test runs none of the test functions, and the service's own
// error text is shown.
void TestLessonsApi::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

// Leaves out keep on purpose: rebuilding the book drops what the row before has booked, cancelled
// or charged.
void TestLessonsApi::init()
{
    QVERIFY(setClock(startClock));
}

// A count of 0 goes with an empty time, because there is no slot to look at. otherAttend holds
// JSON text, so "\"7\"" expects a string and "4" a number; the service uses both, and a client has
// to read both.
void TestLessonsApi::normalSlots_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("canReserve");
    // Empty: no OtherAttend (absent or null); else its JSON text.
    QTest::addColumn<QString>("otherAttend");

    QTest::newRow("1-to-1 booked by the member, as text")
        << amy << "07" << 1 << 16 << "10:00" << false << "\"7\"";
    QTest::newRow("1-to-1 free") << amy << "07" << 1 << 16 << "11:00" << true << "";
    QTest::newRow("1-to-1 full") << amy << "07" << 1 << 16 << "12:00" << false << "";
    // The clock stands at 09:00, so 12:00 is 3 hours ahead and closed, while 13:00 in the next row
    // is exactly 4 hours ahead and open.
    QTest::newRow("1-to-1 under 4 hours ahead") << amy << "07" << 0 << 16 << "12:00" << false << "";
    QTest::newRow("1-to-1 exactly 4 hours ahead") << amy << "07" << 0 << 16 << "13:00" << true << "";
    // At 10:00 this member holds a 1-to-N lesson of type 4, as studyPlan lists it. It closes the
    // 1-to-1 slot of that hour, and OtherAttend names its type. The 16:00 row further down is the
    // reverse case.
    QTest::newRow("1-to-1 booked elsewhere") << ben << "07" << 1 << 16 << "10:00" << false << "4";
    QTest::newRow("1-to-N booked by the member, as a number")
        << ben << "4" << 1 << 8 << "10:00" << false << "4";
    QTest::newRow("1-to-N booked elsewhere") << ben << "4" << 1 << 8 << "16:00" << false << "7";
    QTest::newRow("1-to-N full") << ben << "4" << 2 << 8 << "14:00" << false << "";
    QTest::newRow("1-to-N of type 5") << cara << "5" << 2 << 8 << "12:00" << false << "5";
    // This member's 1-to-N lessons are of type 5, so asking for type 4 gives an empty list and not
    // closed slots.
    QTest::newRow("1-to-N of another type") << cara << "4" << 2 << 0 << "" << false << "";
    QTest::newRow("branded member on the 1-to-1 page")
        << zoe << "07" << 1 << 16 << "14:00" << false << "\"7\"";
    // Today counts as day 0, so the seven days end with day 6; day 7 in the next row gives no
    // slots.
    QTest::newRow("last day of the seven") << amy << "07" << 6 << 16 << "22:00" << true << "";
    QTest::newRow("eighth day") << amy << "07" << 7 << 0 << "" << false << "";
    QTest::newRow("no product") << eve << "07" << 1 << 0 << "" << false << "";
    QTest::newRow("demonstration account") << dora << "07" << 1 << 0 << "" << false << "";
    // Answers with slots only if the service decodes blank and plus in the account correctly;
    // otherwise the member is not found and the count of 16 fails.
    QTest::newRow("encoded name and password") << liWei << "07" << 3 << 16 << "10:00" << false << "\"7\"";
}

// Fetches one day of slots, checks how many there are, then checks a single slot in detail.
void TestLessonsApi::normalSlots()
{
    QFETCH(QString, account);
    QFETCH(QString, type);
    QFETCH(int, day);
    QFETCH(int, count);
    QFETCH(QString, time);
    QFETCH(bool, canReserve);
    QFETCH(QString, otherAttend);

    const QJsonArray slots = slotsOf(account, type, day);
    QCOMPARE(slots.size(), count);
    // Rows that expect no slots are done once the count has matched.
    if (time.isEmpty())
        return;
    // Checked before the fields are read: on an empty object CanReserve would read as false, just
    // what many rows expect.
    const QJsonObject slot = itemAt(slots, startText(day, time));
    QVERIFY2(!slot.isEmpty(), qPrintable(time));
    QCOMPARE(slot[QStringLiteral("CanReserve")].toBool(), canReserve);
    // A 1-to-1 lesson costs 2 points, a 1-to-N lesson 1. reserveByCode sees the same prices taken
    // off.
    QCOMPARE(slot[QStringLiteral("UsePoints")].toInt(), type == QLatin1String("07") ? 2 : 1);
    // Compared as JSON text to keep "7" and 7 apart. QJsonDocument takes only an array or object,
    // hence the array around the value: the string gives ["7"], the number [7].
    const QJsonValue other = slot[QStringLiteral("OtherAttend")];
    if (otherAttend.isEmpty())
        QVERIFY(other.isNull() || other.isUndefined());
    else
        QCOMPARE(QJsonDocument(QJsonArray{other}).toJson(QJsonDocument::Compact),
                 "[" + otherAttend.toUtf8() + "]");
}

// Checks the list of branded slots, where one of three fields tells why a slot is taken and a free
// slot has all three blank.
void TestLessonsApi::brandedSlots()
{
    const QJsonArray slots = jsonArray(get(brandedPath, "ClientSn=30006"));
    // Seven days of six slots, 42 in all. The first is today at 09:30, still ahead of the 09:00
    // clock.
    QCOMPARE(slots.size(), 7 * 6);
    QCOMPARE(slots.first()[QStringLiteral("StartTime")].toString(), startText(0, QStringLiteral("09:30:00")));
    auto at = [&](int day, const char *time) { return itemAt(slots, startText(day, QLatin1String(time))); };
    // ClassRecordId marks a branded lesson of the member, AttendSn another lesson, LobbySn a
    // special session. The plan of day 1 has a 1-to-1 lesson at 14:00, and it is the 14:30 slot
    // that carries AttendSn here.
    QVERIFY(!at(1, "11:30:00")[QStringLiteral("ClassRecordId")].toString().isEmpty());
    QVERIFY(!at(1, "14:30:00")[QStringLiteral("AttendSn")].toString().isEmpty());
    QCOMPARE(at(2, "20:30:00")[QStringLiteral("LobbySn")].toString(), QStringLiteral("522"));
    // toString gives an empty string for a missing key, for null and for "", so the service may
    // leave these fields out or send them blank.
    const QJsonObject free = at(3, "09:30:00");
    for (const char *k : {"ClassRecordId", "AttendSn", "LobbySn"})
        QCOMPARE(free[QLatin1String(k)].toString(), QString());

    // Slots that have begun are not offered; other accounts get none.
    QVERIFY(setClock(QDateTime(today, QTime(10, 0))));
    // At 10:00 the slot of 09:30 today has begun, which leaves 41 of the 42.
    QCOMPARE(jsonArray(get(brandedPath, "ClientSn=30006")).size(), 7 * 6 - 1);
    QCOMPARE(jsonArray(get(brandedPath, "ClientSn=30001")).size(), 0);
    QCOMPARE(jsonArray(get(brandedPath, "ClientSn=30007")).size(), 0);
}

// kind says whose booking lies at that time: "own" is this very session, "elsewhere" another
// lesson at the same hour, "free" none.
void TestLessonsApi::specialSessions_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("lobbySn");
    // free, own, elsewhere
    QTest::addColumn<QString>("kind");

    QTest::newRow("booked by the member") << dan << 1 << 3 << "15:30" << 511 << "own";
    QTest::newRow("free") << dan << 1 << 3 << "10:30" << 510 << "free";
    // A lesson is booked at that time, but under another lobby number than 520, so the session is
    // taken without being the member's own.
    QTest::newRow("another lesson then") << dan << 2 << 3 << "10:30" << 520 << "elsewhere";
    QTest::newRow("today") << dan << 0 << 3 << "10:30" << 500 << "free";
    // The branded member sees special sessions in the same list; 522 is also the lobby number
    // brandedSlots finds at 20:30 on day 2.
    QTest::newRow("branded line") << zoe << 2 << 3 << "20:30" << 522 << "own";
    QTest::newRow("a day without sessions") << dan << 4 << 0 << "" << 0 << "";
    QTest::newRow("no product") << amy << 1 << 0 << "" << 0 << "";
    QTest::newRow("demonstration account") << dora << 1 << 0 << "" << 0 << "";
}

// Checks one session of the day's list, then moves the clock on to see the 10:30 session drop out.
void TestLessonsApi::specialSessions()
{
    QFETCH(QString, account);
    QFETCH(int, day);
    QFETCH(int, count);
    QFETCH(QString, time);
    QFETCH(int, lobbySn);
    QFETCH(QString, kind);

    const RawAnswer a =
        get(specialPath, "SessionType=99&SearchDate=" + searchDate(day) + '&' + credentials(account));
    QCOMPARE(a.status, 200);
    if (count == 0) {
        QCOMPARE(a.body, QByteArray()); // no text at all, not an empty list
        return;
    }
    const QJsonArray list = jsonArray(a);
    QCOMPARE(list.size(), count);
    const QJsonObject s = itemAt(list, startText(day, time));
    QCOMPARE(s[QStringLiteral("LobbySn")].toInt(), lobbySn);
    // Two fields together give the kind: an empty OtherAttend means free, and if it is filled
    // AttendLobbySn decides. Equal to this session's number means own, any other number means
    // elsewhere. HasBooked must say the same as the pair.
    const bool otherAttend = !s[QStringLiteral("OtherAttend")].toString().isEmpty();
    const bool sameLobby = s[QStringLiteral("AttendLobbySn")].toInt() == lobbySn;
    QCOMPARE(otherAttend, kind != QLatin1String("free"));
    QCOMPARE(otherAttend && sameLobby, kind == QLatin1String("own"));
    QCOMPARE(s[QStringLiteral("HasBooked")].toBool(), kind == QLatin1String("own"));
    QCOMPARE(s[QStringLiteral("UsePoints")].toInt(), 3);
    QCOMPARE(s[QStringLiteral("SessionType")].toInt(), 99);
    // The picture address is absolute and has to name the host and port of this very service,
    // which changes from run to run if the port does. After that check only the path is needed to
    // fetch it.
    const QUrl picture(s[QStringLiteral("MaterialImage")].toString());
    QCOMPARE(picture.host() + QLatin1Char(':') + QString::number(picture.port()), m_service.host());
    const RawAnswer image = get(picture.path(), {});
    QCOMPARE(image.status, 200);
    // A PNG file starts with byte 0x89 and the letters PNG. The hex escape ends by itself before
    // the P, which is no hex digit.
    QVERIFY(image.body.startsWith("\x89PNG"));
    QVERIFY(get(QUrl(s[QStringLiteral("ConsultantImage")].toString()).path(), {}).body.startsWith("\x89PNG"));

    // A session that ended is no longer listed.
    QVERIFY(setClock(QDateTime(today.addDays(day), QTime(11, 15)), true));
    const QJsonArray later = jsonArray(
        get(specialPath, "SessionType=99&SearchDate=" + searchDate(day) + '&' + credentials(account)));
    QCOMPARE(itemAt(later, startText(day, QStringLiteral("10:30"))).isEmpty(), true);
}

// The fields of a row are split at blanks, so none may contain one. The session type is JSON text
// with its quotes, as in normalSlots_data.
void TestLessonsApi::studyPlan_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("day");
    // One "time sessionType recordClassType canCancel" per row; canCancel "-" when absent.
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("1-to-N and 1-to-1") << ben << 1 << QStringList{"10:00 4 9 true", "16:00 \"7\" 1 -"};
    QTest::newRow("special and short session")
        << dan << 1 << QStringList{"09:00 98 10 false", "15:30 99 10 true"};
    // A branded lesson is listed with seconds in its start time, the 1-to-1 lesson below it
    // without. Neither carries CanCancel.
    QTest::newRow("branded lesson") << zoe << 1 << QStringList{"11:30:00 0 13 -", "14:00 \"7\" 1 -"};
    QTest::newRow("no lessons") << ben << 0 << QStringList{};
    QTest::newRow("demonstration account") << dora << 1 << QStringList{};
}

// Compares the plan of one day row by row. The position counts, so the service has to keep the
// lessons in order of time.
void TestLessonsApi::studyPlan()
{
    QFETCH(QString, account);
    QFETCH(int, day);
    QFETCH(QStringList, rows);

    const RawAnswer a = get(planPath, "&SearchDate=" + searchDate(day) + '&' + credentials(account));
    QCOMPARE(a.status, 200);
    // A day without lessons is answered with status 200 and no text at all, not with an empty
    // list.
    if (rows.isEmpty()) {
        QCOMPARE(a.body, QByteArray());
        return;
    }
    const QJsonArray plan = jsonArray(a);
    QCOMPARE(plan.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Gives time, session type, record class type and the cancel mark: "10:00 4 9 true"
        // becomes four parts, read below as 0 to 3.
        const QStringList want = rows.at(i).split(QLatin1Char(' '));
        const QJsonObject row = plan.at(i).toObject();
        QCOMPARE(row[QStringLiteral("StartTime")].toString(), startText(day, want.at(0)));
        QCOMPARE(QJsonDocument(QJsonArray{row[QStringLiteral("SessionType")]}).toJson(QJsonDocument::Compact),
                 "[" + want.at(1).toUtf8() + "]");
        QCOMPARE(row[QStringLiteral("RecordClassType")].toInt(), want.at(2).toInt());
        // Presence is checked apart from the value, since a missing key would also read as false
        // and hide the difference between "cannot be cancelled" and "not said".
        QCOMPARE(row.contains(QStringLiteral("CanCancel")), want.at(3) != QLatin1String("-"));
        if (row.contains(QStringLiteral("CanCancel")))
            QCOMPARE(row[QStringLiteral("CanCancel")].toBool(), want.at(3) == QLatin1String("true"));
        QVERIFY(!row[QStringLiteral("AttendSn")].toString().isEmpty());
        QVERIFY(!row[QStringLiteral("Title")].toString().isEmpty());
    }
}

// Each row sends one booking code and names the points left afterwards. A refused booking must
// leave the points as they were, so these rows repeat the member's starting number.
void TestLessonsApi::reserveByCode_data()
{
    QTest::addColumn<QString>("clientSn");
    QTest::addColumn<QString>("code");
    // Empty: booked; else a piece of the refusal.
    QTest::addColumn<QString>("refusal");
    // The prices show in the rows: 1-to-1 takes 12 to 10, 1-to-N 30 to 29 and a special session 10
    // to 7.
    QTest::addColumn<int>("pointsAfter");

    const QString d0 = today.toString(QStringLiteral("yyyyMMdd"));
    const QString d1 = today.addDays(1).toString(QStringLiteral("yyyyMMdd"));
    const QString d3 = today.addDays(3).toString(QStringLiteral("yyyyMMdd"));
    const QString d7 = today.addDays(7).toString(QStringLiteral("yyyyMMdd"));
    // Reads as type 07, day 1, 11 o'clock. The hour stands alone because these lessons start on
    // the full hour.
    QTest::newRow("1-to-1") << "30001"
                            << "07" + d1 + "11"
                            << "" << 10;
    QTest::newRow("1-to-1 exactly 4 hours ahead") << "30001"
                                                  << "07" + d0 + "13"
                                                  << "" << 10;
    QTest::newRow("1-to-1 within 4 hours") << "30001"
                                           << "07" + d0 + "12"
                                           << "4小时" << 12;
    QTest::newRow("1-to-1 already booked") << "30001"
                                           << "07" + d1 + "10"
                                           << "已预约" << 12;
    QTest::newRow("1-to-1 full") << "30001"
                                 << "07" + d1 + "12"
                                 << "已满" << 12;
    // Slots are not offered at 06:00, so the refusal is "no such slot" and not "full". The row
    // below gets the same answer for a day past the seven.
    QTest::newRow("1-to-1 no such hour") << "30001"
                                         << "07" + d1 + "06"
                                         << "没有这个时段" << 12;
    QTest::newRow("1-to-1 beyond the seven days") << "30001"
                                                  << "07" + d7 + "10"
                                                  << "没有这个时段" << 12;
    // The member's 1-to-N lesson of 10:00 is in the way; normalSlots shows the same clash as a
    // closed slot.
    QTest::newRow("1-to-1 over another lesson") << "30002"
                                                << "07" + d1 + "10"
                                                << "其他课程" << 30;
    QTest::newRow("1-to-N type 4") << "30002"
                                   << "04" + d1 + "12"
                                   << "" << 29;
    // The member may book type 4, as the row above does, but type 5 is refused with a word about
    // the contract, with 30 points to spend.
    QTest::newRow("1-to-N of another type") << "30002"
                                            << "05" + d1 + "12"
                                            << "合约" << 30;
    // The member has a single point, and a 1-to-N lesson costs 1, so the booking still goes
    // through and leaves 0.
    QTest::newRow("1-to-N, last points") << "30003"
                                         << "05" + d3 + "08"
                                         << "" << 0;
    // The code given here is booked first to use up the last point. reserveByCode then turns to
    // another hour and fills in the refusal it expects.
    QTest::newRow("1-to-N type 5 without points") << "30003"
                                                  << "05" + d3 + "08"
                                                  << "" << 0;
    // After the hour comes the lobby number: "10" and "510" name session 510 of 10:30. The minutes
    // are not part of the code.
    QTest::newRow("special") << "30004"
                             << "99" + d1 + "10" + "510"
                             << "" << 7;
    // Session 511 exists that day but starts at 15:30, so hour and lobby number do not fit
    // together and there is no such course.
    QTest::newRow("special, wrong lobby") << "30004"
                                          << "99" + d1 + "10" + "511"
                                          << "没有这个课程" << 10;
    QTest::newRow("special without product") << "30001"
                                             << "99" + d1 + "10" + "510"
                                             << "合约" << 12;
    QTest::newRow("no product") << "30005"
                                << "07" + d1 + "11"
                                << "合约" << 0;
    QTest::newRow("demonstration account") << "30008"
                                           << "07" + d1 + "11"
                                           << "会员" << 0;
    // No such member exists, and the state page then gives no points, which reads as 0.
    QTest::newRow("unknown member") << "99999"
                                    << "07" + d1 + "11"
                                    << "会员" << 0;
    // Ends after the day, ten characters without an hour, and is refused as a bad code before a
    // slot is looked up.
    QTest::newRow("code too short") << "30001"
                                    << "07" + d1 << "代码" << 12;
}

// Sends the code, compares the answer with the success text or a piece of the refusal, and checks
// the points in either case.
void TestLessonsApi::reserveByCode()
{
    QFETCH(QString, clientSn);
    QFETCH(QString, code);
    QFETCH(QString, refusal);
    QFETCH(int, pointsAfter);

    // This row needs two bookings. left(10) keeps type and day, so only the hour changes from 08
    // to 10; the second booking then meets a free hour and fails for want of points, not because
    // of a clash.
    if (QByteArray(QTest::currentDataTag()) == "1-to-N type 5 without points") {
        QCOMPARE(reserve(clientSn, code), QStringLiteral("预约成功"));
        code = code.left(10) + QStringLiteral("10");
        refusal = QStringLiteral("点数不足");
    }
    // A refusal must hold the expected reason and must not hold the word for success, so an answer
    // that mixes the two fails.
    const QString answer = reserve(clientSn, code);
    if (refusal.isEmpty())
        QCOMPARE(answer, QStringLiteral("预约成功"));
    else
        QVERIFY2(!answer.contains(QStringLiteral("成功")) && answer.contains(refusal), qPrintable(answer));
    QCOMPARE(state(clientSn)[QStringLiteral("points")].toInt(), pointsAfter);
}

// Follows one booking through the pages that show it, cancels it, and checks that slot, plan and
// points are back as before.
void TestLessonsApi::bookingAndCancelAgreeWithTheLists()
{
    // Answers 1 although this member already has a lesson on day 1 at 10:00 from the start. The
    // answer turns to 0 only after the booking made here.
    QCOMPARE(get(firstReservePath, "clientsn=30001").body, QByteArray("1"));
    const QString code = QStringLiteral("07") + today.addDays(2).toString(QStringLiteral("yyyyMMdd")) + "15";
    QCOMPARE(reserve(QStringLiteral("30001"), code), QStringLiteral("预约成功"));

    const QString start = startText(2, QStringLiteral("15:00"));
    // The slot list now shows the new lesson as the member's own, with type 7 as text.
    QCOMPARE(itemAt(slotsOf(amy, QStringLiteral("07"), 2), start)[QStringLiteral("OtherAttend")].toString(),
             QStringLiteral("7"));
    const QJsonObject row = itemAt(planOf(amy, 2), start);
    QCOMPARE(row[QStringLiteral("UsePoints")].toInt(), 2);
    // 12 points less 2 for a 1-to-1 lesson.
    QCOMPARE(state(QStringLiteral("30001"))[QStringLiteral("points")].toInt(), 10);
    // A member who booked is no longer a first reserver.
    QCOMPARE(get(firstReservePath, "clientsn=30001").body, QByteArray("0"));

    // A cancel names the lesson by its AttendSn and repeats day, hour and type. The day has
    // slashes and needs enc, and the type is 7 here, not 07 as in a booking code.
    const QByteArray cancel = "c=30001&sn=" + row[QStringLiteral("AttendSn")].toString().toUtf8() +
                              "&date=" + enc(today.addDays(2).toString(QStringLiteral("yyyy/MM/dd"))) +
                              "&time=15&type=7";
    QCOMPARE(get(cancelPath, cancel).body, QStringLiteral("取消成功").toUtf8());
    QVERIFY(itemAt(planOf(amy, 2), start).isEmpty());
    // The hour can be booked again, and the next check finds the 2 points paid back.
    QCOMPARE(itemAt(slotsOf(amy, QStringLiteral("07"), 2), start)[QStringLiteral("CanReserve")].toBool(),
             true);
    QCOMPARE(state(QStringLiteral("30001"))[QStringLiteral("points")].toInt(), 12);
    // Gone is gone; a cancel that names the lesson wrongly is refused.
    QVERIFY(QString::fromUtf8(get(cancelPath, cancel).body).contains(QStringLiteral("没有这个预约")));
    // Takes a lesson that does exist, day 1 at 10:00, and sends its right number with hour 11. The
    // service compares the details and does not go by the number alone.
    const QJsonObject other = itemAt(planOf(amy, 1), startText(1, QStringLiteral("10:00")));
    const QByteArray wrongHour = "c=30001&sn=" + other[QStringLiteral("AttendSn")].toString().toUtf8() +
                                 "&date=" + enc(today.addDays(1).toString(QStringLiteral("yyyy/MM/dd"))) +
                                 "&time=11&type=7";
    QVERIFY(QString::fromUtf8(get(cancelPath, wrongHour).body).contains(QStringLiteral("不符")));
}

// A booking may be made at exactly the limit, a cancel must come before it. The 13:00 lesson can
// be booked at 09:00:00.000 but not at 09:00:00.001; the 14:00 lesson can be cancelled at
// 09:59:59.999 but no longer at 10:00.
void TestLessonsApi::limitsAtTheirEdges_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("book 1-to-1 exactly 4 h ahead") << "book 1to1" << QTime(9, 0) << true;
    QTest::newRow("book 1-to-1 1 ms under 4 h") << "book 1to1" << QTime(9, 0, 0, 1) << false;
    // The session starts at 10:30, so 10:25 is the last moment at which it can be booked.
    QTest::newRow("book special exactly 5 min ahead") << "book special" << QTime(10, 25) << true;
    QTest::newRow("book special 1 ms under 5 min") << "book special" << QTime(10, 25, 0, 1) << false;
    QTest::newRow("cancel 1 ms over 4 h ahead") << "cancel" << QTime(9, 59, 59, 999) << true;
    QTest::newRow("cancel exactly 4 h ahead") << "cancel" << QTime(10, 0) << false;
}

// Books or cancels at the row's time of day and checks that the answer turns exactly at the limit.
void TestLessonsApi::limitsAtTheirEdges()
{
    QFETCH(QString, what);
    QFETCH(QTime, clock);
    QFETCH(bool, allowed);

    const QString d0 = today.toString(QStringLiteral("yyyyMMdd"));
    // The cancel case needs a lesson to cancel. It is booked at 09:00, five hours ahead, and only
    // then does the clock move to the row's time, with keep so that the booking survives.
    if (what == QLatin1String("cancel")) {
        QCOMPARE(reserve(QStringLiteral("30001"), QStringLiteral("07") + d0 + "14"),
                 QStringLiteral("预约成功"));
        const QJsonObject row = itemAt(planOf(amy, 0), startText(0, QStringLiteral("14:00")));
        QVERIFY(setClock(QDateTime(today, clock), true));
        const QString answer = QString::fromUtf8(
            get(cancelPath, "c=30001&sn=" + row[QStringLiteral("AttendSn")].toString().toUtf8() + "&date=" +
                                enc(today.toString(QStringLiteral("yyyy/MM/dd"))) + "&time=14&type=7")
                .body);
        QCOMPARE(answer == QStringLiteral("取消成功"), allowed);
        // The plan has to agree with the answer: the lesson is gone if the cancel was allowed and
        // still there if not.
        QCOMPARE(itemAt(planOf(amy, 0), startText(0, QStringLiteral("14:00"))).isEmpty(), allowed);
        return;
    }
    // Nothing has been booked yet, so the book may be built anew at the row's time.
    QVERIFY(setClock(QDateTime(today, clock)));
    const bool special = what == QLatin1String("book special");
    // "10500" is hour 10 and lobby number 500, today's session of 10:30. The 1-to-1 code asks for
    // 13:00.
    const QString answer = special ? reserve(QStringLiteral("30004"), QStringLiteral("99") + d0 + "10500")
                                   : reserve(QStringLiteral("30001"), QStringLiteral("07") + d0 + "13");
    QCOMPARE(answer == QStringLiteral("预约成功"), allowed);
    // The refusal must name the limit that applies: 5 minutes for a special session, 4 hours for
    // 1-to-1.
    if (!allowed)
        QVERIFY(answer.contains(special ? QStringLiteral("5分钟") : QStringLiteral("4小时")));
}

// Books, clashes and cancels through the branded reserve list. The steps build on each other: the
// slot booked first is the one cancelled at the end, so their order has to stay.
void TestLessonsApi::brandedReserveList()
{
    const QString free = startText(2, QStringLiteral("09:30:00"));
    // Encodes the whole record as one field and returns the first object of the answer. An answer
    // without one gives an empty object, on which IsSuccess reads as false.
    auto send = [&](const QByteArray &record) {
        const RawAnswer a = get(reserveListPath, "data=" + enc(QString::fromUtf8(record)));
        return jsonArray(a).at(0).toObject();
    };
    // Empties the list of received requests, so that entry 0 read below is the record sent here.
    QVERIFY(m_service.resetReceivedRequests());
    const QByteArray record =
        reserveRecord(free, QStringLiteral("2"), QStringLiteral("13"), "\"\"", QStringLiteral("4"));
    QJsonObject r = send(record);
    QCOMPARE(r[QStringLiteral("IsSuccess")].toBool(), true);
    // What arrived is the record itself, decoded.
    const QJsonArray received = m_service.receivedRequests(1);
    QCOMPARE(received.at(0)[QStringLiteral("fields")][0][QStringLiteral("value")].toString(),
             QString::fromUtf8(record));
    // The booking shows in the slot list as a ClassRecordId and in the plan as a lesson of record
    // class type 13, both under the start time with seconds.
    const QJsonArray slots = jsonArray(get(brandedPath, "ClientSn=30006"));
    QVERIFY(!itemAt(slots, free)[QStringLiteral("ClassRecordId")].toString().isEmpty());
    QCOMPARE(itemAt(planOf(zoe, 2), free)[QStringLiteral("RecordClassType")].toInt(), 13);
    // Unlimited products: nothing is charged.
    QCOMPARE(state(QStringLiteral("30006"))[QStringLiteral("points")].toInt(), 0);

    // The 14:30 slot of day 1 is taken by another lesson of the member, which gives error code 2.
    r = send(reserveRecord(startText(1, QStringLiteral("14:30:00")), QStringLiteral("2"),
                           QStringLiteral("13"), "\"\"", QStringLiteral("4")));
    QCOMPARE(r[QStringLiteral("IsSuccess")].toBool(), false);
    QCOMPARE(r[QStringLiteral("ErrorCode")].toInt(), 2);
    // 10:00 is not a start time of the branded line, which gives error code 3.
    r = send(reserveRecord(startText(1, QStringLiteral("10:00:00")), QStringLiteral("2"),
                           QStringLiteral("13"), "\"\"", QStringLiteral("4")));
    QCOMPARE(r[QStringLiteral("ErrorCode")].toInt(), 3);
    r = send(reserveRecord(free, QStringLiteral("2"), QStringLiteral("13"), "\"\"", QStringLiteral("4"),
                           QStringLiteral("Z-99999")));
    QCOMPARE(r[QStringLiteral("IsSuccess")].toBool(), false);

    // A special session through the branded line: its lobby number unquoted, brand 2.
    const QString special = startText(3, QStringLiteral("10:30"));
    r = send(reserveRecord(special, QStringLiteral("2"), QStringLiteral("10"), "530", QStringLiteral("2")));
    QCOMPARE(r[QStringLiteral("IsSuccess")].toBool(), true);
    // The session booked through the branded line must also show as booked on the page of special
    // sessions.
    const QJsonArray specials =
        jsonArray(get(specialPath, "SessionType=99&SearchDate=" + searchDate(3) + '&' + credentials(zoe)));
    QCOMPARE(itemAt(specials, special)[QStringLiteral("HasBooked")].toBool(), true);

    // Status "1" turns the same record into a cancel. The slot is free again and the plan empty at
    // that time, and a second cancel finds nothing and fails.
    r = send(reserveRecord(free, QStringLiteral("1"), QStringLiteral("13"), "\"\"", QStringLiteral("4")));
    QCOMPARE(r[QStringLiteral("IsSuccess")].toBool(), true);
    QCOMPARE(itemAt(jsonArray(get(brandedPath, "ClientSn=30006")), free)[QStringLiteral("ClassRecordId")]
                 .toString(),
             QString());
    QVERIFY(itemAt(planOf(zoe, 2), free).isEmpty());
    r = send(reserveRecord(free, QStringLiteral("1"), QStringLiteral("13"), "\"\"", QStringLiteral("4")));
    QCOMPARE(r[QStringLiteral("IsSuccess")].toBool(), false);
}

// Each row takes a record and spoils one thing in it. The reason is a piece of the 400 answer,
// which shows that the service refused it for that and not for something else.
void TestLessonsApi::brandedReserveListRecordIsChecked_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("reason");

    const QString start = startText(2, QStringLiteral("09:30:00"));
    const QByteArray good =
        reserveRecord(start, QStringLiteral("2"), QStringLiteral("13"), "\"\"", QStringLiteral("4"));
    // One blank after a comma is still valid JSON. The service refuses it all the same, because it
    // compares the record's exact form.
    QByteArray spaced = good;
    spaced.replace(",\"WebSite\"", ", \"WebSite\"");
    // Swaps two neighbouring members and leaves their values alone, so only the order can be the
    // cause.
    QByteArray reordered = good;
    reordered.replace("\"ClassInterval\":\"1\",\"DCGSType\":\"0\"",
                      "\"DCGSType\":\"0\",\"ClassInterval\":\"1\"");
    QTest::newRow("white space") << spaced << "not the reserve-list record";
    QTest::newRow("members out of order") << reordered << "not the reserve-list record";
    // Type 10 needs its lobby number without quotes; brandedReserveList books with 530 as a
    // number.
    QTest::newRow("special with a quoted lobby number")
        << reserveRecord(start, QStringLiteral("2"), QStringLiteral("10"), "\"530\"", QStringLiteral("2"))
        << "LobbySn";
    // Type 13 goes with brand 4 and type 10 with brand 2. This row mixes the two.
    QTest::newRow("1-to-N with brand 2")
        << reserveRecord(start, QStringLiteral("2"), QStringLiteral("13"), "\"\"", QStringLiteral("2"))
        << "BrandId";
    // Changes only the status, so the record says cancel but still has the booking's LobbySn key.
    // replace works in place, hence the copy of good.
    QTest::newRow("cancel naming LobbySn")
        << QByteArray(good).replace("\"ClassStatus\":\"2\"", "\"ClassStatus\":\"1\"")
        << "not the reserve-list record";
    QTest::newRow("start without a time")
        << reserveRecord(today.toString(QStringLiteral("yyyy/MM/dd")), QStringLiteral("2"),
                         QStringLiteral("13"), "\"\"", QStringLiteral("4"))
        << "StartTime";
    QTest::newRow("two objects") << QByteArray("[{},{}]") << "array of one object";
}

// Expects status 400 with the reason, and an answer that does not repeat the contract number from
// the record.
void TestLessonsApi::brandedReserveListRecordIsChecked()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, reason);

    const RawAnswer a = get(reserveListPath, "data=" + enc(QString::fromUtf8(record)));
    QCOMPARE(a.status, 400);
    QVERIFY2(a.body.contains(reason.toUtf8()), a.body.constData());
    QVERIFY(!a.body.contains("Z-30006"));
}

// An error code of 0 means booked, 1 a contract that does not fit, 2 another lesson at that time
// and 3 no slot near enough. The code is text in this answer, not a number as in the reserve list.
void TestLessonsApi::brandedNow_data()
{
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<QString>("contract");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<QString>("start");

    // At 08:31 the slot of 09:30 is 59 minutes away and still counts as now.
    QTest::newRow("a slot in the hour") << QTime(8, 31) << "Z-30006"
                                        << "0"
                                        << "09:30";
    // A slot that has begun can still be had 9 minutes later, though the list of slots no longer
    // offers it once it has begun.
    QTest::newRow("a slot begun 9 minutes ago") << QTime(9, 39) << "Z-30006"
                                                << "0"
                                                << "09:30";
    QTest::newRow("nothing now") << QTime(12, 0) << "Z-30006"
                                 << "3"
                                 << "";
    // The answer names the slot that is in the way, so start is filled although nothing is booked.
    QTest::newRow("another lesson then") << QTime(11, 0) << "Z-30006"
                                         << "2"
                                         << "11:30";
    QTest::newRow("wrong contract") << QTime(8, 31) << "Z-1"
                                    << "1"
                                    << "";
}

// Asks for a branded lesson "now" at the row's time, and after a success asks once more.
void TestLessonsApi::brandedNow()
{
    QFETCH(QTime, clock);
    QFETCH(QString, contract);
    QFETCH(QString, errorCode);
    QFETCH(QString, start);

    // The book of day 1 starts a day later, so the member's branded lesson at 11:30 is "now".
    QVERIFY(setClock(QDateTime(today.addDays(errorCode == QLatin1String("2") ? -1 : 0), QTime(9, 0))));
    // Moves to the row's time without building the book again. For code 2 the book was built on
    // the day before, so its day 1 is today; for the 08:31 rows the clock goes back from 09:00.
    QVERIFY(setClock(QDateTime(today, clock), true));
    const QByteArray query = "clientSn=30006&webSite=mestrel&contractId=" + enc(contract);
    const QJsonObject r = get(nowPath, query).json();
    QCOMPARE(r[QStringLiteral("ErrorCode")].toString(), errorCode);
    QCOMPARE(r[QStringLiteral("IsSuccess")].toBool(), errorCode == QLatin1String("0"));
    // The answer spells the start without seconds, while the plan checked below lists the same
    // lesson with ":00" at the end.
    QCOMPARE(r[QStringLiteral("StartTime")].toString(), start.isEmpty() ? QString() : startText(0, start));
    if (errorCode == QLatin1String("0")) {
        QVERIFY(!itemAt(planOf(zoe, 0), startText(0, start + QStringLiteral(":00"))).isEmpty());
        // The same request again meets the lesson just booked, so it is refused with code 2.
        QCOMPARE(get(nowPath, query).json()[QStringLiteral("ErrorCode")].toString(), QStringLiteral("2"));
    }
}

// Checks the schedule of short sessions and the details behind its start times: how many sessions,
// which types, and whose booking is marked.
void TestLessonsApi::shortSessionSchedule()
{
    QVERIFY(setClock(QDateTime(today, QTime(9, 5))));
    const QJsonArray list = jsonArray(get(schedulePath, "rnd=1000"));
    // At 09:05 the list holds the start on the air (09:00), eight more of today and three of
    // tomorrow. Entries 0 to 8 therefore have Range "0" and entries 9 to 11 Range "1", which the
    // loop below checks.
    QCOMPARE(list.size(), 1 + 8 + 3);
    QCOMPARE(list.at(0)[QStringLiteral("SessionTime")].toString(), startText(0, QStringLiteral("09:00")));
    QCOMPARE(list.at(0)[QStringLiteral("IsLive")].toBool(), true);
    QCOMPARE(list.at(1)[QStringLiteral("SessionTime")].toString(), startText(0, QStringLiteral("09:30")));
    QCOMPARE(list.at(1)[QStringLiteral("IsLive")].toBool(), false);
    for (qsizetype i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i)[QStringLiteral("Range")].toString(), QLatin1String(i >= 9 ? "1" : "0"));
    QCOMPARE(list.at(9)[QStringLiteral("SessionTime")].toString(), startText(1, QStringLiteral("08:00")));

    // Details: five, four and two sessions in turn; the member's own booking marked.
    const QList<QPair<QString, int>> counts{{"09:00", 5}, {"09:30", 4}, {"10:00", 2}};
    // left(2) and mid(3) cut "09:30" into "09" and "30" around the colon, for a path that ends in
    // "2026-12-21/09/30".
    for (const auto &c : counts) {
        const QString path =
            infoPath + today.toString(QStringLiteral("yyyy-MM-dd/")) + c.first.left(2) + '/' + c.first.mid(3);
        const QJsonArray sessions = jsonArray(get(path, credentials(dan, "email,password,webSite")));
        QCOMPARE(sessions.size(), c.second);
        // The first session of a start is of type 98 and the second of type 97, at each of the
        // three times.
        const QJsonObject s = sessions.at(1).toObject();
        QCOMPARE(s[QStringLiteral("SessionType")].toInt(), 97);
        QCOMPARE(sessions.at(0)[QStringLiteral("SessionType")].toInt(), 98);
        for (const char *k : {"Topic", "Intro", "Category", "Level", "Consultant", "SpecialId"})
            QVERIFY2(!s[QLatin1String(k)].toString().isEmpty(), k);
        QVERIFY(s[QStringLiteral("MaterialImage")].toString().startsWith(QStringLiteral("http://") +
                                                                         m_service.host()));
    }
    const QString tomorrow = infoPath + today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + "/09/00";
    const QJsonArray own = jsonArray(get(tomorrow, credentials(dan, "email,password,webSite")));
    // The member's own short session of day 1 is the first of the 09:00 start; studyPlan lists it
    // as type 98.
    QCOMPARE(own.at(0)[QStringLiteral("HasBooked")].toBool(), true);
    QCOMPARE(own.at(1)[QStringLiteral("HasBooked")].toBool(), false);
    // Off the half-hour grid, or a wrong password: no sessions.
    QCOMPARE(jsonArray(get(infoPath + today.toString(QStringLiteral("yyyy-MM-dd")) + "/09/15",
                           credentials(dan, "email,password,webSite")))
                 .size(),
             0);
    // A wrong password gives an empty list here, not an error status.
    QCOMPARE(jsonArray(get(tomorrow, "email=" + enc(dan) + "&password=wrong&webSite=mestrel")).size(), 0);
    // The details may come as a form.
    const RawAnswer form =
        rawRequest(m_service.port(), "POST", tomorrow.toUtf8(), credentials(dan, "email,password,webSite"),
                   "application/x-www-form-urlencoded");
    // The same path asked by POST gives the five sessions of a 09:00 start, so the form fields
    // were read as the query would be.
    QCOMPARE(jsonArray(form).size(), 5);
}

// Books a short session, checks the places where it shows, then goes through the refusals. Later
// steps need the booking made first.
void TestLessonsApi::shortSessionBooking()
{
    QVERIFY(setClock(QDateTime(today, QTime(9, 5))));
    const QString slot = infoPath + today.toString(QStringLiteral("yyyy-MM-dd")) + "/09/30";
    // The second session of 09:30, of type 97. Its SpecialId is what the booking sends as lobbysn.
    const QString id = jsonArray(get(slot, credentials(dan, "email,password,webSite")))
                           .at(1)[QStringLiteral("SpecialId")]
                           .toString();
    const QByteArray fields = credentials(dan, "email,password,webSite") + "&lobbysn=" + id.toUtf8();
    const RawAnswer booked = rawRequest(m_service.port(), "POST", shortReservePath.toUtf8(), fields,
                                        "application/x-www-form-urlencoded");
    QCOMPARE(booked.json()[QStringLiteral("IsSuccess")].toBool(), true);
    // One point is taken: 10 before, 9 after.
    QCOMPARE(state(QStringLiteral("30004"))[QStringLiteral("points")].toInt(), 9);
    QCOMPARE(jsonArray(get(slot, credentials(dan, "email,password,webSite")))
                 .at(1)[QStringLiteral("HasBooked")]
                 .toBool(),
             true);
    const QJsonObject row = itemAt(planOf(dan, 0), startText(0, QStringLiteral("09:30")));
    QCOMPARE(row[QStringLiteral("SessionType")].toInt(), 97);
    // A short session cannot be cancelled. The plan says so with CanCancel false, and the cancel
    // request sent next is refused as well.
    QCOMPARE(row[QStringLiteral("CanCancel")].toBool(), false);
    QVERIFY(QString::fromUtf8(
                get(cancelPath, "c=30004&sn=" + row[QStringLiteral("AttendSn")].toString().toUtf8() +
                                    "&date=" + enc(today.toString(QStringLiteral("yyyy/MM/dd"))) +
                                    "&time=9&type=97")
                    .body)
                .contains(QStringLiteral("不能取消")));

    // Books by GET this time. Returns an empty text on success, so a comparison with a refusal
    // also fails if the booking goes through.
    auto message = [&](const QByteArray &query) {
        const QJsonObject r = get(shortReservePath, query).json();
        return r[QStringLiteral("IsSuccess")].toBool() ? QString() : r[QStringLiteral("Message")].toString();
    };
    QCOMPARE(message(fields), QStringLiteral("This session already booked."));
    // Another session of the same 09:30 start, which collides with the one already booked.
    const QString other = jsonArray(get(slot, credentials(dan, "email,password,webSite")))
                              .at(2)[QStringLiteral("SpecialId")]
                              .toString();
    QVERIFY(message(credentials(dan, "email,password,webSite") + "&lobbysn=" + other.toUtf8())
                .contains(QStringLiteral("another session")));
    // This member's contract has no live broadcasts, so the session is refused whatever its time.
    QVERIFY(message(credentials(amy, "email,password,webSite") + "&lobbysn=" + id.toUtf8())
                .contains(QStringLiteral("no live broadcasts")));
    // The ten-minute broadcast of 09:00 ended at 09:10.
    QVERIFY(setClock(QDateTime(today, QTime(9, 10)), true));
    // Month and day in front of "09000" give 122109000, a session of today's 09:00 start. The
    // number 123456789 further down has the same length but belongs to no session.
    const QString ended = today.toString(QStringLiteral("MMdd")) + QStringLiteral("09000");
    QCOMPARE(message(credentials(dan, "email,password,webSite") + "&lobbysn=" + ended.toUtf8()),
             QStringLiteral("This session has ended."));
    QCOMPARE(message(credentials(dan, "email,password,webSite") + "&lobbysn=123456789"),
             QStringLiteral("There is no such session."));

    // Watching: the session record for the session page.
    const QJsonObject check = get(checkPath, fields).json();
    // The clock stands at 09:10 and the booked session starts at 09:30, so the member may watch it
    // before it has begun.
    QCOMPARE(check[QStringLiteral("result")][QStringLiteral("canView")].toBool(), true);
    QCOMPARE(check[QStringLiteral("hasBooked")].toBool(), true);
    QCOMPARE(check[QStringLiteral("is10MinutesLobby")].toBool(), true);
    QVERIFY(!check[QStringLiteral("classInfo")][QStringLiteral("materialTitle")].toString().isEmpty());
}

// The ten-minute broadcast decides how long a start counts as live: 09:09:59 is still live, 09:10
// is not, although a twenty-minute broadcast of the same start goes on.
void TestLessonsApi::liveOnTheScheduleCanBeWatched_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("live");
    QTest::newRow("at the start") << QTime(9, 0) << true;
    QTest::newRow("five minutes in") << QTime(9, 5) << true;
    QTest::newRow("the last minute of the ten") << QTime(9, 9, 59) << true;
    QTest::newRow("ten minutes in") << QTime(9, 10) << false;
    QTest::newRow("fifteen minutes in") << QTime(9, 15) << false;
    QTest::newRow("nineteen minutes in") << QTime(9, 19) << false;
    QTest::newRow("twenty-five minutes in") << QTime(9, 25) << false;
}

// Every broadcast of a start that the schedule lists as on the air can be watched: its check names
// the broadcast's room.
void TestLessonsApi::liveOnTheScheduleCanBeWatched()
{
    QFETCH(QTime, now);
    QFETCH(bool, live);
    QVERIFY(setClock(QDateTime(today, now)));
    const QJsonArray list = jsonArray(get(schedulePath, "rnd=7"));
    QVERIFY(!list.isEmpty());
    const QJsonObject first = list.at(0).toObject();
    // With the clock between 09:00 and 09:25 the first entry is the 09:00 start while it is live,
    // and a later one afterwards.
    QCOMPARE(first[QStringLiteral("IsLive")].toBool(), live);
    if (!live) {
        // Once 09:00 is no longer live it must be off the list, so the first entry has to lie in
        // the future.
        QVERIFY(QDateTime::fromString(first[QStringLiteral("SessionTime")].toString(), "yyyy/MM/dd HH:mm") >
                QDateTime(today, now));
        return;
    }
    // Takes what follows the blank: "2026/12/21 09:00" gives "09:00".
    const QString slot = first[QStringLiteral("SessionTime")].toString().section(QLatin1Char(' '), 1);
    QCOMPARE(slot, QStringLiteral("09:00"));
    const QString details =
        infoPath + today.toString(QStringLiteral("yyyy-MM-dd/")) + slot.left(2) + '/' + slot.mid(3);
    const QJsonArray sessions = jsonArray(get(details, credentials(dan, "email,password,webSite")));
    // Makes sure that the loop has sessions to check; with an empty list it would pass without
    // testing a single one.
    QVERIFY(sessions.size() > 1);
    for (const QJsonValue &s : sessions) {
        const QByteArray fields = credentials(dan, "email,password,webSite") +
                                  "&lobbysn=" + s[QStringLiteral("SpecialId")].toString().toUtf8();
        const QJsonObject check = rawRequest(m_service.port(), "POST", checkPath.toUtf8(), fields,
                                             "application/x-www-form-urlencoded")
                                      .json();
        // A room number in the answer is what lets a client enter, so each broadcast of the live
        // start has to have one.
        QVERIFY2(!check[QStringLiteral("classInfo")][QStringLiteral("sessionRoomId")].toString().isEmpty(),
                 qPrintable(s[QStringLiteral("SpecialId")].toString()));
    }
}

// canView and the room answer different questions. With the right password canView is true even
// when the broadcast has ended or not begun; the room is named only while it is on the air.
void TestLessonsApi::watchingHandsOutTheBroadcastRoom_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("canView");
    QTest::addColumn<QString>("roomType"); // "" when the reply names no room
    QTest::newRow("ten minutes, on the air, unbooked") << dan << true << QTime(9, 5) << "09:00" << 0 << true << "24";
    // At 09:15 the ten-minute broadcast of this start is over, but the second one runs for twenty
    // minutes and still has a room.
    QTest::newRow("twenty minutes, on the air") << dan << true << QTime(9, 15) << "09:00" << 1 << true << "26";
    QTest::newRow("a member without broadcasts watches too")
        << amy << true << QTime(9, 5) << "09:00" << 0 << true << "24";
    QTest::newRow("ten minutes, ended") << dan << true << QTime(9, 10) << "09:00" << 0 << true << "";
    QTest::newRow("not begun") << dan << true << QTime(9, 5) << "09:30" << 0 << true << "";
    QTest::newRow("wrong password") << dan << false << QTime(9, 5) << "09:00" << 0 << false << "";
}

// The check of a broadcast on the air names a room of the classroom, the way an enter-session
// reply names a lesson's: its class login answers the broadcast's record for the member, and its
// media room takes the member's connect with the broadcast's consultant there, publishing.
void TestLessonsApi::watchingHandsOutTheBroadcastRoom()
{
    QFETCH(QString, account);
    QFETCH(bool, rightPassword);
    QFETCH(QTime, now);
    QFETCH(QString, slot);
    QFETCH(int, index);
    QFETCH(bool, canView);
    QFETCH(QString, roomType);
    QVERIFY(setClock(QDateTime(today, now)));
    const QString details = infoPath + today.toString(QStringLiteral("yyyy-MM-dd/")) + slot.left(2) + '/' + slot.mid(3);
    // The details are always fetched as dan, whichever account the row tests, so that the session
    // number is right even for the wrong password.
    const QJsonObject info = jsonArray(get(details, credentials(dan, "email,password,webSite"))).at(index).toObject();
    const QByteArray password = enc(rightPassword ? LocalService::fixturePassword(account) : QStringLiteral("wrong"));
    const QByteArray fields = "email=" + enc(account) + "&password=" + password +
                              "&webSite=mestrel&lobbysn=" + info[QStringLiteral("SpecialId")].toString().toUtf8();
    const QJsonObject check =
        rawRequest(m_service.port(), "POST", checkPath.toUtf8(), fields, "application/x-www-form-urlencoded").json();
    const QJsonObject result = check[QStringLiteral("result")].toObject();
    QCOMPARE(result[QStringLiteral("canView")].toBool(), canView);
    const QJsonObject entry = result[QStringLiteral("classInfo")].toObject();
    // The answer carries the class entry twice, inside result and beside it, and the two must be
    // equal. Without an entry both read as empty objects.
    QCOMPARE(entry, check[QStringLiteral("classInfo")].toObject());
    if (roomType.isEmpty()) {
        // Off the air, or with a wrong password, none of the three values needed to enter may be
        // given out.
        for (const char *k : {"sessionSn", "sessionRoomId", "randStr"})
            QVERIFY2(!entry.contains(QLatin1String(k)), k);
        return;
    }
    // Watching does not book: the session stays unbooked after the check.
    QCOMPARE(result[QStringLiteral("hasBooked")].toBool(), false);
    const QString clientSn = account == dan ? QStringLiteral("30004") : QStringLiteral("30001");
    QCOMPARE(entry[QStringLiteral("clientSn")].toString(), clientSn);
    const QString sessionSn = entry[QStringLiteral("sessionSn")].toString();
    const QString room = entry[QStringLiteral("sessionRoomId")].toString();
    QVERIFY(!sessionSn.isEmpty() && !room.isEmpty());

    // The class login of that entry: the broadcast's room type and start, the member's name.
    const QJsonObject record =
        get(QStringLiteral("/kavantweb/login.do"),
            encodedQuery({{"action", "kavantLogin"},
                          {"session_sn", sessionSn},
                          {"user_sn", clientSn},
                          {"session_room_id", room},
                          {"session_room_rand_str", entry[QStringLiteral("randStr")].toString()},
                          {"class_type", QString::number(entry[QStringLiteral("classType")].toInt())},
                          {"comp_status", entry[QStringLiteral("compStatus")].toString()}}))
            .json();
    // Status "0" means that the class login accepted the values from the check. A changed room,
    // session or random string would not be the entry that was handed out.
    QCOMPARE(record[QStringLiteral("status")].toString(), QStringLiteral("0"));
    QCOMPARE(record[QStringLiteral("roomType")].toString(), roomType);
    // This record writes the start with dashes throughout: 09:00 today becomes
    // "2026-12-21-09-00-00".
    QCOMPARE(record[QStringLiteral("sessionStartTime")].toString(),
             today.toString(QStringLiteral("yyyy-MM-dd-")) + slot.left(2) + '-' + slot.mid(3) + "-00");
    const QString name = account == dan ? QStringLiteral("Dan") : QStringLiteral("Amy");
    QCOMPARE(record[QStringLiteral("ename")].toString(), name);

    // The media room: the member gets in and finds the broadcast's consultant, who publishes.
    MediaClient member;
    // The media room knows a member as name and client number joined by '~', such as "Dan~30004".
    // The room number and type are then set to the values from the check and the row.
    rtmp::AmfMembers connect = classConnectRecord(sessionSn, name + '~' + clientSn);
    setMember(&connect, QStringLiteral("sessionRoomId"), rtmp::AmfValue(room));
    setMember(&connect, QStringLiteral("roomType"), rtmp::AmfValue::integer(roomType.toInt()));
    // The last part of the address is the room and the session number joined by an underscore,
    // both from the check's answer.
    member.open(QStringLiteral("rtmp://") + m_service.mediaHost() + "/kavant/" + room + '_' + sessionSn,
                {rtmp::AmfValue::object(connect)});
    QCOMPARE(member.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    // The shared object users_so lists who is in the room, one property for each user.
    JoinedObject users(QStringLiteral("users_so"));
    QVERIFY(users.so.connectTo(&member.nc));
    const QString consultant = info[QStringLiteral("Consultant")].toString();
    // Finds the consultant's property by name. The '~' belongs to the search, so that a name which
    // merely begins alike does not match. Gives an empty text as long as the consultant is not
    // there.
    const auto host = [&] {
        for (const QString &slotName : users.so.propertyNames()) {
            if (slotName.startsWith(consultant + '~'))
                return slotName;
        }
        return QString();
    };
    // The shared object fills after the connect, so the test keeps asking for up to 10 seconds
    // while Qt handles events.
    QTRY_VERIFY_WITH_TIMEOUT(!host().isEmpty(), 10000);
    QCOMPARE(users.so.property(host()).member(u"role").toString(), QStringLiteral("coordinator"));
    // True once the service itself publishes a stream under the consultant's name and has sent at
    // least one video frame. A stream that is only announced does not count.
    const auto published = [&] {
        const QJsonArray streams = get(QStringLiteral("/_test/media/streams"), {}).json()["streams"].toArray();
        for (const QJsonValue &st : streams) {
            if (st[QStringLiteral("name")].toString() == host() &&
                st[QStringLiteral("source")].toString() == QLatin1String("server") &&
                st[QStringLiteral("videoFrames")].toInteger() > 0)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(published(), 10000);
    // Leaves the room, so that this member is not still in it when the next row starts.
    member.nc.close();
}

// Reads the past classes of one member month by month, counts them by kind and asks for the
// address of each recording.
void TestLessonsApi::classReview()
{
    const QJsonArray months =
        get(reviewPath + QStringLiteral("GetAttendClassDateList"), "ClientSn=30001&BrandId=2")
            .json()[QStringLiteral("ClassDateList")]
            .toArray();
    // The newest month comes first, written "yyyy/MM".
    QCOMPARE(months, (QJsonArray{QStringLiteral("2026/12"), QStringLiteral("2026/11")}));
    QJsonArray classes;
    // Each range runs from the first second of a month to its last, so no class is missed between
    // the two or counted twice.
    const QList<QPair<QByteArray, QByteArray>> bounds{{"2026/12/01 00:00:00", "2026/12/31 23:59:59"},
                                                      {"2026/11/01 00:00:00", "2026/11/30 23:59:59"}};
    for (const auto &b : bounds) {
        const RawAnswer a = get(reviewPath + QStringLiteral("GetVideoRecord"),
                                "ClientSn=30001&BrandId=2&startDate=" + enc(QString::fromUtf8(b.first)) +
                                    "&endDate=" + enc(QString::fromUtf8(b.second)));
        QCOMPARE(a.status, 200);
        for (const QJsonValue &v : a.json()[QStringLiteral("VideoInfo")].toArray())
            classes.append(v);
    }
    QCOMPARE(classes.size(), 16);
    // Counted over both months and compared at the end: 16 classes, of which 15 have begun, 11
    // have a recording, 1 has IsJoinNet set and 1 has ClassStatus 2.
    int started = 0, recorded = 0, joinNet = 0, missed = 0;
    const qint64 nowS = startClock.toSecsSinceEpoch();
    for (const QJsonValue &v : classes) {
        const QString date = v[QStringLiteral("ClassAtendDate")].toString();
        QVERIFY2(date.startsWith(QStringLiteral("/Date(")) && date.endsWith(QStringLiteral(")/")),
                 qPrintable(date));
        // Takes the milliseconds out of "/Date(...)/". An offset such as "+0800" may follow and is
        // left aside, because the number already counts from a fixed moment in UTC.
        const qint64 dayMs = QRegularExpression(QStringLiteral("^/Date\\((\\d+)([+-]\\d{4})?\\)/$"))
                                 .match(date)
                                 .captured(1)
                                 .toLongLong();
        // The date carries the day alone, at local midnight; the time of day comes separately in
        // ClassStartTime.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(dayMs).time(), QTime(0, 0));
        const QTime t =
            QTime::fromString(v[QStringLiteral("ClassStartTime")].toString(), QStringLiteral("HH:mm"));
        // Adds the time of day to the day in seconds and compares with the clock. For 09:30 that
        // is 34200 seconds after midnight. The comparison gives 0 or 1, which is added to the
        // count.
        started += dayMs / 1000 + t.msecsSinceStartOfDay() / 1000 < nowS;
        const QJsonValue fileSn = v[QStringLiteral("FileSn")];
        // Goes through a variant and text so that FileSn may come as a number or as a string. 0 or
        // nothing at all means that there is no recording.
        const bool hasRecording = fileSn.toVariant().toString().toInt() != 0;
        recorded += hasRecording;
        joinNet += v[QStringLiteral("IsJoinNet")].toBool();
        missed += v[QStringLiteral("ClassStatus")].toInt() == 2;
        if (!hasRecording)
            continue;
        // The field is spelt mateialSn in the request and MateialSn in the answer; the names have
        // to stay as they are.
        const QByteArray query =
            "ClientSn=30001&SessionSn=" + QByteArray::number(v[QStringLiteral("SessionSn")].toInt()) +
            "&mateialSn=" + enc(v[QStringLiteral("MateialSn")].toString()) +
            "&fileSn=" + QByteArray::number(fileSn.toInt()) + "&VideoBrand=2";
        const QUrl url(get(reviewPath + QStringLiteral("ViewVideo"), query)
                           .json()[QStringLiteral("RecordingUrl")]
                           .toString());
        // The recording's file name has five parts joined by underscores, the last being the
        // session number, which ties the address to the class asked for.
        const QString name = QUrlQuery(url).queryItemValue(QStringLiteral("file_name"));
        QCOMPARE(name.split(QLatin1Char('_')).size(), 5);
        QCOMPARE(name.split(QLatin1Char('_')).at(4), QString::number(v[QStringLiteral("SessionSn")].toInt()));
    }
    QCOMPARE(started, 15);
    QCOMPARE(recorded, 11);
    QCOMPARE(joinNet, 1);
    QCOMPARE(missed, 1);
    // No recording, no address.
    QVERIFY(get(reviewPath + QStringLiteral("ViewVideo"),
                "ClientSn=30001&SessionSn=5001&mateialSn=M10004&fileSn=0&VideoBrand=2")
                .json()
                .isEmpty());
    // The fixture file itself is not served.
    QCOMPARE(get(QStringLiteral("/fixtures/lessons.json"), {}).status, 404);
    // A member without past classes gets an empty list of months.
    QCOMPARE(get(reviewPath + QStringLiteral("GetAttendClassDateList"), "ClientSn=30004&BrandId=2")
                 .json()[QStringLiteral("ClassDateList")]
                 .toArray()
                 .size(),
             0);
}

// The first month listed holds the class that began last (fileSn 9001), also when the class
// not begun yet falls in the next month or the last one begun in the month before.
void TestLessonsApi::reviewMonthsAroundAMonthsEnd_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("firstMonth");
    // The book is built around the row's time, so the classes move with the clock. The rows place
    // that time in the middle of a month, at its end and just after its start.
    QTest::newRow("mid-month") << startClock << "2026/12";
    QTest::newRow("a month's last evening") << QDateTime(QDate(2026, 12, 31), QTime(23, 0)) << "2026/12";
    QTest::newRow("a month's first hour") << QDateTime(QDate(2027, 1, 1), QTime(0, 20)) << "2026/12";
}

void TestLessonsApi::reviewMonthsAroundAMonthsEnd()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, firstMonth);
    QVERIFY(setClock(now));
    const QJsonArray months =
        get(reviewPath + QStringLiteral("GetAttendClassDateList"), "ClientSn=30001&BrandId=2")
            .json()[QStringLiteral("ClassDateList")]
            .toArray();
    // first() needs at least one entry, so the empty list is ruled out beforehand.
    QVERIFY(!months.isEmpty());
    QCOMPARE(months.first().toString(), firstMonth);
    // The month has no day, so "/01" is added to make a date of it: "2026/12/01".
    const QDate first = QDate::fromString(firstMonth + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
    // The last day is found by going one month on and one day back, from 1 December to 1 January
    // to 31 December, which works for months of any length.
    const QByteArray bounds =
        "&startDate=" + enc(first.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00")) +
        "&endDate=" +
        enc(first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 23:59:59"));
    // Turns true if any class of the month has file number 9001, wherever it stands in the list.
    bool latest = false;
    for (const QJsonValue &v : get(reviewPath + QStringLiteral("GetVideoRecord"), "ClientSn=30001&BrandId=2" + bounds)
                                   .json()[QStringLiteral("VideoInfo")]
                                   .toArray())
        latest = latest || v[QStringLiteral("FileSn")].toInt() == 9001;
    QVERIFY(latest);
}

// The pages of the row names hold 50 videos. The service does not split its answer: a category
// with 120 videos sends them all at once, and these counts give a client a list just at, just over
// and well over a page.
void TestLessonsApi::library_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("videos");

    QTest::newRow("one page and one more") << 1 << 51;
    QTest::newRow("three pages") << 3 << 120;
    QTest::newRow("none") << 4 << 0;
    QTest::newRow("exactly one page") << 16 << 50;
    QTest::newRow("last category") << 20 << 1;
}

// Asks for a category in each language and by a second path, then looks at the fields and the
// pictures.
void TestLessonsApi::library()
{
    QFETCH(int, category);
    QFETCH(int, videos);

    // The number of videos must not depend on the language asked for.
    for (const char *lcid : {"2052", "1033", "1028"}) {
        const RawAnswer a = get(libraryPath, "category=" + QByteArray::number(category) + "&lcid=" + lcid);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json()[QStringLiteral("videos")].toArray().size(), videos);
    }
    // The older-looking path has to give the same number of videos as libraryPath.
    const QJsonArray list = get(QStringLiteral("/aspx/videoapi/services/list.ashx"),
                                "category=" + QByteArray::number(category) + "&lcid=1028")
                                .json()[QStringLiteral("videos")]
                                .toArray();
    QCOMPARE(list.size(), videos);
    for (const QJsonValue &v : list) {
        for (const char *k : {"thumbnail", "title", "consultName", "intro", "filename"})
            QVERIFY2(!v[QLatin1String(k)].toString().isEmpty(), k);
        // The same five parts joined by underscores as in the recording names of classReview.
        QCOMPARE(v[QStringLiteral("filename")].toString().split(QLatin1Char('_')).size(), 5);
    }
    // An empty category is valid, but has no first picture to fetch.
    if (videos == 0)
        return;
    const QUrl thumb(list.at(0)[QStringLiteral("thumbnail")].toString());
    QCOMPARE(thumb.host() + QLatin1Char(':') + QString::number(thumb.port()), m_service.host());
    const RawAnswer image = get(thumb.path(), {});
    QCOMPARE(image.contentType, QByteArray("image/png"));
    QVERIFY(image.body.startsWith("\x89PNG"));
    if (category == 3) // one picture of another host, which a client must not fetch
        QCOMPARE(QUrl(list.at(1)[QStringLiteral("thumbnail")].toString()).host(),
                 QStringLiteral("pictures.elsewhere.invalid"));
}

// Tells two empty answers apart: -1 for a body without text, 0 for a list without words. A
// material the service does not know gives the empty list.
void TestLessonsApi::vocabulary_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("wordCount");
    QTest::addColumn<int>("words"); // -1: no text at all

    QTest::newRow("eight words") << "M10234"
                                 << "100" << 8;
    // The material has eight words; wordCount 3 cuts the list to three.
    QTest::newRow("fewer asked") << "M10234"
                                 << "3" << 3;
    QTest::newRow("sparse words, other hosts") << "M20411"
                                               << "100" << 5;
    QTest::newRow("no text") << "M40002"
                             << "100" << -1;
    QTest::newRow("empty list") << "M50006"
                                << "100" << 0;
    QTest::newRow("unknown material") << "M99999"
                                      << "100" << 0;
}

// Checks the number of words, then fetches the sounds that this service hosts.
void TestLessonsApi::vocabulary()
{
    QFETCH(QString, material);
    QFETCH(QString, wordCount);
    QFETCH(int, words);

    const RawAnswer a =
        get(vocabPath, "materialSn=" + material.toUtf8() + "&clientSn=30001&wordCount=" + wordCount.toUtf8() +
                           "&scope=7&language=" + enc(QStringLiteral("zh-CN")) + "&brandId=2");
    QCOMPARE(a.status, 200);
    if (words < 0) {
        QCOMPARE(a.body, QByteArray());
        return;
    }
    const QJsonArray list = jsonArray(a);
    QCOMPARE(list.size(), words);
    int served = 0;
    for (const QJsonValue &w : list) {
        QVERIFY(!w[QStringLiteral("name")].toString().isEmpty());
        const QUrl mp3(w[QStringLiteral("mp3")].toString());
        // Sounds on other hosts must not be fetched by a test, and slow.mp3 is left out as well.
        // Neither adds to served.
        if (mp3.host() + QLatin1Char(':') + QString::number(mp3.port()) != m_service.host() ||
            mp3.path().endsWith(QLatin1String("slow.mp3")))
            continue;
        const RawAnswer sound = get(mp3.path(), {});
        QCOMPARE(sound.status, 200);
        QCOMPARE(sound.contentType, QByteArray("audio/mpeg"));
        // An MP3 file begins with an ID3 tag or with a frame, whose first byte is 0xFF. The size
        // is tested first, so at(0) is never read from an empty body; the cast is needed because
        // char may be signed and would then give -1.
        QVERIFY2(sound.body.size() > 1000 &&
                     (sound.body.startsWith("ID3") || uchar(sound.body.at(0)) == 0xFF),
                 qPrintable(mp3.path()));
        ++served;
    }
    // For this material every word has a sound on this service, so none was skipped. Both of its
    // rows return at least three words, enough for the two read here.
    if (material == QLatin1String("M10234")) {
        QCOMPARE(served, words);
        const QJsonObject first = list.at(0).toObject();
        // The first word has one definition and two example sentences, the second two definitions
        // and no sentence, so a client meets both uneven cases.
        QCOMPARE(first[QStringLiteral("define")].toArray().size(), 1);
        QCOMPARE(first[QStringLiteral("sentence")].toArray().size(), 2);
        QCOMPARE(list.at(1)[QStringLiteral("define")].toArray().size(), 2);
        QCOMPARE(list.at(1)[QStringLiteral("sentence")].toArray().size(), 0);
    }
}

// Each row sends a query with one mistake, and reason is a piece of the answer that names it.
// Where a row starts from a good query, the rest has to stay valid, or the service may refuse it
// for another cause.
void TestLessonsApi::fieldsAreChecked_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("reason");

    const QByteArray date = searchDate(1);
    const QByteArray creds = credentials(amy);
    QTest::newRow("slots: fields out of order")
        << normalPath << "SearchDate=" + date + "&SessionType=07&" + creds << "out of order";
    // The slashes are encoded correctly, so what is refused is the form of the date and not the
    // encoding.
    QTest::newRow("slots: date form")
        << normalPath << "SessionType=07&SearchDate=2026%2F12%2F22&" + creds << "SearchDate";
    QTest::newRow("slots: raw @ in the name")
        << normalPath
        << "SessionType=07&SearchDate=" + date + "&Email=amy.normal@lumora.test&Password=x&WebSite=mestrel"
        << "not percent-encoded";
    QTest::newRow("slots: unknown site")
        << normalPath
        << "SessionType=07&SearchDate=" + date + "&" + QByteArray(creds).replace("mestrel", "other")
        << "WebSite";
    QTest::newRow("specials: session type")
        << specialPath << "SessionType=98&SearchDate=" + date + '&' + creds << "SessionType";
    QTest::newRow("plan: missing password")
        << planPath << "SearchDate=" + date + "&Email=" + enc(amy) + "&WebSite=mestrel"
        << "missing field 'Password'";
    // 1000 is still accepted, as shortSessionSchedule sends it, and 1001 is the first value too
    // high.
    QTest::newRow("schedule: rnd above 1000") << schedulePath << QByteArray("rnd=1001") << "rnd";
    // The hour is "9" where the path needs two digits, "09".
    QTest::newRow("details: path") << infoPath + "2026-12-22/9/00"
                                   << credentials(amy, "email,password,webSite") << "yyyy-MM-dd/HH/mm";
    QTest::newRow("book: lobbysn not digits")
        << shortReservePath << credentials(amy, "email,password,webSite") + "&lobbysn=12a"
        << "lobbysn";
    // Field names are checked to the letter: a capital S is reported as a wrong spelling, though
    // the code itself is well formed.
    QTest::newRow("code: spelt S") << fromApiPath << QByteArray("c=30001&S=072026122210") << "spelt";
    QTest::newRow("cancel: raw slashes")
        << cancelPath << QByteArray("c=30001&sn=700001&date=2026/12/22&time=10&type=7")
        << "not percent-encoded";
    // Hours end at 23. The date is encoded, so only the hour is wrong.
    QTest::newRow("cancel: hour 24") << cancelPath
                                     << "c=30001&sn=700001&date=" + enc("2026/12/22") + "&time=24&type=7"
                                     << "time";
    QTest::newRow("branded now: order")
        << nowPath << QByteArray("webSite=mestrel&clientSn=30006&contractId=Z-30006") << "out of order";
    QTest::newRow("review: raw blank and colons")
        << reviewPath + "GetVideoRecord"
        << QByteArray("ClientSn=30001&BrandId=2&startDate=2026/12/01%2000:00:00&endDate=x")
        << "not percent-encoded";
    QTest::newRow("review: brand") << reviewPath + "GetAttendClassDateList"
                                   << QByteArray("ClientSn=30001&BrandId=1") << "BrandId";
    // Category 20 is the last that library asks for with success; 21 is past the end.
    QTest::newRow("library: category 21") << libraryPath << QByteArray("category=21&lcid=2052") << "category";
    QTest::newRow("library: lcid") << libraryPath << QByteArray("category=1&lcid=1031") << "lcid";
    QTest::newRow("vocabulary: extra field")
        << vocabPath
        << QByteArray("materialSn=M10234&clientSn=30001&wordCount=100&scope=7&language=en&brandId=2&x=1")
        << "unexpected field";
}

// Sends the query, expects a 400 that names the mistake, and checks what the service noted about
// the request.
void TestLessonsApi::fieldsAreChecked()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    QFETCH(QString, reason);

    // Forgets earlier requests, so that the count of 1 below covers this one alone.
    QVERIFY(m_service.resetReceivedRequests());
    // Puts path and query together by hand, because the mistakes in the query have to reach the
    // service unchanged.
    const RawAnswer a = rawRequest(m_service.port(), "GET", path.toUtf8() + '?' + query);
    QCOMPARE(a.status, 400);
    QVERIFY2(a.body.contains(reason.toUtf8()), a.body.constData());
    const QString password = LocalService::fixturePassword(amy);
    // The answer must not repeat the password, neither plain nor percent-encoded, also when the
    // query that failed contained it.
    QVERIFY(!a.body.contains(password.toUtf8()) && !a.body.contains(enc(password)));
    const QJsonArray received = m_service.receivedRequests(1);
    QCOMPARE(received.size(), 1);
    // The request is recorded under its path without the query, together with the status it was
    // given.
    QCOMPARE(received.at(0)[QStringLiteral("path")].toString(), path);
    QCOMPARE(received.at(0)[QStringLiteral("status")].toInt(), 400);
}

// Runs a service of its own, sends passwords to each kind of page that takes them, and then
// searches the log for them.
void TestLessonsApi::noPasswordInTheLog()
{
#ifndef LUMORA_SERVICE_EXE
    // Without the service program there is no log to read, so the test is reported as skipped and
    // not as passed.
    QSKIP("built without the local service");
#else
    LoggedService service;
    const quint16 port = service.start();
    // Port 0 means that the service did not come up; the line it printed is shown instead.
    QVERIFY2(port != 0, qPrintable(service.readyLine()));

    // The clock of this service is not set, so the real day is used and the lists are asked for a
    // day the service can answer.
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList passwords;
    // liWei is among them to cover an account that changes when encoded. The three cover both
    // spellings of the credential fields, as lists and short sessions use different ones.
    for (const QString &account : {amy, liWei, dan}) {
        passwords.append(LocalService::fixturePassword(account));
        const QByteArray creds = credentials(account);
        const QByteArray shortCreds = credentials(account, "email,password,webSite");
        QCOMPARE(rawGet(port, normalPath, "SessionType=07&SearchDate=" + date.toUtf8() + '&' + creds).status,
                 200);
        QCOMPARE(rawGet(port, specialPath, "SessionType=99&SearchDate=" + date.toUtf8() + '&' + creds).status,
                 200);
        QCOMPARE(rawGet(port, planPath, "SearchDate=" + date.toUtf8() + '&' + creds).status, 200);
        QCOMPARE(rawGet(port, infoPath + date + "/10/00", shortCreds).status, 200);
        // The session number does not exist, but the request is well formed. Such a refusal comes
        // as JSON with status 200; only a malformed request gets 400.
        QCOMPARE(rawGet(port, shortReservePath, shortCreds + "&lobbysn=123456789").status, 200);
        QCOMPARE(rawRequest(port, "POST", checkPath.toUtf8(), shortCreds + "&lobbysn=123456789",
                            "application/x-www-form-urlencoded")
                     .status,
                 200);
        // A refused request logs its reason, which names fields only.
        QCOMPARE(rawGet(port, normalPath, "SessionType=07&" + creds).status, 400);
    }
    const QByteArray log = service.stopAndReadLog().toUtf8();
    // Shows that requests did reach the log. Without this an empty log would pass the search
    // below.
    QVERIFY(log.contains(normalPath.toUtf8()));
    for (const QString &p : passwords) {
        // An empty text is found in any log, so a missing password would look like a leak; this
        // check names the real cause.
        QVERIFY(!p.isEmpty());
        // Looks for the plain and the encoded form, since a logged query would hold the encoded
        // one. The message on failure does not print the password.
        QVERIFY2(!log.contains(p.toUtf8()) && !log.contains(enc(p)), "a password reached the log");
    }
#endif
}

// Runs with an event loop but without a GUI, which the waiting for media events needs. The moc
// file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLessonsApi)
#include "tst_lessonsapi.moc"
