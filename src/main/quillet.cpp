// quillet: the viewer's entry. Until the window exists it prints the part list
// and the raw Subject and From of the message it is given.

#include "app/error_box.h"
#include "app/message_file.h"
#include "app/startup_values.h"
#include "app/version_text.h"
#include "mime/mime_parts.h"
#include "platform/cp1251.h"
#include "platform/message_error.h"

#include <cstdio>
#include <string>
#include <string_view>

using namespace quillet;

namespace {

void PrintUsage(std::FILE *to)
{
    std::fputs("Usage: quillet [FILE.eml]\n"
               "Shows one mail message file.\n"
               "  --help     show this help\n"
               "  --version  show the program's name and version\n",
        to);
}

std::string Span(const char *block, const char *begin, const char *end)
{
    auto at = [block](const char *p) {
        return p == nullptr ? std::string("-") : std::to_string(p - block);
    };
    return at(begin) + ".." + at(end);
}

int ShowParts(const std::string &path)
{
    std::string block;
    try {
        block = ReadMessageFile(path);
    } catch (const t_messageerror &e) {
        ShowError(e.what());
        return 1;
    }
    const t_mimeparts parts(block.data(), block.size());
    if (parts.Count() == 0) {
        // Error texts are Windows-1251; the path is the file system's UTF-8.
        ShowError("Not found mime parts in file " + Utf8ToCp1251(path));
        return 1;
    }
    std::printf("%s\n", ApplicationTitle().c_str());
    std::printf("file\t%s\t%zu bytes\n", path.c_str(), block.size());
    std::printf("index\tcontent type\theader\tbody\n");
    for (int i = 0; i < parts.Count(); ++i) {
        const t_mimepart &p = *parts.Items(i);
        const std::string type = GetContentType(p);
        std::printf("%d\t%s\t%s\t%s\n", i, type.empty() ? "-" : type.c_str(),
            Span(block.data(), p.HeaderBegin, p.HeaderEnd).c_str(),
            Span(block.data(), p.BodyBegin, p.BodyEnd).c_str());
    }
    const t_mimepart &message = *parts.Items(0);
    for (const char *field : { "Subject", "From" }) {
        const std::string value = GetHeaderValue(message, field);
        std::printf("%s:", field);
        std::fwrite(value.data(), 1, value.size(), stdout);
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    InitStartupValues();
    // Only the first argument counts; an empty one is no argument.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--version") {
        std::printf("%s\n", ApplicationTitle().c_str());
        return 0;
    }
    if (first == "--help" || first == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (first.empty()) {
        // Without a file there is nothing to show (the open dialog comes with
        // the window).
        PrintUsage(stderr);
        return 0;
    }
    MessageFileName = first;
    return ShowParts(MessageFileName);
}
