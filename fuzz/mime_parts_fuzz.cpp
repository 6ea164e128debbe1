// The part list over arbitrary bytes, with every header lookup the viewer
// makes on every part.

#include "mime/mime_parts.h"

#include <cstddef>
#include <cstdint>

using namespace quillet;

// Splits the input into parts, runs the header, parameter and body lookups on each, then searches
// the whole list for a text and an HTML part. The results are discarded, so only a crash or an
// escaping exception fails a run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const t_mimeparts parts(reinterpret_cast<const char *>(data), size);
    // With no parts the loop is skipped and only the two searches run.
    for (int i = 0; i < parts.Count(); ++i) {
        const t_mimepart &p = *parts.Items(i);
        (void)GetHeaderValue(p, "from");
        (void)GetHeaderValue(p, "subject");
        (void)GetHeaderValue(p, "Date");
        (void)GetContentType(p);
        for (const char *param : { "boundary", "charset", "name", "" })
            (void)GetHeaderParameter(p, "Content-Type", param);
        (void)GetHeaderParameter(p, "Content-Disposition", "filename");
        (void)GetHeaderParameter(p, "Content-Transfer-Encoding", "");
        (void)t_mimeparts::HasVisibleBody(p);
    }
    (void)parts.FindPlainTextPart();
    (void)parts.FindHtmlPart();
    return 0;
}
