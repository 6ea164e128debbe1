#include "app/qt/view_image.h"

#include "app/message_view.h"
#include "platform/qt/qt_canvas.h"
#include "text/terminal_text.h"
#include "view/text_control.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace quillet {

namespace {

    // A window that only measures: the view is composed with the fonts and
    // the resolution of the image it will be painted on.
    class t_imagewindow final : public t_textwindow {
    public:
        t_imagewindow()
            : m_image(1, 1, QImage::Format_ARGB32)
            , m_canvas(m_image)
        {
        }
        [[nodiscard]] t_point ClientSize() const override { return m_size; }
        void Invalidate(const t_rect *, bool) override { }
        void ScrollClient(int, int) override { }
        void SetScrollRange(t_scrollbar, int, int, int) override { }
        void SetScrollPosition(t_scrollbar, int) override { }
        [[nodiscard]] Canvas &MeasuringCanvas() override { return m_canvas; }
        void SetSize(t_point size) { m_size = size; }

    private:
        // Declared before the canvas, which is constructed on it; one pixel is enough because
        // nothing is painted here.
        QImage m_image;
        t_qtcanvas m_canvas;
        t_point m_size { 800, 600 };
    };

} // namespace

t_viewimage RenderMessageImage(const std::string &fileName, int width)
{
    return RenderMessageImage(
        [&](t_messageview &message, t_textcontrol &view) { message.LoadMessage(view, fileName); },
        width);
}

t_loadmessage LoadMessageFile(const std::string &file)
{
    return [&file](t_messageview &message, t_textcontrol &into) {
        if (file == "-")
            message.LoadMessageFromInput(into, STDIN_FILENO, file);
        else
            message.LoadMessage(into, file);
    };
}

void WriteErrorText(const std::string &text)
{
    // Redirected output gets the bytes unchanged; only a terminal gets the replaced text.
    const std::string shown = ::isatty(STDERR_FILENO) == 1 ? TerminalSafeText(text) : text;
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void ComposeMessageView(
    const t_loadmessage &load, const std::function<void(t_messageview &, t_textcontrol &)> &use)
{
    // The view keeps a pointer to the window, so the window is declared first and destroyed last.
    t_imagewindow window;
    t_textcontrol view(&window);
    ConfigureMessageView(view);
    t_messageview message;
    load(message, view);
    use(message, view);
}

t_viewimage RenderMessageImage(const t_loadmessage &load, int width, bool firstScreen)
{
    t_imagewindow window;
    t_textcontrol view(&window);
    ConfigureMessageView(view);
    t_messageview message;
    load(message, view);

    t_viewimage result;
    result.ErrorText = message.ErrorText;
    // Block extents are in logical units, while the image needs device pixels.
    const t_point total = view.ViewCanvas().LogicalToDevice(
        t_point { view.Blocks().ExtentWidth, view.Blocks().ExtentHeight });
    result.ComposedWidth = total.X;
    result.ComposedHeight = total.Y;
    const int w = std::clamp(width > 0 ? width : total.X, 1, 20000);
    // At a width of 800 the first screen is at most 600 high, and the full view at most 67108864 /
    // 800 = 83886 rows. The lower bound of 1 keeps an empty view from giving an image without
    // pixels.
    const int h = std::clamp(firstScreen ? std::min(total.Y, w * 3 / 4) : total.Y, 1,
        (64 << 20) / w); // at most 256 MiB of pixels
    // Composition ran with the default 800 by 600; painting must see the client size of the real
    // image.
    window.SetSize({ w, h });
    result.Image = QImage(w, h, QImage::Format_ARGB32);
    result.Image.fill(Qt::white);
    QPainter painter(&result.Image);
    t_qtcanvas canvas(painter);
    view.Paint(canvas, t_rect { 0, 0, w, h }, true);
    return result;
}

} // namespace quillet
