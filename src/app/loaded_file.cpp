#include "app/loaded_file.h"

#include "app/desktop.h"
#include "app/error_box.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quillet {

namespace {

    // GIO's reasons name the path again, which may be long.
    constexpr std::size_t kLongReason = 8192;

    // A text of the delete command in the user's language (both UTF-8), as
    // Windows-1251, with the path's display form in quotes at the mark "@".
    std::string DeleteText(const char *english, const char *russian, const std::string &path)
    {
        std::string text = Utf8ToCp1251(RussianUI ? russian : english);
        const std::size_t mark = text.find('@');
        if (mark != std::string::npos)
            text.replace(mark, 1, "\"" + Utf8ToCp1251(path) + "\"");
        return text;
    }

    std::string SystemReason(int error)
    {
        return Utf8ToCp1251(std::strerror(error));
    }

    void ShowReplaced(const t_loadedfile &file)
    {
        ShowError(DeleteText("The file @ was replaced since it was opened; it is not deleted.",
            "Файл @ заменён другим после открытия; он не удалён.", file.Path));
    }

    void ShowCannotDelete(const t_loadedfile &file, int error)
    {
        ShowError(DeleteText("Cannot delete file @. ", "Не удалось удалить файл @. ", file.Path)
            + SystemReason(error));
    }

    // Whether the path still names the loaded file; an error box otherwise,
    // except for a file gone already.
    bool StillTheLoadedFile(const t_loadedfile &file)
    {
        switch (LoadedFileState(file)) {
        case t_loadedstate::Same:
            return true;
        case t_loadedstate::Gone:
            return false;
        case t_loadedstate::Replaced:
            ShowReplaced(file);
            return false;
        case t_loadedstate::Unknown:
            ShowCannotDelete(file, errno);
            return false;
        }
        return false;
    }

} // namespace

t_loadedfile KeepLoadedFile(const std::string &path)
{
    t_loadedfile file;
    file.Path = path;
    file.Known = FileIdentity(path, file.Identity);
    return file;
}

t_loadedstate LoadedFileState(const t_loadedfile &file)
{
    t_fileidentity now;
    if (!FileIdentity(file.Path, now))
        return errno == ENOENT || errno == ENOTDIR ? t_loadedstate::Gone : t_loadedstate::Unknown;
    return file.Known && now == file.Identity ? t_loadedstate::Same : t_loadedstate::Replaced;
}

bool DeleteLoadedFile(const t_loadedfile &file)
{
    if (file.Path.empty() || !StillTheLoadedFile(file))
        return false;
    // A mail file deleted from a viewer should be recoverable, as from a file
    // manager: the trash or nothing, never a move anywhere else.
    switch (Desktop().MoveToTrash(file.Path)) {
    case t_trashresult::Trashed:
        return true;
    case t_trashresult::Refused:
        ShowError(DeleteText("Cannot move file @ to the trash. ",
                      "Не удалось переместить файл @ в корзину. ", file.Path)
            + LastOSErrorText(kLongReason));
        return false;
    case t_trashresult::NoTrash:
        break;
    }
    if (!AskYesNo(DeleteText("The volume of file @ has no trash. Delete the file for good?",
            "На томе файла @ нет корзины. Удалить файл безвозвратно?", file.Path)))
        return false;
    // The question may have stood open for a while.
    if (!StillTheLoadedFile(file))
        return false;
    if (::unlink(file.Path.c_str()) == 0)
        return true;
    ShowCannotDelete(file, errno);
    return false;
}

} // namespace quillet
