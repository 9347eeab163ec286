#pragma once

#include "features/whiteboard/board/edit/ShapeEditor.h"

#include <memory>

namespace wb {

// A line's two end points, each on a handle of its own.
class LineEditor : public ShapeEditor
{
public:
    using ShapeEditor::ShapeEditor;
    QString getName() const override { return QStringLiteral("lineEditor"); }
    void onSelect(ShapeRef *shape) override;
    void onDeselect() override { clear(); }
    void clear() override;
    void positionHook2();

private:
    void step() override;
};

// A box that grabs a stroke: strokes are moved, never reshaped.
class BlankEditor : public ShapeEditor
{
public:
    using ShapeEditor::ShapeEditor;
    QString getName() const override { return QStringLiteral("blankEditor"); }
    void onSelect(ShapeRef *shape) override;
    void onDeselect() override;
    void onMouseMove() override {}
    void onMouseUp() override {}
    void clear() override;
};

// The box around a multiple selection: dragging it moves every shape, committed as one batch
// move.
class GroupEditor : public ShapeEditor
{
public:
    explicit GroupEditor(WhiteboardManager *board);
    QString getName() const override { return QStringLiteral("BasicEditor"); }
    void onSelect(ShapeRef *) override {}
    void onSelectMultiple(const QList<ShapeRef *> &shapes, ShapeManager *table) override;
    void onDeselect() override { clear(); }
    void clear() override;
    bool pressAt(const QPointF &boardPos) override;
    void cancelDrag() override;
    const QList<ShapeRef *> &shapes() const { return m_shapes; }
    void forgetShape(const ShapeRef *shape);
    // The union of the shapes' drawn boxes, corner and size to whole numbers (halves upwards).
    static QRectF groupBounds(const QList<ShapeRef *> &shapes);

private:
    bool hasDragTarget() const override { return !m_shapes.isEmpty(); }
    void step() override;
    // The drag ends as one batch move of every shape.
    void save() override;

    QList<ShapeRef *> m_shapes;
    ShapeManager *m_selector = nullptr;
    QPointF m_grab;   // where in the box the press landed
    QPointF m_origin; // the first shape's "x", "y" at the press
};

} // namespace wb
