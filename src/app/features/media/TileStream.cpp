/*
 * Runs the network stream of one video tile in one of two roles, fixed at construction by the
 * tile's isSender. A publisher takes camera pictures and microphone samples, encodes them to FLV
 * tags and sends them once the server has confirmed the publishing. A player passes the received
 * tags to a decode worker, whose pictures go to the tile's surface and whose sound goes to an
 * AudioPlayer. Both roles add their bytes to the tile's streamInfo. shutDown ends either role, and
 * m_down then keeps late signals from touching the tile.
 */
#include "features/media/TileStream.h"

#include "core/model/KavantModelLocator.h"
#include "features/media/AudioPlayer.h"
#include "features/media/MediaDevices.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetStream.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QLoggingCategory>
#include <QTimer>

#include <cmath>

Q_LOGGING_CATEGORY(lcMedia, "lumora.media")

TileStream::TileStream(VideoDisplay *tile, rtmp::RtmpConnection *connection, MediaCamera *camera,
                       MediaMicrophone *microphone, double bufferTime)
    : QObject(tile), m_tile(tile), m_camera(camera), m_microphone(microphone), m_publisher(tile->isSender)
{
    m_stream = new rtmp::NetStream(connection, this);
    m_stream->setBufferTime(bufferTime);
    QObject::connect(m_stream, &rtmp::NetStream::netStatus, this, &TileStream::onStatus);
    // onMetaData and onDataEvent arrive as data messages; nothing here needs them.
    QObject::connect(tile, &VideoDisplay::streamClosed, this, [this] {
        // Shut down at once, as deleteLater leaves the object alive until the event loop gets to
        // it.
        shutDown();
        deleteLater();
    });
    QObject::connect(tile, &VideoDisplay::pauseWanted, this, [this](bool paused) {
        if (m_stream)
            paused ? m_stream->pause() : m_stream->resume();
    });
    if (m_publisher) {
        QObject::connect(tile, &VideoDisplay::videoPublishingChanged, this, &TileStream::setVideoOn);
        m_videoEncoder = std::make_unique<FlvVideoEncoder>();
        m_audioEncoder = std::make_unique<FlvAudioEncoder>();
        if (m_camera)
            QObject::connect(m_camera, &MediaCamera::settingsChanged, this, &TileStream::configureVideo);
        // The encoder has to exist by now, because setVideoOn goes through configureVideo, which
        // does nothing without one.
        setVideoOn(tile->hasCamera && m_camera);
        if (m_microphone) {
            const bool speex = m_microphone->codec() == FlvAudioEncoder::Codec::Speex;
            if (!m_audioEncoder->configure(m_microphone->codec(), m_microphone->framesPerPacket,
                                           m_microphone->encodeQuality))
                qCWarning(lcMedia) << "the" << (speex ? "Speex" : "Nellymoser") << "encoder cannot be opened";
            QObject::connect(m_microphone, &MediaMicrophone::samplesReady, this, &TileStream::onSamples);
            // The microphone is asked for the encoder's own sample rate, so the encoder is
            // configured before this.
            m_microphone->attach(m_audioEncoder->sampleRate());
            m_micAttached = true;
        }
        // Camera and microphone may already deliver by now; onFrame and onSamples send nothing
        // until the server answers with NetStream.Publish.Start.
        m_stream->publish(tile->streamName(), tile->publishMode());
    } else {
        m_decoder = new StreamDecodeWorker(this);
        m_audio = new AudioPlayer(this);
        QObject::connect(m_decoder, &StreamDecodeWorker::picture, this, [this](const PictureFrame &picture) {
            takeReceivedCounts();
            if (!m_down && m_tile->hasCamera && m_tile->isReceivingVideo())
                m_tile->video()->showPicture(picture);
        });
        QObject::connect(m_decoder, &StreamDecodeWorker::audio, this, [this](const QByteArray &pcm) {
            takeReceivedCounts();
            if (!m_down)
                m_audio->play(pcm);
        });
        // Pictures are made at the size the tile paints them.
        VideoSurface *surface = tile->video();
        // Set once by hand, since the signal connected next reports only later changes of the box.
        m_decoder->setPictureBox(surface->pictureBox(), surface->pictureBoxRatio());
        QObject::connect(surface, &VideoSurface::pictureBoxChanged, m_decoder, &StreamDecodeWorker::setPictureBox);
        QObject::connect(m_decoder, &StreamDecodeWorker::trouble, this, &TileStream::showTrouble);
        QObject::connect(m_decoder, &StreamDecodeWorker::videoLost, this, [this] {
            if (!m_down)
                m_tile->video()->showPlaceholder(
                    KavantModelLocator::getInstance()->text(QStringLiteral("lblVideoUnavailable")));
        });
        // Audio and video go from the connection's media thread straight to the decoder's; this
        // thread gets their pictures and sound. The data tags still come here.
        // They are read in bursts, a few wake-ups a second instead of one per arrival, and the
        // decoder spaces them out again by their time stamps.
        m_stream->setReadGathering(rtmp::NetStream::PacedGatherMs);
        m_decoder->setPacing(m_stream->readGatheringMs());
        StreamDecodeWorker *decoder = m_decoder;
        // This handler runs on the connection's media thread. It therefore only adds to the atomic
        // counters and feeds the decoder, and leaves the tile's figures to takeReceivedCounts on
        // this object's thread.
        m_stream->setMediaHandler([this, decoder](const rtmp::FlvTag &tag) {
            (tag.type == rtmp::FlvTag::Video ? m_receivedVideo : m_receivedAudio)
                .fetch_add(tag.data.size(), std::memory_order_relaxed);
            decoder->feed(tag);
        });
        QObject::connect(m_stream, &rtmp::NetStream::tagReceived, this, [this](const rtmp::FlvTag &tag) {
            if (!m_down) {
                takeReceivedCounts();
                countTag(tag);
                m_decoder->feed(tag);
            }
        });
        // The figures stay current for a stream nothing of which can be decoded.
        auto *counts = new QTimer(this);
        QObject::connect(counts, &QTimer::timeout, this, &TileStream::takeReceivedCounts);
        counts->start(1000);
        QObject::connect(tile, &VideoDisplay::videoReceivingChanged, this, [this](bool on) {
            if (m_stream)
                m_stream->receiveVideo(on);
        });
        // The classroom sets the presenter's received frame rate right after connecting the tile.
        QTimer::singleShot(0, this, [this] {
            // A frame rate of zero or less means that no limit is asked for.
            if (m_stream && !m_down && m_tile->receiveVideoFPS > 0)
                m_stream->receiveVideoFPS(m_tile->receiveVideoFPS);
        });
        m_stream->play(tile->streamName(), -1);
        // A tile that starts with its video switched off says so here; later changes come through
        // videoReceivingChanged.
        if (!tile->isReceivingVideo())
            m_stream->receiveVideo(false);
    }
}

