// The vector paths of the Russian character-set conversions (x86-64). They
// give the same bytes as the plain rule of charsets_plain.h.
//
// Speed notes, referred to by number at the loops:
// 1. A block of 32 ASCII bytes (no high bit set) is left alone; only a block
//    with a byte from 0x80 on is looked up, through eight 16-byte shuffles of
//    the table.
// 2. UTF-8: ASCII and two-byte Cyrillic sequences are converted 16 bytes at
//    a time; any other sequence goes through the plain step, which is rare
//    in Russian mail.
// 3. UTF-8 with AVX2: the blocks are read 32 bytes apart whatever they hold,
//    so that the next load never waits for the last block's result; a lead
//    byte at the end of a block (about every other block of Cyrillic text)
//    is matched with its continuation through the block before.
// 4. The constants of the 32-byte UTF-8 step are hidden from the compiler
//    once made: knowing their values, it built each of them again inside
//    the loop (two instructions apiece), which cost more than the
//    conversion itself.
// 5. UTF-8 with AVX-512: the masks of lead bytes and of the bytes after them
//    are 64-bit numbers, so a lead byte at the end of a block reaches the
//    next one as a bit, with no vector of the block before; one 128-byte
//    table lookup (vpermi2b) maps every continuation byte of U+0400-U+047F,
//    and one byte compress drops the lead bytes.
// 6. The table lookups with AVX-512 VBMI take two instructions for 64 bytes
//    where AVX2 takes seventeen for 32: eight shuffles, eight steps of the
//    index and the XORs between them.

#include "codec/charsets_vector.h"

#include "codec/charsets_plain.h"
#include "codec/simd_util.h"

#include <cstdint>

namespace quillet::codec_internal {

// A 128-entry table for the bytes 0x80-0xFF, looked up 32 bytes at a time
// (speed note 1). Each row k holds, by the low nibble, the difference (XOR)
// between the table and the bytes themselves in row k, XORed with that of
// row k - 1. With w = v - 0x80, a byte of the row h gets the rows 0 to h from
// pshufb (w - 16 k has its top bit clear for k <= h), the rows above it
// nothing (w - 16 k saturates below zero, and pshufb gives 0 for an index
// with the top bit set), so their XOR is the difference of row h alone; an
// ASCII byte (w below zero) gets nothing from any row. Eight shuffles and no
// compare or blend, all rows held in registers.
struct t_bytetable {
    __m256i rows[8];
};

__attribute__((target("avx2"))) t_bytetable LoadByteTable(
    const std::array<unsigned char, 128> &table)
{
    alignas(16) unsigned char rows[8][16];
    unsigned char before[16] = {};
    for (unsigned k = 0; k < 8; ++k) {
        for (unsigned low = 0; low < 16; ++low) {
            const unsigned b = 16 * k + low;
            const auto difference = static_cast<unsigned char>(table[b] ^ (0x80 + b));
            rows[k][low] = static_cast<unsigned char>(difference ^ before[low]);
            before[low] = difference;
        }
    }
    t_bytetable t {};
    for (unsigned k = 0; k < 8; ++k)
        t.rows[k] =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(rows[k])));
    return t;
}

__attribute__((target("avx2"), always_inline)) inline __m256i LookUpHigh(
    const t_bytetable &t, __m256i v)
{
    const __m256i sixteen = _mm256_set1_epi8(16);
    __m256i w = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
    __m256i difference = _mm256_shuffle_epi8(t.rows[0], w);
#pragma GCC unroll 8
    for (unsigned k = 1; k < 8; ++k) {
        w = _mm256_subs_epi8(w, sixteen);
        difference = _mm256_xor_si256(difference, _mm256_shuffle_epi8(t.rows[k], w));
    }
    return _mm256_xor_si256(v, difference);
}

__attribute__((target("avx2"))) std::size_t ConvertKoi8rAvx2(char *buf, std::size_t n)
{
    const t_bytetable t = LoadByteTable(kKoi8r);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto *p = reinterpret_cast<__m256i *>(buf + i);
        const __m256i v = _mm256_loadu_si256(p);
        if (_mm256_movemask_epi8(v) != 0)
            _mm256_storeu_si256(p, LookUpHigh(t, v));
    }
    return i + ConvertKoi8rPlain(buf + i, n - i);
}

