/*
 * Answers the lesson routes: short sessions, the day lists, booking and cancelling, and the test
 * routes for clock, reset and state. The add functions fill CheckedRoute objects with field rules,
 * checks and answers; an answer that needs the book is wrapped by answerWithBook, which loads it
 * first. An answer looks up the member, works out the slots from the fixture settings, the clock
 * and the member's lessons, and replies with JSON or text. Lists and bookings go through the same
 * slot helpers, so a change to one of these alters what is shown and what can be booked.
 */
#include "booking/LessonRoutes.h"

#include "booking/LessonBook.h"
#include "booking/LessonMember.h"
#include "classroom/ClassFixtures.h"
#include "fixtures/Fixtures.h"
#include "http/HttpHost.h"
#include "member/CheckedRoute.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// These limits are compared with the time left until the start. Booking is refused below its
// limit, so exactly four hours ahead still works; cancelling is refused at the limit too, so
// exactly four hours ahead is already too late.
constexpr qint64 bookingLimitMs = 4 * 3600 * 1000;
constexpr qint64 specialLimitMs = 5 * 60 * 1000;
constexpr qint64 cancelLimitMs = 4 * 3600 * 1000;
constexpr int lessonMinutes = 45;
constexpr int listDays = 7;

const QString startForm = QStringLiteral("yyyy/MM/dd HH:mm");
const QString brandedForm = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// An entry that is no number reads as -1 and so matches no hour. A missing list counts as empty.
bool containsInt(const QJsonValue &list, int n)
{
    for (const QJsonValue &v : list.toArray()) {
        if (v.toInt(-1) == n)
            return true;
    }
    return false;
}

// Whether a day lies in the seven days from today of the service's clock.
bool inWindow(const LessonBook &book, const QDate &date)
{
    // Today is day 0: when the clock shows the 10th, the 10th to the 16th pass and the 17th does
    // not.
    const qint64 d = book.now().date().daysTo(date);
    return d >= 0 && d < listDays;
}

HttpReply plainText(const QString &text)
{
    return HttpReply::text(200, text.toUtf8());
}

// A day without lessons is answered with no text at all.
HttpReply noText()
{
    HttpReply r;
    r.contentType = "application/json; charset=utf-8";
    return r;
}

// --- slots of the normal lines ---------------------------------------------------------------

enum class SlotState
{
    None, // no such slot
    // The member holds this very slot: same kind, start and session type.
    Own,
    // Another lesson of the member overlaps the slot.
    Other,
    // Starts in less than bookingLimitMs, or has started already.
    TooLate,
    // The fixture file lists the hour as full for this line.
    Full,
    Free,
};

// lesson is set for Own and Other only. It points into the book's own list, so read it before add
// or remove is called.
struct SlotLook
{
    SlotState state = SlotState::None;
    const Lesson *lesson = nullptr;
};

// The key of a line under "points", "hours" and "full" in the fixture settings.
QString lineKey(Lesson::Kind kind)
{
    return LessonBook::kindName(kind);
}

// The points a line costs, as the fixture gives them.
int priceOf(const LessonBook &book, Lesson::Kind kind)
{
    return book.config().value(QStringLiteral("points")).toObject().value(lineKey(kind)).toInt();
}

// Decides the state of one slot for both the day list and reserveByCode, so the two agree on what
// is free. Contract and balance are not looked at here. The order counts: the member's own lessons
// come before the time limit and the full hours, so a booked slot still shows as booked shortly
// before it starts. With the clock at 10:30, 14:00 is 3.5 hours away and TooLate, while 15:00 can
// be Free.
SlotLook normalSlot(const LessonBook &book, const LessonMember &m, Lesson::Kind kind, int type,
                    const QDateTime &start)
{
    const QJsonObject &cfg = book.config();
    const int hour = start.time().hour();
    // Slots exist on whole hours from the line's "hours" list and within the seven days; anything
    // else is None.
    if (!inWindow(book, start.date()) || start.time().minute() != 0 ||
        !containsInt(cfg.value(QStringLiteral("hours")).toObject().value(lineKey(kind)), hour))
        return {};
    const Lesson *own = book.find(m.sn, kind, start);
    // A lesson of the same kind and start but another session type is not Own. It falls through to
    // the overlap search, which finds it and makes the slot Other.
    if (own && own->sessionType == type)
        return {SlotState::Own, own};
    // Tested over the full 45 minutes, so a short session at 10:30 blocks the 10:00 slot.
    if (const Lesson *other = book.overlapping(m.sn, start, lessonMinutes))
        return {SlotState::Other, other};
    if (book.now().msecsTo(start) < bookingLimitMs)
        return {SlotState::TooLate, nullptr};
    if (containsInt(cfg.value(QStringLiteral("full")).toObject().value(lineKey(kind)), hour))
        return {SlotState::Full, nullptr};
    return {SlotState::Free, nullptr};
}

// The number a list shows for another lesson of the member at that time.
int shownType(const Lesson &l)
{
    // The book stores a branded lesson with session type 0; the lists show 13, which is also its
    // ClassType in the reserve-list record.
    return l.kind == Lesson::Branded ? 13 : l.sessionType;
}

// Builds the day list in the order of the fixture's hours. TooLate and Full both come out as
// CanReserve false without OtherAttend, so the reply does not tell them apart.
QJsonArray normalSlots(const LessonBook &book, const LessonMember &m, Lesson::Kind kind, int type,
                       const QDate &date)
{
    QJsonArray out;
    const QJsonObject &cfg = book.config();
    const int points = priceOf(book, kind);
    for (const QJsonValue &h : cfg.value(QStringLiteral("hours")).toObject().value(lineKey(kind)).toArray()) {
        const QDateTime start(date, QTime(h.toInt(), 0));
        const SlotLook look = normalSlot(book, m, kind, type, start);
        // A day outside the seven-day window makes each slot None, which leaves the array empty.
        if (look.state == SlotState::None)
            continue;
        QJsonObject item{{QStringLiteral("StartTime"), start.toString(startForm)},
                         {QStringLiteral("CanReserve"), look.state == SlotState::Free},
                         {QStringLiteral("UsePoints"), points}};
        if (look.state == SlotState::Own) // the one-to-one line writes its type as text
            item.insert(QStringLiteral("OtherAttend"),
                        kind == Lesson::OneToOne ? QJsonValue(QStringLiteral("7")) : QJsonValue(type));
        else if (look.state == SlotState::Other)
            item.insert(QStringLiteral("OtherAttend"), shownType(*look.lesson));
        else if (look.state == SlotState::Free && h.toInt() % 2 == 0) // both "absent" and null occur
            item.insert(QStringLiteral("OtherAttend"), QJsonValue::Null);
        out.append(item);
    }
    return out;
}

// --- special sessions ------------------------------------------------------------------------

struct SpecialAt
{
    // Position in the fixture's "specials" array; together with the day it gives lobbySn.
    int index = -1;
    int lobbySn = 0;
    QDateTime start;
    QJsonObject desc;
};

QList<SpecialAt> specialsOn(const LessonBook &book, const QDate &date)
{
    QList<SpecialAt> out;
    const QJsonObject &cfg = book.config();
    // Two different day counts meet here. The window runs from today's clock, while
    // "specialFreeDays" and the lobby numbers run from the day the book was built. If a test moves
    // the clock on by two days and keeps the book, today is day 2 for the free days, and its first
    // special session is number 520.
    if (!inWindow(book, date) ||
        containsInt(cfg.value(QStringLiteral("specialFreeDays")), int(book.baseDate().daysTo(date))))
        return out;
    const QJsonArray specials = cfg.value(QStringLiteral("specials")).toArray();
    for (int i = 0; i < specials.size(); ++i) {
        const QJsonObject s = specials.at(i).toObject();
        out.append({i, book.specialLobbySn(date, i),
                    QDateTime(date, QTime::fromString(s.value(QStringLiteral("time")).toString(),
                                                      QStringLiteral("HH:mm"))),
                    s});
    }
    return out;
}

