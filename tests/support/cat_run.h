#pragma once

// quillet-cat run as a user runs it, from the fixture folder tests/data/cat,
// in the C locale and UTC: its output, its error text and its exit status.

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quillet::test {

inline const std::filesystem::path kData = std::filesystem::path(QUILLET_TEST_DATA) / "cat";
inline const std::filesystem::path kTool =
    std::filesystem::path(QUILLET_BINARY_DIR) / "quillet-cat";

struct t_run {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs quillet-cat with args from the fixture folder, in the C locale and UTC;
// input, when given, is a shell command whose output is piped into it; first,
// when given, a shell command run before in the same shell (ulimit ... &&).
inline t_run RunCat(const std::string &args, const std::string &input = {},
    const std::string &env = {}, const std::string &first = {})
{
    const std::filesystem::path tmp =
        std::filesystem::temp_directory_path() / ("quillet-cat-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    const std::string command = "cd '" + kData.string() + "' && " + first + input
        + (input.empty() ? "" : " | ") + "env LC_ALL=C.UTF-8 TZ=UTC " + env + " '" + kTool.string()
        + "' " + args + " >'" + (tmp / "out").string() + "' 2>'" + (tmp / "err").string() + "'";
    t_run run;
    const int raw = std::system(command.c_str());
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Out = ReadAll(tmp / "out");
    run.Err = ReadAll(tmp / "err");
    std::filesystem::remove_all(tmp);
    return run;
}

// Runs quillet-cat with args (no shell) from the fixture folder, in the C
// locale and UTC, with one stream (STDOUT_FILENO or STDERR_FILENO) on a
// pseudo-terminal in raw mode (no line-end translation) and the other into a
// file: Terminal is what the terminal received, File what the file did.
struct t_terminalrun {
    int Status = -1;
    std::string Terminal;
    std::string File;
};

inline t_terminalrun RunCatOnTerminal(int stream, const std::vector<std::string> &args)
{
    t_terminalrun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return run;
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios raw {};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0)
        return run;
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quillet-cat-tty-" + std::to_string(::getpid()));
    std::vector<std::string> argv { kTool.string() };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> pointers;
    for (std::string &a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int other = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (other < 0 || ::chdir(kData.c_str()) != 0)
            ::_exit(126);
        ::dup2(slave, stream);
        ::dup2(other, stream == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO);
        ::close(other);
        ::close(slave);
        ::close(master);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("TZ", "UTC", 1);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(slave);
    char buffer[4096];
    // Read until the last writer is gone (EIO then).
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        run.Terminal.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    run.File = ReadAll(file);
    std::filesystem::remove(file);
    return run;
}

} // namespace quillet::test
