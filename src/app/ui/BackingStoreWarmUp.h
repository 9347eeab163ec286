#pragma once

#include <cstddef>

// The window's first paint writes its whole backing store, memory the process has never touched:
// a page fault for every 4 KiB, about 2 ms for a phone-sized window on a virtual machine. Just
// before the window is shown, a block of that size is taken from the heap, its pages are put in
// place in one call (half the cost of the faults) and the block is given back, so the backing
// store's image is made in memory that is already there. Where the allocator or the system does
// not play along, the paint faults its pages in as before.
namespace BackingStoreWarmUp {

void prepare(std::size_t bytes);

} // namespace BackingStoreWarmUp
