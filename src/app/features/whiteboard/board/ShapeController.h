#pragma once

#include "features/whiteboard/board/BoardEvents.h"
#include "features/whiteboard/board/Clipboard.h"
#include "features/whiteboard/board/ShapeOperations.h"

#include <QObject>
#include <QPointF>

namespace wb {

class WhiteboardManager;

// The board's interface for shape operations and the one object on which every shape,
// selection and clipboard event is dispatched. The work is done by the shape operations, the
// clipboard and the selection manager; this only picks the single or the group form.
class ShapeController : public QObject
{
    Q_OBJECT
public:
    explicit ShapeController(WhiteboardManager *owner) : m_owner(owner), m_ops(owner), m_clipboard(owner) {}

    QList<ShapeRef *> allShapes() const;
    QList<ShapeRef *> selectedShapes() const;
    bool hasSelectedShapes() const { return !selectedShapes().isEmpty(); }

    // False when creation is off, the tool is unknown (warned as "No such shape type") or a
    // required property is missing; nothing is sent then.
    bool createShape(const QString &toolName, const QHash<QString, Value> &properties);
    ShapeOperations::Created lastCreateResult() const { return m_lastCreate; }
    void deleteShape(ShapeRef *shape);
    void deleteShapes(const QList<ShapeRef *> &shapes);
    void deleteSelected();
    void selectShape(ShapeRef *shape);
    void selectShapes(const QList<ShapeRef *> &shapes);
    void deselectShapes();

    QString getShapeType(const ShapeRef *shape) const { return m_ops.getShapeType(shape); }
    QPointF getShapeLocation(const ShapeRef *shape) const;
    void setShapeLocation(ShapeRef *shape, const QPointF &at);
    Value getShapeProperty(const ShapeRef *shape, const QString &name) const;
    void setShapeProperty(ShapeRef *shape, const QString &name, const Value &value, bool save);

    void flipShapeHorizontally(ShapeRef *shape) { m_ops.flipShapeHorizontally(shape); }
    void flipShapeVertically(ShapeRef *shape) { m_ops.flipShapeVertically(shape); }
    void flipShapesHorizontally(const QList<ShapeRef *> &shapes) { m_ops.flipShapesHorizontally(shapes); }
    void flipShapesVertically(const QList<ShapeRef *> &shapes) { m_ops.flipShapesVertically(shapes); }
    void flipSelectedHorizontally();
    void flipSelectedVertically();
    void bringShapeToFront(ShapeRef *shape) { m_ops.bringShapeToFront(shape); }
    void bringShapesToFront(const QList<ShapeRef *> &shapes) { m_ops.bringShapesToFront(shapes); }
    void bringSelectedToFront();

    void copy();
    void cut();
    void copyShapes(const QList<ShapeRef *> &shapes);
    void cutShapes(const QList<ShapeRef *> &shapes);
    bool hasClipboardItems() const { return m_clipboard.hasItems(); }
    const Clipboard &clipboard() const { return m_clipboard; }
    bool paste() { return pasteAtPoint(0, 0); }
    bool pasteAtPoint(int x, int y) { return m_clipboard.pasteAtPoint(x, y); }
    bool pasteAtOffset(int dx, int dy) { return m_clipboard.pasteAtOffset(dx, dy); }

    void dispatch(const ShapeEvent &e) { Q_EMIT shapeEvent(e); }
    void dispatch(const ShapeChangeEvent &e) { Q_EMIT shapeChange(e); }
    void dispatch(const WhiteboardEvent &e) { Q_EMIT whiteboardEvent(e); }

Q_SIGNALS:
    void shapeEvent(const wb::ShapeEvent &event);
    void shapeChange(const wb::ShapeChangeEvent &event);
    void whiteboardEvent(const wb::WhiteboardEvent &event);

private:
    void clipboardChanged() { dispatch(WhiteboardEvent{WhiteboardEvent::CLIPBOARD_CHANGE}); }

    WhiteboardManager *m_owner;
    ShapeOperations m_ops;
    Clipboard m_clipboard;
    ShapeOperations::Created m_lastCreate = ShapeOperations::Created::Sent;
};

} // namespace wb
