/*
 * Builds window titles and computes window rectangles without touching a window. The optional
 * point parsed from text fits the placement directly, so a failed parse leads to centring.
 */
#include "app/window_layout.h"

#include "platform/cp1251.h"
#include "platform/desktop_values.h"

#include <algorithm>
#include <charconv>

namespace quillet {

std::string WindowTitleText(std::string_view subject, std::string_view caption)
{
    if (subject.empty())
        return std::string(caption);
    std::string title(subject);
    title += " \x97 "; // an em dash
    title += caption;
    return title;
}

std::string SourceTitleText(std::string_view subject)
{
    // Converted before joining, since the subject is already Windows-1251 and one string must not
    // mix encodings.
    std::string title = RussianUI ? Utf8ToCp1251("Исходный текст: ") : std::string("Source: ");
    title += subject;
    return title;
}

t_rect PlaceWindow(const t_rect &available, t_point size, const std::optional<t_point> &at)
{
    // At least 1 pixel, even for an empty area.
    const int width = std::max(1, std::min(size.X, available.Width()));
    const int height = std::max(1, std::min(size.Y, available.Height()));
    int left = available.Left + (available.Width() - width) / 2;
    int top = available.Top + (available.Height() - height) / 2;
    if (at) {
        // std::clamp needs its upper bound not below the lower, hence the inner max. In an area 0
        // to 1000, a 300-wide window asked for at 900 lands at 700.
        left = std::clamp(at->X, available.Left, std::max(available.Left, available.Right - width));
        top = std::clamp(at->Y, available.Top, std::max(available.Top, available.Bottom - height));
    }
    return { left, top, left + width, top + height };
}

std::optional<t_point> ParseWindowAt(std::string_view text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto number = [](std::string_view s, int &v) {
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Requiring full consumption rejects "10,20,30" at the second comma; overflow fails
        // through error.
        return error == std::errc() && end == s.data() + s.size() && !s.empty();
    };
    t_point p;
    if (!number(text.substr(0, comma), p.X) || !number(text.substr(comma + 1), p.Y))
        return std::nullopt;
    return p;
}

} // namespace quillet
