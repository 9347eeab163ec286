#pragma once

#include <QPointF>
#include <qnamespace.h>

class QAbstractScrollArea;

namespace wb {

class WhiteboardManager;

// The pointer over the stage: its board-canvas position and the keys held at its last event,
// the left button's gesture (on the stage, or taken by the text field being edited) and the
// mouse mode, in which moves are reported while no button is held.
class StagePointer
{
public:
    explicit StagePointer(QAbstractScrollArea &view) : m_view(view) {}

    // Follows the pointer to a board-canvas position; the board hears it and the keys too.
    void follow(const QPointF &boardPos, Qt::KeyboardModifiers modifiers, WhiteboardManager *board);
    QPointF pos() const { return m_pos; }
    // Shift as the board's keys hold it, or as the last pointer event carried it.
    bool shiftHeld(const WhiteboardManager *board) const;

    void setMouseMode(bool on);
    bool mouseMode() const { return m_mouseMode; }
    // A move is reported while the button is held, and always in mouse mode.
    bool reportsMoves() const { return pressed || m_mouseMode; }

    // The left button is down over the stage, or the text field took its press.
    bool pressed = false;
    bool textPress = false;

private:
    QAbstractScrollArea &m_view;
    QPointF m_pos;
    Qt::KeyboardModifiers m_modifiers;
    bool m_mouseMode = false;
};

} // namespace wb
