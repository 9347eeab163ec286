#pragma once

// A group of shared libraries that the program calls but loads only on the first call into one
// of them. The build generates, for each exported function of the group, a small entry that
// jumps through a slot; an empty slot is filled here (the libraries are opened once, the one
// symbol looked up) and the call goes on with its arguments untouched.

#include <mutex>

extern "C" {

struct LumoraLazyGroup
{
    const char *what;             // for the message when a library or symbol is missing
    const char *const *libraries; // names to open (sonames)
    unsigned libraryCount;
    const char *names;            // symbol names, each ended by a zero byte
    const unsigned *nameOffsets;  // where each symbol's name starts in names
    const unsigned char *library; // which library holds each symbol
    void **slots;                 // resolved addresses, zero until first called
    void **handles;               // the opened libraries
    std::once_flag *opened;       // the libraries are opened once
    bool forAll;                  // opened for all later libraries (a stand-in)
    bool standInsFirst;           // the stand-ins' real libraries opened first
};

// Called by the generated entries with the group and the symbol's index; returns the address to
// jump to. A library or symbol that cannot be found ends the program with a message: linked
// directly it would not have started at all.
void *lumora_lazy_resolve(const LumoraLazyGroup *group, unsigned index);

// Opens for all the real libraries behind the program's stand-ins, once, from any thread: a group
// that is opened after them (Qt Multimedia, whose plugins reach FFmpeg's network libraries, which
// take Kerberos data that a stand-in does not hold) finds them in place. A program without
// stand-ins leaves it undefined.
__attribute__((weak)) void lumora_standins_open();
}
