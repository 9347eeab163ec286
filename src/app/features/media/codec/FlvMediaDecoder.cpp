#include "features/media/codec/FlvMediaDecoder.h"

#include "features/media/codec/HeldFrame.h"
#include "features/media/codec/MonoUpsampler.h"
#include "features/media/codec/PictureHeader.h"
#include "features/media/codec/Yuv420Lines.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

struct CodecDeleter
{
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
struct SwrDeleter
{
    void operator()(SwrContext *s) const { swr_free(&s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// One decoder of one kind (video or audio) with the tag form it was opened for: a change of
// codec or configuration opens a new one.
struct Decoder
{
    CodecPtr ctx;
    int key = -1;        // FLV codec id and, for audio, the rate and channel bits
    QByteArray config;   // the sequence header it was opened with
    bool failed = false; // could not be opened: its tags are skipped until the form changes
};

bool setExtradata(AVCodecContext *ctx, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    ctx->extradata = static_cast<uint8_t *>(av_mallocz(size_t(bytes.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!ctx->extradata)
        return false;
    memcpy(ctx->extradata, bytes.constData(), size_t(bytes.size()));
    ctx->extradata_size = int(bytes.size());
    return true;
}

CodecPtr openDecoder(AVCodecID id, const QByteArray &extradata, int sampleRate = 0, int channels = 0)
{
    // A Speex tag may hold several frames (two by default); libspeex reads them all, FFmpeg's
    // own decoder only the first without a stream header.
    const AVCodec *codec = id == AV_CODEC_ID_SPEEX ? avcodec_find_decoder_by_name("libspeex") : nullptr;
    if (!codec)
        codec = avcodec_find_decoder(id);
    if (!codec)
        return {};
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || !setExtradata(ctx.get(), extradata))
        return {};
    if (sampleRate > 0) {
        ctx->sample_rate = sampleRate;
        av_channel_layout_default(&ctx->ch_layout, channels);
    }
    ctx->thread_count = 1; // one thread per played stream, its decode worker
    // Headers we do not read ourselves (in-band parameters, other codecs) hit FFmpeg's check.
    ctx->max_pixels = FlvMediaDecoder::MaxPixels;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return {};
    return ctx;
}

const char *videoCodecLabel(int flvCodec)
{
    switch (flvCodec) {
    case 2:
        return "Sorenson H.263";
    case 3:
        return "screen video";
    case 4:
        return "VP6";
    case 5:
        return "VP6 alpha";
    case 6:
        return "screen video 2";
    case 7:
        return "H.264";
    default:
        return "unknown";
    }
}

#ifdef Q_OS_LINUX
// libspeex writes a "notification: " or "warning: " line to standard error for every damaged
// frame, beside FFmpeg's log and out of our reach. While it decodes, standard error goes into a
// pipe; then its own lines are dropped and anything else (another thread's output) is passed
// on. One decode at a time holds standard error.
class SpeexStderrFilter
{
public:
    SpeexStderrFilter()
    {
        static const bool ready = openPipe();
        if (!ready)
            return;
        lock().lock();
        std::fflush(stderr);
        m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (m_saved < 0 || ::dup2(s_pipe[1], STDERR_FILENO) < 0) {
            if (m_saved >= 0)
                ::close(m_saved);
            m_saved = -1;
            lock().unlock();
        }
    }
    ~SpeexStderrFilter()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        passOn();
        lock().unlock();
    }
    SpeexStderrFilter(const SpeexStderrFilter &) = delete;
    SpeexStderrFilter &operator=(const SpeexStderrFilter &) = delete;

private:
    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
    static bool openPipe()
    {
        if (::pipe2(s_pipe, O_CLOEXEC) != 0)
            return false;
        // Reading never waits; writers (libspeex, other threads) do when the pipe is full.
        ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);
        return true;
    }
    static void passOn()
    {
        QByteArray text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(s_pipe[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, qsizetype(n));
        QByteArray kept;
        for (const QByteArray &line : text.split('\n')) {
            if (line.startsWith("notification: ") || line.startsWith("warning: "))
                continue;
            kept += line + '\n';
        }
        kept.chop(1); // split() made one more piece than there were line ends
        for (qsizetype at = 0; at < kept.size();) {
            const ssize_t n = ::write(STDERR_FILENO, kept.constData() + at, size_t(kept.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
    }
    static inline int s_pipe[2] = {-1, -1};
    int m_saved = -1; // standard error as it was
};
#else
class SpeexStderrFilter
{
};
#endif

// Each mono sample twice, as a left and a right one.
void writeToBoth(const qint16 *mono, qint16 *stereo, int count)
{
    int i = 0;
#ifdef __SSE2__
    for (; i + 8 <= count; i += 8) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mono + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(stereo + 2 * i), _mm_unpacklo_epi16(samples, samples));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(stereo + 2 * i + 8), _mm_unpackhi_epi16(samples, samples));
    }
#endif
    for (; i < count; ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
}

} // namespace

struct FlvMediaDecoder::Private
{
    Decoder video;
    Decoder audio;
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    int swsW = 0, swsH = 0, swsFmt = -1, swsOutW = 0, swsOutH = 0;
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    int swrRate = 0, swrFmt = -1;
    AVChannelLayout swrLayout{};
    QSet<QString> reported;
    QByteArray avcConfig; // the latest AVC sequence header
    int avcLengthSize = 4;
    bool avcOversized = false;
    QByteArray aacConfig; // the latest AAC sequence header
    // Pictures handed out before. One that only this decoder still holds is written again:
    // a fresh picture of a main video each frame is a megabyte of new pages to fault in.
    QList<QImage> pictures;
    // A picture at its own size, before the lines and columns a slightly smaller one leaves out.
    QByteArray fullPicture;
    // Mono sound as the resampler makes it, before it is written to both channels.
    QList<qint16> monoSamples;
    // Mono float sound at a whole fraction of the output rate: swresample's samples, made for
    // a sixth of its work. upRate is the rate it was asked for (null when it cannot serve it).
    std::unique_ptr<MonoUpsampler> upsampler;
    int upRate = 0;
    QByteArray pcm;

    // The packets' bytes, written again once the decoder has let the last packet go: a fresh
    // buffer per tag is a large allocation each time.
    AVBufferRef *packetBuffer = nullptr;
    static constexpr size_t KeptPacketBytes = 256 * 1024;

    ~Private()
    {
        av_channel_layout_uninit(&swrLayout);
        av_buffer_unref(&packetBuffer);
    }

    // The packet holds a copy of the bytes with the zeroed padding a decoder may read into.
    bool fill(AVPacket *pkt, const uint8_t *bytes, qsizetype size)
    {
        const size_t need = size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE;
        if (need > KeptPacketBytes) {
            if (av_new_packet(pkt, int(size)) < 0)
                return false;
            memcpy(pkt->data, bytes, size_t(size));
            return true;
        }
        if (!packetBuffer || packetBuffer->size < need || !av_buffer_is_writable(packetBuffer)) {
            av_buffer_unref(&packetBuffer);
            packetBuffer = av_buffer_alloc(std::max<size_t>(need, 16 * 1024));
            if (!packetBuffer)
                return false;
        }
        memcpy(packetBuffer->data, bytes, size_t(size));
        memset(packetBuffer->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        pkt->buf = av_buffer_ref(packetBuffer);
        if (!pkt->buf)
            return false;
        pkt->data = pkt->buf->data;
        pkt->size = int(size);
        return true;
    }
};

FlvMediaDecoder::FlvMediaDecoder() : d(std::make_unique<Private>())
{
    // FFmpeg would write a line per damaged frame; our own report says it once per kind. Once
    // for the process: decoders are made on each stream's own thread.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}
FlvMediaDecoder::~FlvMediaDecoder() = default;

QString FlvMediaDecoder::videoCodecName() const
{
    return d->video.ctx ? QString::fromLatin1(avcodec_get_name(d->video.ctx->codec_id)) : QString();
}

QString FlvMediaDecoder::audioCodecName() const
{
    return d->audio.ctx ? QString::fromLatin1(avcodec_get_name(d->audio.ctx->codec_id)) : QString();
}

bool FlvMediaDecoder::videoFailed() const
{
    return d->video.failed || m_oversized;
}
bool FlvMediaDecoder::audioFailed() const
{
    return d->audio.failed;
}

void FlvMediaDecoder::trouble(const QString &what)
{
    if (d->reported.contains(what))
        return;
    d->reported.insert(what);
    if (onTrouble)
        onTrouble(what);
}

bool FlvMediaDecoder::refuse(const QSize &size)
{
    if (!size.isValid() || (size.width() <= MaxDimension && size.height() <= MaxDimension &&
                            qint64(size.width()) * size.height() <= MaxPixels))
        return false;
    m_oversized = true;
    m_waitKey = true;
    if (++m_refused == 1) // one line, whatever sizes follow
        trouble(QStringLiteral("video pictures of %1x%2 refused, over %3 pixels")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(MaxPixels));
    return true;
}

void FlvMediaDecoder::feed(const rtmp::FlvTag &tag)
{
    if (tag.data.isEmpty())
        return;
    if (tag.type == rtmp::FlvTag::Video && m_videoEnabled)
        feedVideo(tag);
    else if (tag.type == rtmp::FlvTag::Audio && m_audioEnabled)
        feedAudio(tag);
}

void FlvMediaDecoder::feedVideo(const rtmp::FlvTag &tag)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(tag.data.constData());
    const qsizetype size = tag.data.size();
    const int frameType = bytes[0] >> 4;
    const int codecId = bytes[0] & 0x0f;
    if (frameType == 5) // a command frame, no picture
        return;
    qsizetype offset = 1;
    AVCodecID id = AV_CODEC_ID_NONE;
    QByteArray config;
    switch (codecId) {
    case 2:
        id = AV_CODEC_ID_FLV1;
        break;
    case 3:
        id = AV_CODEC_ID_FLASHSV;
        break;
    case 4:
    case 5:
        // VP6 carries a size adjustment byte (and VP6 alpha an offset) before the frame.
        id = codecId == 4 ? AV_CODEC_ID_VP6F : AV_CODEC_ID_VP6A;
        offset = codecId == 4 ? 2 : 5;
        if (size < offset)
            return trouble(QStringLiteral("video tag too short"));
        config = tag.data.mid(1, 1);
        break;
    case 6:
        id = AV_CODEC_ID_FLASHSV2;
        break;
    case 7: {
        if (size < 5)
            return trouble(QStringLiteral("video tag too short"));
        const int packetType = bytes[1];
        if (packetType == 0) {
            d->avcConfig = tag.data.mid(5);
            d->avcLengthSize = d->avcConfig.size() > 4 ? (d->avcConfig.at(4) & 3) + 1 : 4;
            d->avcOversized = refuse(PictureHeader::avcConfiguration(d->avcConfig));
            d->video.key = -1; // reopen with the new configuration
            return;
        }
        if (packetType != 1)
            return;
        if (d->avcConfig.isEmpty())
            return trouble(QStringLiteral("H.264 frame before its configuration"));
        if (d->avcOversized)
            return;
        if (refuse(PictureHeader::avcInBand(bytes + 5, size - 5, d->avcLengthSize)))
            return;
        id = AV_CODEC_ID_H264;
        offset = 5;
        config = d->avcConfig;
        break;
    }
    default:
        break;
    }
    if (id == AV_CODEC_ID_NONE) {
        d->video.failed = true;
        return trouble(QStringLiteral("video codec %1 cannot be decoded").arg(codecId));
    }
    if (d->video.key != codecId || d->video.config != config) {
        d->video.key = codecId;
        d->video.config = config;
        d->video.ctx = openDecoder(id, config);
        d->video.failed = !d->video.ctx;
        if (d->video.failed)
            trouble(QStringLiteral("video codec %1 (%2) cannot be opened")
                        .arg(codecId)
                        .arg(QLatin1String(videoCodecLabel(codecId))));
    }
    if (!d->video.ctx || size <= offset)
        return;
    // The picture header's size, before the decoder allocates for it.
    if (id == AV_CODEC_ID_FLV1 && refuse(PictureHeader::sorenson(bytes + offset, size - offset)))
        return;
    if ((id == AV_CODEC_ID_VP6F || id == AV_CODEC_ID_VP6A) &&
        refuse(PictureHeader::vp6(bytes + offset, size - offset)))
        return;
    if (m_waitKey) {
        if (frameType != 1)
            return;
        m_waitKey = false;
    }

    AVPacket *pkt = d->packet.get();
    if (!d->fill(pkt, bytes + offset, size - offset))
        return;
    pkt->pts = tag.timestamp;
    pkt->flags = frameType == 1 ? AV_PKT_FLAG_KEY : 0;
    const int sent = avcodec_send_packet(d->video.ctx.get(), pkt);
    av_packet_unref(pkt);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        trouble(QStringLiteral("video frame cannot be decoded"));
        return;
    }
    AVFrame *frame = d->frame.get();
    while (avcodec_receive_frame(d->video.ctx.get(), frame) == 0) {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > MaxDimension || h > MaxDimension || qint64(w) * h > MaxPixels) {
            trouble(QStringLiteral("video picture of a size out of range"));
            av_frame_unref(frame);
            continue;
        }
        ++m_pictures;
        m_oversized = false;
        if (wantsPicture && !wantsPicture()) {
            av_frame_unref(frame);
            continue;
        }
        const QSize out = targetSize(w, h);
        const int outW = out.width(), outH = out.height();
        const bool slight = out != QSize(w, h) && outW <= w && outH <= h && w - outW <= SlightOversize &&
                            h - outH <= SlightOversize;
        // Scaled to an odd width, swscale's output runs three times slower: it makes one column
        // more, which the picture leaves out (its line has room for it).
        const int madeW = slight ? w : out != QSize(w, h) && (outW & 1) ? outW + 1 : outW;
        const int madeH = slight ? h : outH;
        // Unscaled 4:2:0 pictures are made line by line with swscale's own arithmetic (for an
        // even height, as swscale's fast conversion takes them); the rest goes through swscale.
        const bool byLines = madeW == w && madeH == h && frame->format == AV_PIX_FMT_YUV420P && (h & 1) == 0 &&
                             Yuv420Lines::available();
        if (!byLines && (!d->sws || d->swsW != w || d->swsH != h || d->swsFmt != frame->format ||
                         d->swsOutW != madeW || d->swsOutH != madeH)) {
            d->sws.reset(sws_getContext(w, h, AVPixelFormat(frame->format), madeW, madeH, AV_PIX_FMT_BGRA,
                                        SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
            d->swsW = w;
            d->swsH = h;
            d->swsFmt = frame->format;
            d->swsOutW = madeW;
            d->swsOutH = madeH;
        }
        if (!byLines && !d->sws) {
            trouble(QStringLiteral("video picture format cannot be converted"));
            av_frame_unref(frame);
            continue;
        }
        const quint32 ts = frame->pts == AV_NOPTS_VALUE ? tag.timestamp : quint32(frame->pts);
        if (byLines && onFrame) {
            // Converted where it is painted, into the window's image: no picture of its own
            // to write and copy again.
            const PictureFrame held = HeldFrame::make(frame, out, m_ratio);
            if (!held.isNull()) {
                av_frame_unref(frame);
                onFrame(held, ts);
                continue;
            }
        }
        // swscale's vector stores run past a line's end (and the last line's) when the width
        // is no multiple of 16: each line gets room to 32 pixels, the buffer a spare line.
        const qsizetype stride = qsizetype((madeW + 31) & ~31) * 4;
        const qreal ratio = m_ratio;
        QImage picture = reusablePicture(outW, outH, stride, ratio);
        if (picture.isNull()) {
            auto *buffer = static_cast<uint8_t *>(av_malloc(size_t(stride) * size_t(outH + 1) + 64));
            if (!buffer) {
                av_frame_unref(frame);
                continue;
            }
            picture = QImage(
                buffer, outW, outH, stride, QImage::Format_RGB32, [](void *p) { av_free(p); }, buffer);
            picture.setDevicePixelRatio(ratio);
            if (d->pictures.size() >= KeptPictures)
                d->pictures.removeFirst();
            d->pictures.append(picture);
        }
        // The buffer's own address: bits() of a shared picture would copy it.
        uint8_t *buffer = const_cast<uint8_t *>(picture.constBits());
        if (byLines) {
            convertLines(frame, buffer, stride, outW, outH);
        } else if (slight) {
            convertSlightlySmaller(frame, buffer, stride, outW, outH);
        } else {
            uint8_t *dst[4] = {buffer, nullptr, nullptr, nullptr};
            int dstStride[4] = {int(stride), 0, 0, 0};
            sws_scale(d->sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride);
        }
        av_frame_unref(frame);
        if (onFrame)
            onFrame(PictureFrame(picture), ts);
        else if (onPicture)
            onPicture(picture, ts);
    }
}

void FlvMediaDecoder::convertSlightlySmaller(const AVFrame *frame, uint8_t *dst, qsizetype stride, int outW,
                                             int outH)
{
    const int w = frame->width, h = frame->height;
    // Room to 32 pixels a line and a spare line, as for any picture swscale writes.
    const qsizetype fullStride = qsizetype((w + 31) & ~31) * 4;
    const qsizetype need = fullStride * (h + 1) + 64;
    if (d->fullPicture.size() < need)
        d->fullPicture.resize(need);
    uint8_t *full = reinterpret_cast<uint8_t *>(d->fullPicture.data());
    uint8_t *fullDst[4] = {full, nullptr, nullptr, nullptr};
    int fullStrides[4] = {int(fullStride), 0, 0, 0};
    sws_scale(d->sws.get(), frame->data, frame->linesize, 0, h, fullDst, fullStrides);
    const ColumnRuns runs = columnRuns(w, outW);
    for (int y = 0; y < outH; ++y) {
        const uint8_t *line = full + fullStride * sourceLine(y, h, outH);
        uint8_t *to = dst + stride * y;
        for (qsizetype r = 0; r < runs.size(); r += 2) {
            memcpy(to, line + qsizetype(runs[r]) * 4, size_t(runs[r + 1]) * 4);
            to += qsizetype(runs[r + 1]) * 4;
        }
    }
}

void FlvMediaDecoder::convertLines(const AVFrame *frame, uint8_t *dst, qsizetype stride, int outW, int outH)
{
    const int w = frame->width, h = frame->height;
    const auto line = [frame](int plane, int y) { return frame->data[plane] + qptrdiff(frame->linesize[plane]) * y; };
    // Decoders' planes have room past the width (their lines are aligned), as have our lines:
    // the last step of a line then reads and writes whole, without a copy.
    const int room = (w + Yuv420Lines::Padding - 1) & ~(Yuv420Lines::Padding - 1);
    const bool padded = frame->linesize[0] >= room && frame->linesize[1] >= room / 2 &&
                        frame->linesize[2] >= room / 2 && stride >= qsizetype(room) * 4;
    const auto convert = padded ? Yuv420Lines::convertPadded : Yuv420Lines::convert;
    if (outW == w && outH == h) {
        int y = 0;
        // Two lines at a time share their chroma terms (the height is even).
        for (; padded && y + 2 <= h; y += 2)
            Yuv420Lines::convertPairPadded(line(0, y), line(0, y + 1), line(1, y / 2), line(2, y / 2),
                                           dst + stride * y, dst + stride * (y + 1), w);
        for (; y < h; ++y)
            convert(line(0, y), line(1, y / 2), line(2, y / 2), dst + stride * y, w);
        return;
    }
    // Only the lines kept are made, each at its full width (its line has room for it); then
    // the columns kept are moved together. A run never lands past where it was read from.
    const ColumnRuns runs = columnRuns(w, outW);
    const auto keepColumns = [&runs](uint8_t *to) {
        qsizetype at = 0;
        for (qsizetype r = 0; r < runs.size(); r += 2) {
            if (runs[r] != at)
                memmove(to + at * 4, to + qsizetype(runs[r]) * 4, size_t(runs[r + 1]) * 4);
            at += runs[r + 1];
        }
    };
    // Two kept lines over one chroma line (most of them, a few lines being left out) are made
    // together, as at the own size.
    walkLines(
        0, outH - 1, h, outH, padded,
        [&](int from, int y) {
            uint8_t *to = dst + stride * y;
            Yuv420Lines::convertPairPadded(line(0, from), line(0, from + 1), line(1, from / 2),
                                           line(2, from / 2), to, to + stride, w);
            keepColumns(to);
            keepColumns(to + stride);
        },
        [&](int from, int y) {
            uint8_t *to = dst + stride * y;
            convert(line(0, from), line(1, from / 2), line(2, from / 2), to, w);
            keepColumns(to);
        });
}

FlvMediaDecoder::ColumnRuns FlvMediaDecoder::columnRuns(int width, int outW)
{
    // Runs of neighbouring source columns, split where a column is left out: each kept column
    // is the one nearest the centre of its pixel in the smaller picture.
    ColumnRuns runs;
    for (int x = 0; x < outW;) {
        const int from = int((qint64(2 * x + 1) * width) / (2 * outW));
        int length = 1;
        while (x + length < outW && int((qint64(2 * (x + length) + 1) * width) / (2 * outW)) == from + length)
            ++length;
        runs.append(from);
        runs.append(length);
        x += length;
    }
    return runs;
}

int FlvMediaDecoder::sourceLine(int y, int height, int outH)
{
    return int((qint64(2 * y + 1) * height) / (2 * outH));
}

void FlvMediaDecoder::setPictureBox(QSize box, qreal ratio)
{
    m_box = box;
    m_ratio = ratio > 0 ? ratio : 1.0;
}

QSize FlvMediaDecoder::targetSize(int width, int height) const
{
    const QSize own(width, height);
    if (m_box.width() <= 0 || m_box.height() <= 0)
        return own;
    const QSize fit = own.scaled(m_box, Qt::KeepAspectRatio);
    if (fit.width() < 1 || fit.height() < 1 || fit.width() > MaxDimension || fit.height() > MaxDimension ||
        qint64(fit.width()) * fit.height() > MaxPixels)
        return own;
    return fit;
}

QImage FlvMediaDecoder::reusablePicture(int width, int height, qsizetype stride, qreal ratio)
{
    for (QImage &kept : d->pictures) {
        // Held by the list alone: no one shows or reads it any more, and no one can come to.
        if (kept.isDetached() && kept.width() == width && kept.height() == height &&
            kept.bytesPerLine() == stride && kept.devicePixelRatio() == ratio)
            return kept;
    }
    return {};
}

void FlvMediaDecoder::feedAudio(const rtmp::FlvTag &tag)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(tag.data.constData());
    const qsizetype size = tag.data.size();
    const int format = bytes[0] >> 4;
    static const int rates[4] = {5512, 11025, 22050, 44100};
    int rate = rates[(bytes[0] >> 2) & 3];
    const bool sixteen = bytes[0] & 2;
    int channels = (bytes[0] & 1) ? 2 : 1;
    qsizetype offset = 1;
    AVCodecID id = AV_CODEC_ID_NONE;
    QByteArray config;
    switch (format) {
    case 0:
    case 3:
        id = sixteen ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_U8;
        break;
    case 1:
        id = AV_CODEC_ID_ADPCM_SWF;
        break;
    case 2:
        id = AV_CODEC_ID_MP3;
        break;
    case 14:
        id = AV_CODEC_ID_MP3;
        rate = 8000;
        break;
    case 4:
        id = AV_CODEC_ID_NELLYMOSER;
        rate = 16000;
        channels = 1;
        break;
    case 5:
        id = AV_CODEC_ID_NELLYMOSER;
        rate = 8000;
        channels = 1;
        break;
    case 6:
        id = AV_CODEC_ID_NELLYMOSER;
        break;
    case 7:
        id = AV_CODEC_ID_PCM_ALAW;
        rate = 8000;
        break;
    case 8:
        id = AV_CODEC_ID_PCM_MULAW;
        rate = 8000;
        break;
    case 11:
        id = AV_CODEC_ID_SPEEX;
        rate = 16000;
        channels = 1;
        break;
    case 10: {
        if (size < 2)
            return trouble(QStringLiteral("audio tag too short"));
        if (bytes[1] == 0) {
            d->aacConfig = tag.data.mid(2);
            d->audio.key = -1;
            return;
        }
        if (d->aacConfig.isEmpty())
            return trouble(QStringLiteral("AAC frame before its configuration"));
        id = AV_CODEC_ID_AAC;
        offset = 2;
        config = d->aacConfig;
        break;
    }
    default:
        break;
    }
    if (id == AV_CODEC_ID_NONE) {
        d->audio.failed = true;
        return trouble(QStringLiteral("audio codec %1 cannot be decoded").arg(format));
    }
    const int key = int(bytes[0]);
    if (d->audio.key != key || d->audio.config != config) {
        d->audio.key = key;
        d->audio.config = config;
        d->audio.ctx = openDecoder(id, config, rate, channels);
        d->audio.failed = !d->audio.ctx;
        if (d->audio.failed)
            trouble(QStringLiteral("audio codec %1 cannot be opened").arg(format));
    }
    if (!d->audio.ctx || size <= offset)
        return;

    AVPacket *pkt = d->packet.get();
    if (!d->fill(pkt, bytes + offset, size - offset))
        return;
    pkt->pts = tag.timestamp;
    // Our own report of a damaged frame says it once; libspeex's lines would repeat it.
    const bool speex = id == AV_CODEC_ID_SPEEX;
    const auto quietly = [speex](auto decode) {
        std::optional<SpeexStderrFilter> filter;
        if (speex)
            filter.emplace();
        return decode();
    };
    const int sent = quietly([&] { return avcodec_send_packet(d->audio.ctx.get(), pkt); });
    av_packet_unref(pkt);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        trouble(QStringLiteral("audio frame cannot be decoded"));
        return;
    }
    AVFrame *frame = d->frame.get();
    while (quietly([&] { return avcodec_receive_frame(d->audio.ctx.get(), frame); }) == 0) {
        const int inRate = frame->sample_rate > 0 ? frame->sample_rate : rate;
        if (frame->nb_samples <= 0 || inRate <= 0 || inRate > 384000 || frame->ch_layout.nb_channels <= 0 ||
            frame->ch_layout.nb_channels > 8) {
            av_frame_unref(frame);
            continue;
        }
        // Mono sound is resampled as one channel and then written to both: swresample would
        // make the two channels first (at the same level, each at -3 dB) and resample both.
        const bool mono = frame->ch_layout.nb_channels == 1;
        static const double monoToEach = M_SQRT1_2; // what swresample gives each channel
        if (mono && (frame->format == AV_SAMPLE_FMT_FLT || frame->format == AV_SAMPLE_FMT_FLTP)) {
            if (d->upRate != inRate) {
                d->upsampler = MonoUpsampler::make(inRate, OutputRate, float(monoToEach));
                d->upRate = inRate;
            }
        } else {
            d->upsampler.reset();
            d->upRate = 0;
        }
        if (d->upsampler) {
            // A later change of form starts swresample afresh, as it would have been.
            d->swr.reset();
            // The sound handed out before is written again once no one holds it.
            const qsizetype bytes = qsizetype(d->upsampler->pairsFor(frame->nb_samples)) * OutputChannels * 2;
            if (d->pcm.isDetached() && d->pcm.capacity() >= bytes)
                d->pcm.resize(bytes);
            else
                d->pcm = QByteArray(bytes, Qt::Uninitialized);
            d->upsampler->push(reinterpret_cast<const float *>(frame->extended_data[0]), frame->nb_samples,
                               reinterpret_cast<qint16 *>(d->pcm.data()));
            const quint32 ts = frame->pts == AV_NOPTS_VALUE ? tag.timestamp : quint32(frame->pts);
            av_frame_unref(frame);
            if (bytes > 0 && onAudio)
                onAudio(d->pcm, ts);
            continue;
        }
        if (!d->swr || d->swrRate != inRate || d->swrFmt != frame->format ||
            av_channel_layout_compare(&d->swrLayout, &frame->ch_layout) != 0) {
            AVChannelLayout out;
            av_channel_layout_default(&out, mono ? 1 : OutputChannels);
            SwrContext *swr = nullptr;
            if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, OutputRate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), inRate, 0, nullptr) < 0 ||
                (mono && swr_set_matrix(swr, &monoToEach, 1) < 0) || swr_init(swr) < 0) {
                swr_free(&swr);
                d->swr.reset();
                av_channel_layout_uninit(&out);
                trouble(QStringLiteral("audio format cannot be converted"));
                av_frame_unref(frame);
                continue;
            }
            av_channel_layout_uninit(&out);
            d->swr.reset(swr);
            d->swrRate = inRate;
            d->swrFmt = frame->format;
            av_channel_layout_uninit(&d->swrLayout);
            av_channel_layout_copy(&d->swrLayout, &frame->ch_layout);
        }
        const int outSamples = qMax(int(swr_get_out_samples(d->swr.get(), frame->nb_samples)), 0);
        QByteArray pcm(qsizetype(outSamples) * OutputChannels * 2, Qt::Uninitialized);
        // Mono goes into a buffer of its own, kept for the next frame, and is written to both
        // channels from there, eight samples a step.
        if (mono && d->monoSamples.size() < outSamples)
            d->monoSamples.resize(outSamples);
        uint8_t *out[1] = {mono ? reinterpret_cast<uint8_t *>(d->monoSamples.data())
                                : reinterpret_cast<uint8_t *>(pcm.data())};
        const int got = swr_convert(d->swr.get(), out, outSamples,
                                    const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        const quint32 ts = frame->pts == AV_NOPTS_VALUE ? tag.timestamp : quint32(frame->pts);
        av_frame_unref(frame);
        if (got <= 0)
            continue;
        if (mono)
            writeToBoth(d->monoSamples.constData(), reinterpret_cast<qint16 *>(pcm.data()), got);
        pcm.truncate(qsizetype(got) * OutputChannels * 2);
        if (onAudio)
            onAudio(pcm, ts);
    }
}
