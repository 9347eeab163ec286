#pragma once

// Counts the heap allocations of the whole program: malloc, calloc and realloc (operator new and
// Qt's containers come through them) pass here on their way to the C library's allocator, which
// does the work as before. Include in exactly one source file of a program. Under
// AddressSanitizer, which brings an allocator of its own, nothing is counted.
//
//   const quint64 before = countingAllocator::count(); ...; count() - before

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMORA_COUNTING_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMORA_COUNTING_ALLOCATOR 0
#endif
#endif
#if !defined(LUMORA_COUNTING_ALLOCATOR) && defined(__GLIBC__)
#define LUMORA_COUNTING_ALLOCATOR 1
#elif !defined(LUMORA_COUNTING_ALLOCATOR)
#define LUMORA_COUNTING_ALLOCATOR 0
#endif

namespace countingAllocator {
inline std::atomic<unsigned long long> calls{0};

// Whether this build counts at all.
constexpr bool available()
{
    return LUMORA_COUNTING_ALLOCATOR != 0;
}

inline unsigned long long count()
{
    return calls.load(std::memory_order_relaxed);
}
} // namespace countingAllocator

#if LUMORA_COUNTING_ALLOCATOR
// The C library's own entry points, which its malloc and friends are names for.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
}

extern "C" void *malloc(std::size_t size) noexcept
{
    countingAllocator::calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void *calloc(std::size_t count, std::size_t size) noexcept
{
    countingAllocator::calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *p, std::size_t size) noexcept
{
    countingAllocator::calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
#endif
