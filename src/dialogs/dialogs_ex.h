#pragma once

// The open and save dialogs with the information panel: the properties, the
// request built from them, the notifications of the running dialog, the
// parsing of the result, the panel's text and the centring. The dialog itself
// is run by the installed t_filedialogservice.
//
// Paths (FileName, InitialDir, Files, SelectedPath) are the file system's
// bytes (UTF-8); Filter, Title and DefaultExt are Windows-1251 text.

#include "dialogs/file_dialog_service.h"
#include "platform/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct t_iconhandle;

// The options, numbered as their bits in the option set.
enum class TOpenOption : unsigned {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
};
inline constexpr int kOpenOptionCount = 18;

// A set of options held as a 32-bit value: 4 is {ofHideReadOnly}, 512
// {ofFileMustExist}, 258 {ofOverwritePrompt, ofPathMustExist}.
class TOpenOptions {
public:
    constexpr TOpenOptions() = default;
    constexpr explicit TOpenOptions(std::uint32_t value)
        : m_value(value)
    {
    }
    constexpr TOpenOptions(std::initializer_list<TOpenOption> options)
    {
        for (TOpenOption o : options)
            m_value |= Bit(o);
    }
    [[nodiscard]] constexpr std::uint32_t Value() const { return m_value; }
    [[nodiscard]] constexpr bool Contains(TOpenOption o) const { return (m_value & Bit(o)) != 0; }
    constexpr void Include(TOpenOption o) { m_value |= Bit(o); }
    constexpr void Exclude(TOpenOption o) { m_value &= ~Bit(o); }
    friend constexpr bool operator==(TOpenOptions, TOpenOptions) = default;

private:
    static constexpr std::uint32_t Bit(TOpenOption o)
    {
        return std::uint32_t(1) << static_cast<unsigned>(o);
    }
    std::uint32_t m_value = 0;
};

// The request flag of an option (ofOldStyleDialog stands for OFN_EXPLORER).
[[nodiscard]] std::uint32_t OptionFlag(TOpenOption option);

// The filter list of a Filter text: every "|" becomes NUL and one NUL more
// ends the list; an empty Filter gives an empty list.
[[nodiscard]] std::string BuildFilterBuffer(std::string_view filter);
// Pattern of pair n (from 1) of a Filter text: its field 2n, or empty.
[[nodiscard]] std::string FilterPattern(std::string_view filter, int n);
// The names of a confirmed multi-selection: the first entry is the folder,
// the others names in it (a name starting with "/" is taken as it is); a lone
// first entry is the one chosen file. Entries end with separator.
[[nodiscard]] std::vector<std::string> SplitSelectedFiles(std::string_view buffer, char separator);

// Parts of a path: the name part follows the last "/"; the folder part with
// separator is everything up to and including it; the folder part drops that
// "/" unless it is the root or follows another "/"; the extension is the name
// part from its last ".", empty without one.
[[nodiscard]] std::string PathNamePart(std::string_view path);
[[nodiscard]] std::string PathFolderWithSeparator(std::string_view path);
[[nodiscard]] std::string PathFolderPart(std::string_view path);
[[nodiscard]] std::string PathExtension(std::string_view path);
// An entry that exists and is not a folder; an existing folder.
[[nodiscard]] bool FileExists(const std::string &path);
[[nodiscard]] bool FolderExists(const std::string &path);
// The name the panel shows for a path: its name part; for an existing folder
// given with a trailing "/" the folder's own name ('/mail/' gives 'mail', '/'
// gives '/'); otherwise the path itself.
[[nodiscard]] std::string DisplayName(const std::string &path);
// The top-left corner that centres a window horizontally on the screen and
// puts it a third of the free height from the top (divisions truncate).
[[nodiscard]] t_point CenterOnScreen(const t_rect &window, const t_rect &screen);
// A typed name with its extension replaced by the extension of pattern's
// first entry, unless that is ".*" or the name's extension is one of the
// pattern's; a name without extension stays (the default extension is added
// to it later). Unchanged names are returned as they are.
[[nodiscard]] std::string NameForFilter(const std::string &name, std::string_view pattern);

class TCommonDialogEx;
using TNotifyEvent = std::function<void(TCommonDialogEx &sender)>;

