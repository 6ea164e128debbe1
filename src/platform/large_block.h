#pragma once

// Large memory blocks that are filled at once (a message read, a body
// decoded): backed by huge pages where the system offers them on request.

#include <cstddef>
#include <string>

namespace quillet {

// Gives block room for size bytes. A block of many megabytes is asked to be
// backed by huge pages before its first touch, so filling 60 MB costs a few
// dozen page faults instead of fifteen thousand. Changes nothing else: the
// contents and the size stay as they were.
void ReserveLargeBlock(std::string &block, std::size_t size);

// For the whole process, before its first large block: the composition makes
// and drops blocks of many megabytes (the decoded body, the wrapped text, the
// selected text); kept in the heap once freed, they are filled again without
// fresh pages to fault in and clear.
void KeepFreedLargeBlocks();

} // namespace quillet
