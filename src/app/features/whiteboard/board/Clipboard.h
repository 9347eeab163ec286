#pragma once

#include "features/whiteboard/board/ShapeRef.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace wb {

class WhiteboardManager;

// The board's clipboard: copies of shapes (tool id and every value) in the order taken, and
// whether a cut filled it. A cut pastes once, a copy any number of times; a paste is one "ps"
// whose reply selects all the new shapes together.
class Clipboard
{
public:
    explicit Clipboard(WhiteboardManager *board) : m_board(board) {}

    // A new clipboard from these shapes (a cut also deletes them: "d" for one, "bd" for several).
    void take(const QList<ShapeRef *> &shapes, bool cut);
    // Adds these shapes' copies to the clipboard.
    void append(const QList<ShapeRef *> &shapes, bool cut);
    bool hasItems() const { return m_items.has_value() && !m_items->empty(); }
    bool exists() const { return m_items.has_value(); }
    bool isCut() const { return m_cut; }
    qsizetype size() const { return m_items ? qsizetype(m_items->size()) : 0; }

    // The group's top-left corner lands on the point (a group reaching left of or above the
    // board is shifted by the point alone); false without copies.
    bool pasteAtPoint(int px, int py);
    bool pasteAtOffset(int dx, int dy);

private:
    bool paste(const std::optional<QPointF> &point, const QPointF &offset);
    void remove(const QList<ShapeRef *> &shapes);

    WhiteboardManager *m_board;
    std::optional<std::vector<std::unique_ptr<ShapeClone>>> m_items;
    bool m_cut = false;
};

} // namespace wb
