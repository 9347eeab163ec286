/*
 * Turns pictures and 16-bit mono samples into FLV tags through FFmpeg, one encoder for each. Both
 * follow the same path: configure() opens a codec context, encode() fills a frame and sends it,
 * and drain() wraps whatever packets come back behind a one-byte FLV header. Until configure() has
 * succeeded there is no context and encode() returns an empty list. The video side paces itself by
 * the pictures' time stamps, the audio side by counting samples from the first time stamp it is
 * given.
 */
#include "features/media/codec/FlvMediaEncoder.h"

#include <QPainter>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {
struct CodecDeleter
{
    // FFmpeg frees through the address of the pointer and nulls it; here that is only the
    // parameter's copy, which is enough because unique_ptr drops its own.
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsDeleter
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

// Drains every packet the encoder has ready into FLV tags.
template <typename Wrap> void drain(AVCodecContext *ctx, AVPacket *pkt, QList<rtmp::FlvTag> *out, Wrap wrap)
{
    // Any non-zero result ends the loop, be it a real error or just an encoder that wants more
    // input first. The wrap function must copy the bytes, since the packet's data is released
    // right after it.
    while (avcodec_receive_packet(ctx, pkt) == 0) {
        out->append(wrap(pkt));
        av_packet_unref(pkt);
    }
}
} // namespace

struct FlvVideoEncoder::Private
{
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx;
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    int srcW = 0, srcH = 0;
    // The last pts sent to the open encoder; -1 lets a first picture at time 0 through unchanged.
    qint64 lastPts = -1;
    // The bandwidth's allowance in bytes, refilled by the pictures' time stamps up to one
    // second's worth; a picture is dropped while it is spent.
    double allowance = 0;
    // Time stamp of the last picture weighed against the allowance, -1 before the first.
    qint64 allowanceAt = -1;
};

FlvVideoEncoder::FlvVideoEncoder() : d(std::make_unique<Private>()) {}
// Defined here, where Private is a complete type, because unique_ptr has to delete it.
FlvVideoEncoder::~FlvVideoEncoder() = default;

bool FlvVideoEncoder::configure(int width, int height, int fps, int quality, int keyFrameInterval,
                                int bandwidth)
{
    bandwidth = qMax(0, bandwidth);
    // A new bandwidth takes effect without reopening the encoder: it starts with a full second's
    // worth of bytes, and the next picture only sets the clock.
    if (bandwidth != m_bandwidth) {
        m_bandwidth = bandwidth;
        d->allowance = bandwidth;
        d->allowanceAt = -1;
    }
    // H.263 wants even sizes; the encoder's limits are far above any camera window.
    width = qBound(16, width & ~1, 2048);
    height = qBound(16, height & ~1, 2048);
    fps = qBound(1, fps, 60);
    quality = qBound(0, quality, 100);
    keyFrameInterval = qBound(1, keyFrameInterval, 600);
    // Compared after clamping, so 641 and 640 wide count as the same size. Returning early keeps
    // the running encoder and its key frame rhythm.
    if (d->ctx && width == m_width && height == m_height && fps == m_fps && quality == m_quality &&
        keyFrameInterval == m_keyInterval)
        return true;
    d->ctx.reset();
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
    if (!codec)
        return false;
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx(avcodec_alloc_context3(codec));
    if (!ctx)
        return false;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // Milliseconds, so a pts is also the FLV time stamp.
    ctx->time_base = AVRational{1, 1000};
    ctx->framerate = AVRational{fps, 1};
    // Counted in pictures that reach the encoder: those dropped for bandwidth stretch the time
    // between key frames.
    ctx->gop_size = keyFrameInterval;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    // Quality 100 is quantiser 2, quality 0 is 31, the H.263 range.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // The integer division rounds down: quality 75 gives 31 - 21, quantiser 10.
    ctx->global_quality = FF_QP2LAMBDA * (31 - (quality * 29) / 100);
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return false;
    d->ctx = std::move(ctx);
    d->frame.reset(av_frame_alloc());
    d->frame->format = AV_PIX_FMT_YUV420P;
    d->frame->width = width;
    d->frame->height = height;
    if (av_frame_get_buffer(d->frame.get(), 0) < 0) {
        d->ctx.reset();
        return false;
    }
    // The scaler was built for the former output size; encode() makes a new one when it finds
    // none.
    d->sws.reset();
    d->lastPts = -1;
    // Stored only once everything is open. After a failure the context is null, so the same
    // settings are tried again on the next call.
    m_width = width;
    m_height = height;
    m_fps = fps;
    m_quality = quality;
    m_keyInterval = keyFrameInterval;
    return true;
}

