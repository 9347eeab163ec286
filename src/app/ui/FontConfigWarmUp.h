#pragma once

#include <thread>

// The system's font configuration (its files parsed, its font caches read) is loaded on a helper
// thread, from the first line of the program, while the application object and the controls are
// made; wait() before the first text is measured. Loading it is most of a first text layout, and
// nothing else at start-up needs it sooner. The fonts chosen are the same as without it.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    void wait();

private:
    std::thread m_thread;
};
