#include "features/media/codec/HeldFrame.h"

#include "features/media/codec/FlvMediaDecoder.h"
#include "features/media/codec/Yuv420Lines.h"

#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace {

class Held final : public PictureFrame::Source
{
public:
    AVFrame *held = nullptr;
    QSize shownSize;
    qreal ratio = 1.0;

    ~Held() override { av_frame_free(&held); }
    QSize size() const override { return shownSize; }
    qreal devicePixelRatio() const override { return ratio; }
    QImage toImage() const override;
    void writeInto(const QRect &part, uchar *dst, qsizetype stride) const override;

private:
    mutable std::once_flag m_made;
    mutable QImage m_image;
};

QImage Held::toImage() const
{
    std::call_once(m_made, [this] {
        // Laid out as the decoder lays out the pictures it converts itself: lines with room to
        // 32 pixels and a spare line, which the line conversion may write into.
        const int outW = shownSize.width(), outH = shownSize.height();
        const qsizetype stride = qsizetype((held->width + 31) & ~31) * 4;
        auto *buffer = static_cast<uint8_t *>(av_malloc(size_t(stride) * size_t(outH + 1) + 64));
        if (!buffer)
            return;
        QImage image(
            buffer, outW, outH, stride, QImage::Format_RGB32, [](void *p) { av_free(p); }, buffer);
        image.setDevicePixelRatio(ratio);
        FlvMediaDecoder::convertLines(held, buffer, stride, outW, outH);
        m_image = image;
    });
    return m_image;
}

void Held::writeInto(const QRect &part, uchar *dst, qsizetype stride) const
{
    const AVFrame *frame = held;
    const int w = frame->width, h = frame->height;
    const int outW = shownSize.width(), outH = shownSize.height();
    const QRect clipped = part & QRect(QPoint(0, 0), shownSize);
    if (clipped.isEmpty())
        return;
    dst += stride * (clipped.top() - part.top()) + qsizetype(clipped.left() - part.left()) * 4;
    const auto line = [frame](int plane, int y) {
        return frame->data[plane] + qptrdiff(frame->linesize[plane]) * y;
    };
    const int top = clipped.top(), bottom = clipped.bottom();
    if (outW == w && clipped.left() == 0 && clipped.width() == w) {
        // Whole lines at the frame's own width, straight into place: the widest whole steps
        // two lines at a time (they share their chroma line), the rest of each line exactly.
        const int steps = w & ~(Yuv420Lines::Padding - 1);
        const auto rest = [&](int y, uchar *to) {
            if (steps < w)
                Yuv420Lines::convert(line(0, y) + steps, line(1, y / 2) + steps / 2,
                                     line(2, y / 2) + steps / 2, to + qsizetype(steps) * 4, w - steps);
        };
        FlvMediaDecoder::walkLines(
            top, bottom, h, outH, true,
            [&](int src, int y) {
                uchar *to = dst + stride * (y - top);
                if (steps > 0)
                    Yuv420Lines::convertPairPadded(line(0, src), line(0, src + 1), line(1, src / 2),
                                                   line(2, src / 2), to, to + stride, steps);
                rest(src, to);
                rest(src + 1, to + stride);
            },
            [&](int src, int y) {
                Yuv420Lines::convert(line(0, src), line(1, src / 2), line(2, src / 2),
                                     dst + stride * (y - top), w);
            });
        return;
    }
    // Columns left out, or part of a line: each line made whole into a line of room, and the
    // columns of part taken from there.
    const FlvMediaDecoder::ColumnRuns runs = FlvMediaDecoder::columnRuns(w, outW);
    const qsizetype room = qsizetype((w + Yuv420Lines::Padding - 1) & ~(Yuv420Lines::Padding - 1)) * 4;
    thread_local std::vector<uint8_t> scratch;
    if (scratch.size() < size_t(room) * 2)
        scratch.resize(size_t(room) * 2);
    uint8_t *made[2] = {scratch.data(), scratch.data() + room};
    const bool padded =
        frame->linesize[0] >= room / 4 && frame->linesize[1] >= room / 8 && frame->linesize[2] >= room / 8;
    const auto keep = [&](const uint8_t *full, uchar *to) {
        int at = 0;
        for (qsizetype r = 0; r < runs.size(); r += 2) {
            const int first = qMax(at, clipped.left()), last = qMin(at + runs[r + 1], clipped.right() + 1);
            if (first < last)
                memcpy(to + qsizetype(first - clipped.left()) * 4, full + qsizetype(runs[r] + first - at) * 4,
                       size_t(last - first) * 4);
            at += runs[r + 1];
        }
    };
    FlvMediaDecoder::walkLines(
        top, bottom, h, outH, padded,
        [&](int src, int y) {
            uchar *to = dst + stride * (y - top);
            Yuv420Lines::convertPairPadded(line(0, src), line(0, src + 1), line(1, src / 2), line(2, src / 2),
                                           made[0], made[1], w);
            keep(made[0], to);
            keep(made[1], to + stride);
        },
        [&](int src, int y) {
            (padded ? Yuv420Lines::convertPadded : Yuv420Lines::convert)(line(0, src), line(1, src / 2),
                                                                         line(2, src / 2), made[0], w);
            keep(made[0], dst + stride * (y - top));
        });
}

} // namespace

PictureFrame HeldFrame::make(const AVFrame *frame, QSize size, qreal ratio)
{
    auto source = std::make_shared<Held>();
    source->held = av_frame_alloc();
    if (!source->held || av_frame_ref(source->held, frame) < 0)
        return {};
    source->shownSize = size;
    source->ratio = ratio;
    return PictureFrame(std::shared_ptr<const PictureFrame::Source>(std::move(source)));
}
