// The message source's lines of a file, laid out in a window-less view with
// link detection, then found in: the first byte gives the pattern's length,
// the pattern comes next, the file after it. Every match the finder selects
// must copy as the pattern itself, case aside.

#include "app/message_source.h"
#include "view/text_control.h"
#include "view/text_find.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace quillet;

namespace {

std::string Folded(std::string_view text)
{
    std::string folded(text);
    for (char &c : folded)
        c = static_cast<char>(FoldCase1251(static_cast<unsigned char>(c)));
    return folded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::size_t n = std::min<std::size_t>(data[0] % 16, input.size());
    const std::string pattern = SourceLineText(input.substr(0, n));
    t_sourcelines lines(input.substr(n));
    t_textcontrol view;
    view.Clear();
    view.AddLineList(0, 0, lines.Take(1000), 0, true);
    t_textfind find(view);
    const auto check = [&](t_findresult result) {
        if (result != t_findresult::Found && result != t_findresult::Wrapped
            && result != t_findresult::WrappedBack)
            return;
        if (find.CurrentNumber() == 0 || find.CurrentNumber() > find.MatchCount())
            std::abort();
        // The runs of a source line (its links among them) lie side by
        // side: the copy has no gap.
        if (Folded(view.GetSelectedText()) != Folded(pattern))
            std::abort();
    };
    check(find.SetPattern(pattern));
    for (int i = 0; i < 3; ++i)
        check(find.Next());
    for (int i = 0; i < 3; ++i)
        check(find.Previous());
    return 0;
}
