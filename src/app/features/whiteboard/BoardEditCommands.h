#pragma once

#include <functional>

namespace wb {
class WhiteboardManager;
}

// The application's board edit commands, each behind the drawing right.
class BoardEditCommands
{
public:
    BoardEditCommands(wb::WhiteboardManager &board, std::function<bool()> mayEdit,
                      std::function<void()> pagesRemoved)
        : m_board(board), m_mayEdit(std::move(mayEdit)), m_pagesRemoved(std::move(pagesRemoved))
    {
    }

    void globalUndo();
    void globalRedo();
    void clearPage();
    // The slide loader's reset; force (a playback's slide download) skips the right.
    void removeAllPages(bool force = false);
    void cutSelection();
    void deleteSelected();
    void copySelection();
    // A copy lands 10 units right of and below its original; a cut comes back where it was.
    bool paste();

private:
    wb::WhiteboardManager &m_board;
    std::function<bool()> m_mayEdit;
    std::function<void()> m_pagesRemoved;
};