__attribute__((target("avx2"))) std::size_t ConvertIso88595Avx2(char *buf, std::size_t n)
{
    const t_bytetable t = LoadByteTable(kIso88595);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i question = _mm256_set1_epi8('?');
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto *p = reinterpret_cast<__m256i *>(buf + i);
        const __m256i v = _mm256_loadu_si256(p);
        if (_mm256_movemask_epi8(v) == 0 && _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)) == 0)
            continue;
        const __m256i r = LookUpHigh(t, v);
        _mm256_storeu_si256(p, _mm256_blendv_epi8(r, question, _mm256_cmpeq_epi8(r, zero)));
    }
    return i + ConvertIso88595Plain(buf + i, n - i);
}

// With AVX-512 VBMI the 128-entry table is two registers, and one vpermi2b
// looks 64 bytes up in it: the low seven bits of each byte index the table
// (bit 6 picks the register). Merge-masked by the bytes from 0x80, it leaves
// ASCII as it was (speed note 6).
struct t_bytetable512 {
    __m512i low; // the entries of 0x80-0xBF
    __m512i high; // of 0xC0-0xFF
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) t_bytetable512 LoadByteTable512(
    const std::array<unsigned char, 128> &table)
{
    return { _mm512_loadu_si512(table.data()), _mm512_loadu_si512(table.data() + 64) };
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i LookUpHigh512(
    const t_bytetable512 &t, __m512i v, __mmask64 high)
{
    return _mm512_mask2_permutex2var_epi8(t.low, v, high, t.high);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t ConvertKoi8rAvx512(
    char *buf, std::size_t n)
{
    const t_bytetable512 t = LoadByteTable512(kKoi8r);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        char *p = buf + i;
        const __m512i v = _mm512_loadu_si512(p);
        const __mmask64 high = _mm512_movepi8_mask(v);
        if (high != 0)
            _mm512_storeu_si512(p, LookUpHigh512(t, v, high));
    }
    return i + ConvertKoi8rPlain(buf + i, n - i);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t ConvertIso88595Avx512(
    char *buf, std::size_t n)
{
    const t_bytetable512 t = LoadByteTable512(kIso88595);
    const __m512i question = _mm512_set1_epi8('?');
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        char *p = buf + i;
        const __m512i v = _mm512_loadu_si512(p);
        const __mmask64 high = _mm512_movepi8_mask(v);
        // A NUL, and a byte the table has no letter for, become "?".
        if (high == 0 && _mm512_testn_epi8_mask(v, v) == 0)
            continue;
        const __m512i r = LookUpHigh512(t, v, high);
        _mm512_storeu_si512(p, _mm512_mask_mov_epi8(r, _mm512_testn_epi8_mask(r, r), question));
    }
    return i + ConvertIso88595Plain(buf + i, n - i);
}

// UTF-8 16 bytes at a time when they hold only ASCII and the letters
// U+0410-U+044F (D0 90-BF, D1 80-8F), which map to C0-FF in order: the
// lead bytes are dropped and each continuation byte gets its offset.
// Anything else goes through the plain step up to the next block.
#define QUILLET_DEFINE_CONVERT_RUSSIAN(name, isa, pack)                                            \
    __attribute__((target(isa), always_inline)) inline bool name(                                  \
        char *buf, std::size_t &i, std::size_t &out)                                               \
    {                                                                                              \
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));             \
        const __m128i isD0 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD0)));            \
        const __m128i isD1 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD1)));            \
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));                             \
        const auto lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isD0, isD1)));      \
        /* A lead byte in the last position waits for the next block. */                           \
        const unsigned used = (lead & 0x8000) ? 0x7FFF : 0xFFFF;                                   \
        const unsigned cont = (lead << 1) & 0xFFFF;                                                \
        if ((high & used) != ((lead | cont) & used) || (lead & cont) != 0)                         \
            return false;                                                                          \
        const __m128i afterD0 = _mm_slli_si128(isD0, 1);                                           \
        const __m128i afterD1 = _mm_slli_si128(isD1, 1);                                           \
        /* After D0 the byte must be 90-BF, after D1 80-8F (compared as signed: */                 \
        /* 0x80 is -128, 0x8F -113, 0x90 -112, 0xBF -65, ASCII above them all). */                 \
        const __m128i outsideD0 =                                                                  \
            _mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0x90)), v),                \
                _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0xBF))));                        \
        const __m128i outsideD1 = _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0x8F)));       \
        const __m128i bad =                                                                        \
            _mm_or_si128(_mm_and_si128(afterD0, outsideD0), _mm_and_si128(afterD1, outsideD1));    \
        if ((static_cast<unsigned>(_mm_movemask_epi8(bad)) & used) != 0)                           \
            return false;                                                                          \
        const __m128i offset = _mm_or_si128(_mm_and_si128(afterD0, _mm_set1_epi8(0x30)),           \
            _mm_and_si128(afterD1, _mm_set1_epi8(0x70)));                                          \
        const __m128i mapped = _mm_add_epi8(v, offset);                                            \
        if (used == 0xFFFF) {                                                                      \
            out += codec_internal::pack(buf + out, mapped, ~lead);                                 \
            i += 16;                                                                               \
        } else {                                                                                   \
            /* The packing may write over the held-back lead byte; at most 15 */                   \
            /* bytes are output, so putting it back loses nothing. */                              \
            const char held = buf[i + 15];                                                         \
            out += codec_internal::pack(buf + out, mapped, ~lead & used);                          \
            buf[i + 15] = held;                                                                    \
            i += 15;                                                                               \
        }                                                                                          \
        return true;                                                                               \
    }

