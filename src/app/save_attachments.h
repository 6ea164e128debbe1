#pragma once

// Saving every attachment of a message into one folder at once, as
// `quillet-cat --save-attachments DIR` and the window's "Save all
// attachments" do: each part with an attachment line, decoded, under the
// plain form of the name it is saved under, never over an existing file or
// link (a taken name gets "[1]", "[2]"... before its extension).

#include <functional>
#include <string>

namespace quillet {

class t_mimeparts;

// What can go wrong with one part (or the folder).
enum class t_saveproblem {
    OpenFolder, // the folder cannot be opened; nothing is saved
    Decode, // the part's body cannot be decoded
    Empty, // the decoded body is empty: nothing is written
    Create, // the file cannot be created
    Write, // the file cannot be written whole (it is removed)
};

// Told as the parts are saved. Paths are dir + "/" + the name used or
// meant (file-system bytes), the folder itself for OpenFolder; reason is the
// system's or the decoder's (UTF-8).
struct t_saveevents {
    std::function<void(const std::string &path)> Saved;
    std::function<void(
        t_saveproblem problem, int part, const std::string &path, const std::string &reason)>
        Problem;
};

// Saves every attachment of parts into dir; the number of files saved.
int SaveAllAttachments(
    const t_mimeparts &parts, const std::string &dir, const t_saveevents &events);

} // namespace quillet
