#include "features/whiteboard/view/BoardMenuStack.h"

BoardMenuStack::BoardMenuStack(const QStringList &tools) : m_names(tools)
{
    for (qsizetype i = 0; i < tools.size(); ++i)
        m_bars.push_back(std::make_unique<ValueBar>());
}

wb::IWhiteboardMenuBar *BoardMenuStack::menuBarOf(int index) const
{
    if (index < 0 || index >= int(m_bars.size()))
        return nullptr;
    return m_bars[size_t(index)].get();
}

BoardMenuStack::ValueBar *BoardMenuStack::bar(const QString &tool) const
{
    const qsizetype at = m_names.indexOf(tool);
    return at < 0 ? nullptr : m_bars[size_t(at)].get();
}