QUILLET_DEFINE_CONVERT_RUSSIAN(ConvertRussian16Ssse3, "ssse3,popcnt", PackBytesSsse3)
QUILLET_DEFINE_CONVERT_RUSSIAN(ConvertRussian16Avx2, "avx2,popcnt", PackBytesAvx2)
#undef QUILLET_DEFINE_CONVERT_RUSSIAN

// One block of 16 bytes the narrow way, for the wider paths: the 16-byte step
// where it takes the block, else the plain step up to the block's end.
__attribute__((target("avx2,popcnt"), always_inline)) inline void ConvertUtf8Block16Avx2(
    char *buf, std::size_t n, std::size_t &i, std::size_t &out)
{
    if (ConvertRussian16Avx2(buf, i, out))
        return;
    const std::size_t stop = i + 16;
    while (i < stop)
        ConvertUtf8Step(buf, n, i, out);
}

// What the wider paths leave at the end: blocks of 16 bytes, then the plain
// step. Returns the length.
__attribute__((target("avx2,popcnt"), always_inline)) inline std::size_t ConvertUtf8RestAvx2(
    char *buf, std::size_t n, std::size_t i, std::size_t out)
{
    while (i + 16 <= n)
        ConvertUtf8Block16Avx2(buf, n, i, out);
    while (i < n)
        ConvertUtf8Step(buf, n, i, out);
    return out;
}

__attribute__((target("ssse3,popcnt"))) std::size_t ConvertUtf8Ssse3(char *buf, std::size_t n)
{
    std::size_t i = 0;
    std::size_t out = 0;
    // Speed note 2.
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));
        if (_mm_movemask_epi8(v) == 0) {
            if (out != i)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(buf + out), v);
            i += 16;
            out += 16;
            continue;
        }
        if (ConvertRussian16Ssse3(buf, i, out))
            continue;
        const std::size_t stop = i + 16;
        while (i < stop)
            ConvertUtf8Step(buf, n, i, out);
    }
    while (i < n)
        ConvertUtf8Step(buf, n, i, out);
    return out;
}

// Windows-1251 of U+0400-U+047F, as the plain path maps them: indexed by the
// continuation byte's low 6 bits, plus 64 after D1. The AVX2 path looks up
// its edges, U+0400-U+040F (after D0 80-8F) and U+0450-U+045F (after D1
// 90-9F), 16 bytes at a time.
struct t_cyrillictable {
    alignas(64) unsigned char bytes[128];
};

const t_cyrillictable &CyrillicTable()
{
    static const t_cyrillictable table = [] {
        t_cyrillictable t {};
        for (unsigned k = 0; k < 128; ++k)
            t.bytes[k] = static_cast<unsigned char>(UnicodeToCp1251BestFit(0x0400 + k));
        return t;
    }();
    return table;
}

// The constants of ConvertRussian32, made once per call.
struct t_russian32 {
    __m256i leadBits; // 0xFE: D0 and D1 alike
    __m256i d0;
    __m256i d1;
    __m256i x20;
    __m256i xc0;
    __m256i x30;
    __m256i x90;
    __m256i edgeLow;
    __m256i edgeHigh;
};

