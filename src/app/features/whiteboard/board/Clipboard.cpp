/*
 * Holds cloned shapes and turns them into paste records for the connection. take replaces the
 * contents, append adds to them, and a cut deletes the originals once they are cloned. paste moves
 * each clone by a point or an offset, corrects it against the board's edges, and sends its
 * properties keyed by their index in the tool's property list. The last take or append decides
 * whether the whole contents count as cut.
 */
#include "features/whiteboard/board/Clipboard.h"

#include "features/whiteboard/board/ConnectionManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wb {

namespace {
// A missing, non-numeric or non-finite property reads as 0, so one bad value cannot spoil the
// position sums.
double number(const PropertyBag &bag, const QString &name)
{
    bool ok = false;
    const double v = toNumber(bag.getProperty(name), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

// Clamping comes before the cast because converting an out-of-range double to int is undefined.
int whole(double v)
{
    constexpr double lim = double(std::numeric_limits<int>::max() / 2);
    return std::isfinite(v) ? int(std::trunc(std::clamp(v, -lim, lim))) : 0;
}
} // namespace

void Clipboard::take(const QList<ShapeRef *> &shapes, bool cut)
{
    m_items.emplace();
    append(shapes, cut);
}

void Clipboard::append(const QList<ShapeRef *> &shapes, bool cut)
{
    if (!m_items)
        m_items.emplace();
    for (const ShapeRef *s : shapes) {
        if (s)
            m_items->push_back(std::make_unique<ShapeClone>(*s));
    }
    // Deletion must follow the cloning loop, which still reads the originals.
    if (cut)
        remove(shapes);
    m_cut = cut;
}

void Clipboard::remove(const QList<ShapeRef *> &shapes)
{
    ConnectionManager *conn = m_board->getConnectionManager();
    if (shapes.size() == 1)
        conn->deleteShape(shapes.first());
    else if (shapes.size() > 1)
        conn->deleteShapes(shapes);
}

bool Clipboard::pasteAtPoint(int px, int py)
{
    return paste(QPointF(px, py), {});
}

bool Clipboard::pasteAtOffset(int dx, int dy)
{
    return paste(std::nullopt, QPointF(dx, dy));
}

bool Clipboard::paste(const std::optional<QPointF> &point, const QPointF &offset)
{
    if (!m_items)
        return false;
    if (m_items->empty()) {
        if (m_cut)
            m_items.emplace();
        return false;
    }
    const QString X = QStringLiteral("x"), Y = QStringLiteral("y");
    const QString W = QStringLiteral("width"), H = QStringLiteral("height");
    double left = 0, top = 0;
    if (point) {
        bool any = false;
        for (const auto &c : *m_items) {
            // With a negative width the left edge is x plus width: x 100 and width -40 give 60.
            const double l = number(c->propertyBag, X) + std::min(number(c->propertyBag, W), 0.0);
            const double t = number(c->propertyBag, Y) + std::min(number(c->propertyBag, H), 0.0);
            left = any ? std::min(left, l) : l;
            top = any ? std::min(top, t) : t;
            any = true;
        }
    }
    QList<ConnectionManager::PasteEntry> records;
    for (const auto &c : *m_items) {
        WhiteboardTool *tool = c->shapeType ? m_board->getToolManager()->getTool(*c->shapeType) : nullptr;
        if (!tool)
            continue;
        const PropertyBag &bag = c->propertyBag;
        double nx = number(bag, X), ny = number(bag, Y);
        if (point) {
            // The group keeps its layout: with shapes at x 100 and 150, left at 100 and the point
            // at 300, they land at 300 and 350.
            nx = nx - std::max(left, 0.0) + point->x();
            ny = ny - std::max(top, 0.0) + point->y();
        } else {
            nx += offset.x();
            ny += offset.y();
        }
        // No edge of a pasted shape left of or above the board.
        nx += m_board->getXCorrectionFromValue(whole(nx));
        // The far edge is tested after the first shift, since a negative width can put it left of
        // x.
        nx += m_board->getXCorrectionFromValue(whole(nx + number(bag, W)));
        ny += m_board->getYCorrectionFromValue(whole(ny));
        ny += m_board->getYCorrectionFromValue(whole(ny + number(bag, H)));
        ConnectionManager::PasteEntry e;
        e.i = tool->numericId();
        const auto &props = tool->getPropertyBagSource();
        for (int i = 0; i < props.size(); ++i) {
            const QString &name = props.at(i).name;
            if (i == 2 || !bag.hasProperty(name))
                continue; // the depth is the server's
            Value v = bag.getProperty(name);
            if (name == X)
                v = Value::number(nx);
            else if (name == Y)
                v = Value::number(ny);
            e.d.append({QString::number(i), v});
        }
        records.append(e);
    }
    ConnectionManager *conn = m_board->getConnectionManager();
    const bool sent = conn->isConnected();
    conn->paste(records);
    // A cut pastes once; while nothing can be sent, the copies stay for a later paste.
    if (m_cut && sent)
        m_items->clear();
    // True means the clipboard had contents, not that anything was sent.
    return true;
}

} // namespace wb
