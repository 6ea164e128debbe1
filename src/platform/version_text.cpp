/*
 * Joins the numbers of a file's version note with dots, also for the running program's title.
 */
#include "platform/version_text.h"

#include "platform/version_note.h"

namespace quillet {

std::string GetFileVersionText(const std::string &path, int count)
{
    const auto v = ReadVersionNote(path);
    if (!v)
        return {};
    std::string text = std::to_string((*v)[0]);
    for (int i = 1; i < 4 && i < count; ++i)
        text += "." + std::to_string((*v)[i]);
    return text;
}

std::string ApplicationTitle()
{
    return "Quillet " + GetFileVersionText("/proc/self/exe", 2);
}

} // namespace quillet
