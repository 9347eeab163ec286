#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace wb {

class BoardNode;
class ShapeManager;
class ShapeRef;
class WhiteboardManager;

// What the selection manager asks of the overlay around the selected shape.
class IWhiteboardEditor
{
public:
    virtual ~IWhiteboardEditor() = default;
    virtual QString getName() const = 0;
    virtual void onSelect(ShapeRef *shape) = 0;
    virtual void onDeselect() = 0;
    // One step of a drag in progress; nothing without one.
    virtual void onMouseMove() = 0;
    // Ends a drag in progress with a last step and commits it; nothing without one.
    virtual void onMouseUp() = 0;
    // Handles back to the origin, the grab area erased.
    virtual void clear() = 0;
};

// A square handle (or the round centre hook), by its top-left corner in the editor.
struct EditorHandle
{
    QString name;
    QPointF pos;
    double size = 6;
    bool round = false;
};

// One rectangle outline of the overlay; a filled one takes presses over its inside.
struct EditorOutline
{
    QRectF rect;
    int color = 0;
    double alpha = 1;
    bool pressable = false;
};

// An editor as a node of the editor layer: it keeps what it shows (position, outlines,
// handles) as plain data for the stage to paint, and finds which of its parts a press hits.
class ShapeEditor : public IWhiteboardEditor
{
public:
    explicit ShapeEditor(WhiteboardManager *board) : m_owner(board) {}

    QPointF pos() const { return m_pos; }
    void setPos(double x, double y);
    bool isVisible() const { return m_visible; }
    void setVisible(bool on);
    const QList<EditorHandle> &handles() const { return m_handles; }
    const QList<EditorOutline> &outlines() const { return m_outlines; }
    // A glow around the editor itself (the group box).
    bool glows() const { return m_selfGlow; }

    // The drag: a step on each move, and on release a last step and the save.
    void onMouseMove() override;
    void onMouseUp() override;

    // A press at a board position: true when a handle or the grab area took it.
    virtual bool pressAt(const QPointF &boardPos);
    // Several shapes at once (the group editor only).
    virtual void onSelectMultiple(const QList<ShapeRef *> &shapes, ShapeManager *table);
    // The selection dropped the editor without a release: the drag ends here and never acts on
    // a later selection.
    virtual void cancelDrag();
    bool inDrag() const { return m_inDrag; }
    QString dragNode() const { return m_dragNode; }
    ShapeRef *shape() const { return m_shape; }
    // The shape left the board: the editor lets go of it.
    void forget(const ShapeRef *shape);
    const EditorHandle *handle(const QString &name) const;

protected:
    // What a drag moves is there: the shape (the group editor: its shapes).
    virtual bool hasDragTarget() const { return m_shape != nullptr; }
    // One step of the drag to the pointer.
    virtual void step() {}
    // Commits the drag on release: the shape saves, if it is still there after the last step.
    virtual void save();

    // The board's edge corrections of a coordinate, cut to a whole number towards zero.
    double cx(double v) const;
    double cy(double v) const;
    QPointF pointer() const;
    // The pointer relative to the editor's origin.
    QPointF local() const { return pointer() - m_pos; }
    void setGlow(ShapeRef *shape, bool on);
    void changed();
    EditorHandle *handleRef(const QString &name);
    // The press landed on a handle (topmost first), within the board's touch reach.
    const EditorHandle *handleAt(const QPointF &localPos) const;
    void grabWhole();

    WhiteboardManager *m_owner;
    ShapeRef *m_shape = nullptr;
    QPointF m_pos;
    bool m_visible = false;
    bool m_selfGlow = false;
    bool m_inDrag = false;
    QString m_dragNode;
    QList<EditorHandle> m_handles;
    QList<EditorOutline> m_outlines;
};

// Numbers as the editors read properties: a missing or odd value counts as 0.
double prop(const ShapeRef *shape, const QString &name);
void setProp(ShapeRef *shape, const QString &name, double value);
// The nearest whole number, halves upwards.
double roundHalfUp(double v);

} // namespace wb
