#include "media/ClipStreamer.h"

#include "rtmp/FlvReader.h"
#include "rtmp/ServerStreamService.h"

#include <QFile>

namespace {
// Tags leave this far ahead of their time, so a player's small buffer never runs dry.
constexpr quint32 leadMs = 100;
constexpr int tickMs = 20;
// After a stall (a stopped process) the clip goes on from now rather than sending the backlog.
constexpr quint32 maxBacklogMs = 2000;
} // namespace

QList<rtmp::FlvTag> ClipStreamer::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    rtmp::FlvReader reader(&file);
    if (!reader.readHeader()) {
        *error = reader.errorString();
        return {};
    }
    QList<rtmp::FlvTag> tags;
    rtmp::FlvTag t;
    rtmp::FlvReader::Result r;
    while ((r = reader.readTag(&t)) == rtmp::FlvReader::Result::Tag)
        tags.append(t);
    if (r == rtmp::FlvReader::Result::Error) {
        *error = reader.errorString();
        return {};
    }
    if (tags.isEmpty())
        *error = QStringLiteral("no tags");
    return tags;
}

ClipStreamer::ClipStreamer(rtmp::ServerStreamService *streams, const QStringList &names,
                           const QList<rtmp::FlvTag> &clip, QObject *parent)
    : QObject(parent), m_streams(streams), m_clip(clip)
{
    quint32 last = 0;
    quint32 lastVideo = 0;
    quint32 videoGap = 0;
    for (const rtmp::FlvTag &t : std::as_const(m_clip)) {
        last = qMax(last, t.timestamp);
        if (t.type == rtmp::FlvTag::Video) {
            if (t.timestamp > lastVideo)
                videoGap = t.timestamp - lastVideo;
            lastVideo = t.timestamp;
        }
    }
    // The next loop starts one frame after the last one of this loop.
    m_loopLength = last + (videoGap ? videoGap : 40);
    for (const QString &name : names) {
        if (streams && streams->startSource(name))
            m_names.append(name);
    }
    m_clock.start();
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &ClipStreamer::pump);
    if (!m_names.isEmpty() && !m_clip.isEmpty()) {
        m_timer.start();
        QTimer::singleShot(0, this, &ClipStreamer::pump);
    }
}

ClipStreamer::~ClipStreamer()
{
    if (m_streams) {
        for (const QString &name : std::as_const(m_names))
            m_streams->stopSource(name);
    }
}

void ClipStreamer::pump()
{
    if (!m_streams || m_clip.isEmpty())
        return;
    const quint64 now = quint64(m_clock.elapsed());
    const quint64 horizon = now + leadMs;
    for (int sent = 0; sent < 1000; ++sent) {
        if (m_next >= m_clip.size()) {
            m_next = 0;
            m_loopBase += m_loopLength;
            m_firstLoop = false;
        }
        rtmp::FlvTag t = m_clip.at(m_next);
        // Metadata once, at the start: the players that come later get the server's copy.
        if (t.type == rtmp::FlvTag::Script && !m_firstLoop) {
            ++m_next;
            continue;
        }
        const quint64 at = quint64(m_loopBase) + t.timestamp;
        if (at > horizon)
            return;
        if (at + maxBacklogMs < now) {
            // Skip to the clip time of now; the players resume at the next key frame.
            m_loopBase += quint32(now - at);
            continue;
        }
        t.timestamp = quint32(at);
        ++m_next;
        for (const QString &name : std::as_const(m_names))
            m_streams->sourceTag(name, t);
    }
}
