// The text view on the plain canvas: adding a long body with link detection,
// a zoom change with its relayout, painting one screen into a raster at the
// top, middle and end, select all with copying, and a search that finds
// nothing.

#include "platform/plain_canvas.h"
#include "view/text_find.h"
#include "view_bench_doc.h"

#include <chrono>
#include <map>
#include <memory>

namespace quillet::bench {
namespace {

    class t_plainenv : public t_benchenv {
    public:
        t_plainenv()
        {
            m_raster.Width = 800;
            m_raster.Height = 600;
            m_raster.Pixels.assign(800 * 600, 0);
            m_paint.SetTarget(&m_raster);
        }
        Canvas &Measure() override { return m_measure; }
        void Paint(t_textcontrol &view) override
        {
            view.Paint(m_paint, { 0, 0, 800, 600 }, true);
            benchmark::DoNotOptimize(m_raster.Pixels.data());
        }

    private:
        t_plaincanvas m_measure;
        t_plaincanvas m_paint;
        t_raster m_raster;
    };

    t_plainenv &Env()
    {
        static t_plainenv env;
        return env;
    }

    t_benchview &Doc(int lines)
    {
        static std::map<int, std::unique_ptr<t_benchview>> docs;
        auto &doc = docs[lines];
        if (!doc)
            doc = std::make_unique<t_benchview>(Env(), lines);
        return *doc;
    }

    void BM_PlainAddLines(benchmark::State &state)
    {
        AddLinesBench(state, Env());
    }
    void BM_PlainZoom(benchmark::State &state)
    {
        ZoomBench(state, Doc(static_cast<int>(state.range(0))));
    }
    void BM_PlainPaintScreen(benchmark::State &state)
    {
        PaintBench(state, Env(), Doc(static_cast<int>(state.range(0))));
    }
    void BM_PlainSelectAllCopy(benchmark::State &state)
    {
        SelectAllBench(state, Doc(static_cast<int>(state.range(0))));
    }

    // A search that finds nothing, beside GetSelectedText of the whole view
    // in the same iterations. range(1): 0, the first search (the finder reads
    // the document); 1, typing on (the document already read).
    void BM_PlainFindNoMatch(benchmark::State &state)
    {
        t_textcontrol &view = Doc(static_cast<int>(state.range(0))).View;
        const bool read = state.range(1) == 1;
        t_textfind kept(view);
        if (read)
            (void)kept.SearchedText();
        double find = 0, copy = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            if (read) {
                benchmark::DoNotOptimize(kept.SetPattern("no such words"));
            } else {
                t_textfind fresh(view);
                benchmark::DoNotOptimize(fresh.SetPattern("no such words"));
            }
            const auto middle = std::chrono::steady_clock::now();
            view.SelectAll();
            const std::string text = view.GetSelectedText();
            benchmark::DoNotOptimize(text.data());
            const auto end = std::chrono::steady_clock::now();
            find += std::chrono::duration<double>(middle - start).count();
            copy += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        }
        view.Blocks().AnchorPoint = {};
        view.Blocks().CaretPoint = {};
        const double n = static_cast<double>(state.iterations());
        state.counters["GetSelectedText_ms"] = 1000 * copy / n;
        state.counters["vs_GetSelectedText"] = find / copy;
    }

    BENCHMARK(BM_PlainAddLines)->Arg(200000)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_PlainZoom)->Arg(200000)->Unit(benchmark::kMillisecond);
    // range(1): 0 top, 1 middle, 2 end.
    BENCHMARK(BM_PlainPaintScreen)
        ->Args({ 200000, 0 })
        ->Args({ 200000, 1 })
        ->Args({ 200000, 2 })
        ->Args({ 2000, 1 })
        ->Unit(benchmark::kMicrosecond);
    BENCHMARK(BM_PlainSelectAllCopy)->Arg(200000)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_PlainFindNoMatch)
        ->Args({ 200000, 0 })
        ->Args({ 200000, 1 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillet::bench
