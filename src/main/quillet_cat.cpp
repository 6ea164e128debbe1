// quillet-cat: the message view in a terminal. Composes the view exactly as the
// viewer does (on the fixed-metric canvas), selects all and prints the text;
// or lists the parts, saves the attachments, or paints the view into a PNG.

#include "app/file_names.h"
#include "app/file_types.h"
#include "app/message_view.h"
#include "app/qt/qt_services.h"
#include "app/qt/view_png.h"
#include "app/startup_values.h"
#include "app/version_text.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"
#include "text/text_helpers.h"
#include "view/text_control.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace quillet;

namespace {

constexpr const char *kUsage =
    "Usage: quillet-cat [OPTION] FILE.eml\n"
    "Prints the message as the Quillet viewer shows it; FILE \"-\" reads it from\n"
    "standard input (./- names a file called \"-\").\n"
    "  --parts                 list the parts: index, type, attachment name, body bytes\n"
    "  --save-attachments DIR  save every attachment into DIR (existing files are kept)\n"
    "  --png OUT [--width PX]  paint the view into the PNG file OUT\n"
    "  --help                  show this help\n"
    "  --version               show the program's name and version\n";

int UsageError(const std::string &message)
{
    std::fprintf(stderr, "quillet-cat: %s\n%s", message.c_str(), kUsage);
    return 2;
}

void Write(std::FILE *to, const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), to);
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
        std::fwrite(begin, 1, std::size_t(out - begin), m_to);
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

// Creates a file for name inside the folder, never over an existing file
// (or link): a taken name gets "[1]", "[2]"... before its extension. The name
// used is left in name.
t_filedescriptor CreateUniqueFile(const t_filedescriptor &folder, std::string &name)
{
    const std::string first = name;
    const std::string ext = FileExtension(first);
    const std::string base = first.substr(0, first.size() - ext.size());
    t_filedescriptor file;
    for (unsigned n = 1; n < 100000; ++n) {
        file = CreateFileExclusive(folder, name);
        if (file.Valid() || errno != EEXIST)
            break;
        name = base;
        name += "[" + std::to_string(n) + "]";
        name += ext;
    }
    return file;
}

// Saves one attachment's bytes; 0, or 1 after an error message.
int SaveOneAttachment(const t_filedescriptor &folder, const std::string &dir, std::string name,
    const std::string &body)
{
    t_filedescriptor file = CreateUniqueFile(folder, name);
    if (!file.Valid()) {
        std::fprintf(stderr, "quillet-cat: cannot create %s/%s: %s\n", dir.c_str(), name.c_str(),
            std::strerror(errno));
        return 1;
    }
    const bool ok = WriteAll(file, body) && file.Close() == 0;
    if (!ok) {
        std::fprintf(stderr, "quillet-cat: cannot write %s/%s: %s\n", dir.c_str(), name.c_str(),
            std::strerror(errno));
        RemoveFileAt(folder, name);
        return 1;
    }
    std::printf("%s/%s\n", dir.c_str(), name.c_str());
    return 0;
}

