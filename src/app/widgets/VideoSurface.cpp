#include "widgets/VideoSurface.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {
const QColor Background(0x20, 0x26, 0x2e);
}

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The box it is given: a tile sets a fixed size, the main video panel a height to match its
    // width; the picture keeps its aspect inside.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VideoSurface::showPicture(const PictureFrame &picture)
{
    m_picture = picture;
    m_placeholder.clear();
    ++m_count;
    update();
    Q_EMIT pictureShown();
}

void VideoSurface::showPlaceholder(const QString &text)
{
    m_picture = PictureFrame();
    m_placeholder = text;
    update();
}

QRect VideoSurface::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    const QSize size = m_picture.deviceIndependentSize().toSize().scaled(this->size(), Qt::KeepAspectRatio);
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QSize VideoSurface::pictureBox() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void VideoSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT pictureBoxChanged(pictureBox(), pictureBoxRatio());
}

bool VideoSurface::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // Moved to a screen of another pixel ratio.
    if (event->type() == QEvent::ScreenChangeInternal)
        Q_EMIT pictureBoxChanged(pictureBox(), pictureBoxRatio());
    return done;
}

bool VideoSurface::copyIntoWindow(const QRegion &region)
{
    // A painter's set-up per paint costs as much as copying a tile's picture: a picture made at
    // the painted size goes line by line into the image the window is painted into, and the
    // bars beside it are filled there, when that is an image of the picture's format (the
    // raster backing store).
    if (m_picture.isNull() || m_picture.format() != QImage::Format_RGB32 || sharedPainter())
        return false;
    const qreal ratio = devicePixelRatioF();
    const int scale = qRound(ratio);
    const QRect box = pictureRect();
    if (scale < 1 || ratio != qreal(scale) || m_picture.devicePixelRatio() != ratio ||
        m_picture.size() != box.size() * scale)
        return false;
    QPoint offset;
    QPaintDevice *device = redirected(&offset);
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != m_picture.format() || image->devicePixelRatio() != ratio)
        return false;
    // Only what the paint may touch: the region is the window's clip for this surface.
    const QRegion painted = region & rect();
    for (const QRect &r : painted)
        if (!image->rect().contains(QRect((r.topLeft() - offset) * scale, r.size() * scale)))
            return false;
    uchar *bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    const auto target = [&](const QRect &r, int y) {
        return reinterpret_cast<quint32 *>(bits + stride * ((r.top() - offset.y()) * scale + y)) +
               (r.left() - offset.x()) * scale;
    };
    // A held frame is converted here, on the interface thread, in place of the copy: the work
    // is bounded by the surface's painted size (a held frame is at most a few pixels larger).
    const QImage converted = m_picture.isHeld() ? QImage() : m_picture.toImage();
    for (const QRect &r : painted & QRegion(box)) {
        const QPoint from = (r.topLeft() - box.topLeft()) * scale;
        if (m_picture.isHeld()) {
            m_picture.writeInto(QRect(from, r.size() * scale), reinterpret_cast<uchar *>(target(r, 0)), stride);
            continue;
        }
        const size_t bytes = size_t(r.width()) * size_t(scale) * 4;
        for (int y = 0; y < r.height() * scale; ++y)
            memcpy(target(r, y), converted.constScanLine(from.y() + y) + qsizetype(from.x()) * 4, bytes);
    }
    const quint32 background = Background.rgb();
    for (const QRect &r : painted.subtracted(QRegion(box)))
        for (int y = 0; y < r.height() * scale; ++y)
            std::fill_n(target(r, y), size_t(r.width()) * size_t(scale), background);
    return true;
}

void VideoSurface::paintEvent(QPaintEvent *event)
{
    if (copyIntoWindow(event->region()))
        return;
    // A held frame shown at another size, or through a painter, is made into its image once,
    // here (at most FlvMediaDecoder::MaxPixels).
    const QImage picture = m_picture.toImage();
    QPainter p(this);
    if (picture.isNull()) {
        p.fillRect(rect(), Background);
        p.setPen(QColor(0x9a, 0xa4, 0xae));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
        return;
    }
    const QRect box = pictureRect();
    // Only the bars beside the picture: the picture covers the rest.
    if (box != rect()) {
        const QRegion bars = QRegion(rect()).subtracted(QRegion(box));
        for (const QRect &r : bars)
            p.fillRect(r, Background);
    }
    const qreal ratio = devicePixelRatioF();
    if (picture.size() == (QSizeF(box.size()) * ratio).toSize() && picture.devicePixelRatio() == ratio) {
        // Made at the painted size: a plain copy into the window.
        p.drawImage(box.topLeft(), picture);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, box.width() * ratio < picture.width());
    p.drawImage(box, picture);
}
