/*
 * Supplies the library's version as a string literal, which callers must not free.
 */
#include "rtmp/RtmpGlobal.h"

namespace rtmp {
const char *libraryVersion()
{
    return "1.0.0";
}
} // namespace rtmp
