#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include "widgets/PictureFrame.h"
#include "features/playback/PlayHeadFeed.h"

// The presenter's recorded video and sound: the latest picture, for the player panel's surface,
// and the sound, at the output device. Each frame is decoded when the play head reaches it, so
// the picture keeps in step with the position, the chat and the board.
class PlaybackVideo : public QObject
{
    Q_OBJECT
public:
    explicit PlaybackVideo(QObject *parent = nullptr);
    ~PlaybackVideo() override;

    // Decodes this stream from now on (none: stops).
    void attach(PlaybackNetStream *stream);
    QImage picture() const { return m_picture.toImage(); }
    int picturesShown() const { return m_shown; }
    // The stream time of the picture shown, in ms.
    quint32 pictureTime() const { return m_pictureTime; }
    // The presenter's feed, none while nothing is attached.
    PlayHeadFeed *feed() const { return m_feed; }

Q_SIGNALS:
    void pictureChanged(const PictureFrame &picture);

private:
    void stopDecoding();

    QPointer<PlayHeadFeed> m_feed;
    PictureFrame m_picture;
    int m_shown = 0;
    quint32 m_pictureTime = 0;
};
