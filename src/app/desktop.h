#pragma once

// What the viewer asks of the desktop: default programs, file types and their
// icons, and "open" requests. The control flow of each question lives in the
// core (file_types.h); an implementation answers the small questions below.
// The freedesktop one (app/qt/desktop_freedesktop.h) uses shared-mime-info,
// the icon theme and GIO; tests use a fake.

#include "platform/service_slot.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

struct t_iconhandle;

// What became of a file handed to the trash: moved there; refused (the file
// stays where it was); or its volume has no trash at all.
enum class t_trashresult { Trashed, Refused, NoTrash };

class t_desktop {
public:
    virtual ~t_desktop() = default;

    // The key of the default client of a kind ("startmenuinternet" for the web
    // browser) in the user's (user = true) or the system's settings; nullopt
    // when there is no such setting.
    virtual std::optional<std::string> DefaultClientKey(std::string_view kind, bool user) = 0;
    // The display name of a client; nullopt when the client is unknown.
    virtual std::optional<std::string> ClientDisplayName(
        std::string_view kind, std::string_view key) = 0;
    // The file type (class) of a lower-case extension with its dot; nullopt
    // when the extension is unknown.
    virtual std::optional<std::string> ExtensionClass(std::string_view extension) = 0;
    // The icon source of a file type: a source, or a source, a comma and an
    // icon index; nullopt when the type names none.
    virtual std::optional<std::string> ClassDefaultIcon(std::string_view className) = 0;
    // The small icon at index in the source, or nullptr.
    virtual std::unique_ptr<t_iconhandle> ExtractIcon(std::string_view source, int index) = 0;
    // The description of the type of a file of that name ("*.pdf"), or empty.
    virtual std::string TypeDescription(std::string_view name) = 0;
    // Hands a request (a web address, a "mailto:" request) to the desktop to
    // open. False on failure, with the reason set through SetLastOSErrorText.
    // Texts are Windows-1251.
    virtual bool OpenRequest(std::string_view request) = 0;
    // Has the desktop open the file at path (file-system bytes, handed over as
    // they are) with the program set for its type; false as OpenRequest.
    virtual bool OpenFile(const std::string &path) = 0;
    // Moves the file at path (file-system bytes) to the desktop's trash. Any
    // outcome but Trashed sets the reason through SetLastOSErrorText.
    virtual t_trashresult MoveToTrash(const std::string & /*path*/)
    {
        return t_trashresult::NoTrash;
    }
    // Reads ahead what the first file-type and icon answers need (a type
    // database, an icon cache), for a caller that would otherwise wait idle;
    // the answers stay the same.
    virtual void Prepare() { }
};

// The desktop slot: a desktop that knows nothing until one is installed.
extern t_serviceslot<t_desktop> DesktopSlot;
// The desktop in use.
[[nodiscard]] t_desktop &Desktop();

// The icon source of the desktop's generic document icon.
inline constexpr std::string_view kGenericDocumentIcon = "text-x-generic";

} // namespace quillet
