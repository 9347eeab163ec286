#include "ui/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

FontConfigWarmUp::FontConfigWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    // Qt's first font look-up would otherwise load a second configuration beside this one.
    if (m_thread.joinable())
        m_thread.join();
}
