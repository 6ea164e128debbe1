/*
 * Holds the process-wide start-up values, the route by which errors reach the user, and the
 * reading of the program's own version. Error texts are Windows-1251 throughout and go through one
 * current sink, which writes to stderr until another is installed. A layer that has a better
 * explanation than errno stores it with SetLastOSErrorText, and ShowLastOSError picks it up. The
 * version comes from a note inside the ELF program file, which GetFileVersionText turns into text
 * and ApplicationTitle uses for the running program.
 */
#include "app/types_x.h"

#include "platform/cp1251.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace quillet {

std::string MessageFileName;
bool RussianUI = false;
t_fontrecord MessageFont { "DejaVu Sans", 9, clWindowText, 0 };
t_fontrecord StatusFont { "DejaVu Sans", 9, clInfoText, 0 };
bool PrintDlgExAvailable = true;

void RaiseMessageError(std::string_view message)
{
    // The exception keeps its own copy, so the view may point to a temporary string.
    throw t_messageerror(std::string(message));
}

bool DetectRussianUI(const char *(*getenv)(const char *))
{
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char *value = getenv(name);
        // A variable set to nothing counts as unset, and the next one is asked.
        if (value == nullptr || *value == '\0')
            continue;
        // "ru", "ru_RU.UTF-8", "ru_UA@..." : the language is what precedes '_', '.' or '@'.
        const std::string_view v(value);
        const std::string_view lang = v.substr(0, v.find_first_of("_.@"));
        // The first variable with a value settles it: with LC_ALL=en_US and LANG=ru_RU the answer
        // is false.
        return lang == "ru";
    }
    return false;
}

void InitStartupValues()
{
    // std::getenv returns char *, not const char *, so its address does not fit the parameter; the
    // lambda adapts it.
    RussianUI = DetectRussianUI([](const char *name) -> const char * { return std::getenv(name); });
    MessageFont.Color = clWindowText;
    StatusFont.Color = clInfoText;
}

namespace {

    class t_stderrsink final : public t_errorsink {
    public:
        void ShowError(std::string_view caption, std::string_view message) override
        {
            const std::string text = Cp1251ToUtf8(caption) + ": " + Cp1251ToUtf8(message) + "\n";
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
    };

    t_stderrsink g_stderrSink;
    // Never null, because SetErrorSink puts the stderr sink in place of nullptr; ShowError relies
    // on that.
    t_errorsink *g_sink = &g_stderrSink;
    // Without a value LastOSErrorText falls back to errno. A stored empty text is still a value
    // and is used as it is.
    std::optional<std::string> g_lastOSError;

    // Trailing blanks, control characters and full stops go.
    std::string TrimErrorText(std::string text)
    {
        // The cast matters: where char is signed, Windows-1251 letters are negative and would be
        // trimmed as control characters.
        while (
            !text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
            text.pop_back();
        return text;
    }

} // namespace

// The sink is not owned: the caller must keep it alive until another is installed. The returned
// pointer can be passed back later to restore the earlier sink.
t_errorsink *SetErrorSink(t_errorsink *sink)
{
    t_errorsink *previous = g_sink;
    g_sink = sink != nullptr ? sink : &g_stderrSink;
    return previous;
}

void ShowError(std::string_view message)
{
    // " Ошибка" in Windows-1251.
    static constexpr char kRussianCaption[] = " \xCE\xF8\xE8\xE1\xEA\xE0";
    g_sink->ShowError(RussianUI ? kRussianCaption : " Error", message);
}

void SetLastOSErrorText(std::string_view text)
{
    g_lastOSError = std::string(text);
}

std::string LastOSErrorText()
{
    std::string text = g_lastOSError ? *g_lastOSError : Utf8ToCp1251(std::strerror(errno));
    // One byte is one character in Windows-1251, so the cut cannot split a letter. Trimming comes
    // afterwards, to remove blanks the cut leaves at the end.
    if (text.size() > 256)
        text.resize(256);
    return TrimErrorText(std::move(text));
}

void ShowLastOSError()
{
    ShowError(LastOSErrorText());
}

namespace {

