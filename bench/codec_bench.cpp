// Throughput of the codec on inputs of 32 MB and more, each beside a memcpy
// of the same bytes: every iteration first restores the input with a timed
// memcpy, then decodes it in place. "x_memcpy" is the decoder's speed divided
// by that memcpy's speed.

#include "codec/charsets.h"
#include "codec/header_words.h"
#include "codec/transfer_encoding.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quillet {
namespace {

    // Builds synthetic mail text, encodes it where a decoder needs that, and times the codec's
    // functions on it through one shared loop, RunInPlace. Each benchmark keeps its input in a
    // function-local static, so it is built on the first call and reused when the library calls
    // again to settle the iteration count. The generators have fixed seeds, so benchmarks that
    // pass the same arguments measure the same bytes. RunInPlace hands the decoder a scratch copy
    // it may overwrite and reports the time by SetIterationTime, which counts because the
    // registrations at the end ask for manual time.
    constexpr std::size_t kSize = 32u << 20;

    // Prose draws an index from 0 to 29 for either word list, so both must keep at least 30
    // entries.
    const char *const kEnglish[] = {
        "the",
        "message",
        "viewer",
        "shows",
        "a",
        "letter",
        "with",
        "its",
        "subject",
        "and",
        "sender",
        "of",
        "mail",
        "attachment",
        "window",
        "text",
        "is",
        "in",
        "to",
        "from",
        "picture",
        "print",
        "zoom",
        "select",
        "copy",
        "address",
        "reply",
        "date",
        "body",
        "part",
    };

    // These must reach the compiler as UTF-8, since the prose is later converted as UTF-8. A
    // Cyrillic letter takes two bytes, so the longest words here, of 11 letters, take 22.
    const char *const kRussian[] = {
        "письмо",
        "сообщение",
        "окно",
        "вложение",
        "тема",
        "отправитель",
        "дата",
        "текст",
        "и",
        "в",
        "на",
        "русский",
        "язык",
        "почта",
        "картинка",
        "печать",
        "адрес",
        "ответ",
        "часть",
        "просмотр",
        "съешь",
        "же",
        "этих",
        "мягких",
        "французских",
        "булок",
        "выпей",
        "чаю",
        "ёлка",
        "подъезд",
    };

    // Prose of about `size` bytes: words separated by spaces, sentences by
    // ". ", paragraphs by CR LF. russianShare is the share of Russian words.
    std::string Prose(std::size_t size, int russianPercent, unsigned seed)
    {
        std::mt19937 rng(seed);
        // Draws 0 to 99, so a russianPercent of 0 gives no Russian word and 100 gives no English
        // one.
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> word(0, 29);
        std::string s;
        // The loop ends at most 24 bytes past size: a 22-byte word and a 3-byte separator added at
        // size - 1. The spare 64 bytes cover that.
        s.reserve(size + 64);
        while (s.size() < size) {
            s += percent(rng) < russianPercent ? kRussian[word(rng)] : kEnglish[word(rng)];
            const int p = percent(rng);
            s += p < 8 ? ". " : p < 10 ? ",\r\n" : " ";
        }
        // Cuts the overshoot at a byte, not a letter, so the text can end in half of a two-byte
        // Cyrillic letter.
        s.resize(size);
        return s;
    }

    // Encodes pseudo-random bytes in groups of three. One or two bytes left over are dropped, so
    // there is no "=" padding. For kSize * 3 / 4, which is 25,165,824 bytes, none are left over
    // and the result is 33,554,432 characters plus line breaks.
    std::string Base64Lines(std::size_t plainSize)
    {
        constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::mt19937 rng(7);
        std::string plain(plainSize, '\0');
        for (char &c : plain)
            c = static_cast<char>(rng());
        std::string out;
        out.reserve(plainSize * 4 / 3 + plainSize / 38 + 8);
        std::size_t column = 0;
        for (std::size_t i = 0; i + 3 <= plain.size(); i += 3) {
            // Packs three bytes into 24 bits, then reads them as four 6-bit indexes. The bytes 4D
            // 61 6E give 19, 22, 5 and 46, which is "TWFu".
            const unsigned v = (static_cast<unsigned char>(plain[i]) << 16)
                | (static_cast<unsigned char>(plain[i + 1]) << 8)
                | static_cast<unsigned char>(plain[i + 2]);
            out += alphabet[(v >> 18) & 63];
            out += alphabet[(v >> 12) & 63];
            out += alphabet[(v >> 6) & 63];
            out += alphabet[v & 63];
            column += 4;
            // Column grows by 4 and 76 is a multiple of 4, so equality cannot be stepped over: the
            // break comes after 19 groups.
            if (column == 76) {
                out += "\r\n";
                column = 0;
            }
        }
        return out;
    }

