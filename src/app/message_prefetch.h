#pragma once

// The message file read and split into its parts on a thread of its own,
// started as the viewer starts: reading a large file from the disk, its line
// ends and its part list then run while Qt starts and the window is made and
// shown, and the composition, which needs the window's canvas, begins with
// the block already there. The result is what reading the file at
// composition time gives, its errors included.

#include "app/loaded_file.h"
#include "mime/mime_parts.h"
#include "platform/side_thread.h"

#include <exception>
#include <memory>
#include <string>

namespace quillet {

struct t_prefetchedmessage {
    t_loadedfile File; // what the path named just before the read
    std::unique_ptr<std::string> Block; // the message file as ReadMessageFile gives it
    std::unique_ptr<t_mimeparts> Parts; // over Block
    // What reading the file or splitting it raised (t_messageerror,
    // std::bad_alloc); Block and Parts are not to be used then.
    std::exception_ptr Error;
};

class t_messageprefetch {
public:
    // Starts reading path (UTF-8 file-system bytes).
    explicit t_messageprefetch(std::string path);
    // Waits for the read if it was not taken.
    ~t_messageprefetch();
    t_messageprefetch(const t_messageprefetch &) = delete;
    t_messageprefetch &operator=(const t_messageprefetch &) = delete;

    [[nodiscard]] const std::string &Path() const { return m_path; }
    // Waits for the read and hands its result over, once.
    [[nodiscard]] t_prefetchedmessage Take();

private:
    std::string m_path;
    t_prefetchedmessage m_result;
    t_sidethread m_thread;
};

// The viewer's own prefetch: StartMessagePrefetch begins reading path for
// the window to come; TakeMessagePrefetch gives it to the window that shows
// path (nullptr when none was started, or for another path).
void StartMessagePrefetch(const std::string &path);
[[nodiscard]] std::unique_ptr<t_messageprefetch> TakeMessagePrefetch(const std::string &path);

} // namespace quillet
