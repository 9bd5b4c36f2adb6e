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

// Bytes held for reuse right now.
std::size_t cached_bytes();

inline constexpr std::size_t IMAGE_CACHE_BYTES = 16u << 20;

}  // namespace vellora::image_buffers
