#include "features/whiteboard/stage/StagePageCache.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace wb {

// Shows the picture of the page's shapes, painted at the stage's device scale.
class StagePageCache::PageItem : public QGraphicsItem
{
public:
    explicit PageItem(QGraphicsItem *parent) : QGraphicsItem(parent)
    {
        setFlag(ItemUsesExtendedStyleOption);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        if (cache.isNull() || k <= 0)
            return;
        const QRectF r =
            option->exposedRect.isValid() ? (option->exposedRect & boundingRect()) : boundingRect();
        const QRectF source(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
        painter->drawImage(r, cache, source);
    }
    void resize(const QSizeF &s)
    {
        prepareGeometryChange();
        size = s;
    }
    QSizeF size;
    QImage cache;
    double k = 1; // cache pixels per board unit
};

StagePageCache::StagePageCache(QGraphicsItem *container, QObject *parent)
    : QObject(parent), m_scene(new QGraphicsScene(this)), m_page(new PageItem(container))
{
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    connect(m_scene, &QGraphicsScene::changed, this, &StagePageCache::repaint);
}

void StagePageCache::setScale(double scale)
{
    m_scale = scale;
    if (!m_page->cache.isNull() && std::fabs(m_page->k - scale) > 1e-9 && !m_refreshQueued) {
        m_refreshQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    }
}

void StagePageCache::repaint(const QList<QRectF> &rects)
{
    for (const QRectF &r : rects)
        render(r.adjusted(-2, -2, 2, 2));
}

void StagePageCache::render(const QRectF &rect)
{
    QImage &cache = m_page->cache;
    if (cache.isNull())
        return;
    const double k = m_page->k;
    const QRectF area = rect & m_page->boundingRect();
    if (area.isEmpty())
        return;
    const QRect device =
        QRectF(area.x() * k, area.y() * k, area.width() * k, area.height() * k).toAlignedRect();
    QPainter p(&cache);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(device, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setClipRect(device);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF logical(device.x() / k, device.y() / k, device.width() / k, device.height() / k);
    m_scene->render(&p, QRectF(device), logical, Qt::IgnoreAspectRatio);
    p.end();
    m_page->update(logical);
}

void StagePageCache::refresh()
{
    m_refreshQueued = false;
    const double k = std::max(0.01, m_scale);
    const QSize px(int(std::ceil(m_size.width() * k)), int(std::ceil(m_size.height() * k)));
    m_page->resize(m_size);
    if (px.isEmpty()) {
        m_page->cache = QImage();
        return;
    }
    if (m_page->cache.size() != px)
        m_page->cache = QImage(px, QImage::Format_ARGB32_Premultiplied);
    m_page->k = k;
    m_page->cache.fill(Qt::transparent);
    render(m_page->boundingRect());
}

} // namespace wb