// Describes one special session as the member sees it. If the member holds session 523 itself,
// AttendLobbySn is 523, OtherAttend "99" and HasBooked true. With a one-to-one lesson at that time
// they are 0, "7" and false, and with nothing booked 0, the empty text and false.
QJsonObject specialItem(const LessonBook &book, const LessonMember &m, const SpecialAt &s)
{
    const Lesson *own = book.find(m.sn, Lesson::Special, s.start);
    // find goes by kind and start alone, and two special sessions may start together. Without the
    // lobby number test, booking one would mark both as booked.
    if (own && own->lobbySn != QString::number(s.lobbySn))
        own = nullptr;
    // Not searched when the session itself is booked, since the search would find that same
    // lesson.
    const Lesson *other = own ? nullptr : book.overlapping(m.sn, s.start, lessonMinutes);
    const QJsonObject &d = s.desc;
    QJsonObject item{
        {QStringLiteral("StartTime"), s.start.toString(startForm)},
        {QStringLiteral("LobbySn"), s.lobbySn},
        {QStringLiteral("AttendLobbySn"),
         own ? s.lobbySn : (other && other->kind == Lesson::Special ? other->lobbySn.toInt() : 0)},
        {QStringLiteral("OtherAttend"),
         own || other ? QString::number(shownType(own ? *own : *other)) : QString()},
        {QStringLiteral("HasBooked"), own != nullptr},
        {QStringLiteral("MaterialImage"), QStringLiteral("http://{{HOST}}/lessons/materials/m%1.png")
                                              .arg(d.value(QStringLiteral("material")).toInt())},
        {QStringLiteral("ConsultantImage"), QStringLiteral("http://{{HOST}}/member/consultants/%1.png")
                                                .arg(d.value(QStringLiteral("picture")).toString())},
        {QStringLiteral("Title"), d.value(QStringLiteral("title"))},
        {QStringLiteral("Level"), d.value(QStringLiteral("level"))},
        {QStringLiteral("Consultant"), d.value(QStringLiteral("consultant"))},
        {QStringLiteral("Description"), d.value(QStringLiteral("description"))},
        {QStringLiteral("UsePoints"), priceOf(book, Lesson::Special)},
        {QStringLiteral("SessionType"), 99}};
    return item;
}

// Sets lobby number and title in the same way as LessonBook::fixtureLesson, so a lesson booked
// here and one from the fixture file are recognised alike.
Lesson specialLesson(const LessonBook &book, const SpecialAt &s)
{
    Lesson l = book.newLesson(Lesson::Special, s.start);
    l.lobbySn = QString::number(s.lobbySn);
    l.title = s.desc.value(QStringLiteral("title")).toString().remove(QStringLiteral("<br>")).simplified();
    return l;
}

// --- short sessions (live broadcasts) --------------------------------------------------------

QTime shortBound(const LessonBook &book, const char *key)
{
    // Missing or malformed text gives an invalid time, and shortStartsOn then returns no starts.
    return QTime::fromString(
        book.config().value(QStringLiteral("shortSessions")).toObject().value(QLatin1String(key)).toString(),
        QStringLiteral("HH:mm"));
}

QList<QDateTime> shortStartsOn(const LessonBook &book, const QDate &date)
{
    QList<QDateTime> out;
    const QTime from = shortBound(book, "from");
    const QTime to = shortBound(book, "to");
    // Both bounds are included. QTime wraps at midnight: with sessions from 09:00 to 23:30, the
    // step after 23:30 gives 00:00, which is still below the upper bound, and the comparison with
    // from ends the loop.
    for (QTime t = from; t.isValid() && t <= to && t >= from; t = t.addSecs(30 * 60))
        out.append(QDateTime(date, t));
    return out;
}

// True only for a start that shortStartsOn generates for that day. With sessions from 09:00, both
// 14:10 and 08:30 fail.
bool onShortGrid(const LessonBook &book, const QDateTime &start)
{
    return start.isValid() && start.time().second() == 0 && shortStartsOn(book, start.date()).contains(start);
}

// Number of the half hour within the day, 0 to 47: 14:30 gives 29. The session count, the topics
// and the consultant serials are all derived from it, so the same start gives the same sessions
// each time.
int shortKey(const QDateTime &start)
{
    return start.time().hour() * 2 + start.time().minute() / 30;
}

// Live slots hold five sessions, then four, then two, in turn.
int shortCount(const QDateTime &start)
{
    // For example, 14:00 has key 28 and four sessions, 14:30 has key 29 and two, and 15:00 has key
    // 30 and five. The largest count also keeps the index in a SpecialId to one digit.
    static const int counts[] = {5, 4, 2};
    return counts[shortKey(start) % 3];
}

// Sessions alternate: an even index is type 98 and lasts 10 minutes, an odd one is type 97 and
// lasts 20. fixtureLesson applies the same rule to short bookings from the fixture file.
int shortType(int index)
{
    return index % 2 == 0 ? 98 : 97;
}

int shortMinutes(int type)
{
    return type == 98 ? 10 : 20;
}

// How long the schedule lists a start as on the air: while every broadcast of it is, so that each
// one the live panel and its cards offer can still be watched.
int shortLiveMinutes(const QDateTime &start)
{
    // Takes the shortest session of the start. Index 0 is always there and lasts 10 minutes, so
    // with the present counts and lengths the result is 10.
    int minutes = shortMinutes(shortType(0));
    for (int i = 1; i < shortCount(start); ++i)
        minutes = qMin(minutes, shortMinutes(shortType(i)));
    return minutes;
}

// Month, day, hour, minute and index without a year: 5 March, 14:30, index 2 gives "030514302".
// The id is stored as the lesson's lobbySn and compared as text, so a change of form must also be
// made in parseSpecialId and fixtureLesson.
QString shortSpecialId(const QDateTime &start, int index)
{
    return start.toString(QStringLiteral("MMddHHmm")) + QString::number(index);
}

// The start and index a `SpecialId` names, near the service's clock; invalid when none.
QPair<QDateTime, int> parseSpecialId(const LessonBook &book, const QString &id)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d)$"));
    const QRegularExpressionMatch m = form.match(id);
    if (!m.hasMatch())
        return {{}, -1};
    const QDateTime now = book.now();
    // The id carries no year, so last year, this year and next year are tried, and the one within
    // seven days of the clock is taken. On 30 December "010214300" thus means 2 January of the
    // coming year. An index the start does not have, such as 2 where there are only two sessions,
    // is no match.
    for (int year = now.date().year() - 1; year <= now.date().year() + 1; ++year) {
        const QDateTime start(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                              QTime(m.captured(3).toInt(), m.captured(4).toInt()));
        const int index = m.captured(5).toInt();
        if (start.isValid() && qAbs(now.daysTo(start)) <= listDays && onShortGrid(book, start) &&
            index < shortCount(start))
            return {start, index};
    }
    // Callers test the index: below 0 means that the id names no session.
    return {{}, -1};
}

QJsonObject shortInfo(const LessonBook &book, const LessonMember &m, const QDateTime &start, int index)
{
    const QJsonArray topics = book.config()
                                  .value(QStringLiteral("shortSessions"))
                                  .toObject()
                                  .value(QStringLiteral("topics"))
                                  .toArray();
    // Start and index together pick topic and picture, so neighbouring sessions differ. For 14:30
    // and index 2, k is 31: with eight topics that is entry 7, and the material is picture 31 % 6
    // + 1 = 2. qMax keeps the modulo from dividing by zero when the fixture has no topics.
    const int k = shortKey(start) + index;
    const QJsonObject t = topics.at(k % qMax(1, int(topics.size()))).toObject();
    const QString id = shortSpecialId(start, index);
    // Sessions of one start differ only in their id, so HasBooked compares that as well as the
    // start.
    const Lesson *own = book.find(m.sn, Lesson::Short, start);
    const QString picture = QStringLiteral("http://{{HOST}}/member/consultants/%1.png")
                                .arg(t.value(QStringLiteral("picture")).toString());
    return QJsonObject{{QStringLiteral("SpecialId"), id},
                       {QStringLiteral("SessionType"), shortType(index)},
                       {QStringLiteral("Topic"), t.value(QStringLiteral("topic"))},
                       {QStringLiteral("Intro"), t.value(QStringLiteral("intro"))},
                       {QStringLiteral("Category"), t.value(QStringLiteral("category"))},
                       {QStringLiteral("Level"), t.value(QStringLiteral("level"))},
                       {QStringLiteral("Consultant"), t.value(QStringLiteral("consultant"))},
                       {QStringLiteral("MaterialImage"),
                        QStringLiteral("http://{{HOST}}/lessons/materials/m%1.png").arg(k % 6 + 1)},
                       {QStringLiteral("ConsultImage"), picture},
                       {QStringLiteral("ConsultantImage"), picture},
                       {QStringLiteral("HasBooked"), own != nullptr && own->lobbySn == id},
                       {QStringLiteral("Points"), priceOf(book, Lesson::Short)}};
}

