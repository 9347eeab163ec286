#pragma once

#include "features/whiteboard/board/BoardDisplay.h"

#include <QList>

#include <map>
#include <utility>

namespace wb {

// A display list without a screen: the stacking order and what was drawn, for headless runs
// (tests, benchmarks, a board that has no view yet).
class OffscreenDisplay : public BoardDisplay
{
public:
    class Node : public BoardNode
    {
    public:
        void setPos(double x, double y) override
        {
            const QRectF old = bounds();
            m_x = x, m_y = y;
            moved(old);
        }
        void setVisible(bool v) override { m_visible = v; }
        void clearDrawing() override { ++m_draws; }
        void setDrawnBox(const QRectF &box) override
        {
            const QRectF old = bounds();
            m_box = box;
            moved(old);
        }
        QRectF bounds() const override { return m_box.translated(m_x, m_y); }
        QPointF position() const override { return {m_x, m_y}; }
        // Input without a screen: a test types through typeText.
        bool beginTextInput(std::function<void(const QString &)> changed) override
        {
            m_input = hasTextField ? std::move(changed) : nullptr;
            return hasTextField;
        }
        void endTextInput() override { m_input = nullptr; }
        bool takesInput() const { return bool(m_input); }
        void typeText(const QString &text)
        {
            if (m_input)
                m_input(text);
        }
        bool isVisible() const { return m_visible; }
        int draws() const { return m_draws; }
        double x() const { return m_x; }
        double y() const { return m_y; }

    private:
        friend class OffscreenDisplay;
        void moved(const QRectF &old)
        {
            if (m_list)
                m_list->nodeMoved(old, bounds());
        }
        std::function<void(const QString &)> m_input;
        double m_x = 0, m_y = 0;
        bool m_visible = true;
        int m_draws = 0;
        QRectF m_box;
        OffscreenDisplay *m_list = nullptr;
        double m_key = 0;
        quint64 m_seq = 0;
        qsizetype m_slot = -1; // index in m_nodes
    };

    explicit OffscreenDisplay(QSizeF area = QSizeF(701, 526)) : m_area(area) {}
    ~OffscreenDisplay() override;

    std::unique_ptr<BoardNode> createNode() override;
    void place(BoardNode *node, double depthKey) override;
    void remove(BoardNode *node) override;
    void clear() override;
    QRectF contentBounds() const override;
    QSizeF areaSize() const override { return m_area; }
    void resizeBase(double width, double height) override { m_base = QSizeF(width, height); }

    QList<BoardNode *> children() const;
    int count() const { return int(m_order.size()); }
    QSizeF base() const { return m_base; }
    void forget(Node *node);
    // A placed node's bounds changed: the union grows at once, and is recomputed only when the
    // node may have held one of its edges.
    void nodeMoved(const QRectF &old, const QRectF &now) const;

private:
    QSizeF m_area;
    QSizeF m_base;
    std::map<std::pair<double, quint64>, Node *> m_order;
    QList<Node *> m_nodes; // the placed nodes, unordered, for the bounds
    quint64 m_seq = 0;
    // The union of the placed nodes' bounds, grown as nodes come and recomputed after a node
    // moved or left.
    mutable QRectF m_bounds;
    mutable bool m_boundsDirty = false;
};

} // namespace wb
