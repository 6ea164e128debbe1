#pragma once

// A dialog service for tests: Run sends the notifications a real dialog sends
// around a script that plays the user (selecting, typing, picking a type) and
// says whether the user confirms. The site's state is plain members.

#include "dialogs/file_dialog_service.h"
#include "platform/icon_handle.h"

#include <functional>
#include <map>
#include <string>

namespace quillet::test {

class t_fakefiledialog final : public t_filedialogservice, public t_filedialogsite {
public:
    std::function<bool(t_fakefiledialog &)> Script;
    t_openfileresult Confirmed; // what a confirming run returns
    int Runs = 0;
    t_openfilerequest Request; // of the last run

    std::string Path; // CurrentPath
    bool HasNameBox = true;
    std::string NameBox;
    bool NameBoxDisabled = false;
    t_rect Window { 0, 0, 400, 300 };
    t_rect Screen { 0, 0, 1024, 768 };
    t_point MovedTo { -1, -1 };
    std::string Info;
    bool InfoIcon = false;
    int InfoShown = 0;
    std::map<std::string, std::string> TypeNames; // path -> type name; icons for these

    // The user's actions while the script runs.
    void Select(const std::string &path)
    {
        Path = path;
        m_events->SelectionChanged();
    }
    void EnterFolder() { m_events->FolderChanged(); }
    void PickType(int index) { m_events->TypeChanged(index); }

    std::unique_ptr<t_iconhandle> ShellItemIcon(const std::string &path) override
    {
        if (TypeNames.count(path) == 0)
            return nullptr;
        t_raster r;
        r.Width = 32;
        r.Height = 32;
        r.Pixels.assign(32 * 32, 0xFF0000FFu);
        return std::make_unique<t_iconhandle>(MakeIconHandle(std::move(r)));
    }
    std::string ShellTypeName(const std::string &path) override
    {
        const auto it = TypeNames.find(path);
        return it == TypeNames.end() ? std::string() : it->second;
    }
    bool Run(const t_openfilerequest &request, t_filedialogevents &events,
        t_openfileresult &result) override
    {
        ++Runs;
        Request = request;
        NameBox = request.File;
        m_events = &events;
        events.Attached(*this);
        events.InitDone();
        const bool confirmed = Script ? Script(*this) : false;
        events.Closing();
        events.Detached();
        m_events = nullptr;
        if (confirmed)
            result = Confirmed;
        return confirmed;
    }

    std::string CurrentPath() override { return Path; }
    bool HasFileNameControl() override { return HasNameBox; }
    std::string FileNameText() override { return NameBox; }
    void SetFileNameText(const std::string &text) override { NameBox = text; }
    void DisableFileNameControl() override { NameBoxDisabled = true; }
    t_rect WindowRect() override { return Window; }
    t_rect ScreenRect() override { return Screen; }
    void MoveWindow(int x, int y) override { MovedTo = { x, y }; }
    void ShowInfo(const t_iconhandle *icon, std::string_view text) override
    {
        InfoIcon = icon != nullptr;
        Info = text;
        ++InfoShown;
    }

private:
    t_filedialogevents *m_events = nullptr;
};

} // namespace quillet::test