// Lists the start on the air, if there is one, then up to eight later starts of today and the
// first three of tomorrow. Range is "0" for today and "1" for tomorrow. With sessions from 09:00
// to 21:00 and the clock at 19:10, that gives 19:30 to 21:00 and tomorrow's 09:00, 09:30 and
// 10:00.
QJsonArray schedule(const LessonBook &book)
{
    QJsonArray out;
    // Read once, so that a start cannot count as neither live nor later because the clock moved on
    // during the loop.
    const QDateTime now = book.now();
    QList<QDateTime> starts = shortStartsOn(book, now.date());
    int today = 0;
    for (const QDateTime &s : starts) {
        const bool live = s <= now && now < s.addSecs(qint64(shortLiveMinutes(s)) * 60);
        // Starts come in ascending order, so the list is still empty when the live one is reached,
        // and it always stands first.
        if (live && out.isEmpty())
            out.append(QJsonObject{{QStringLiteral("SessionTime"), s.toString(startForm)},
                                   {QStringLiteral("IsLive"), true},
                                   {QStringLiteral("Range"), QStringLiteral("0")}});
        // The counter goes up only for starts after now, because the second test is not reached
        // for the others.
        if (s > now && today++ < 8)
            out.append(QJsonObject{{QStringLiteral("SessionTime"), s.toString(startForm)},
                                   {QStringLiteral("IsLive"), false},
                                   {QStringLiteral("Range"), QStringLiteral("0")}});
    }
    const QList<QDateTime> tomorrow = shortStartsOn(book, now.date().addDays(1));
    for (qsizetype i = 0; i < tomorrow.size() && i < 3; ++i)
        out.append(QJsonObject{{QStringLiteral("SessionTime"), tomorrow.at(i).toString(startForm)},
                               {QStringLiteral("IsLive"), false},
                               {QStringLiteral("Range"), QStringLiteral("1")}});
    return out;
}

// "<prefix>/reservation/info/yyyy-MM-dd/HH/mm": the start it names, or invalid.
QDateTime infoStart(const QString &path, const QString &prefix)
{
    // The prefix is cut off by its length alone, so the path passed in must begin with it.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})/(\\d{2})/(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(path.mid(prefix.size()));
    if (!m.hasMatch())
        return {};
    const QDateTime start(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                          QTime(m.captured(4).toInt(), m.captured(5).toInt()));
    return start.isValid() ? start : QDateTime();
}

// --- branded line ----------------------------------------------------------------------------

QList<QDateTime> brandedStarts(const LessonBook &book)
{
    // Starts of today that are already over are included, so callers compare with the clock
    // themselves. The order is by day, then as in "brandedTimes"; the reserve-now route takes the
    // first match and so depends on it.
    QList<QDateTime> out;
    const QDate today = book.now().date();
    for (int d = 0; d < listDays; ++d) {
        for (const QJsonValue &t : book.config().value(QStringLiteral("brandedTimes")).toArray())
            out.append(QDateTime(today.addDays(d), QTime::fromString(t.toString(), QStringLiteral("HH:mm"))));
    }
    return out;
}

// Reports the member's own branded lesson and a clashing lesson side by side, so own is left out
// of the overlap search. A clash with a special or short session goes to LobbySn with its lobby
// number, one with another kind to AttendSn with its serial. A free slot has all three texts
// empty.
QJsonObject brandedItem(const LessonBook &book, const LessonMember &m, const QDateTime &start)
{
    const Lesson *own = book.find(m.sn, Lesson::Branded, start);
    const Lesson *other = book.overlapping(m.sn, start, lessonMinutes, own);
    const bool lobby = other && (other->kind == Lesson::Special || other->kind == Lesson::Short);
    return QJsonObject{{QStringLiteral("StartTime"), start.toString(brandedForm)},
                       {QStringLiteral("ClassRecordId"), own ? own->attendSn : QString()},
                       {QStringLiteral("AttendSn"), other && !lobby ? other->attendSn : QString()},
                       {QStringLiteral("LobbySn"), lobby ? other->lobbySn : QString()}};
}

// Lets Qt do the JSON escaping: the text is written as an array of one element, and the brackets
// are then cut off.
QByteArray quoted(const QString &s)
{
    return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// The branded line's reserve-list record, as the client writes it.
struct ReserveRecord
{
    QString clientSn, webSite, fromIp, startTime, contractId, classStatus, classType, classInterval, dcgsType,
        brandId;
    // Kept as a JSON value because a special session has a number here and other records have
    // text.
    QJsonValue lobby;
    // Status 1 cancels; status 2, the only other one readReserveRecord accepts, books.
    bool cancel() const { return classStatus == QLatin1String("1"); }
};

// Reads the record and checks that it is written exactly so: one object in an array, its members
// in order, no white space, every value text but a special session's lobby number.
QString readReserveRecord(const QString &text, const QStringList &sites, ReserveRecord *out)
{
    // Parses the text, writes the record anew from the parsed values and compares the two byte by
    // byte. Another order, an extra member, a blank or a different escape then shows up as a
    // difference without a test of its own. Only a record of the right shape goes on to the tests
    // of its values.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject o = doc.array().at(0).toObject();
    if (!doc.isArray() || doc.array().size() != 1 || o.isEmpty())
        return QStringLiteral("field 'data' is no JSON array of one object");
    // A value that is not text reads as empty here, so the rebuilt record has "" in its place and
    // the comparison fails.
    auto s = [&o](const char *k) { return o.value(QLatin1String(k)).toString(); };
    ReserveRecord r{s("ClientSn"),
                    s("WebSite"),
                    s("FromIP"),
                    s("StartTime"),
                    s("ContractId"),
                    s("ClassStatus"),
                    s("ClassType"),
                    s("ClassInterval"),
                    s("DCGSType"),
                    s("BrandId"),
                    {}};
    const bool cancel = r.cancel();
    // The lobby member has a different name in a cancel record, so the status must be read first.
    const QString lobbyKey = cancel ? QStringLiteral("LobbySession") : QStringLiteral("LobbySn");
    r.lobby = o.value(lobbyKey);
    QByteArray expected = "[{";
    const QList<QPair<const char *, QString>> members{
        {"ClientSn", r.clientSn},     {"WebSite", r.webSite},
        {"FromIP", r.fromIp},         {"StartTime", r.startTime},
        {"ContractId", r.contractId}, {"ClassStatus", r.classStatus},
        {"ClassType", r.classType},   {"ClassInterval", r.classInterval},
        {"DCGSType", r.dcgsType}};
    for (const auto &m : members)
        expected += '"' + QByteArray(m.first) + "\":" + quoted(m.second) + ',';
    // A number is written without quotes, as the client does for a special session. A fraction
    // becomes 0 in toInteger and so fails the comparison.
    const QByteArray lobbyText =
        r.lobby.isDouble() ? QByteArray::number(r.lobby.toInteger()) : quoted(r.lobby.toString());
    expected += '"' + lobbyKey.toUtf8() + "\":" + lobbyText + ",\"BrandId\":" + quoted(r.brandId) + "}]";
    if (expected != text.toUtf8())
        return QStringLiteral("field 'data' is not the reserve-list record (ClientSn, WebSite, FromIP, "
                              "StartTime, ContractId, ClassStatus, ClassType, ClassInterval, DCGSType, "
                              "LobbySn or LobbySession, BrandId; in this order, without white space)");
    const bool special = r.classType == QLatin1String("10");
    if (r.clientSn.isEmpty() || r.clientSn.contains(QRegularExpression(QStringLiteral("\\D"))))
        return QStringLiteral("record member 'ClientSn' is not a whole number");
    if (!sites.contains(r.webSite))
        return QStringLiteral("record member 'WebSite' is none of: ") + sites.join(QStringLiteral(", "));
    if (!r.fromIp.isEmpty())
        return QStringLiteral("record member 'FromIP' is not empty");
    if (!LessonBook::parseStartTime(r.startTime).isValid())
        return QStringLiteral("record member 'StartTime' is not yyyy/MM/dd HH:mm");
    if (r.classStatus != QLatin1String("1") && r.classStatus != QLatin1String("2"))
        return QStringLiteral("record member 'ClassStatus' is neither 1 nor 2");
    // Type 10 is for booking only. A cancel record has type 13 even when the lesson is a special
    // one, and reserveList looks for both kinds.
    if (r.classType != QLatin1String("13") && !(special && !cancel))
        return QStringLiteral("record member 'ClassType' is not 13 (or 10 for a special session)");
    if (r.classInterval != QLatin1String("1") || r.dcgsType != QLatin1String("0"))
        return QStringLiteral("record members 'ClassInterval' and 'DCGSType' are not 1 and 0");
    if (special ? !r.lobby.isDouble() || r.lobby.toInteger() <= 0 : r.lobby.toString() != QString())
        return QStringLiteral("record member '%1' is not %2")
            .arg(lobbyKey, special ? QStringLiteral("a lobby number") : QStringLiteral("empty"));
    if (r.brandId != (special ? QLatin1String("2") : QLatin1String("4")))
        return QStringLiteral("record member 'BrandId' is not %1").arg(special ? 2 : 4);
    *out = r;
    // The empty text means success. out is written only at this point, so after an error it still
    // holds what it held before.
    return {};
}

// Codes as reserveList gives them: 0 for success, 1 for a refused member, contract, balance or
// cancel, 2 for a clash with another lesson, 3 for a start that cannot be booked.
QJsonArray reserveListAnswer(bool success, int errorCode)
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("IsSuccess"), success}, {QStringLiteral("ErrorCode"), errorCode}}};
}

