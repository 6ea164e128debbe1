#pragma once

// The whole composition of a message file timed beside the read of the same
// file: shared by the benchmarks of fixed and of generated messages.

#include "app/message_file.h"
#include "app/message_view.h"
#include "view/text_control.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quillet::bench {

// The fastest of a few reads of the file into memory, in seconds.
inline double ReadSeconds(const std::filesystem::path &path)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::string block = ReadMessageFile(path.string());
        benchmark::DoNotOptimize(block.data());
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// LoadMessage of the file into a fresh view, with its time as a multiple of
// the read ("x_read") and the read itself ("read_ms").
inline void ComposeBesideRead(benchmark::State &state, const std::filesystem::path &path)
{
    const auto bytes = std::filesystem::file_size(path);
    const double read = ReadSeconds(path);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        t_textcontrol view;
        ConfigureMessageView(view);
        t_messageview message;
        message.LoadMessage(view, path.string());
        benchmark::DoNotOptimize(view.LastItem());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["read_ms"] = read * 1e3;
    state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
}

} // namespace quillet::bench
