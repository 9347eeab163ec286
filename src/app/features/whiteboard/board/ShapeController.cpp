/*
 * Passes board-wide requests on to the selection manager, the connection manager, the shape
 * operations and the clipboard. The forms that act on the selection take one copy of it and branch
 * on its size: nothing happens for none, one shape goes to the single form, two or more go to the
 * group form. Deletions are handed to the connection manager, so the shape table isn't touched
 * here. Property edits land in the shape's bag first, with save() called afterwards when wanted.
 */
#include "features/whiteboard/board/ShapeController.h"

#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/board/edit/ShapeEditor.h"

namespace wb {

QList<ShapeRef *> ShapeController::allShapes() const
{
    return m_owner->getShapes();
}

// Returns a copy, so a caller can go on using the list while its work changes the selection.
// Without a selection manager the list is empty, and code that branches on its size does nothing.
QList<ShapeRef *> ShapeController::selectedShapes() const
{
    SelectionManager *sel = m_owner->getSelectionManager();
    return sel ? sel->getSelection() : QList<ShapeRef *>();
}

bool ShapeController::createShape(const QString &toolName, const QHash<QString, Value> &properties)
{
    // The result is kept because the returned bool merges three refusals; lastCreateResult() still
    // tells them apart.
    m_lastCreate = m_ops.createShape(toolName, properties);
    // A name from a recording or a slide list is outside input: it is refused, never fatal.
    if (m_lastCreate == ShapeOperations::Created::NoSuchTool)
        qWarning("No such shape type: %s", qPrintable(toolName.left(40)));
    return m_lastCreate == ShapeOperations::Created::Sent;
}

void ShapeController::deleteShape(ShapeRef *shape)
{
    m_owner->getConnectionManager()->deleteShape(shape);
}

void ShapeController::deleteShapes(const QList<ShapeRef *> &shapes)
{
    m_owner->getConnectionManager()->deleteShapes(shapes);
}

void ShapeController::deleteSelected()
{
    const QList<ShapeRef *> shapes = selectedShapes();
    if (shapes.size() == 1)
        deleteShape(shapes.first());
    else if (shapes.size() > 1)
        deleteShapes(shapes);
}

void ShapeController::selectShape(ShapeRef *shape)
{
    SelectionManager *sel = m_owner->getSelectionManager();
    if (sel && m_owner->enableSelection())
        sel->focusSingleShape(shape);
}

void ShapeController::selectShapes(const QList<ShapeRef *> &shapes)
{
    SelectionManager *sel = m_owner->getSelectionManager();
    if (sel && m_owner->enableSelection())
        sel->focusMultiple(shapes);
}

void ShapeController::deselectShapes()
{
    if (SelectionManager *sel = m_owner->getSelectionManager())
        sel->disposeEditor();
    // The menu is shown even when there is no selection manager.
    m_owner->getToolManager()->showMenu(QStringLiteral("Select"));
}

QPointF ShapeController::getShapeLocation(const ShapeRef *shape) const
{
    return {prop(shape, QStringLiteral("x")), prop(shape, QStringLiteral("y"))};
}

void ShapeController::setShapeLocation(ShapeRef *shape, const QPointF &at)
{
    if (!shape)
        return;
    // Both coordinates are in the bag before the one save, so a half-made move isn't saved.
    setProp(shape, QStringLiteral("x"), at.x());
    setProp(shape, QStringLiteral("y"), at.y());
    shape->save();
}

Value ShapeController::getShapeProperty(const ShapeRef *shape, const QString &name) const
{
    return shape ? shape->propertyBag.getProperty(name) : Value();
}

void ShapeController::setShapeProperty(ShapeRef *shape, const QString &name, const Value &value, bool save)
{
    if (!shape)
        return;
    // With save false the change stays in the bag, so a caller can set several properties and save
    // with the last one.
    shape->propertyBag.setProperty(name, value);
    if (save)
        shape->save();
}

void ShapeController::flipSelectedHorizontally()
{
    const QList<ShapeRef *> shapes = selectedShapes();
    if (shapes.size() == 1)
        flipShapeHorizontally(shapes.first());
    else if (shapes.size() > 1)
        flipShapesHorizontally(shapes);
}

void ShapeController::flipSelectedVertically()
{
    const QList<ShapeRef *> shapes = selectedShapes();
    if (shapes.size() == 1)
        flipShapeVertically(shapes.first());
    else if (shapes.size() > 1)
        flipShapesVertically(shapes);
}

void ShapeController::bringSelectedToFront()
{
    const QList<ShapeRef *> shapes = selectedShapes();
    if (shapes.size() == 1)
        bringShapeToFront(shapes.first());
    else if (shapes.size() > 1)
        bringShapesToFront(shapes);
}

void ShapeController::copy()
{
    // The event follows the clipboard call, so a listener that asks hasClipboardItems() gets the
    // new state. It is sent for an empty selection too.
    m_clipboard.take(selectedShapes(), false);
    clipboardChanged();
}

void ShapeController::cut()
{
    m_clipboard.take(selectedShapes(), true);
    clipboardChanged();
}

void ShapeController::copyShapes(const QList<ShapeRef *> &shapes)
{
    m_clipboard.append(shapes, false);
    clipboardChanged();
}

void ShapeController::cutShapes(const QList<ShapeRef *> &shapes)
{
    m_clipboard.append(shapes, true);
    clipboardChanged();
}

} // namespace wb