// --- helpers for the routes ------------------------------------------------------------------

std::function<void(FieldRule *, const Fixtures &)> sitesIn(const QString &field)
{
    // The sites come from the fixtures, which are not at hand when the routes are set up, so the
    // allowed values are filled in through refineRule. The field name must match the rule's
    // spelling, as some routes write "WebSite" and others "webSite"; a name that matches nothing
    // changes nothing.
    return [field](FieldRule *rule, const Fixtures &fx) {
        for (FieldSpec &f : rule->fields) {
            if (f.name == field)
                f.allowed = fx.sites();
        }
    };
}

// The pattern fixes the number of digits, and the conversion then refuses days that do not exist,
// such as 30 February. The check and the answers of the list routes both read the date through
// this function, so they agree on it.
QDate searchDate(const QString &v)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return form.match(v).hasMatch() ? QDate::fromString(v, QStringLiteral("yyyy-MM-dd")) : QDate();
}

std::function<QString(const ReceivedFields &, const Fixtures &)> searchDateChecked()
{
    return [](const ReceivedFields &f, const Fixtures &) {
        return searchDate(f.value(QStringLiteral("SearchDate"))).isValid()
                   ? QString()
                   : QStringLiteral("field 'SearchDate' is no date written yyyy-MM-dd");
    };
}

// Puts the route's own fields ahead of the four that the day lists have in common. WebSite has no
// allowed values yet; the route must also set refineRule with sitesIn.
FieldRule listRule(const QList<FieldSpec> &before)
{
    FieldRule rule{before, true};
    rule.fields += {{QStringLiteral("SearchDate")},
                    {QStringLiteral("Email")},
                    {QStringLiteral("Password")},
                    {QStringLiteral("WebSite"), FieldSpec::OneOf}};
    return rule;
}

using MemberAnswer = std::function<HttpReply(const LessonMember &, const ReceivedFields &, const Fixtures &)>;

// The short-session routes name the member by name and password, in the query or a form.
CheckedRoute shortRoute(const QString &path, bool withLobby, LessonBook *book, MemberAnswer answer)
{
    // The answer runs even when the sign-in fails; it then gets a member with an empty serial and
    // has to test known() itself. lobbysn is part of the rule only for the routes that act on one
    // session.
    CheckedRoute r;
    r.path = path;
    r.formBody = true;
    r.rule = FieldRule{{{QStringLiteral("email")},
                        {QStringLiteral("password")},
                        {QStringLiteral("webSite"), FieldSpec::OneOf}},
                       true};
    if (withLobby)
        r.rule.fields.append({QStringLiteral("lobbysn"), FieldSpec::Digits});
    r.refineRule = sitesIn(QStringLiteral("webSite"));
    r.answer = answerWithBook(book, [answer](const ReceivedFields &f, const Fixtures &fx) {
        return answer(
            LessonMember::signedIn(fx, f.value(QStringLiteral("email")), f.value(QStringLiteral("password"))),
            f, fx);
    });
    return r;
}

// The day lists write these field names with capitals, unlike the short-session routes.
LessonMember listMember(const ReceivedFields &f, const Fixtures &fx)
{
    return LessonMember::signedIn(fx, f.value(QStringLiteral("Email")), f.value(QStringLiteral("Password")));
}

HttpReply shortReserveAnswer(bool ok, const QString &message, const Fixtures &fx)
{
    return fx.jsonReply(QJsonObject{{QStringLiteral("IsSuccess"), ok}, {QStringLiteral("Message"), message}});
}

// The name a member is greeted with in a class: the first word of its account, capitalised,
// letters, digits and blanks only (a "~" would split the class's user name).
QString memberName(const QString &account)
{
    // For example "kim_2.x" becomes "kim_2", then "kim2" and at last "Kim2". An account whose
    // first word has no letter or digit gives "Guest".
    QString word = account.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    word.remove(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N} ]")));
    word = word.trimmed();
    return word.isEmpty() ? QStringLiteral("Guest") : word.left(1).toUpper() + word.mid(1);
}

