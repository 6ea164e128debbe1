// quillet-cat: the message view in a terminal. Composes the view exactly as the
// viewer does (on the fixed-metric canvas), selects all and prints the text;
// or lists the parts, saves the attachments, or paints the view into a PNG.

#include "app/file_names.h"
#include "app/file_types.h"
#include "app/message_json.h"
#include "app/message_view.h"
#include "app/paint_module.h"
#include "app/part_output.h"
#include "app/save_attachments.h"
#include "app/startup_values.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/date_text.h"
#include "platform/files.h"
#include "platform/large_block.h"
#include "platform/locale_dates.h"
#include "platform/message_error.h"
#include "platform/version_text.h"
#include "text/terminal_text.h"
#include "text/text_helpers.h"
#include "view/text_control.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace quillet;

namespace {

enum class t_action { Print, Parts, Save, Png, Json, Part, Pdf, PdfDir, Help, Version };

struct t_options {
    t_action Action = t_action::Print;
    std::string File;
    std::string SaveDir;
    std::string PngOut;
    int Width = 0;
    // --size: the picture is the top of the view within Size x Size pixels.
    int Size = 0;
    int PartIndex = 0;
    std::string PartOut;
    std::string PdfOut;
    std::string PdfDir;
    t_paper Paper = t_paper::Locale;
    // Every message file given; File is the first.
    std::vector<std::string> Files;
};

// A whole number from 0 to limit, else -1.
int Count(const char *value, int limit)
{
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    return *value != '\0' && *end == '\0' && errno == 0 && n >= 0 && n <= limit ? int(n) : -1;
}

// An option of the command line. The usage text, the parsing and the choice
// whether the Qt platform is needed all come from kOptions: a new option is a
// new row.
struct t_option {
    std::string_view Name; // "--parts"
    std::string_view Alias; // another name ("-h"), or empty
    // The usage line's left column; empty: the option is shown in another's.
    std::string_view Shown;
    std::string_view Help;
    // What the option does: Help and Version act at once, Parts, Save and
    // Png choose what is done (one at most), Print only modifies.
    t_action Action;
    // Takes the value after the option and returns false when it is not
    // valid; nullptr: the option takes no value.
    bool (*Take)(t_options &options, const char *value);
    // The usage error when the value is missing or not valid.
    std::string_view BadValue;
    // The option only goes with one of these others, named apart by blanks
    // (empty: with any).
    std::string_view GoesWith;
    // Painting needs the Qt platform (a QGuiApplication), with its display
    // and icon theme; the text, the part list and the saved files do not.
    bool NeedsGui;
};

constexpr std::array kOptions = {
    t_option { "--parts", "", "--parts", "list the parts: index, type, attachment name, body bytes",
        t_action::Parts, nullptr, "", "", false },
    t_option { "--save-attachments", "", "--save-attachments DIR",
        "save every attachment into DIR (existing files are kept)", t_action::Save,
        [](t_options &o, const char *value) {
            o.SaveDir = value;
            return true;
        },
        "--save-attachments needs a folder", "", false },
    t_option { "--png", "", "--png OUT [--width PX]", "paint the view into the PNG file OUT",
        t_action::Png,
        [](t_options &o, const char *value) {
            o.PngOut = value;
            return true;
        },
        "--png needs a file name", "", true },
    t_option { "--width", "", "", "", t_action::Print,
        [](t_options &o, const char *value) {
            o.Width = std::atoi(value);
            return o.Width > 0 && o.Width <= 20000;
        },
        "--width needs a number of pixels from 1 to 20000", "--png", false },
    t_option { "--size", "", "--size S", "with --png: the top of the view within S x S pixels",
        t_action::Print,
        [](t_options &o, const char *value) {
            o.Size = Count(value, 4096);
            return o.Size > 0;
        },
        "--size needs a number of pixels from 1 to 4096", "--png", false },
    t_option { "--json", "", "--json", "the message as one JSON object (see the README)",
        t_action::Json, nullptr, "", "", false },
    t_option { "--part", "", "--part N [-o FILE]",
        "part N's decoded body to stdout, or into the new FILE", t_action::Part,
        [](t_options &o, const char *value) {
            o.PartIndex = Count(value, 1 << 30);
            return o.PartIndex >= 0;
        },
        "--part needs a part index (see --parts)", "", false },
    t_option { "-o", "", "", "", t_action::Print,
        [](t_options &o, const char *value) {
            o.PartOut = value;
            return !o.PartOut.empty();
        },
        "-o needs a file name", "--part", false },
    t_option { "--pdf", "", "--pdf OUT", "print the view into the PDF file OUT", t_action::Pdf,
        [](t_options &o, const char *value) {
            o.PdfOut = value;
            return !o.PdfOut.empty();
        },
        "--pdf needs a file name", "", true },
    t_option { "--pdf-dir", "", "--pdf-dir DIR FILE...",
        "print each FILE into DIR/<its name without .eml>.pdf", t_action::PdfDir,
        [](t_options &o, const char *value) {
            o.PdfDir = value;
            return !o.PdfDir.empty();
        },
        "--pdf-dir needs a folder", "", true },
    t_option { "--paper", "", "--paper a4|letter",
        "the PDF's paper (default: the locale's, LC_PAPER)", t_action::Print,
        [](t_options &o, const char *value) {
            const std::string_view paper = value;
            o.Paper = paper == "a4" ? t_paper::A4
                : paper == "letter" ? t_paper::Letter
                                    : t_paper::Locale;
            return o.Paper != t_paper::Locale;
        },
        "--paper needs a4 or letter", "--pdf --pdf-dir", false },
    t_option { "--help", "-h", "--help", "show this help", t_action::Help, nullptr, "", "", false },
    t_option { "--version", "", "--version", "show the program's name and version",
        t_action::Version, nullptr, "", "", false },
};

// The width of the usage lines' left column.
constexpr std::size_t kShownWidth = 22;

const t_option *FindOption(std::string_view arg)
{
    for (const t_option &option : kOptions) {
        if (arg == option.Name || (!option.Alias.empty() && arg == option.Alias))
            return &option;
    }
    return nullptr;
}

bool ChoosesAction(const t_option &option)
{
    return option.Action != t_action::Print && option.Action != t_action::Help
        && option.Action != t_action::Version;
}

std::string UsageText()
{
    std::string text =
        "Usage: quillet-cat [OPTION] FILE.eml\n"
        "Prints the message as the Quillet viewer shows it; FILE \"-\" reads it from\n"
        "standard input (./- names a file called \"-\").\n";
    for (const t_option &option : kOptions) {
        if (option.Shown.empty())
            continue;
        text += "  ";
        text += option.Shown;
        text.append(kShownWidth - std::min(kShownWidth, option.Shown.size()), ' ');
        text += "  ";
        text += option.Help;
        text += '\n';
    }
    return text;
}

// "--parts, --save-attachments and --png exclude each other".
std::string ExclusionText()
{
    std::vector<std::string_view> names;
    for (const t_option &option : kOptions) {
        if (ChoosesAction(option))
            names.push_back(option.Name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text + " exclude each other";
}

int UsageError(const std::string &message)
{
    std::fprintf(stderr, "quillet-cat: %s\n%s", message.c_str(), UsageText().c_str());
    return 2;
}

// Whether the stream goes to a terminal, where a message's control
// characters would drive it; asked once.
bool IsTerminal(std::FILE *to)
{
    static const bool out = ::isatty(STDOUT_FILENO) == 1;
    static const bool err = ::isatty(STDERR_FILENO) == 1;
    return to == stdout ? out : to == stderr && err;
}

// The first error of writing standard output (a full disk, the file-size
// limit), 0 while there is none.
int g_outputError = 0;

// Writes text as it is into a file or a pipe; to a terminal with its control
// characters shown as placeholders.
void Write(std::FILE *to, std::string_view text)
{
    const std::string safe = IsTerminal(to) ? TerminalSafeText(text) : std::string();
    const std::string_view bytes = IsTerminal(to) ? std::string_view(safe) : text;
    if (std::fwrite(bytes.data(), 1, bytes.size(), to) != bytes.size() && to == stdout
        && g_outputError == 0)
        g_outputError = errno;
}

// status, or 1 after an error message when standard output could not be
// written whole.
int OutputStatus(int status)
{
    if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
    if (g_outputError == 0)
        return status;
    Write(stderr,
        std::string("quillet-cat: cannot write standard output: ") + std::strerror(g_outputError)
            + "\n");
    return 1;
}

// Writes the selected text for a terminal: CR LF as LF, UTF-8, one final
// line end. The view hands the text over in pieces of about 64 KB, so that
// neither all of it nor all of its UTF-8 form is held at once and each piece
// stays in the cache. CR and LF are the same bytes in UTF-8, so the line ends
// are made in place after the conversion; a CR that ends a piece waits for
// the byte after it.
class t_terminaltext {
public:
    static constexpr std::size_t kPiece = 1 << 16;

    explicit t_terminaltext(std::FILE *to)
        : m_to(to)
    {
    }

    // Writes text up to its last LF (all of it when final) and leaves the
    // rest in text.
    void Write(std::string &text, bool final)
    {
        std::size_t stop = text.size();
        if (!final) {
            const auto *lf = static_cast<const char *>(memrchr(text.data(), '\n', text.size()));
            if (lf != nullptr)
                stop = std::size_t(lf - text.data()) + 1;
            else if (stop > 0 && text.back() == '\r')
                --stop;
        }
        if (stop == 0)
            return;
        m_last = text[stop - 1];
        WriteConverted(std::string_view(text.data(), stop));
        text.erase(0, stop);
    }

    // The final line end, when the text did not end with one.
    void Finish()
    {
        if (m_last != '\n')
            std::fputc('\n', m_to);
    }

private:
    // Writes cp1251, in which a CR is never the last byte unless the whole
    // text ends there.
    void WriteConverted(std::string_view cp1251)
    {
        std::string text = Cp1251ToUtf8(cp1251);
        char *const begin = text.data();
        char *const last = begin + text.size();
        char *out = begin;
        for (char *at = begin; at < last;) {
            auto *cr = static_cast<char *>(std::memchr(at, '\r', std::size_t(last - at)));
            char *upTo = cr != nullptr ? cr : last;
            if (out != at)
                std::memmove(out, at, std::size_t(upTo - at));
            out += upTo - at;
            if (cr == nullptr)
                break;
            if (cr + 1 >= last || cr[1] != '\n')
                *out++ = '\r';
            at = cr + 1;
        }
        ::Write(m_to, std::string_view(begin, std::size_t(out - begin)));
    }

    std::FILE *m_to;
    char m_last = 0;
};

void WriteTerminalText(std::FILE *to, t_textcontrol &view)
{
    t_terminaltext terminal(to);
    std::string text;
    text.reserve(2 * t_terminaltext::kPiece);
    view.Blocks().AppendSelectedText(text, t_terminaltext::kPiece,
        [&terminal](std::string &piece) { terminal.Write(piece, false); });
    terminal.Write(text, true);
    terminal.Finish();
}

int ReportError(const t_messageview &message)
{
    if (message.ErrorText.empty())
        return 0;
    Write(stderr, "quillet-cat: " + Cp1251ToUtf8(message.ErrorText) + "\n");
    return 1;
}

int PrintParts(const t_messageview &message)
{
    if (message.MimeParts == nullptr)
        return 1;
    for (int i = 0; i < message.MimeParts->Count(); ++i) {
        const t_mimepart &part = *message.MimeParts->Items(i);
        std::string size;
        try {
            size = std::to_string(DecodedBodySize(part));
        } catch (const t_messageerror &e) {
            size = e.what();
        }
        Write(stdout,
            std::to_string(i) + "\t" + Cp1251ToUtf8(GetContentType(part)) + "\t"
                + Cp1251ToUtf8(ReplaceCharSet(AttachmentLineName(part), t_byteset("\t\r\n"), ' '))
                + "\t" + Cp1251ToUtf8(size) + "\n");
    }
    return 0;
}

int SaveAttachments(const t_messageview &message, const std::string &dir)
{
    if (message.MimeParts == nullptr)
        return 1;
    int status = 0;
    t_saveevents events;
    events.Saved = [](const std::string &path) { Write(stdout, path + "\n"); };
    events.Problem = [&](t_saveproblem problem, int part, const std::string &path,
                         const std::string &reason) {
        const std::string index = std::to_string(part);
        switch (problem) {
        case t_saveproblem::OpenFolder:
            Write(stderr, "quillet-cat: cannot open folder " + path + ": " + reason + "\n");
            break;
        case t_saveproblem::Decode:
            Write(stderr, "quillet-cat: part " + index + ": " + reason + "\n");
            break;
        case t_saveproblem::Empty:
            Write(stderr, "quillet-cat: part " + index + " is empty, nothing saved\n");
            return;
        case t_saveproblem::Create:
            Write(stderr, "quillet-cat: cannot create " + path + ": " + reason + "\n");
            break;
        case t_saveproblem::Write:
            Write(stderr, "quillet-cat: cannot write " + path + ": " + reason + "\n");
            break;
        }
        status = 1;
    };
    SaveAllAttachments(*message.MimeParts, dir, events);
    return status;
}

// Whether one of the options named in with (apart by blanks) was given.
bool GivenWith(std::string_view with, const std::vector<const t_option *> &given)
{
    for (const t_option *option : given) {
        for (std::string_view rest = with; !rest.empty();) {
            const std::size_t blank = std::min(rest.find(' '), rest.size());
            if (rest.substr(0, blank) == option->Name)
                return true;
            rest.remove_prefix(std::min(blank + 1, rest.size()));
        }
    }
    return false;
}

// "--pdf or --pdf-dir" for "--pdf --pdf-dir".
std::string WithText(std::string_view with)
{
    std::string text(with);
    for (std::size_t blank = text.find(' '); blank != std::string::npos;
         blank = text.find(' ', blank + 4))
        text.replace(blank, 1, " or ");
    return text;
}

// The options of the command line, or the exit status of a usage error.
std::optional<t_options> ParseOptions(int argc, char **argv, int &status)
{
    t_options options;
    bool haveFile = false;
    std::vector<const t_option *> given;
    auto usage = [&status](const std::string &message) {
        status = UsageError(message);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const t_option *option = FindOption(arg)) {
            if (option->Action == t_action::Help || option->Action == t_action::Version) {
                options.Action = option->Action;
                return options;
            }
            if (option->Take != nullptr && (i + 1 >= argc || !option->Take(options, argv[++i])))
                return usage(std::string(option->BadValue));
            given.push_back(option);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return usage("unknown option " + arg);
        } else {
            options.Files.emplace_back(arg == "--" && i + 1 < argc ? argv[++i] : arg);
            haveFile = true;
        }
    }
    if (!haveFile || options.Files.front().empty())
        return usage("no message file given");
    options.File = options.Files.front();
    for (const t_option *option : given) {
        if (!ChoosesAction(*option))
            continue;
        if (options.Action != t_action::Print && options.Action != option->Action)
            return usage(ExclusionText());
        options.Action = option->Action;
    }
    if (options.Files.size() > 1 && options.Action != t_action::PdfDir)
        return usage("only one message file can be given");
    for (const t_option *option : given) {
        if (!option->GoesWith.empty() && !GivenWith(option->GoesWith, given))
            return usage(std::string(option->Name) + " goes with " + WithText(option->GoesWith));
    }
    return options;
}

// Whether the command line can do without a QGuiApplication: no option that
// paints, and none of Qt's own options (-platform, -reverse, --session...),
// which the QGuiApplication takes out of it, nor a platform other than
// offscreen named in QT_QPA_PLATFORM. Only the picture shows the attachments'
// icons; in the text, the part list and the saved files an attachment line is
// the same without them.
bool NeedsNoGui(int argc, char **argv)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::strcmp(platform, "offscreen") != 0)
        return false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-' || arg == "--")
            continue;
        const t_option *option = FindOption(arg);
        if (option == nullptr || option->NeedsGui)
            return false;
    }
    return true;
}

