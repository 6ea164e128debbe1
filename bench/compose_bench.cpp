// Composition of whole messages beside reading the same file into memory: a
// generated 60 MB message (multipart/mixed holding a multipart/alternative of
// 2 MB quoted-printable UTF-8 text and 2 MB of HTML, and four 14 MB base64
// attachments with encoded names) and a message of 20,000 small parts.

#include "app/message_file.h"
#include "app/message_view.h"
#include "compose_timing.h"
#include "view/text_control.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace quillet;

namespace {

// Generates two messages, stores them in the temporary directory and measures how fast each is
// read and how fast it is composed into a view. The Make functions join headers, boundaries and
// filler bodies into one string, and WriteOnce calls them only when the file is absent. The Read
// and Compose benchmarks of a message pass the same file name, so whichever runs first creates the
// file and both measure the same bytes. Generation happens before the timing loop starts.
std::string Base64Lines(std::size_t bytes, std::mt19937 &rng)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Whole groups of three only: 21 << 19 is 11,010,048 bytes, which gives 14,680,064 characters,
    // or 14 MB.
    const std::size_t chars = bytes / 3 * 4;
    out.reserve(chars + chars / 76 * 2 + 2);
    for (std::size_t i = 0; i < chars; ++i) {
        // Draws the characters directly instead of encoding bytes. Their number is a multiple of
        // four, so they form valid base64 without padding.
        out.push_back(kAlphabet[rng() & 63]);
        if (i % 76 == 75)
            out += "\r\n";
    }
    // The closing line break puts the boundary that follows at the start of a line, where MIME
    // requires it.
    return out + "\r\n";
}

std::string QuotedPrintableProse(std::size_t bytes)
{
    // Russian and English words in UTF-8, quoted-printable, 76-column lines.
    static const char *kWords[] = { "=D0=BF=D1=80=D0=B8=D0=B2=D0=B5=D1=82", "mail", "viewer",
        "=D0=BF=D0=B8=D1=81=D1=8C=D0=BC=D0=BE", "https://example.org/a", "text", "=D0=B4=D0=B0",
        "and", "info@example.org" };
    std::string out;
    std::size_t column = 0;
    for (unsigned i = 0; out.size() < bytes; ++i) {
        // 7 and 9 share no factor, so nine steps visit all nine words: 0, 7, 5, 3, 1, 8, 6, 4, 2.
        const std::string word = kWords[(i * 7) % 9];
        // The words are already encoded, so lines break between words and no escape is split. The
        // longest word takes 36 columns and its space one more, so a word always fits on a fresh
        // line.
        if (column + word.size() + 1 > 75) {
            out += "\r\n";
            column = 0;
        }
        out += word;
        out += ' ';
        column += word.size() + 1;
    }
    return out + "\r\n";
}

std::string HtmlProse(std::size_t bytes)
{
    std::string out = "<html><body>\r\n";
    while (out.size() < bytes)
        out += "<p>Some <b>bold</b> text &amp; a <a href=\"https://example.org/x\">link</a>"
               " &nbsp; with&nbsp;entities</p>\r\n";
    return out + "</body></html>\r\n";
}

// An existing file is taken as it is, by name alone. After a change to a generator, use a new name
// or delete the old file, or the old message is measured.
std::filesystem::path WriteOnce(const char *name, std::string (*make)())
{
    const auto path = std::filesystem::temp_directory_path() / name;
    if (!std::filesystem::exists(path)) {
        const std::string data = make();
        // Binary mode keeps each CR LF as written. The unnamed stream closes at the end of the
        // statement, so the data is flushed before the path is returned.
        std::ofstream(path, std::ios::binary) << data;
    }
    return path;
}

std::string MakeLarge()
{
    // One generator serves all four attachments, so their contents differ, yet the message is the
    // same whenever it is made.
    std::mt19937 rng(7);
    std::string m = "From: =?utf-8?B?0J/QtdGC0YA=?= <p@example.ru>\r\nSubject: "
                    "=?utf-8?Q?=D0=91=D0=BE=D0=BB=D1=8C=D1=88=D0=BE=D0=B5?=\r\n"
                    "Date: Mon, 21 Dec 2026 10:15:00 +0300\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n--mix\r\n"
                    "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
                    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
                    "quoted-printable\r\n\r\n";
    m += QuotedPrintableProse(2 << 20);
    m += "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n";
    m += HtmlProse(2 << 20);
    // The inner multipart has to be closed before the next "--mix" opens an attachment.
    m += "--alt--\r\n";
    for (int i = 0; i < 4; ++i) {
        m += "--mix\r\nContent-Type: application/octet-stream; name=\"=?utf-8?B?0YTQsNC50Ls=?="
            + std::to_string(i)
            + ".bin\"\r\nContent-Disposition: attachment; filename=\"=?utf-8?B?0YTQsNC50Ls=?="
            + std::to_string(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        m += Base64Lines(21 << 19, rng); // 14 MB of base64: 60 MB in all
    }
    return m + "--mix--\r\n";
}

// A part takes about 70 bytes, so the whole file is only about 1.4 MB and the work per part
// outweighs the work per byte.
std::string MakeManyParts()
{
    std::string m =
        "From: a@example.org\r\nSubject: many\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        m += "--z\r\nContent-Type: text/plain; name=\"part" + std::to_string(i)
            + ".txt\"\r\n\r\nsmall body " + std::to_string(i) + "\r\n";
    return m + "--z--\r\n";
}

void Read(benchmark::State &state, const std::filesystem::path &path)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The string is created and freed in each iteration, so the timing includes its allocation
        // and release.
        std::string block = ReadMessageFile(path.string());
        bytes = block.size();
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Read_Large60MB(benchmark::State &s)
{
    Read(s, WriteOnce("quillet-bench-60mb-v2.eml", MakeLarge));
}
void BM_Compose_Large60MB(benchmark::State &s)
{
    quillet::bench::ComposeBesideRead(s, WriteOnce("quillet-bench-60mb-v2.eml", MakeLarge));
}
void BM_Read_20000Parts(benchmark::State &s)
{
    Read(s, WriteOnce("quillet-bench-20000.eml", MakeManyParts));
}
void BM_Compose_20000Parts(benchmark::State &s)
{
    quillet::bench::ComposeBesideRead(s, WriteOnce("quillet-bench-20000.eml", MakeManyParts));
}

} // namespace

// These use the library's own clock. The reads that ComposeBesideRead makes for its baseline come
// before its loop and are not counted here.
BENCHMARK(BM_Read_Large60MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_Large60MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_20000Parts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_20000Parts)->Unit(benchmark::kMillisecond);
