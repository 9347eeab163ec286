#pragma once

#include <QImage>
#include <QRect>

#include <memory>

// A picture on its way to a surface: a finished image, or a source that makes its pixels where
// it is painted, straight into the window's image (a decoded frame held by reference). Both
// give the same pixels; a source makes its image once, when something asks for it. Cheap to
// copy.
class PictureFrame
{
public:
    class Source
    {
    public:
        virtual ~Source() = default;
        // In device pixels.
        virtual QSize size() const = 0;
        virtual qreal devicePixelRatio() const = 0;
        // Format_RGB32.
        virtual QImage toImage() const = 0;
        // The pixels in part (of its own rectangle) to dst, one line of part every stride
        // bytes; writes nothing outside part.
        virtual void writeInto(const QRect &part, uchar *dst, qsizetype stride) const = 0;
    };

    PictureFrame() = default;
    explicit PictureFrame(const QImage &image) : m_image(image) {}
    explicit PictureFrame(std::shared_ptr<const Source> source) : m_source(std::move(source)) {}

    bool isNull() const { return !m_source && m_image.isNull(); }
    // Made where it is painted.
    bool isHeld() const { return bool(m_source); }
    QSize size() const { return m_source ? m_source->size() : m_image.size(); }
    qreal devicePixelRatio() const
    {
        return m_source ? m_source->devicePixelRatio() : m_image.devicePixelRatio();
    }
    QSizeF deviceIndependentSize() const { return QSizeF(size()) / devicePixelRatio(); }
    QImage::Format format() const { return m_source ? QImage::Format_RGB32 : m_image.format(); }
    QImage toImage() const { return m_source ? m_source->toImage() : m_image; }
    void writeInto(const QRect &part, uchar *dst, qsizetype stride) const
    {
        if (m_source)
            m_source->writeInto(part, dst, stride);
    }

private:
    QImage m_image;
    std::shared_ptr<const Source> m_source;
};
