/*
 * Keeps the list of material pages, with their visited marks and colours, in step with the server
 * and the page box. The list is taken from the server or rebuilt from the board's page count, and
 * visits in a demo room and new pages are sent back as a whole list. Positions in the list and
 * page numbers are different things: the box is asked for a position, the server is told page
 * numbers.
 */
#include "features/whiteboard/MaterialPages.h"

namespace wb {

using rtmp::AmfValue;

namespace {
// The room's list is never longer than a board can be.
constexpr int maxEntries = 1000;
} // namespace

void MaterialPageList::clear()
{
    m_entries.clear();
    Q_EMIT changed();
}

// The page number is the key: a second entry for the same page is dropped and the first keeps its
// marks. A dropped entry, or one beyond the limit, emits no signal.
void MaterialPageList::addMaterialPage(const MaterialPage &entry)
{
    if (m_entries.size() >= maxEntries)
        return;
    for (const MaterialPage &e : std::as_const(m_entries)) {
        if (e.page == entry.page)
            return;
    }
    m_entries.append(entry);
    Q_EMIT changed();
}

// Works in a demo room alone. An index outside the list marks nothing, yet the list is still sent,
// with page 0.
void MaterialPageList::markPageVisited(int index)
{
    if (!m_h.demoRoom())
        return;
    int page = 0;
    if (index >= 0 && index < m_entries.size()) {
        m_entries[index].visited = true;
        page = m_entries.at(index).page;
        Q_EMIT changed();
    }
    updateMaterialPagesFromClient(page);
}

bool MaterialPageList::isPageVisited(int index) const
{
    return index >= 0 && index < m_entries.size() && m_entries.at(index).visited;
}

// The search starts at `index` itself and stores the found position in the entry. With positions 0
// and 3 visited, index 1 gives 3 forward and 0 backward; an index outside the list gives nothing.
std::optional<MaterialPage> MaterialPageList::getAvailablePage(int index, bool forward)
{
    for (int i = index; i >= 0 && i < m_entries.size(); i += forward ? 1 : -1) {
        if (m_entries.at(i).visited) {
            m_entries[i].index = i;
            return m_entries.at(i);
        }
    }
    return std::nullopt;
}

// A page that is not in the list emits nothing, so the box is not asked to move.
void MaterialPageList::setCBoxWBPageIndex(int page)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).page == page) {
            Q_EMIT comboIndexWanted(i);
            return;
        }
    }
}

QList<int> MaterialPageList::getMaterialPageNumAry() const
{
    QList<int> out;
    for (const MaterialPage &e : m_entries) {
        // The same test as in `getMaterialPageVisitedAry`: the two lists are sent side by side and
        // must match position by position.
        if (!e.deleted)
            out.append(e.page);
    }
    return out;
}

QList<bool> MaterialPageList::getMaterialPageVisitedAry() const
{
    QList<bool> out;
    for (const MaterialPage &e : m_entries) {
        if (!e.deleted)
            out.append(e.visited);
    }
    return out;
}

void MaterialPageList::refreshPageNums()
{
    m_entries.clear();
    const int count = qBound(0, m_h.boardPageCount(), maxEntries);
    for (int i = 0; i < count; ++i)
        m_entries.append(MaterialPage(i, true));
    // The new list is announced before a position in it is asked for, so a box filled on `changed`
    // already has that entry.
    Q_EMIT changed();
    setCBoxWBPageIndex(m_h.boardCurrentPage());
}

