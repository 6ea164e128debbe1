#pragma once

// A desktop for tests: its answers are maps the test fills; icons are 1x1
// rasters whose one pixel is the index of their source in IconSources.

#include "app/desktop.h"
#include "platform/icon_handle.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillet::test {

class t_fakedesktop final : public t_desktop {
public:
    std::map<std::string, std::string> UserClients;
    std::map<std::string, std::string> SystemClients;
    std::map<std::string, std::string> ClientNames;
    std::map<std::string, std::string> Classes; // extension -> class
    std::map<std::string, std::string> DefaultIcons; // class -> icon source
    std::vector<std::string> IconSources; // sources that give an icon
    std::vector<std::string> Asked; // every ExtractIcon source, in order
    std::vector<std::string> Opened;
    bool OpenFails = false;
    // MoveToTrash moves the file into Trash (a folder) and answers Trashed,
    // else answers TrashAnswer with TrashReason as the reason.
    bool HasTrash = false;
    std::string Trash;
    t_trashresult TrashAnswer = t_trashresult::NoTrash;
    std::string TrashReason = "Trashing on system internal mounts is not supported";
    std::vector<std::string> Trashed;

    int ClientQuestions = 0; // DefaultClientKey calls

    std::optional<std::string> DefaultClientKey(std::string_view kind, bool user) override
    {
        ++ClientQuestions;
        return Find(user ? UserClients : SystemClients, kind);
    }
    std::optional<std::string> ClientDisplayName(std::string_view, std::string_view key) override
    {
        return Find(ClientNames, key);
    }
    std::optional<std::string> ExtensionClass(std::string_view extension) override
    {
        return Find(Classes, extension);
    }
    std::optional<std::string> ClassDefaultIcon(std::string_view className) override
    {
        return Find(DefaultIcons, className);
    }
    std::unique_ptr<t_iconhandle> ExtractIcon(std::string_view source, int index) override
    {
        Asked.push_back(std::string(source) + "#" + std::to_string(index));
        for (std::size_t i = 0; i < IconSources.size(); ++i) {
            if (IconSources[i] == source) {
                t_raster r;
                r.Width = 1;
                r.Height = 1;
                r.Pixels = { static_cast<t_pixel>(i) };
                return std::make_unique<t_iconhandle>(MakeIconHandle(std::move(r)));
            }
        }
        if (source == "throws")
            throw std::runtime_error("cannot load");
        return nullptr;
    }
    std::string TypeDescription(std::string_view name) override
    {
        return Find(Classes, name).value_or("");
    }
    // Both record what they are asked in Opened.
    bool OpenRequest(std::string_view request) override;
    bool OpenFile(const std::string &path) override;
    t_trashresult MoveToTrash(const std::string &path) override;

    // The source index an icon stands for, -1 for none.
    static int SourceOf(const std::unique_ptr<t_iconhandle> &icon)
    {
        return icon == nullptr ? -1 : static_cast<int>(icon->Color.Pixels.at(0));
    }

private:
    static std::optional<std::string> Find(
        const std::map<std::string, std::string> &m, std::string_view key)
    {
        const auto it = m.find(std::string(key));
        return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

} // namespace quillet::test
