/*
 * Passes the edit commands on to the board's page and shape controllers. The drawing right is
 * asked at each call, so a right that is withdrawn counts from the next command on, and without it
 * a command does nothing unless it is forced.
 */
#include "features/whiteboard/BoardEditCommands.h"

#include "features/whiteboard/board/WhiteboardManager.h"

void BoardEditCommands::globalUndo()
{
    if (m_mayEdit())
        m_board.getPageController()->globalUndo();
}

void BoardEditCommands::globalRedo()
{
    if (m_mayEdit())
        m_board.getPageController()->globalRedo();
}

void BoardEditCommands::clearPage()
{
    if (m_mayEdit())
        m_board.getPageController()->clearPage();
}

void BoardEditCommands::removeAllPages(bool force)
{
    if (!force && !m_mayEdit())
        return;
    m_board.getPageController()->removeAllPages();
    // The hook runs after the pages have been removed, and an empty one is skipped.
    if (m_pagesRemoved)
        m_pagesRemoved();
}

void BoardEditCommands::cutSelection()
{
    if (m_mayEdit())
        m_board.getShapeController()->cut();
}

void BoardEditCommands::copySelection()
{
    if (m_mayEdit())
        m_board.getShapeController()->copy();
}

bool BoardEditCommands::paste()
{
    // False stands for a missing right as well as for a paste the shape controller reports as not
    // done.
    if (!m_mayEdit())
        return false;
    wb::ShapeController *shapes = m_board.getShapeController();
    const int offset = shapes->clipboard().isCut() ? 0 : 10;
    return shapes->pasteAtOffset(offset, offset);
}

void BoardEditCommands::deleteSelected()
{
    if (m_mayEdit())
        m_board.getShapeController()->deleteSelected();
}
