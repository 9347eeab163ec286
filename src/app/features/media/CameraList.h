#pragma once

#include "features/media/FrameSource.h"

#include <QList>
#include <QString>

#include <functional>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The platform's cameras in the platform's order, each with the side of the device it faces,
// and which of them the platform calls its default. Opening an entry gives its frame source, or
// null when the camera cannot be opened.
struct CameraList
{
    struct Entry
    {
        QString name;
        FrameSource::Position position = FrameSource::Position::Unknown;
        std::function<FrameSource *()> open;
    };
    QList<Entry> entries;
    int defaultIndex = -1; // -1: no default

    // The member's camera: the first back camera by index that opens; else the default; else
    // the first other entry that opens. Null when none opens. `chosen` gets the entry's index.
    FrameSource *takeBackCamera(int *chosen = nullptr) const;

    // The cameras Qt Multimedia finds on this device; where it finds none (this machine, the
    // run command), the synthetic camera stands in as the one default camera.
    static CameraList platformCameras();
};

// A camera of the device through Qt Multimedia: its frames, scaled to the capture size and
// thinned to the capture rate. A camera error after opening (on a phone: the member refused
// access) reports access refused.
class DeviceCamera : public FrameSource
{
    Q_OBJECT
public:
    // Null when the camera cannot be opened.
    static DeviceCamera *open(const QByteArray &deviceId);
    ~DeviceCamera() override;

    QString name() const override { return m_name; }
    Position position() const override { return m_position; }
    void start(int width, int height, int fps) override;
    void stop() override;
    bool isActive() const override;

private Q_SLOTS:
    // Connected by name: Qt Multimedia is opened on its first call, so its classes' member
    // addresses are not the library's own (see cmake/LazyLink.cmake).
    void frameArrived();
    void cameraFailed();

private:
    DeviceCamera() = default;
    void onFrame(const QVideoFrame &frame);

    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QVideoSink *m_sink = nullptr;
    QString m_name;
    Position m_position = Position::Unknown;
    int m_width = 158;
    int m_height = 135;
    qint64 m_frameGapMs = 166;
    qint64 m_lastFrameMs = -1;
    bool m_refused = false;
};
