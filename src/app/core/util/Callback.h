#pragma once

#include <functional>
#include <utility>

// A callback object: holds one function without arguments, or nothing. Copies share no state;
// running an empty callback does nothing.
class Callback
{
public:
    Callback() = default;
    Callback(std::function<void()> fn) : m_callback(std::move(fn)) {}

    void operator()() const
    {
        if (m_callback)
            m_callback();
    }
    explicit operator bool() const { return static_cast<bool>(m_callback); }
    bool isEmpty() const { return !m_callback; }
    void clear() { m_callback = nullptr; }

private:
    std::function<void()> m_callback;
};
