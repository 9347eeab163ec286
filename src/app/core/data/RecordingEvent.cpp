/*
 * Builds and parses the dash-separated text of recording events. The factory functions pair an
 * event code with a payload, cueText() and fileLine() turn the pair into text, and fromCue() and
 * fromLine() take such text apart again. Parsing always returns an event: parts that are missing
 * stay empty, and a time that cannot be read is flagged through timeValid instead of being
 * reported as an error.
 */
#include "core/data/RecordingEvent.h"

#include "core/KavantConstants.h"

#include <cmath>

using K = KavantConstants;

RecordingEvent RecordingEvent::fromCue(const QString &text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    // Text without a dash is all code and has an empty payload, as in "x" against "x-".
    if (dash < 0)
        return RecordingEvent(text, QString());
    return RecordingEvent(text.left(dash), text.mid(dash + 1));
}

RecordingEvent RecordingEvent::fromLine(QStringView line)
{
    RecordingEvent e;
    // Only the first two dashes separate: "1200-x--5|7" gives time 1200, code "x" and payload
    // "-5|7". A line that starts with a dash has an empty time text, so its time is 0 and
    // timeValid is false.
    const qsizetype first = line.indexOf(QLatin1Char('-'));
    const QStringView timeText = first < 0 ? line : line.left(first);
    bool ok = false;
    e.time = timeText.toLongLong(&ok);
    // A time written as a floating-point number is accepted too: "1.5e3" becomes 1500, and a
    // fraction is cut off.
    if (!ok) {
        const double t = timeText.toDouble(&ok);
        // The bound stays below the qint64 maximum of about 9.22e18, because converting a larger,
        // infinite or NaN double is undefined.
        ok = ok && std::isfinite(t) && std::fabs(t) < 9e18;
        e.time = ok ? qint64(t) : 0;
    }
    e.timeValid = ok;
    if (first < 0)
        return e;
    const qsizetype second = line.indexOf(QLatin1Char('-'), first + 1);
    if (second < 0) {
        e.code = line.mid(first + 1).toString();
        return e;
    }
    e.code = line.mid(first + 1, second - first - 1).toString();
    e.payload = line.mid(second + 1).toString();
    return e;
}

QStringList RecordingEvent::fileLines(const QString &file)
{
    // CR LF only: a chat line may hold a bare line feed of its own.
    return file.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString RecordingEvent::fileLine() const
{
    return QString::number(time) + QLatin1Char('-') + cueText();
}

QString RecordingEvent::userName(const QString &loginName)
{
    const qsizetype tilde = loginName.indexOf(K::NAME_DELIMITER.front());
    return tilde < 0 ? loginName : loginName.left(tilde);
}

RecordingEvent RecordingEvent::login(const QString &user, const QString &role, int roomType)
{
    return {K::PLAYBACK_RECORD_EVENT,
            user + QLatin1Char('|') + role + QLatin1Char('|') + QString::number(roomType)};
}

RecordingEvent RecordingEvent::logout(const QString &user, const QString &role)
{
    return {K::PLAYBACK_LOGOUT_EVENT, user + QLatin1Char('|') + role};
}

RecordingEvent RecordingEvent::chat(const QString &lineMarkup)
{
    return {K::PLAYBACK_CHAT_EVENT, lineMarkup};
}

RecordingEvent RecordingEvent::page(int index)
{
    return {K::PLAYBACK_PAGE_EVENT, QString::number(index)};
}

RecordingEvent RecordingEvent::shape(const QString &shapeCueRecord)
{
    return {K::PLAYBACK_SHAPE_EVENT, shapeCueRecord};
}

RecordingEvent RecordingEvent::deleteShape(const QString &sID)
{
    return {K::PLAYBACK_DELETE_SHAPE_EVENT, sID};
}

RecordingEvent RecordingEvent::clearShapes()
{
    return {K::PLAYBACK_CLEAR_SHAPES_EVENT, QString()};
}

RecordingEvent RecordingEvent::mouse(double x, double y)
{
    return {K::PLAYBACK_MOUSE_EVENT, number(x) + QLatin1Char('|') + number(y)};
}

RecordingEvent RecordingEvent::pointer(double x, double y)
{
    return {K::PLAYBACK_POINTER_EVENT, number(x) + QLatin1Char('|') + number(y)};
}

RecordingEvent RecordingEvent::clock(qint64 serverMs)
{
    return {K::PLAYBACK_TIME_EVENT, QString::number(serverMs)};
}

RecordingEvent RecordingEvent::clapHands()
{
    return {K::PLAYBACK_CLAP_HANDS_EVENT, QStringLiteral("1")};
}

QString RecordingEvent::number(double v)
{
    // Below 1e15 a whole double converts to qint64 exactly, so 3.0 is written "3" and -0.0 becomes
    // "0". Other values get 15 significant digits, which hides binary rounding: 0.1 + 0.2 is
    // written "0.3".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}
