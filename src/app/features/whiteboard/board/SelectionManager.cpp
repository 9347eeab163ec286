#include "features/whiteboard/board/SelectionManager.h"

#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

namespace wb {

namespace {
bool strokeToolInUse(WhiteboardManager *owner)
{
    const WhiteboardTool *t = owner->getToolManager()->getSelectedToolClass();
    return t && (t->getName() == QLatin1String("Freehand") || t->getName() == QLatin1String("Marker"));
}
} // namespace

bool SelectionManager::focusSingleShape(ShapeRef *shape)
{
    if (!shape || !m_owner->enableSelection() || strokeToolInUse(m_owner) || shape->isMaterial())
        return false;
    m_selected = {shape};
    refocus();
    changed();
    return true;
}

bool SelectionManager::focusMultiple(const QList<ShapeRef *> &shapes)
{
    if (shapes.isEmpty() || !m_owner->enableSelection() || strokeToolInUse(m_owner))
        return false;
    m_selected.clear();
    for (ShapeRef *s : shapes) {
        if (s && !s->isMaterial() && !m_selected.contains(s))
            m_selected.append(s);
    }
    refocus();
    changed();
    return true;
}

void SelectionManager::addToSelection(ShapeRef *shape)
{
    if (shape && !m_selected.contains(shape))
        m_selected.append(shape);
    refocus();
    changed();
}

void SelectionManager::refocus()
{
    ++m_refocusCount;
}

void SelectionManager::disposeEditor()
{
    const bool had = !m_selected.isEmpty();
    m_selected.clear();
    m_owner->getToolManager()->onDisposeEditor();
    if (had)
        changed();
}

void SelectionManager::removeShapeFromFocus(ShapeRef *shape)
{
    if (m_selected.removeAll(shape) > 0) {
        refocus();
        changed();
    }
}

void SelectionManager::startSingleDrag(ShapeRef *shape)
{
    if (!isSelected(shape))
        focusSingleShape(shape);
}

bool SelectionManager::areShapesSameType() const
{
    if (m_selected.isEmpty())
        return false;
    const auto type = m_selected.first()->shapeType;
    for (const ShapeRef *s : m_selected) {
        if (s->shapeType != type)
            return false;
    }
    return true;
}

void SelectionManager::changed()
{
    m_owner->getShapeController()->dispatch(WhiteboardEvent{WhiteboardEvent::SELECTION_CHANGE});
}

} // namespace wb
