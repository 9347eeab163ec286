#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>

class QGraphicsItem;
class QGraphicsScene;

namespace wb {

// The picture of the page: the page's shapes lie in a scene of their own that is painted into
// one image at the stage's device scale, and the stage shows that image, so a redraw or a pan
// repaints no shape.
class StagePageCache : public QObject
{
    Q_OBJECT
public:
    // The picture is shown as a child of `container` (in the board-canvas coordinates).
    StagePageCache(QGraphicsItem *container, QObject *parent);

    // The scene the page's shapes are laid in.
    QGraphicsScene *scene() const { return m_scene; }
    // The page's size in board units; the next refresh paints that much.
    void setSize(const QSizeF &size) { m_size = size; }
    // The stage's device scale; a new one paints the page afresh once, after the moves of this turn.
    void setScale(double scale);
    // The whole picture painted afresh at the size and scale in force.
    void refresh();
    // Paints those parts of the page again (board-canvas rectangles).
    void repaint(const QList<QRectF> &rects);

private:
    void render(const QRectF &rect);

    class PageItem;
    QGraphicsScene *m_scene;
    PageItem *m_page;
    QSizeF m_size;
    double m_scale = 1;
    bool m_refreshQueued = false;
};

} // namespace wb
