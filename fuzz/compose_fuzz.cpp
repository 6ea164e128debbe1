// The whole composition: a message from bytes composed on the fixed-metric
// canvas, as quillet-cat does, then all of it selected and copied out.

#include "app/message_view.h"
#include "view/text_control.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    t_textcontrol view;
    ConfigureMessageView(view);
    t_messageview message;
    message.LoadMessageFromBytes(view, std::string(reinterpret_cast<const char *>(data), size));
    view.SelectAll();
    (void)view.GetSelectedText();
    return 0;
}
