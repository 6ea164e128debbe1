#pragma once

// Finding text in the view's document, for the find bar: the runs are read
// line by line (the runs of one line joined, a gap between runs read as a
// space), every match of the pattern is found ignoring the case of Latin and
// Cyrillic letters, the current match becomes the selection and is scrolled
// into view, and the others are marked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class t_textcontrol;

// The Windows-1251 character c with the case folded away: capitals of Latin
// and Cyrillic letters become small ones, and Ё and ё become е, as Russian
// text is often written with е for ё.
[[nodiscard]] unsigned char FoldCase1251(unsigned char c);

enum class t_findresult {
    Found, // a match, without passing an end of the document
    Wrapped, // a match, after going on from the top
    WrappedBack, // a match, after going back on from the bottom
    NotFound,
    Empty, // no pattern
};

// The find bar's message for a result: the match's number and the count,
// the wrap, "Not found" (Windows-1251, by RussianUI).
[[nodiscard]] std::string FindStatusText(
    t_findresult result, std::size_t current, std::size_t count);

class t_textfind {
public:
    explicit t_textfind(t_textcontrol &view);

    // Sets the pattern (Windows-1251) and goes to its first match at or after
    // the current match's start, or else after the top of the view; typing
    // into the bar calls it with every change.
    t_findresult SetPattern(std::string_view pattern);
    t_findresult Next();
    t_findresult Previous();
    // Takes the marks away (the bar is closed); the selection stays.
    void Stop();

    // The matches of the pattern and the current one's number (from 1; 0:
    // none).
    [[nodiscard]] std::size_t MatchCount() const { return m_matches.size(); }
    [[nodiscard]] std::size_t CurrentNumber() const
    {
        return m_current < m_matches.size() ? m_current + 1 : 0;
    }

    // The text searched: the lines of the document, folded, joined by LF.
    [[nodiscard]] const std::string &SearchedText();

    // Marks beyond this many matches are left out (the matches are counted
    // and visited all the same).
    static constexpr std::size_t kMaxMarks = 1'000'000;

private:
    struct t_piece {
        std::size_t Item = 0; // the run's index among the items
        std::size_t Pos = 0; // where its characters start in m_text
        std::size_t Length = 0;
        std::size_t Line = 0;
    };
    // Reads the document again when it changed since it was last read.
    void Refresh();
    void FindAll();
    // The run holding position pos of m_text (the last one starting at or
    // before it).
    [[nodiscard]] std::size_t PieceAt(std::size_t pos) const;
    // A step from the current match, or from where the search starts.
    t_findresult Step(bool forward);
    // The first match at or after from (after it, when past), else the first
    // of all; the last match before from, else the last of all.
    t_findresult Forward(std::size_t from, bool past);
    t_findresult Backward(std::size_t from);
    t_findresult Go(std::size_t index, t_findresult result = t_findresult::Found);
    void MarkOthers();
    // The position the search starts from when there is no current match:
    // the first run at or below the top of the view.
    [[nodiscard]] std::size_t ViewTopPosition();

    t_textcontrol &m_view;
    bool m_read = false;
    std::uint64_t m_generation = 0;
    std::string m_text;
    std::vector<t_piece> m_pieces;
    std::vector<std::size_t> m_lineFirst; // each line's first piece
    std::string m_pattern; // folded
    std::vector<std::size_t> m_matches; // starts in m_text, ascending
    std::size_t m_current = SIZE_MAX;
    // The current match's start, kept while the pattern changes.
    std::size_t m_origin = SIZE_MAX;
};

} // namespace quillet
