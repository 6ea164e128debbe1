#pragma once

// Where error boxes go: an interface every layer may show an error through.
// The viewer installs a message box; the default writes to stderr.

#include <string_view>

namespace quillet {

class t_errorsink {
public:
    virtual ~t_errorsink() = default;
    // caption and message are Windows-1251 text.
    virtual void ShowError(std::string_view caption, std::string_view message) = 0;
};

// Installs the sink (nullptr restores the stderr one) and returns the previous.
t_errorsink *SetErrorSink(t_errorsink *sink);
// The sink in use.
[[nodiscard]] t_errorsink &ErrorSink();

} // namespace quillet
