#include "mime/mime_parts.h"

#include "text/text_helpers.h"

#include <algorithm>
#include <optional>

namespace quillet {

namespace {

    constexpr std::string_view kHeaderEnd = "\r\n\r\n";

    inline unsigned char U(char c)
    {
        return static_cast<unsigned char>(c);
    }

    // One multipart whose sub-parts are still being cut: the delimiter
    // (LF "--" boundary), the cursor and the end of the sub-part area.
    struct t_splitframe {
        std::string Delimiter;
        const char *Cursor;
        const char *Stop;
        int Depth;
    };

    // Moves a found LF back onto the CR in front of it, when that CR lies after
    // floor: the line break before a delimiter belongs to the delimiter
    // (RFC 2046 section 5.1.1).
    const char *BackOntoCr(const char *lf, const char *floor)
    {
        return (lf > floor && lf[-1] == '\r') ? lf - 1 : lf;
    }

    // Cuts the part [begin, end): appends it to parts and, for a multipart
    // whose opening delimiter was found, returns the frame for cutting its
    // sub-parts. Sub-parts are cut by the caller's loop, not by recursion, so
    // hostile nesting cannot exhaust the stack.
    std::optional<t_splitframe> CutPart(std::vector<std::unique_ptr<t_mimepart>> &parts,
        const char *begin, const char *end, int depth)
    {
        auto part = std::make_unique<t_mimepart>();
        const char *crlf = FindNoCase(begin, kHeaderEnd, end);
        part->PartBegin = part->HeaderBegin = begin;
        part->HeaderEnd = crlf != nullptr ? crlf + 2 : end;
        part->PartEnd = end;
        t_mimepart &p = *part;
        parts.push_back(std::move(part));

        const std::string boundary = GetHeaderParameter(p, "Content-Type", "boundary");
        if (boundary.empty() || depth >= t_mimeparts::kMaxDepth) {
            p.BodyBegin =
                std::min(p.HeaderEnd + std::min<std::ptrdiff_t>(2, end - p.HeaderEnd), end);
            p.BodyEnd = end;
            return std::nullopt;
        }

        std::string delimiter = "\n--" + boundary;
        const char *open = FindExact(p.HeaderEnd, delimiter, end);
        if (open == nullptr)
            return std::nullopt; // no delimiter: a multipart without body
        // The two bytes after the boundary (normally its line break) are
        // skipped unexamined; positions never leave the area.
        const char *afterOpen = open + delimiter.size();
        p.BodyBegin = afterOpen + std::min<std::ptrdiff_t>(2, end - afterOpen);

        const std::string closing = delimiter + "--";
        const char *close = FindExact(p.BodyBegin, closing, end);
        const char *stop = end;
        if (close != nullptr) {
            const char *afterClose = close + closing.size();
            p.BodyEnd = BackOntoCr(close, begin);
            p.PartEnd = afterClose + std::min<std::ptrdiff_t>(2, end - afterClose);
            stop = p.BodyEnd;
        }
        return t_splitframe { std::move(delimiter), p.BodyBegin, stop, depth };
    }

} // namespace

t_mimeparts::t_mimeparts(const char *block, std::size_t size)
{
    if (block != nullptr && size > 0)
        Split(block, block + size);
}

void t_mimeparts::Split(const char *begin, const char *end)
{
    std::vector<t_splitframe> stack;
    const char *cursor = begin;
    // Bytes after a top-level multipart's closing delimiter (an epilogue) are
    // cut as further top-level parts.
    while (cursor < end) {
        const std::size_t index = m_parts.size();
        if (auto frame = CutPart(m_parts, cursor, end, 0))
            stack.push_back(std::move(*frame));
        while (!stack.empty()) {
            t_splitframe &f = stack.back();
            if (f.Cursor >= f.Stop) {
                stack.pop_back();
                continue;
            }
            const char *childBegin = f.Cursor;
            const char *childEnd = f.Stop;
            const char *found = FindExact(f.Cursor, f.Delimiter, f.Stop);
            if (found != nullptr) {
                childEnd = BackOntoCr(found, f.Cursor);
                const char *afterBoundary = found + f.Delimiter.size();
                f.Cursor = afterBoundary + std::min<std::ptrdiff_t>(2, f.Stop - afterBoundary);
            } else {
                f.Cursor = f.Stop; // the last sub-part runs to the end of the area
            }
            const int depth = f.Depth + 1;
            // f may dangle once the child's frame is pushed.
            if (auto child = CutPart(m_parts, childBegin, childEnd, depth))
                stack.push_back(std::move(*child));
        }
        const char *next = m_parts[index]->PartEnd;
        if (next <= cursor)
            break;
        cursor = next;
    }
}

t_mimepart *t_mimeparts::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_parts[static_cast<std::size_t>(index)].get();
}

bool t_mimeparts::HasVisibleBody(const t_mimepart &part)
{
    const std::string_view body = part.Body();
    return std::any_of(body.begin(), body.end(), [](char c) { return U(c) > 13 && c != ' '; });
}

