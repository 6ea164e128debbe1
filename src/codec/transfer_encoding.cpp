#include "codec/transfer_encoding.h"

#include "codec/codec_internal.h"
#include "codec/transfer_encoding_plain.h"
#include "codec/transfer_encoding_vector.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet {

namespace {

    using namespace codec_internal;

    bool IsEscapeStart(char c)
    {
        return c == '=' || c == '%';
    }

    // The CR and LF bytes of s, 16 bytes at a time: a hint over an
    // attachment of hundreds of megabytes counts them at memory speed.
    std::size_t CountLineBreaks(std::string_view s)
    {
        std::size_t breaks = 0;
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= s.size()) {
            // Byte counters (a match is -1, subtracted), summed before any
            // of them can pass 255.
            __m128i counts = zero;
            for (int round = 0; round < 255 && i + 16 <= s.size(); ++round, i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.data() + i));
                counts = _mm_sub_epi8(
                    counts, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
            }
            const __m128i sums = _mm_sad_epu8(counts, zero);
            breaks += static_cast<std::size_t>(_mm_cvtsi128_si64(sums))
                + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        }
#endif
        for (; i < s.size(); ++i)
            breaks += static_cast<std::size_t>(s[i] == '\r' || s[i] == '\n');
        return breaks;
    }

    std::size_t HexEscapeDecodeVia(t_simdlevel simd, char *buf, std::size_t n, bool softBreaks)
    {
        switch (simd) {
        case t_simdlevel::Avx512:
            return HexEscapeDecodeAvx512(buf, n, softBreaks);
        case t_simdlevel::Avx2:
            return HexEscapeDecodeAvx2(buf, n, softBreaks);
        case t_simdlevel::Ssse3:
            return HexEscapeDecodeSsse3(buf, n, softBreaks);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return HexEscapeDecodeFrom(buf, n, 0, 0, softBreaks);
    }

    // Removes the line breaks of [src, src + n) to dst (dst <= src).
    std::size_t RemoveLineBreaksVia(t_simdlevel simd, char *dst, const char *src, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx512:
        case t_simdlevel::Avx2:
            return RemoveLineBreaksAvx2(dst, src, n);
        case t_simdlevel::Ssse3:
            return RemoveLineBreaksSsse3(dst, src, n);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (src[i] != '\r' && src[i] != '\n')
                dst[out++] = src[i];
        }
        return out;
    }

    // Decodes whole groups from src to dst (dst <= src), 3 bytes each.
    void DecodeGroupsVia(t_simdlevel simd, char *dst, const char *src, std::size_t groups)
    {
        simd = SimdLevelAtMost(simd, t_simdlevel::Avx2);
        std::size_t g = 0;
        if (simd == t_simdlevel::Avx2)
            g = Base64DecodeGroupsAvx2(dst, src, groups);
        else if (simd == t_simdlevel::Ssse3)
            g = Base64DecodeGroupsSsse3(dst, src, groups);
        for (; g < groups; ++g)
            DecodeGroup(reinterpret_cast<const unsigned char *>(src + 4 * g),
                reinterpret_cast<unsigned char *>(dst + 3 * g));
    }

    // The run of "=" at the very end of [buf, buf + n), line breaks skipped:
    // it shortens the result of a whole last group.
    std::size_t EqualsAtTheEnd(const char *buf, std::size_t n)
    {
        std::size_t equals = 0;
        for (std::size_t i = n; i-- > 0;) {
            if (buf[i] == '=')
                ++equals;
            else if (buf[i] != '\r' && buf[i] != '\n')
                break;
        }
        return equals;
    }

    // The end of a decoding whose bytes end at done and whose characters
    // still to decode lie in [in, kept): a short last group yields its whole
    // bytes; a whole one loses one byte for each "=" at the end. Returns the
    // decoded length.
    std::size_t Base64Finish(
        char *buf, std::size_t done, std::size_t in, std::size_t kept, std::size_t equals)
    {
        if (const std::size_t rest = kept - in; rest != 0) {
            unsigned char group[4] = { 0, 0, 0, 0 };
            unsigned char bytes[3];
            std::memcpy(group, buf + in, rest);
            DecodeGroup(group, bytes);
            std::memcpy(buf + done, bytes, rest - 1);
            return done + rest - 1;
        }
        return done > equals ? done - equals : 0;
    }

    // Base64DecodeAppend with AVX2: a piece at a time copied after the bytes
    // decoded so far, with the rest of a group (fewer than 4 characters)
    // before it, and decoded there. A piece that starts with a regular line
    // and no rest goes as Base64DecodeBuffer does (Base64DecodeLinesAvx2);
    // any other has its line breaks removed and its whole groups decoded in
    // place, which measured faster for lines of irregular width. A piece
    // ends at the end of its last line where that is near its end, so that
    // the next starts a line.
    void Base64DecodeAppendAvx2(std::string_view s, std::string &out, std::size_t piece)
    {
        const std::size_t start = out.size();
        std::size_t done = start;
        std::size_t rest = 0;
        for (std::size_t from = 0; from < s.size();) {
            std::size_t to = std::min(s.size(), from + piece);
            // Only the last 128 bytes are searched: a line longer than that
            // is not regular anyway.
            if (to < s.size()) {
                const std::size_t near = std::max(from, to - std::min<std::size_t>(to, 128));
                const std::size_t end = s.substr(near, to - near).rfind('\n');
                if (end != std::string_view::npos)
                    to = near + end + 1;
            }
            const std::size_t at = out.size();
            out.append(s.substr(from, to - from));
            from = to;
            char *buf = out.data() + done;
            if (rest == 0 && RegularLineWidth(buf, out.size() - done) != 0) {
                done += Base64DecodeLinesAvx2(buf, out.size() - done, rest);
            } else {
                const std::size_t kept =
                    rest + RemoveLineBreaksAvx2(out.data() + at, out.data() + at, out.size() - at);
                const std::size_t groups = kept / 4;
                DecodeGroupsVia(t_simdlevel::Avx2, buf, buf, groups);
                rest = kept - 4 * groups;
                std::memmove(buf + 3 * groups, buf + 4 * groups, rest);
                done += 3 * groups;
            }
            out.resize(done + rest);
        }
        out.resize(start
            + Base64Finish(out.data() + start, done - start, done - start, done - start + rest,
                EqualsAtTheEnd(s.data(), s.size())));
    }

} // namespace

