/*
 * Searches the document's text without regard to case and shows the match found as the view's
 * selection, with the other matches as marks. Refresh copies the text runs into one folded string
 * and keeps a table of pieces that leads from an offset in it back to a run. FindAll lists the
 * match offsets, Forward and Backward choose one from a starting offset, and Go turns it into
 * selection points, scrolls there and marks the rest. Searches call Refresh first, because the
 * offsets hold only for the document generation they were read from.
 */
#include "view/text_find.h"

#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "text/text_helpers.h"
#include "view/text_control.h"

#include <algorithm>
#include <array>
#include <climits>

namespace quillet {

namespace {

    // Capital and small letter pairs of Windows-1251 outside the two ranges
    // of 32 (A-Z, А-Я).
    constexpr unsigned char kCyrillicPairs[][2] = {
        { 0x80, 0x90 }, // Ђ ђ
        { 0x81, 0x83 }, // Ѓ ѓ
        { 0x8A, 0x9A }, // Љ љ
        { 0x8C, 0x9C }, // Њ њ
        { 0x8D, 0x9D }, // Ќ ќ
        { 0x8E, 0x9E }, // Ћ ћ
        { 0x8F, 0x9F }, // Џ џ
        { 0xA1, 0xA2 }, // Ў ў
        { 0xA3, 0xBC }, // Ј ј
        { 0xA5, 0xB4 }, // Ґ ґ
        { 0xAA, 0xBA }, // Є є
        { 0xAF, 0xBF }, // Ї ї
        { 0xB2, 0xB3 }, // І і
        { 0xBD, 0xBE }, // Ѕ ѕ
    };

    // Starts from the identity, so digits, signs and unpaired bytes stay as they are, and then
    // overwrites the capitals. For example 0xC0 becomes 0xE0.
    constexpr std::array<unsigned char, 256> MakeFoldTable()
    {
        std::array<unsigned char, 256> t {};
        for (int c = 0; c < 256; ++c)
            t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c + 32);
        for (int c = 0xC0; c <= 0xDF; ++c)
            t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c + 32);
        for (const auto &pair : kCyrillicPairs)
            t[pair[0]] = pair[1];
        // Both forms fold to the small е, which 0xC5 also reaches through the range above, so a
        // pattern typed with е finds words spelt with ё and the other way round.
        t[0xA8] = 0xE5; // Ё -> е
        t[0xB8] = 0xE5; // ё -> е
        return t;
    }

    constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

    // Folding replaces byte for byte, so an offset into the folded text is also an offset into the
    // run's own text. Go and MarkOthers depend on this.
    void AppendFolded(std::string &to, std::string_view text)
    {
        const std::size_t at = to.size();
        to.append(text);
        for (auto it = to.begin() + static_cast<std::ptrdiff_t>(at); it != to.end(); ++it)
            *it = static_cast<char>(kFold[static_cast<unsigned char>(*it)]);
    }

    // A run's characters as the view keeps them (never more than its text).
    std::size_t RunLength(const t_block &run)
    {
        return std::min(static_cast<std::size_t>(std::max(run.Length(), 0)), run.Text.size());
    }

} // namespace

unsigned char FoldCase1251(unsigned char c)
{
    return kFold[c];
}

// The result is Windows-1251 in either language, such as "3 of 17, from the top". current is
// printed as given, so the caller passes it counted from 1.
std::string FindStatusText(t_findresult result, std::size_t current, std::size_t count)
{
    const auto text = [](const char *english, const char *russian) {
        return RussianUI ? Utf8ToCp1251(russian) : std::string(english);
    };
    switch (result) {
    case t_findresult::Empty:
        return {};
    case t_findresult::NotFound:
        return text("Not found", "Не найдено");
    case t_findresult::Found:
    case t_findresult::Wrapped:
    case t_findresult::WrappedBack:
        break;
    }
    std::string s = std::to_string(current) + text(" of ", " из ") + std::to_string(count);
    if (result == t_findresult::Wrapped)
        s += text(", from the top", ", с начала");
    else if (result == t_findresult::WrappedBack)
        s += text(", from the bottom", ", с конца");
    return s;
}

t_textfind::t_textfind(t_textcontrol &view)
    : m_view(view)
{
}

const std::string &t_textfind::SearchedText()
{
    Refresh();
    return m_text;
}

