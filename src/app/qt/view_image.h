#pragma once

// The composed message view painted with real fonts on an image.

#include <QImage>

#include <functional>
#include <string>

namespace quillet {

class t_messageview;
class t_textcontrol;

struct t_viewimage {
    QImage Image;
    // The composed view's size in pixels (the image may be narrower when a
    // width was asked for, and is cut at 256 MiB of pixels).
    int ComposedWidth = 0;
    int ComposedHeight = 0;
    // The message of the error line that ended the composition, or empty.
    std::string ErrorText;
};

// Composes the message file as the viewer does, measured with the fonts of a
// Qt canvas, and paints the whole view on a white image width pixels wide
// (0: the composed width).
[[nodiscard]] t_viewimage RenderMessageImage(const std::string &fileName, int width);
// The same for a message that load composes into the view (standard input,
// for one). firstScreen: only the top of the view, as high as three quarters
// of the width (a screen's shape), is painted.
using t_loadmessage = std::function<void(t_messageview &, t_textcontrol &)>;
[[nodiscard]] t_viewimage RenderMessageImage(
    const t_loadmessage &load, int width, bool firstScreen = false);

// The load of the message file at file, "-" being standard input; file must
// outlive it.
[[nodiscard]] t_loadmessage LoadMessageFile(const std::string &file);

// An error text on standard error; on a terminal with its control characters
// shown as placeholders, since it may quote the message or its name.
void WriteErrorText(const std::string &text);

// Composes the message that load reads as RenderMessageImage does (measured
// with the fonts of a Qt canvas) and hands the composed view to use.
void ComposeMessageView(
    const t_loadmessage &load, const std::function<void(t_messageview &, t_textcontrol &)> &use);

} // namespace quillet
