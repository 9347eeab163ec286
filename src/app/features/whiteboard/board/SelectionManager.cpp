#include "features/whiteboard/board/SelectionManager.h"

#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <cmath>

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

void SelectionManager::keyNavigate(int keyCode)
{
    const double step = m_owner->isKeyDown(WhiteboardManager::KEY_SHIFT) ? 10 : 1;
    double dx = 0, dy = 0;
    switch (keyCode) {
    case 37: dx = -step; break;
    case 38: dy = -step; break;
    case 39: dx = step; break;
    case 40: dy = step; break;
    default: return;
    }
    if (m_selected.isEmpty())
        return;
    const QString X = QStringLiteral("x"), Y = QStringLiteral("y");
    if (m_selected.size() == 1) {
        ShapeRef *s = m_selected.first();
        if (!s->sprite)
            return;
        const QRectF box = s->sprite->bounds();
        if (dx != 0) {
            dx += m_owner->getXCorrectionFromValue(int(std::floor(box.left() + dx)));
            s->propertyBag.setProperty(X, Value(toNumber(s->propertyBag.getProperty(X)) + dx));
        }
        if (dy != 0) {
            dy += m_owner->getYCorrectionFromValue(int(std::floor(box.top() + dy)));
            s->propertyBag.setProperty(Y, Value(toNumber(s->propertyBag.getProperty(Y)) + dy));
        }
        s->sprite->setPos(toNumber(s->propertyBag.getProperty(X)), toNumber(s->propertyBag.getProperty(Y)));
        s->saveWithoutSync(true);
    } else {
        double l = 0, t = 0, r = 0, b = 0;
        bool any = false;
        for (const ShapeRef *s : std::as_const(m_selected)) {
            if (!s->sprite)
                continue;
            const QRectF bb = s->sprite->bounds();
            l = any ? std::min(l, bb.left()) : bb.left();
            t = any ? std::min(t, bb.top()) : bb.top();
            r = any ? std::max(r, bb.right()) : bb.right();
            b = any ? std::max(b, bb.bottom()) : bb.bottom();
            any = true;
        }
        const double gx = std::floor(l + 0.5), gy = std::floor(t + 0.5);
        const double gw = std::floor(r - l + 0.5), gh = std::floor(b - t + 0.5);
        dx += m_owner->getXCorrectionFromValue(int(gx + dx));
        dx += m_owner->getXCorrectionFromValue(int(gx + gw + dx));
        dy += m_owner->getYCorrectionFromValue(int(gy + dy));
        dy += m_owner->getYCorrectionFromValue(int(gy + gh + dy));
        QStringList ids;
        ConnectionManager *conn = m_owner->getConnectionManager();
        for (ShapeRef *s : std::as_const(m_selected)) {
            const double nx = toNumber(s->propertyBag.getProperty(X)) + dx;
            const double ny = toNumber(s->propertyBag.getProperty(Y)) + dy;
            s->propertyBag.setProperty(X, Value(nx));
            s->propertyBag.setProperty(Y, Value(ny));
            s->propertyBag.clearDirty();
            if (s->sprite)
                s->sprite->setPos(nx, ny);
            if (dx != 0)
                conn->registerIgnorableSync(s->sID + QStringLiteral(".0"), Value(nx));
            if (dy != 0)
                conn->registerIgnorableSync(s->sID + QStringLiteral(".1"), Value(ny));
            ids.append(s->sID);
        }
        if (dx != 0 || dy != 0)
            conn->batchDrag(ids, dx, dy);
        refocus();
    }
    if (ShapeManager *table = m_owner->getShapeManager())
        table->resetBounds(false);
}

void SelectionManager::changed()
{
    m_owner->getShapeController()->dispatch(WhiteboardEvent{WhiteboardEvent::SELECTION_CHANGE});
}

} // namespace wb
