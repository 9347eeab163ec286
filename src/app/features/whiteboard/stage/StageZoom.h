#pragma once

#include <QPointF>
#include <QPointer>

class QGraphicsItem;
class QGraphicsView;

namespace wb {

class StagePageCache;
class WhiteboardManager;

// The view's transform over the stage: the board's scale (fitting the page, or the one the
// application sets) times the user's zoom, and the pan. Each change is applied at once to the
// stage container, its backdrop and the page's picture.
class StageZoom
{
public:
    StageZoom(QGraphicsView &view, StagePageCache &pageCache, QGraphicsItem &container, QGraphicsItem &back,
              const QPointer<WhiteboardManager> &board);

    void setScale(double scale);
    double stageScale() const { return m_scale; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void panBy(const QPointF &delta);
    QPointF pan() const { return m_pan; }
    void resetZoomAndPan();
    // Applies the transform as it stands (after the stage or the viewport changed size).
    void applyTransform();

private:
    QGraphicsView &m_view;
    StagePageCache &m_pageCache;
    QGraphicsItem &m_container;
    QGraphicsItem &m_back;
    const QPointer<WhiteboardManager> &m_board;
    double m_scale = 1, m_zoom = 1;
    QPointF m_pan;
};

} // namespace wb
