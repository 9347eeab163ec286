/*
 * Writes each recorded class's cues to an event file and sends them, along with a time code every
 * second, into the room's streams. startRoom must come first: it opens the file and registers the
 * room, and cue ignores rooms that are not registered. One timer serves all rooms, running from
 * the first start to the last end.
 */
#include "media/ClassRecorder.h"

#include "media/RoomStreams.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace {
// A runaway client cannot fill the disk: a long class has some tens of thousands of lines.
constexpr qint64 maxLines = 500000;
} // namespace

ClassRecorder::ClassRecorder(RoomStreams *streams, QObject *parent) : QObject(parent), m_streams(streams)
{
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &ClassRecorder::tick);
}

ClassRecorder::~ClassRecorder()
{
    // The map owns its Room objects through plain pointers; deleting one also closes its file.
    qDeleteAll(m_rooms);
}

// Session "202612018101" goes into the folder for "202612". The names pass through safeFileName
// before they enter the path.
QString ClassRecorder::eventFilePath(const QString &store, const QString &roomId, const QString &sessionSn)
{
    return QDir(store).filePath(QStringLiteral("recording4/wb_") + RoomStreams::safeFileName(sessionSn.left(6)) +
                                QLatin1Char('/') + RoomStreams::safeFileName(roomId + QLatin1Char('_') + sessionSn) +
                                QStringLiteral(".utf8"));
}

void ClassRecorder::startRoom(const QString &room, const QString &roomId, const QString &sessionSn, qint64 startMs,
                              const QString &presenterStream)
{
    if (m_store.isEmpty() || m_rooms.contains(room))
        return;
    const QString path = eventFilePath(m_store, roomId, sessionSn);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto *r = new Room;
    r->file = std::make_unique<QFile>(path);
    const bool again = m_written.contains(path);
    m_written.insert(path);
    // A reopened file gets the opening line only if it is still empty, so a class that resumes
    // does not repeat it.
    const bool fresh = !again || r->file->size() == 0;
    if (!r->file->open(again ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "recording: cannot write %s\n", qPrintable(path));
        // The room was not registered yet, so isRecording stays false and its cues are dropped.
        delete r;
        return;
    }
    r->startMs = startMs;
    r->presenterStream = presenterStream;
    m_rooms.insert(room, r);
    if (fresh)
        writeLine(*r, 0, QStringLiteral("a-init4"));
    if (!m_clock.isActive())
        m_clock.start();
}

void ClassRecorder::endRoom(const QString &room)
{
    // take() gives null for an unknown room, and deleting null does nothing, so ending a room
    // twice is harmless.
    delete m_rooms.take(room);
    if (m_rooms.isEmpty())
        m_clock.stop();
}

QString ClassRecorder::chatFileForm(const QString &markup)
{
    // The closing tag must have the same number as the opening one, 3 or 4, and the message may
    // span lines. Markup that does not fit is returned unchanged.
    static const QRegularExpression form(
        QStringLiteral("^(<h1>.*?</h1>)<h([34])>(.*)</h\\2>\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(markup);
    return m.hasMatch() ? m.captured(1) + QLatin1Char('|') + m.captured(3) : markup;
}

void ClassRecorder::writeLine(Room &r, qint64 at, const QString &text)
{
    // The count belongs to the Room, so it starts at zero again when a class is reopened.
    if (r.lines >= maxLines)
        return;
    // A line is one line: a break inside a payload would start a line of its own.
    QString clean = text;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    ++r.lines;
    r.file->write((QString::number(at) + QLatin1Char('-') + clean + QStringLiteral("\r\n")).toUtf8());
    // Hands every line to the system at once, so a reader of the file need not wait for it to
    // close.
    r.file->flush();
}

void ClassRecorder::cue(const QString &room, const QString &text, qint64 at)
{
    Room *r = m_rooms.value(room);
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    // The code is exactly one character, so the first dash must be at index 1: "c-hi" passes,
    // "ab-hi" and "-hi" are dropped.
    if (!r || dash != 1)
        return;
    const QString code = text.left(1);
    const QString payload = text.mid(2);
    const QString fileText = code == QLatin1String("c") ? code + QLatin1Char('-') + chatFileForm(payload) : text;
    writeLine(*r, at < 0 ? QDateTime::currentMSecsSinceEpoch() : at, fileText);
    // The stream gets the text as it came; only the file has the rewritten chat form.
    m_streams->sendData(room, r->presenterStream, {rtmp::AmfValue(QStringLiteral("onCuePointEvent")), rtmp::AmfValue(text)});
}

// Seconds count from the room's start: ticks at 2996 and 4004 ms send 3 and 4, where cutting off
// would send 2 and 4.
void ClassRecorder::tick()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = m_rooms.cbegin(); it != m_rooms.cend(); ++it) {
        // The clock ticks about a second apart: rounding keeps one step per tick.
        const double seconds = std::round(double(now - it.value()->startMs) / 1000.0);
        for (const QString &name : m_streams->recordedNames(it.key()))
            m_streams->sendData(it.key(), name,
                                {rtmp::AmfValue(QStringLiteral("onTimeCodeEvent")), rtmp::AmfValue::number(seconds)});
    }
}