TileStream::~TileStream()
{
    shutDown();
}

// May be called more than once, by the tile's close, by a replacing stream and by the destructor;
// only the first call does the work.
void TileStream::shutDown()
{
    if (m_down)
        return;
    // Set before anything is torn down, so that calls arriving during the steps below find the
    // stream already down.
    m_down = true;
    setVideoOn(false);
    if (m_micAttached && m_microphone) {
        // Disconnected before the detach, so no more samples reach an encoder that is on its way
        // out.
        QObject::disconnect(m_microphone, nullptr, this, nullptr);
        m_microphone->detach();
    }
    m_micAttached = false;
    if (m_audio) {
        m_audio->stop();
        // The sound device's close runs events of its own: the player goes apart from this
        // stream and its tile, which may be deleted in those very events.
        m_audio->setParent(nullptr);
        m_audio->deleteLater();
        m_audio = nullptr;
    }
    if (m_decoder)
        m_decoder->stop();
    if (m_stream) {
        m_stream->close();
        m_stream->deleteLater();
    }
}

void TileStream::setVolume(double volume)
{
    if (m_audio)
        m_audio->setVolume(volume);
}

// Milliseconds since publishing was confirmed, used as the time stamp of the outgoing tags; 0
// before that.
quint32 TileStream::now() const
{
    return quint32(m_clock.isValid() ? m_clock.elapsed() : 0);
}

void TileStream::onStatus(const rtmp::AmfValue &info)
{
    const QString code = info.member("code").toString();
    if (code == QLatin1String("NetStream.Publish.Start"))
        startPublishing();
    Q_EMIT statusCode(code);
}

void TileStream::startPublishing()
{
    // A repeated start status must not restart the clock, or the time stamps would jump back to 0
    // in the middle of the stream.
    if (m_publishing || m_down)
        return;
    m_publishing = true;
    m_clock.start();
}

// Runs when the video is switched on and again whenever the camera's settings change, so the
// encoder follows a new size, rate or quality while publishing.
void TileStream::configureVideo()
{
    if (!m_camera || !m_videoEncoder)
        return;
    m_videoEncoder->configure(m_camera->width(), m_camera->height(), m_camera->fps(), m_camera->quality(),
                              m_camera->keyFrameInterval(), m_camera->bandwidth());
}

void TileStream::setVideoOn(bool on)
{
    // The wish counts only with a camera present and the stream still up. Returning when nothing
    // changes keeps the camera's attach and detach calls in pairs.
    on = on && !m_down && m_camera;
    if (on == m_videoOn)
        return;
    m_videoOn = on;
    if (on) {
        configureVideo();
        QObject::connect(m_camera, &MediaCamera::frameReady, this, &TileStream::onFrame);
        m_camera->attach();
    } else if (m_camera) {
        QObject::disconnect(m_camera, &MediaCamera::frameReady, this, &TileStream::onFrame);
        m_camera->detach();
        // The empty placeholder takes the last camera picture off the tile.
        m_tile->video()->showPlaceholder(QString());
    }
}

