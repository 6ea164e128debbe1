// Scrolling the real widget one page (the move of the pixels and the paint
// of the uncovered strip), in a 200,000-line view beside a 2,000-line one in
// the same iterations.

#include "view/gui/text_edit.h"
#include "view_bench_doc.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace quillet::bench {
namespace {

    std::unique_ptr<TTextEdit> ShownView(int lines)
    {
        auto view = std::make_unique<TTextEdit>();
        view->resize(800, 600);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        view->Clear();
        view->AddLines(0, 0, MakeBody(lines), 0, true);
        QCoreApplication::processEvents();
        return view;
    }

    // One page down (back to the top at the end) and the paint it causes.
    double PageDown(TTextEdit &view)
    {
        const auto start = std::chrono::steady_clock::now();
        const int before = view.ScrollY();
        view.KeyDown(vkNext, ssNone);
        if (view.ScrollY() == before)
            view.KeyDown(vkHome, ssNone);
        QCoreApplication::processEvents();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void BM_ScrollPage(benchmark::State &state)
    {
        const std::unique_ptr<TTextEdit> big = ShownView(static_cast<int>(state.range(0)));
        const std::unique_ptr<TTextEdit> small = ShownView(2000);
        double bigTime = 0, smallTime = 0;
        for (auto _ : state) {
            const double b = PageDown(*big);
            smallTime += PageDown(*small);
            bigTime += b;
            state.SetIterationTime(b);
        }
        state.counters["2000_lines_us"] = 1e6 * smallTime / static_cast<double>(state.iterations());
        state.counters["vs_2000_lines"] = bigTime / smallTime;
    }
    BENCHMARK(BM_ScrollPage)->Arg(200000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillet::bench
