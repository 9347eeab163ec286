#include "features/whiteboard/view/BoardMenuStack.h"

BoardMenuStack::BoardMenuStack(const QStringList &tools) : m_names(tools)
{
    // The bars' own starting values; the class sets its defaults over them.
    using V = wb::Value;
    const QHash<QString, QList<QPair<QString, V>>> starts{
        {QStringLiteral("Line"),
         {{"lineSize", V::integer(2)}, {"color", V::integer(0)}, {"type", V::integer(0)}}},
        {QStringLiteral("Rectangle"),
         {{"lineSize", V::integer(2)}, {"lineColor", V::integer(0)}, {"fillColor", V::integer(-1)}}},
        {QStringLiteral("Circle"),
         {{"lineSize", V::integer(2)}, {"lineColor", V::integer(0)}, {"fillColor", V::integer(-1)}}},
        {QStringLiteral("Triangle"),
         {{"lineSize", V::integer(2)},
          {"lineColor", V::integer(0)},
          {"fillColor", V::integer(-1)},
          {"type", V::integer(0)}}},
        {QStringLiteral("Wedge"),
         {{"lineSize", V::integer(2)},
          {"lineColor", V::integer(0)},
          {"fillColor", V::integer(-1)},
          {"angle", V::integer(90)}}},
        {QStringLiteral("Freehand"), {{"lineSize", V::integer(2)}, {"color", V::integer(0)}}},
        {QStringLiteral("Marker"), {{"lineSize", V::integer(16)}, {"color", V::integer(0xFFFF00)}}},
        {QStringLiteral("Text"),
         {{"color", V::integer(0)}, {"font", V(QStringLiteral("Arial"))}, {"fontSize", V::integer(8)}}},
        {QStringLiteral("Stamp"), {{"fillColor", V::integer(0xFF0000)}, {"type", V::integer(1)}}}};
    for (const QString &tool : tools) {
        auto bar = std::make_unique<ValueBar>();
        for (const auto &[name, value] : starts.value(tool))
            bar->setValue(name, value);
        m_bars.push_back(std::move(bar));
    }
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
