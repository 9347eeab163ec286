#include "ui/BackingStoreWarmUp.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void BackingStoreWarmUp::prepare(std::size_t bytes)
{
#ifdef __GLIBC__
    if (bytes == 0)
        return;
    // A block this large is first mapped on its own; freed, it raises the allocator's mapping
    // threshold (and its trim threshold) past its size, so the next one comes from the heap,
    // which keeps it when it is freed.
    void *volatile mapped = std::malloc(bytes); // volatile: the pair is not optimised away
    std::free(mapped);
    void *block = std::malloc(bytes);
    if (!block)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::uintptr_t page = pageSize > 0 ? std::uintptr_t(pageSize) : 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    std::free(block);
#else
    (void)bytes;
#endif
}
