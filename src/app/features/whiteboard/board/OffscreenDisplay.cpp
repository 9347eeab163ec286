/*
 * Keeps placed nodes in two structures: a map sorted by depth key and placement number for the
 * stacking order, and a flat list for fast bounds scans. Each node stores its key, number and list
 * slot, so both entries can be found without a search. The union of bounds is cached, grown where
 * possible and rebuilt by contentBounds() once marked dirty.
 */
#include "features/whiteboard/board/OffscreenDisplay.h"

namespace wb {

namespace {
// A node that dies while placed leaves the list.
class OwnedNode : public OffscreenDisplay::Node
{
public:
    ~OwnedNode() override
    {
        if (list)
            list->forget(this);
    }
    OffscreenDisplay *list = nullptr;
};
} // namespace

OffscreenDisplay::~OffscreenDisplay()
{
    for (auto &e : m_order)
        static_cast<OwnedNode *>(e.second)->list = nullptr;
}

std::unique_ptr<BoardNode> OffscreenDisplay::createNode()
{
    auto n = std::make_unique<OwnedNode>();
    n->list = this;
    return n;
}

void OffscreenDisplay::place(BoardNode *node, double depthKey)
{
    auto *n = static_cast<Node *>(node);
    // The old map entry must go before m_key and m_seq are overwritten, as they are what finds it.
    // The fresh number puts a node placed again after others with the same key.
    if (n->m_list == this) {
        m_order.erase({n->m_key, n->m_seq});
    } else {
        n->m_slot = m_nodes.size();
        m_nodes.append(n);
    }
    n->m_list = this;
    n->m_key = depthKey;
    n->m_seq = ++m_seq;
    m_order.emplace(std::make_pair(depthKey, n->m_seq), n);
    if (!m_boundsDirty)
        m_bounds = m_bounds.united(n->bounds());
}

void OffscreenDisplay::remove(BoardNode *node)
{
    forget(static_cast<Node *>(node));
}

void OffscreenDisplay::forget(Node *n)
{
    if (n->m_list != this)
        return;
    m_order.erase({n->m_key, n->m_seq});
    // The last node fills the freed slot, so removal moves one entry: taking slot 1 of 5 puts the
    // node from slot 4 there. When n is itself the last, nothing is moved.
    Node *moved = m_nodes.takeLast();
    if (moved != n) {
        m_nodes[n->m_slot] = moved;
        moved->m_slot = n->m_slot;
    }
    n->m_slot = -1;
    n->m_list = nullptr;
    m_boundsDirty = true;
}

void OffscreenDisplay::nodeMoved(const QRectF &old, const QRectF &now) const
{
    if (m_boundsDirty || old == now)
        return;
    const QRectF &u = m_bounds;
    // Only a node that held an edge and gave part of it up can shrink the union.
    const bool heldEdge = old.left() <= u.left() || old.top() <= u.top() || old.right() >= u.right() ||
                          old.bottom() >= u.bottom();
    // With a union spanning 0 to 100, a node moving from 80..100 to 70..90 may free the right edge
    // and forces a rebuild, while one moving from 40..60 to 50..70 only unites.
    if (!old.isNull() && heldEdge && !now.contains(old))
        m_boundsDirty = true;
    else
        m_bounds = m_bounds.united(now);
}

void OffscreenDisplay::clear()
{
    for (auto &e : m_order) {
        e.second->m_list = nullptr;
        e.second->m_slot = -1;
    }
    m_order.clear();
    m_nodes.clear();
    m_bounds = QRectF();
    m_boundsDirty = false;
}

QRectF OffscreenDisplay::contentBounds() const
{
    if (m_boundsDirty) {
        double l = 0, t = 0, r = 0, b = 0;
        bool any = false;
        for (const Node *n : std::as_const(m_nodes)) {
            const QRectF nb = n->m_box.translated(n->m_x, n->m_y);
            // Only a box with neither width nor height is skipped; a flat line still counts.
            if (nb.isNull())
                continue;
            if (!any) {
                l = nb.left(), t = nb.top(), r = nb.right(), b = nb.bottom();
                any = true;
                continue;
            }
            l = std::min(l, nb.left());
            t = std::min(t, nb.top());
            r = std::max(r, nb.right());
            b = std::max(b, nb.bottom());
        }
        m_bounds = any ? QRectF(QPointF(l, t), QPointF(r, b)) : QRectF();
        m_boundsDirty = false;
    }
    return m_bounds;
}

QList<BoardNode *> OffscreenDisplay::children() const
{
    QList<BoardNode *> out;
    for (const auto &e : m_order)
        out.append(e.second);
    return out;
}

} // namespace wb
