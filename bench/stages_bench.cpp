// The in-process stages of composing a text-heavy message, each beside a
// memcpy of the same bytes ("vs_memcpy"): wrapping the body at 76 columns,
// Windows-1251 to UTF-8 (quillet-cat's output step), and, when scripts/bench
// has generated its messages (QUILLET_BENCH_MESSAGES names their folder), the
// whole LoadMessage of each beside the read of the same file ("x_read").

#include "app/message_file.h"
#include "app/message_view.h"
#include "compose_timing.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "view/text_control.h"
#include "view_bench_doc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace quillet::bench {
namespace {

    constexpr std::size_t kProseBytes = 8u << 20;

    // Russian (Windows-1251) and English words; lineWidth 0 gives one long
    // paragraph line per few hundred words (HTML converted to text), otherwise
    // lines of about that many columns (a plain-text body as mailers wrap it).
    std::string Prose(std::size_t size, int lineWidth)
    {
        static const char *const kWords[] = { "message", "mail", "viewer", "text", "and", "the",
            "\xEF\xE8\xF1\xFC\xEC\xEE", "\xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5", "\xE8", "\xE2",
            "\xEF\xEE\xF7\xF2\xE0", "\xE2\xEB\xEE\xE6\xE5\xED\xE8\xE5",
            "\xF0\xF3\xF1\xF1\xEA\xE8\xE9", "\xE0\xE4\xF0\xE5\xF1,", "\xAB\xF2\xE5\xEC\xE0\xBB",
            "12345" };
        std::mt19937 rng(11);
        std::string s;
        s.reserve(size + 128);
        std::size_t column = 0;
        unsigned words = 0;
        while (s.size() < size) {
            const std::string_view word = kWords[rng() % 16];
            const bool lineEnd = lineWidth > 0 ? column + word.size() + 1 > std::size_t(lineWidth)
                                               : ++words % 300 == 0;
            if (lineEnd) {
                s += "\r\n";
                column = 0;
            } else if (column > 0) {
                s += ' ';
                ++column;
            }
            s += word;
            column += word.size();
        }
        return s + "\r\n";
    }

    const std::string &ProseOf(int lineWidth)
    {
        static const std::string wrapped = Prose(kProseBytes, 72);
        static const std::string paragraphs = Prose(kProseBytes, 0);
        return lineWidth > 0 ? wrapped : paragraphs;
    }

    // range(0): 72 for a body of 72-column lines, 0 for long paragraph lines.
    void BM_WrapText(benchmark::State &state)
    {
        const std::string &text = ProseOf(static_cast<int>(state.range(0)));
        std::size_t out = 0;
        RunTimed(state, 1, text.size(), [&] {
            const std::string wrapped = WrapText(text, kWrapColumns);
            out = wrapped.size();
            benchmark::DoNotOptimize(wrapped.data());
        });
        state.counters["added"] = static_cast<double>(out - text.size());
    }
    BENCHMARK(BM_WrapText)->Arg(72)->Arg(0)->Unit(benchmark::kMillisecond);

    void BM_Cp1251ToUtf8(benchmark::State &state)
    {
        const std::string &text = ProseOf(72);
        RunTimed(state, 1, text.size(), [&] {
            const std::string utf8 = Cp1251ToUtf8(text);
            benchmark::DoNotOptimize(utf8.data());
        });
    }
    BENCHMARK(BM_Cp1251ToUtf8)->Unit(benchmark::kMillisecond);

    const bool kRegistered = [] {
        const char *dir = std::getenv("QUILLET_BENCH_MESSAGES");
        if (dir == nullptr || *dir == '\0')
            return false;
        for (const char *name : { "koi8", "html", "big", "manyparts", "typical" }) {
            const std::string path = (std::filesystem::path(dir) / (std::string(name) + ".eml"));
            if (!std::filesystem::exists(path))
                continue;
            benchmark::RegisterBenchmark(("BM_LoadMessage/" + std::string(name)).c_str(),
                [path](benchmark::State &state) { quillet::bench::ComposeBesideRead(state, path); })
                ->Unit(benchmark::kMillisecond);
        }
        return true;
    }();

} // namespace
} // namespace quillet::bench