void MaterialPageList::setMaterialPagesFromSrvr(const AmfValue &user, const AmfValue &nums, const AmfValue &visits)
{
    // A list sent under the member's own name is its own, already applied.
    if (!user.isString() || user.toString() != m_h.ownName()) {
        m_entries.clear();
        const bool demo = m_h.demoRoom();
        const QList<AmfValue> pages = nums.isArray() ? nums.items() : QList<AmfValue>();
        const QList<AmfValue> marks = visits.isArray() ? visits.items() : QList<AmfValue>();
        for (qsizetype i = 0; i < pages.size() && i < maxEntries; ++i) {
            // In a demo room each page needs its mark, so three pages with two marks give two
            // entries. Elsewhere the marks are not read and each page counts as visited. The first
            // value that is no number ends the list.
            if (!pages.at(i).isNumber() || (demo && i >= marks.size()))
                break;
            addMaterialPage(MaterialPage(pages.at(i).toInt(), demo ? marks.at(i).toBool() : true));
        }
        Q_EMIT changed();
        setCBoxWBPageIndex(m_h.boardCurrentPage());
        // The rebuilt entries no longer carry the colours laid on the old ones, so the upload
        // ranges are asked for again.
        m_h.call(QStringLiteral("getUploadPagesFromClient"), {AmfValue(m_h.ownName())});
    }
    // Checked for a skipped list too: a student without entries falls back to the board's own
    // pages.
    if (m_h.student() && m_entries.isEmpty())
        refreshPageNums();
}

void MaterialPageList::materialPagesResult(const AmfValue &reply)
{
    if (!reply.isObject())
        return;
    // Null is no string, so the test against the member's own name lets this list through.
    setMaterialPagesFromSrvr(AmfValue::null(), reply.member(u"num"), reply.member(u"visit"));
    const AmfValue cur = reply.member(u"curPage");
    // A current page that is missing or negative counts as 0. This comes after the list is set, so
    // it has the last word over the board's page chosen there.
    setCBoxWBPageIndex(qMax(0, cur.isNumber() ? cur.toInt() : 0));
}

QString MaterialPageList::uploadColour(int range)
{
    static const char *colours[] = {"#00FF00", "#0000FF", "#FFFF00", "#00FFFF", "#FF0000"};
    return range >= 0 && range < 5 ? QLatin1String(colours[range]) : QStringLiteral("#FFFF99");
}

void MaterialPageList::setUploadPagesFromSrvr(const QString &text)
{
    if (text.isEmpty())
        return;
    const QStringList ranges = text.left(4000).split(QLatin1Char(','));
    for (int i = 0; i < ranges.size(); ++i) {
        const QStringList ab = ranges.at(i).split(QLatin1Char('-'));
        bool okA = false, okB = false;
        // A skipped range still uses up its colour, since the colour goes by the range's place in
        // the text.
        if (ab.size() != 2)
            continue;
        const int a = ab.at(0).trimmed().toInt(&okA), b = ab.at(1).trimmed().toInt(&okB);
        if (!okA || !okB)
            continue;
        // The end is exclusive and the numbers are list positions, not page numbers: "0-3,3-5"
        // gives positions 0 to 2 the first colour and 3 to 4 the second. An end beyond the list is
        // cut off there.
        for (int j = qMax(0, a); j < b && j < m_entries.size(); ++j)
            m_entries[j].bgColor = uploadColour(i);
    }
    Q_EMIT changed();
}

void MaterialPageList::addNewPptPage(int newPage)
{
    addMaterialPage(newEntry(newPage));
    Q_EMIT comboIndexWanted(int(m_entries.size()) - 1);
    updateMaterialPagesFromClient(newPage);
}

// Sends the whole list under the member's own name, by which `setMaterialPagesFromSrvr` recognises
// it and leaves the entries alone if it comes back.
void MaterialPageList::updateMaterialPagesFromClient(int page)
{
    QList<AmfValue> nums, visits;
    for (int n : getMaterialPageNumAry())
        nums.append(AmfValue::integer(n));
    for (bool v : getMaterialPageVisitedAry())
        visits.append(AmfValue(v));
    m_h.call(QStringLiteral("updateMaterialPagesFromClient"),
             {AmfValue(m_h.ownName()), AmfValue::strictArray(nums), AmfValue::strictArray(visits),
              AmfValue::integer(page)});
}

} // namespace wb
