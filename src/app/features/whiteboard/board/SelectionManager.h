#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>

#include <memory>

namespace wb {

class GroupShapeRef;
class ShapeEditor;
class ShapeRef;
class WhiteboardManager;

// The selection of the page on show and its one open editor: selects shapes singly or
// together, drags one shape with the pointer within the board's edges, nudges the selection
// with the arrow keys, and closes or rebuilds the editor when the selection or its shapes
// change.
class SelectionManager : public QObject
{
    Q_OBJECT
public:
    explicit SelectionManager(WhiteboardManager *owner) : m_owner(owner) {}
    ~SelectionManager() override;

    // Selects one shape, or several together; false when selection is refused (selection off,
    // the slide, a stroke tool in use, or a shape without an editor).
    bool focusSingleShape(ShapeRef *shape);
    bool focusMultiple(const QList<ShapeRef *> &shapes);
    // A Shift-press: the shape joins the selection, which is rebuilt.
    void addToSelection(ShapeRef *shape);
    void refocus();
    void disposeEditor();
    void removeShapeFromFocus(ShapeRef *shape);
    // The shape leaves the table: nothing here keeps it any longer.
    void shapeGone(ShapeRef *shape);
    void clearAll();

    // A press on a shape with the Select tool, or on an editor's body.
    void startSingleDrag(ShapeRef *shape);
    // Every sampled move during a press, in the runtime layer's whole units.
    void handleMouseMove(int x, int y);
    // Every release.
    void releaseDrag();
    // A press that the open editor takes (a handle, its grab area); false for any other.
    bool pressEditor(const QPointF &boardPos);
    bool isDragging() const { return !m_drag.isEmpty(); }

    // Nudges the selection by one unit (ten with Shift) for an arrow key code, never past the
    // left or top edge.
    void keyNavigate(int keyCode);

    bool isSelected(const ShapeRef *shape) const
    {
        return m_selected.contains(const_cast<ShapeRef *>(shape));
    }
    bool areShapesSameType() const { return areShapesSameType(m_selected); }
    static bool areShapesSameType(const QList<ShapeRef *> &shapes);
    const QList<ShapeRef *> &selected() const { return m_selected; }
    const QList<ShapeRef *> &getSelection() const { return m_selected; }
    ShapeEditor *getLastEditor() const { return m_lastEditor; }
    // The selected shapes' ids, in selection order.
    QStringList selectedIds() const;
    // How often the editor was rebuilt (read by tests of the once-per-change-list rule).
    int refocusCount() const { return m_refocusCount; }

Q_SIGNALS:
    // The selection was made, rebuilt or dropped.
    void selectionChanged();

private:
    void changed();
    void closeEditor(bool endDrag);
    void moveOne(ShapeRef *shape, double dx, double dy);
    void moveMany(double dx, double dy);

    struct Drag
    {
        ShapeRef *shape = nullptr;
        QPointF grab; // the pointer in the drawing's own coordinates at the press
    };
    WhiteboardManager *m_owner;
    QList<ShapeRef *> m_selected;
    ShapeEditor *m_lastEditor = nullptr;
    std::unique_ptr<GroupShapeRef> m_group;
    QList<Drag> m_drag;
    int m_refocusCount = 0;
};

} // namespace wb
