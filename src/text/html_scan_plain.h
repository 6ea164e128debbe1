#pragma once

// The plain rule of HtmlToText's fast path, one byte at a time: which bytes
// end a run that the per-character rules would copy unchanged. The vector
// scanners (html_scan_vector.h) agree with it. Private to html_to_text.cpp.

#include <cstddef>
#include <cstring>

namespace quillet::html_internal {

// The fast path copies runs of bytes that the per-character rules would
// each append unchanged to the current destination. A run ends at a byte
// that needs the rules ("<", ">", "&", tab, line feed, carriage return;
// inside a reference also a blank and ";"; inside a tag "&" is ordinary)
// or at a space that follows a blank, which the rules skip.
enum class t_runmode { Text, Tag, Entity };

template <t_runmode Mode> constexpr bool IsStop(unsigned char c)
{
    if (c == '<' || c == '>' || c == '\t' || c == '\n' || c == '\r')
        return true;
    if (Mode != t_runmode::Tag && c == '&')
        return true;
    return Mode == t_runmode::Entity && (c == ' ' || c == ';');
}

// The end of the run that starts at i; i itself when data[i] needs the
// rules. prevBlank tells whether the last character taken was a blank.
// One byte at a time: the path for processors without vector units, and
// the rule the vector paths must agree with.
template <t_runmode Mode>
std::size_t ScanRunPlain(const char *data, std::size_t i, std::size_t n, bool prevBlank)
{
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (IsStop<Mode>(c) || (c == ' ' && prevBlank))
            break;
        prevBlank = c == ' ';
    }
    return i;
}

// Text runs that go to the end of out are stored while they are
// scanned, a vector block at a time: CopyTextRun* write data[i, end) to
// dst and up to 32 bytes more, and look at most kRunChunk bytes ahead (a
// longer run is taken in pieces), so dst needs kRunChunk + 32 bytes.
inline constexpr std::size_t kRunChunk = 4096;
inline constexpr std::size_t kRunRoom = kRunChunk + 32;

inline std::size_t CopyTextRunPlain(
    const char *data, std::size_t i, std::size_t n, bool prevBlank, char *dst)
{
    const std::size_t limit = n - i > kRunChunk ? i + kRunChunk : n;
    const std::size_t end = ScanRunPlain<t_runmode::Text>(data, i, limit, prevBlank);
    std::memcpy(dst, data + i, end - i);
    return end;
}

} // namespace quillet::html_internal