// The room of a live broadcast, added to the classroom's classes so that its class login and its
// media room answer: the fixture file's broadcast record with the broadcast's room type and
// start, each watching member's name, and the broadcast's consultant publishing the clip from the
// room's first connect. The class entry fields of the check reply name it; empty without a
// broadcast record in the fixture file.
QJsonObject broadcastRoom(ClassFixtures *classes, const LessonMember &m, const QString &account,
                          const QDateTime &start, int index, const QJsonObject &info)
{
    QString error;
    // Without a classroom, or when its fixtures do not load, the result is empty, and the check
    // reply simply leaves out the class entry fields.
    if (!classes || !classes->load(&error))
        return {};
    const QJsonObject tpl = classes->broadcastTemplate();
    if (!tpl.value(QStringLiteral("record")).isObject())
        return {};
    const QString specialId = shortSpecialId(start, index);
    // Start, "99" and the index in two digits: 5 March 2030, 14:30, index 2 gives
    // "2030030514309902". The same broadcast has the same serial for each member, which brings
    // them into one room.
    const QString sn = start.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral("99") +
                       QString::number(index).rightJustified(2, QLatin1Char('0'));
    QJsonObject record = tpl.value(QStringLiteral("record")).toObject();
    record.insert(QStringLiteral("roomType"), shortType(index) == 98 ? QStringLiteral("24") : QStringLiteral("26"));
    record.insert(QStringLiteral("sessionStartTime"), start.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")));
    // The class entry is built anew on each call, so it starts from the names already stored under
    // this serial. Otherwise it would carry only the member who asks now. A member who asks again
    // replaces their own name, as the serial is the key.
    QJsonObject names = classes->classBySessionSn(sn).value(QStringLiteral("memberNames")).toObject();
    names.insert(m.sn, memberName(account));
    const QString consultant = info.value(QStringLiteral("Consultant")).toString();
    // Uses the same sum of key and index as the topic choice in shortInfo: 14:30 and index 2 give
    // 80131. The sum is at most 51, so within a day the modulo never wraps.
    const QString consultantSn = QString::number(80100 + (shortKey(start) + index) % 100);
    const QJsonObject join{{QStringLiteral("at"), 0},
                           {QStringLiteral("action"), QStringLiteral("join")},
                           {QStringLiteral("user"), QString(consultant + QLatin1Char('~') + consultantSn)},
                           {QStringLiteral("role"), QStringLiteral("coordinator")},
                           {QStringLiteral("publish"), true},
                           {QStringLiteral("fields"),
                            QJsonObject{{QStringLiteral("firstName"), consultant.section(QLatin1Char(' '), 0, 0)},
                                        {QStringLiteral("userSn"), consultantSn}}}};
    // Room id and random text are derived from the SpecialId, so a repeated check names the same
    // room.
    QJsonObject c{{QStringLiteral("sessionSn"), sn},
                  {QStringLiteral("note"), QString(QStringLiteral("live broadcast ") + specialId)},
                  {QStringLiteral("sessionRoomId"), QString(QStringLiteral("broadcast_") + specialId)},
                  {QStringLiteral("sessionRoomRandStr"), QString(QStringLiteral("b") + specialId)},
                  {QStringLiteral("record"), record},
                  {QStringLiteral("memberNames"), names},
                  {QStringLiteral("script"), QJsonArray{join}}};
    classes->addRunClass(c);
    return c;
}

// The routes build on each other: the schedule gives the starts, info lists the sessions of one
// start with their SpecialId, and Reserve and Check take that id back as lobbysn.
void addShortSessionRoutes(CheckedRoutes &routes, const QString &prefix, LessonBook *book, ClassFixtures *classes)
{
    CheckedRoute list;
    list.path = prefix + QStringLiteral("/reservation/schedule");
    list.rule = FieldRule{{{QStringLiteral("rnd"), FieldSpec::Digits}}, true};
    list.check = [](const ReceivedFields &f, const Fixtures &) {
        return f.value(QStringLiteral("rnd")).toInt() <= 1000 ? QString()
                                                              : QStringLiteral("field 'rnd' is above 1000");
    };
    list.answer = answerWithBook(
        book, [book](const ReceivedFields &, const Fixtures &fx) { return fx.jsonReply(schedule(*book)); });
    routes.add(list);

    const QString infoPrefix = prefix + QStringLiteral("/reservation/info/");
    CheckedRoute info =
        shortRoute(infoPrefix, false, book,
                   [book, infoPrefix](const LessonMember &m, const ReceivedFields &f, const Fixtures &fx) {
                       const QDateTime start = infoStart(f.path, infoPrefix);
                       QJsonArray out;
                       // An unknown or demo member and a time without sessions get an empty array,
                       // not an error.
                       if (m.known() && !m.demo && onShortGrid(*book, start)) {
                           for (int i = 0; i < shortCount(start); ++i)
                               out.append(shortInfo(*book, m, start, i));
                       }
                       return fx.jsonReply(out);
                   });
    // The start follows in the path itself, so path is only its beginning; the check and the
    // answer both read the rest with infoStart.
    info.prefix = true;
    info.check = [infoPrefix](const ReceivedFields &f, const Fixtures &) {
        return infoStart(f.path, infoPrefix).isValid()
                   ? QString()
                   : QStringLiteral("the path is not %1yyyy-MM-dd/HH/mm").arg(infoPrefix);
    };
    routes.add(info);

    routes.add(shortRoute(
        prefix + QStringLiteral("/Reservation/Reserve"), true, book,
        [book](const LessonMember &m, const ReceivedFields &f, const Fixtures &fx) {
            // The first test that fails decides the message, so the order runs from the member and
            // the contract to the session, then clashes, then the balance. Nothing is changed
            // before the last test has passed.
            if (!m.known() || m.demo)
                return shortReserveAnswer(false, QStringLiteral("Account or password is wrong."), fx);
            if (!m.lobby10)
                return shortReserveAnswer(false, QStringLiteral("Your contract has no live broadcasts."), fx);
            const auto [start, index] = parseSpecialId(*book, f.value(QStringLiteral("lobbysn")));
            if (index < 0)
                return shortReserveAnswer(false, QStringLiteral("There is no such session."), fx);
            const int type = shortType(index);
            // A broadcast can be booked while it runs: a ten-minute one at 14:00 is refused from
            // 14:10 on.
            if (book->now() >= start.addSecs(qint64(shortMinutes(type)) * 60))
                return shortReserveAnswer(false, QStringLiteral("This session has ended."), fx);
            // Tested before the overlap, which would find the same lesson and answer with the
            // message for another session.
            const Lesson *own = book->find(m.sn, Lesson::Short, start);
            if (own && own->lobbySn == shortSpecialId(start, index))
                return shortReserveAnswer(false, QStringLiteral("This session already booked."), fx);
            // Counts with the session's own length. A one-to-one lesson at 14:00 lasts until 14:45
            // and so blocks the 14:30 broadcast.
            if (book->overlapping(m.sn, start, shortMinutes(type)))
                return shortReserveAnswer(
                    false, QStringLiteral("You have booked another session in the same time slot."), fx);
            // newLesson gives price, 45 minutes and session type 0, so length, type and id are set
            // here. Without the id, shortInfo would not show the session as booked.
            Lesson l = book->newLesson(Lesson::Short, start);
            l.minutes = shortMinutes(type);
            l.sessionType = type;
            l.lobbySn = shortSpecialId(start, index);
            l.title = shortInfo(*book, m, start, index)
                          .value(QStringLiteral("Topic"))
                          .toString()
                          .remove(QStringLiteral("<br>"));
            // A balance equal to the price is enough. Unlimited members skip this test and are not
            // charged, and their lesson is stored with 0 points.
            if (!m.unlimited && book->points(m.sn) < l.points)
                return shortReserveAnswer(false, QStringLiteral("You have not enough credit points."), fx);
            book->add(m.sn, l, !m.unlimited);
            return shortReserveAnswer(true, {}, fx);
        }));

    // Watching a live broadcast: the session record the session page and class entry read.
    routes.add(shortRoute(
        prefix + QStringLiteral("/Reservation/Check"), true, book,
        [book, classes](const LessonMember &m, const ReceivedFields &f, const Fixtures &fx) {
            const auto [start, index] = parseSpecialId(*book, f.value(QStringLiteral("lobbysn")));
            // Here the refusal carries only canView, inside "result"; the full reply below has its
            // fields on both levels.
            if (!m.known() || m.demo || index < 0)
                return fx.jsonReply(
                    QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("canView"), false}}}});
            // The description comes from the same function as the info list, so topic, consultant
            // and picture are the ones shown there.
            const QJsonObject s = shortInfo(*book, m, start, index);
            QJsonObject classInfo{
                {QStringLiteral("materialSn"),
                 QString(QStringLiteral("S") + s.value(QStringLiteral("SpecialId")).toString())},
                {QStringLiteral("materialTitle"),
                 s.value(QStringLiteral("Topic")).toString().remove(QStringLiteral("<br>"))},
                {QStringLiteral("materialDescription"), s.value(QStringLiteral("Intro"))},
                {QStringLiteral("consultantName"), s.value(QStringLiteral("Consultant"))},
                {QStringLiteral("consultImage"), s.value(QStringLiteral("ConsultImage"))},
                {QStringLiteral("listening"), 5},
                {QStringLiteral("sentance"), 5},
                {QStringLiteral("reading"), 4},
                {QStringLiteral("gramar"), 4},
                {QStringLiteral("vocabulary"), 6},
                {QStringLiteral("pronunciation"), 5}};
            // On the air now: the class entry of the broadcast's room, as an enter-session reply
            // names a lesson's. Before its start or after its end there is no class to join.
            const bool onAir = book->now() >= start &&
                               book->now() < start.addSecs(qint64(shortMinutes(shortType(index))) * 60);
            // The start belongs to the broadcast and the end does not: a ten-minute one at 14:00
            // has a room until just before 14:10. Only in that time is a class added to the
            // classroom. A missing broadcast record also gives an empty room.
            const QJsonObject room =
                onAir ? broadcastRoom(classes, m, f.value(QStringLiteral("email")), start, index, s) : QJsonObject();
            // Without a room the reply still describes the session, but has no serial or room id
            // to enter with.
            if (!room.isEmpty()) {
                classInfo.insert(QStringLiteral("sessionSn"), room.value(QStringLiteral("sessionSn")));
                classInfo.insert(QStringLiteral("clientSn"), m.sn);
                classInfo.insert(QStringLiteral("sessionRoomId"), room.value(QStringLiteral("sessionRoomId")));
                classInfo.insert(QStringLiteral("randStr"), room.value(QStringLiteral("sessionRoomRandStr")));
                classInfo.insert(QStringLiteral("classType"), 1);
                classInfo.insert(QStringLiteral("compStatus"),
                                 room.value(QStringLiteral("record")).toObject().value(QStringLiteral("compStatusLogo")));
            }
            QJsonObject record{{QStringLiteral("canView"), true},
                               {QStringLiteral("is10MinutesLobby"), true},
                               {QStringLiteral("hasBooked"), s.value(QStringLiteral("HasBooked"))},
                               {QStringLiteral("SessionType"), s.value(QStringLiteral("SessionType"))},
                               {QStringLiteral("classInfo"), classInfo}};
            // The same fields stand at the top level and again under "result", so a new field
            // belongs in record, before this copy is made.
            QJsonObject reply = record;
            reply.insert(QStringLiteral("result"), record);
            return fx.jsonReply(reply);
        }));
}

