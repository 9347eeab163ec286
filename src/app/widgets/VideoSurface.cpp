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

void VideoSurface::showPicture(const QImage &picture)
{
    m_picture = picture;
    m_placeholder.clear();
    ++m_count;
    update();
    Q_EMIT pictureShown();
}

void VideoSurface::showPlaceholder(const QString &text)
{
    m_picture = QImage();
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
    for (const QRect &r : painted & QRegion(box)) {
        const QPoint from = (r.topLeft() - box.topLeft()) * scale;
        const size_t bytes = size_t(r.width()) * size_t(scale) * 4;
        for (int y = 0; y < r.height() * scale; ++y)
            memcpy(target(r, y), m_picture.constScanLine(from.y() + y) + qsizetype(from.x()) * 4, bytes);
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
    QPainter p(this);
    if (m_picture.isNull()) {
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
    if (m_picture.size() == (QSizeF(box.size()) * ratio).toSize() && m_picture.devicePixelRatio() == ratio) {
        // Made at the painted size: a plain copy into the window.
        p.drawImage(box.topLeft(), m_picture);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, box.width() * ratio < m_picture.width());
    p.drawImage(box, m_picture);
}
