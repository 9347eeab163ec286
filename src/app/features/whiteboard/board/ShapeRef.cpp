#include "features/whiteboard/board/ShapeRef.h"

#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

namespace wb {

ShapeRef::~ShapeRef() = default;

void ShapeRef::setShapeType(int toolId, const QList<ToolProperty> *properties)
{
    shapeType = toolId;
    _propertyArray = properties;
    if (!properties)
        return;
    propertyBag.reserve(properties->size());
    for (const auto &held : std::as_const(_propertyRef))
        setProperty(held.first, held.second);
}

QString ShapeRef::setProperty(int index, const Value &value)
{
    if (!_propertyArray) {
        _propertyRef.append({index, value});
        return {};
    }
    if (index < 0 || index >= _propertyArray->size())
        return {};
    const QString &name = _propertyArray->at(index).name;
    if (sprite) {
        if (name == QLatin1String("x") || name == QLatin1String("y")) {
            const double x =
                toNumber(name == QLatin1String("x") ? value : propertyBag.getProperty(QStringLiteral("x")));
            const double y =
                toNumber(name == QLatin1String("y") ? value : propertyBag.getProperty(QStringLiteral("y")));
            sprite->setPos(x, y);
        }
    }
    propertyBag.setProperty(name, value);
    return name;
}

bool ShapeRef::canDraw() const
{
    if (!_propertyArray)
        return false;
    // Last index first: slots come in index order, so the one still missing is near the end.
    for (qsizetype i = _propertyArray->size() - 1; i >= 0; --i) {
        const ToolProperty &p = _propertyArray->at(i);
        if (p.required && propertyBag.getProperty(p.name).isNullOrUndefined())
            return false;
    }
    return true;
}

void ShapeRef::save(bool redrawFirst)
{
    if (sID.isEmpty() || !propertyBag.isDirty() || !_owner)
        return;
    WhiteboardTool *tool = shapeType ? _owner->getToolManager()->getTool(*shapeType) : nullptr;
    if (redrawFirst)
        redraw();
    if (!tool)
        return;
    ConnectionManager *conn = _owner->getConnectionManager();
    QList<ConnectionManager::Entry> entries;
    for (const QString &name : std::as_const(*propertyBag.getDirty())) {
        const QString index = tool->nameToId(name);
        const Value v = propertyBag.getProperty(name);
        conn->noteOwnWrite(sID + QLatin1Char('.') + index, v);
        entries.append({index, v});
    }
    conn->updateShape(sID, entries);
    if (_owner->recordNewShape)
        _owner->recordNewShape(this, QStringLiteral("u"));
}

void ShapeRef::saveWithoutSync(bool redrawAfter)
{
    if (sID.isEmpty() || !propertyBag.isDirty() || !_owner)
        return;
    WhiteboardTool *tool = shapeType ? _owner->getToolManager()->getTool(*shapeType) : nullptr;
    QList<ConnectionManager::Entry> entries;
    if (tool) {
        for (const QString &name : std::as_const(*propertyBag.getDirty())) {
            const QString index = tool->nameToId(name);
            const Value v = propertyBag.getProperty(name);
            _owner->getConnectionManager()->registerIgnorableSync(sID + QLatin1Char('.') + index, v);
            entries.append({index, v});
        }
    }
    if (redrawAfter)
        redraw();
    _owner->getConnectionManager()->updateShape(sID, entries);
}

void ShapeRef::redraw()
{
    if (sprite && sprite->tool)
        sprite->tool->drawShape(sprite, propertyBag);
    if (_owner) {
        SelectionManager *sel = _owner->getSelectionManager();
        if (sel && sel->isSelected(this))
            sel->refocus();
    }
}

bool ShapeRef::isMaterial() const
{
    if (shapeType != 10 || !propertyBag.hasProperty(QStringLiteral("ppt")))
        return false;
    const Value ppt = propertyBag.getProperty(QStringLiteral("ppt"));
    if (ppt.isString())
        return ppt.toString() == QLatin1String("1");
    return ppt.isNumber() && ppt.toDouble() == 1;
}

GroupShapeRef::GroupShapeRef(const QList<ShapeRef *> &shapes)
    : ShapeRef(QStringLiteral("null")), _shapes(shapes), gpropertyBag(shapes)
{
    if (!shapes.isEmpty())
        _owner = shapes.first()->_owner;
}

// Each shape's save rebuilds the selection, which may let this group go: the loops run over a
// copy and touch nothing of the group after they start.
void GroupShapeRef::save(bool redrawFirst)
{
    const QList<ShapeRef *> shapes = _shapes;
    for (ShapeRef *s : shapes)
        s->save(redrawFirst);
}

void GroupShapeRef::saveWithoutSync(bool redraw)
{
    const QList<ShapeRef *> shapes = _shapes;
    for (ShapeRef *s : shapes)
        s->saveWithoutSync(redraw);
}

void GroupShapeRef::redraw()
{
    const QList<ShapeRef *> shapes = _shapes;
    for (ShapeRef *s : shapes)
        s->redraw();
}

ShapeClone::ShapeClone(const ShapeRef &shape) : shapeType(shape.shapeType)
{
    const auto &data = shape.propertyBag.data();
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        propertyBag.setProperty(it.key(), it.value());
}

} // namespace wb