void addListRoutes(CheckedRoutes &routes, const QString &prefix, LessonBook *book)
{
    CheckedRoute normal;
    normal.path = prefix + QStringLiteral("/GetClassInfo/GetNormalClassInfoByEmail");
    normal.rule = listRule({{QStringLiteral("SessionType"), FieldSpec::Digits}});
    normal.refineRule = sitesIn(QStringLiteral("WebSite"));
    normal.check = searchDateChecked();
    normal.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        const LessonMember m = listMember(f, fx);
        const int type = f.value(QStringLiteral("SessionType")).toInt();
        const QDate date = searchDate(f.value(QStringLiteral("SearchDate")));
        // Failed sign-ins and demo members get an empty list, the same answer as for a day without
        // slots.
        if (!m.known() || m.demo)
            return fx.jsonReply(QJsonArray{});
        // Type 7 is the one-to-one line. Any other type must be the member's own small-class type,
        // so with smallType 4 a request for type 5 gives an empty list.
        if (type == 7)
            return fx.jsonReply(m.oneToOne ? normalSlots(*book, m, Lesson::OneToOne, 7, date) : QJsonArray{});
        return fx.jsonReply(m.oneToMany && type == m.smallType
                                ? normalSlots(*book, m, Lesson::OneToMany, type, date)
                                : QJsonArray{});
    });
    routes.add(normal);

    CheckedRoute branded;
    branded.path = prefix + QStringLiteral("/unlimit/GetZestraSessionCanReserveList");
    branded.rule = FieldRule{{{QStringLiteral("ClientSn"), FieldSpec::Digits}}, true};
    // The member is named by serial alone and no day is asked for, so the reply covers the whole
    // seven days.
    branded.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        const LessonMember m = LessonMember::byClientSn(fx, f.value(QStringLiteral("ClientSn")));
        QJsonArray out;
        if (m.known() && m.branded && !m.demo) {
            for (const QDateTime &s : brandedStarts(*book)) {
                // brandedStarts includes the times of today that are over, and those are dropped
                // here.
                if (s > book->now())
                    out.append(brandedItem(*book, m, s));
            }
        }
        return fx.jsonReply(out);
    });
    routes.add(branded);

    CheckedRoute special;
    special.path = prefix + QStringLiteral("/GetClassInfo/GetLobbySessionByEmail");
    // One allowed value makes the type a fixed part of the request; the answer need not read it.
    FieldSpec type(QStringLiteral("SessionType"), FieldSpec::OneOf);
    type.allowed = QStringList{QStringLiteral("99")};
    special.rule = listRule({type});
    special.refineRule = sitesIn(QStringLiteral("WebSite"));
    special.check = searchDateChecked();
    special.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        const LessonMember m = listMember(f, fx);
        QJsonArray out;
        // Either the special-session product or the branded line opens these sessions;
        // reserveByCode asks for the same.
        if (m.known() && !m.demo && (m.lobby45 || m.branded)) {
            for (const SpecialAt &s : specialsOn(*book, searchDate(f.value(QStringLiteral("SearchDate"))))) {
                // A session stays in the list until it ends: one at 14:00 is shown until 14:45,
                // though booking stops five minutes before the start.
                if (s.start.addSecs(lessonMinutes * 60) > book->now())
                    out.append(specialItem(*book, m, s));
            }
        }
        return out.isEmpty() ? noText() : fx.jsonReply(out);
    });
    routes.add(special);

    CheckedRoute plan;
    plan.path = prefix + QStringLiteral("/GetClassInfo/GetClientAttendInfoByEmail");
    plan.rule = listRule({});
    plan.refineRule = sitesIn(QStringLiteral("WebSite"));
    plan.check = searchDateChecked();
    plan.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        const LessonMember m = listMember(f, fx);
        const QDate date = searchDate(f.value(QStringLiteral("SearchDate")));
        QJsonArray out;
        // One reading of the clock serves all rows. Where CanCancel is set it follows cancelByApi:
        // never for a short session, otherwise only with more than four hours left.
        const QDateTime now = book->now();
        // lessonsOf gives the lessons ordered by start, so the rows of a day come out in time
        // order.
        for (const Lesson &l : m.known() && !m.demo ? book->lessonsOf(m.sn) : QList<Lesson>()) {
            if (l.start.date() != date)
                continue;
            // Two type fields differ by kind: SessionType is the stored one, as text for
            // one-to-one, while RecordClassType is 13 for branded, 9 for one-to-many, 1 for
            // one-to-one and 10 for special and short sessions.
            QJsonObject row{{QStringLiteral("StartTime"),
                             l.start.toString(l.kind == Lesson::Branded ? brandedForm : startForm)},
                            {QStringLiteral("SessionType"), l.kind == Lesson::OneToOne
                                                                ? QJsonValue(QStringLiteral("7"))
                                                                : QJsonValue(l.sessionType)},
                            {QStringLiteral("RecordClassType"), l.kind == Lesson::Branded     ? 13
                                                                : l.kind == Lesson::OneToMany ? 9
                                                                : l.kind == Lesson::OneToOne  ? 1
                                                                                              : 10},
                            {QStringLiteral("Title"), l.title},
                            {QStringLiteral("AttendSn"), l.attendSn},
                            {QStringLiteral("UsePoints"), l.points}};
            // One-to-one and branded rows leave the cancel rule to the client.
            if (l.kind == Lesson::Short)
                row.insert(QStringLiteral("CanCancel"), false);
            else if (l.kind == Lesson::OneToMany || l.kind == Lesson::Special)
                row.insert(QStringLiteral("CanCancel"), now.msecsTo(l.start) > cancelLimitMs);
            out.append(row);
        }
        return out.isEmpty() ? noText() : fx.jsonReply(out);
    });
    routes.add(plan);
}

