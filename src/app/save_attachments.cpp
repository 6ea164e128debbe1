/*
 * Walks the parts of a message, decodes those with an attachment line and writes each into one
 * folder. The folder is opened once, and its descriptor serves every creation and removal, while
 * the dir string only builds the paths told to the caller. Problems go out through the event
 * callbacks, and a failing part does not stop the ones after it.
 */
#include "app/save_attachments.h"

#include "app/file_names.h"
#include "app/message_view.h"
#include "mime/mime_parts.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"

#include <cerrno>
#include <cstring>

namespace quillet {

namespace {

    // A caller may leave the callback unset; the problem is then passed over silently.
    void Tell(const t_saveevents &events, t_saveproblem problem, int part, const std::string &path,
        const std::string &reason)
    {
        if (events.Problem)
            events.Problem(problem, part, path, reason);
    }

    // Saves one attachment's bytes; true when the file was written.
    bool SaveOne(const t_filedescriptor &folder, const std::string &dir, int part, std::string name,
        const std::string &body, const t_saveevents &events)
    {
        // The name may change here when it is taken, so the path is built only after this call.
        t_filedescriptor file = CreateUniqueFile(folder, name);
        const std::string path = dir + "/" + name;
        if (!file.Valid()) {
            Tell(events, t_saveproblem::Create, part, path, std::strerror(errno));
            return false;
        }
        // Closing counts as part of writing, since some file systems report a failed write only
        // then.
        if (!(WriteAll(file, body) && file.Close() == 0)) {
            // Copied before the removal, which may overwrite errno.
            const std::string reason = std::strerror(errno);
            RemoveFileAt(folder, name);
            Tell(events, t_saveproblem::Write, part, path, reason);
            return false;
        }
        if (events.Saved)
            events.Saved(path);
        return true;
    }

} // namespace

int SaveAllAttachments(const t_mimeparts &parts, const std::string &dir, const t_saveevents &events)
{
    const t_filedescriptor folder = OpenFolder(dir);
    if (!folder.Valid()) {
        Tell(events, t_saveproblem::OpenFolder, -1, dir, std::strerror(errno));
        return 0;
    }
    int saved = 0;
    for (int i = 0; i < parts.Count(); ++i) {
        const t_mimepart &part = *parts.Items(i);
        const std::string shown = AttachmentLineName(part);
        // Skipped parts still use up an index, so the number told in events is the position in
        // parts, not among the attachments.
        if (shown.empty())
            continue;
        const std::string name = PlainFileName(AttachmentFileName(shown, GetContentType(part)));
        // The path with the name wished for, used for problems that arise before a file exists.
        std::string meant = dir;
        meant += '/';
        meant += name;
        std::string body;
        try {
            DecodeBody(part, body);
        } catch (const t_messageerror &e) {
            Tell(events, t_saveproblem::Decode, i, meant, Cp1251ToUtf8(e.what()));
            continue;
        }
        if (body.empty()) {
            // As the viewer's save command: nothing is written for an empty body.
            Tell(events, t_saveproblem::Empty, i, meant, {});
            continue;
        }
        if (SaveOne(folder, dir, i, name, body, events))
            ++saved;
    }
    return saved;
}

} // namespace quillet
