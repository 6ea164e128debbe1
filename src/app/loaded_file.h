#pragma once

// The message file as it was loaded: the path's own bytes (which need not be
// UTF-8) and what they named then, so that "Удалить" acts on the file shown
// and on no other: not on a name that merely looks the same, not on a file
// put in its place since.

#include "platform/files.h"

#include <string>

namespace quillet {

struct t_loadedfile {
    std::string Path; // file-system bytes, as given
    bool Known = false; // something was there at the load
    t_fileidentity Identity; // its device and inode
};

// Keeps path with what it names now; called before the file is read.
[[nodiscard]] t_loadedfile KeepLoadedFile(const std::string &path);

enum class t_loadedstate {
    Same, // the path still names the loaded file
    Gone, // nothing is there any more
    Replaced, // another file stands at the path
    Unknown, // the path cannot be looked at (errno set)
};
[[nodiscard]] t_loadedstate LoadedFileState(const t_loadedfile &file);

// The delete command: moves the loaded file to the desktop's trash while the
// path still names it. A file gone already is left alone silently; a replaced
// one, a refusal of the trash or a failed deletion shows an error box with the
// reason, and the file stays. Only where its volume has no trash a question
// box offers to delete it for good. True when the file is gone through us.
[[nodiscard]] bool DeleteLoadedFile(const t_loadedfile &file);

} // namespace quillet