void t_textfind::Refresh()
{
    t_blocks &blocks = m_view.Blocks();
    // m_read forces the first reading whatever generation the document has. After a rebuild
    // FindAll leaves no current match, so callers that need the old position take it before
    // calling.
    if (m_read && m_generation == blocks.Generation())
        return;
    m_read = true;
    m_generation = blocks.Generation();
    m_text.clear();
    m_pieces.clear();
    m_lineFirst.clear();
    std::size_t room = 0;
    // The extra byte per item covers the one separator, newline or space, that can precede a run.
    for (std::size_t i = 0; i < blocks.Count(); ++i)
        room += blocks.Item(i).Text.size() + 1;
    m_text.reserve(room);
    m_pieces.reserve(blocks.Count());
    // Lines are told apart as the copied text tells them: a run starting at
    // or below the previous run's bottom starts a new line.
    bool havePrevious = false;
    int prevRight = 0;
    int prevBottom = 0;
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
        const t_block &run = blocks.Item(i);
        if (run.BlockType != btText)
            continue;
        const t_rect &r = run.ItemRect;
        if (!havePrevious || r.Top >= prevBottom) {
            if (havePrevious)
                m_text += '\n';
            // Pushed before the piece itself, so the stored index is that of the line's first
            // piece and the line's number is the list's size less one.
            m_lineFirst.push_back(m_pieces.size());
        } else if (prevRight + 4 < r.Left) {
            // With the previous run ending at 100, a run starting at 105 gets a space and one
            // starting at 104 is joined directly.
            m_text += ' ';
        }
        const std::size_t length = RunLength(run);
        // The separator is already in m_text, so Pos is the run's first character and separators
        // belong to no piece.
        m_pieces.push_back({ i, m_text.size(), length, m_lineFirst.size() - 1 });
        AppendFolded(m_text, run.Text.substr(0, length));
        prevRight = r.Right;
        prevBottom = r.Bottom;
        havePrevious = true;
    }
    FindAll();
}

// Matches don't overlap: "aa" in "aaaa" is found at 0 and 2. They come out in ascending order,
// which the binary searches in Forward and Backward need.
void t_textfind::FindAll()
{
    m_matches.clear();
    m_current = SIZE_MAX;
    if (m_pattern.empty())
        return;
    // The vector search of the text helpers passes text without the
    // pattern's first two bytes at memory speed.
    const char *const begin = m_text.data();
    const char *const end = begin + m_text.size();
    for (const char *at = FindExact(begin, m_pattern, end); at != nullptr;
         at = FindExact(at + m_pattern.size(), m_pattern, end))
        m_matches.push_back(static_cast<std::size_t>(at - begin));
}

// Gives the last piece starting at or before pos. With pieces at 0 and 6 and a space at 5,
// position 5 gives the first piece, so callers must check the offset against Length.
std::size_t t_textfind::PieceAt(std::size_t pos) const
{
    const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), pos,
        [](std::size_t p, const t_piece &piece) { return p < piece.Pos; });
    return it == m_pieces.begin() ? 0 : static_cast<std::size_t>(it - m_pieces.begin()) - 1;
}

// The first run in document order reaching below the window's top edge is where a search without
// an earlier position begins.
std::size_t t_textfind::ViewTopPosition()
{
    const int top = m_view.ToLogical(0, 0).Y;
    for (const t_piece &piece : m_pieces)
        if (m_view.Blocks().Item(piece.Item).ItemRect.Bottom > top)
            return piece.Pos;
    return 0;
}

t_findresult t_textfind::SetPattern(std::string_view pattern)
{
    std::string folded;
    // The pattern ends at the first line break or NUL, so no match spans two lines. The explicit
    // length 3 keeps the NUL in the set.
    AppendFolded(folded, pattern.substr(0, pattern.find_first_of(std::string_view("\r\n\0", 3))));
    Refresh();
    // Must be read before FindAll resets m_current. Since the search from here includes the
    // origin, lengthening "ab" to "abc" stays on the same match while it still fits.
    const std::size_t origin = m_current < m_matches.size() ? m_matches[m_current]
        : m_origin != SIZE_MAX                              ? m_origin
                                                            : ViewTopPosition();
    m_pattern = std::move(folded);
    FindAll();
    if (m_pattern.empty()) {
        m_origin = SIZE_MAX;
        m_view.SetMarks({});
        return t_findresult::Empty;
    }
    m_origin = origin;
    if (m_matches.empty()) {
        m_view.SetMarks({});
        return t_findresult::NotFound;
    }
    return Forward(origin, false);
}

t_findresult t_textfind::Next()
{
    return Step(true);
}

t_findresult t_textfind::Previous()
{
    return Step(false);
}

t_findresult t_textfind::Step(bool forward)
{
    const bool current = m_current < m_matches.size();
    // Saved ahead of Refresh, which may drop the current match; a step after a document change
    // then continues from the same offset in the new text.
    const std::size_t before = current ? m_matches[m_current] : SIZE_MAX;
    Refresh();
    if (m_pattern.empty())
        return t_findresult::Empty;
    if (m_matches.empty())
        return t_findresult::NotFound;
    const std::size_t from = current ? before : m_origin != SIZE_MAX ? m_origin : ViewTopPosition();
    return forward ? Forward(from, current) : Backward(from);
}

