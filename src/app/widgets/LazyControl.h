#pragma once

#include <functional>
#include <vector>

// Controls that are built together on first need: the first use of any of them runs the
// group's builder once.
class ControlGroup
{
public:
    void setBuilder(std::function<void()> builder) { m_builder = std::move(builder); }
    bool isBuilt() const { return m_built; }
    void ensure()
    {
        if (m_built || m_building || !m_builder)
            return;
        m_building = true;
        m_builder();
        m_building = false;
        m_built = true;
        auto pending = std::move(m_whenBuilt);
        m_whenBuilt.clear();
        for (const auto &fn : pending)
            fn();
    }
    // Runs now when the group is built, else right after it is.
    void whenBuilt(std::function<void()> fn)
    {
        if (m_built)
            fn();
        else
            m_whenBuilt.push_back(std::move(fn));
    }

private:
    std::function<void()> m_builder;
    std::vector<std::function<void()>> m_whenBuilt;
    bool m_built = false;
    bool m_building = false;
};

// A control pointer whose first use builds its group; peek() looks without building.
template <typename T> class LazyControl
{
public:
    LazyControl &operator=(T *p)
    {
        m_p = p;
        return *this;
    }
    void setGroup(ControlGroup *group) { m_group = group; }
    T *get() const
    {
        if (!m_p && m_group)
            m_group->ensure();
        return m_p;
    }
    T *peek() const { return m_p; }
    T *operator->() const { return get(); }
    operator T *() const { return get(); }

private:
    T *m_p = nullptr;
    ControlGroup *m_group = nullptr;
};

// A control that may not be built yet: its pointer, or null, without building it.
template <typename T> T *builtControl(const LazyControl<T> &c)
{
    return c.peek();
}
template <typename T> T *builtControl(T *p)
{
    return p;
}

template <typename T> void setControlGroup(LazyControl<T> &c, ControlGroup *group)
{
    c.setGroup(group);
}
template <typename T> void setControlGroup(T *, ControlGroup *) {}
