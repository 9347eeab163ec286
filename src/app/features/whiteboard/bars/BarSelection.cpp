/*
 * Adapts the board's selection manager to the interface the bars listen to, turning one kind of
 * board event into selectionChanged() and reading the ids afresh on each call.
 */
#include "features/whiteboard/bars/BarSelection.h"

#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

BoardSelectionSource::BoardSelectionSource(wb::WhiteboardManager &board, QObject *parent)
    : BarSelection(parent), m_board(board)
{
    connect(board.getShapeController(), &wb::ShapeController::whiteboardEvent, this,
            [this](const wb::WhiteboardEvent &e) {
                if (e.type == wb::WhiteboardEvent::SELECTION_CHANGE)
                    Q_EMIT selectionChanged();
            });
}

QStringList BoardSelectionSource::selectedIds() const
{
    QStringList ids;
    // Without a selection manager the list is simply empty, which the bars treat as nothing
    // selected.
    if (const wb::SelectionManager *sel = m_board.getSelectionManager()) {
        for (const wb::ShapeRef *s : sel->selected())
            ids.append(s->sID);
    }
    return ids;
}
