#pragma once

#include <QImage>
#include <QRect>

#include <memory>

struct AVFrame;

// A picture on its way to a surface: a finished image, or a decoded 4:2:0 frame held by
// reference (no plane copied) with the size it is shown at, which is converted line by line
// straight into the window's image where it is painted. Both give the same pixels; toImage()
// makes a held frame's image once, when something asks for it. Cheap to copy; a held frame
// keeps one of its decoder's buffers until the last copy goes.
class PictureFrame
{
public:
    PictureFrame() = default;
    explicit PictureFrame(const QImage &image) : m_image(image) {}
    // A reference to frame (YUV420P, even height), shown at size: its own, or at most
    // FlvMediaDecoder::SlightOversize pixels smaller each way (lines and columns left out).
    static PictureFrame held(const AVFrame *frame, QSize size, qreal ratio);

    bool isNull() const { return !m_held && m_image.isNull(); }
    bool isHeld() const { return bool(m_held); }
    // In device pixels.
    QSize size() const;
    qreal devicePixelRatio() const;
    QSizeF deviceIndependentSize() const { return QSizeF(size()) / devicePixelRatio(); }
    // Format_RGB32 for a held frame.
    QImage::Format format() const;
    QImage toImage() const;
    // A held frame's pixels in part (of its own rectangle) to dst, one line of part every
    // stride bytes; writes nothing outside part.
    void writeInto(const QRect &part, uchar *dst, qsizetype stride) const;

private:
    struct Held;
    QImage m_image;
    std::shared_ptr<const Held> m_held;
};
