/*
 * Finds the device's cameras, opens a preferred one and turns its video into pictures of a set
 * size and rate. platformCameras gives each entry a function that opens it, and takeBackCamera
 * calls these until one yields a source. An opened DeviceCamera is wired but idle until start,
 * which also sets the size and frame gap that onFrame applies. Errors go out through
 * accessChanged.
 */
#include "features/media/CameraList.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDateTime>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

// With front, back, back and default 0, the order tried is 1, 2, 0. The caller gets a source
// without a parent and has to own it; "chosen" stays untouched when nothing opens.
FrameSource *CameraList::takeBackCamera(int *chosen) const
{
    const auto tryOpen = [&](int i) -> FrameSource * {
        // An entry without an open function counts as one that failed to open.
        FrameSource *source = entries.at(i).open ? entries.at(i).open() : nullptr;
        if (source && chosen)
            *chosen = i;
        return source;
    };
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).position != FrameSource::Position::Back)
            continue;
        if (FrameSource *s = tryOpen(i))
            return s;
    }
    if (defaultIndex >= 0 && defaultIndex < entries.size()) {
        if (FrameSource *s = tryOpen(defaultIndex))
            return s;
    }
    // The default cannot be opened either: any camera is better than none.
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).position == FrameSource::Position::Back || i == defaultIndex)
            continue;
        if (FrameSource *s = tryOpen(i))
            return s;
    }
    return nullptr;
}

namespace {
FrameSource::Position positionOf(QCameraDevice::Position p)
{
    switch (p) {
    case QCameraDevice::BackFace:
        return FrameSource::Position::Back;
    case QCameraDevice::FrontFace:
        return FrameSource::Position::Front;
    default:
        return FrameSource::Position::Unknown;
    }
}
} // namespace

CameraList CameraList::platformCameras()
{
    CameraList list;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    const QCameraDevice standard = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice &device : inputs) {
        // The size before the append is the index this device is about to get.
        if (device == standard)
            list.defaultIndex = int(list.entries.size());
        // The function keeps its own copy of the id and looks the device up again when called, so
        // a camera unplugged since then gives null.
        const QByteArray id = device.id();
        list.entries.append({device.description(), positionOf(device.position()),
                             [id]() -> FrameSource * { return DeviceCamera::open(id); }});
    }
    if (list.entries.isEmpty()) {
        list.entries.append({QStringLiteral("synthetic"), FrameSource::Position::Unknown,
                             []() -> FrameSource * { return new SyntheticCamera; }});
        list.defaultIndex = 0;
    } else if (list.defaultIndex < 0) {
        // No listed device matched the platform's default, so the first one takes that place.
        list.defaultIndex = 0;
    }
    return list;
}

DeviceCamera *DeviceCamera::open(const QByteArray &deviceId)
{
    QCameraDevice device;
    for (const QCameraDevice &d : QMediaDevices::videoInputs()) {
        if (d.id() == deviceId)
            device = d;
    }
    if (device.isNull())
        return nullptr;
    auto *camera = new QCamera(device);
    if (camera->error() != QCamera::NoError) {
        delete camera;
        return nullptr;
    }
    auto *source = new DeviceCamera;
    // Camera, session and sink all become children of the source and are freed with it.
    camera->setParent(source);
    source->m_camera = camera;
    source->m_name = device.description();
    source->m_position = positionOf(device.position());
    source->m_session = new QMediaCaptureSession(source);
    source->m_sink = new QVideoSink(source);
    source->m_session->setCamera(camera);
    source->m_session->setVideoSink(source->m_sink);
    QObject::connect(source->m_sink, SIGNAL(videoFrameChanged(QVideoFrame)), source, SLOT(frameArrived()));
    QObject::connect(camera, SIGNAL(errorOccurred(QCamera::Error,QString)), source, SLOT(cameraFailed()));
    return source;
}

void DeviceCamera::frameArrived()
{
    onFrame(m_sink->videoFrame());
}

void DeviceCamera::cameraFailed()
{
    // m_refused lets one refusal through, however many errors follow.
    if (m_camera->error() == QCamera::NoError || m_refused)
        return;
    m_refused = true;
    Q_EMIT accessChanged(false);
}

DeviceCamera::~DeviceCamera()
{
    if (m_camera)
        m_camera->stop();
}

void DeviceCamera::start(int width, int height, int fps)
{
    m_width = qBound(16, width, 1920);
    m_height = qBound(16, height, 1080);
    // The lower bound of 1 prevents a division by zero. A rate of 6 gives a gap of 166 ms.
    m_frameGapMs = 1000 / qBound(1, fps, 60);
    // The smallest format that still covers the capture size.
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    QCameraFormat best;
    for (const QCameraFormat &f : formats) {
        const QSize r = f.resolution();
        // Both sides must be large enough. For 158 by 135, a 160 by 120 format fails on height,
        // and 320 by 240 wins over 640 by 480 by area.
        if (r.width() < m_width || r.height() < m_height)
            continue;
        if (best.isNull() || qint64(r.width()) * r.height() <
                                 qint64(best.resolution().width()) * best.resolution().height())
            best = f;
    }
    // When no format is large enough, the camera keeps its current one and onFrame scales the
    // picture up.
    if (!best.isNull())
        m_camera->setCameraFormat(best);
    // Makes the first frame after a start pass the gap test.
    m_lastFrameMs = -1;
    m_camera->start();
}

void DeviceCamera::stop()
{
    m_camera->stop();
}

bool DeviceCamera::isActive() const
{
    return m_camera->isActive();
}

void DeviceCamera::onFrame(const QVideoFrame &frame)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With frames every 33 ms and a gap of 166, the one at 165 is dropped and the one at 198
    // passes.
    if (m_lastFrameMs >= 0 && now - m_lastFrameMs < m_frameGapMs)
        return;
    QImage picture = frame.toImage();
    if (picture.isNull())
        return;
    // Set only after a successful conversion, so an unreadable frame does not use up the slot.
    m_lastFrameMs = now;
    // The picture is stretched to exactly the requested size, even if its proportions change.
    Q_EMIT frameReady(picture.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32));
}
