#include "FontConfiguration.h"

#ifdef LUMORA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <cstdlib>

bool FontConfiguration::loadAhead()
{
    const char *debug = std::getenv("FC_DEBUG");
    if (debug && *debug)
        return false;
    FcConfig *config = FcConfigCreate();
    if (!config)
        return false;
    bool cached = false;
    if (FcConfigParseAndLoad(config, nullptr, FcTrue)) {
        if (FcStrList *dirs = FcConfigGetCacheDirs(config)) {
            cached = FcStrListNext(dirs) != nullptr;
            FcStrListDone(dirs);
        }
    }
    // Made current, its fonts are listed from the caches; it holds a reference of its own.
    const bool installed = cached && FcConfigSetCurrent(config);
    FcConfigDestroy(config);
    return installed;
}
#else
bool FontConfiguration::loadAhead()
{
    return false;
}
#endif
