// The whole viewer, offscreen: from the start of the process to the first
// paint of the view and the exit, beside a bare Qt program showing an empty
// QMainWindow of the same size, and beside quillet-cat on the same file, in
// the same iterations; the bare window with a line of text shows what any
// text costs. Peak memory (maximum resident set) of each process is
// reported too.

#include "bench_messages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct t_run {
    double Seconds = 0;
    double PeakMb = 0;
    bool Ok = false;
};

const std::string kBench = QUILLET_BENCH_DIR;
const std::string kBuild = QUILLET_BINARY_DIR;

// Runs the program with its output thrown away, through peak_rss; wall time
// (the small starter included, as in both sides of every ratio) and peak
// memory.
t_run Run(const std::vector<std::string> &program)
{
    const std::string peakFile = kBench + "/peak_rss.out";
    std::vector<std::string> args { kBench + "/peak_rss", peakFile };
    args.insert(args.end(), program.begin(), program.end());
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    t_run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid)
            run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (std::FILE *in = std::fopen(peakFile.c_str(), "r")) {
        long kb = 0;
        if (std::fscanf(in, "%ld", &kb) == 1)
            run.PeakMb = static_cast<double>(kb) / 1024.0;
        std::fclose(in);
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

void SetOffscreen()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The program timed in each iteration with the bare window run beside it:
// its time, the bare window's and the ratio of the two.
void TimeBesideBareWindow(benchmark::State &state, const std::vector<std::string> &program)
{
    double timed = 0, bare = 0;
    for (auto _ : state) {
        const t_run p = Run(program);
        const t_run b = Run({ kBench + "/bare_window" });
        if (!p.Ok || !b.Ok)
            state.SkipWithError("a program failed");
        state.SetIterationTime(p.Seconds);
        timed += p.Seconds;
        bare += b.Seconds;
    }
    state.counters["bare_ms"] = 1000 * bare / static_cast<double>(state.iterations());
    state.counters["vs_bare"] = timed / bare;
}

// The bare window alone: the baseline.
void BM_BareWindow(benchmark::State &state)
{
    SetOffscreen();
    double peak = 0;
    for (auto _ : state) {
        const t_run bare = Run({ kBench + "/bare_window" });
        if (!bare.Ok)
            state.SkipWithError("bare_window failed");
        state.SetIterationTime(bare.Seconds);
        peak = bare.PeakMb;
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The bare window with one line of text, beside the bare window in the same
// iterations: the floor of any window that shows text.
void BM_TextWindow(benchmark::State &state)
{
    SetOffscreen();
    TimeBesideBareWindow(state, { kBench + "/bare_window", "--text" });
}
BENCHMARK(BM_TextWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The viewer to its first paint; with each run the bare window and
// quillet-cat on the same file, so that the ratios come from one run.
void BM_FirstPaint(benchmark::State &state, const std::string &name)
{
    SetOffscreen();
    const std::string file = BenchMessage(name);
    if (file.empty()) {
        state.SkipWithError("cannot generate the messages");
        return;
    }
    double viewer = 0, bare = 0, cat = 0, viewerPeak = 0, catPeak = 0;
    for (auto _ : state) {
        const t_run v = Run({ kBench + "/quillet_first_paint", file });
        const t_run b = Run({ kBench + "/bare_window" });
        const t_run c = Run({ kBuild + "/quillet-cat", file });
        if (!v.Ok || !b.Ok || !c.Ok)
            state.SkipWithError("a program failed");
        state.SetIterationTime(v.Seconds);
        viewer += v.Seconds;
        bare += b.Seconds;
        cat += c.Seconds;
        viewerPeak = v.PeakMb;
        catPeak = c.PeakMb;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = 1000 * bare / n;
    state.counters["cat_ms"] = 1000 * cat / n;
    state.counters["vs_bare"] = viewer / bare;
    state.counters["vs_cat+bare"] = viewer / (cat + bare);
    state.counters["peak_MB"] = viewerPeak;
    state.counters["cat_peak_MB"] = catPeak;
}
// The message source window to its first paint, beside the message view's
// first paint on the same file in the same iterations: the source adds its
// first block of lines before it shows, the rest from the event loop.
void BM_SourceFirstPaint(benchmark::State &state, const std::string &name)
{
    SetOffscreen();
    const std::string file = BenchMessage(name);
    if (file.empty()) {
        state.SkipWithError("cannot generate the messages");
        return;
    }
    double source = 0, view = 0, sourcePeak = 0;
    for (auto _ : state) {
        const t_run s = Run({ kBench + "/quillet_first_paint", "--source", file });
        const t_run v = Run({ kBench + "/quillet_first_paint", file });
        if (!s.Ok || !v.Ok)
            state.SkipWithError("a program failed");
        state.SetIterationTime(s.Seconds);
        source += s.Seconds;
        view += v.Seconds;
        sourcePeak = s.PeakMb;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["view_ms"] = 1000 * view / n;
    state.counters["vs_view"] = source / view;
    state.counters["peak_MB"] = sourcePeak;
}
BENCHMARK_CAPTURE(BM_SourceFirstPaint, big, std::string("big.eml"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SourceFirstPaint, welcome, std::string("welcome.eml"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The window on screen (its status bar painted) beside the bare window's
// first paint, in the same iterations.
void BM_WindowOnScreen(benchmark::State &state, const std::string &name)
{
    SetOffscreen();
    const std::string file = BenchMessage(name);
    if (file.empty()) {
        state.SkipWithError("cannot generate the messages");
        return;
    }
    TimeBesideBareWindow(state, { kBench + "/quillet_first_paint", file, "--status" });
}
BENCHMARK_CAPTURE(BM_WindowOnScreen, big, std::string("big.eml"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK_CAPTURE(BM_FirstPaint, welcome, std::string("welcome.eml"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_FirstPaint, big, std::string("big.eml"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstPaint, koi8, std::string("koi8.eml"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
