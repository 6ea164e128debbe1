#pragma once

// The program's one general error type, raised by every layer.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillet {

// Its message is Windows-1251 text.
class t_messageerror : public std::runtime_error {
public:
    explicit t_messageerror(const std::string &message)
        : std::runtime_error(message)
    {
    }
};

// Raises t_messageerror carrying the message.
[[noreturn]] void RaiseMessageError(std::string_view message);

} // namespace quillet