t_mimepart *t_mimeparts::FindPlainTextPart() const
{
    t_mimepart *result = nullptr;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        t_mimepart &part = *m_parts[i];
        const std::string type = GetContentType(part);
        if (i == 0 && type.empty())
            result = &part;
        if (type == "text/plain") {
            result = &part;
            if (HasVisibleBody(part))
                break;
        }
    }
    return result;
}

t_mimepart *t_mimeparts::FindHtmlPart() const
{
    for (const auto &part : m_parts) {
        const std::string type = GetContentType(*part);
        if (type == "text/html" || type == "text/htm")
            return part.get();
    }
    return nullptr;
}

namespace {

    struct t_span {
        const char *Begin = nullptr;
        const char *End = nullptr;
    };

    // The raw value span of a field: the first line (other than the header's
    // first line) that starts with the name and a colon, else the header's
    // first line; continuation lines start with a byte of 32 or below.
    t_span FindHeaderField(const t_mimepart &part, std::string_view name)
    {
        const char *hb = part.HeaderBegin;
        const char *he = part.HeaderEnd;
        if (hb == nullptr || he == nullptr || he <= hb)
            return {};
        std::string pattern;
        pattern.reserve(name.size() + 3);
        pattern.append("\r\n").append(name).push_back(':');
        const char *value = nullptr;
        if (const char *at = FindNoCase(hb, pattern, he))
            value = at + pattern.size();
        else if (static_cast<std::size_t>(he - hb) >= name.size() + 1
            && MatchNoCase(hb, std::string_view(pattern).substr(2), name.size() + 1, he))
            value = hb + name.size() + 1;
        if (value == nullptr)
            return {};

        const char *search = value;
        for (;;) {
            const char *crlf = FindExact(search, "\r\n", he);
            if (crlf == nullptr || crlf + 2 >= he)
                return { value, he };
            if (U(crlf[2]) > 32)
                return { value, crlf };
            search = crlf + 2;
        }
    }

} // namespace

std::string GetHeaderValue(const t_mimepart &part, std::string_view name)
{
    const t_span span = FindHeaderField(part, name);
    std::string value;
    if (span.Begin == nullptr)
        return value;
    value.reserve(static_cast<std::size_t>(span.End - span.Begin));
    // Unfold: each CR goes together with every byte of 0..32 right after it,
    // so the two sides of a fold join without a space.
    for (const char *p = span.Begin; p < span.End;) {
        if (*p == '\r') {
            ++p;
            while (p < span.End && U(*p) <= 32)
                ++p;
            continue;
        }
        value.push_back(*p++);
    }
    return value;
}

std::string GetHeaderParameter(
    const t_mimepart &part, std::string_view field, std::string_view parameter)
{
    std::string value = GetHeaderValue(part, field);
    if (const auto nul = value.find('\0'); nul != std::string::npos)
        value.resize(nul);
    const std::size_t semicolon = value.find(';');
    if (semicolon == std::string::npos)
        return parameter.empty() ? value : std::string();
    if (parameter.empty())
        return value.substr(0, semicolon);

    const std::string_view v(value);
    const std::size_t size = v.size();
    const std::size_t n = std::min(parameter.find('\0'), parameter.size());
    std::string result;
    std::size_t q = 0;
    while (q < size) {
        const char *found = FindNoCase(v.data() + q, parameter, v.data() + size);
        if (found == nullptr)
            break;
        const auto at = static_cast<std::size_t>(found - v.data());
        const std::size_t after = at + n;
        // The name counts only as a whole word: "name" must not match inside
        // "filename", nor "charset" inside another word.
        const bool startsWord =
            at == 0 || U(v[at - 1]) < 33 || v[at - 1] == ':' || v[at - 1] == ';';
        const bool endsWord =
            after == size || U(v[after]) < 33 || v[after] == '*' || v[after] == '=';
        if (!startsWord || !endsWord) {
            q = at + 1;
            continue;
        }
        q = after;
        const bool extended = q < size && v[q] == '*';
        if (extended) {
            while (q < size && v[q] != '=')
                ++q;
        } else {
            while (q < size && (U(v[q]) < 33 || v[q] == '='))
                ++q;
        }
        if (q < size && v[q] == '=')
            ++q;
        if (q < size && v[q] == '"')
            ++q;
        std::size_t stop = v.find(';', q);
        if (stop == std::string_view::npos)
            stop = size;
        if (stop > 0 && v[stop - 1] == '"')
            --stop;
        if (stop > q)
            result.append(v.substr(q, stop - q));
        // RFC 2231: name*0, name*1... and name*= collect every later occurrence.
        if (!extended)
            break;
    }
    return result;
}

std::string GetContentType(const t_mimepart &part)
{
    return AsciiLower(
        TrimCharSet(GetHeaderParameter(part, "Content-Type", ""), t_byteset::Range(0, 32)));
}

} // namespace quillet