// Composes the view of the message and carries out the action; painting
// goes through the module.
int Run(const t_options &options, const t_paintmodule &qt)
{
    MessageFileName = options.File;
    if (options.Action == t_action::Png && options.Size > 0)
        return qt.PaintThumbnail(options.File, options.PngOut, options.Size);
    if (options.Action == t_action::Png)
        return qt.PaintPng(options.File, options.PngOut, options.Width);
    if (options.Action == t_action::Pdf)
        return qt.PrintPdf(options.File, options.PdfOut, options.Paper);
    if (options.Action == t_action::PdfDir)
        return qt.PrintPdfDir(options.PdfDir, options.Files, options.Paper);

    t_textcontrol view;
    ConfigureMessageView(view);
    t_messageview message;
    // BrowserKnown only shapes the viewer's menu: the desktop's list of
    // programs is not read for it.
    message.LookUpBrowser = false;
    if (options.File == "-")
        message.LoadMessageFromInput(view, STDIN_FILENO, options.File);
    else
        message.LoadMessage(view, options.File);
    if (options.Action == t_action::Parts)
        return OutputStatus(std::max(PrintParts(message), ReportError(message)));
    if (options.Action == t_action::Save)
        return OutputStatus(
            std::max(SaveAttachments(message, options.SaveDir), ReportError(message)));
    if (options.Action == t_action::Json) {
        Write(stdout, MessageJson(message, view));
        return OutputStatus(ReportError(message));
    }
    if (options.Action == t_action::Part) {
        std::string error;
        const int status = WritePart(message, options.PartIndex, options.PartOut, error);
        if (status != 0)
            Write(stderr, "quillet-cat: " + error + "\n");
        return std::max(status, ReportError(message));
    }
    view.SelectAll();
    WriteTerminalText(stdout, view);
    // The process ends here: the view's items (one or more per line of the
    // message) are not freed one by one first. exit still flushes and closes
    // the streams.
    std::exit(OutputStatus(ReportError(message)));
}

} // namespace

