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
    if (n->m_list == this)
        m_order.erase({n->m_key, n->m_seq});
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
    n->m_list = nullptr;
    m_boundsDirty = true;
}

void OffscreenDisplay::clear()
{
    for (auto &e : m_order)
        e.second->m_list = nullptr;
    m_order.clear();
    m_bounds = QRectF();
    m_boundsDirty = false;
}

QRectF OffscreenDisplay::contentBounds() const
{
    if (m_boundsDirty) {
        QRectF r;
        for (const auto &e : m_order)
            r = r.united(e.second->bounds());
        m_bounds = r;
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
