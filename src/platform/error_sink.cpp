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
    t_errorsink *g_sink = &g_stderrSink;

} // namespace

t_errorsink *SetErrorSink(t_errorsink *sink)
{
    t_errorsink *previous = g_sink;
    g_sink = sink != nullptr ? sink : &g_stderrSink;
    return previous;
}

t_errorsink &ErrorSink()
{
    return *g_sink;
}

} // namespace quillet
