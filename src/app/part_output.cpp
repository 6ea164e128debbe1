/*
 * Extracts one decoded part of a composed message and writes it to standard output or a new file.
 * WritePart gets the bytes from PartBody before it touches any output, so a part that cannot be
 * delivered leaves no file behind. Both report failure through error, and WritePart turns it into
 * exit status 1.
 */
#include "app/part_output.h"

#include "app/message_view.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quillet {

bool PartBody(const t_messageview &message, int index, std::string &body, std::string &error)
{
    // A message without a part list counts as having 0 parts, so asking for part 2 ends in the "no
    // part 2" error instead of a null dereference.
    const int count = message.MimeParts ? message.MimeParts->Count() : 0;
    const t_mimepart *part = message.MimeParts ? message.MimeParts->Items(index) : nullptr;
    if (part == nullptr) {
        error = "no part " + std::to_string(index) + " (the message has " + std::to_string(count)
            + (count == 1 ? " part)" : " parts)");
        return false;
    }
    try {
        DecodeBody(*part, body);
    } catch (const t_messageerror &e) {
        // The exception's text is Windows-1251, while error is UTF-8.
        error = "part " + std::to_string(index) + ": " + Cp1251ToUtf8(e.what());
        return false;
    }
    if (body.empty()) {
        error = "part " + std::to_string(index) + " has no body";
        return false;
    }
    return true;
}

int WritePart(const t_messageview &message, int index, const std::string &out, std::string &error)
{
    std::string body;
    if (!PartBody(message, index, body, error))
        return 1;
    if (out.empty()) {
        if (::isatty(STDOUT_FILENO) == 1) {
            error = "part " + std::to_string(index)
                + " is not written to a terminal: use -o FILE or a pipe";
            return 1;
        }
        // The descriptor object owns a duplicate, so closing it leaves the process's own standard
        // output open.
        const t_filedescriptor output(::dup(STDOUT_FILENO));
        if (!WriteAll(output, body)) {
            error = std::string("cannot write standard output: ") + std::strerror(errno);
            return 1;
        }
        return 0;
    }
    const std::size_t slash = out.rfind('/');
    // The slash stays with the folder, so "/a.bin" splits into "/" and "a.bin"; a bare "a.bin" is
    // created in ".".
    const std::string folderPath = slash == std::string::npos ? "." : out.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
    const t_filedescriptor folder = OpenFolder(folderPath);
    t_filedescriptor file =
        folder.Valid() && !name.empty() ? CreateFileExclusive(folder, name) : t_filedescriptor();
    if (!file.Valid()) {
        // A path ending in a slash has no name and makes no create call that could set errno, so
        // EISDIR is given instead.
        error = "cannot create " + out + ": " + std::strerror(name.empty() ? EISDIR : errno);
        return 1;
    }
    // Close is checked too, since some file systems report a failed write only then.
    if (!WriteAll(file, body) || file.Close() != 0) {
        error = "cannot write " + out + ": " + std::strerror(errno);
        // Removed after the error text is built, because this call may change errno.
        RemoveFileAt(folder, name);
        return 1;
    }
    return 0;
}

} // namespace quillet
