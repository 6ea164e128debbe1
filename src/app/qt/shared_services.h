#pragma once

// The start-up services both programs share, installed while the object
// lives: the freedesktop answers as Desktop() and the date text of the
// user's locale. The viewer's application object and quillet-cat's Qt
// services each hold one.

#include "app/desktop.h"
#include "app/qt/desktop_freedesktop.h"
#include "platform/date_text.h"
#include "platform/service_slot.h"

#include <functional>

namespace quillet {

class t_sharedservices {
public:
    t_sharedservices();
    // The freedesktop answers without icons until startGui has made the
    // QGuiApplication (t_freedesktop's text-only form).
    explicit t_sharedservices(std::function<void()> startGui);
    t_sharedservices(const t_sharedservices &) = delete;
    t_sharedservices &operator=(const t_sharedservices &) = delete;

private:
    t_freedesktop m_desktop;
    t_servicescope<t_desktop> m_desktopScope;
    t_servicescope<t_datetext> m_dateTextScope;
};

} // namespace quillet
