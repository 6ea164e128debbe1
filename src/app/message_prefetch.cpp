/*
 * Reads and splits one message on a side thread and hands the result over through Take. A single
 * file-level slot carries the prefetch from StartMessagePrefetch to the window that asks for the
 * same path.
 */
#include "app/message_prefetch.h"

#include "app/message_file.h"

#include <utility>

namespace quillet {

// The thread uses m_path and m_result, so m_thread must stay the last member: it starts after them
// and is destroyed before them.
t_messageprefetch::t_messageprefetch(std::string path)
    : m_path(std::move(path))
    , m_thread([this] {
        try {
            m_result.File = KeepLoadedFile(m_path);
            m_result.Block = std::make_unique<std::string>(ReadMessageFile(m_path));
            m_result.Parts =
                std::make_unique<t_mimeparts>(m_result.Block->data(), m_result.Block->size());
        } catch (...) {
            // Kept for the thread that takes the result, which rethrows it.
            m_result.Error = std::current_exception();
        }
    })
{
}

t_messageprefetch::~t_messageprefetch() = default;

t_prefetchedmessage t_messageprefetch::Take()
{
    m_thread.Join();
    return std::move(m_result);
}

namespace {

    std::unique_ptr<t_messageprefetch> g_prefetch;

} // namespace

void StartMessagePrefetch(const std::string &path)
{
    g_prefetch = std::make_unique<t_messageprefetch>(path);
}

std::unique_ptr<t_messageprefetch> TakeMessagePrefetch(const std::string &path)
{
    if (g_prefetch == nullptr || g_prefetch->Path() != path) {
        // A prefetch of another path is dropped here, which waits for its read to end.
        g_prefetch.reset();
        return nullptr;
    }
    return std::move(g_prefetch);
}

} // namespace quillet
