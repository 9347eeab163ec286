#pragma once

#include <QObject>
#include <QSet>

#include <functional>

namespace wb {
class MaterialPageList;
}

// The board's page moves over the page list (one entry per board page, as the page count gives
// it). The host and a member who may draw move the room; anyone else moves only their own board,
// and only to pages the room has shown.
class BoardPager : public QObject
{
    Q_OBJECT
public:
    // wbPageChanged's index when the page list's own chooser was changed by the member.
    static constexpr int FROM_CHOOSER = -100;

    struct Hooks
    {
        std::function<bool()> loggedIn;
        std::function<bool()> movesRoom;
        std::function<void(int page)> selectRoomPage;
        std::function<void(int page)> selectOwnPage;
        // A room move in a recorded class: the text being edited is committed, then "p" is sent.
        std::function<void(int page)> recordPage;
    };

    explicit BoardPager(Hooks hooks, QObject *parent = nullptr) : QObject(parent), m_h(std::move(hooks)) {}

    void setPageCount(int count);
    int pageCount() const { return m_count; }
    void markPageVisited(int index);
    bool isPageVisited(int index) const;
    // The nearest visited entry from index on in the direction of travel, or -1.
    int getAvailablePage(int index, bool forward) const;
    void clearVisited() { m_visited.clear(); }
    // The application's page list: its visited marks decide, and a room move marks it.
    void setPageList(wb::MaterialPageList *list) { m_list = list; }

    // The chooser's index (the page list's selected entry).
    int selectedIndex() const { return m_index; }
    void setSelectedIndex(int index);
    int oldSelectedMaterialIndex = 0;

    void prevPage();
    void nextPage();
    void firstPage();
    void lastPage();
    void wbPageChanged(int index, bool forward = true);
    // The room's page is shown (the room moved, or this member's move came back).
    void pageShown(int page);

Q_SIGNALS:
    void selectedIndexChanged(int index);

private:
    Hooks m_h;
    int m_count = 0;
    int m_index = 0;
    QSet<int> m_visited;
    wb::MaterialPageList *m_list = nullptr;
};
