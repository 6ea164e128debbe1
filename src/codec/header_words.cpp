#include "codec/header_words.h"

#include "codec/charsets.h"
#include "codec/codec_internal.h"
#include "codec/transfer_encoding.h"
#include "text/text_helpers.h"

#include <cstring>

namespace quillet {

namespace {

    // Payload steps, run in this order.
    enum : unsigned {
        kUnderscores = 1, // "_" becomes a space (the Q encoding)
        kBase64 = 2,
        kHex = 4,
        kKoi8r = 8,
        kIso88595 = 16,
        kIso2022jp = 32,
        kUtf8 = 64,
        kUtf7 = 128,
        kToEnd = 256, // without a terminator the payload runs to the end
    };

    struct t_prefixrow {
        std::string_view prefix;
        unsigned steps;
    };

    // The recognised prefixes in the order they are tried; the "=" of an
    // encoded word is not part of them. The last three are RFC 2231
    // charset''value forms.
    constexpr t_prefixrow kRows[] = {
        { "?koi8-r?B?", kBase64 | kKoi8r },
        { "?koi8-r?Q?", kUnderscores | kHex | kKoi8r },
        { "?koi8-r?", kKoi8r },
        { "?koi8-u?B?", kBase64 | kKoi8r },
        { "?us-ascii?B?", kBase64 },
        { "?iso-8859-1?B?", kBase64 },
        { "?iso-8859-5?B?", kBase64 | kIso88595 },
        { "?iso-8859-1?Q?", kUnderscores | kHex },
        { "?iso-8859-5?Q?", kUnderscores | kHex | kIso88595 },
        { "?iso-2022-jp?B?", kBase64 | kIso2022jp },
        { "?iso-2022-jp?Q?", kUnderscores | kHex | kIso2022jp },
        { "?windows-1251?B?", kBase64 },
        { "?windows-1251?Q?", kUnderscores | kHex },
        { "?windows-1252?B?", kBase64 },
        { "?cp866?Q?", kHex },
        { "?cp1251?B?", kBase64 },
        { "?utf-8?B?", kBase64 | kUtf8 },
        { "?utf-8?Q?", kUnderscores | kHex | kUtf8 },
        { "?utf-7?B?", kBase64 | kUtf7 },
        { "?utf-7?Q?", kUnderscores | kHex | kUtf7 },
        { "utf-8''", kHex | kUtf8 | kToEnd },
        { "windows-1251''", kHex | kToEnd },
        { "koi8-r''", kHex | kKoi8r | kToEnd },
    };

    // Decodes a payload in place with the steps of its row; returns the
    // decoded length, never more than n. NUL bytes of the result become 0x01.
    std::size_t DecodePayload(unsigned steps, char *p, std::size_t n)
    {
        if (steps & kUnderscores)
            ReplaceByte(p, p + n, '_', ' ');
        if (steps & kBase64)
            n = Base64DecodeBlock(p, n);
        if (steps & kHex)
            n = HexEscapeDecode(p, n);
        if (steps & kKoi8r)
            n = ConvertKoi8r(p, n);
        if (steps & kIso88595)
            n = ConvertIso88595(p, n);
        if (steps & kIso2022jp)
            n = ConvertIso2022jp(p, n);
        if (steps & kUtf8)
            n = ConvertCodePage(kCodePageUtf8, p, n);
        if (steps & kUtf7)
            n = ConvertCodePage(kCodePageUtf7, p, n);
        ReplaceByte(p, p + n, '\0', '\x01');
        return n;
    }

    // A text without any recognised prefix: unlabelled KOI8-R, or stray
    // quoted-printable escapes.
    void DecodeUnlabelled(std::string &text)
    {
        if (LooksLikeKoi8r(text)) {
            ConvertKoi8r(text.data(), text.size());
        } else if (LooksLikeQuotedPrintable(text)) {
            ReplaceByte(text.data(), text.data() + text.size(), '_', ' ');
            text.resize(HexEscapeDecode(text.data(), text.size()));
        }
    }

} // namespace

namespace codec_internal {

    std::string DecodeHeaderWordsPlain(std::string_view text)
    {
        std::string work(text);
        work.push_back('\0');
        char *begin = work.data();
        char *end = begin + text.size();
        bool recognised = false;
        for (;;) {
            const t_prefixrow *row = nullptr;
            char *at = nullptr;
            for (const t_prefixrow &r : kRows) {
                if (const char *p = FindNoCase(begin, r.prefix, end)) {
                    row = &r;
                    at = begin + (p - begin);
                    break;
                }
            }
            if (row == nullptr)
                break;
            std::size_t prefixLength = row->prefix.size();
            if (at > begin && at[-1] == '=') {
                --at;
                ++prefixLength;
            }
            recognised = true;
            DeleteBytes(at, 0, prefixLength, end);

            // The terminator: the first "?=" before the line end, else the first "?".
            const std::size_t rest = static_cast<std::size_t>(end - at);
            const void *cr = std::memchr(at, '\r', rest);
            const std::size_t lineEnd =
                cr != nullptr ? static_cast<std::size_t>(static_cast<const char *>(cr) - at) : rest;
            std::size_t term = lineEnd;
            for (std::size_t i = 0; i + 1 < lineEnd; ++i) {
                if (at[i] == '?' && at[i + 1] == '=') {
                    term = i;
                    break;
                }
            }
            if (term == lineEnd) {
                const void *q = std::memchr(at, '?', lineEnd);
                if (q != nullptr)
                    term = static_cast<std::size_t>(static_cast<const char *>(q) - at);
            }
            if (term == lineEnd) {
                if (!(row->steps & kToEnd))
                    continue;
                term = rest;
            }

            const std::size_t decoded = DecodePayload(row->steps, at, term);
            // The word ends two bytes after the terminator starts; one space
            // that is followed by "=" (the next encoded word) goes with it.
            std::size_t wordEnd = term + 2;
            if (wordEnd + 2 <= rest && at[wordEnd] == ' ' && at[wordEnd + 1] == '=')
                ++wordEnd;
            DeleteBytes(at, static_cast<std::ptrdiff_t>(decoded), wordEnd - decoded, end);
        }
        work.resize(static_cast<std::size_t>(end - begin));
        if (!recognised)
            DecodeUnlabelled(work);
        return work;
    }

} // namespace codec_internal

std::string DecodeHeaderWords(std::string_view text)
{
    return codec_internal::DecodeHeaderWordsPlain(text);
}

} // namespace quillet