namespace codec_internal {

    std::size_t Base64DecodeBlockWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        simd = SimdLevelAtMost(simd, t_simdlevel::Avx2);
        const std::size_t length = Base64DecodedLength(buf, n);
        std::size_t first = 0;
        if (simd == t_simdlevel::Avx2)
            first = Base64DecodeGroupsAvx2(buf, buf, n / 4);
        else if (simd == t_simdlevel::Ssse3)
            first = Base64DecodeGroupsSsse3(buf, buf, n / 4);
        return Base64DecodeTail(buf, n, first, length);
    }

    std::size_t Base64DecodeBufferWith(
        t_simdlevel simd, char *buf, std::size_t n, std::size_t piece)
    {
        simd = SimdLevelAtMost(simd, t_simdlevel::Avx2);
        piece = std::max<std::size_t>(piece, 1);
        // Counted before anything moves.
        const std::size_t equals = EqualsAtTheEnd(buf, n);
        // With AVX2 through stages in the cache (Base64DecodeLinesAvx2);
        // otherwise a piece at a time, while it is in the cache: its line
        // breaks removed to the end of the characters kept so far, then every
        // whole group decoded. The decoded bytes end at done, the characters still
        // to decode lie in [in, kept); done <= in <= kept <= from.
        std::size_t kept = 0;
        std::size_t in = 0;
        std::size_t done = 0;
        if (simd == t_simdlevel::Avx2) {
            std::size_t rest = 0;
            done = in = Base64DecodeLinesAvx2(buf, n, rest);
            kept = in + rest;
        } else {
            for (std::size_t from = 0; from < n;) {
                const std::size_t to = std::min(n, from + piece);
                kept += RemoveLineBreaksVia(simd, buf + kept, buf + from, to - from);
                from = to;
                const std::size_t groups = (kept - in) / 4;
                DecodeGroupsVia(simd, buf + done, buf + in, groups);
                in += 4 * groups;
                done += 3 * groups;
            }
        }
        return Base64Finish(buf, done, in, kept, equals);
    }

    std::size_t RemoveLineBreaksWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx512:
        case t_simdlevel::Avx2:
            return RemoveLineBreaksAvx2(buf, buf, n);
        case t_simdlevel::Ssse3:
            return RemoveLineBreaksSsse3(buf, buf, n);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return RemoveLineBreaksPlain(buf, n);
    }

    std::size_t HexEscapeDecodeWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeVia(simd, buf, n, false);
    }

    std::size_t QuotedPrintableDecodeWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeVia(simd, buf, n, true);
    }

    void QuotedPrintableDecodeAppendWith(
        t_simdlevel simd, std::string_view s, std::string &out, std::size_t piece)
    {
        piece = std::max<std::size_t>(piece, 3);
        std::size_t from = 0;
        while (from < s.size()) {
            std::size_t to = s.size();
            if (to - from > piece) {
                // The decoder looks two bytes ahead of an "=" or "%" only, so
                // a cut with neither among the two bytes before it splits no
                // escape or soft line break: the pieces decode as the whole.
                to = from + piece;
                while (to > from + 2 && (IsEscapeStart(s[to - 1]) || IsEscapeStart(s[to - 2])))
                    --to;
                if (to <= from + 2)
                    to = s.size();
            }
            const std::size_t at = out.size();
            out.append(s.substr(from, to - from));
            out.resize(at + HexEscapeDecodeVia(simd, out.data() + at, to - from, true));
            from = to;
        }
    }

    void Base64DecodeAppendWith(
        t_simdlevel simd, std::string_view s, std::string &out, std::size_t piece)
    {
        piece = std::max<std::size_t>(piece, 1);
        simd = SimdLevelAtMost(simd, t_simdlevel::Avx2);
        if (simd == t_simdlevel::Avx2) {
            Base64DecodeAppendAvx2(s, out, piece);
            return;
        }
        const std::size_t start = out.size();
        // out holds the decoded bytes up to done, then characters of whole
        // groups still to decode; count is every character kept so far.
        std::size_t done = start;
        std::size_t count = 0;
        for (std::size_t from = 0; from < s.size();) {
            const std::size_t to = std::min(s.size(), from + piece);
            const std::size_t at = out.size();
            out.append(s.substr(from, to - from));
            const std::size_t kept = RemoveLineBreaksWith(simd, out.data() + at, to - from);
            out.resize(at + kept);
            count += kept;
            from = to;
            if (from == s.size())
                break;
            // Whole groups, none ending in "=": those decode to 3 bytes each
            // wherever the block ends.
            std::size_t groups = (out.size() - done) / 4 * 4;
            while (groups > 0 && out[done + groups - 1] == '=')
                groups -= 4;
            if (groups == 0)
                continue;
            const std::size_t bytes = Base64DecodeBlockWith(simd, out.data() + done, groups);
            const std::size_t rest = out.size() - done - groups;
            std::memmove(out.data() + done + bytes, out.data() + done + groups, rest);
            done += bytes;
            out.resize(done + rest);
        }
        const std::size_t last = Base64DecodeBlockWith(simd, out.data() + done, out.size() - done);
        // The length the whole text decodes to: a run of "=" at its very end
        // may take off more bytes than the last block holds.
        const std::size_t equals = EqualsAtTheEnd(s.data(), s.size());
        const std::size_t groups = (count + 3) / 4;
        const std::size_t missing = 4 * groups != count ? 4 * groups - count : equals;
        const std::size_t whole = 3 * groups > missing ? 3 * groups - missing : 0;
        out.resize(std::min(done + last, start + whole));
    }

} // namespace codec_internal

