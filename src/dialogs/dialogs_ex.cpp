/*
 * Runs open and save dialogs through a replaceable service and turns its answer into file names,
 * options and a filter index. Execute builds a request, passes it to the service with the dialog
 * itself as receiver of the events, and reads the result only when Run returns true. Between
 * Attached and Detached m_dialogWindow points at the live window, and the getters and handlers
 * work from it; Execute clears it again on return and on an exception. The info dialog names a
 * template for an extra panel and refills it at each selection change. The free functions split
 * "|" filters and "/" paths for both dialogs.
 */
#include "dialogs/dialogs_ex.h"

#include "platform/cp1251.h"
#include "platform/icon_handle.h"
#include "text/text_helpers.h"

#include <sys/stat.h>

namespace quillet {

namespace {

    // Stands in until another service is set: Run fires no event and leaves the result untouched,
    // so Execute returns false just as after a cancel.
    class t_cancellingservice final : public t_filedialogservice {
    public:
        std::unique_ptr<t_iconhandle> ShellItemIcon(const std::string &) override
        {
            return nullptr;
        }
        std::string ShellTypeName(const std::string &) override { return {}; }
        bool Run(const t_openfilerequest &, t_filedialogevents &, t_openfileresult &) override
        {
            return false;
        }
    };

    // Must outlive the slot's use of it, as FileDialogSlot starts out holding its address.
    t_cancellingservice g_cancellingService;

    // Option bits in table order and the request flags they stand for.
    constexpr std::uint32_t kOptionFlags[kOpenOptionCount] = { OFN_READONLY, OFN_OVERWRITEPROMPT,
        OFN_HIDEREADONLY, OFN_NOCHANGEDIR, OFN_SHOWHELP, OFN_NOVALIDATE, OFN_ALLOWMULTISELECT,
        OFN_EXTENSIONDIFFERENT, OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST, OFN_CREATEPROMPT,
        OFN_SHAREAWARE, OFN_NOREADONLYRETURN, OFN_NOTESTFILECREATE, OFN_NONETWORKBUTTON,
        OFN_NOLONGNAMES, OFN_EXPLORER, OFN_NODEREFERENCELINKS };

    // The one dialog service here offers the modern (Explorer-style) dialog.
    constexpr bool kExplorerStyle = true;

    // Room for the chosen name(s) in the request.
    constexpr std::size_t kMultiSelectRoom = 8192;
    constexpr std::size_t kSingleRoom = 260;
    // Type names and the file-name box are read up to these lengths.
    constexpr std::size_t kTypeNameLength = 80;
    constexpr std::size_t kFileNameBoxLength = 260;

    // At most n bytes of a UTF-8 text, never ending inside a sequence.
    std::string CutUtf8(const std::string &s, std::size_t n)
    {
        // When the text is longer than n, s[n] is the first byte dropped. While that is a
        // continuation byte (10xxxxxx) the cut would split a character, so it moves back to the
        // lead byte: a 1-byte letter and a 2-byte one cut at 2 leave just the first.
        if (s.size() <= n)
            return s;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        return s.substr(0, n);
    }

