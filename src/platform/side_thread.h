#pragma once

// t_sidethread: a thread for start-up work beside the main thread (reading
// the message, fontconfig's start). It is started off the CPU its creator
// runs on, where other CPUs are allowed: a new thread is often placed on its
// creator's CPU, and the two then take turns there while the other CPUs
// idle, which gives back what the thread was for. The work runs at once in
// the creator when no thread can be started.

#include <functional>
#include <pthread.h>

namespace quillet {

class t_sidethread {
public:
    // work must not throw.
    explicit t_sidethread(std::function<void()> work);
    // Waits for the work.
    ~t_sidethread();
    t_sidethread(const t_sidethread &) = delete;
    t_sidethread &operator=(const t_sidethread &) = delete;

    // Waits for the work; does nothing when none is running.
    void Join();

private:
    static void *Run(void *self);

    std::function<void()> m_work;
    pthread_t m_thread {};
    bool m_started = false;
};

} // namespace quillet
