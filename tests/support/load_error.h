#pragma once

// The message of the t_messageerror an action raises.

#include "platform/message_error.h"
#include "platform/picture.h"

#include <functional>
#include <string>

namespace quillet::test {

// The error's message, or "(no error)".
[[nodiscard]] inline std::string ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const t_messageerror &e) {
        return e.what();
    }
    return "(no error)";
}

// The message of the error loading bytes into picture raises, or "(loaded)".
[[nodiscard]] inline std::string LoadError(t_picture &picture, const std::string &bytes)
{
    const std::string error = ErrorOf([&] { picture.LoadFromBytes(bytes); });
    return error == "(no error)" ? "(loaded)" : error;
}

} // namespace quillet::test
