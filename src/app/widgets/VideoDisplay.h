#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class VideoSurface;

// One participant's video tile: the shown name with its role marks over its video surface.
// connect() fixes the stream name and mode and asks for the stream (streamWanted); the media
// feature makes it, feeds the surface and drops it again on streamClosed.
class VideoDisplay : public QFrame
{
    Q_OBJECT
public:
    explicit VideoDisplay(QWidget *parent = nullptr);

    QPointer<QObject> nc; // the connection to play or publish on
    QString userName;     // the full user name (also the object name)
    QString displayName;
    QString publishName;
    bool isPresenter = false;
    bool isSender = false;
    bool hasCamera = false;
    bool isAdmin = false;
    bool isContainITName = false; // set by connect() for a staff name
    QObject *camera = nullptr;
    QObject *microphone = nullptr;
    QString userSn;
    int userType = 0;
    QString streamFileFormatPrefix;
    QString streamFileFormat;
    // A recorded class names its streams by session serial.
    QString sessionSerial;
    bool recorded = false;

    // Fixes the stream name and starts publishing (sender) or playing; shows the fields.
    void connect(bool reconnecting = false);
    // connect(true) once, a second later.
    void connectWithDelay();
    void receiveVideo(bool on);
    void close();
    void pause();
    void resume();
    // Own tile: the camera on (preview and stream) or off.
    void publishVideo(bool on);

    // In the tile strip the picture has the strip's tile size; an empty size lets it fill the
    // tile (the main video).
    void setPictureSize(QSize size);
    // The name and role marks under the picture; off where a name row of its own names the tile.
    void setCaptionShown(bool shown);
    bool isCaptionShown() const { return m_captionShown; }

    QString streamName() const { return m_streamName; }
    // "append" for a recorded class's own stream, else "live".
    QString publishMode() const { return m_publishMode; }
    VideoSurface *video() const { return m_picture; }
    bool isPublishingVideo() const { return m_publishingVideo; }
    bool isStreaming() const { return m_streaming; }
    bool isReceivingVideo() const { return m_receiving; }
    double receiveVideoFPS = 0;

    // What the stream has carried so far, as the media features count it (bytes and bytes per
    // second; the live delay in seconds). The server's statistics request reads it.
    struct StreamInfo
    {
        double videoBytes = 0;
        double videoBytesPerSecond = 0;
        double audioBytes = 0;
        double audioBytesPerSecond = 0;
        double dataBytes = 0;
        double dataBytesPerSecond = 0;
        double byteCount = 0;
        double currentBytesPerSecond = 0;
        double liveDelay = 0;
    };
    StreamInfo streamInfo;
Q_SIGNALS:
    // The stream should be made (publish or play by isSender) under streamName().
    void streamWanted(bool reconnecting);
    void streamClosed();
    void videoReceivingChanged(bool on);
    void videoPublishingChanged(bool on);
    void pauseWanted(bool paused);

private:
    void refresh();

    QLabel *m_name;
    QLabel *m_marks;
    VideoSurface *m_picture;
    QString m_streamName;
    QString m_publishMode;
    bool m_publishingVideo = false;
    bool m_streaming = false;
    bool m_receiving = true;
    bool m_captionShown = true;
};
