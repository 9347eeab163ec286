/*
 * Releases the tags of an FLV file on a timer, each once the play clock plus the lead has reached
 * its timestamp. open() reads the file header, collects the leading headers and builds the seek
 * table that start() and seek() look up, so it has to succeed first. The clock is a base stream
 * time plus the time elapsed since its last restart; pausing, resuming and seeking work by moving
 * that base. A tag read but not yet due is kept between pump() turns.
 */
#include "rtmp/FlvPlayback.h"

#include <QTimer>

namespace rtmp {

FlvPlayback::FlvPlayback(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(20);
    QObject::connect(m_timer, &QTimer::timeout, this, &FlvPlayback::pump);
}

bool FlvPlayback::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = m_file.errorString();
        return false;
    }
    if (!m_reader.readHeader()) {
        *error = m_reader.errorString();
        return false;
    }
    // Keep what precedes the first frame: metadata and codec configuration.
    const qint64 first = m_reader.position();
    FlvTag t;
    for (int i = 0; i < 16 && m_reader.readTag(&t) == FlvReader::Result::Tag; ++i) {
        if (t.type == FlvTag::Script || t.isSequenceHeader())
            m_headers.append(t);
        else if (t.type == FlvTag::Video || t.type == FlvTag::Audio)
            break;
    }
    m_first = t.timestamp;
    // Probing consumed tags, and scan() covers only what lies ahead of the reader, so go back
    // first.
    m_reader.seek(first);
    m_reader.scan(&m_points, &m_duration); // a damaged tail still plays up to the damage
    m_hasVideo = m_reader.hasVideo();
    return true;
}

void FlvPlayback::restartClock(quint32 at)
{
    m_base = at;
    m_clock.start();
}

quint32 FlvPlayback::position() const
{
    // The elapsed timer keeps counting through a pause or stop, so only the base is valid then.
    if (!m_running || m_paused || !m_clock.isValid())
        return m_base;
    return m_base + quint32(m_clock.elapsed());
}

void FlvPlayback::sendHeaders()
{
    for (FlvTag h : std::as_const(m_headers)) {
        // h is a copy, so the stored headers keep their own timestamps. Stamping with m_base means
        // restartClock() has to run first.
        h.timestamp = m_base;
        Q_EMIT tag(h);
    }
}

void FlvPlayback::start(qint64 startMs, qint64 lengthMs)
{
    m_running = true;
    m_paused = false;
    m_havePending = false;
    const quint32 at = quint32(qMax<qint64>(0, startMs));
    quint32 point = 0;
    const qint64 offset = flvSeekOffset(m_points, at, &point);
    if (offset >= 0 && at > 0)
        m_reader.seek(offset);
    else
        point = m_first; // recordings need not start at zero
    restartClock(point);
    // Counted from the point reached, not the one requested: start 5000 landing on 4000 with
    // length 2000 ends at 6000.
    m_end = lengthMs >= 0 ? qint64(point) + lengthMs : -1;
    if (offset >= 0 && at > 0)
        sendHeaders();
    m_timer->start();
    QTimer::singleShot(0, this, &FlvPlayback::pump);
}

void FlvPlayback::pause()
{
    if (!m_running || m_paused)
        return;
    // Read before m_paused is set; afterwards position() would return the old base and lose the
    // time played since.
    m_base = position();
    m_paused = true;
    m_timer->stop();
}

void FlvPlayback::resume()
{
    if (!m_running || !m_paused)
        return;
    m_paused = false;
    restartClock(m_base);
    m_timer->start();
    QTimer::singleShot(0, this, &FlvPlayback::pump);
}

quint32 FlvPlayback::seek(quint32 ms)
{
    quint32 point = 0;
    const qint64 offset = flvSeekOffset(m_points, ms, &point);
    if (offset < 0)
        return m_base;
    m_reader.seek(offset);
    // The tag read ahead belongs to the old place in the file.
    m_havePending = false;
    restartClock(point);
    if (m_end >= 0)
        m_end = -1; // a seek ends a play length
    sendHeaders();
    // A stopped or finished playback comes back paused at the new point, so resume() can continue
    // from it.
    if (!m_running) {
        m_running = true;
        m_paused = true;
    }
    if (!m_paused)
        QTimer::singleShot(0, this, &FlvPlayback::pump);
    return point;
}

void FlvPlayback::stop()
{
    m_running = false;
    m_timer->stop();
}

void FlvPlayback::pump()
{
    if (!m_running || m_paused)
        return;
    // At position 4000 with a lead of 500, tags up to 4500 leave now. The sum is 64 bits wide so
    // it cannot wrap.
    const quint64 horizon = quint64(position()) + quint64(m_lead);
    // Bounded per turn so one slow consumer cannot hold the loop.
    for (int sent = 0; sent < 500; ++sent) {
        if (!m_havePending) {
            const FlvReader::Result r = m_reader.readTag(&m_pending);
            if (r != FlvReader::Result::Tag) {
                m_base = m_lastSent;
                m_running = false;
                m_timer->stop();
                if (r == FlvReader::Result::Error)
                    Q_EMIT failed(m_reader.errorString());
                Q_EMIT finished();
                return;
            }
            m_havePending = true;
        }
        if (m_end >= 0 && qint64(m_pending.timestamp) > m_end) {
            m_base = m_lastSent;
            m_running = false;
            m_timer->stop();
            Q_EMIT finished();
            return;
        }
        if (m_pending.timestamp > horizon)
            return;
        // Cleared before the emit, because a receiver may call seek() or start() from the slot and
        // their state must not be overwritten.
        m_havePending = false;
        m_lastSent = m_pending.timestamp;
        Q_EMIT tag(m_pending);
        if (!m_running || m_paused)
            return; // a receiver paused or stopped us
    }
}

} // namespace rtmp