// 32 bytes of ASCII and two-byte sequences D0 80-BF, D1 80-9F (all of
// U+0400-U+045F) at once; before is the block converted just before (zero
// when there was none), whose last byte may be a lead byte that this
// block's first byte continues. A lead byte at the end is dropped like the
// others, its continuation checked with the next block (speed note 3).
// False, with nothing done, when the block holds anything else.
__attribute__((target("avx2,popcnt"), always_inline)) inline bool ConvertRussian32(char *buf,
    std::size_t i, std::size_t &out, bool &waiting, __m256i v, __m256i before, const t_russian32 &k)
{
    // prev holds for each position the byte before it.
    const __m256i prev = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 15);
    const __m256i isLead = _mm256_cmpeq_epi8(_mm256_and_si256(v, k.leadBits), k.d0);
    const __m256i afterLead = _mm256_cmpeq_epi8(_mm256_and_si256(prev, k.leadBits), k.d0);
    const __m256i afterD1 = _mm256_cmpeq_epi8(prev, k.d1);
    // The bytes from 0x80 must be exactly the lead bytes and those after
    // them (the sign bit of v XOR that mask), and a byte after D0 must be
    // 80-BF, after D1 80-9F: moved up by 0x20 after D1, both ranges lie
    // below 0xC0 as signed bytes (0x80 is -128, 0xBF -65), and no other
    // byte does.
    const __m256i up = _mm256_and_si256(afterD1, k.x20);
    const __m256i raised = _mm256_add_epi8(v, up);
    const __m256i inRange = _mm256_cmpgt_epi8(k.xc0, raised);
    const __m256i wrong = _mm256_or_si256(_mm256_xor_si256(v, _mm256_or_si256(isLead, afterLead)),
        _mm256_andnot_si256(inRange, afterLead));
    if (_mm256_movemask_epi8(wrong) != 0)
        return false;
    // After D0: 90-BF are U+0410-U+043F (C0-EF, + 0x30), 80-8F the edge
    // table. After D1: 80-8F are U+0440-U+044F (F0-FF, + 0x70: the 0x20 of
    // raised, 0x30 and 0x20 again), 90-9F the edge table. The XOR with 0xC0
    // clears bit 7, so that pshufb looks the low nibble up instead of
    // giving 0.
    const __m256i letter =
        _mm256_add_epi8(raised, _mm256_add_epi8(_mm256_and_si256(afterLead, k.x30), up));
    const __m256i below90 = _mm256_cmpgt_epi8(k.x90, v);
    const __m256i isEdge = _mm256_and_si256(afterLead, _mm256_xor_si256(below90, afterD1));
    const __m256i index = _mm256_xor_si256(v, k.xc0);
    const __m256i edge = _mm256_blendv_epi8(
        _mm256_shuffle_epi8(k.edgeLow, index), _mm256_shuffle_epi8(k.edgeHigh, index), afterD1);
    const __m256i mapped = _mm256_blendv_epi8(letter, edge, isEdge);
    const auto lead = static_cast<unsigned>(_mm256_movemask_epi8(isLead));
    const unsigned keep = ~lead;
    // The packing writes up to 32 bytes from out. Only while out is that
    // close to i can it reach a lead byte at the end, which a later
    // fallback may still read; it is then put back (at most 31 bytes came
    // out, so that loses nothing).
    if (out + 32 > i + 31) {
        const char held = buf[i + 31];
        out += PackBytes32Avx2(buf + out, mapped, keep);
        buf[i + 31] = held;
    } else {
        out += PackBytes32Avx2(buf + out, mapped, keep);
    }
    waiting = (lead >> 31) != 0;
    return true;
}

__attribute__((target("avx2,popcnt"))) std::size_t ConvertUtf8Avx2(char *buf, std::size_t n)
{
    const t_cyrillictable &table = CyrillicTable();
    t_russian32 k { _mm256_set1_epi8(static_cast<char>(0xFE)),
        _mm256_set1_epi8(static_cast<char>(0xD0)), _mm256_set1_epi8(static_cast<char>(0xD1)),
        _mm256_set1_epi8(0x20), _mm256_set1_epi8(static_cast<char>(0xC0)), _mm256_set1_epi8(0x30),
        _mm256_set1_epi8(static_cast<char>(0x90)),
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(table.bytes))),
        _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i *>(table.bytes + 0x50))) };
    // Values the compiler no longer knows, so that it keeps them instead of
    // building each again inside the loop (speed note 4).
    asm(""
        : "+x"(k.leadBits), "+x"(k.d0), "+x"(k.d1), "+x"(k.x20), "+x"(k.xc0), "+x"(k.x30),
        "+x"(k.x90));
    const __m256i none = _mm256_setzero_si256();
    std::size_t i = 0;
    // Leading ASCII stays where it is.
    while (i + 32 <= n
        && _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i)))
            == 0)
        i += 32;
    std::size_t out = i;
    // The block converted last, and whether it ended in a lead byte that
    // waits for its continuation.
    __m256i before = none;
    bool waiting = false;
    while (i + 32 <= n) {
        // The blocks of ASCII and Cyrillic, in a loop without calls, so that
        // the constants stay in registers; it ends at a block of anything
        // else.
        bool other = false;
        for (; i + 32 <= n; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
            if (_mm256_movemask_epi8(v) == 0 && !waiting) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), v);
                out += 32;
            } else if (!ConvertRussian32(buf, i, out, waiting, v, before, k)) {
                other = true;
                break;
            }
            before = v;
        }
        if (!other)
            break;
        // The waiting lead byte goes through the plain step with the rest.
        if (waiting)
            --i;
        waiting = false;
        before = none;
        ConvertUtf8Block16Avx2(buf, n, i, out);
    }
    if (waiting)
        --i;
    return ConvertUtf8RestAvx2(buf, n, i, out);
}

