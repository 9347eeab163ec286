/*
 * Stores a shape's values and notes which names changed, while the group bag forwards reads to its
 * first shape and writes to each one. A group write therefore marks the name dirty in the shapes'
 * own bags, not in the group.
 */
#include "features/whiteboard/board/PropertyBag.h"

#include "features/whiteboard/board/ShapeRef.h"

namespace wb {

Value PropertyBag::getPropertyDefault(const QString &name, const Value &fallback) const
{
    const auto it = m_data.constFind(name);
    if (it == m_data.constEnd())
        return fallback;
    const Value &v = *it;
    if (v.isNullOrUndefined())
        return fallback;
    if (v.isBool() && !v.toBool())
        return fallback;
    if (v.isString() && v.toString().isEmpty())
        return fallback;
    if (v.isNumber()) {
        const double d = v.toDouble();
        // NaN is the one number that differs from itself.
        if (d == 0 || d != d)
            return fallback;
    }
    return v;
}

void PropertyBag::setProperty(const QString &name, const Value &value)
{
    // A name already listed keeps its place. Otherwise it is added when the old value is absent or
    // null, or when it is not loosely equal to the new one. The value is stored in either case, so
    // its type can change without the name becoming dirty.
    if (!m_dirty.contains(name)) {
        const auto it = m_data.constFind(name);
        if (it == m_data.constEnd() || it->isNullOrUndefined() || !looselyEqual(*it, value))
            m_dirty.append(name);
    }
    m_data.insert(name, value);
}

QStringList GroupPropertyBag::getAllPropertys() const
{
    return m_shapes.isEmpty() ? QStringList() : m_shapes.first()->propertyBag.getAllPropertys();
}

Value GroupPropertyBag::getProperty(const QString &name) const
{
    return m_shapes.isEmpty() ? Value() : m_shapes.first()->propertyBag.getProperty(name);
}

Value GroupPropertyBag::getPropertyDefault(const QString &name, const Value &fallback) const
{
    return m_shapes.isEmpty() ? fallback : m_shapes.first()->propertyBag.getPropertyDefault(name, fallback);
}

void GroupPropertyBag::setProperty(const QString &name, const Value &value)
{
    for (ShapeRef *s : m_shapes)
        s->propertyBag.setProperty(name, value);
}

} // namespace wb