    // Quoted-printable of the text: bytes from 0x80, "=" and "%" as escapes,
    // lines of at most 76 columns closed by soft line breaks.
    std::string QuotedPrintable(const std::string &text, std::size_t size)
    {
        static const char hex[] = "0123456789ABCDEF";
        std::string out;
        out.reserve(size + 128);
        std::size_t column = 0;
        // Starts the text again whenever it runs out, so 1 MB of prose fills 32 MB. The text must
        // not be empty, as the index is taken modulo its length.
        for (std::size_t i = 0; out.size() < size; i = (i + 1) % text.size()) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b == '\r' || b == '\n') {
                out += static_cast<char>(b);
                column = 0;
                continue;
            }
            const bool escape = b >= 0x80 || b == '=' || b == '%';
            // Column 76 is kept for the "=" of a soft break. An escape at column 72 ends at 75 and
            // fits; at 73 it moves to the next line. Testing before writing also keeps the three
            // characters of an escape on one line.
            if (column + (escape ? 3 : 1) > 75) {
                out += "=\r\n";
                column = 0;
            }
            if (escape) {
                out += '=';
                out += hex[b >> 4];
                out += hex[b & 15];
                column += 3;
            } else {
                out += static_cast<char>(b);
                ++column;
            }
        }
        return out;
    }

    std::string Koi8rProse(std::size_t size)
    {
        // Windows-1251 prose turned into KOI8-R with the inverse of the table.
        std::string inverse(256, '\0');
        // Runs each byte value through the decoder and files it under the result. If C1 decodes to
        // E0, inverse[E0] becomes C1. Results that no byte gives keep the zero.
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            inverse[static_cast<unsigned char>(ConvertKoi8r(one)[0])] = static_cast<char>(b);
        }
        // Asks for twice the size because two-byte letters shrink to one byte each in the code
        // page; the resize then trims the surplus.
        std::string s = ConvertCodePage(kCodePageUtf8, Prose(size * 2, 100, 5));
        s.resize(size);
        for (char &c : s)
            c = inverse[static_cast<unsigned char>(c)];
        return s;
    }

    std::string MostlyAsciiProse(std::size_t size)
    {
        // The step of 331 is odd, so positions alternate in parity: 97 gets the accented letter,
        // 428 gets "=/", 759 the letter again. Two bytes replace two, so the size stays the same.
        std::string s = Prose(size, 0, 11);
        // One accented letter or "=" every few hundred bytes.
        for (std::size_t i = 97; i + 2 < s.size(); i += 331)
            s.replace(i, 2, i % 2 ? "\xC3\xA9" : "=/");
        return s;
    }

    using t_decoder = std::function<std::size_t(char *, std::size_t)>;

    // The decoder gets the scratch bytes and their count, and returns the decoded length. It may
    // destroy the bytes, as they are copied afresh before each call.
    void RunInPlace(benchmark::State &state, const std::string &input, const t_decoder &decode)
    {
        // Filling the vector with zeros touches its pages before the clock starts, so the first
        // memcpy does not pay for them.
        std::vector<char> work(input.size());
        double copySeconds = 0;
        double decodeSeconds = 0;
        std::size_t length = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            std::memcpy(work.data(), input.data(), input.size());
            // Makes the compiler treat the copied bytes as read, so the copy is neither dropped
            // nor moved past t1.
            benchmark::ClobberMemory();
            const auto t1 = std::chrono::steady_clock::now();
            length = decode(work.data(), work.size());
            benchmark::DoNotOptimize(length);
            benchmark::ClobberMemory();
            const auto t2 = std::chrono::steady_clock::now();
            const double copy = std::chrono::duration<double>(t1 - t0).count();
            const double seconds = std::chrono::duration<double>(t2 - t1).count();
            copySeconds += copy;
            decodeSeconds += seconds;
            state.SetIterationTime(seconds);
        }
        const auto bytes =
            static_cast<double>(input.size()) * static_cast<double>(state.iterations());
        // Counts encoded input bytes, not decoded output.
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
        // A copy of 10 ms beside a decode of 40 ms gives 0.25; higher is faster, and 1 is the
        // speed of memcpy.
        state.counters["x_memcpy"] = decodeSeconds > 0 ? copySeconds / decodeSeconds : 0;
        state.counters["memcpy_GB/s"] = copySeconds > 0 ? bytes / copySeconds / 1e9 : 0;
        state.counters["out_MB"] = static_cast<double>(length) / (1 << 20);
    }

    void BM_Base64DecodeBuffer(benchmark::State &state)
    {
        static const std::string input = Base64Lines(kSize * 3 / 4);
        RunInPlace(state, input, [](char *p, std::size_t n) { return Base64DecodeBuffer(p, n); });
    }

    // The form the message parts decode with: appended to a block of its
    // own (kept from one iteration to the next), a piece at a time.
    void BM_Base64DecodeAppend(benchmark::State &state)
    {
        static const std::string input = Base64Lines(kSize * 3 / 4);
        std::string out;
        // Decoded base64 is shorter than its text, so this capacity is enough and no reallocation
        // falls into the timed part.
        out.reserve(input.size());
        RunInPlace(state, input, [&out](char *p, std::size_t n) {
            out.clear();
            Base64DecodeAppend(std::string_view(p, n), out);
            return out.size();
        });
    }

    void BM_QuotedPrintableDecodeBuffer_RussianEnglish(benchmark::State &state)
    {
        static const std::string input = QuotedPrintable(Prose(1 << 20, 50, 3), kSize);
        RunInPlace(
            state, input, [](char *p, std::size_t n) { return QuotedPrintableDecodeBuffer(p, n); });
    }

    void BM_QuotedPrintableDecodeBuffer_MostlyAscii(benchmark::State &state)
    {
        static const std::string input = QuotedPrintable(MostlyAsciiProse(1 << 20), kSize);
        RunInPlace(
            state, input, [](char *p, std::size_t n) { return QuotedPrintableDecodeBuffer(p, n); });
    }

    void BM_ConvertCodePage_Utf8Ascii(benchmark::State &state)
    {
        static const std::string input = Prose(kSize, 0, 13);
        RunInPlace(state, input,
            [](char *p, std::size_t n) { return ConvertCodePage(kCodePageUtf8, p, n); });
    }

    // The text form: a new string, so one copy more than the buffer form.
    void BM_ConvertCodePage_Utf8Ascii_TextForm(benchmark::State &state)
    {
        // Same arguments as in the buffer benchmark above, so the two results differ by the form
        // of the call, not by the text.
        static const std::string input = Prose(kSize, 0, 13);
        RunInPlace(state, input, [](char *p, std::size_t n) {
            return ConvertCodePage(kCodePageUtf8, std::string_view(p, n)).size();
        });
    }

    void BM_ConvertCodePage_Utf8Russian(benchmark::State &state)
    {
        static const std::string input = Prose(kSize, 100, 17);
        RunInPlace(state, input,
            [](char *p, std::size_t n) { return ConvertCodePage(kCodePageUtf8, p, n); });
    }

    void BM_ConvertKoi8r(benchmark::State &state)
    {
        static const std::string input = Koi8rProse(kSize);
        RunInPlace(state, input, [](char *p, std::size_t n) { return ConvertKoi8r(p, n); });
    }

    void BM_ConvertIso88595(benchmark::State &state)
    {
        static const std::string input = Koi8rProse(kSize); // any 8-bit text
        RunInPlace(state, input, [](char *p, std::size_t n) { return ConvertIso88595(p, n); });
    }

    // A Subject of about 1 MB made of 20,000 encoded words.
    void BM_DecodeHeaderWords_20000Words(benchmark::State &state)
    {
        static const std::string input = [] {
            std::string s;
            const char *const words[] = {
                "=?utf-8?B?0J/RgNC40LLQtdGCINC80LjRgCwg0Y3RgtC+INGC0LXRgdGC?=",
                "=?koi8-r?Q?=F0=D2=C9=D7=C5=D4_=CD=C9=D2_abc_def_ghi?="
            };
            // A word and its space take at most 61 bytes, so stopping 64 short keeps the text
            // below 1 MB. RFC 2047 wants white space between neighbouring encoded words.
            for (int i = 0; s.size() < (1u << 20) - 64; ++i) {
                s += words[i % 2];
                s += ' ';
            }
            return s;
        }();
        RunInPlace(state, input, [](char *p, std::size_t n) {
            return DecodeHeaderWords(std::string_view(p, n)).size();
        });
    }

} // namespace

// Without UseManualTime the library would time the whole loop body, including the memcpy that
// restores the input.
BENCHMARK(BM_Base64DecodeBuffer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64DecodeAppend)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedPrintableDecodeBuffer_RussianEnglish)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedPrintableDecodeBuffer_MostlyAscii)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCodePage_Utf8Ascii)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCodePage_Utf8Ascii_TextForm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCodePage_Utf8Russian)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertKoi8r)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertIso88595)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeHeaderWords_20000Words)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace quillet