std::size_t Base64DecodeBlock(char *buf, std::size_t n)
{
    return codec_internal::Base64DecodeBlockWith(BestSimdLevel(), buf, n);
}

std::size_t Base64DecodeBuffer(char *buf, std::size_t n)
{
    return codec_internal::Base64DecodeBufferWith(
        BestSimdLevel(), buf, n, codec_internal::kDecodePiece);
}

std::string Base64Decode(std::string_view s)
{
    std::string out(s);
    out.resize(Base64DecodeBuffer(out.data(), out.size()));
    return out;
}

std::size_t HexEscapeDecode(char *buf, std::size_t n)
{
    return codec_internal::HexEscapeDecodeWith(BestSimdLevel(), buf, n);
}

std::string HexEscapeDecode(std::string_view s)
{
    std::string out(s);
    out.resize(HexEscapeDecode(out.data(), out.size()));
    return out;
}

std::size_t QuotedPrintableDecodeBuffer(char *buf, std::size_t n)
{
    return codec_internal::QuotedPrintableDecodeWith(BestSimdLevel(), buf, n);
}

std::string QuotedPrintableDecode(std::string_view s)
{
    std::string out(s);
    out.resize(QuotedPrintableDecodeBuffer(out.data(), out.size()));
    return out;
}

void QuotedPrintableDecodeAppend(std::string_view s, std::string &out)
{
    codec_internal::QuotedPrintableDecodeAppendWith(
        BestSimdLevel(), s, out, codec_internal::kDecodePiece);
}

