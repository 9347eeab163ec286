#pragma once

#include <QColor>

// The board's own colours, shared by the tool box and the editors on the stage.
namespace BoardLook {

// The pictures' ink.
inline QColor ink()
{
    return QColor(0x33, 0x33, 0x33);
}
// What is selected: a chosen tool's plate, the editors' handles and the group box.
inline QColor selection(int alpha = 255)
{
    return QColor(0x3d, 0x8b, 0xd9, alpha);
}

} // namespace BoardLook
