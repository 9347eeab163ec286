#pragma once

#include "features/whiteboard/board/WhiteboardTool.h"

#include <QHash>

#include <memory>
#include <vector>

namespace wb {

class IWhiteboardMenuBar;
class MenuStack;
class WhiteboardManager;

// The tool registry: tools by id and name, the selected tool and the menu bar shown.
class ToolManager
{
public:
    explicit ToolManager(WhiteboardManager *owner) : m_owner(owner) {}

    void registerTool(std::unique_ptr<WhiteboardTool> tool);
    bool setTool(const QString &name);
    WhiteboardTool *getTool(int id) const;
    WhiteboardTool *getToolByName(const QString &name) const { return m_toolRef.value(name); }
    WhiteboardTool *getSelectedToolClass() const { return m_selectedTool; }
    IWhiteboardMenuBar *getSelectedMenu() const { return m_selectedMenu; }
    IWhiteboardMenuBar *getMenu(const QString &toolName) const;
    void showMenu(const QString &toolName, ShapeRef *shape = nullptr);
    void onDisposeEditor();
    void setMenuStack(MenuStack *stack) { m_menuStack = stack; }
    int toolCount() const { return int(m_tools.size()); }

private:
    WhiteboardManager *m_owner;
    std::vector<std::unique_ptr<WhiteboardTool>> m_tools;
    QHash<QString, WhiteboardTool *> m_toolRef;
    WhiteboardTool *m_selectedTool = nullptr;
    IWhiteboardMenuBar *m_selectedMenu = nullptr;
    MenuStack *m_menuStack = nullptr;
    // The multi-selection the shown bar writes to; lives while the bar shows it.
    std::unique_ptr<class GroupShapeRef> m_group;
    // The group the bar let go last: a save through it may still be running.
    std::unique_ptr<class GroupShapeRef> m_lastGroup;
};

} // namespace wb
