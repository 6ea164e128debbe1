/*
 * Member order does the work: the desktop is built before the scope that refers to it, and
 * destruction runs in reverse, scopes first.
 */
#include "app/qt/shared_services.h"

#include "platform/qt/date_text_qt.h"

#include <utility>

namespace quillet {

t_sharedservices::t_sharedservices()
    : m_desktopScope(DesktopSlot, m_desktop)
    , m_dateTextScope(DateTextSlot, LocaleDateTimeText)
{
}

t_sharedservices::t_sharedservices(std::function<void()> startGui)
    : m_desktop(std::move(startGui))
    , m_desktopScope(DesktopSlot, m_desktop)
    , m_dateTextScope(DateTextSlot, LocaleDateTimeText)
{
}

} // namespace quillet
