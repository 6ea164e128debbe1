/*
 * Runs one function on a POSIX thread kept off the creator's CPU, else on an unplaced thread, else
 * inline; m_started records whether there is a thread to join.
 */
#include "platform/side_thread.h"

#include <sched.h>
#include <utility>

namespace quillet {

t_sidethread::t_sidethread(std::function<void()> work)
    : m_work(std::move(work))
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        m_work();
        return;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && sched_getaffinity(0, sizeof allowed, &allowed) == 0
        && CPU_COUNT(&allowed) > 1) {
        // Done only when more than one CPU is allowed, so the set handed over is never empty.
        CPU_CLR(here, &allowed);
        pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed);
    }
    m_started = pthread_create(&m_thread, &attributes, &t_sidethread::Run, this) == 0;
    if (!m_started) {
        // Without the placement (a container may refuse it), then inline.
        pthread_attr_destroy(&attributes);
        // Fresh attributes drop the CPU set from the first attempt.
        pthread_attr_init(&attributes);
        m_started = pthread_create(&m_thread, &attributes, &t_sidethread::Run, this) == 0;
    }
    pthread_attr_destroy(&attributes);
    if (!m_started)
        m_work();
}

t_sidethread::~t_sidethread()
{
    Join();
}

void t_sidethread::Join()
{
    if (!m_started)
        return;
    pthread_join(m_thread, nullptr);
    // A thread may be joined only once; clearing the flag makes the destructor's Join do nothing
    // after an explicit one.
    m_started = false;
}

void *t_sidethread::Run(void *self)
{
    static_cast<t_sidethread *>(self)->m_work();
    return nullptr;
}

} // namespace quillet
