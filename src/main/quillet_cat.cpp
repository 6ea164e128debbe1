// quillet-cat: the message view in a terminal. Composes the view exactly as the
// viewer does (on the fixed-metric canvas), selects all and prints the text;
// or lists the parts, saves the attachments, or paints the view into a PNG.

#include "app/file_types.h"
#include "app/message_view.h"
#include "app/shell_x.h"
#include "app/types_x.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "text/text_helpers.h"
#include "view/text_control.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "cat_png.h"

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
// line end. The text goes out in pieces that end after an LF, so that a CR LF
// pair never straddles two and each piece's UTF-8 form stays in the cache;
// CR and LF are the same bytes in UTF-8, so the line ends are made in place
// after the conversion.
void WriteTerminalText(std::FILE *to, const std::string &cp1251)
{
    constexpr std::size_t kPiece = 1 << 16;
    const char *const end = cp1251.data() + cp1251.size();
    for (const char *from = cp1251.data(); from < end;) {
        const char *stop = end;
        if (std::size_t(end - from) > kPiece) {
            const char *lf = static_cast<const char *>(memrchr(from, '\n', kPiece));
            stop = lf != nullptr ? lf + 1 : from + kPiece;
            // A piece cut without an LF must not end between CR and LF.
            if (lf == nullptr && stop[-1] == '\r')
                ++stop;
        }
        std::string text = Cp1251ToUtf8(std::string_view(from, std::size_t(stop - from)));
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
            const bool pair = cr + 1 < last ? cr[1] == '\n' : (stop < end && *stop == '\n');
            if (!pair)
                *out++ = '\r';
            at = cr + 1;
        }
        std::fwrite(begin, 1, std::size_t(out - begin), to);
        from = stop;
    }
    if (cp1251.empty() || cp1251.back() != '\n')
        std::fputc('\n', to);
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
            std::string body;
            DecodeBody(part, body);
            size = std::to_string(body.size());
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

// A plain file name for an attachment: the shown name made safe, never empty,
// ".", "..", holding NUL or longer than the file system allows (the extension
// is kept when the name is cut).
std::string PlainFileName(const std::string &cp1251Name)
{
    // Control bytes (NUL, tab, escape...) have no place in a file name either.
    std::string name =
        Cp1251ToUtf8(ReplaceCharSet(SafeFileName(cp1251Name), t_byteset::Range(0, 31), '_'));
    if (name.empty() || name == "." || name == "..")
        name = "attachment";
    constexpr std::size_t kMaxName = 200; // room for "[n]" within NAME_MAX
    if (name.size() > kMaxName) {
        std::string ext = FileExtension(name);
        if (ext.size() > 32)
            ext.clear();
        std::size_t keep = kMaxName - ext.size();
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep; // do not cut a UTF-8 sequence
        name = name.substr(0, keep) + ext;
    }
    return name;
}

int SaveAttachments(const t_messageview &message, const std::string &dir)
{
    if (message.MimeParts == nullptr)
        return 1;
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        std::fprintf(
            stderr, "quillet-cat: cannot open folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    int status = 0;
    for (int i = 0; i < message.MimeParts->Count(); ++i) {
        const t_mimepart &part = *message.MimeParts->Items(i);
        std::string shown = AttachmentLineName(part);
        if (shown.empty())
            continue;
        if (GetContentType(part) == "message/rfc822")
            shown += ".eml";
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
        const std::string first = PlainFileName(shown);
        const std::string ext = FileExtension(first);
        const std::string base = first.substr(0, first.size() - ext.size());
        // Created exclusively inside the folder: an existing file (or link) is
        // never written over; a taken name gets "[1]", "[2]"... before its
        // extension.
        std::string name = first;
        int fd = -1;
        for (unsigned n = 1; n < 100000; ++n) {
            fd = ::openat(
                dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0 || errno != EEXIST)
                break;
            name = base + "[" + std::to_string(n) + "]" + ext;
        }
        if (fd < 0) {
            std::fprintf(stderr, "quillet-cat: cannot create %s/%s: %s\n", dir.c_str(),
                name.c_str(), std::strerror(errno));
            status = 1;
            continue;
        }
        std::size_t written = 0;
        while (written < body.size()) {
            const ssize_t n = ::write(fd, body.data() + written, body.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        const bool ok = written == body.size() && ::close(fd) == 0;
        if (!ok) {
            std::fprintf(stderr, "quillet-cat: cannot write %s/%s: %s\n", dir.c_str(), name.c_str(),
                std::strerror(errno));
            ::unlinkat(dirFd, name.c_str(), 0);
            status = 1;
            continue;
        }
        std::printf("%s/%s\n", dir.c_str(), name.c_str());
    }
    ::close(dirFd);
    return status;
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
    const t_qtservices qt(argc, argv);
    std::string file;
    std::string saveDir;
    std::string pngOut;
    int width = 0;
    bool parts = false;
    bool haveFile = false;
    bool save = false;
    bool png = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string &to) {
            if (i + 1 >= argc)
                return false;
            to = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s\n", ApplicationTitle().c_str());
            return 0;
        }
        if (arg == "--parts") {
            parts = true;
        } else if (arg == "--save-attachments") {
            if (!value(saveDir))
                return UsageError("--save-attachments needs a folder");
            save = true;
        } else if (arg == "--png") {
            if (!value(pngOut))
                return UsageError("--png needs a file name");
            png = true;
        } else if (arg == "--width") {
            std::string w;
            if (!value(w) || (width = std::atoi(w.c_str())) <= 0 || width > 20000)
                return UsageError("--width needs a number of pixels from 1 to 20000");
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return UsageError("unknown option " + arg);
        } else {
            if (arg == "--" && i + 1 < argc)
                file = argv[++i];
            else
                file = arg;
            if (haveFile)
                return UsageError("only one message file can be given");
            haveFile = true;
        }
    }
    if (!haveFile || file.empty())
        return UsageError("no message file given");
    if (int(parts) + int(save) + int(png) > 1)
        return UsageError("--parts, --save-attachments and --png exclude each other");
    if (width != 0 && !png)
        return UsageError("--width goes with --png");

    MessageFileName = file;
    if (png)
        return RenderPng(file, pngOut, width);

    t_textcontrol view;
    ConfigureMessageView(view);
    t_messageview message;
    if (file == "-")
        message.LoadMessageFromInput(view, STDIN_FILENO, file);
    else
        message.LoadMessage(view, file);
    if (parts)
        return std::max(PrintParts(message), ReportError(message));
    if (save)
        return std::max(SaveAttachments(message, saveDir), ReportError(message));
    view.SelectAll();
    WriteTerminalText(stdout, view.GetSelectedText());
    // The process ends here: the view's items (one or more per line of the
    // message) are not freed one by one first. exit still flushes and closes
    // the streams.
    std::exit(ReportError(message));
}
