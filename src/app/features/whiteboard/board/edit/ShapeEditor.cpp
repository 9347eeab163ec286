#include "features/whiteboard/board/edit/ShapeEditor.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wb {

namespace {
// A coordinate as the corrections take it: cut towards zero, kept within an int.
int whole(double v)
{
    if (!std::isfinite(v))
        return 0;
    constexpr double lim = double(std::numeric_limits<int>::max() / 2);
    return int(std::trunc(std::clamp(v, -lim, lim)));
}
} // namespace

double prop(const ShapeRef *shape, const QString &name)
{
    if (!shape)
        return 0;
    bool ok = false;
    const double v = toNumber(shape->propertyBag.getProperty(name), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

void setProp(ShapeRef *shape, const QString &name, double value)
{
    shape->propertyBag.setProperty(name, Value::number(value));
}

double roundHalfUp(double v)
{
    return std::floor(v + 0.5);
}

void ShapeEditor::setPos(double x, double y)
{
    m_pos = QPointF(x, y);
    changed();
}

void ShapeEditor::setVisible(bool on)
{
    m_visible = on;
    changed();
}

bool ShapeEditor::pressAt(const QPointF &boardPos)
{
    if (!m_visible || !m_shape)
        return false;
    const QPointF l = boardPos - m_pos;
    if (const EditorHandle *h = handleAt(l)) {
        m_dragNode = h->name;
        m_inDrag = true;
        return true;
    }
    for (const EditorOutline &o : std::as_const(m_outlines)) {
        if (o.pressable && o.rect.normalized().contains(l)) {
            grabWhole();
            return true;
        }
    }
    return false;
}

void ShapeEditor::grabWhole()
{
    ShapeRef *s = m_shape;
    if (SelectionManager *sel = m_owner->getSelectionManager())
        sel->startSingleDrag(s);
}

void ShapeEditor::onSelectMultiple(const QList<ShapeRef *> &, ShapeManager *) {}

void ShapeEditor::onMouseMove()
{
    if (m_inDrag && hasDragTarget())
        step();
}

void ShapeEditor::onMouseUp()
{
    if (!m_inDrag || !hasDragTarget())
        return;
    step();
    m_inDrag = false;
    save();
}

void ShapeEditor::save()
{
    // The shape may have left during the step (a refocus that found it gone).
    if (m_shape)
        m_shape->save();
}

void ShapeEditor::cancelDrag()
{
    m_inDrag = false;
    m_dragNode.clear();
}

void ShapeEditor::forget(const ShapeRef *shape)
{
    if (m_shape != shape)
        return;
    m_shape = nullptr;
    cancelDrag();
}

const EditorHandle *ShapeEditor::handle(const QString &name) const
{
    for (const EditorHandle &h : m_handles) {
        if (h.name == name)
            return &h;
    }
    return nullptr;
}

EditorHandle *ShapeEditor::handleRef(const QString &name)
{
    for (EditorHandle &h : m_handles) {
        if (h.name == name)
            return &h;
    }
    return nullptr;
}

const EditorHandle *ShapeEditor::handleAt(const QPointF &l) const
{
    // A handle is small on a phone: it takes presses a little around its square too.
    const double reach = m_owner->handleReach();
    for (qsizetype i = m_handles.size() - 1; i >= 0; --i) {
        const EditorHandle &h = m_handles.at(i);
        const QRectF box(h.pos, QSizeF(h.size, h.size));
        if (box.adjusted(-reach, -reach, reach, reach).contains(l))
            return &h;
    }
    return nullptr;
}

double ShapeEditor::cx(double v) const
{
    return m_owner->getXCorrectionFromValue(whole(v));
}

double ShapeEditor::cy(double v) const
{
    return m_owner->getYCorrectionFromValue(whole(v));
}

QPointF ShapeEditor::pointer() const
{
    return m_owner->pointerPos();
}

void ShapeEditor::setGlow(ShapeRef *shape, bool on)
{
    if (shape && shape->sprite)
        shape->sprite->setGlow(on);
}

void ShapeEditor::changed()
{
    m_owner->editorChanged(this);
}

} // namespace wb