QList<rtmp::FlvTag> FlvVideoEncoder::encode(const QImage &picture, quint32 timestamp)
{
    QList<rtmp::FlvTag> out;
    if (!d->ctx || picture.isNull())
        return out;
    const QImage src = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    if (!d->sws || d->srcW != src.width() || d->srcH != src.height()) {
        d->sws.reset(sws_getContext(src.width(), src.height(), AV_PIX_FMT_BGRA, m_width, m_height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        d->srcW = src.width();
        d->srcH = src.height();
    }
    // The encoder may still hold a reference to the buffer of an earlier picture; this gives the
    // frame its own copy before it is overwritten.
    if (!d->sws || av_frame_make_writable(d->frame.get()) < 0)
        return out;
    if (m_bandwidth > 0) {
        if (d->allowanceAt >= 0 && qint64(timestamp) > d->allowanceAt)
            d->allowance =
                qMin(double(m_bandwidth),
                     d->allowance + double(m_bandwidth) * double(qint64(timestamp) - d->allowanceAt) / 1000);
        // Moved on even when the picture is dropped, so that no stretch of time is credited twice.
        // With 20000 bytes per second and an allowance of -5000, a picture 100 ms later raises it
        // to -3000 and is dropped.
        d->allowanceAt = timestamp;
        if (d->allowance <= 0)
            return out;
    }
    const uint8_t *srcData[4] = {src.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(src.bytesPerLine()), 0, 0, 0};
    sws_scale(d->sws.get(), srcData, srcStride, 0, src.height(), d->frame->data, d->frame->linesize);
    // Strictly rising timestamps, whatever the frame source's clock did.
    qint64 pts = timestamp;
    // Two pictures stamped 1000 go out as 1000 and 1001.
    if (pts <= d->lastPts)
        pts = d->lastPts + 1;
    d->lastPts = pts;
    d->frame->pts = pts;
    d->frame->quality = d->ctx->global_quality;
    if (avcodec_send_frame(d->ctx.get(), d->frame.get()) < 0)
        return out;
    drain(d->ctx.get(), d->packet.get(), &out, [](AVPacket *pkt) {
        rtmp::FlvTag tag;
        tag.type = rtmp::FlvTag::Video;
        tag.timestamp = quint32(pkt->pts);
        const bool key = pkt->flags & AV_PKT_FLAG_KEY;
        tag.data.reserve(pkt->size + 1);
        // Frame type in the high four bits, codec in the low: 0x12 for a key frame, 0x22 for an
        // inter frame.
        tag.data.append(char(((key ? 1 : 2) << 4) | FlvCodecId));
        tag.data.append(reinterpret_cast<const char *>(pkt->data), pkt->size);
        return tag;
    });
    // Charged after encoding, when the size is known, so one large picture can push the allowance
    // below zero and the following ones wait until it is paid back.
    if (m_bandwidth > 0)
        for (const rtmp::FlvTag &tag : out)
            d->allowance -= double(tag.data.size());
    return out;
}

struct FlvAudioEncoder::Private
{
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx;
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    QByteArray pending; // 16-bit samples not yet a whole frame
    bool started = false;
    quint32 base = 0;   // the stream time of the first sample
    qint64 samples = 0; // samples handed to the encoder since
    quint8 header = 0;
};

FlvAudioEncoder::FlvAudioEncoder() : d(std::make_unique<Private>()) {}
FlvAudioEncoder::~FlvAudioEncoder() = default;

int FlvAudioEncoder::sampleRate() const
{
    return m_codec == Codec::Speex ? 16000 : 22050;
}

bool FlvAudioEncoder::configure(Codec codec, int speexFramesPerPacket, int speexQuality)
{
    // Set before anything else because sampleRate() below reads it.
    m_codec = codec;
    d->ctx.reset();
    // Left-over samples may belong to another rate; the next encode() call also sets a new base
    // time.
    d->pending.clear();
    d->started = false;
    d->samples = 0;
    const AVCodec *enc = codec == Codec::Speex ? avcodec_find_encoder_by_name("libspeex")
                                               : avcodec_find_encoder(AV_CODEC_ID_NELLYMOSER);
    if (!enc)
        return false;
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx(avcodec_alloc_context3(enc));
    if (!ctx)
        return false;
    ctx->sample_rate = sampleRate();
    av_channel_layout_default(&ctx->ch_layout, 1);
    ctx->time_base = AVRational{1, ctx->sample_rate};
    ctx->thread_count = 1;
    AVDictionary *opts = nullptr;
    if (codec == Codec::Speex) {
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        // Runs opposite to the video quantiser: for Speex a higher number is better.
        ctx->global_quality = FF_QP2LAMBDA * qBound(0, speexQuality, 10);
        av_dict_set_int(&opts, "frames_per_packet", qBound(1, speexFramesPerPacket, 8), 0);
        // Speex (11), rate bits "11 kHz" as players expect, 16 bits, mono.
        d->header = quint8((11 << 4) | (1 << 2) | 2);
    } else {
        ctx->sample_fmt = AV_SAMPLE_FMT_FLT;
        // Nellymoser (6), 22 kHz, 16 bits, mono.
        d->header = quint8((6 << 4) | (2 << 2) | 2);
    }
    const int rc = avcodec_open2(ctx.get(), enc, &opts);
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&opts);
    if (rc < 0)
        return false;
    d->ctx = std::move(ctx);
    return true;
}

QList<rtmp::FlvTag> FlvAudioEncoder::encode(const QByteArray &pcmMono16, quint32 timestamp)
{
    QList<rtmp::FlvTag> out;
    if (!d->ctx)
        return out;
    // Only the first time stamp after configure() counts; later ones are ignored and tag times
    // follow the sample count, so a gap in the input does not show in them.
    if (!d->started) {
        d->started = true;
        d->base = timestamp;
    }
    d->pending.append(pcmMono16);
    const int frameSize = d->ctx->frame_size > 0 ? d->ctx->frame_size : 256;
    const int rate = d->ctx->sample_rate;
    const quint8 header = d->header;
    while (d->pending.size() >= qsizetype(frameSize) * 2) {
        AVFrame *frame = d->frame.get();
        // Clears the fields as well as the buffer, hence all are set again for each frame. A fresh
        // buffer leaves alone any the encoder still holds.
        av_frame_unref(frame);
        frame->nb_samples = frameSize;
        frame->format = d->ctx->sample_fmt;
        frame->sample_rate = rate;
        av_channel_layout_default(&frame->ch_layout, 1);
        if (av_frame_get_buffer(frame, 0) < 0)
            break;
        const auto *s = reinterpret_cast<const qint16 *>(d->pending.constData());
        if (d->ctx->sample_fmt == AV_SAMPLE_FMT_FLT) {
            auto *f = reinterpret_cast<float *>(frame->data[0]);
            for (int i = 0; i < frameSize; ++i)
                f[i] = float(s[i]) / 32768.0f;
        } else {
            memcpy(frame->data[0], s, size_t(frameSize) * 2);
        }
        frame->pts = d->samples;
        d->samples += frameSize;
        // Must come after the copy, as s points into pending. Samples are gone even if the send
        // below fails, and less than a frame stays for the next call.
        d->pending.remove(0, qsizetype(frameSize) * 2);
        if (avcodec_send_frame(d->ctx.get(), frame) < 0)
            break;
        const quint32 base = d->base;
        drain(d->ctx.get(), d->packet.get(), &out, [rate, header, base](AVPacket *pkt) {
            rtmp::FlvTag tag;
            tag.type = rtmp::FlvTag::Audio;
            // Samples to milliseconds: at 22050 Hz a pts of 512 is 23 ms after the base. A
            // negative pts, which an encoder can give for its start-up delay, counts as 0.
            tag.timestamp = base + quint32(qMax<qint64>(pkt->pts, 0) * 1000 / rate);
            tag.data.reserve(pkt->size + 1);
            tag.data.append(char(header));
            tag.data.append(reinterpret_cast<const char *>(pkt->data), pkt->size);
            return tag;
        });
    }
    return out;
}
