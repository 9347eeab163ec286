#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;

// One participant's video tile: the shown name with its role marks over a picture place. The
// stream itself comes with the media features: connect() fixes the stream name and marks the
// tile publishing or playing, which is what they read.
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
    void connect();
    void receiveVideo(bool on);
    void close();

    QString streamName() const { return m_streamName; }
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

private:
    void refresh();

    QLabel *m_name;
    QLabel *m_marks;
    QLabel *m_picture;
    QString m_streamName;
    bool m_streaming = false;
    bool m_receiving = true;
};
