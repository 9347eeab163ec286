#include "features/playback/core/EventFileParser.h"

#include "core/KavantConstants.h"
#include "core/data/RecordingEvent.h"

#include <QDateTime>

using K = KavantConstants;

const QList<RecordEvent> &ParsedRecording::list(const QString &key) const
{
    static const QList<RecordEvent> none;
    const auto it = playbackMap.constFind(key);
    return it == playbackMap.constEnd() ? none : *it;
}

bool EventFileParser::isWebcastRoomType(int roomType)
{
    return roomType == K::ROOM_TYPE_WEBCAST1 ||
           (roomType >= K::ROOM_TYPE_WEBCAST2 && roomType <= K::ROOM_TYPE_WEBCAST7);
}

bool EventFileParser::isStaffName(const QString &name)
{
    return name.startsWith(K::STAFF_PM_PREFIX) || name.startsWith(K::STAFF_IT_PREFIX) ||
           name.startsWith(K::STAFF_CS_PREFIX);
}

namespace {

struct Line
{
    RecordingEvent event;
    QStringList payloadFields; // split on "|"
};

QString roleOf(const QStringList &f)
{
    return f.size() > 1 ? f.at(1) : QStringLiteral("0");
}

// Payload fields 3 and 4 of a login line: a stream prefix and format, a delay (3 = "2") or a
// volume. The presenter's number is always its volume.
void readStreamFields(RecordEvent &r, const QStringList &f, bool presenter)
{
    if (f.size() > 2 && !presenter) {
        bool ok = false;
        r.roomType = f.at(2).toInt(&ok);
        r.hasRoomType = true;
    }
    if (f.size() <= 3)
        return;
    bool isNumber = false;
    const double n = f.at(3).toDouble(&isNumber);
    if (!isNumber) {
        r.streamFileFormatPrefix = f.at(3);
        if (f.size() > 4)
            r.streamFileFormat = f.at(4);
        return;
    }
    if (presenter || n != 2) {
        r.volume = n;
        return;
    }
    QString delay = f.value(4);
    const bool negative = delay.startsWith(QLatin1Char('!'));
    if (negative)
        delay.remove(0, 1);
    bool ok = false;
    const double d = delay.toDouble(&ok);
    if (ok)
        r.delayAdjustTime = negative ? -d : d;
}

bool halfHour(qint64 ms)
{
    // Minute 30 of the server's UTC clock: the class's own half hour wherever the device is.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).time().minute() == 30;
}

} // namespace

namespace {

// Read each line once; lines without a time are no events.
void addLine(QList<Line> &parsed, QStringView text)
{
    if (text.isEmpty())
        return;
    Line l{RecordingEvent::fromLine(text), {}};
    if (!l.event.timeValid)
        return;
    if (l.event.code == K::PLAYBACK_RECORD_EVENT || l.event.code == K::PLAYBACK_LOGOUT_EVENT)
        l.payloadFields = l.event.payload.split(QLatin1Char('|'));
    parsed.append(std::move(l));
}

} // namespace

static ParsedRecording buildTimeline(const QList<Line> &parsed, bool startWithAttendees);

ParsedRecording EventFileParser::processWBFile(const QStringList &lines, bool startWithAttendees)
{
    QList<Line> parsed;
    parsed.reserve(lines.size());
    for (const QString &text : lines)
        addLine(parsed, text);
    return buildTimeline(parsed, startWithAttendees);
}

ParsedRecording EventFileParser::processWBFileText(QStringView file, bool startWithAttendees)
{
    QList<Line> parsed;
    qsizetype from = 0;
    while (from < file.size()) {
        // CR LF ends a line; a bare line feed is part of it.
        qsizetype end = from;
        for (;;) {
            end = file.indexOf(QLatin1Char('\n'), end);
            if (end < 0 || (end > from && file.at(end - 1) == QLatin1Char('\r')))
                break;
            ++end;
        }
        if (end < 0) {
            addLine(parsed, file.mid(from));
            break;
        }
        addLine(parsed, file.mid(from, end - 1 - from));
        from = end + 1;
    }
    return buildTimeline(parsed, startWithAttendees);
}

