/*
 * Tracks the selected shapes, the one open editor and the shapes being dragged. Focusing opens an
 * editor and shows the matching tool menu, and refocus() rebuilds that editor from the current
 * selection after a change. A drag closes the editor, moves the shape through handleMouseMove()
 * and saves and reselects it in releaseDrag(). Arrow keys take a separate path that moves one
 * shape by itself or several as a batch. Shape pointers are held without ownership, so shapeGone()
 * has to run when a shape goes away.
 */
#include "features/whiteboard/board/SelectionManager.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/board/edit/MoveEditors.h"
#include "features/whiteboard/board/edit/ShapeEditor.h"

#include <cmath>
#include <limits>

namespace wb {

namespace {
const QString X = QStringLiteral("x");
const QString Y = QStringLiteral("y");

bool strokeToolInUse(WhiteboardManager *owner)
{
    const WhiteboardTool *t = owner->getToolManager()->getSelectedToolClass();
    return t && (t->getName() == QLatin1String("Freehand") || t->getName() == QLatin1String("Marker"));
}

// Truncates toward zero, so -3.7 gives -3. Infinity and NaN give 0, and large values are clamped
// to half the int range, because converting a double that does not fit an int is undefined.
int whole(double v)
{
    if (!std::isfinite(v))
        return 0;
    constexpr double lim = double(std::numeric_limits<int>::max() / 2);
    return int(std::trunc(std::clamp(v, -lim, lim)));
}
} // namespace

SelectionManager::~SelectionManager() = default;

// The checks come before the first change, so a refusal leaves the selection and the open editor
// as they were. It also means a caller that wants the selection emptied on failure has to do that
// itself, as refocus() does.
bool SelectionManager::focusSingleShape(ShapeRef *shape)
{
    if (!shape || !m_owner->enableSelection() || shape->isMaterial() || strokeToolInUse(m_owner))
        return false;
    WhiteboardTool *tool = shape->shapeType ? m_owner->getToolManager()->getTool(*shape->shapeType) : nullptr;
    ShapeEditor *editor = tool ? m_owner->getEditor(tool->editor) : nullptr;
    if (!editor)
        return false;
    // The previous editor is put away directly instead of through closeEditor(), so
    // onDisposeEditor() is not called when one editor replaces another.
    if (m_lastEditor) {
        m_lastEditor->onDeselect();
        m_lastEditor->setVisible(false);
    }
    m_group.reset();
    m_owner->getToolManager()->showMenu(tool->getName(), shape);
    // The open editor first: whoever follows its changes reads it from here.
    m_lastEditor = editor;
    m_selected = {shape};
    editor->onSelect(shape);
    editor->setPos(prop(shape, X), prop(shape, Y));
    editor->setVisible(true);
    changed();
    return true;
}

bool SelectionManager::focusMultiple(const QList<ShapeRef *> &shapes)
{
    if (!m_owner->enableSelection() || strokeToolInUse(m_owner))
        return false;
    // Nulls, materials and repeats are dropped but the order is kept. It matters because the first
    // shape supplies the values that a group's menu reads.
    QList<ShapeRef *> list;
    for (ShapeRef *s : shapes) {
        if (s && !s->isMaterial() && !list.contains(s))
            list.append(s);
    }
    ShapeEditor *editor = m_owner->getEditor(QStringLiteral("BasicEditor"));
    if (list.isEmpty() || !editor)
        return false;
    // When the same editor is already open it is simply given the new list. A different one is
    // closed without ending a handle drag or dropping m_group.
    if (m_lastEditor && m_lastEditor != editor)
        closeEditor(false);
    m_selected = list;
    m_lastEditor = editor;
    editor->onSelectMultiple(list, m_owner->getShapeManager());
    editor->setVisible(true);
    changed();
    if (areShapesSameType(list)) {
        // The bar shows the first shape's values and writes to all of them; a rebuild of the
        // same selection keeps the group, so a save running through it goes on.
        WhiteboardTool *tool = m_owner->getToolManager()->getTool(*list.first()->shapeType);
        if (tool) {
            if (!m_group || m_group->_shapes != list)
                m_group = std::make_unique<GroupShapeRef>(list);
            m_owner->getToolManager()->showMenu(tool->getName(), m_group.get());
        }
    } else {
        // Shapes of mixed types have no common tool menu, so no group is kept for them.
        m_group.reset();
    }
    return true;
}

void SelectionManager::addToSelection(ShapeRef *shape)
{
    if (!shape || shape->isMaterial())
        return;
    if (!m_selected.contains(shape))
        m_selected.append(shape);
    // This runs even if the shape was already selected, which rebuilds the editor. If focusing is
    // refused, refocus() empties the selection.
    refocus();
}

void SelectionManager::closeEditor(bool endDrag)
{
    if (!m_lastEditor)
        return;
    ShapeEditor *e = m_lastEditor;
    // Cleared before the editor is called, so code that comes back here during the teardown finds
    // no open editor and returns. The selection is left alone for the caller to handle.
    m_lastEditor = nullptr;
    e->setVisible(false);
    e->setPos(0, 0);
    e->onDeselect();
    e->clear();
    // A rebuild keeps a handle drag going; dropping the editor ends it.
    if (endDrag) {
        e->cancelDrag();
        m_group.reset();
    }
    m_owner->getToolManager()->onDisposeEditor();
}

void SelectionManager::refocus()
{
    ++m_refocusCount;
    closeEditor(false);
    // A copy is needed because m_selected is cleared or replaced below. The focus methods announce
    // the change only on success, so the failure branches do it themselves. An empty selection is
    // announced by neither, which is why removeShapeFromFocus() checks for it.
    const QList<ShapeRef *> again = m_selected;
    if (again.size() == 1) {
        m_selected.clear();
        if (!focusSingleShape(again.first()))
            changed();
    } else if (again.size() > 1) {
        if (!focusMultiple(again)) {
            m_selected.clear();
            changed();
        }
    }
}

void SelectionManager::disposeEditor()
{
    // With nothing open and nothing selected there is no change to report, so repeated calls stay
    // silent.
    if (!m_lastEditor && m_selected.isEmpty())
        return;
    closeEditor(true);
    m_selected.clear();
    changed();
}

void SelectionManager::removeShapeFromFocus(ShapeRef *shape)
{
    if (m_selected.removeAll(shape) == 0)
        return;
    refocus();
    if (m_selected.isEmpty())
        changed();
}

void SelectionManager::shapeGone(ShapeRef *shape)
{
    // Walking backwards keeps the remaining indexes valid when an entry is removed.
    for (qsizetype i = m_drag.size() - 1; i >= 0; --i) {
        if (m_drag.at(i).shape == shape)
            m_drag.removeAt(i);
    }
    m_selected.removeAll(shape);
    // Closed editors are visited too, since one may still hold the shape from an earlier
    // selection. No change event is sent from here.
    for (const QString &name : m_owner->editorNames()) {
        ShapeEditor *e = m_owner->getEditor(name);
        e->forget(shape);
        if (auto *g = dynamic_cast<GroupEditor *>(e))
            g->forgetShape(shape);
    }
}

void SelectionManager::clearAll()
{
    disposeEditor();
    m_drag.clear();
    // disposeEditor() only reaches the open editor. This pass ends drags in the closed ones as
    // well and makes them let go of their shapes; a group editor is emptied by giving it an empty
    // list.
    for (const QString &name : m_owner->editorNames()) {
        ShapeEditor *e = m_owner->getEditor(name);
        e->cancelDrag();
        if (auto *g = dynamic_cast<GroupEditor *>(e))
            g->onSelectMultiple({}, nullptr);
        e->forget(e->shape());
    }
}

bool SelectionManager::pressEditor(const QPointF &boardPos)
{
    return m_lastEditor && m_lastEditor->pressAt(boardPos);
}

void SelectionManager::startSingleDrag(ShapeRef *shape)
{
    if (!shape)
        return;
    // The editor stays closed during the drag; releaseDrag() focuses the shape again. The pointer,
    // mouse and text modes keep their tool, and otherwise the drag switches to Select.
    disposeEditor();
    const bool keepTool =
        m_owner->showWBPointerFlag || m_owner->showWBMouseFlag || (m_owner->textMode && m_owner->textMode());
    if (!keepTool) {
        if (m_owner->resetWBButtons)
            m_owner->resetWBButtons();
        m_owner->getToolManager()->setTool(QStringLiteral("Select"));
    }
    // The grab offset keeps the shape from jumping to the pointer. With the pointer at (120, 80)
    // and the shape at (100, 50) it is (20, 30), so a move to (130, 90) puts the shape at (110,
    // 60).
    const QPointF at = shape->sprite ? shape->sprite->position() : QPointF(prop(shape, X), prop(shape, Y));
    m_drag.append({shape, m_owner->pointerPos() - at});
}

void SelectionManager::handleMouseMove(int x, int y)
{
    if (m_lastEditor)
        m_lastEditor->onMouseMove();
    // Only a drag with exactly one entry follows the pointer, though releaseDrag() goes through
    // every entry.
    if (m_drag.size() != 1)
        return;
    ShapeRef *s = m_drag.first().shape;
    if (!s || s->isMaterial() || !s->sprite)
        return;
    const QPointF grab = m_drag.first().grab;
    double nx = x - whole(grab.x());
    double ny = y - whole(grab.y());
    const QRectF box = s->sprite->bounds().normalized();
    const QPointF at = s->sprite->position();
    // The left and top edges of the drawing stay on the board.
    const QRectF moved = box.translated(nx - at.x(), ny - at.y());
    if (moved.left() < 0)
        nx += -moved.left();
    if (moved.top() < 0)
        ny += -moved.top();
    // The first correction is looked up for the position, the second for the right or bottom edge
    // after the first was applied. With the right edge at 150, a stored x of 100 and nx = 110, the
    // second lookup uses 160.
    nx += m_owner->getXCorrectionFromValue(whole(nx));
    ny += m_owner->getYCorrectionFromValue(whole(ny));
    const double oldX = prop(s, X), oldY = prop(s, Y);
    nx += m_owner->getXCorrectionFromValue(whole(box.right() - oldX + nx));
    ny += m_owner->getYCorrectionFromValue(whole(box.bottom() - oldY + ny));
    s->sprite->setPos(nx, ny);
    // The stored position has to follow the sprite, because releaseDrag() sets the sprite from
    // these properties before saving.
    setProp(s, X, nx);
    setProp(s, Y, ny);
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds();
}

void SelectionManager::releaseDrag()
{
    if (m_lastEditor)
        m_lastEditor->onMouseUp();
    if (m_drag.isEmpty())
        return;
    // The list is copied and emptied first, so anything that saving or focusing calls back into
    // sees no drag in progress.
    const QList<Drag> drags = m_drag;
    m_drag.clear();
    for (const Drag &d : drags) {
        ShapeRef *s = d.shape;
        if (!s || s->isMaterial())
            continue;
        if (s->sprite)
            s->sprite->setPos(prop(s, X), prop(s, Y));
        if (m_owner->recordNewShape)
            m_owner->recordNewShape(s, QStringLiteral("u"));
        s->saveWithoutSync(true);
    }
    if (drags.size() == 1 && drags.first().shape)
        focusSingleShape(drags.first().shape);
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds(false);
}

// An empty list is not of one type, while a single shape is. focusMultiple() relies on this before
// it reads the first shape.
bool SelectionManager::areShapesSameType(const QList<ShapeRef *> &shapes)
{
    if (shapes.isEmpty())
        return false;
    const auto type = shapes.first()->shapeType;
    for (const ShapeRef *s : shapes) {
        if (s->shapeType != type)
            return false;
    }
    return true;
}

QStringList SelectionManager::selectedIds() const
{
    QStringList out;
    out.reserve(m_selected.size());
    for (const ShapeRef *s : m_selected)
        out.append(s->sID);
    return out;
}

void SelectionManager::keyNavigate(int keyCode)
{
    // Shift makes the step 10 instead of 1, so code 39 moves by +10 in x. Codes outside 37 to 40
    // return before anything is touched.
    const double step = m_owner->isKeyDown(WhiteboardManager::KEY_SHIFT) ? 10 : 1;
    double dx = 0, dy = 0;
    switch (keyCode) {
    case 37:
        dx = -step;
        break;
    case 38:
        dy = -step;
        break;
    case 39:
        dx = step;
        break;
    case 40:
        dy = step;
        break;
    default:
        return;
    }
    if (m_selected.isEmpty())
        return;
    if (m_selected.size() == 1)
        moveOne(m_selected.first(), dx, dy);
    else
        moveMany(dx, dy);
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds(false);
}

void SelectionManager::moveOne(ShapeRef *s, double dx, double dy)
{
    if (!s->sprite)
        return;
    const QRectF box = s->sprite->bounds().normalized();
    // The axis that does not move is skipped whole, so it gets no correction and its property is
    // not written. The correction is looked up for the box's left or top edge after the step: left
    // 30 with dx 10 asks for 40.
    if (dx != 0) {
        dx += m_owner->getXCorrectionFromValue(whole(box.left() + dx));
        setProp(s, X, prop(s, X) + dx);
    }
    if (dy != 0) {
        dy += m_owner->getYCorrectionFromValue(whole(box.top() + dy));
        setProp(s, Y, prop(s, Y) + dy);
    }
    s->sprite->setPos(prop(s, X), prop(s, Y));
    // The redraw rebuilds the editor at the new place; the nudge goes out without its echo.
    s->redraw();
    s->saveWithoutSync(false);
}

void SelectionManager::moveMany(double dx, double dy)
{
    const QRectF g = GroupEditor::groupBounds(m_selected);
    // One shared offset, corrected for the group's outer edges, keeps the distances between the
    // shapes. With x = 100, width 200 and dx = 10 the lookups are for 110 and, if that adds
    // nothing, 310. Both axes are corrected, so even an axis with no step can end up moving.
    dx += m_owner->getXCorrectionFromValue(whole(g.x() + dx));
    dx += m_owner->getXCorrectionFromValue(whole(g.x() + g.width() + dx));
    dy += m_owner->getYCorrectionFromValue(whole(g.y() + dy));
    dy += m_owner->getYCorrectionFromValue(whole(g.y() + g.height() + dy));
    QStringList ids;
    ConnectionManager *conn = m_owner->getConnectionManager();
    const QList<ShapeRef *> shapes = m_selected;
    for (ShapeRef *s : shapes) {
        const double nx = prop(s, X) + dx;
        const double ny = prop(s, Y) + dy;
        setProp(s, X, nx);
        setProp(s, Y, ny);
        // The batch move carries the positions; nothing else of them is left to send.
        s->propertyBag.clearDirty();
        if (s->sprite)
            s->sprite->setPos(nx, ny);
        // The new x goes under the id with .0 and the new y under .1, only for an axis that moved.
        // These entries must be registered before batchDrag() goes out below.
        if (dx != 0)
            conn->registerIgnorableSync(s->sID + QStringLiteral(".0"), Value::number(nx));
        if (dy != 0)
            conn->registerIgnorableSync(s->sID + QStringLiteral(".1"), Value::number(ny));
        ids.append(s->sID);
    }
    if (dx != 0 || dy != 0)
        conn->batchDrag(ids, dx, dy);
    // Reopens the editor at the new positions. The list is unchanged, so focusMultiple() keeps the
    // same m_group.
    refocus();
}

// Call this only once m_selected and m_lastEditor hold their new values, since listeners may read
// them at once. The controller's event goes out before the Qt signal.
void SelectionManager::changed()
{
    m_owner->getShapeController()->dispatch(WhiteboardEvent{WhiteboardEvent::SELECTION_CHANGE});
    Q_EMIT selectionChanged();
}

} // namespace wb
