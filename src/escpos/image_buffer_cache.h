#pragma once

#include <cstddef>

namespace vellora::image_buffers {

// The image decoder's allocator. Decoding a logo takes two picture-sized
// buffers, and on a fresh heap their page faults cost more than the decoding
// itself; so the large blocks freed last are kept (IMAGE_CACHE_BYTES in all,
// shared by every thread) and handed out again to the next logo.
void* allocate(std::size_t size);
void* reallocate(void* block, std::size_t new_size);
void release(void* block);

// While it lives, allocate and reallocate on this thread refuse (give null)
// any block larger than `max_block`. A decoder sizes some blocks from length
// fields of the file (a PNG chunk may announce 2 GB in a 100-byte file), so
// each decoding is bounded by what the picture's header allows.
class ScopedBlockLimit {
public:
    explicit ScopedBlockLimit(std::size_t max_block);
    ~ScopedBlockLimit();
    ScopedBlockLimit(const ScopedBlockLimit&) = delete;
    ScopedBlockLimit& operator=(const ScopedBlockLimit&) = delete;

private:
    std::size_t previous_;
};

// Bytes held for reuse right now.
std::size_t cached_bytes();

inline constexpr std::size_t IMAGE_CACHE_BYTES = 16u << 20;

}  // namespace vellora::image_buffers
