#include "widgets/VideoSurface.h"

#include <QEvent>
#include <QPainter>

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

void VideoSurface::paintEvent(QPaintEvent *)
{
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
