#pragma once

namespace rtmp {

// Tells a caller whether the object it called out of was deleted during the call, as a QPointer
// to itself would, without QPointer's shared count (atomic operations on the object's private
// data for every use): the receive path asks for every read and every message.
//
//   LifeGuard m_life;                  // member of the object
//   LifeGuard::Watch alive(m_life);    // on the stack, around the call out
//   handler(); if (!alive) return;
class LifeGuard
{
public:
    class Watch
    {
    public:
        explicit Watch(LifeGuard &guard) : m_guard(&guard), m_below(guard.m_top) { guard.m_top = this; }
        ~Watch()
        {
            if (m_alive)
                m_guard->m_top = m_below;
        }
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

        explicit operator bool() const { return m_alive; }

    private:
        friend class LifeGuard;
        LifeGuard *m_guard;
        Watch *m_below;
        bool m_alive = true;
    };

    LifeGuard() = default;
    LifeGuard(const LifeGuard &) = delete;
    LifeGuard &operator=(const LifeGuard &) = delete;
    // Watches live on the stack of calls still running inside the object: all of them learn.
    ~LifeGuard()
    {
        for (Watch *w = m_top; w; w = w->m_below)
            w->m_alive = false;
    }

private:
    Watch *m_top = nullptr;
};

} // namespace rtmp
