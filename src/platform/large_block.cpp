#include "platform/large_block.h"

#include <cstdint>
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
    const auto start = reinterpret_cast<std::uintptr_t>(block.data());
    const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (start + size) & ~(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

} // namespace quillet
