#pragma once

#include "features/whiteboard/board/ShapeRef.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace wb {

class BoardNode;
class PropertyBag;
class WhiteboardManager;

// One object per kind of shape: its name, its properties in index order, how it draws.
class IWhiteboardTool
{
public:
    virtual ~IWhiteboardTool() = default;
    virtual QString getName() const = 0;
    virtual void init(WhiteboardManager *board) = 0;
    virtual void initShape(BoardNode *clip, PropertyBag &bag, bool interactive) = 0;
    virtual void drawShape(BoardNode *clip, PropertyBag &bag) = 0;
    virtual void onSelect() = 0;
    virtual void onDeselect() = 0;
};

// Tools that follow the pointer themselves while their shape is drawn.
class ICustomPress
{
public:
    virtual ~ICustomPress() = default;
    virtual bool onMouseDown(ShapeRef *shape) = 0;
    virtual bool onMouseUp(ShapeRef *shape) = 0;
    virtual void onMouseMove(ShapeRef *shape) = 0;
};

// The base of every tool: its id, editor, switches and the property index table.
class WhiteboardTool : public IWhiteboardTool
{
public:
    void initShape(BoardNode *clip, PropertyBag &bag, bool interactive) override;
    // The base draws the shape's box; the drawing tools draw their kinds over this.
    void drawShape(BoardNode *clip, PropertyBag &bag) override;
    void onSelect() override {}
    void onDeselect() override {}

    void setManager(WhiteboardManager *board) { m_board = board; }
    WhiteboardManager *getManager() const { return m_board; }
    void registerProperty(const QString &name, bool required);
    const QList<ToolProperty> &getPropertyBagSource() const { return m_properties; }
    bool expectsProperty(const QString &name) const { return m_index.contains(name); }
    // The index as text, empty for an unregistered name.
    QString nameToId(const QString &name) const { return m_index.value(name); }
    int numericId() const { return id.toInt(); }

    QString id;
    bool canInstanciate = false;
    QString editor;
    bool customPress = false;

private:
    WhiteboardManager *m_board = nullptr;
    QList<ToolProperty> m_properties;
    QHash<QString, QString> m_index;
};

// The twelve tools, in registration order (the order fixes their ids on the wire).
std::vector<std::unique_ptr<WhiteboardTool>> makeBoardTools();

} // namespace wb