void TileStream::onFrame(const QImage &picture)
{
    if (m_down)
        return;
    // Shown before the publishing check, so the member sees the own picture even while the server
    // has not confirmed yet.
    m_tile->video()->showPicture(picture); // the local preview
    if (!m_publishing || !m_stream)
        return;
    for (const rtmp::FlvTag &tag : m_videoEncoder->encode(picture, now())) {
        countTag(tag);
        m_stream->sendTag(tag);
        ++m_tagsSent;
    }
    updateLiveDelay();
}

// The encoder may return no tag or several for one block of samples; each is counted and sent on
// its own.
void TileStream::onSamples(const QByteArray &pcm)
{
    if (!m_publishing || m_down || !m_stream)
        return;
    for (const rtmp::FlvTag &tag : m_audioEncoder->encode(pcm, now())) {
        countTag(tag);
        m_stream->sendTag(tag);
        ++m_tagsSent;
    }
    updateLiveDelay();
}

void TileStream::countTag(const rtmp::FlvTag &tag)
{
    countBytes(tag.type, double(tag.data.size()));
}

void TileStream::takeReceivedCounts()
{
    if (m_down)
        return;
    // exchange reads and zeroes the counter in one step. Bytes the media thread adds right
    // afterwards stay in it for the next call, so none are lost or counted twice.
    if (const qint64 video = m_receivedVideo.exchange(0, std::memory_order_relaxed))
        countBytes(rtmp::FlvTag::Video, double(video));
    if (const qint64 audio = m_receivedAudio.exchange(0, std::memory_order_relaxed))
        countBytes(rtmp::FlvTag::Audio, double(audio));
}

// Adds to the running totals and to a window of at least one second. When the window is full, its
// sums become rates: 50000 video bytes in 1250 ms give a factor of 1000 / 1250 = 0.8 and so 40000
// bytes per second. The window closes only when bytes are counted, so the rates keep their last
// values while nothing arrives.
void TileStream::countBytes(quint8 type, double size)
{
    VideoDisplay::StreamInfo &info = m_tile->streamInfo;
    if (type == rtmp::FlvTag::Video) {
        info.videoBytes += size;
        m_windowVideo += size;
    } else if (type == rtmp::FlvTag::Audio) {
        info.audioBytes += size;
        m_windowAudio += size;
    } else {
        // Whatever is neither video nor audio counts as data.
        info.dataBytes += size;
        m_windowData += size;
    }
    info.byteCount += size;
    if (!m_rateWindow.isValid())
        m_rateWindow.start();
    const qint64 elapsed = m_rateWindow.elapsed();
    if (elapsed >= 1000) {
        const double perSecond = 1000.0 / double(elapsed);
        info.videoBytesPerSecond = m_windowVideo * perSecond;
        info.audioBytesPerSecond = m_windowAudio * perSecond;
        info.dataBytesPerSecond = m_windowData * perSecond;
        info.currentBytesPerSecond = (m_windowVideo + m_windowAudio + m_windowData) * perSecond;
        m_windowVideo = m_windowAudio = m_windowData = 0;
        m_rateWindow.restart();
    }
}

// The delay is the queued bytes divided by the sending rate: 30000 bytes at 40000 per second give
// 0.75 s.
void TileStream::updateLiveDelay()
{
    VideoDisplay::StreamInfo &info = m_tile->streamInfo;
    const double queued = double(m_stream->queuedOutputBytes());
    double rate = info.currentBytesPerSecond;
    // In the first second there is only the running window to go by.
    if (rate <= 0 && m_rateWindow.isValid() && m_rateWindow.elapsed() > 0)
        rate = (m_windowVideo + m_windowAudio + m_windowData) * 1000.0 / double(m_rateWindow.elapsed());
    // An empty queue or an unknown rate gives 0, which also avoids a division by zero.
    const double seconds = queued > 0 && rate > 0 ? queued / rate : 0;
    // Whole milliseconds: finer is noise, and the figure stays a plain decimal in the reports.
    info.liveDelay = std::round(seconds * 1000.0) / 1000.0;
}

void TileStream::showTrouble(const QString &what)
{
    qCWarning(lcMedia).noquote() << "stream" << m_tile->streamName() << ":" << what;
}

TileStream *TileStream::streamOf(const VideoDisplay *tile)
{
    if (!tile)
        return nullptr;
    // The constructor makes each stream a direct child of its tile, so no separate table is
    // needed. A stream whose NetStream has been deleted is passed over.
    for (TileStream *s : tile->findChildren<TileStream *>(Qt::FindDirectChildrenOnly))
        if (s->netStream())
            return s;
    return nullptr;
}
