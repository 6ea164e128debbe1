// The message source window on the 60 MB big.eml: how long the event loop
// waits at most while the lines come in blocks (the longest block), and the
// whole file's lines, beside a read of the same file in the same run.

#include "app/gui/source_form.h"
#include "bench_messages.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace quillet::bench {
namespace {

    using t_clock = std::chrono::steady_clock;

    double Since(t_clock::time_point start)
    {
        return std::chrono::duration<double>(t_clock::now() - start).count();
    }

    void BM_SourceBlocks(benchmark::State &state)
    {
        const std::string path = BenchMessage("big.eml");
        if (path.empty()) {
            state.SkipWithError("cannot generate the messages");
            return;
        }
        double whole = 0, longest = 0, read = 0, blocks = 0;
        for (auto _ : state) {
            const auto readStart = t_clock::now();
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            std::string file(
                static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
            in.seekg(0);
            in.read(file.data(), static_cast<std::streamsize>(file.size()));
            read += Since(readStart);
            const auto start = t_clock::now();
            TSourceForm source(std::move(file), "big");
            longest = std::max(longest, Since(start));
            while (!source.Complete()) {
                const auto block = t_clock::now();
                source.AddBlock();
                longest = std::max(longest, Since(block));
                ++blocks;
            }
            const double s = Since(start);
            whole += s;
            state.SetIterationTime(s);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["longest_block_ms"] = 1000 * longest;
        state.counters["blocks"] = blocks / n;
        state.counters["read_ms"] = 1000 * read / n;
        state.counters["vs_read"] = whole / read;
    }
    BENCHMARK(BM_SourceBlocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace quillet::bench
