#include "escpos/image_buffer_cache.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vellora::image_buffers {

namespace {

// Each block starts with its capacity; 16 bytes keep the caller's data aligned as malloc's.
constexpr std::size_t HEADER = 16;
// Smaller blocks come and go through malloc as usual.
constexpr std::size_t CACHED_FROM = 256u << 10;

struct Cache {
    std::mutex mutex;
    std::vector<void*> blocks;  // raw blocks, header included, oldest first
    std::size_t bytes = 0;
};

Cache& cache() {
    static Cache* instance = new Cache;  // never destroyed: decoding may run during exit
    return *instance;
}

std::size_t& capacity_of(void* raw) { return *static_cast<std::size_t*>(raw); }

void* data_of(void* raw) { return static_cast<char*>(raw) + HEADER; }

void* raw_of(void* block) { return static_cast<char*>(block) - HEADER; }

thread_local std::size_t block_limit = static_cast<std::size_t>(-1);

}  // namespace

ScopedBlockLimit::ScopedBlockLimit(std::size_t max_block) : previous_(block_limit) { block_limit = max_block; }

ScopedBlockLimit::~ScopedBlockLimit() { block_limit = previous_; }

void* allocate(std::size_t size) {
    if (size > block_limit || size > static_cast<std::size_t>(-1) - HEADER) return nullptr;
    if (size >= CACHED_FROM) {
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        // The most recent block that fits without wasting more than half of it.
        for (auto it = c.blocks.rbegin(); it != c.blocks.rend(); ++it) {
            const std::size_t capacity = capacity_of(*it);
            if (capacity >= size && capacity / 2 <= size) {
                void* raw = *it;
                c.bytes -= capacity;
                c.blocks.erase(std::next(it).base());
                return data_of(raw);
            }
        }
    }
    void* raw = std::malloc(size + HEADER);
    if (!raw) return nullptr;
    capacity_of(raw) = size;
    return data_of(raw);
}

void* reallocate(void* block, std::size_t new_size) {
    if (!block) return allocate(new_size);
    if (capacity_of(raw_of(block)) >= new_size) return block;
    void* grown = allocate(new_size);
    if (!grown) return nullptr;
    std::memcpy(grown, block, capacity_of(raw_of(block)));
    release(block);
    return grown;
}

void release(void* block) {
    if (!block) return;
    void* raw = raw_of(block);
    const std::size_t capacity = capacity_of(raw);
    if (capacity < CACHED_FROM || capacity > IMAGE_CACHE_BYTES) {
        std::free(raw);
        return;
    }
    std::vector<void*> evicted;
    {
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        c.blocks.push_back(raw);
        c.bytes += capacity;
        while (c.bytes > IMAGE_CACHE_BYTES) {
            c.bytes -= capacity_of(c.blocks.front());
            evicted.push_back(c.blocks.front());
            c.blocks.erase(c.blocks.begin());
        }
    }
    for (void* old : evicted) std::free(old);
}

std::size_t cached_bytes() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.bytes;
}

}  // namespace vellora::image_buffers
