#pragma once

#include "features/whiteboard/board/BoardValue.h"

#include <QString>

namespace wb {

class ShapeRef;

// What the board asks of the drawing stage; the stage of the board view implements it.
class BoardStage
{
public:
    virtual ~BoardStage() = default;
    virtual void setTool(const QString &name) = 0;
    virtual void removeCurrentShape() = 0;
    virtual void onMouseDown() = 0;
    virtual void onSimulateMouse() = 0;
    virtual void onMouseUp() = 0;
    virtual void onKeyDown(int keyCode) = 0;
    virtual void onResize() = 0;
    virtual void setScale(double scale) = 0;
};

// A tool's property menu bar, as the tool control form shows it.
class IWhiteboardMenuBar
{
public:
    virtual ~IWhiteboardMenuBar() = default;
    virtual void setSelectedShape(ShapeRef *shape) = 0;
    virtual void setValue(const QString &name, const Value &value) = 0;
    virtual Value getValue(const QString &name) const = 0;
    virtual ShapeRef *getSelectedShape() const { return nullptr; }
};

// The tool control form's stack: children by name, each holding its menu bar (or nothing).
class MenuStack
{
public:
    virtual ~MenuStack() = default;
    virtual int childCount() const = 0;
    virtual QString childName(int index) const = 0;
    virtual IWhiteboardMenuBar *menuBarOf(int index) const = 0;
    virtual void setSelectedChild(int index) = 0;
    virtual int selectedChild() const = 0;
};

} // namespace wb
