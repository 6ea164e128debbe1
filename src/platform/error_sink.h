#pragma once

// Where error boxes go: an interface every layer may show an error through.
// The viewer installs a message box; the default writes to stderr.

#include "platform/service_slot.h"

#include <string_view>

namespace quillet {

class t_errorsink {
public:
    virtual ~t_errorsink() = default;
    // caption and message are Windows-1251 text.
    virtual void ShowError(std::string_view caption, std::string_view message) = 0;
    // A question with the answers yes and no, no being the default; true for
    // yes. A sink that cannot ask answers no.
    virtual bool Ask(std::string_view /*caption*/, std::string_view /*question*/) { return false; }
};

// The error sink slot: a sink that writes to stderr until one is installed.
extern t_serviceslot<t_errorsink> ErrorSinkSlot;
// The sink in use.
[[nodiscard]] t_errorsink &ErrorSink();

} // namespace quillet
