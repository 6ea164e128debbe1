// What a user does to the text view, in any order: keys with any modifiers,
// wheel turns, presses, moves, releases and double clicks anywhere, zoom
// changes and resizes, over a composed message or a document of random runs.
// After every event the scroll positions stay within the document less the
// client area, the selection's ends lie in the document, and the selected
// text can be taken.

#include "app/message_view.h"
#include "platform/plain_canvas.h"
#include "view/text_control.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quillet;

namespace {

// A window of the size the events give it, measuring with fixed metrics.
class t_fuzzwindow : public t_textwindow {
public:
    [[nodiscard]] t_point ClientSize() const override { return Size; }
    void Invalidate(const t_rect *, bool) override { }
    void ScrollClient(int, int) override { }
    void SetScrollRange(t_scrollbar, int, int, int) override { }
    void SetScrollPosition(t_scrollbar, int) override { }
    [[nodiscard]] Canvas &MeasuringCanvas() override { return Measuring; }

    t_point Size { 640, 480 };
    t_plaincanvas Measuring;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// 0 ... extent + 1 - client, the range the scroll requests clamp to.
void CheckScroll(int position, int extentPixels, int clientSize)
{
    const long long limit = std::max(0LL, static_cast<long long>(extentPixels) + 1 - clientSize);
    Check(position >= 0 && position <= limit);
}

void CheckInvariants(t_textcontrol &view, const t_fuzzwindow &window)
{
    const t_blocks &blocks = view.Blocks();
    Canvas &c = view.ViewCanvas();
    CheckScroll(view.ScrollX(), c.LogicalToDeviceX(blocks.ExtentWidth), window.Size.X);
    CheckScroll(view.ScrollY(), c.LogicalToDeviceY(blocks.ExtentHeight), window.Size.Y);
    for (const t_point p : { blocks.AnchorPoint, blocks.CaretPoint })
        Check(p.X >= 0 && p.X <= blocks.ExtentWidth && p.Y >= 0 && p.Y <= blocks.ExtentHeight);
    (void)view.GetSelectedText();
}

// A document of runs, lines and line lists in random styles and places.
void BuildRuns(t_textcontrol &view, FuzzedDataProvider &in)
{
    view.Clear();
    const int count = in.ConsumeIntegralInRange(0, 64);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const int what = in.ConsumeIntegralInRange(0, 4);
        const int a = in.ConsumeIntegralInRange(-200, 2000);
        const int b = in.ConsumeIntegralInRange(-50, 200);
        const std::string text = in.ConsumeRandomLengthString(200);
        switch (what) {
        case 0:
            view.AddText(a, b, text);
            break;
        case 1:
            view.AddLine(a, text);
            break;
        case 2:
            view.AddLines(a, b, text, in.ConsumeIntegralInRange(0, 20), in.ConsumeBool());
            break;
        case 3:
            view.AddLinkedText(a, b, text);
            break;
        default:
            view.SetTextStyle(
                in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF, in.ConsumeIntegralInRange(0u, 15u));
            view.Font.Size = in.ConsumeIntegralInRange(1, 72);
            break;
        }
    }
}

constexpr t_virtualkey kKeys[] = { vkPrior, vkNext, vkEnd, vkHome, vkLeft, vkUp, vkRight, vkDown,
    vkA, vkC, vkMultiply, vkAdd, vkSubtract, vkOemPlus, vkOemMinus, t_virtualkey { 0 } };

t_shiftstate Modifiers(FuzzedDataProvider &in)
{
    return t_shiftstate { in.ConsumeIntegralInRange(0u, 127u) };
}

// One event; false when the input is used up.
bool ApplyEvent(t_textcontrol &view, t_fuzzwindow &window, FuzzedDataProvider &in)
{
    if (in.remaining_bytes() == 0)
        return false;
    const int x = in.ConsumeIntegralInRange(-100, window.Size.X + 100);
    const int y = in.ConsumeIntegralInRange(-100, window.Size.Y + 100);
    const auto button = static_cast<t_mousebutton>(in.ConsumeIntegralInRange(0, 2));
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        view.KeyDown(in.PickValueInArray(kKeys), Modifiers(in));
        break;
    case 1:
        view.MouseWheel(in.ConsumeIntegralInRange(-1200, 1200));
        break;
    case 2:
        view.MouseDown(button, Modifiers(in), x, y);
        break;
    case 3:
        view.MouseMove(in.ConsumeBool() ? ssLeft : Modifiers(in), x, y);
        break;
    case 4:
        view.MouseUp(button, Modifiers(in), x, y);
        break;
    case 5:
        // A double click: the second press, then the double-click message.
        view.MouseDown(t_mousebutton::Left, ssLeft | ssDouble, x, y);
        view.DblClick();
        break;
    case 6:
        view.SetZoom(in.ConsumeIntegralInRange(0, 2500));
        break;
    case 7:
        window.Size = { in.ConsumeIntegralInRange(0, 4000), in.ConsumeIntegralInRange(0, 4000) };
        view.Resize();
        break;
    case 8: {
        const std::vector<t_menuitem> &menu = view.PopupMenu();
        const t_menuitem &item = menu[in.ConsumeIntegralInRange<std::size_t>(0, menu.size() - 1)];
        if (item.Enabled && item.OnClick && item.Tag != 6)
            item.OnClick();
        break;
    }
    default: {
        t_plaincanvas canvas;
        const t_rect area { 0, 0, window.Size.X, window.Size.Y };
        view.Paint(canvas, area, in.ConsumeBool());
        break;
    }
    }
    return true;
}

} // namespace

// The events are read from the input's end; what is left of its start is the
// message, or the description of random runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool runs = in.ConsumeBool();
    // Now and then a small budget, which the lines of the body run into.
    const bool smallBudget = in.ConsumeIntegralInRange(0, 3) == 0;
    const std::size_t budget = in.ConsumeIntegralInRange<std::size_t>(0, std::size_t(1) << 20);
    const int count = in.ConsumeIntegralInRange(1, 48);
    std::vector<std::uint8_t> events;
    for (int i = 0; i < count * 8 && in.remaining_bytes() > 0; ++i)
        events.push_back(in.ConsumeIntegral<std::uint8_t>());
    const std::string rest = in.ConsumeRemainingBytesAsString();

    t_fuzzwindow window;
    t_textcontrol view(&window);
    ConfigureMessageView(view);
    if (smallBudget)
        view.MemoryBudget = budget;
    t_messageview message;
    if (runs) {
        FuzzedDataProvider build(reinterpret_cast<const std::uint8_t *>(rest.data()), rest.size());
        BuildRuns(view, build);
    } else {
        message.LookUpBrowser = false;
        message.LoadMessageFromBytes(view, rest);
    }
    view.SyncScrollBars();
    CheckInvariants(view, window);
    FuzzedDataProvider script(events.data(), events.size());
    while (ApplyEvent(view, window, script))
        CheckInvariants(view, window);
    return 0;
}
