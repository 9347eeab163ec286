#include "features/whiteboard/board/edit/MoveEditors.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/ConnectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QStringList>

#include <cmath>

namespace wb {

namespace {
const QString X = QStringLiteral("x");
const QString Y = QStringLiteral("y");
const QString W = QStringLiteral("width");
const QString H = QStringLiteral("height");
const QString HOOK1 = QStringLiteral("hook1");
const QString HOOK2 = QStringLiteral("hook2");
} // namespace

// --- line ---

void LineEditor::onSelect(ShapeRef *shape)
{
    if (m_handles.isEmpty())
        m_handles = {{HOOK1, {}, 6, false}, {HOOK2, {}, 6, false}};
    m_handles[0].pos = QPointF(-3, -3);
    m_shape = shape;
    positionHook2();
}

void LineEditor::positionHook2()
{
    if (m_shape && m_handles.size() == 2)
        m_handles[1].pos = QPointF(prop(m_shape, W) - 3, prop(m_shape, H) - 3);
    changed();
}

void LineEditor::clear()
{
    for (EditorHandle &h : m_handles)
        h.pos = QPointF();
    changed();
}

void LineEditor::step()
{
    const QPointF p = pointer();
    ShapeRef *shape = m_shape;
    if (m_dragNode == HOOK1) {
        // The start point follows the pointer; the end point stays where it was.
        const QPointF n(p.x() + cx(p.x()), p.y() + cy(p.y()));
        const QPointF at =
            shape->sprite ? shape->sprite->position() : QPointF(prop(shape, X), prop(shape, Y));
        const QPointF d = at - n;
        if (shape->sprite)
            shape->sprite->setPos(n.x(), n.y());
        setProp(shape, X, n.x());
        setProp(shape, Y, n.y());
        setProp(shape, W, prop(shape, W) + d.x());
        setProp(shape, H, prop(shape, H) + d.y());
        shape->redraw();
        if (!m_shape)
            return;
        m_pos = n;
        positionHook2();
    } else if (m_dragNode == HOOK2) {
        const QPointF l = local();
        setProp(shape, W, l.x() + cx(p.x()));
        setProp(shape, H, l.y() + cy(p.y()));
        shape->redraw();
        if (!m_shape)
            return;
        positionHook2();
    } else {
        return;
    }
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds(true);
}

// --- stroke ---

void BlankEditor::onSelect(ShapeRef *shape)
{
    setGlow(shape, true);
    m_shape = shape;
    if (!shape || !shape->sprite) {
        m_outlines.clear();
        changed();
        return;
    }
    // The box lies where the stroke is drawn: a stroke may reach left of or above its origin.
    const QRectF b = shape->sprite->bounds();
    const QPointF o = b.topLeft() - QPointF(prop(shape, X), prop(shape, Y));
    const double w = std::trunc(b.width()), h = std::trunc(b.height());
    const double ox = std::trunc(o.x()), oy = std::trunc(o.y());
    m_outlines = {{QRectF(ox, oy, w, h), 0x000000, 0.4, true},
                  {QRectF(ox + 1, oy + 1, w - 2, h - 2), 0x000000, 0.1, true}};
    changed();
}

void BlankEditor::onDeselect()
{
    setGlow(m_shape, false);
    clear();
}

void BlankEditor::clear()
{
    m_outlines.clear();
    changed();
}

// --- group ---

GroupEditor::GroupEditor(WhiteboardManager *board) : ShapeEditor(board)
{
    m_selfGlow = true;
}

QRectF GroupEditor::groupBounds(const QList<ShapeRef *> &shapes)
{
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (const ShapeRef *s : shapes) {
        if (!s || !s->sprite)
            continue;
        const QRectF bb = s->sprite->bounds().normalized();
        l = any ? std::min(l, bb.left()) : bb.left();
        t = any ? std::min(t, bb.top()) : bb.top();
        r = any ? std::max(r, bb.right()) : bb.right();
        b = any ? std::max(b, bb.bottom()) : bb.bottom();
        any = true;
    }
    if (!any)
        return {};
    return {roundHalfUp(l), roundHalfUp(t), roundHalfUp(r - l), roundHalfUp(b - t)};
}

void GroupEditor::onSelectMultiple(const QList<ShapeRef *> &shapes, ShapeManager *table)
{
    m_selector = table;
    m_shapes = shapes;
    m_shape = shapes.value(0);
    const QRectF g = groupBounds(shapes);
    m_pos = g.topLeft();
    m_outlines = {{QRectF(0, 0, g.width(), g.height()), 0xCCCCCC, 1, true}};
    changed();
}

void GroupEditor::clear()
{
    m_outlines.clear();
    changed();
}

bool GroupEditor::pressAt(const QPointF &boardPos)
{
    if (!m_visible || m_shapes.isEmpty() || m_outlines.isEmpty())
        return false;
    const QPointF l = boardPos - m_pos;
    if (!m_outlines.first().rect.normalized().contains(l))
        return false;
    m_grab = l;
    m_origin = QPointF(prop(m_shapes.first(), X), prop(m_shapes.first(), Y));
    m_inDrag = true;
    return true;
}

void GroupEditor::cancelDrag()
{
    ShapeEditor::cancelDrag();
}

void GroupEditor::forgetShape(const ShapeRef *shape)
{
    if (m_shapes.removeAll(const_cast<ShapeRef *>(shape)) > 0)
        cancelDrag();
    if (m_shape == shape)
        m_shape = m_shapes.value(0);
}

void GroupEditor::step()
{
    const QPointF p = pointer();
    QPointF n = p - m_grab;
    n.rx() += cx(n.x());
    n.ry() += cy(n.y());
    const QRectF g = m_outlines.isEmpty() ? QRectF() : m_outlines.first().rect;
    n.rx() += cx(n.x() + g.width());
    n.ry() += cy(n.y() + g.height());
    const QPointF d = m_pos - n;
    for (ShapeRef *s : std::as_const(m_shapes)) {
        const double x = prop(s, X) - d.x();
        const double y = prop(s, Y) - d.y();
        setProp(s, X, x);
        setProp(s, Y, y);
        if (s->sprite)
            s->sprite->setPos(x, y);
    }
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds(true);
    m_pos = n;
    changed();
}

void GroupEditor::save()
{
    ShapeRef *first = m_shapes.first();
    const double dx = prop(first, X) - m_origin.x();
    const double dy = prop(first, Y) - m_origin.y();
    ConnectionManager *conn = m_owner->getConnectionManager();
    QStringList ids;
    for (ShapeRef *s : std::as_const(m_shapes)) {
        if (s->sprite)
            s->sprite->setPos(prop(s, X), prop(s, Y));
        // The batch move carries the positions: their echoes are the member's own.
        if (dx != 0 && s->propertyBag.isPropertyDirty(X))
            conn->registerIgnorableSync(s->sID + QStringLiteral(".0"), s->propertyBag.getProperty(X));
        if (dy != 0 && s->propertyBag.isPropertyDirty(Y))
            conn->registerIgnorableSync(s->sID + QStringLiteral(".1"), s->propertyBag.getProperty(Y));
        s->propertyBag.clearDirty();
        ids.append(s->sID);
    }
    conn->batchDrag(ids, dx, dy);
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds(false);
}

} // namespace wb