void Base64DecodeAppend(std::string_view s, std::string &out)
{
    codec_internal::Base64DecodeAppendWith(BestSimdLevel(), s, out, codec_internal::kDecodePiece);
}

std::size_t Base64DecodedSize(std::string_view s)
{
    // Line breaks are removed before decoding; every other byte counts.
    const std::size_t count = s.size() - CountLineBreaks(s);
    const std::size_t groups = (count + 3) / 4;
    std::size_t missing = 4 * groups - count;
    if (missing == 0) {
        for (std::size_t i = s.size(); i-- > 0 && missing < count;) {
            if (s[i] == '=')
                ++missing;
            else if (s[i] != '\r' && s[i] != '\n')
                break;
        }
    }
    return 3 * groups > missing ? 3 * groups - missing : 0;
}

std::size_t QuotedPrintableDecodedSize(std::string_view s)
{
    // Every "=" or "%" is looked at on its own: the two bytes an escape or a
    // soft line break takes after it are never "=" or "%", so none of them
    // lies inside another. An escape takes 2 bytes off, a soft line break 3;
    // the pieces of the decoder cut through neither.
    const std::size_t n = s.size();
    std::size_t size = n;
    const auto take = [&](std::size_t i) {
        // The table's values are digit values or -1, meant as signed numbers.
        const int hi = kHex[U(s[i + 1])]; // NOLINT(bugprone-signed-char-misuse)
        const int lo = kHex[U(s[i + 2])]; // NOLINT(bugprone-signed-char-misuse)
        if (hi >= 0 && lo >= 0)
            size -= 2;
        else if (s[i] == '=' && s[i + 1] == '\r' && s[i + 2] == '\n')
            size -= 3;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // 16 bytes at a time, to the starts among them.
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i percent = _mm_set1_epi8('%');
    for (; i + 18 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.data() + i));
        auto starts = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, percent))));
        for (; starts != 0; starts &= starts - 1)
            take(i + static_cast<std::size_t>(__builtin_ctz(starts)));
    }
#endif
    for (; i + 2 < n; ++i)
        if (IsEscapeStart(s[i]))
            take(i);
    return size;
}

bool LooksLikeQuotedPrintable(const char *buf, std::size_t n)
{
    for (std::size_t p = 0; p + 2 < n; ++p) {
        if (buf[p] == '=' && kHex[U(buf[p + 1])] >= 0 && kHex[U(buf[p + 2])] >= 0)
            return true;
    }
    return false;
}

} // namespace quillet
