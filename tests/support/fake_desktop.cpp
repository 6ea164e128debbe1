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

} // namespace quillet::test
