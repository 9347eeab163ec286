#include "LazyLink.h"

#include <dlfcn.h>
#include <mutex>

// The build names the real libraries behind the program's stand-ins, by full path.
void lumora_standins_open()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char *path : {LUMORA_STANDIN_LIBRARIES})
            dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    });
}
