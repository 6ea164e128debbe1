// HtmlToText on a generated 20 MB HTML body, beside a memcpy of the same bytes
// measured in the same run. ratio_to_memcpy is the converter's throughput as a
// fraction of memcpy's.

#include "text/html_to_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDocumentSize = 20u << 20;

// Paragraphs of Latin and Cyrillic words with inline tags, references, links,
// images, list items and indented source lines, as mail HTML bodies have.
std::string MakeDocument(std::size_t size)
{
    std::mt19937 random(20101221);
    const char *const words[] = { "the", "message", "viewer", "shows", "\xEF\xF0\xE8\xE2\xE5\xF2",
        "\xEC\xE8\xF0", "mail", "of", "a", "\xCF\xEE\xF7\xF2\xE0", "text", "and", "pictures",
        "internationalization", "\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2" };
    const char *const inlineTags[] = { "<b>", "</b>", "<i>", "</i>",
        "<span style=\"color:#336699\">", "</span>", "<font face=\"Arial\" size=2>", "</font>" };
    const char *const references[] = { "&nbsp;", "&amp;", "&laquo;", "&raquo;", "&#1040;",
        "&#x410;", "&mdash;", "&quot;" };
    std::string doc = "<html>\r\n<head>\r\n<title>Report</title>\r\n<style>p { margin: 0 }</style>"
                      "\r\n</head>\r\n<body>\r\n";
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    while (doc.size() < size) {
        doc += pick(4) == 0 ? "<div class=\"para\">\r\n    " : "<p>";
        const std::size_t count = 20 + pick(40);
        for (std::size_t w = 0; w < count; ++w) {
            switch (pick(16)) {
            case 0:
                doc += inlineTags[pick(std::size(inlineTags))];
                break;
            case 1:
                doc += references[pick(std::size(references))];
                break;
            case 2:
                doc += "<a href=\"http://www.example.com/path/page.html?id=";
                doc += std::to_string(pick(100000));
                doc += "&amp;lang=ru\">link text</a>";
                break;
            case 3:
                doc += "\r\n        ";
                break;
            default:
                break;
            }
            doc += words[pick(std::size(words))];
            doc += pick(8) == 0 ? "  " : " ";
        }
        switch (pick(6)) {
        case 0:
            doc += "<br>\r\n<img src=\"cid:part1.0102@example\" width=10 height=10>";
            break;
        case 1:
            doc += "\r\n<ul>\r\n  <li>one\r\n  <li>two\r\n</ul>";
            break;
        default:
            break;
        }
        doc += "</p>\r\n";
    }
    doc += "</body>\r\n</html>\r\n";
    return doc;
}

const std::string &Document()
{
    static const std::string doc = MakeDocument(kDocumentSize);
    return doc;
}

// The best of a few copies into a buffer whose pages are already present.
double MemcpyBytesPerSecond(const std::string &source)
{
    std::vector<char> target(source.size());
    std::memcpy(target.data(), source.data(), source.size());
    double best = 0;
    for (int k = 0; k < 8; ++k) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(source.size()) / took.count());
    }
    benchmark::DoNotOptimize(target.data());
    return best;
}

void BM_HtmlToText(benchmark::State &state)
{
    const std::string &html = Document();
    const double memcpyRate = MemcpyBytesPerSecond(html);
    std::size_t textSize = 0;
    for (auto _ : state) {
        std::string text = quillet::HtmlToText(html);
        textSize = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    const double bytes = static_cast<double>(html.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["memcpy_bytes_per_second"] = benchmark::Counter(memcpyRate);
    // (bytes / memcpy rate) / elapsed time: the converter's rate over memcpy's.
    state.counters["ratio_to_memcpy"] =
        benchmark::Counter(bytes / memcpyRate, benchmark::Counter::kIsRate);
    state.counters["text_bytes"] = benchmark::Counter(static_cast<double>(textSize));
}
BENCHMARK(BM_HtmlToText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HtmlMemcpy(benchmark::State &state)
{
    const std::string &html = Document();
    std::vector<char> target(html.size());
    for (auto _ : state) {
        std::memcpy(target.data(), html.data(), html.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(html.size()) * static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_HtmlMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
