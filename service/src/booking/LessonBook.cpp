/*
 * Holds each member's lessons and point balance in memory for the run. ensureLoaded calls build,
 * which reads the fixture file, fixes the base day from the clock and turns the listed bookings
 * into lessons; lookups made before that find nothing. add and remove then change a member's
 * lesson list and balance together. The finders return pointers into those lists, so a pointer
 * holds only until the next add, remove or reset.
 */
#include "booking/LessonBook.h"

#include "fixtures/Fixtures.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString fixturePath = QStringLiteral("/fixtures/lessons.json");

// One table serves both directions: fixtureLesson goes from text to kind, kindName from kind to
// text. The texts are also the keys under "points" and "titles" in the fixture file.
const QList<QPair<Lesson::Kind, QString>> &kindNames()
{
    static const QList<QPair<Lesson::Kind, QString>> names{{Lesson::OneToOne, QStringLiteral("1to1")},
                                                           {Lesson::OneToMany, QStringLiteral("1toM")},
                                                           {Lesson::Special, QStringLiteral("special")},
                                                           {Lesson::Short, QStringLiteral("short")},
                                                           {Lesson::Branded, QStringLiteral("branded")}};
    return names;
}

} // namespace

LessonBook::LessonBook(QStringList roots) : m_roots(std::move(roots)) {}

QDateTime LessonBook::now() const
{
    return m_fixedClock.isValid() ? m_fixedClock : QDateTime::currentDateTime();
}

void LessonBook::setClock(const QDateTime &fixed, bool keep)
{
    if (keep) { // the book counts its days from the clock before the move
        QString error;
        ensureLoaded(&error);
    } else {
        reset();
    }
    m_fixedClock = fixed;
}

// m_config, m_base and the fixed clock stay; the next build overwrites the first two. Serials
// start again at 700001, so the same fixture file yields the same serials after a reset.
void LessonBook::reset()
{
    m_loaded = false;
    m_lessons.clear();
    m_points.clear();
    m_bookedThisRun.clear();
    m_nextAttendSn = 700001;
}

bool LessonBook::ensureLoaded(QString *error)
{
    if (m_loaded)
        return true;
    m_loaded = build(error);
    return m_loaded;
}

bool LessonBook::build(QString *error)
{
    if (!readFixtureObject(m_roots, fixturePath, QStringLiteral("members"), &m_config, error))
        return false;
    // Must be set before fixtureLesson runs, which counts days and lobby numbers from it.
    m_base = now().date();
    for (const QJsonValue &v : m_config.value(QStringLiteral("members")).toArray()) {
        const QJsonObject m = v.toObject();
        const QString sn = m.value(QStringLiteral("clientSn")).toString();
        m_points.insert(sn, m.value(QStringLiteral("points")).toInt());
        for (const QJsonValue &b : m.value(QStringLiteral("bookings")).toArray()) {
            Lesson l = fixtureLesson(b.toObject());
            if (!l.start.isValid()) {
                *error = QStringLiteral("lesson fixtures: a booking of %1 has no valid time").arg(sn);
                return false;
            }
            // Numbered through all members in file order, so no two lessons share a serial; add
            // goes on with the same counter.
            l.attendSn = QString::number(m_nextAttendSn++);
            m_lessons[sn].append(l);
        }
    }
    return true;
}

