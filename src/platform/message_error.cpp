/*
 * Copies the message into a string, so the thrown error does not depend on the caller's buffer.
 */
#include "platform/message_error.h"

namespace quillet {

void RaiseMessageError(std::string_view message)
{
    throw t_messageerror(std::string(message));
}

} // namespace quillet
