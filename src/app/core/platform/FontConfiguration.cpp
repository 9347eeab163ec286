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
    // The current configuration holds a reference of its own.
    const bool installed = cached && FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    FcConfigDestroy(config);
    return installed;
}
#else
bool FontConfiguration::loadAhead()
{
    return false;
}
#endif
