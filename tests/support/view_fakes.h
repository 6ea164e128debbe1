/*
 * Lets a test drive the text control without a real window, screen or clipboard. The test sets
 * public fields such as the size or track position, runs the control, then reads what was
 * recorded. Calls append to the lists in the order they come and nothing here empties them, so a
 * test interested only in later calls must clear them itself. Two switches make the picture throw,
 * to reach the failure paths of copying and drawing.
 */
#pragma once

// Stand-ins for the view's surroundings: a window that records what the
// control asks of it, a picture of one colour, a clipboard that keeps the text.

#include "platform/clipboard.h"
#include "platform/picture.h"
#include "platform/plain_canvas.h"
#include "view/text_control.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillet::test {

class t_fakewindow : public t_textwindow {
public:
    struct t_invalidation {
        bool Whole = false;
        t_rect Area;
        bool Erase = false;
    };
    struct t_range {
        t_scrollbar Bar;
        int Max;
        int Page;
        int Position;
    };

    t_point ClientSize() const override { return Size; }
    void Invalidate(const t_rect *area, bool erase) override
    {
        // Whole has to be read before Area: a null area leaves Area at its default value. The
        // rectangle is copied, so the entry outlives the caller's own.
        Invalidations.push_back({ area == nullptr, area ? *area : t_rect {}, erase });
    }
    void ScrollClient(int dx, int dy) override { Scrolls.push_back({ dx, dy }); }
    void SetScrollRange(t_scrollbar bar, int max, int page, int position) override
    {
        Ranges.push_back({ bar, max, page, position });
    }
    void SetScrollPosition(t_scrollbar, int) override { ++Positions; }
    bool TrackPosition(t_scrollbar, int &position) override
    {
        // Without a track the false result leaves position as the caller set it.
        if (!HasTrack)
            return false;
        position = Track;
        return true;
    }
    Canvas &MeasuringCanvas() override { return Measure; }
    bool HasFocus() const override { return Focused; }
    void SetFocus() override { Focused = true; }

    t_point Size { 400, 300 };
    std::vector<t_invalidation> Invalidations;
    std::vector<t_point> Scrolls;
    std::vector<t_range> Ranges;
    int Positions = 0;
    bool HasTrack = false;
    int Track = 0;
    bool Focused = false;
    t_plaincanvas Measure;
};

class t_testpicture : public t_picture {
public:
    t_testpicture(int width, int height, t_pixel color = 0xFF00FF00)
    {
        m_raster.Width = width;
        m_raster.Height = height;
        // A width or height of zero or less gives no pixels, though both sizes are still reported
        // as given; 3 by 2 gives six pixels.
        m_raster.Pixels.assign(
            static_cast<std::size_t>(width > 0 && height > 0 ? width * height : 0), color);
    }
    void LoadFromBytes(std::string_view) override { }
    int Width() const override { return m_raster.Width; }
    int Height() const override { return m_raster.Height; }
    std::unique_ptr<t_picture> Clone() const override
    {
        if (FailClone)
            throw std::runtime_error("no memory for the copy");
        // The copy carries FailDraw along, so a picture set to fail in drawing still fails after
        // cloning.
        return std::make_unique<t_testpicture>(*this);
    }
    std::string ClassName() const override { return "TTestPicture"; }
    const t_raster &Raster() const override { return m_raster; }
    void Draw(Canvas &canvas, const t_rect &dest) const override
    {
        if (FailDraw)
            throw std::runtime_error("broken picture");
        t_picture::Draw(canvas, dest);
    }

    bool FailClone = false;
    bool FailDraw = false;

private:
    t_raster m_raster;
};

class t_fakeclipboard : public t_clipboard {
public:
    void SetUnicodeText(std::u16string_view text) override
    {
        Text = std::u16string(text);
        ++Sets;
    }
    std::u16string Text;
    int Sets = 0;
};

} // namespace quillet::test
