// The text view on the Qt canvas (offscreen, on a QImage): the same cases as
// the plain-canvas benchmarks, with real fonts.

#include "platform/qt/qt_canvas.h"
#include "view_bench_doc.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>

namespace quillet::bench {
namespace {

    // Runs the shared view benchmarks through a Qt canvas that draws on in-memory images. One
    // environment supplies the measuring canvas and the image painted on, and documents built on
    // it are kept by line count for later cases. Both are created on first use, so main can
    // construct the Qt application, which fonts need, before the benchmarks run.
    QImage NewImage(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780); // 96 pixels per inch
        image.setDotsPerMeterY(3780);
        return image;
    }

    class t_qtenv : public t_benchenv {
    public:
        t_qtenv()
            : m_measureImage(NewImage(1, 1))
            , m_measure(m_measureImage)
            , m_image(NewImage(800, 600))
        {
        }
        Canvas &Measure() override { return m_measure; }
        void Paint(t_textcontrol &view) override
        {
            // The painter lasts for one call, and the canvas declared after it is destroyed first.
            QPainter painter(&m_image);
            t_qtcanvas canvas(painter);
            view.Paint(canvas, { 0, 0, 800, 600 }, true);
        }

    private:
        // Declared before m_measure because members are initialized in this order and that canvas
        // is constructed on this image.
        QImage m_measureImage;
        t_qtcanvas m_measure;
        QImage m_image;
    };

    t_qtenv &Env()
    {
        static t_qtenv env;
        return env;
    }

    t_benchview &Doc(int lines)
    {
        static std::map<int, std::unique_ptr<t_benchview>> docs;
        // A new key gives a null pointer, so the document is built just once: zoom, copy and the
        // paint cases with 200000 lines share one view.
        auto &doc = docs[lines];
        if (!doc)
            doc = std::make_unique<t_benchview>(Env(), lines);
        return *doc;
    }

    void BM_QtAddLines(benchmark::State &state)
    {
        AddLinesBench(state, Env());
    }
    void BM_QtZoom(benchmark::State &state)
    {
        ZoomBench(state, Doc(static_cast<int>(state.range(0))));
    }
    void BM_QtPaintScreen(benchmark::State &state)
    {
        PaintBench(state, Env(), Doc(static_cast<int>(state.range(0))));
    }
    void BM_QtSelectAllCopy(benchmark::State &state)
    {
        SelectAllBench(state, Doc(static_cast<int>(state.range(0))));
    }

    BENCHMARK(BM_QtAddLines)->Arg(200000)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_QtZoom)->Arg(200000)->Unit(benchmark::kMillisecond);
    // range(1): 0 top, 1 middle, 2 end.
    BENCHMARK(BM_QtPaintScreen)
        ->Args({ 200000, 0 })
        ->Args({ 200000, 1 })
        ->Args({ 200000, 2 })
        ->Args({ 2000, 1 })
        ->Unit(benchmark::kMicrosecond);
    BENCHMARK(BM_QtSelectAllCopy)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillet::bench

int main(int argc, char **argv)
{
    // The platform is chosen when the application is constructed, so the default is set before
    // that; a value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, leaving the benchmark flags in argv for Initialize.
    // QGuiApplication keeps a reference to this count, so it must outlive app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
