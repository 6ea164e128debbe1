#pragma once

// The part list of a message held in one memory block. Parts are positions
// into that block; nothing is copied while splitting. The block must stay
// alive and unchanged for as long as the list (and every view it hands out)
// exists.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// Six positions into the message block; nullptr stands for none.
class t_mimepart {
public:
    virtual ~t_mimepart() = default;

    const char *PartBegin = nullptr;
    const char *PartEnd = nullptr;
    const char *HeaderBegin = nullptr;
    const char *HeaderEnd = nullptr; // includes the line break of the last header line
    const char *BodyBegin = nullptr;
    const char *BodyEnd = nullptr;
    // The transfer-decoded size of the body once DecodedBodySize has found
    // it, else -1.
    mutable std::int64_t DecodedSize = -1;

    // The body bytes; empty when either end is none or the end is not after the
    // beginning. Valid while the block lives.
    [[nodiscard]] std::string_view Body() const
    {
        if (BodyBegin == nullptr || BodyEnd == nullptr || BodyEnd <= BodyBegin)
            return {};
        return { BodyBegin, static_cast<std::size_t>(BodyEnd - BodyBegin) };
    }
};

class t_mimeparts {
public:
    // Splits the size bytes at block. Never fails; 0 bytes give an empty list.
    t_mimeparts(const char *block, std::size_t size);
    virtual ~t_mimeparts() = default;
    t_mimeparts(const t_mimeparts &) = delete;
    t_mimeparts &operator=(const t_mimeparts &) = delete;

    [[nodiscard]] int Count() const { return static_cast<int>(m_parts.size()); }
    // The part at a 0-based index, or nullptr outside 0 .. Count() - 1.
    [[nodiscard]] t_mimepart *Items(int index) const;
    // The part whose text is shown as the body: the first text/plain part with
    // a visible body, else the last text/plain part, else part 0 when it has no
    // Content-Type; nullptr when none of these exists.
    [[nodiscard]] t_mimepart *FindPlainTextPart() const;
    // The first text/html (or text/htm) part.
    [[nodiscard]] t_mimepart *FindHtmlPart() const;
    // True when the body holds a byte that is neither 0..13 nor a space.
    [[nodiscard]] static bool HasVisibleBody(const t_mimepart &part);

    // Multiparts nested deeper than this are cut as single parts: their body
    // is kept whole and not split further. Real mail nests a handful of
    // levels; the bound keeps hostile nesting from costing time and memory
    // proportional to depth times size.
    static constexpr int kMaxDepth = 100;

private:
    void Split(const char *begin, const char *end);

    std::vector<std::unique_ptr<t_mimepart>> m_parts;
};

// The unfolded, untrimmed value of the named field of the part's header, or
// the empty string when the field is absent.
[[nodiscard]] std::string GetHeaderValue(const t_mimepart &part, std::string_view name);
// With an empty parameter: the field's value up to its first ";". Otherwise
// the named parameter's value without its surrounding quotation marks, RFC
// 2231 pieces (name*0, name*1...) concatenated; the empty string when absent.
[[nodiscard]] std::string GetHeaderParameter(
    const t_mimepart &part, std::string_view field, std::string_view parameter);
// The media type of the part in lower case ("text/plain"), or empty.
[[nodiscard]] std::string GetContentType(const t_mimepart &part);

} // namespace quillet
