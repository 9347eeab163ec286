#pragma once

#include "rtmp/FlvReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>

class QTimer;

namespace rtmp {

// Plays a recorded FLV file in real time on the event loop: tags leave a little ahead of their
// timestamps (the lead), from a seek point, for a length, with pause, resume and seek.
class FlvPlayback : public QObject
{
    Q_OBJECT
public:
    explicit FlvPlayback(QObject *parent = nullptr);

    bool open(const QString &path, QString *error);
    quint32 duration() const { return m_duration; }
    bool hasVideo() const { return m_hasVideo; }

    // start and length in ms; length < 0 plays to the end. The first tags (metadata, sequence
    // headers) before the first seek point are always sent so a decoder can start.
    void start(qint64 startMs, qint64 lengthMs = -1);
    void pause();
    void resume();
    // Moves to the seek point at or before ms; playing goes on from there unless paused.
    // Returns the position reached.
    quint32 seek(quint32 ms);
    void stop();

    bool isPaused() const { return m_paused; }
    bool isRunning() const { return m_running; }
    // The stream time of the play head, in ms.
    quint32 position() const;
    void setLead(int ms) { m_lead = qMax(0, ms); }

Q_SIGNALS:
    void tag(const rtmp::FlvTag &tag);
    void finished();
    void failed(const QString &error);

private:
    void pump();
    void sendHeaders();
    void restartClock(quint32 at);

    QFile m_file;
    FlvReader m_reader{&m_file};
    QList<FlvSeekPoint> m_points;
    QList<FlvTag> m_headers; // metadata and sequence headers, resent after every seek
    quint32 m_duration = 0;
    bool m_hasVideo = false;
    QTimer *m_timer;
    QElapsedTimer m_clock;
    quint32 m_base = 0; // stream time at m_clock's start
    quint32 m_lastSent = 0;
    quint32 m_first = 0; // timestamp of the first tag
    qint64 m_end = -1;   // stream time to stop after, -1 none
    int m_lead = 500;
    bool m_paused = false;
    bool m_running = false;
    bool m_havePending = false;
    FlvTag m_pending;
};

} // namespace rtmp