// "07" or the small-class type, then yyyyMMddHH; "99", yyyyMMddHH and the lobby number.
QString reserveByCode(LessonBook *book, const LessonMember &m, const QString &code)
{
    // "072030030514" asks for a one-to-one lesson on 5 March 2030 at 14:00, and "992030030514523"
    // for special session 523 in that hour. The answer is plain text: a fixed opening, followed by
    // the reason when the booking is refused.
    const QString failed = QStringLiteral("预约失败：");
    if (!m.known() || m.demo)
        return failed + QStringLiteral("会员不存在");
    const int type = code.left(2).toInt();
    const QDateTime start = QDateTime::fromString(code.mid(2, 10), QStringLiteral("yyyyMMddHH"));
    // Only a special code may go on after the hour. One without a lobby number passes here and
    // then matches no session.
    if (code.size() < 12 || !start.isValid() || (type != 99 && code.size() != 12))
        return failed + QStringLiteral("预约代码无效");
    Lesson l;
    if (type == 99) {
        if (!(m.lobby45 || m.branded))
            return failed + QStringLiteral("合约不含此课程");
        const QList<SpecialAt> specials = specialsOn(*book, start.date());
        // The code has no minutes, so only the hour is compared. From here on the start comes from
        // the session found: one at 14:30 is booked for 14:30, although the code says 14.
        const auto it = std::find_if(specials.begin(), specials.end(), [&](const SpecialAt &s) {
            return QString::number(s.lobbySn) == code.mid(12) && s.start.time().hour() == start.time().hour();
        });
        if (it == specials.end())
            return failed + QStringLiteral("没有这个课程");
        l = specialLesson(*book, *it);
        // A session that has started gives a negative time and is refused as well.
        if (book->now().msecsTo(l.start) < specialLimitMs)
            return failed + QStringLiteral("课程开始前5分钟内不能预约");
        // Goes by start alone, so it also answers when the member holds a different special
        // session at that time.
        if (book->find(m.sn, Lesson::Special, l.start))
            return failed + QStringLiteral("您已预约这个课程");
        if (book->overlapping(m.sn, l.start, lessonMinutes))
            return failed + QStringLiteral("您在这个时段已有其他课程");
    } else {
        l = book->newLesson(type == 7 ? Lesson::OneToOne : Lesson::OneToMany, start);
        // The contract is tested before the slot, so a member without the product gets that reason
        // even for a time that does not exist.
        if (type == 7 ? !m.oneToOne : !(m.oneToMany && type == m.smallType))
            return failed + QStringLiteral("合约不含此课程");
        // The same test as in the day list; each state but Free ends the booking with its own
        // reason.
        const SlotLook look = normalSlot(*book, m, l.kind, type, start);
        switch (look.state) {
        case SlotState::None:
            return failed + QStringLiteral("没有这个时段");
        case SlotState::Own:
            return failed + QStringLiteral("您已预约这个时段");
        case SlotState::Other:
            return failed + QStringLiteral("您在这个时段已有其他课程");
        case SlotState::TooLate:
            return failed + QStringLiteral("课程开始前4小时内不能预约");
        case SlotState::Full:
            return failed + QStringLiteral("这个时段已满");
        case SlotState::Free:
            break;
        }
        // newLesson leaves 0 for one-to-many. The type has to be stored, since normalSlot compares
        // it to recognise the member's own slot.
        l.sessionType = type;
    }
    if (!m.unlimited && book->points(m.sn) < l.points)
        return failed + QStringLiteral("点数不足");
    book->add(m.sn, l, !m.unlimited);
    return QStringLiteral("预约成功");
}

HttpReply brandedNowAnswer(bool ok, const QString &errorCode, const QString &start, const Fixtures &fx)
{
    return fx.jsonReply(QJsonObject{{QStringLiteral("IsSuccess"), ok},
                                    {QStringLiteral("ErrorCode"), errorCode},
                                    {QStringLiteral("StartTime"), start}});
}

QString cancelByApi(LessonBook *book, const LessonMember &m, const ReceivedFields &f)
{
    const QString failed = QStringLiteral("取消失败：");
    // Only the member's own lessons are searched, so a serial that belongs to another member is
    // answered like an unknown one.
    const Lesson *l = m.known() ? book->byAttendSn(m.sn, f.value(QStringLiteral("sn"))) : nullptr;
    if (!l)
        return failed + QStringLiteral("没有这个预约");
    // The request repeats date, hour and type, and all three must match the lesson found. The type
    // is the stored one, which for a branded lesson is 0.
    if (l->start.toString(QStringLiteral("yyyy/MM/dd")) != f.value(QStringLiteral("date")) ||
        l->start.time().hour() != f.value(QStringLiteral("time")).toInt() ||
        l->sessionType != f.value(QStringLiteral("type")).toInt())
        return failed + QStringLiteral("预约资料不符");
    if (l->kind == Lesson::Short)
        return failed + QStringLiteral("直播课程不能取消");
    // Lessons that have started or are over have no time left and are refused here too.
    if (book->now().msecsTo(l->start) <= cancelLimitMs)
        return failed + QStringLiteral("课程开始前4小时内不能取消");
    // l points into the list that remove changes, so it must not be read after this line.
    book->remove(m.sn, l->attendSn, !m.unlimited);
    return QStringLiteral("取消成功");
}

// The branded reserve list: book a branded slot or a special session, or cancel a branded lesson.
QJsonArray reserveList(LessonBook *book, const ReserveRecord &r, const Fixtures &fx)
{
    // Expects a record that has passed readReserveRecord, so start time, status and class type can
    // be used without further tests.
    const LessonMember m = LessonMember::byClientSn(fx, r.clientSn);
    if (!m.known() || m.demo || !m.branded || r.contractId != m.contract)
        return reserveListAnswer(false, 1);
    const QDateTime start = LessonBook::parseStartTime(r.startTime);
    if (r.cancel()) {
        const Lesson *l = book->find(m.sn, Lesson::Branded, start);
        // A cancel record does not say which kind it means, so a branded lesson is looked for
        // first and then a special one at the same start.
        if (!l)
            l = book->find(m.sn, Lesson::Special, start);
        if (!l || book->now().msecsTo(l->start) <= cancelLimitMs)
            return reserveListAnswer(false, 1);
        book->remove(m.sn, l->attendSn, !m.unlimited);
        return reserveListAnswer(true, 0);
    }
    Lesson l;
    if (r.classType == QLatin1String("10")) {
        const QList<SpecialAt> specials = specialsOn(*book, start.date());
        // Unlike the code of reserveByCode, the record has the full start, so lobby number and
        // time must both match exactly.
        const auto it = std::find_if(specials.begin(), specials.end(), [&](const SpecialAt &s) {
            return s.lobbySn == r.lobby.toInteger() && s.start == start;
        });
        if (it == specials.end() || book->now().msecsTo(start) < specialLimitMs)
            return reserveListAnswer(false, 3);
        l = specialLesson(*book, *it);
    } else {
        // A branded slot can be booked right up to its start; the four-hour limit of the other
        // lines does not apply.
        if (!brandedStarts(*book).contains(start) || start <= book->now())
            return reserveListAnswer(false, 3);
        l = book->newLesson(Lesson::Branded, start);
    }
    // Also covers the slot itself: booking the same start twice gives code 2. It stands after both
    // branches because special and branded lessons last 45 minutes alike.
    if (book->overlapping(m.sn, start, lessonMinutes))
        return reserveListAnswer(false, 2);
    if (!m.unlimited && book->points(m.sn) < l.points)
        return reserveListAnswer(false, 1);
    book->add(m.sn, l, !m.unlimited);
    return reserveListAnswer(true, 0);
}