// UTF-8 with AVX-512, 64 bytes a step (speed note 5): a block of ASCII and
// two-byte sequences D0 80-BF, D1 80-BF (U+0400-U+047F) is converted at
// once. A block with anything else goes through the 16-byte step and the
// plain step, as with AVX2.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt"))) std::size_t
ConvertUtf8Avx512(char *buf, std::size_t n)
{
    const t_cyrillictable &table = CyrillicTable();
    __m512i tableLow = _mm512_load_si512(table.bytes);
    __m512i tableHigh = _mm512_load_si512(table.bytes + 64);
    __m512i d0 = _mm512_set1_epi8(static_cast<char>(0xD0));
    __m512i d1 = _mm512_set1_epi8(static_cast<char>(0xD1));
    __m512i c0 = _mm512_set1_epi8(static_cast<char>(0xC0));
    __m512i x40 = _mm512_set1_epi8(0x40);
    // Speed note 4.
    asm("" : "+v"(tableLow), "+v"(tableHigh), "+v"(d0), "+v"(d1), "+v"(c0), "+v"(x40));
    std::size_t i = 0;
    // Leading ASCII stays where it is. It is read in aligned blocks after the
    // first: a 64-byte load across two cache lines costs more.
    if (n >= 64 && _mm512_movepi8_mask(_mm512_loadu_si512(buf)) == 0) {
        i = 64 - (reinterpret_cast<std::uintptr_t>(buf) & 63);
        while (i + 64 <= n && _mm512_movepi8_mask(_mm512_load_si512(buf + i)) == 0)
            i += 64;
    }
    std::size_t out = i;
    // The lead byte at the end of the block before, waiting for this
    // block's first byte (bit 0 of each).
    std::uint64_t waitingLead = 0;
    std::uint64_t waitingD1 = 0;
    while (i + 64 <= n) {
        const __m512i v = _mm512_loadu_si512(buf + i);
        const std::uint64_t high = _mm512_movepi8_mask(v);
        const std::uint64_t isD1 = _mm512_cmpeq_epi8_mask(v, d1);
        const std::uint64_t lead = _mm512_cmpeq_epi8_mask(v, d0) | isD1;
        // 80-BF: below C0 as signed bytes.
        const std::uint64_t continuation = _mm512_cmplt_epi8_mask(v, c0);
        const std::uint64_t afterLead = (lead << 1) | waitingLead;
        const std::uint64_t afterD1 = (isD1 << 1) | waitingD1;
        // The bytes from 0x80 must be exactly the lead bytes and those
        // after them, and those after them continuation bytes.
        if (((high ^ (lead | afterLead)) | (afterLead & ~continuation)) != 0) {
            // The waiting lead byte goes through the plain step with the rest.
            i -= static_cast<std::size_t>(waitingLead);
            waitingLead = 0;
            waitingD1 = 0;
            ConvertUtf8Block16Avx2(buf, n, i, out);
            continue;
        }
        // Each continuation byte looked up by its low 6 bits, plus 64 after
        // D1 (the lookup takes the low 7 bits of the index); the others kept.
        const __m512i index = _mm512_mask_add_epi8(v, afterD1, v, x40);
        const __m512i mapped =
            _mm512_mask2_permutex2var_epi8(tableLow, index, afterLead, tableHigh);
        const __m512i packed = _mm512_maskz_compress_epi8(~lead, mapped);
        // The store writes up to 64 bytes from out. Only while out is that
        // close to i can it reach a lead byte at the end, which a later
        // fallback may still read; it is then put back (at most 63 bytes
        // came out, so that loses nothing).
        if (out + 64 > i + 63) {
            const char held = buf[i + 63];
            _mm512_storeu_si512(buf + out, packed);
            buf[i + 63] = held;
        } else {
            _mm512_storeu_si512(buf + out, packed);
        }
        out += static_cast<std::size_t>(__builtin_popcountll(~lead));
        waitingLead = lead >> 63;
        waitingD1 = isD1 >> 63;
        i += 64;
    }
    i -= static_cast<std::size_t>(waitingLead);
    return ConvertUtf8RestAvx2(buf, n, i, out);
}

} // namespace quillet::codec_internal
