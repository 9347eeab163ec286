#include "features/whiteboard/stage/StagePointer.h"

#include "features/whiteboard/board/WhiteboardManager.h"

#include <QAbstractScrollArea>

namespace wb {

void StagePointer::follow(const QPointF &boardPos, Qt::KeyboardModifiers modifiers, WhiteboardManager *board)
{
    m_pos = boardPos;
    m_modifiers = modifiers;
    if (board) {
        board->setPointerPos(m_pos);
        board->syncModifiers(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    }
}

bool StagePointer::shiftHeld(const WhiteboardManager *board) const
{
    return (board && board->isKeyDown(WhiteboardManager::KEY_SHIFT)) || (m_modifiers & Qt::ShiftModifier);
}

void StagePointer::setMouseMode(bool on)
{
    m_mouseMode = on;
    m_view.setMouseTracking(on);
    m_view.viewport()->setMouseTracking(on);
}

} // namespace wb
