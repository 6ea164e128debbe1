// The hint over an attachment line of a 300 MB attachment (base64, and
// quoted-printable), the first one after the message was composed, when its
// decoded size is found; beside a memcpy of the same encoded bytes in the
// same iterations. "x_memcpy" is the hint's time over that memcpy's.

#include "app/message_view.h"
#include "app/view_hints.h"
#include "mime/mime_parts.h"
#include "view/text_control.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

namespace quillet {
namespace {

    // Builds a message with one very large attachment, composes it into a view, and times the hint
    // text for that attachment. HintBench finds the part, then in each iteration copies its
    // encoded body, clears the remembered size and asks for the hint. The copy and the hint are
    // timed apart, and only the hint's time goes to the library.
    constexpr std::size_t kDecoded = std::size_t(300) << 20;

    // A message with one attachment of kDecoded bytes in the encoding.
    std::string Message(bool base64)
    {
        std::string m = "Subject: hint\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
                        "Content-Type: text/plain\r\n\r\nsee the file\r\n--m\r\n"
                        "Content-Type: application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename=big.bin\r\n"
                        "Content-Transfer-Encoding: ";
        m += base64 ? "base64\r\n\r\n" : "quoted-printable\r\n\r\n";
        // Both lines are 76 characters long. The quoted-printable one holds 72 letters, one
        // escaped "=" and a soft break, so its line end is not part of the decoded data.
        const std::string line = base64 ? std::string(76, 'Q') : std::string(72, 'q') + "=3D=";
        // Decoded bytes per line: 76 / 4 * 3 = 57 for base64, and 72 + 1 = 73 for
        // quoted-printable.
        const std::size_t perLine = base64 ? 57 : 73;
        m.reserve(m.size() + kDecoded / perLine * (line.size() + 2) + 64);
        // Writes whole lines, so the decoded size ends slightly above kDecoded: by 54 bytes for
        // base64 and 41 for quoted-printable.
        for (std::size_t n = 0; n < kDecoded; n += perLine)
            m.append(line).append("\r\n");
        return m + "--m--\r\n";
    }

    void HintBench(benchmark::State &state, bool base64)
    {
        t_textcontrol view;
        ConfigureMessageView(view);
        t_messageview message;
        message.LookUpBrowser = false;
        message.LoadMessageFromBytes(view, Message(base64));
        const t_mimepart *part = nullptr;
        // There is no break, so the last part with an attachment name would win; this message has
        // one attachment.
        for (int i = 0; i < message.MimeParts->Count(); ++i)
            if (!AttachmentLineName(*message.MimeParts->Items(i)).empty())
                part = message.MimeParts->Items(i);
        if (part == nullptr) {
            state.SkipWithError("no attachment");
            return;
        }
        // A view, not a copy, so message has to stay alive and unchanged through the loop.
        const std::string_view body = part->Body();
        // The zero fill touches the pages beforehand, so the first timed memcpy does not pay for
        // them.
        std::string copy(body.size(), '\0');
        double hintSeconds = 0, copySeconds = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), body.data(), body.size());
            benchmark::DoNotOptimize(copy.data());
            const double c =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Has to be reset in each iteration, or later ones could reuse the size found by the
            // first and skip the decoding work being measured.
            part->DecodedSize = -1; // the first hint after composing
            start = std::chrono::steady_clock::now();
            const std::string hint = PartHint(*part, ikAttachment);
            benchmark::DoNotOptimize(hint.data());
            const double h =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(h);
            hintSeconds += h;
            copySeconds += c;
        }
        state.counters["memcpy_ms"] = 1000 * copySeconds / static_cast<double>(state.iterations());
        // A ratio of times, so lower is better: a hint of 100 ms beside a copy of 50 ms gives 2.
        state.counters["x_memcpy"] = copySeconds > 0 ? hintSeconds / copySeconds : 0;
    }

    void BM_HintOverLargeAttachment_Base64(benchmark::State &state)
    {
        HintBench(state, true);
    }
    void BM_HintOverLargeAttachment_QuotedPrintable(benchmark::State &state)
    {
        HintBench(state, false);
    }
    // With a fixed count the library needs no trial runs to choose one, each of which would build
    // and compose the huge message again.
    BENCHMARK(BM_HintOverLargeAttachment_Base64)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    BENCHMARK(BM_HintOverLargeAttachment_QuotedPrintable)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

} // namespace
} // namespace quillet
