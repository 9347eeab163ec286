#pragma once

#include "rtmp/FlvTag.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace rtmp {
class ServerStreamService;
}

// A packed clip as a live stream: the server publishes it under one or more names and sends its
// tags in real time, over and over, with timestamps that keep rising from loop to loop, so the
// players see one endless stream.
class ClipStreamer : public QObject
{
    Q_OBJECT

public:
    // clip: the tags of an FLV file, in order. Names already published elsewhere are left out.
    ClipStreamer(rtmp::ServerStreamService *streams, const QStringList &names,
                 const QList<rtmp::FlvTag> &clip, QObject *parent = nullptr);
    ~ClipStreamer() override;

    // The names this streamer publishes under.
    QStringList names() const { return m_names; }

    // Reads an FLV file's tags; an empty list and the reason when it cannot.
    static QList<rtmp::FlvTag> load(const QString &path, QString *error);

private:
    void pump();

    QPointer<rtmp::ServerStreamService> m_streams;
    QStringList m_names;
    QList<rtmp::FlvTag> m_clip;
    quint32 m_loopLength = 0;
    quint32 m_loopBase = 0;
    qsizetype m_next = 0;
    bool m_firstLoop = true;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
