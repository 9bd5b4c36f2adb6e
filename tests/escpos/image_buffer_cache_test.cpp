#include "escpos/image_buffer_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vellora {
namespace {

TEST(ImageBufferCache, LargeBlocksAreReusedAndGrowKeepsTheContent) {
    const std::size_t big = 600u << 10;
    auto* first = static_cast<unsigned char*>(image_buffers::allocate(big));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, big);
    image_buffers::release(first);

    // A request that fits the freed block without wasting half of it gets that block back.
    auto* again = static_cast<unsigned char*>(image_buffers::allocate(400u << 10));
    EXPECT_EQ(again, first);
    // Growing keeps what was written; shrinking requests keep the block.
    EXPECT_EQ(image_buffers::reallocate(again, 300u << 10), again);
    auto* grown = static_cast<unsigned char*>(image_buffers::reallocate(again, 2 * big));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 0xAB);
    EXPECT_EQ(grown[big - 1], 0xAB);
    std::memset(grown, 0, 2 * big);  // the whole new size is usable
    image_buffers::release(grown);

    // Small blocks go straight back to malloc; a null block is ignored.
    void* small = image_buffers::allocate(64);
    ASSERT_NE(small, nullptr);
    image_buffers::release(small);
    image_buffers::release(nullptr);
    void* fresh = image_buffers::reallocate(nullptr, 10);
    EXPECT_NE(fresh, nullptr);
    image_buffers::release(fresh);
}

TEST(ImageBufferCache, KeepsNoMoreThanItsLimit) {
    // Freeing more than the limit in large blocks evicts the oldest ones
    // (the sanitizer build checks that each is freed once).
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i) blocks.push_back(image_buffers::allocate(3u << 20));
    for (void* b : blocks) image_buffers::release(b);
    EXPECT_GE(image_buffers::cached_bytes(), 3u << 20);
    EXPECT_LE(image_buffers::cached_bytes(), image_buffers::IMAGE_CACHE_BYTES);

    // A block larger than the whole cache is never kept.
    const std::size_t before = image_buffers::cached_bytes();
    void* oversized = image_buffers::allocate(image_buffers::IMAGE_CACHE_BYTES + 1);
    ASSERT_NE(oversized, nullptr);
    image_buffers::release(oversized);
    EXPECT_EQ(image_buffers::cached_bytes(), before);
}

}  // namespace
}  // namespace vellora