static ParsedRecording buildTimeline(const QList<Line> &parsed, bool startWithAttendees)
{
    ParsedRecording rec;
    rec.playbackStartWithAttendees = startWithAttendees;

    // First pass: the room type, from the first host login only.
    bool halfHourSearch = false;
    for (const Line &l : parsed) {
        if (l.event.code != K::PLAYBACK_RECORD_EVENT || l.payloadFields.value(1) != QLatin1String("1"))
            continue;
        if (l.payloadFields.size() > 2) {
            rec.roomType = l.payloadFields.at(2).toInt();
            if (rec.roomType == K::ROOM_TYPE_WEBCAST1) {
                rec.playbackStartFromBeginning = true;
                rec.playbackStartWithAttendees = false;
                halfHourSearch = true;
            }
        }
        break;
    }
    rec.isPlaybackWebcastSession = EventFileParser::isWebcastRoomType(rec.roomType);

    const auto inBefore = [&](const QString &name) {
        if (EventFileParser::isStaffName(name))
            return true;
        for (const RecordEvent &r : rec.beforePlaybackStreamList)
            if (r.name == name)
                return true;
        return false;
    };
    const auto inAfter = [&](const QString &name) {
        if (rec.presenterRecordEvent && rec.presenterRecordEvent->name == name)
            return true;
        if (inBefore(name))
            return true;
        for (const RecordEvent &r : rec.afterPlaybackStreamList)
            if (r.name == name)
                return true;
        return false;
    };

    // Second pass: settings, presenter, stream lists and the zero point.
    bool beforePresenter = true, presenterSeen = false, attendeeBeforePresenter = false, gapFixed = false;
    double presenterLastLogout = 0;
    for (const Line &l : parsed) {
        const RecordingEvent &e = l.event;
        const double t = double(e.time);
        if (e.code == K::PLAYBACK_INIT_EVENT) {
            const QStringList lf = e.payload.split(QLatin1Char('-')); // line fields from 2 on
            if (lf.value(0) == QLatin1String("init4")) {
                rec.recordingWithTimeCode = true;
                if (e.time == 0)
                    halfHourSearch = false;
            }
            if (lf.size() > 1)
                rec.startTimeParam = lf.at(1).toInt();
            if (lf.size() > 2)
                rec.recordLenParam = lf.at(2).toInt();
        } else if (e.code == K::PLAYBACK_SPECIAL_EVENT) {
            const QStringList lf = e.payload.split(QLatin1Char('-'));
            const QString kind = lf.value(0), f3 = lf.value(1), f4 = lf.value(2);
            if (kind == QLatin1String("1")) {
                rec.readLocalWBEventsFlag = true;
                if (!f3.isEmpty())
                    rec.readLocalWBEventAdjust = f3.toDouble();
                if (!f4.isEmpty())
                    rec.readLocalWBEventTimeInterval = f4.toInt();
            } else if (kind == QLatin1String("2")) {
                rec.movePlayHeadAfterTimeIntFlag = true;
                if (!f3.isEmpty())
                    rec.movePlayHeadAfterTimeStart = f3.toDouble();
                if (!f4.isEmpty())
                    rec.movePlayHeadAfterTime = f4.toDouble();
            } else if (kind == QLatin1String("3")) {
                rec.readLocalWBEventsOnlyFlag = true;
                if (!f3.isEmpty())
                    rec.readLocalWBEventTypes = f3;
                if (!f4.isEmpty())
                    rec.readLocalWBEventTimeInterval = f4.toInt();
            }
        } else if (e.code == K::PLAYBACK_RECORD_EVENT) {
            const QStringList &f = l.payloadFields;
            const QString userText = f.value(0);
            const QString user = RecordingEvent::userName(userText);
            const QString role = roleOf(f);
            if (rec.playbackStartFromBeginning && rec.playbackTimeBase <= 0)
                rec.playbackTimeBase = t;
            if (beforePresenter && role == QLatin1String("1")) {
                RecordEvent p(rec.playbackStartFromBeginning ? t : 0, K::PLAYBACK_RECORD_EVENT, userText,
                              role);
                if (!rec.playbackStartFromBeginning)
                    rec.playbackTimeBase = t;
                readStreamFields(p, f, true);
                rec.presenterRecordEvent = p;
                beforePresenter = false;
                presenterSeen = true;
            } else if (!rec.isPlaybackWebcastSession) {
                const bool mayMoveZero =
                    rec.playbackStartWithAttendees && !attendeeBeforePresenter && !gapFixed;
                if (beforePresenter) {
                    if (!inBefore(user)) {
                        RecordEvent r(t, K::PLAYBACK_RECORD_EVENT, userText, role);
                        readStreamFields(r, f, false);
                        rec.beforePlaybackStreamList.append(r);
                        attendeeBeforePresenter = true;
                    }
                } else if (mayMoveZero && user == rec.presenterName()) {
                    // The presenter logs in again: an attendee already there fixes the gap.
                    if (!rec.afterPlaybackStreamList.isEmpty())
                        gapFixed = true;
                } else if (!inAfter(user)) {
                    if (mayMoveZero && presenterLastLogout == 0) {
                        rec.startTimeGap = (t - rec.playbackTimeBase) / 1000;
                        rec.playbackTimeBase = t;
                        gapFixed = true;
                    }
                    RecordEvent r(t, K::PLAYBACK_RECORD_EVENT, userText, role);
                    readStreamFields(r, f, false);
                    rec.afterPlaybackStreamList.append(r);
                }
            }
        } else if (e.code == K::PLAYBACK_LOGOUT_EVENT) {
            if (rec.playbackStartWithAttendees && presenterSeen && !attendeeBeforePresenter && !gapFixed &&
                RecordingEvent::userName(l.payloadFields.value(0)) == rec.presenterName())
                presenterLastLogout = t;
        } else if (e.code == K::PLAYBACK_TIME_EVENT) {
            if (halfHourSearch && halfHour(e.time)) {
                halfHourSearch = false;
                rec.playbackTimeBase = t;
            }
        }
    }

    // The start offset moves the zero point later.
    rec.startTimeGap += rec.startTimeParam;
    rec.playbackTimeBase += double(rec.startTimeParam) * 1000;

    const double base = rec.playbackTimeBase;
    const auto seconds = [base](double ms) { return (ms - base) / 1000; };
    if (rec.playbackStartFromBeginning) {
        if (rec.presenterRecordEvent)
            rec.presenterRecordEvent->time = seconds(rec.presenterRecordEvent->time);
        for (RecordEvent &r : rec.beforePlaybackStreamList)
            r.time = seconds(r.time);
    }
    for (RecordEvent &r : rec.afterPlaybackStreamList)
        r.time = seconds(r.time);

    // Third pass: the event lists.
    QList<RecordEvent> logins;
    QString pageKey = QStringLiteral("p0");
    for (const Line &l : parsed) {
        const RecordingEvent &e = l.event;
        const QString &code = e.code;
        if (code == K::PLAYBACK_INIT_EVENT)
            continue;
        const double t = double(e.time);
        const double tt = seconds(t);
        if (code == K::PLAYBACK_RECORD_EVENT) {
            if (rec.firstPlaybackLoginTime == -1)
                rec.firstPlaybackLoginTime = t;
            logins.append(RecordEvent(tt, code, l.payloadFields.value(0), roleOf(l.payloadFields)));
        } else if (code == K::PLAYBACK_LOGOUT_EVENT) {
            rec.lastPlaybackLogoutTime = t;
            logins.append(RecordEvent(tt, code, l.payloadFields.value(0), roleOf(l.payloadFields)));
        } else if (code == K::PLAYBACK_SHAPE_EVENT || code == K::PLAYBACK_DELETE_SHAPE_EVENT ||
                   code == K::PLAYBACK_CLEAR_SHAPES_EVENT) {
            rec.playbackMap[pageKey].append(RecordEvent(tt, code, e.payload));
        } else if (code == K::PLAYBACK_PAGE_EVENT) {
            pageKey = QLatin1Char('p') + e.payload;
            rec.playbackMap[pageKey];
            rec.playbackMap[code].append(RecordEvent(tt, code, e.payload));
        } else if (code == K::PLAYBACK_CHAT_EVENT && rec.readLocalWBEventsFlag) {
            // Stored as a line to everyone; the message is all after the header's "|".
            const qsizetype bar = e.payload.indexOf(QLatin1Char('|'));
            if (bar < 0)
                continue;
            rec.playbackMap[code].append(RecordEvent(tt, code,
                                                     e.payload.left(bar) + QStringLiteral("<h3>") +
                                                         e.payload.mid(bar + 1) + QStringLiteral("</h3>")));
        } else {
            rec.playbackMap[code].append(RecordEvent(tt, code, e.payload));
        }
    }
    if (!logins.isEmpty())
        rec.playbackMap.insert(K::PLAYBACK_RECORD_EVENT, std::move(logins));

    if (!rec.presenterRecordEvent)
        rec.errorKey = QStringLiteral("lblPresenterRecordNotFound");
    return rec;
}