int SaveAttachments(const t_messageview &message, const std::string &dir)
{
    if (message.MimeParts == nullptr)
        return 1;
    const t_filedescriptor folder = OpenFolder(dir);
    if (!folder.Valid()) {
        std::fprintf(
            stderr, "quillet-cat: cannot open folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    int status = 0;
    for (int i = 0; i < message.MimeParts->Count(); ++i) {
        const t_mimepart &part = *message.MimeParts->Items(i);
        const std::string shown = AttachmentLineName(part);
        if (shown.empty())
            continue;
        std::string body;
        try {
            DecodeBody(part, body);
        } catch (const t_messageerror &e) {
            Write(stderr,
                "quillet-cat: part " + std::to_string(i) + ": " + Cp1251ToUtf8(e.what()) + "\n");
            status = 1;
            continue;
        }
        if (body.empty()) {
            // As the viewer's save command: nothing is written for an empty body.
            Write(stderr, "quillet-cat: part " + std::to_string(i) + " is empty, nothing saved\n");
            continue;
        }
        const std::string name = PlainFileName(AttachmentFileName(shown, GetContentType(part)));
        status = std::max(status, SaveOneAttachment(folder, dir, name, body));
    }
    return status;
}

enum class t_action { Print, Parts, Save, Png, Help, Version };

struct t_options {
    t_action Action = t_action::Print;
    std::string File;
    std::string SaveDir;
    std::string PngOut;
    int Width = 0;
};

// The options of the command line, or the exit status of a usage error.
std::optional<t_options> ParseOptions(int argc, char **argv, int &status)
{
    t_options options;
    bool parts = false;
    bool haveFile = false;
    bool save = false;
    bool png = false;
    auto usage = [&status](const std::string &message) {
        status = UsageError(message);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string &to) {
            if (i + 1 >= argc)
                return false;
            to = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            options.Action = t_action::Help;
            return options;
        }
        if (arg == "--version") {
            options.Action = t_action::Version;
            return options;
        }
        if (arg == "--parts") {
            parts = true;
        } else if (arg == "--save-attachments") {
            if (!value(options.SaveDir))
                return usage("--save-attachments needs a folder");
            save = true;
        } else if (arg == "--png") {
            if (!value(options.PngOut))
                return usage("--png needs a file name");
            png = true;
        } else if (arg == "--width") {
            std::string w;
            if (!value(w) || (options.Width = std::atoi(w.c_str())) <= 0 || options.Width > 20000)
                return usage("--width needs a number of pixels from 1 to 20000");
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return usage("unknown option " + arg);
        } else {
            if (arg == "--" && i + 1 < argc)
                options.File = argv[++i];
            else
                options.File = arg;
            if (haveFile)
                return usage("only one message file can be given");
            haveFile = true;
        }
    }
    if (!haveFile || options.File.empty())
        return usage("no message file given");
    if (int(parts) + int(save) + int(png) > 1)
        return usage("--parts, --save-attachments and --png exclude each other");
    if (options.Width != 0 && !png)
        return usage("--width goes with --png");
    if (parts)
        options.Action = t_action::Parts;
    else if (save)
        options.Action = t_action::Save;
    else if (png)
        options.Action = t_action::Png;
    return options;
}

// Whether the command line can do without a QGuiApplication: no --png, and
// none of Qt's own options (-platform, -reverse, --session...), which the
// QGuiApplication takes out of it, nor a platform other than offscreen named
// in QT_QPA_PLATFORM. Only the picture shows the attachments' icons; in the
// text, the part list and the saved files an attachment line is the same
// without them.
bool NeedsNoGui(int argc, char **argv)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::strcmp(platform, "offscreen") != 0)
        return false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        if (arg != "--parts" && arg != "--save-attachments" && arg != "--width"
            && arg != "--help" && arg != "-h" && arg != "--version" && arg != "--")
            return false;
    }
    return true;
}

// Composes the view of the message and carries out the action.
int Run(const t_options &options)
{
    MessageFileName = options.File;
    if (options.Action == t_action::Png)
        return RenderPng(options.File, options.PngOut, options.Width);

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
        return std::max(PrintParts(message), ReportError(message));
    if (options.Action == t_action::Save)
        return std::max(SaveAttachments(message, options.SaveDir), ReportError(message));
    view.SelectAll();
    WriteTerminalText(stdout, view);
    // The process ends here: the view's items (one or more per line of the
    // message) are not freed one by one first. exit still flushes and closes
    // the streams.
    std::exit(ReportError(message));
}

} // namespace

int main(int argc, char **argv)
{
    // The composition makes and drops blocks of many megabytes (the decoded
    // body, the wrapped text, the selected text): kept in the heap once
    // freed, they are filled again without fresh pages to fault in and clear.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    InitStartupValues();
    std::optional<t_qtservices> qt;
    if (NeedsNoGui(argc, argv))
        qt.emplace(argc, argv, "quillet-cat", t_qtservices::t_textonly {});
    else
        qt.emplace(argc, argv, "quillet-cat", true);
    int status = 0;
    const std::optional<t_options> options = ParseOptions(argc, argv, status);
    if (!options)
        return status;
    if (options->Action == t_action::Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->Action == t_action::Version) {
        std::printf("%s\n", ApplicationTitle().c_str());
        return 0;
    }
    return Run(*options);
}
