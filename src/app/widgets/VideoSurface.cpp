#include "widgets/VideoSurface.h"

#include <QPainter>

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
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x26, 0x2e));
    if (!m_picture.isNull()) {
        const QRect box = pictureRect();
        const QSize size = box.size();
        p.setRenderHint(QPainter::SmoothPixmapTransform, size.width() < m_picture.width());
        p.drawImage(box, m_picture);
        return;
    }
    p.setPen(QColor(0x9a, 0xa4, 0xae));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
}