class TCommonDialogEx {
public:
    TCommonDialogEx() = default;
    virtual ~TCommonDialogEx() = default;
    TCommonDialogEx(const TCommonDialogEx &) = delete;
    TCommonDialogEx &operator=(const TCommonDialogEx &) = delete;

    // Three-dimensional look of old-style dialogs; no effect here.
    bool Ctl3D = true;
    // Help topic of a Help button; this service shows no Help button.
    std::int32_t HelpContext = 0;
    std::string TemplateName;
    TNotifyEvent OnClose;
    TNotifyEvent OnShow;

    // The running dialog, none outside a run.
    [[nodiscard]] t_filedialogsite *DialogWindow() const { return m_dialogWindow; }

    // Shows the dialog modally; true when the user confirmed.
    virtual bool Execute() = 0;

protected:
    virtual void NotifyShow();
    virtual void NotifyClose();
    t_filedialogsite *m_dialogWindow = nullptr;
};

class TOpenDialogEx : public TCommonDialogEx, private t_filedialogevents {
public:
    TOpenOptions Options { TOpenOption::ofHideReadOnly };
    std::string Filter;
    [[nodiscard]] std::string InitialDir() const { return m_initialDir; }
    // A trailing "/" is dropped, except from the root: '/mail/' is stored as
    // '/mail', '/' stays.
    void SetInitialDir(std::string_view dir);
    std::string Title;
    std::string DefaultExt;
    // While the dialog runs, the dialog's current path; otherwise the stored
    // name, after a confirmed run the chosen one.
    [[nodiscard]] std::string FileName() const;
    void SetFileName(std::string_view name) { m_fileName = name; }
    // While the dialog runs, the pair it shows; otherwise the stored one.
    [[nodiscard]] int FilterIndex() const;
    void SetFilterIndex(int index) { m_filterIndex = index; }
    [[nodiscard]] int CurrentFilterIndex() const { return m_currentFilterIndex; }
    // The names chosen in the last confirmed run.
    std::vector<std::string> Files;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnFolderChange;
    TNotifyEvent OnTypeChange;
    // The item selected in the running dialog, kept after the run.
    [[nodiscard]] const std::string &SelectedPath() const { return m_selectedPath; }
    [[nodiscard]] bool IsSaveDialog() const { return m_isSaveDialog; }
    bool DisableFileName = false;

    bool Execute() override;

    // The request the properties give.
    [[nodiscard]] t_openfilerequest BuildRequest() const;

protected:
    // Gives the typed name the extension of the newly selected filter (save
    // dialogs only).
    void ApplyFilterExtension();
    virtual void NotifySelectionChange();
    virtual void NotifyFolderChange();
    virtual void NotifyTypeChange();
    bool m_isSaveDialog = false;

private:
    void Attached(t_filedialogsite &site) override;
    void InitDone() override;
    void SelectionChanged() override;
    void FolderChanged() override;
    void TypeChanged(int filterIndex) override;
    void Closing() override;
    void Detached() override;

    std::string m_initialDir;
    std::string m_fileName;
    int m_filterIndex = 1;
    int m_currentFilterIndex = 1;
    std::string m_selectedPath;
};

class TOpenInfoDialog : public TOpenDialogEx {
public:
    // The panel's last text (UTF-8: the type name, a carriage return and the
    // display name) and icon; OnInfo follows a text set for an existing item.
    [[nodiscard]] const std::string &InfoText() const { return m_infoText; }
    [[nodiscard]] const t_iconhandle *SelectedIcon() const { return m_selectedIcon.get(); }
    TNotifyEvent OnInfo;

    TOpenInfoDialog();
    ~TOpenInfoDialog() override;

    bool Execute() override;

protected:
    void NotifyShow() override;
    void NotifyClose() override;
    void NotifySelectionChange() override;

private:
    std::string m_infoText;
    std::unique_ptr<t_iconhandle> m_selectedIcon;
};

class TSaveInfoDialog : public TOpenInfoDialog {
public:
    TSaveInfoDialog() { m_isSaveDialog = true; }
};

// The name of the dialog template that asks the service for the panel.
inline constexpr std::string_view kInfoDialogTemplate = "INFODLGTEMPLATE";

} // namespace quillet
