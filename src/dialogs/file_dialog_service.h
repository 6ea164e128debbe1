#pragma once

// The dialog service under the open and save dialogs: a request built from the
// dialog's properties, the running dialog as the component sees it (its
// current path, its file-name box, its place on the screen, the information
// panel) and the notifications it sends while it runs. The Qt adapter
// (dialogs/gui/file_dialog_qt.h) runs a non-native QFileDialog; tests run a
// scripted fake.

#include "platform/geometry.h"

#include "platform/service_slot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillet {

struct t_iconhandle;

// Request flags, with the values of the classic open-file request.
inline constexpr std::uint32_t OFN_READONLY = 0x1;
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::uint32_t OFN_NOCHANGEDIR = 0x8;
inline constexpr std::uint32_t OFN_SHOWHELP = 0x10;
inline constexpr std::uint32_t OFN_ENABLEHOOK = 0x20;
inline constexpr std::uint32_t OFN_ENABLETEMPLATE = 0x40;
inline constexpr std::uint32_t OFN_NOVALIDATE = 0x100;
inline constexpr std::uint32_t OFN_ALLOWMULTISELECT = 0x200;
inline constexpr std::uint32_t OFN_EXTENSIONDIFFERENT = 0x400;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr std::uint32_t OFN_CREATEPROMPT = 0x2000;
inline constexpr std::uint32_t OFN_SHAREAWARE = 0x4000;
inline constexpr std::uint32_t OFN_NOREADONLYRETURN = 0x8000;
inline constexpr std::uint32_t OFN_NOTESTFILECREATE = 0x10000;
inline constexpr std::uint32_t OFN_NONETWORKBUTTON = 0x20000;
inline constexpr std::uint32_t OFN_NOLONGNAMES = 0x40000;
inline constexpr std::uint32_t OFN_EXPLORER = 0x80000;
inline constexpr std::uint32_t OFN_NODEREFERENCELINKS = 0x100000;
inline constexpr std::uint32_t OFN_EX_NOPLACESBAR = 0x1;

// What the dialog is asked to do. Filter is the filter list (descriptions and
// patterns, each ended by NUL, the list by one more NUL); paths are the file
// system's bytes (UTF-8), the other texts Windows-1251.
struct t_openfilerequest {
    bool Save = false;
    std::string Filter;
    int FilterIndex = 1;
    std::string File; // the proposed name
    std::size_t MaxFile = 260; // room for the chosen name(s)
    std::string InitialDir;
    std::string Title; // empty: the service's own
    std::string DefExt; // with its dot; empty: none
    std::uint32_t Flags = 0;
    std::uint32_t FlagsEx = 0;
    std::string TemplateName; // non-empty: the information panel is wanted
};

// What a confirmed run gives back: the chosen name, or with multi-selection
// the folder and the names, each ended by NUL and the list by one more NUL;
// the result flags (OFN_EXTENSIONDIFFERENT, OFN_READONLY) and the filter
// index in use.
struct t_openfileresult {
    std::string File;
    std::uint32_t Flags = 0;
    int FilterIndex = 1;
};

// The running dialog.
class t_filedialogsite {
public:
    virtual ~t_filedialogsite() = default;
    // The path of the current item: the folder shown and the typed or
    // selected name (file-system bytes).
    [[nodiscard]] virtual std::string CurrentPath() = 0;
    [[nodiscard]] virtual bool HasFileNameControl() = 0;
    [[nodiscard]] virtual std::string FileNameText() = 0;
    virtual void SetFileNameText(const std::string &text) = 0;
    virtual void DisableFileNameControl() = 0;
    // The dialog's outer rectangle and that of its screen, in screen pixels.
    [[nodiscard]] virtual t_rect WindowRect() = 0;
    [[nodiscard]] virtual t_rect ScreenRect() = 0;
    // Moves the dialog without resizing or activating it.
    virtual void MoveWindow(int x, int y) = 0;
    // Shows the information panel's icon (none: nothing) and text (UTF-8; a
    // carriage return breaks the line).
    virtual void ShowInfo(const t_iconhandle *icon, std::string_view text) = 0;
};

// The notifications of a running dialog, in the order the service sends them:
// Attached once with the site, InitDone once when the dialog is built and
// about to appear, any number of SelectionChanged, FolderChanged and
// TypeChanged (with the filter index now selected, from 1), Closing once, and
// Detached when the site is gone.
class t_filedialogevents {
public:
    virtual ~t_filedialogevents() = default;
    virtual void Attached(t_filedialogsite &site) = 0;
    virtual void InitDone() = 0;
    virtual void SelectionChanged() = 0;
    virtual void FolderChanged() = 0;
    virtual void TypeChanged(int filterIndex) = 0;
    virtual void Closing() = 0;
    virtual void Detached() = 0;
};

class t_filedialogservice {
public:
    virtual ~t_filedialogservice() = default;
    // The desktop's large icon of an existing file or folder, or none.
    [[nodiscard]] virtual std::unique_ptr<t_iconhandle> ShellItemIcon(const std::string &path) = 0;
    // The desktop's type name of an existing file or folder (Windows-1251), or
    // empty.
    [[nodiscard]] virtual std::string ShellTypeName(const std::string &path) = 0;
    // Runs the dialog modally; true when the user confirmed, with result set.
    // False when the user cancelled or the dialog could not be shown.
    virtual bool Run(
        const t_openfilerequest &request, t_filedialogevents &events, t_openfileresult &result) = 0;
};

// The file dialog slot: until a service is installed, one that cancels every
// run.
extern t_serviceslot<t_filedialogservice> FileDialogSlot;
// The service in use.
[[nodiscard]] t_filedialogservice &FileDialogService();

} // namespace quillet
