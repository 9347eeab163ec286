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
    if (m_pagesRemoved)
        m_pagesRemoved();
}

void BoardEditCommands::cutSelection()
{
    if (m_mayEdit())
        m_board.getShapeController()->deleteSelected();
}

void BoardEditCommands::deleteSelected()
{
    if (m_mayEdit())
        m_board.getShapeController()->deleteSelected();
}
