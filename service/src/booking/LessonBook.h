#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

// One lesson a member holds.
struct Lesson
{
    enum Kind
    {
        OneToOne,
        OneToMany,
        Special,
        Short,
        Branded,
    };

    Kind kind = OneToOne;
    QDateTime start;
    int minutes = 45;
    // 7, the small-class type, 99 (special), 97 or 98 (short sessions), 0 (branded line).
    int sessionType = 7;
    QString attendSn;
    // Special: its lobby number; short session: its `SpecialId`.
    QString lobbySn;
    // Charged when booked, given back when cancelled.
    int points = 0;
    QString title;

    QDateTime end() const { return start.addSecs(qint64(minutes) * 60); }
    bool overlaps(const QDateTime &otherStart, int otherMinutes) const
    {
        return start < otherStart.addSecs(qint64(otherMinutes) * 60) && otherStart < end();
    }
};

// What the lesson lists offer and what each member holds, for the run. Built from
// "fixtures/lessons.json" (the overlay first) at first use, with its days counted from the
// service's clock then; bookings and cancels change it in memory only. A test may fix the clock,
// which starts over from the fixture file.
class LessonBook
{
public:
    explicit LessonBook(QStringList roots);

    bool ensureLoaded(QString *error);
    // The service's clock: the system's local time, or the local time a test fixed.
    QDateTime now() const;
    // An invalid time goes back to the system clock. The book starts over unless `keep` is set
    // (a test moves the clock past what it booked).
    void setClock(const QDateTime &fixed, bool keep = false);
    void reset();

    const QJsonObject &config() const { return m_config; }
    // The day the book was built on: special sessions are numbered from it.
    QDate baseDate() const { return m_base; }
    // Lobby number of special session `index` on `date` (500 + 10 x day + index).
    int specialLobbySn(const QDate &date, int index) const;

    // A lesson of that kind with the fixture's points and title for its line.
    Lesson newLesson(Lesson::Kind kind, const QDateTime &start) const;

    QList<Lesson> lessonsOf(const QString &clientSn) const;
    // The member's lesson of that kind starting then, or null.
    const Lesson *find(const QString &clientSn, Lesson::Kind kind, const QDateTime &start) const;
    // Another lesson of the member that overlaps the span, or null; `except` is left out.
    const Lesson *overlapping(const QString &clientSn, const QDateTime &start, int minutes,
                              const Lesson *except = nullptr) const;
    const Lesson *byAttendSn(const QString &clientSn, const QString &attendSn) const;
    // Books (gives it the next attendance serial); `charge` takes its points off the balance.
    Lesson add(const QString &clientSn, Lesson lesson, bool charge);
    // Cancels; `refund` gives its points back.
    bool remove(const QString &clientSn, const QString &attendSn, bool refund);
    int points(const QString &clientSn) const { return m_points.value(clientSn); }
    // Whether the member booked anything in this run (then no longer a first reserver).
    bool bookedThisRun(const QString &clientSn) const { return m_bookedThisRun.contains(clientSn); }

    QJsonObject stateOf(const QString &clientSn) const;

    static QString kindName(Lesson::Kind kind);
    // "yyyy/MM/dd HH:mm", optionally with ":ss" (the branded line spells its times so).
    static QDateTime parseStartTime(const QString &text);

private:
    bool build(QString *error);
    Lesson fixtureLesson(const QJsonObject &b) const;

    QStringList m_roots;
    QDateTime m_fixedClock;
    bool m_loaded = false;
    QJsonObject m_config;
    QDate m_base;
    QHash<QString, QList<Lesson>> m_lessons;
    QHash<QString, int> m_points;
    QSet<QString> m_bookedThisRun;
    int m_nextAttendSn = 700001;
};
