#pragma once

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/PropertyBag.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace wb {

class BoardNode;
class WhiteboardManager;

struct ToolProperty
{
    QString name;
    bool required = false;
};

// One shape on the board: the server's id, its tool id, its drawing and its values.
class ShapeRef
{
public:
    explicit ShapeRef(const QString &id = QString()) : sID(id) {}
    virtual ~ShapeRef();
    ShapeRef(const ShapeRef &) = delete;
    ShapeRef &operator=(const ShapeRef &) = delete;

    // Sets the tool id and its property list; held values are applied in arrival order (again
    // on every later call).
    void setShapeType(int toolId, const QList<ToolProperty> *properties);
    // A value by property index from the room: the property's name, or an empty text when it
    // was held (no type yet) or dropped (no such index).
    QString setProperty(int index, const Value &value);
    bool canDraw() const;
    virtual void save(bool redrawFirst = true);
    virtual void saveWithoutSync(bool redraw = true);
    virtual void redraw();
    bool isMaterial() const;
    bool hasType() const { return shapeType.has_value(); }

    QString sID;
    bool isDrawn = false;
    BoardNode *sprite = nullptr; // owned through m_node
    PropertyBag propertyBag;
    std::optional<int> shapeType;
    const QList<ToolProperty> *_propertyArray = nullptr;
    QList<QPair<int, Value>> _propertyRef;
    WhiteboardManager *_owner = nullptr;

    // The shape table's bookkeeping: where the drawing stands in the display order.
    std::unique_ptr<BoardNode> node;
    double orderDepth = 0;
    quint64 orderSeq = 0;
};

// A multi-selection of shapes handled as one: reads from the first, writes and saves to all.
class GroupShapeRef : public ShapeRef
{
public:
    explicit GroupShapeRef(const QList<ShapeRef *> &shapes);
    void save(bool redrawFirst = true) override;
    void saveWithoutSync(bool redraw = true) override;
    void redraw() override;

    QList<ShapeRef *> _shapes;
    GroupPropertyBag gpropertyBag;
};

// The clipboard's copy of a shape: its tool id and every property, values shared.
class ShapeClone
{
public:
    explicit ShapeClone(const ShapeRef &shape);
    std::optional<int> shapeType;
    PropertyBag propertyBag;
};

} // namespace wb
