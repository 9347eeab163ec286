#include "features/playback/MarksReplay.h"

#include "features/whiteboard/PointerSharing.h"

#include <cmath>

namespace {
bool finite(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}
} // namespace

void MarksReplay::playbackMouse(double x, double y)
{
    if (finite(x, y))
        m_sharing.moveMouseIcon(x + MOUSE_OFFSET_X, y + MOUSE_OFFSET_Y, true);
}

void MarksReplay::playbackPointer(double x, double y)
{
    if (finite(x, y))
        m_sharing.movePointerIcon(x, y, true);
}

void MarksReplay::hide(bool mouse, bool pointer)
{
    if (mouse)
        m_sharing.moveMouseIcon(m_sharing.mousePos().x(), m_sharing.mousePos().y(), false);
    if (pointer)
        m_sharing.movePointerIcon(m_sharing.pointerPos().x(), m_sharing.pointerPos().y(), false);
}
