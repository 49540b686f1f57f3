#include "platform/win/HeapSettings.h"

#include <malloc.h>

namespace yb {

void KeepFreedHeap() {
    static const bool applied = [] {
        // glibc maps every block above 128 KB (raised up to 32 MB as blocks are freed) on its
        // own and trims free heap tops above 128 KB. Blocks up to 64 MB now come from the heap
        // and up to 128 MB of free heap is kept. (A faster allocator would have to be preloaded
        // into the host, and mimalloc made reading a 100,000-row packet's cells 6 times slower.)
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        return true;
    }();
    (void)applied;
}

}  // namespace yb