// An unknown kind name is taken as OneToOne, and a missing day as the base day.
Lesson LessonBook::fixtureLesson(const QJsonObject &b) const
{
    Lesson::Kind kind = Lesson::OneToOne;
    for (const auto &k : kindNames()) {
        if (k.second == b.value(QStringLiteral("kind")).toString())
            kind = k.first;
    }
    const QDate day = m_base.addDays(b.value(QStringLiteral("day")).toInt());
    QString time = b.value(QStringLiteral("time")).toString();
    const int index = b.value(QStringLiteral("index")).toInt();
    QJsonObject special;
    // A special booking names only its day and index; the time comes from the "specials" entry, in
    // place of any time of its own.
    if (kind == Lesson::Special) {
        special = m_config.value(QStringLiteral("specials")).toArray().at(index).toObject();
        time = special.value(QStringLiteral("time")).toString();
    }
    Lesson l = newLesson(kind, QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm"))));
    switch (kind) {
    case Lesson::OneToMany:
        l.sessionType = b.value(QStringLiteral("type")).toInt(4);
        break;
    case Lesson::Special:
        l.lobbySn = QString::number(specialLobbySn(day, index));
        l.title =
            special.value(QStringLiteral("title")).toString().remove(QStringLiteral("<br>")).simplified();
        break;
    case Lesson::Short:
        // Type, length and id follow the same rules as shortType, shortMinutes and shortSpecialId
        // in LessonRoutes.cpp, or the routes would not see the lesson as booked. On 5 March at
        // 14:30, index 2 gives type 98, 10 minutes and "030514302".
        l.sessionType = index % 2 == 0 ? 98 : 97;
        l.minutes = l.sessionType == 98 ? 10 : 20;
        l.lobbySn = l.start.toString(QStringLiteral("MMddHHmm")) + QString::number(index);
        break;
    case Lesson::OneToOne:
    case Lesson::Branded:
        break;
    }
    return l;
}

// OneToMany, Short and Branded start with session type 0, and the first two get theirs from the
// caller. The length stays 45 minutes unless the caller changes it.
Lesson LessonBook::newLesson(Lesson::Kind kind, const QDateTime &start) const
{
    Lesson l;
    l.kind = kind;
    l.start = start;
    l.sessionType = kind == Lesson::OneToOne ? 7 : kind == Lesson::Special ? 99 : 0;
    l.points = m_config.value(QStringLiteral("points")).toObject().value(kindName(kind)).toInt();
    l.title = m_config.value(QStringLiteral("titles")).toObject().value(kindName(kind)).toString();
    return l;
}

// Two days after the base day, index 3 gives 523. Numbers stay distinct while index is below 10,
// as 10 would give the first number of the next day.
int LessonBook::specialLobbySn(const QDate &date, int index) const
{
    return 500 + 10 * int(m_base.daysTo(date)) + index;
}

QList<Lesson> LessonBook::lessonsOf(const QString &clientSn) const
{
    QList<Lesson> out = m_lessons.value(clientSn);
    std::sort(out.begin(), out.end(), [](const Lesson &a, const Lesson &b) { return a.start < b.start; });
    return out;
}

const Lesson *LessonBook::find(const QString &clientSn, Lesson::Kind kind, const QDateTime &start) const
{
    const auto it = m_lessons.constFind(clientSn);
    if (it == m_lessons.constEnd())
        return nullptr;
    for (const Lesson &l : *it) {
        if (l.kind == kind && l.start == start)
            return &l;
    }
    return nullptr;
}

// except is compared by address, so it must be a pointer from this book, not a copy. A lesson from
// 10:00 to 10:45 does not clash with a span that starts at 10:45.
const Lesson *LessonBook::overlapping(const QString &clientSn, const QDateTime &start, int minutes,
                                      const Lesson *except) const
{
    const auto it = m_lessons.constFind(clientSn);
    if (it == m_lessons.constEnd())
        return nullptr;
    for (const Lesson &l : *it) {
        if (&l != except && l.overlaps(start, minutes))
            return &l;
    }
    return nullptr;
}

const Lesson *LessonBook::byAttendSn(const QString &clientSn, const QString &attendSn) const
{
    const auto it = m_lessons.constFind(clientSn);
    if (it == m_lessons.constEnd())
        return nullptr;
    for (const Lesson &l : *it) {
        if (l.attendSn == attendSn)
            return &l;
    }
    return nullptr;
}

// Checks neither overlap nor balance; that is up to the caller. Without charge the stored points
// become 0, so a later refund returns nothing.
Lesson LessonBook::add(const QString &clientSn, Lesson lesson, bool charge)
{
    lesson.attendSn = QString::number(m_nextAttendSn++);
    if (charge)
        m_points[clientSn] -= lesson.points;
    else
        lesson.points = 0;
    m_lessons[clientSn].append(lesson);
    m_bookedThisRun.insert(clientSn);
    return lesson;
}

bool LessonBook::remove(const QString &clientSn, const QString &attendSn, bool refund)
{
    auto it = m_lessons.find(clientSn);
    if (it == m_lessons.end())
        return false;
    for (qsizetype i = 0; i < it->size(); ++i) {
        if (it->at(i).attendSn == attendSn) {
            // Gives back the points stored on the lesson, read before removeAt drops it.
            if (refund)
                m_points[clientSn] += it->at(i).points;
            it->removeAt(i);
            return true;
        }
    }
    return false;
}

QJsonObject LessonBook::stateOf(const QString &clientSn) const
{
    QJsonArray lessons;
    for (const Lesson &l : lessonsOf(clientSn)) {
        lessons.append(
            QJsonObject{{QStringLiteral("kind"), kindName(l.kind)},
                        {QStringLiteral("start"), l.start.toString(QStringLiteral("yyyy/MM/dd HH:mm"))},
                        {QStringLiteral("minutes"), l.minutes},
                        {QStringLiteral("sessionType"), l.sessionType},
                        {QStringLiteral("attendSn"), l.attendSn},
                        {QStringLiteral("lobbySn"), l.lobbySn},
                        {QStringLiteral("points"), l.points}});
    }
    return QJsonObject{{QStringLiteral("clientSn"), clientSn},
                       {QStringLiteral("points"), points(clientSn)},
                       {QStringLiteral("now"), now().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("lessons"), lessons}};
}

QString LessonBook::kindName(Lesson::Kind kind)
{
    for (const auto &k : kindNames()) {
        if (k.first == kind)
            return k.second;
    }
    return {};
}

QDateTime LessonBook::parseStartTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})/(\\d{2})/(\\d{2}) (\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // QDateTime turns an invalid time on a valid date into midnight, so 25:00 has to be caught
    // here. Without seconds the sixth capture is empty and reads as 0.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}
