#pragma once

#include "features/whiteboard/board/BoardValue.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace wb {

class ShapeRef;

// A shape's property values by name, with the ordered list of names changed since the list was
// last emptied (each name once).
class PropertyBag
{
public:
    virtual ~PropertyBag() = default;

    virtual QStringList getAllPropertys() const { return m_data.keys(); }
    virtual Value getProperty(const QString &name) const { return m_data.value(name); }
    // The stored value, or the fallback when it is absent, null, 0, false, "" or not a number.
    virtual Value getPropertyDefault(const QString &name, const Value &fallback) const;
    virtual void setProperty(const QString &name, const Value &value);
    bool hasProperty(const QString &name) const { return m_data.contains(name); }

    // The dirty list itself; null (nullptr) for a group bag.
    virtual QStringList *getDirty() { return &m_dirty; }
    virtual bool isDirty() const { return !m_dirty.isEmpty(); }
    virtual bool isPropertyDirty(const QString &name) const { return m_dirty.contains(name); }
    virtual void clearDirty() { m_dirty.clear(); }

    const QHash<QString, Value> &data() const { return m_data; }
    void reserve(qsizetype n) { m_data.reserve(n); }

private:
    QHash<QString, Value> m_data;
    QStringList m_dirty;
};

// A multi-selection's bag: reads from the first shape, writes to every shape.
class GroupPropertyBag : public PropertyBag
{
public:
    explicit GroupPropertyBag(const QList<ShapeRef *> &shapes) : m_shapes(shapes) {}

    QStringList getAllPropertys() const override;
    Value getProperty(const QString &name) const override;
    Value getPropertyDefault(const QString &name, const Value &fallback) const override;
    void setProperty(const QString &name, const Value &value) override;
    QStringList *getDirty() override { return nullptr; }
    bool isDirty() const override { return false; }
    bool isPropertyDirty(const QString &) const override { return false; }
    void clearDirty() override {}

    const QList<ShapeRef *> &shapes() const { return m_shapes; }

private:
    QList<ShapeRef *> m_shapes;
};

} // namespace wb