void addReservationRoutes(CheckedRoutes &routes, const QString &prefix, LessonBook *book)
{
    CheckedRoute fromApi;
    fromApi.path = prefix + QStringLiteral("/reservation/ReserveFromApi");
    fromApi.rule =
        FieldRule{{{QStringLiteral("c"), FieldSpec::Digits}, {QStringLiteral("s"), FieldSpec::Digits}}, true};
    // Refusals are part of the text; the member and the code are judged in reserveByCode.
    fromApi.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        return plainText(reserveByCode(book, LessonMember::byClientSn(fx, f.value(QStringLiteral("c"))),
                                       f.value(QStringLiteral("s"))));
    });
    routes.add(fromApi);

    CheckedRoute cancel;
    cancel.path = prefix + QStringLiteral("/reservation/CancelFromApi");
    cancel.rule = FieldRule{{{QStringLiteral("c"), FieldSpec::Digits},
                             {QStringLiteral("sn"), FieldSpec::Digits},
                             {QStringLiteral("date")},
                             {QStringLiteral("time"), FieldSpec::Digits},
                             {QStringLiteral("type"), FieldSpec::Digits}},
                            true};
    // Tests only how date and hour are written. A day that does not exist passes and is refused in
    // cancelByApi, as no lesson has that date.
    cancel.check = [](const ReceivedFields &f, const Fixtures &) {
        static const QRegularExpression form(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
        if (!form.match(f.value(QStringLiteral("date"))).hasMatch())
            return QStringLiteral("field 'date' is no date written yyyy/MM/dd");
        if (f.value(QStringLiteral("time")).toInt() > 23)
            return QStringLiteral("field 'time' is no hour from 0 to 23");
        return QString();
    };
    cancel.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        return plainText(cancelByApi(book, LessonMember::byClientSn(fx, f.value(QStringLiteral("c"))), f));
    });
    routes.add(cancel);

    CheckedRoute list;
    list.path = prefix + QStringLiteral("/unlimit/ReserveList");
    list.rule = FieldRule{{{QStringLiteral("data")}}, true};
    list.check = [](const ReceivedFields &f, const Fixtures &fx) {
        ReserveRecord r;
        return readReserveRecord(f.value(QStringLiteral("data")), fx.sites(), &r);
    };
    list.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        // The check can hand back only an error text, so the record is read a second time here to
        // get its values.
        ReserveRecord r;
        readReserveRecord(f.value(QStringLiteral("data")), fx.sites(), &r);
        return fx.jsonReply(reserveList(book, r, fx));
    });
    routes.add(list);

    // Books the branded one-to-many lesson that starts now: the first branded slot from ten
    // minutes ago to an hour ahead.
    CheckedRoute now;
    now.path = prefix + QStringLiteral("/unlimit/ReserveZestraSessionNow");
    now.rule = FieldRule{{{QStringLiteral("clientSn"), FieldSpec::Digits},
                          {QStringLiteral("webSite"), FieldSpec::OneOf},
                          {QStringLiteral("contractId")}},
                         true};
    now.refineRule = sitesIn(QStringLiteral("webSite"));
    now.answer = answerWithBook(book, [book](const ReceivedFields &f, const Fixtures &fx) {
        const LessonMember m = LessonMember::byClientSn(fx, f.value(QStringLiteral("clientSn")));
        if (!m.known() || m.demo || !m.branded || f.value(QStringLiteral("contractId")) != m.contract)
            return brandedNowAnswer(false, QStringLiteral("1"), {}, fx);
        const QDateTime clock = book->now();
        QDateTime start;
        for (const QDateTime &s : brandedStarts(*book)) {
            // At 14:05 this takes starts after 13:55 and up to 15:05, so a lesson that began at
            // 14:00 can still be joined. A start exactly ten minutes ago is out, one exactly an
            // hour ahead is in.
            if (s > clock.addSecs(-10 * 60) && s <= clock.addSecs(3600)) {
                start = s;
                break;
            }
        }
        if (!start.isValid())
            return brandedNowAnswer(false, QStringLiteral("3"), {}, fx);
        const QString startText = start.toString(startForm);
        // This refusal names the start, while the other refusals of the route leave it empty.
        if (book->overlapping(m.sn, start, lessonMinutes))
            return brandedNowAnswer(false, QStringLiteral("2"), startText, fx);
        const Lesson l = book->newLesson(Lesson::Branded, start);
        if (!m.unlimited && book->points(m.sn) < l.points)
            return brandedNowAnswer(false, QStringLiteral("1"), {}, fx);
        book->add(m.sn, l, !m.unlimited);
        return brandedNowAnswer(true, QStringLiteral("0"), startText, fx);
    });
    routes.add(now);

    // The attendance of a branded-line lesson, sent when its class connection stands; the
    // reply is not read.
    CheckedRoute attend;
    attend.path = prefix + QStringLiteral("/Unlimit/UpdateClassStatusId");
    attend.rule = FieldRule{{{QStringLiteral("clientSn"), FieldSpec::Digits}, {QStringLiteral("sessionSn")}}, true};
    // Does not touch the book, so it is not wrapped in answerWithBook and answers even when the
    // lesson fixtures cannot be read.
    attend.answer = [](const ReceivedFields &, const Fixtures &) { return plainText(QStringLiteral("1")); };
    routes.add(attend);
}

// For the test routes, which have no Fixtures object whose jsonReply they could use.
HttpReply jsonAnswer(const QJsonObject &o)
{
    HttpReply r;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

} // namespace

// Loads the book on the first request that needs it. If that fails, the reply is status 500 with
// the reason, the answer does not run, and the next request tries again. The returned function
// keeps the bare pointer, so the book must live as long as the routes.
CheckedAnswer answerWithBook(LessonBook *book, CheckedAnswer answer)
{
    return [book, answer](const ReceivedFields &f, const Fixtures &fx) {
        QString error;
        if (!book->ensureLoaded(&error))
            return HttpReply::text(500, error.toUtf8() + '\n');
        return answer(f, fx);
    };
}

// book must not be null, since the answers use it without a test. classes may be null; the check
// of a broadcast then names no room.
void addLessonRoutes(CheckedRoutes &routes, const QString &prefix, LessonBook *book, ClassFixtures *classes)
{
    addShortSessionRoutes(routes, prefix, book, classes);
    addListRoutes(routes, prefix, book);
    addReservationRoutes(routes, prefix, book);
}

void addLessonTestRoutes(HttpHost *http, LessonBook *book)
{
    http->addExactRoute(QStringLiteral("/_test/lessons/clock"), [book](const HttpRequest &request,
                                                                       const HttpRespond &respond) {
        // Without "now" in the query this stays invalid, which puts the book back on the system
        // clock.
        QDateTime fixed;
        if (request.query.hasQueryItem(QStringLiteral("now"))) {
            fixed = QDateTime::fromString(
                request.query.queryItemValue(QStringLiteral("now"), QUrl::FullyDecoded), Qt::ISODateWithMs);
            // A time with "Z" or an offset parses but is not local time. The book compares its
            // lessons in local time, so such a value is refused and the clock stays as it was.
            if (!fixed.isValid() || fixed.timeSpec() != Qt::LocalTime) {
                respond(HttpReply::text(400, "now needs a local time yyyy-MM-ddTHH:mm:ss[.zzz]\n"));
                return;
            }
        }
        // Only keep=1 keeps the bookings; any other value, or none, starts the book over.
        book->setClock(fixed, request.query.queryItemValue(QStringLiteral("keep")) == QLatin1String("1"));
        respond(jsonAnswer(QJsonObject{{QStringLiteral("now"), book->now().toString(Qt::ISODateWithMs)}}));
    });
    http->addExactRoute(QStringLiteral("/_test/lessons/reset"),
                        [book](const HttpRequest &, const HttpRespond &respond) {
                            // A fixed clock stays in force, so the next load counts its days from
                            // that clock.
                            book->reset();
                            respond(HttpReply::text(200, "reset\n"));
                        });
    http->addExactRoute(QStringLiteral("/_test/lessons/state"), [book](const HttpRequest &request,
                                                                       const HttpRespond &respond) {
        QString error;
        // Not wrapped in answerWithBook, so it loads the book itself; right after a reset it
        // therefore shows the lessons of the fixture file.
        if (!book->ensureLoaded(&error)) {
            respond(HttpReply::text(500, error.toUtf8() + '\n'));
            return;
        }
        respond(jsonAnswer(book->stateOf(request.query.queryItemValue(QStringLiteral("clientSn")))));
    });
}
