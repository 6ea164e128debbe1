/*
 * Answers questions about default programs and file types by combining small queries to Desktop(),
 * with fallbacks for missing answers. FileTypeIcon goes from extension to class to icon source,
 * then loads the icon through ExtractSmallIcon. ComposeMail hands over a mail request and shows
 * the stored reason if that fails.
 */
#include "app/file_types.h"

#include "app/desktop.h"
#include "app/error_box.h"
#include "app/file_names.h"
#include "app/mail_request.h"
#include "platform/icon_handle.h"
#include "platform/message_error.h"
#include "text/text_helpers.h"

#include <cerrno>
#include <cstdlib>

namespace quillet {

namespace {

    // The integer reading of an icon index: leading blanks allowed, then an
    // optional sign and digits filling the rest; anything else is the
    // integer-conversion error.
    int IconIndex(const std::string &field)
    {
        const std::string text = TrimLeftSet(field, t_byteset::Range(1, 32));
        std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
        // i skips a sign, so "-" alone leaves no digits and is an error, while "-3" gives -3.
        const bool digits =
            i < text.size() && AllDigits(text.data() + i, text.data() + text.size());
        // strtol sets errno on overflow but does not clear it on success; a leftover ERANGE would
        // reject a good number.
        errno = 0;
        const long value = digits ? std::strtol(text.c_str(), nullptr, 10) : 0;
        // long may be wider than int, so the range is tested as well before the cast.
        if (!digits || errno == ERANGE || value < -2147483647L - 1 || value > 2147483647L)
            RaiseMessageError("'" + field + "' is not a valid integer value");
        return static_cast<int>(value);
    }

} // namespace

std::string GetDefaultClientName(std::string_view kind)
{
    t_desktop &desktop = Desktop();
    std::string result = desktop.DefaultClientKey(kind, true).value_or("");
    if (result.empty())
        result = desktop.DefaultClientKey(kind, false).value_or("");
    if (!result.empty()) {
        if (auto name = desktop.ClientDisplayName(kind, result))
            result = *name;
    }
    return result;
}

std::string GetDefaultBrowserName()
{
    return GetDefaultClientName("startmenuinternet");
}

std::unique_ptr<t_iconhandle> ExtractSmallIcon(std::string_view source, int index)
{
    const std::string path = TrimCharSet(source, t_byteset(" \""));
    // Makes an exception look like a missing icon, so FileTypeIcon can go on to its ".txt"
    // fallback.
    try {
        return Desktop().ExtractIcon(path, index);
    } catch (const std::exception &) {
        return nullptr;
    }
}

std::unique_ptr<t_iconhandle> FileTypeIcon(std::string_view extension)
{
    const std::string ext = LowerText1251(extension);
    t_desktop &desktop = Desktop();
    std::unique_ptr<t_iconhandle> icon;
    const auto className = desktop.ExtensionClass(ext);
    if (!className) {
        icon = ExtractSmallIcon(kGenericDocumentIcon, 1);
    } else if (const auto source = desktop.ClassDefaultIcon(*className)) {
        // "app.dll,3" has two fields, giving source "app.dll" and index 3; without a comma the
        // index is 0. IconIndex runs outside the try of ExtractSmallIcon, so its error reaches the
        // caller.
        const int index = FieldCount(*source, ',') >= 2 ? IconIndex(FieldAt(*source, ',', 2)) : 0;
        icon = ExtractSmallIcon(FieldAt(*source, ',', 1), index);
    }
    // The test on ext stops the recursion: the second call has ".txt" and returns what it found,
    // even nullptr.
    if (icon == nullptr && ext != ".txt")
        return FileTypeIcon(".txt");
    return icon;
}

std::string FileTypeDescription(std::string_view name)
{
    std::string text = Desktop().TypeDescription(name);
    if (text.size() > 80)
        text.resize(80);
    return text;
}

bool ComposeMail(std::string_view address, std::string_view subject)
{
    if (Desktop().OpenRequest(MailtoUri(address, subject)))
        return true;
    ShowLastOSError();
    return false;
}

} // namespace quillet
