#pragma once

#include "features/whiteboard/board/BoardSeams.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// The tool control form's stack: one child per tool, each holding the values its menu bar shows
// and new shapes of the tool start from.
class BoardMenuStack : public wb::MenuStack
{
public:
    class ValueBar : public wb::IWhiteboardMenuBar
    {
    public:
        void setSelectedShape(wb::ShapeRef *shape) override { m_shape = shape; }
        void setValue(const QString &name, const wb::Value &value) override { m_values.insert(name, value); }
        wb::Value getValue(const QString &name) const override { return m_values.value(name); }
        wb::ShapeRef *selectedShape() const { return m_shape; }

    private:
        QHash<QString, wb::Value> m_values;
        wb::ShapeRef *m_shape = nullptr;
    };

    explicit BoardMenuStack(const QStringList &tools);

    int childCount() const override { return int(m_names.size()); }
    QString childName(int index) const override { return m_names.value(index); }
    wb::IWhiteboardMenuBar *menuBarOf(int index) const override;
    void setSelectedChild(int index) override { m_selected = index; }
    int selectedChild() const override { return m_selected; }

    ValueBar *bar(const QString &tool) const;

private:
    QStringList m_names;
    std::vector<std::unique_ptr<ValueBar>> m_bars;
    int m_selected = -1;
};
