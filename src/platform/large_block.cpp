#include "platform/large_block.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

namespace quillet {

void ReserveLargeBlock(std::string &block, std::size_t size)
{
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const bool fresh = block.capacity() < size;
    block.reserve(size);
    // Only a fresh block is untouched; smaller ones are not worth the call.
    if (!fresh || size < 4 * kHuge)
        return;
    // The whole huge pages inside the block, as offsets from its start.
    char *const data = block.data();
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = ((start + kHuge - 1) & ~(kHuge - 1)) - start;
    const std::uintptr_t to = ((start + size) & ~(kHuge - 1)) - start;
    if (to > from)
        ::madvise(data + from, to - from, MADV_HUGEPAGE);
}

void KeepFreedLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace quillet
