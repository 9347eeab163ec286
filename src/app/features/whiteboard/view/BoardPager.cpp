#include "features/whiteboard/view/BoardPager.h"

#include "features/whiteboard/MaterialPages.h"

#include <QtGlobal>

void BoardPager::setPageCount(int count)
{
    m_count = qMax(0, count);
    if (m_count > 0 && !m_list)
        markPageVisited(0);
}

void BoardPager::markPageVisited(int index)
{
    if (m_list)
        m_list->markPageVisited(index);
    else if (index >= 0)
        m_visited.insert(index);
}

bool BoardPager::isPageVisited(int index) const
{
    return m_list ? m_list->isPageVisited(index) : m_visited.contains(index);
}

int BoardPager::getAvailablePage(int index, bool forward) const
{
    if (m_list) {
        const auto found = m_list->getAvailablePage(index, forward);
        return found ? found->index : -1;
    }
    for (int i = index; i >= 0 && i < m_count; i += forward ? 1 : -1) {
        if (m_visited.contains(i))
            return i;
    }
    return -1;
}

void BoardPager::setSelectedIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT selectedIndexChanged(index);
}

void BoardPager::prevPage()
{
    if (!m_h.loggedIn())
        return;
    wbPageChanged(qMax(0, m_index - 1), false);
}

void BoardPager::nextPage()
{
    if (!m_h.loggedIn())
        return;
    wbPageChanged(m_index + 1, true);
}

void BoardPager::firstPage()
{
    if (!m_h.loggedIn())
        return;
    wbPageChanged(0, false);
}

void BoardPager::lastPage()
{
    if (!m_h.loggedIn())
        return;
    wbPageChanged(m_count - 1, true);
}

void BoardPager::wbPageChanged(int index, bool forward)
{
    if (m_count <= 0)
        return;
    const bool fromChooser = index == FROM_CHOOSER;
    const int at = fromChooser ? qBound(0, m_index, m_count - 1) : qBound(0, index, m_count - 1);
    setSelectedIndex(at);
    if (m_h.movesRoom()) {
        m_h.selectRoomPage(at);
        markPageVisited(at);
        m_h.recordPage(at);
    } else if (isPageVisited(at)) {
        m_h.selectOwnPage(at);
    } else if (fromChooser) {
        setSelectedIndex(oldSelectedMaterialIndex);
    } else {
        const int found = getAvailablePage(at, forward);
        if (found >= 0) {
            m_h.selectOwnPage(found);
            setSelectedIndex(found);
        } else {
            setSelectedIndex(oldSelectedMaterialIndex);
        }
    }
    oldSelectedMaterialIndex = m_index;
}

void BoardPager::pageShown(int page)
{
    if (page < 0)
        return;
    if (!m_list)
        markPageVisited(page);
    setSelectedIndex(page);
    oldSelectedMaterialIndex = page;
}
