#include "widgets/Picture.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtMath>

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void Picture::setPicture(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    delete m_renderer;
    m_renderer = nullptr;
    m_loaded = false;
    m_cache = QPixmap();
    updateGeometry();
    update();
}

// The picture is read when first asked for (its size, whether it exists, a paint), so the
// pictures of pages not shown cost nothing at start-up.
QSvgRenderer *Picture::renderer() const
{
    if (m_loaded)
        return m_renderer;
    m_loaded = true;
    const QString path = QStringLiteral(":/pictures/") + m_name + QStringLiteral(".svg");
    if (!m_name.isEmpty() && QFile::exists(path)) {
        auto *r = new QSvgRenderer(path, const_cast<Picture *>(this));
        if (r->isValid())
            m_renderer = r;
        else
            delete r;
    }
    return m_renderer;
}

bool Picture::hasPicture() const
{
    return renderer() != nullptr;
}

void Picture::setScale(double s)
{
    if (s != m_scale)
        m_cache = QPixmap();
    m_scale = s;
    update();
}

QSize Picture::sizeHint() const
{
    QSvgRenderer *r = renderer();
    return r ? r->defaultSize() : QSize(0, 0);
}

void Picture::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (!held)
        update();
}

void Picture::paintEvent(QPaintEvent *)
{
    if (m_held)
        return;
    QSvgRenderer *r = renderer();
    if (!r)
        return;
    QSizeF box = QSizeF(r->defaultSize()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    if (m_scale > 0 && m_scale < 1)
        box *= m_scale;
    const QRectF target((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                        box.height());
    if (target.isEmpty())
        return;
    // Drawn once per size: later paints (exposes, text changes around it) copy the pixels.
    const QPoint origin(qFloor(target.left()), qFloor(target.top()));
    const QRectF inside(target.topLeft() - QPointF(origin), target.size());
    const qreal dpr = devicePixelRatioF();
    if (m_cache.isNull() || m_cacheRect != inside || m_cache.devicePixelRatio() != dpr) {
        const QSize logical(qCeil(inside.right()), qCeil(inside.bottom()));
        QPixmap pm(logical * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter pp(&pm);
        pp.setRenderHint(QPainter::Antialiasing);
        r->render(&pp, inside);
        pp.end();
        m_cache = pm;
        m_cacheRect = inside;
    }
    QPainter p(this);
    p.drawPixmap(origin, m_cache);
}

void Picture::mouseReleaseEvent(QMouseEvent *e)
{
    if (rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(e);
}
