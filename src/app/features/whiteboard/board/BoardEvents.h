#pragma once

#include "features/whiteboard/board/ShapeRef.h"

#include <QMetaType>
#include <QString>

namespace wb {

// The board's news, each a plain record with its type text; dispatched as the signal of the
// controller that owns it (PageController, ToolController, ShapeController).
struct PageEvent
{
    static inline const QString PAGE_CHANGE = QStringLiteral("pageChange");
    static inline const QString PAGE_COUNT_CHANGE = QStringLiteral("pageCountChange");
    static inline const QString PAGE_SETTINGS = QStringLiteral("pageSettings");
    static inline const QString PAGE_CHANGED = QStringLiteral("pageChanged");
    QString type;
    int selectedPage = -1;
    int pageCount = -1;
};

struct WhiteboardEvent
{
    static inline const QString CLIPBOARD_CHANGE = QStringLiteral("clipboardChange");
    static inline const QString SELECTION_CHANGE = QStringLiteral("selectionChange");
    QString type;
};

struct ShapeEvent
{
    static inline const QString NEW_SHAPE = QStringLiteral("newShape");
    static inline const QString NEW_DRAW_SHAPE = QStringLiteral("newDrawShape");
    static inline const QString SHAPE_DELETED = QStringLiteral("shapeDeleted");
    QString type;
    ShapeRef *shape = nullptr;
};

struct ToolEvent
{
    static inline const QString TOOL_CHANGE = QStringLiteral("toolChange");
    QString type;
    QString selectedTool;
};

struct ShapeChangeEvent
{
    static inline const QString SHAPE_CHANGE = QStringLiteral("shapeChange");
    QString type;
    ShapeRef *shape = nullptr;
    QString property;
    // The shape's current value of that property, read when asked.
    Value value() const { return shape ? shape->propertyBag.getProperty(property) : Value(); }
};

} // namespace wb

Q_DECLARE_METATYPE(wb::PageEvent)
Q_DECLARE_METATYPE(wb::WhiteboardEvent)
Q_DECLARE_METATYPE(wb::ShapeEvent)
Q_DECLARE_METATYPE(wb::ToolEvent)
Q_DECLARE_METATYPE(wb::ShapeChangeEvent)