    // Reads the four version numbers from the ELF note named "Quillet", type 1,
    // that src/platform/version_note.cpp puts into every program file. No
    // note: nullopt. A note whose descriptor is not four numbers: zeros.
    std::optional<std::array<std::uint32_t, 4>> ReadVersionNote(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        auto readAt = [&in](std::uint64_t offset, void *to, std::size_t size) {
            // A short read leaves the stream in a failed state, in which later seeks and reads
            // would fail too.
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            in.read(static_cast<char *>(to), static_cast<std::streamsize>(size));
            return in.gcount() == static_cast<std::streamsize>(size);
        };
        unsigned char ident[16];
        if (!readAt(0, ident, sizeof ident)
            || std::memcmp(ident,
                   "\x7f"
                   "ELF",
                   4)
                != 0
            || ident[5] != 1 /* little endian */)
            return std::nullopt;
        const bool is64 = ident[4] == 2;
        // Puts the number together from its lowest byte up, whatever the byte order of the
        // machine: 34 12 gives 0x1234.
        auto get = [](const unsigned char *p, int size) {
            std::uint64_t v = 0;
            for (int i = size - 1; i >= 0; --i)
                v = (v << 8) | p[i];
            return v;
        };
        unsigned char header[64] = {};
        if (!readAt(0, header, is64 ? 64 : 52))
            return std::nullopt;
        const std::uint64_t shoff = is64 ? get(header + 0x28, 8) : get(header + 0x20, 4);
        const std::uint64_t shentsize = get(header + (is64 ? 0x3A : 0x2E), 2);
        const std::uint64_t shnum = get(header + (is64 ? 0x3C : 0x30), 2);
        // Entries shorter than the section header read below are refused, and the upper limit
        // keeps a damaged count from causing a long scan.
        if (shentsize < (is64 ? 64u : 40u) || shnum == 0 || shnum > 4096)
            return std::nullopt;
        for (std::uint64_t i = 0; i < shnum; ++i) {
            unsigned char sh[64];
            // An unreadable section header ends the search, while an unusable note section further
            // down is only skipped.
            if (!readAt(shoff + i * shentsize, sh, is64 ? 64 : 40))
                return std::nullopt;
            if (get(sh + 4, 4) != 7 /* SHT_NOTE */)
                continue;
            const std::uint64_t offset = is64 ? get(sh + 0x18, 8) : get(sh + 0x10, 4);
            const std::uint64_t size = is64 ? get(sh + 0x20, 8) : get(sh + 0x14, 4);
            // Limits the memory a damaged size field can ask for.
            if (size > 65536)
                continue;
            std::vector<unsigned char> notes(size);
            if (!readAt(offset, notes.data(), notes.size()))
                continue;
            std::size_t at = 0;
            // Each note starts with three four-byte numbers. Name and descriptor follow, each
            // padded to a multiple of four: with a name of 8 and a descriptor of 16 bytes at 0,
            // they start at 12 and 20, and the next note at 36.
            while (at + 12 <= notes.size()) {
                const std::uint64_t nameSize = get(&notes[at], 4);
                const std::uint64_t descSize = get(&notes[at + 4], 4);
                const std::uint64_t type = get(&notes[at + 8], 4);
                const std::size_t nameAt = at + 12;
                const std::size_t descAt = nameAt + ((nameSize + 3) & ~std::uint64_t(3));
                const std::size_t next = descAt + ((descSize + 3) & ~std::uint64_t(3));
                // A note that runs past the section or does not lead forward ends this section;
                // the next section is still tried.
                if (next > notes.size() || next <= at)
                    break;
                // The name's length of 8 includes its terminating zero, which the comparison
                // covers too.
                if (type == 1 && nameSize == 8 && std::memcmp(&notes[nameAt], "Quillet", 8) == 0) {
                    std::array<std::uint32_t, 4> v {};
                    if (descSize == 16) {
                        for (int k = 0; k < 4; ++k)
                            v[k] = static_cast<std::uint32_t>(get(&notes[descAt + 4 * k], 4));
                    }
                    return v;
                }
                at = next;
            }
        }
        return std::nullopt;
    }

} // namespace

std::string GetFileVersionText(const std::string &path, int count)
{
    const auto v = ReadVersionNote(path);
    if (!v)
        return {};
    std::string text = std::to_string((*v)[0]);
    // The first number is given whatever count is, and a count above 4 acts as 4. For 1, 4, 2, 0 a
    // count of 2 gives "1.4".
    for (int i = 1; i < 4 && i < count; ++i)
        text += "." + std::to_string((*v)[i]);
    return text;
}

std::string ApplicationTitle()
{
    // On Linux /proc/self/exe leads to the running program's file, wherever it was started from.
    return "Quillet " + GetFileVersionText("/proc/self/exe", 2);
}

void SaveKeyboardLayout() { }
void ActivateRussianKeyboardLayout() { }
void RestoreKeyboardLayout() { }

} // namespace quillet
