#include "app/error_box.h"
#include "app/startup_values.h"
#include "platform/files.h"
#include "platform/message_error.h"
#include "platform/version_text.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>

using namespace quillet;

namespace {

// At namespace scope because FakeEnv is passed as a plain function and has no other way to reach
// its data.
std::map<std::string, std::string> g_env;

// Like getenv, returns nullptr for an unset name but an empty string for one set to nothing; the
// empty LC_ALL row depends on that difference. The pointer is into g_env and lasts only until the
// map is next changed.
const char *FakeEnv(const char *name)
{
    const auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second.c_str();
}

// Keeps only the latest error. The texts are copied into strings because a string_view does not
// own what it shows.
class t_capturesink final : public t_errorsink {
public:
    void ShowError(std::string_view caption, std::string_view message) override
    {
        Caption = caption;
        Message = message;
    }
    std::string Caption;
    std::string Message;
};

std::string Version(int count)
{
    return GetFileVersionText("/proc/self/exe", count);
}

} // namespace

TEST(Startup, RussianInterfaceFollowsTheFirstSetLocaleVariable)
{
    struct Row {
        const char *name;
        std::map<std::string, std::string> env;
        bool russian;
    };
    const Row rows[] = {
        { "LANG ru_RU", { { "LANG", "ru_RU.UTF-8" } }, true },
        { "bare ru", { { "LANG", "ru" } }, true },
        { "LC_ALL wins over LANG", { { "LC_ALL", "en_US.UTF-8" }, { "LANG", "ru_RU.UTF-8" } },
            false },
        { "LC_MESSAGES wins over LANG", { { "LC_MESSAGES", "ru_UA.UTF-8" }, { "LANG", "C" } },
            true },
        { "empty LC_ALL is skipped", { { "LC_ALL", "" }, { "LANG", "ru_RU.KOI8-R" } }, true },
        { "other Cyrillic language", { { "LANG", "uk_UA.UTF-8" } }, false },
        { "Russian as a region only", { { "LANG", "tt_RU.UTF-8" } }, false },
        { "nothing set", {}, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces the whole map, so no variable of an earlier row is left to influence this one.
        g_env = row.env;
        EXPECT_EQ(DetectRussianUI(&FakeEnv), row.russian);
    }
}

TEST(Startup, ErrorBoxCaptionFollowsTheInterfaceLanguage)
{
    t_capturesink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    const bool wasRussian = RussianUI;
    RussianUI = true;
    ShowError("boom");
    EXPECT_EQ(sink.Caption, " \xCE\xF8\xE8\xE1\xEA\xE0"); // " Ошибка"
    EXPECT_EQ(sink.Message, "boom");
    RussianUI = false;
    ShowError("boom");
    EXPECT_EQ(sink.Caption, " Error");

    // The trailing full stop, space and line break must all be gone from the message shown.
    SetLastOSErrorText("Failed to open the location. \r\n");
    ShowLastOSError();
    EXPECT_EQ(sink.Message, "Failed to open the location");
    RussianUI = wasRussian;
}

TEST(Startup, RaiseMessageErrorCarriesItsText)
{
    try {
        RaiseMessageError("Cannot open file /x");
        FAIL() << "did not raise";
    } catch (const t_messageerror &e) {
        EXPECT_STREQ(e.what(), "Cannot open file /x");
    }
}

// Past the file-size limit a save fails with its reason and leaves nothing
// behind, and the program lives on. Run in a child, whose limit and signal
// disposition end with it.
TEST(Startup, AWritePastTheFileSizeLimitIsAnErrorNotAKill)
{
    // The process id keeps runs that happen at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("quillet-fsize-" + std::to_string(::getpid()));
    // A leftover folder with the same name would make the is_empty check below fail.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "saved.bin").string();
    const test::t_childresult child = test::RunInChild([&path]() -> std::string {
        // Passing the limit raises SIGXFSZ, which by default ends the process; a write can return
        // an error only if that does not happen. Nothing else in this lambda changes the signal's
        // handling, so the call must come before the write.
        InitStartupValues();
        // The write below is 65536 bytes, 16 times this limit. The hard limit is lowered too, and
        // an ordinary process cannot raise it again.
        const rlimit limit { 4096, 4096 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "<no limit>";
        try {
            WriteFileAtomically(path, std::string(1 << 16, 'x'));
        } catch (const t_messageerror &e) {
            return e.what();
        }
        // The returned text is how the parent learns the outcome, so each way out has a text of
        // its own.
        return "<no error>";
    });
    EXPECT_TRUE(child.Exited) << "ended by signal " << child.Status;
    const std::string &error = child.Text;
    EXPECT_EQ(error, "Cannot write file \"" + path + "\". File too large");
    // Checking the whole folder catches a leftover temporary file of any name, not just saved.bin.
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the partial file is left";
    std::filesystem::remove_all(dir);
}

TEST(Startup, VersionComesFromTheNoteOfTheProgramFile)
{
    EXPECT_EQ(Version(4), QUILLET_VERSION_TEXT);
    const std::string full = QUILLET_VERSION_TEXT;
    EXPECT_EQ(Version(1), full.substr(0, full.find('.')));
    EXPECT_EQ(Version(2), full.substr(0, full.find('.', full.find('.') + 1)));
    EXPECT_EQ(ApplicationTitle(), "Quillet " + Version(2));

    // Any path: a copy of the program elsewhere reads the same.
    const auto copy = std::filesystem::temp_directory_path() / "quillet-version-copy";
    std::filesystem::copy_file(
        "/proc/self/exe", copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(GetFileVersionText(copy.string(), 4), QUILLET_VERSION_TEXT);
    std::filesystem::remove(copy);

    // No note (a text file, a missing file): empty, so the title is "Quillet ".
    const auto text = std::filesystem::temp_directory_path() / "quillet-version-text";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is read.
    std::ofstream(text) << "not a program";
    EXPECT_EQ(GetFileVersionText(text.string(), 2), "");
    std::filesystem::remove(text);
    EXPECT_EQ(GetFileVersionText("/nonexistent/quillet", 2), "");
}