    // Follows symbolic links, as stat does. An empty path or a failed call gives false and leaves
    // mode as it was.
    bool StatMode(const std::string &path, mode_t &mode)
    {
        struct stat st { };
        if (path.empty() || ::stat(path.c_str(), &st) != 0)
            return false;
        mode = st.st_mode;
        return true;
    }

} // namespace

// constinit makes the slot ready before any dynamic initializer runs, so code in another source
// file may use it during startup.
constinit t_serviceslot<t_filedialogservice> FileDialogSlot(&g_cancellingService);

t_filedialogservice &FileDialogService()
{
    return *FileDialogSlot.Current();
}

std::uint32_t OptionFlag(TOpenOption option)
{
    return kOptionFlags[static_cast<unsigned>(option)];
}

// Turns "Text|*.txt" into "Text\0*.txt\0\0": each field ends in a NUL and a further NUL ends the
// list. An empty filter gives an empty string, without terminators.
std::string BuildFilterBuffer(std::string_view filter)
{
    if (filter.empty())
        return {};
    std::string list(filter);
    for (char &c : list) {
        if (c == '|')
            c = '\0';
    }
    list.push_back('\0');
    list.push_back('\0');
    return list;
}

// Fields alternate between description and pattern, so the pattern of the 1-based filter n is
// field 2n: for "A|*.a|B|*.b" and n = 2 that is field 4, "*.b". An n below 1 or past the last pair
// gives an empty string.
std::string FilterPattern(std::string_view filter, int n)
{
    if (n < 1)
        return {};
    int field = 1;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = filter.find('|', start);
        if (field == 2 * n)
            return std::string(
                filter.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            return {};
        start = bar + 1;
        ++field;
    }
}

// Reads either one full path or a folder followed by names, up to the first empty entry. With NUL
// as separator, "/d\0a\0b\0\0" gives "/d/a" and "/d/b", while "/d/a\0\0" gives "/d/a" alone.
std::vector<std::string> SplitSelectedFiles(std::string_view buffer, char separator)
{
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    while (start < buffer.size()) {
        std::size_t end = buffer.find(separator, start);
        if (end == std::string_view::npos)
            end = buffer.size();
        entries.push_back(buffer.substr(start, end - start));
        if (entries.back().empty())
            break;
        start = end + 1;
    }
    std::vector<std::string> files;
    if (entries.empty() || entries[0].empty())
        return files;
    if (entries.size() < 2 || entries[1].empty()) {
        files.emplace_back(entries[0]);
        return files;
    }
    std::string folder(entries[0]);
    if (folder.back() != '/')
        folder.push_back('/');
    for (std::size_t i = 1; i < entries.size() && !entries[i].empty(); ++i) {
        // A name that is itself an absolute path is taken without the folder.
        if (entries[i].front() == '/')
            files.emplace_back(entries[i]);
        else
            files.push_back(folder + std::string(entries[i]));
    }
    return files;
}

std::string PathNamePart(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string PathFolderWithSeparator(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string PathFolderPart(std::string_view path)
{
    std::string folder = PathFolderWithSeparator(path);
    // The root, and a separator doubled, keep their last "/".
    if (folder.size() > 1 && folder[folder.size() - 2] != '/')
        folder.pop_back();
    return folder;
}

// Looks for the dot in the name part only, so a dot in a folder name doesn't count. The result
// keeps its dot, and a name like ".profile" is all extension.
std::string PathExtension(std::string_view path)
{
    const std::string name = PathNamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Anything there that is not a directory counts, devices and sockets included.
bool FileExists(const std::string &path)
{
    mode_t mode = 0;
    return StatMode(path, mode) && !S_ISDIR(mode);
}

bool FolderExists(const std::string &path)
{
    mode_t mode = 0;
    return StatMode(path, mode) && S_ISDIR(mode);
}

// A path ending in "/" has no name part, so an existing folder is named by its last component:
// "/usr/lib/" gives "lib". The root has none and shows as "/".
std::string DisplayName(const std::string &path)
{
    std::string name = PathNamePart(path);
    if (!name.empty())
        return name;
    if (!FolderExists(path))
        return path;
    const std::string folder = PathFolderPart(path);
    name = PathNamePart(folder);
    return name.empty() ? folder : name;
}

// Centred across, but with a third of the spare height above: a 600 x 480 window on a 1920 x 1080
// screen at 0, 0 goes to 660, 200.
t_point CenterOnScreen(const t_rect &window, const t_rect &screen)
{
    return { screen.Left + (screen.Width() - window.Width()) / 2,
        screen.Top + (screen.Height() - window.Height()) / 3 };
}

std::string NameForFilter(const std::string &name, std::string_view pattern)
{
    // The pattern is Windows-1251 text; its extension goes into a UTF-8 name.
    const std::string utf8Pattern = Cp1251ToUtf8(pattern);
    // With several patterns this is the last one's extension: "*.txt;*.text" gives ".text".
    const std::string extension = PathExtension(utf8Pattern);
    // "*" and "*.*" name no extension to give.
    if (extension.empty() || extension == ".*")
        return name;
    const std::string own = PathExtension(name);
    // The added ";" makes the match cover a whole extension, so ".tx" isn't found in "*.txt;".
    // With "*.txt;*.text", "a.TXT" stays and "a.doc" becomes "a.text". A name without an extension
    // searches for ";" alone, which is found, and stays as it is.
    if ((AsciiLower(utf8Pattern) + ";").find(AsciiLower(own) + ";") != std::string::npos)
        return name;
    return name.substr(0, name.size() - own.size()) + extension;
}

// --- TCommonDialogEx ---------------------------------------------------------

void TCommonDialogEx::NotifyShow()
{
    if (OnShow)
        OnShow(*this);
}

void TCommonDialogEx::NotifyClose()
{
    if (OnClose)
        OnClose(*this);
}

// --- TOpenDialogEx -------------------------------------------------------------

void TOpenDialogEx::SetInitialDir(std::string_view dir)
{
    // Drops one closing "/", but leaves the root "/" whole.
    if (dir.size() > 1 && dir.back() == '/')
        dir.remove_suffix(1);
    m_initialDir = dir;
}

// While a window is attached this is its current path; m_fileName changes only once the dialog is
// confirmed.
std::string TOpenDialogEx::FileName() const
{
    return m_dialogWindow != nullptr ? m_dialogWindow->CurrentPath() : m_fileName;
}

int TOpenDialogEx::FilterIndex() const
{
    return m_dialogWindow != nullptr ? m_currentFilterIndex : m_filterIndex;
}

t_openfilerequest TOpenDialogEx::BuildRequest() const
{
    using enum TOpenOption;
    t_openfilerequest r;
    r.Save = m_isSaveDialog;
    r.Filter = BuildFilterBuffer(Filter);
    r.FilterIndex = m_filterIndex;
    r.MaxFile = Options.Contains(ofAllowMultiSelect) ? kMultiSelectRoom : kSingleRoom;
    // Cut to the room the request announces in MaxFile.
    r.File = CutUtf8(m_fileName, r.MaxFile);
    r.InitialDir = m_initialDir;
    r.Title = Title;
    r.Flags = OFN_ENABLEHOOK;
    for (int i = 0; i < kOpenOptionCount; ++i) {
        if (Options.Contains(static_cast<TOpenOption>(i)))
            r.Flags |= kOptionFlags[i];
    }
    // The option asks for the old style; the request flag asks for the new.
    if (kExplorerStyle)
        r.Flags ^= OFN_EXPLORER;
    else
        r.Flags &= ~OFN_EXPLORER;
    r.DefExt = DefaultExt;
    // Only the old style falls back on the current name's extension, passed without its dot:
    // "a.txt" gives "txt".
    if (r.DefExt.empty() && (r.Flags & OFN_EXPLORER) == 0) {
        r.DefExt = PathExtension(m_fileName);
        if (!r.DefExt.empty())
            r.DefExt.erase(0, 1);
    }
    if (!TemplateName.empty()) {
        r.Flags |= OFN_ENABLETEMPLATE;
        r.TemplateName = TemplateName;
    }
    r.FlagsEx = OFN_EX_NOPLACESBAR;
    return r;
}

bool TOpenDialogEx::Execute()
{
    using enum TOpenOption;
    // Cleared before the dialog runs, so a cancel leaves Files empty while the file name and
    // filter index keep their values.
    Files.clear();
    const bool multi = Options.Contains(ofAllowMultiSelect);
    const char separator =
        multi && (Options.Contains(ofOldStyleDialog) || !kExplorerStyle) ? ' ' : '\0';
    const t_openfilerequest request = BuildRequest();
    // Set before Run, because TypeChanged compares against it and FilterIndex returns it while the
    // window is attached.
    m_currentFilterIndex = m_filterIndex;
    t_openfileresult result;
    bool confirmed = false;
    try {
        confirmed = FileDialogService().Run(request, *this, result);
    } catch (...) {
        // The window must not be reached through this pointer once Run has ended, or FileName
        // would call into it.
        m_dialogWindow = nullptr;
        throw;
    }
    m_dialogWindow = nullptr;
    if (!confirmed)
        return false;
    if (multi) {
        Files = SplitSelectedFiles(result.File, separator);
        m_fileName = Files.empty() ? std::string() : Files.front();
    } else {
        // Anything after the first NUL is dropped; without a NUL the whole text is the name.
        m_fileName = result.File.substr(0, result.File.find('\0'));
        Files.push_back(m_fileName);
    }
    // These two options also carry results, so they are overwritten from the returned flags
    // whatever the caller had set.
    if ((result.Flags & OFN_EXTENSIONDIFFERENT) != 0)
        Options.Include(ofExtensionDifferent);
    else
        Options.Exclude(ofExtensionDifferent);
    if ((result.Flags & OFN_READONLY) != 0)
        Options.Include(ofReadOnly);
    else
        Options.Exclude(ofReadOnly);
    m_filterIndex = result.FilterIndex;
    return true;
}

void TOpenDialogEx::ApplyFilterExtension()
{
    if (!m_isSaveDialog || m_dialogWindow == nullptr || !m_dialogWindow->HasFileNameControl())
        return;
    // FilterIndex gives the live index here, so TypeChanged has to store the new one before
    // calling this.
    const std::string pattern = FilterPattern(Filter, FilterIndex());
    if (pattern.empty())
        return;
    const std::string name = CutUtf8(m_dialogWindow->FileNameText(), kFileNameBoxLength);
    if (name.empty())
        return;
    const std::string renamed = NameForFilter(name, pattern);
    if (renamed != name)
        m_dialogWindow->SetFileNameText(renamed);
}

void TOpenDialogEx::NotifySelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(*this);
}

void TOpenDialogEx::NotifyFolderChange()
{
    if (OnFolderChange)
        OnFolderChange(*this);
}

void TOpenDialogEx::NotifyTypeChange()
{
    if (OnTypeChange)
        OnTypeChange(*this);
}

void TOpenDialogEx::Attached(t_filedialogsite &site)
{
    m_dialogWindow = &site;
}

void TOpenDialogEx::InitDone()
{
    // Runs before the window rectangle is read, so centring uses the size the window has after the
    // show handlers.
    NotifyShow();
    if (m_dialogWindow == nullptr)
        return;
    if (DisableFileName && m_dialogWindow->HasFileNameControl())
        m_dialogWindow->DisableFileNameControl();
    const t_point at = CenterOnScreen(m_dialogWindow->WindowRect(), m_dialogWindow->ScreenRect());
    m_dialogWindow->MoveWindow(at.X, at.Y);
}

void TOpenDialogEx::SelectionChanged()
{
    std::string path = FileName();
    // A typed pattern selects the folder it is typed in.
    if (path.find_first_of("*?") != std::string::npos)
        path = PathFolderPart(path);
    // A name not yet there, typed in an existing folder, selects that folder.
    if (!FileExists(path) && !FolderExists(path) && !PathNamePart(path).empty()
        && FolderExists(PathFolderWithSeparator(path)))
        path = PathFolderWithSeparator(path);
    // Stored ahead of the notification, since the info dialog's override reads the selected path.
    m_selectedPath = path;
    NotifySelectionChange();
}

void TOpenDialogEx::FolderChanged()
{
    NotifyFolderChange();
}

// A repeat of the current index is ignored. Otherwise the name in the box gets its new extension
// before OnTypeChange fires, so the handler sees the renamed text.
void TOpenDialogEx::TypeChanged(int filterIndex)
{
    if (filterIndex == m_currentFilterIndex)
        return;
    m_currentFilterIndex = filterIndex;
    ApplyFilterExtension();
    NotifyTypeChange();
}

void TOpenDialogEx::Closing()
{
    NotifyClose();
}

void TOpenDialogEx::Detached()
{
    m_dialogWindow = nullptr;
}

// --- TOpenInfoDialog -----------------------------------------------------------

TOpenInfoDialog::TOpenInfoDialog() = default;
// Destroying the held icon needs its complete type, which the icon header included above provides.
TOpenInfoDialog::~TOpenInfoDialog() = default;

bool TOpenInfoDialog::Execute()
{
    // Set anew at each run, replacing any template the caller gave; BuildRequest turns a non-empty
    // name into OFN_ENABLETEMPLATE.
    TemplateName = kExplorerStyle ? std::string(kInfoDialogTemplate) : std::string();
    return TOpenDialogEx::Execute();
}

void TOpenInfoDialog::NotifyShow()
{
    // The service puts the panel below its standard controls when the
    // template is named; the panel starts empty.
    m_infoText.clear();
    m_selectedIcon.reset();
    TOpenDialogEx::NotifyShow();
}

void TOpenInfoDialog::NotifyClose()
{
    TOpenDialogEx::NotifyClose();
}

void TOpenInfoDialog::NotifySelectionChange()
{
    m_selectedIcon.reset();
    const std::string &path = SelectedPath();
    if (FileExists(path) || FolderExists(path)) {
        t_filedialogservice &service = FileDialogService();
        m_selectedIcon = service.ShellItemIcon(path);
        std::string type = service.ShellTypeName(path);
        // Cut while still Windows-1251, where a character is one byte, so a plain resize can't
        // split one; after conversion to UTF-8 it could.
        if (type.size() > kTypeNameLength)
            type.resize(kTypeNameLength);
        // The type and the name are joined by "\r"; without a type the name stands alone.
        m_infoText = Cp1251ToUtf8(type) + (type.empty() ? "" : "\r") + DisplayName(path);
        // The panel gets a plain pointer, and the icon stays owned by m_selectedIcon until the
        // next selection or show.
        if (m_dialogWindow != nullptr)
            m_dialogWindow->ShowInfo(m_selectedIcon.get(), m_infoText);
        if (OnInfo)
            OnInfo(*this);
    } else {
        m_infoText.clear();
        if (m_dialogWindow != nullptr)
            m_dialogWindow->ShowInfo(nullptr, m_infoText);
    }
    // Called last and in both cases, so OnSelectionChange handlers find the icon and text already
    // updated.
    TOpenDialogEx::NotifySelectionChange();
}

} // namespace quillet
