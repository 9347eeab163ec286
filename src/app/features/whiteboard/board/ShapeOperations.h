#pragma once

#include "features/whiteboard/board/BoardValue.h"

#include <QHash>
#include <QList>
#include <QString>

namespace wb {

class ShapeRef;
class WhiteboardManager;

// The board's operations on shapes by their properties: creation by tool name, mirroring and
// bringing to the front. Every change goes out as a remote call; the room's slots bring it back.
class ShapeOperations
{
public:
    enum class Created
    {
        Sent,
        CreationOff,
        NoSuchTool,      // "No such shape type"
        MissingRequired, // a required property other than the depth is missing
    };

    explicit ShapeOperations(WhiteboardManager *board) : m_board(board) {}

    Created createShape(const QString &toolName, const QHash<QString, Value> &properties);
    void flipShapeHorizontally(ShapeRef *shape) { flipOne(shape, true); }
    void flipShapeVertically(ShapeRef *shape) { flipOne(shape, false); }
    void flipShapesHorizontally(const QList<ShapeRef *> &shapes) { flipGroup(shapes, true); }
    void flipShapesVertically(const QList<ShapeRef *> &shapes) { flipGroup(shapes, false); }
    void bringShapeToFront(ShapeRef *shape);
    // Only for more than one shape: one "br" from the lowest depth to the highest.
    void bringShapesToFront(const QList<ShapeRef *> &shapes);
    QString getShapeType(const ShapeRef *shape) const;

private:
    void flipOne(ShapeRef *shape, bool horizontal);
    void flipGroup(const QList<ShapeRef *> &shapes, bool horizontal);
    // Text boxes and stamps keep their size when mirrored.
    bool keepsSize(const ShapeRef *shape) const;

    WhiteboardManager *m_board;
};

} // namespace wb