// Needs at least one match. With matches at 3, 10 and 20 and from 10, past gives 20 and otherwise
// 10; from 20 with past wraps to 3.
t_findresult t_textfind::Forward(std::size_t from, bool past)
{
    const auto it = past ? std::upper_bound(m_matches.begin(), m_matches.end(), from)
                         : std::lower_bound(m_matches.begin(), m_matches.end(), from);
    return it == m_matches.end() ? Go(0, t_findresult::Wrapped)
                                 : Go(static_cast<std::size_t>(it - m_matches.begin()));
}

// Takes the last match strictly before from: with matches at 3, 10 and 20, from 10 gives 3 and
// from 3 wraps back to 20.
t_findresult t_textfind::Backward(std::size_t from)
{
    const auto it = std::lower_bound(m_matches.begin(), m_matches.end(), from);
    return it == m_matches.begin() ? Go(m_matches.size() - 1, t_findresult::WrappedBack)
                                   : Go(static_cast<std::size_t>(it - m_matches.begin()) - 1);
}

// The pattern and its matches stay, so a later Next or Previous works again, starting from the top
// of the view.
void t_textfind::Stop()
{
    m_view.SetMarks({});
    m_current = SIZE_MAX;
    m_origin = SIZE_MAX;
}

t_findresult t_textfind::Go(std::size_t index, t_findresult result)
{
    m_current = index;
    m_origin = m_matches[index];
    const std::size_t start = m_matches[index];
    const std::size_t end = start + m_pattern.size();
    // The first and the last run the match touches; a match starting on the
    // space read between two runs starts at the next run.
    std::size_t a = PieceAt(start);
    std::size_t aOffset = start - m_pieces[a].Pos;
    // The line check keeps the start from moving on to the following line.
    if (aOffset >= m_pieces[a].Length && a + 1 < m_pieces.size()
        && m_pieces[a + 1].Line == m_pieces[a].Line) {
        ++a;
        aOffset = 0;
    }
    // Looks up the last matched character, since end itself may already be the next run's first
    // position. A match ending on a space is cut back to its run's end.
    const std::size_t b = PieceAt(end - 1);
    const std::size_t bOffset = std::min(end - m_pieces[b].Pos, m_pieces[b].Length);
    aOffset = std::min(aOffset, m_pieces[a].Length);

    // The selection runs along the line at a height inside every run of it:
    // the lowest top and the highest bottom of the line's runs.
    t_blocks &blocks = m_view.Blocks();
    const std::size_t line = m_pieces[a].Line;
    const std::size_t lineEnd =
        line + 1 < m_lineFirst.size() ? m_lineFirst[line + 1] : m_pieces.size();
    int top = INT_MIN;
    int bottom = INT_MAX;
    for (std::size_t k = m_lineFirst[line]; k < lineEnd; ++k) {
        const t_rect &r = blocks.Item(m_pieces[k].Item).ItemRect;
        top = std::max(top, r.Top);
        bottom = std::min(bottom, r.Bottom);
    }
    Canvas &canvas = m_view.ViewCanvas();
    const auto pointAt = [&](std::size_t piece, std::size_t offset) {
        const t_block &run = blocks.Item(m_pieces[piece].Item);
        if (run.RunFont)
            t_blocks::ApplyFont(*run.RunFont, canvas);
        // Measures the run's own text rather than the folded copy, as capitals and small letters
        // can differ in width.
        return t_point { run.ItemRect.Left + canvas.TextExtent(run.Text.substr(0, offset)).X,
            bottom };
    };
    const t_point anchor = pointAt(a, aOffset);
    const t_point caret = pointAt(b, bOffset);
    m_view.SetSelectionPoints(anchor, caret);
    m_view.ScrollIntoView({ anchor.X, top, caret.X, bottom });
    MarkOthers();
    return result;
}

// Leaves out the current match, which the selection shows, so m_current must be set before the
// call. Only the first kMaxMarks matches of the document are considered.
void t_textfind::MarkOthers()
{
    std::vector<t_mark> marks;
    const std::size_t n = std::min(m_matches.size(), kMaxMarks);
    marks.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (k == m_current)
            continue;
        const std::size_t start = m_matches[k];
        const std::size_t end = start + m_pattern.size();
        for (std::size_t p = PieceAt(start); p < m_pieces.size() && m_pieces[p].Pos < end; ++p) {
            const t_piece &piece = m_pieces[p];
            // A match crossing runs gets a mark in each. For 4 to 9 over pieces at 0 (length 5)
            // and 6 (length 8), the marks are 4 to 5 and 0 to 3.
            const std::size_t from = start > piece.Pos ? start - piece.Pos : 0;
            const std::size_t to = std::min(end - piece.Pos, piece.Length);
            // Drops a piece of which the match touches only the space after it.
            if (from < to)
                marks.push_back({ piece.Item, static_cast<int>(from), static_cast<int>(to) });
        }
    }
    m_view.SetMarks(std::move(marks));
}

} // namespace quillet
