#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include "features/playback/PlaybackNetStream.h"
class StreamDecodeWorker;

// The presenter's recorded video, decoded on a thread of its own: the latest picture, for the
// player panel's surface.
class PlaybackVideo : public QObject
{
    Q_OBJECT
public:
    explicit PlaybackVideo(QObject *parent = nullptr);
    ~PlaybackVideo() override;

    // Decodes this stream from now on (none: stops).
    void attach(PlaybackNetStream *stream);
    QImage picture() const { return m_picture; }
    int picturesShown() const { return m_shown; }

Q_SIGNALS:
    void pictureChanged(const QImage &picture);

private:
    void stopDecoding();

    QPointer<PlaybackNetStream> m_stream;
    StreamDecodeWorker *m_decoder = nullptr;
    QImage m_picture;
    int m_shown = 0;
};
