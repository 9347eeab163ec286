/*
 * Checks creation requests, and flips or raises shapes that exist. A flip turns width or height
 * negative and shifts the position so that the covered area stays right, then moves the sprite and
 * saves. Creating and raising are handed to the connection manager, and nothing is added to the
 * shape table here.
 */
#include "features/whiteboard/board/ShapeOperations.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/PropertyBag.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/board/edit/ShapeEditor.h"

#include <algorithm>
#include <cmath>

namespace wb {

ShapeOperations::Created ShapeOperations::createShape(const QString &toolName,
                                                      const QHash<QString, Value> &properties)
{
    if (!m_board->enableCreation())
        return Created::CreationOff;
    WhiteboardTool *tool = m_board->getToolManager()->getToolByName(toolName);
    if (!tool)
        return Created::NoSuchTool;
    // Just the presence of the key is checked, not its value; properties the tool doesn't list are
    // passed on as well.
    for (const ToolProperty &p : tool->getPropertyBagSource()) {
        // The server gives the depth.
        if (p.required && p.name != QLatin1String("depth") && !properties.contains(p.name))
            return Created::MissingRequired;
    }
    PropertyBag bag;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        bag.setProperty(it.key(), it.value());
    m_board->getConnectionManager()->createShape(tool->id, bag);
    return Created::Sent;
}

QString ShapeOperations::getShapeType(const ShapeRef *shape) const
{
    // A null, untyped or unknown shape gives an empty name, which keepsSize() treats as a shape
    // that can be flipped.
    WhiteboardTool *tool =
        shape && shape->shapeType ? m_board->getToolManager()->getTool(*shape->shapeType) : nullptr;
    return tool ? tool->getName() : QString();
}

bool ShapeOperations::keepsSize(const ShapeRef *shape) const
{
    const QString type = getShapeType(shape);
    return type == QLatin1String("Text") || type == QLatin1String("Stamp");
}

void ShapeOperations::flipOne(ShapeRef *shape, bool horizontal)
{
    if (!shape || keepsSize(shape))
        return;
    const QString pos = horizontal ? QStringLiteral("x") : QStringLiteral("y");
    const QString size = horizontal ? QStringLiteral("width") : QStringLiteral("height");
    // The old size is read before it is negated. With x 10 and width 30 the result is x 40 and
    // width -30, still covering 10 to 40; a second flip restores the start.
    const double w = prop(shape, size);
    setProp(shape, size, -w);
    setProp(shape, pos, prop(shape, pos) + w);
    if (shape->sprite)
        shape->sprite->setPos(prop(shape, QStringLiteral("x")), prop(shape, QStringLiteral("y")));
    shape->save();
}

void ShapeOperations::flipGroup(const QList<ShapeRef *> &shapes, bool horizontal)
{
    const QString pos = horizontal ? QStringLiteral("x") : QStringLiteral("y");
    const QString size = horizontal ? QStringLiteral("width") : QStringLiteral("height");
    bool any = false;
    double lo = 0, hi = 0;
    // The first pass finds the group's edges, which must be known before a shape moves. A negative
    // size is unfolded: x 40 with width -30 spans 10 to 40.
    for (const ShapeRef *s : shapes) {
        if (!s)
            continue;
        const double x = prop(s, pos), w = prop(s, size);
        const double left = x + std::min(w, 0.0);
        const double right = left + std::fabs(w);
        lo = any ? std::min(lo, left) : left;
        hi = any ? std::max(hi, right) : right;
        any = true;
    }
    for (ShapeRef *s : shapes) {
        if (!s)
            continue;
        const double x = prop(s, pos), w = prop(s, size);
        if (keepsSize(s)) {
            // Mirrors the box but keeps its size positive: in a group from 0 to 100, x 10 with
            // width 20 moves to 70.
            setProp(s, pos, lo + hi - x - w);
        } else {
            // The same box here gets x 90 and width -20, which also covers 70 to 90.
            setProp(s, pos, lo + hi - x);
            setProp(s, size, -w);
        }
        if (s->sprite)
            s->sprite->setPos(prop(s, QStringLiteral("x")), prop(s, QStringLiteral("y")));
        s->save();
    }
}

void ShapeOperations::bringShapeToFront(ShapeRef *shape)
{
    m_board->getConnectionManager()->bringToFront(shape);
}

void ShapeOperations::bringShapesToFront(const QList<ShapeRef *> &shapes)
{
    // Lists of fewer than two shapes are ignored; a single one goes through bringShapeToFront().
    if (shapes.size() > 1)
        m_board->getConnectionManager()->bringManyToFront(shapes);
}

} // namespace wb
