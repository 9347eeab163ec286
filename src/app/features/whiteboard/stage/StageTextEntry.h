#pragma once

#include <QPointF>

#include <functional>

class QGraphicsItem;
class QGraphicsTextItem;
class QString;

namespace wb {

class ShapeRef;
class StageNode;

// The text typed on the stage: the field of the box being edited in place (laid over the box in
// the editor layer) and the shapes the stage tracks for the classroom, the pointer rectangle in
// pointer mode and the last text box drawn (a text-mode press drops it while it is empty).
class StageTextEntry
{
public:
    // The field goes into the given layer, hidden until a box is edited.
    explicit StageTextEntry(QGraphicsItem *layer);

    // Opens the field over a node's text box; each change is reported with carriage returns.
    void beginTextInput(StageNode *node, std::function<void(const QString &)> changed, bool focus);
    // Closes the field if it edits this node.
    void endTextInput(StageNode *node);
    // The text field of the box being edited in place, or none.
    QGraphicsTextItem *textInput() const;
    // The open field has the keyboard: keys stop at it.
    bool hasKeys() const;
    // A board-canvas point inside the box being edited (its border and handles excluded).
    bool textInputAt(const QPointF &containerPos) const;

    void setLastRectShape(ShapeRef *shape) { m_lastRectShape = shape; }
    ShapeRef *lastRectShape() const { return m_lastRectShape; }
    void setLastEmptyTextShape(ShapeRef *shape) { m_lastEmptyTextShape = shape; }
    ShapeRef *lastEmptyTextShape() const { return m_lastEmptyTextShape; }
    // A shape that left the table is tracked no longer.
    void forget(const ShapeRef *shape);

private:
    class Field;
    Field *m_field; // owned by its layer
    ShapeRef *m_lastRectShape = nullptr;
    ShapeRef *m_lastEmptyTextShape = nullptr;
};

} // namespace wb
