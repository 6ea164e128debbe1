#pragma once

// The generated document of the view benchmarks and what they share: a body
// of numbered lines with web and mail addresses in every fifth and a blank
// line in every fiftieth, a window of 800 x 600 pixels, and the memcpy rate
// of the same bytes.

#include "view/text_control.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace quillet::bench {

inline std::string MakeBody(int lines)
{
    std::string body;
    body.reserve(static_cast<std::size_t>(lines) * 80);
    for (int i = 0; i < lines; ++i) {
        if (i % 50 == 49) {
            body += "\r\n";
            continue;
        }
        const std::string n = std::to_string(i);
        if (i % 5 == 0)
            body += "Line " + n + ": see www.example.com/page" + n + " or write to user" + n
                + "@example.org now";
        else
            body += "Line " + n + " of the generated body text, plain words only, nothing more.";
        body += "\r\n";
    }
    return body;
}

class t_benchwindow : public t_textwindow {
public:
    explicit t_benchwindow(Canvas &measure)
        : m_measure(measure)
    {
    }
    t_point ClientSize() const override { return { 800, 600 }; }
    void Invalidate(const t_rect *, bool) override { }
    void ScrollClient(int, int) override { }
    void SetScrollRange(t_scrollbar, int, int, int) override { }
    void SetScrollPosition(t_scrollbar, int) override { }
    bool TrackPosition(t_scrollbar, int &position) override
    {
        position = Track;
        return true;
    }
    Canvas &MeasuringCanvas() override { return m_measure; }
    int Track = 0;

private:
    Canvas &m_measure;
};

// Bytes per second of memcpy over size bytes, measured for about 20 ms.
inline double MemcpyRate(std::size_t size)
{
    std::vector<char> from(size, 'x');
    std::vector<char> to(size);
    const auto start = std::chrono::steady_clock::now();
    std::size_t copied = 0;
    double seconds = 0;
    do {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        copied += size;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 0.02);
    return static_cast<double>(copied) / seconds;
}

// Times the loop body per iteration and reports items and bytes per second
// and the ratio of the byte rate to memcpy's.
template <class F>
void RunTimed(benchmark::State &state, std::size_t items, std::size_t bytes, F &&body)
{
    const double memcpyRate = MemcpyRate(std::max<std::size_t>(bytes, 1));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    const double rate = seconds > 0 ? static_cast<double>(state.iterations() * bytes) / seconds : 0;
    state.counters["vs_memcpy"] = rate / memcpyRate;
}

// The items meeting a screen at the top, middle or end of the document.
inline std::size_t ScrollTo(t_textcontrol &view, t_benchwindow &window, int where)
{
    window.Track = 0;
    view.VerticalScroll(scTop);
    if (where == 1) {
        const int total = view.ViewCanvas().LogicalToDeviceY(view.Blocks().ExtentHeight);
        window.Track = total / 2;
        view.VerticalScroll(scThumbPosition);
    } else if (where == 2) {
        view.VerticalScroll(scBottom);
    }
    const t_rect area = view.ViewCanvas().DeviceToLogical(
        t_rect { view.ScrollX(), view.ScrollY(), view.ScrollX() + 800, view.ScrollY() + 600 });
    std::size_t first = 0;
    std::size_t last = 0;
    view.Blocks().CandidateRange(area.Top, area.Bottom, first, last);
    return last - first;
}

// Text bytes of a screen's items, the size of the memcpy beside a paint.
inline std::size_t ScreenBytes(t_textcontrol &view)
{
    const t_rect area = view.ViewCanvas().DeviceToLogical(
        t_rect { view.ScrollX(), view.ScrollY(), view.ScrollX() + 800, view.ScrollY() + 600 });
    std::size_t first = 0;
    std::size_t last = 0;
    view.Blocks().CandidateRange(area.Top, area.Bottom, first, last);
    std::size_t bytes = 0;
    for (std::size_t i = first; i < last; ++i)
        bytes += view.Blocks().Item(i).Text.size();
    return bytes;
}

inline std::size_t DocumentBytes(t_textcontrol &view)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < view.Blocks().Count(); ++i)
        bytes += view.Blocks().Item(i).Text.size();
    return bytes;
}

} // namespace quillet::bench

namespace quillet::bench {

// A canvas to measure on and a way to paint one screen, for each kind of canvas.
class t_benchenv {
public:
    virtual ~t_benchenv() = default;
    virtual Canvas &Measure() = 0;
    virtual void Paint(t_textcontrol &view) = 0;
};

// One composed view per document size, kept between runs.
class t_benchview {
public:
    t_benchview(t_benchenv &env, int lines)
        : Window(env.Measure())
        , View(&Window)
    {
        View.Clear();
        View.AddLines(0, 20, MakeBody(lines), 0, true);
    }
    t_benchwindow Window;
    t_textcontrol View;
};

inline void AddLinesBench(benchmark::State &state, t_benchenv &env)
{
    const std::string body = MakeBody(static_cast<int>(state.range(0)));
    t_benchwindow window(env.Measure());
    t_textcontrol view(&window);
    RunTimed(state, static_cast<std::size_t>(state.range(0)), body.size(), [&] {
        view.Clear();
        view.AddLines(0, 20, body, 0, true);
    });
    state.counters["items"] = static_cast<double>(view.Blocks().Count());
}

inline void ZoomBench(benchmark::State &state, t_benchview &doc)
{
    t_textcontrol &view = doc.View;
    const std::size_t items = view.Blocks().Count();
    RunTimed(state, 2 * items, 2 * DocumentBytes(view), [&] {
        view.SetZoom(150);
        view.SetZoom(100);
    });
}

inline void PaintBench(benchmark::State &state, t_benchenv &env, t_benchview &doc)
{
    t_textcontrol &view = doc.View;
    const std::size_t items = ScrollTo(view, doc.Window, static_cast<int>(state.range(1)));
    const std::size_t bytes = ScreenBytes(view);
    view.Blocks().AnchorPoint = {};
    view.Blocks().CaretPoint = {};
    RunTimed(state, items, bytes, [&] { env.Paint(view); });
}

inline void SelectAllBench(benchmark::State &state, t_benchview &doc)
{
    t_textcontrol &view = doc.View;
    const std::size_t items = view.Blocks().Count();
    std::size_t copied = 0;
    RunTimed(state, items, DocumentBytes(view), [&] {
        view.SelectAll();
        const std::string text = view.GetSelectedText();
        copied = text.size();
        benchmark::DoNotOptimize(text.data());
    });
    view.Blocks().AnchorPoint = {};
    view.Blocks().CaretPoint = {};
    state.counters["copied"] = static_cast<double>(copied);
}

} // namespace quillet::bench