int main(int argc, char **argv)
{
    KeepFreedLargeBlocks();
    InitStartupValues();
    // Qt is loaded only for what needs it: painting, Qt's own options, or a
    // text that would differ without it (the user's date form...).
    const bool textOnly = NeedsNoGui(argc, argv);
    t_blankicondesktop blankIcons;
    t_paintmodule qt;
    std::optional<t_servicescope<t_desktop>> blankScope;
    std::optional<t_servicescope<t_datetext>> dateScope;
    if (textOnly
        && TextFormsNeedNoQt([](const char *name) -> const char * { return std::getenv(name); })) {
        blankScope.emplace(DesktopSlot, blankIcons);
        dateScope.emplace(DateTextSlot, EnvironmentDateTimeText);
    } else {
        std::string error;
        if (!qt.Start(argc, argv, "quillet-cat", textOnly, error)) {
            std::fprintf(
                stderr, "quillet-cat: cannot load the painting module: %s\n", error.c_str());
            return 1;
        }
    }
    int status = 0;
    const std::optional<t_options> options = ParseOptions(argc, argv, status);
    if (!options)
        return status;
    if (options->Action == t_action::Help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options->Action == t_action::Version) {
        std::printf("%s\n", ApplicationTitle().c_str());
        return 0;
    }
    return Run(*options, qt);
}
