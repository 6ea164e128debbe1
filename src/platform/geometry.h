#pragma once

// Integer points and rectangles, in whatever units the caller works in (logical
// 1/1440 inch units in the document, device pixels on a canvas). A rectangle is
// half-open: it holds x in [Left, Right) and y in [Top, Bottom).

namespace quillet {

struct t_point {
    int X = 0;
    int Y = 0;
    friend bool operator==(const t_point &, const t_point &) = default;
};

struct t_rect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    [[nodiscard]] int Width() const { return Right - Left; }
    [[nodiscard]] int Height() const { return Bottom - Top; }
    [[nodiscard]] bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const t_rect &, const t_rect &) = default;
};

} // namespace quillet
