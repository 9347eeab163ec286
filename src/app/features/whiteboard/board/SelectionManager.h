#pragma once

#include <QList>
#include <QObject>

namespace wb {

class ShapeRef;
class WhiteboardManager;

// The selection and its editor. The editors and the drag come with the stage; here the
// selection list and the rules the table and the tools rely on.
class SelectionManager
{
public:
    explicit SelectionManager(WhiteboardManager *owner) : m_owner(owner) {}

    // Selects one shape, or several together; false when selection is refused (selection off,
    // or a stroke tool in use).
    bool focusSingleShape(ShapeRef *shape);
    bool focusMultiple(const QList<ShapeRef *> &shapes);
    void addToSelection(ShapeRef *shape);
    void refocus();
    void disposeEditor();
    void removeShapeFromFocus(ShapeRef *shape);
    void startSingleDrag(ShapeRef *shape);
    bool isSelected(const ShapeRef *shape) const
    {
        return m_selected.contains(const_cast<ShapeRef *>(shape));
    }
    bool isDragging() const { return false; }
    bool areShapesSameType() const;
    // Nudges the selection by one unit (ten with Shift) for an arrow key code, never past the
    // left or top edge.
    void keyNavigate(int keyCode);
    const QList<ShapeRef *> &selected() const { return m_selected; }
    // How often the editor was rebuilt (read by tests of the once-per-change-list rule).
    int refocusCount() const { return m_refocusCount; }

private:
    void changed();
    WhiteboardManager *m_owner;
    QList<ShapeRef *> m_selected;
    int m_refocusCount = 0;
};

} // namespace wb
