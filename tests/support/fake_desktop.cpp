/*
 * Requests to open and to trash are answered from the members a test sets; successes land in
 * Opened or Trashed, and failures leave a reason through SetLastOSErrorText.
 */
#include "support/fake_desktop.h"

#include "app/error_box.h"

namespace quillet::test {

bool t_fakedesktop::OpenRequest(std::string_view request)
{
    Opened.emplace_back(request);
    if (OpenFails)
        SetLastOSErrorText("No application is registered for mailto.");
    return !OpenFails;
}

bool t_fakedesktop::OpenFile(const std::string &path)
{
    return OpenRequest(path);
}

t_trashresult t_fakedesktop::MoveToTrash(const std::string &path)
{
    if (!HasTrash) {
        SetLastOSErrorText(TrashReason);
        return TrashAnswer;
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0.
    const std::string to = Trash + "/" + path.substr(path.rfind('/') + 1);
    if (std::rename(path.c_str(), to.c_str()) != 0) {
        SetLastOSErrorText("rename failed");
        return t_trashresult::Refused;
    }
    Trashed.push_back(path);
    return t_trashresult::Trashed;
}

} // namespace quillet::test
