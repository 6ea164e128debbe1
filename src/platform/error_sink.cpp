/*
 * Supplies the default error sink, which writes caption and message to stderr as one UTF-8 line,
 * and the slot through which ErrorSink finds the current sink.
 */
#include "platform/error_sink.h"

#include "platform/cp1251.h"

#include <cstdio>
#include <string>

namespace quillet {

namespace {

    class t_stderrsink final : public t_errorsink {
    public:
        void ShowError(std::string_view caption, std::string_view message) override
        {
            const std::string text = Cp1251ToUtf8(caption) + ": " + Cp1251ToUtf8(message) + "\n";
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
    };

    t_stderrsink g_stderrSink;

} // namespace

// Only the sink's address is needed, so constant initialisation works.
constinit t_serviceslot<t_errorsink> ErrorSinkSlot(&g_stderrSink);

t_errorsink &ErrorSink()
{
    return *ErrorSinkSlot.Current();
}

} // namespace quillet
