#include "platform/win/HeapSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace yb {
namespace {

// Above the largest block glibc would map on its own by default (32 MB), below the kept 64 MB.
constexpr std::size_t kLargeBlock = 48u * 1024 * 1024;
// Seen from outside, so that the compiler keeps the allocation.
void* volatile escaped = nullptr;

TEST(HeapSettings, LargeBlocksComeFromTheHeapAndStayAfterFree) {
    KeepFreedHeap();
    KeepFreedHeap();  // a second call changes nothing
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(kLargeBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kLargeBlock);
    escaped = block;
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the block was mapped on its own";
    std::free(block);
    EXPECT_GE(mallinfo2().arena, kLargeBlock) << "the freed heap was handed back";
}

}  // namespace
}  // namespace yb
