#include "features/whiteboard/board/ToolManager.h"

#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

namespace wb {

void ToolManager::registerTool(std::unique_ptr<WhiteboardTool> tool)
{
    tool->id = QString::number(m_tools.size());
    tool->init(m_owner);
    m_toolRef.insert(tool->getName(), tool.get());
    m_tools.push_back(std::move(tool));
}

WhiteboardTool *ToolManager::getTool(int id) const
{
    if (id < 0 || id >= int(m_tools.size()))
        return nullptr;
    return m_tools[size_t(id)].get();
}

IWhiteboardMenuBar *ToolManager::getMenu(const QString &toolName) const
{
    if (!m_menuStack)
        return nullptr;
    for (int i = 0; i < m_menuStack->childCount(); ++i) {
        if (m_menuStack->childName(i) == toolName)
            return m_menuStack->menuBarOf(i);
    }
    return nullptr;
}

bool ToolManager::setTool(const QString &name)
{
    if (!m_owner->enableCreation() && name != QLatin1String("Select"))
        return false;
    WhiteboardTool *tool = m_toolRef.value(name);
    if (!tool)
        return false;
    if (m_selectedTool)
        m_selectedTool->onDeselect();
    m_selectedTool = tool;
    tool->onSelect();
    SelectionManager *selection = m_owner->getSelectionManager();
    if (name != QLatin1String("Select")) {
        showMenu(name);
        if (selection)
            selection->disposeEditor();
    } else {
        const QList<ShapeRef *> selected = selection ? selection->selected() : QList<ShapeRef *>();
        if (selected.size() == 1) {
            ShapeRef *shape = selected.first();
            WhiteboardTool *own = shape->shapeType ? getTool(*shape->shapeType) : nullptr;
            if (own)
                showMenu(own->getName(), shape);
            else
                showMenu(name);
        } else if (selected.size() > 1 && selection->areShapesSameType()) {
            WhiteboardTool *own = getTool(*selected.first()->shapeType);
            if (own) {
                // The bar shows the first shape and writes to all of them.
                auto group = std::make_unique<GroupShapeRef>(selected);
                showMenu(own->getName(), group.get());
                if (m_group)
                    m_lastGroup = std::move(m_group);
                m_group = std::move(group);
            } else {
                showMenu(name);
            }
        } else {
            showMenu(name);
        }
    }
    if (m_owner->getStageManager())
        m_owner->getStageManager()->setTool(name);
    m_owner->getToolController()->onSetTool(name);
    return true;
}

void ToolManager::showMenu(const QString &toolName, ShapeRef *shape)
{
    if (m_selectedMenu)
        m_selectedMenu->setSelectedShape(nullptr);
    if (!m_menuStack)
        return;
    int found = -1;
    for (int i = 0; i < m_menuStack->childCount(); ++i) {
        if (m_menuStack->childName(i) == toolName)
            found = i; // the last match counts
    }
    if (found < 0)
        return;
    m_menuStack->setSelectedChild(found);
    m_selectedMenu = m_menuStack->menuBarOf(found);
    if (m_selectedMenu && shape) {
        m_selectedMenu->setSelectedShape(shape);
        const PropertyBag &bag = dynamic_cast<GroupShapeRef *>(shape)
                                     ? static_cast<GroupShapeRef *>(shape)->gpropertyBag
                                     : shape->propertyBag;
        for (const QString &name : bag.getAllPropertys())
            m_selectedMenu->setValue(name, bag.getProperty(name));
    }
}

void ToolManager::onDisposeEditor()
{
    if (m_selectedMenu)
        m_selectedMenu->setSelectedShape(nullptr);
    // The bar no longer writes to the selection, whose shapes may leave the table now.
    if (m_group)
        m_lastGroup = std::move(m_group);
}

} // namespace wb
