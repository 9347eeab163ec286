#pragma once

#include "features/whiteboard/board/BoardEvents.h"

#include <QObject>

namespace wb {

class WhiteboardManager;

// The one object on which every shape, selection and clipboard event is dispatched, and the
// shape operations the keys and the board call.
class ShapeController : public QObject
{
    Q_OBJECT
public:
    explicit ShapeController(WhiteboardManager *owner) : m_owner(owner) {}

    void selectShape(ShapeRef *shape);
    void deselectShapes();
    void deleteSelected();
    QList<ShapeRef *> allShapes() const;

    void dispatch(const ShapeEvent &e) { Q_EMIT shapeEvent(e); }
    void dispatch(const ShapeChangeEvent &e) { Q_EMIT shapeChange(e); }
    void dispatch(const WhiteboardEvent &e) { Q_EMIT whiteboardEvent(e); }

Q_SIGNALS:
    void shapeEvent(const wb::ShapeEvent &event);
    void shapeChange(const wb::ShapeChangeEvent &event);
    void whiteboardEvent(const wb::WhiteboardEvent &event);

private:
    WhiteboardManager *m_owner;
};

} // namespace wb
