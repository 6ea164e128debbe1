#pragma once

// A test step run in a forked child: for what changes the whole process (a
// resource limit, the user, a signal's disposition) and must end with it.

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quillet::test {

struct t_childresult {
    bool Exited = false; // ended by _exit, not by a signal
    int Status = -1; // its exit status, or the signal that ended it
    std::string Text; // what body returned
};

// Runs body in a child process and hands back the text it returned. The
// child leaves with _exit (status 0), so nothing of the test program's own
// runs in it afterwards.
[[nodiscard]] inline t_childresult RunInChild(const std::function<std::string()> &body)
{
    t_childresult result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string text = body();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                ::_exit(3);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[512];
    for (ssize_t n; child > 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.Text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return result;
    result.Exited = WIFEXITED(status);
    result.Status = result.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

} // namespace quillet::test
