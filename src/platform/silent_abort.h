#pragma once

// The silent-abort error: it ends a command like any other error, but the
// application's default handler shows nothing for it.

#include "platform/message_error.h"

namespace quillet {

class t_silentabort : public t_messageerror {
public:
    t_silentabort()
        : t_messageerror("Operation aborted")
    {
    }
};

[[noreturn]] inline void Abort()
{
    throw t_silentabort();
}

} // namespace quillet
