#include "features/whiteboard/stage/StageZoom.h"

#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/stage/StagePageCache.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <algorithm>

namespace wb {

StageZoom::StageZoom(QGraphicsView &view, StagePageCache &pageCache, QGraphicsItem &container, QGraphicsItem &back,
                     const QPointer<WhiteboardManager> &board)
    : m_view(view), m_pageCache(pageCache), m_container(container), m_back(back), m_board(board)
{
}

void StageZoom::setScale(double scale)
{
    m_scale = scale;
    applyTransform();
}

void StageZoom::setZoom(double zoom)
{
    m_zoom = zoom > 0 ? zoom : 1;
    applyTransform();
}

void StageZoom::panBy(const QPointF &delta)
{
    m_pan += delta;
    applyTransform();
}

void StageZoom::resetZoomAndPan()
{
    m_zoom = 1;
    m_pan = QPointF();
    applyTransform();
}

void StageZoom::applyTransform()
{
    const double s = m_scale * m_zoom;
    m_pageCache.setScale(s);
    m_container.setScale(s);
    m_container.setPos(m_pan);
    // A handle takes presses at least 12 pixels across, whatever the zoom.
    if (m_board && s > 0)
        m_board->setHandleReach(std::max(0.0, (12 / s - 6) / 2));
    m_back.setScale(s);
    m_back.setPos(m_pan);
    const QSizeF v = m_view.viewport()->size();
    if (QGraphicsScene *scene = m_view.scene())
        scene->setSceneRect(QRectF(0, 0, std::max<double>(1, v.width()), std::max<double>(1, v.height())));
}

} // namespace wb
