#include "LazyLink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// The group this thread is opening the libraries of.
thread_local const LumoraLazyGroup *opening = nullptr;

const char *openAll(const LumoraLazyGroup *g)
{
    const char *failure = nullptr;
    std::call_once(*g->opened, [g] {
        if (g->standInsFirst && lumora_standins_open)
            lumora_standins_open();
        const LumoraLazyGroup *outer = opening;
        opening = g;
        for (unsigned i = 0; i < g->libraryCount; ++i)
            g->handles[i] = dlopen(g->libraries[i], RTLD_NOW | (g->forAll ? RTLD_GLOBAL : RTLD_LOCAL));
        opening = outer;
    });
    for (unsigned i = 0; i < g->libraryCount && !failure; ++i) {
        if (!g->handles[i])
            failure = g->libraries[i];
    }
    return failure;
}

} // namespace

extern "C" void *lumora_lazy_resolve(const LumoraLazyGroup *g, unsigned index)
{
    auto *slot = reinterpret_cast<std::atomic<void *> *>(&g->slots[index]);
    if (void *known = slot->load(std::memory_order_acquire))
        return known;
    const char *name = g->names + g->nameOffsets[index];
    if (opening == g) {
        // A real library behind a stand-in calls a function of its own from its initialiser,
        // while it is being opened, and the loader finds the stand-in's entry first: the call
        // goes to the library's own function, which is in place by then.
        const char *library = g->libraries[g->library[index]];
        void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
        void *address = handle ? dlsym(handle, name) : nullptr;
        if (handle)
            dlclose(handle);
        if (!address) {
            std::fprintf(stderr, "%s: %s not found in %s while it opens\n", g->what, name, library);
            std::abort();
        }
        slot->store(address, std::memory_order_release);
        return address;
    }
    if (const char *missing = openAll(g)) {
        const char *why = dlerror();
        std::fprintf(stderr, "%s: cannot load %s (%s) for %s\n", g->what, missing, why ? why : "not found",
                     name);
        std::abort();
    }
    void *address = dlsym(g->handles[g->library[index]], name);
    if (!address) {
        std::fprintf(stderr, "%s: %s not found in %s\n", g->what, name, g->libraries[g->library[index]]);
        std::abort();
    }
    slot->store(address, std::memory_order_release);
    return address;
}
