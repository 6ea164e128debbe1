// HtmlToText on a generated 20 MB HTML body, beside a memcpy of the same bytes
// measured in the same run. ratio_to_memcpy is the converter's throughput as a
// fraction of memcpy's.

#include "text/html_to_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDocumentSize = 20u << 20;

// A mail body in the proportions of the HTML parts of real messages (the
// shared corpus): table cells and paragraphs with styled inline tags, about
// half of the bytes inside tags, a tag every 30 to 40 bytes, a character
// reference every few hundred, links, list items, images, line breaks with
// indentation and runs of blanks. Words are Latin and Cyrillic.
std::string MakeDocument(std::size_t size)
{
    std::mt19937 random(20101221);
    const char *const words[] = { "the", "message", "viewer", "shows", "\xEF\xF0\xE8\xE2\xE5\xF2",
        "\xEC\xE8\xF0", "mail", "of", "a", "\xCF\xEE\xF7\xF2\xE0", "text", "and", "pictures",
        "internationalization", "\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2" };
    const char *const inlineTags[] = { "<b>", "</b>", "<i>", "</i>",
        "<span style=\"color:#336699;font-weight:bold\">", "</span>",
        "<font face=\"Arial\" size=2 color=\"#333333\">", "</font>" };
    const char *const references[] = { "&nbsp;", "&amp;", "&laquo;", "&raquo;", "&#1040;",
        "&#x410;", "&mdash;", "&quot;" };
    std::string doc =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=windows-1251\">\r\n<title>Report</title>\r\n<style>p { margin: 0 "
        "}</style>\r\n</head>\r\n<body>\r\n<table cellpadding=\"0\" cellspacing=\"0\" "
        "border=\"0\" width=\"100%\">\r\n";
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    while (doc.size() < size) {
        doc += "<tr>\r\n  <td style=\"font-family:Arial,sans-serif;font-size:14px;color:#333333;"
               "padding:0 10px\" valign=\"top\">";
        doc += pick(3) == 0 ? "<div class=\"para\">\r\n    " : "<p>";
        const std::size_t count = 10 + pick(30);
        for (std::size_t w = 0; w < count; ++w) {
            switch (pick(40)) {
            case 0:
            case 1:
            case 2:
            case 3:
                doc += inlineTags[pick(std::size(inlineTags))];
                break;
            case 4:
                doc += references[pick(std::size(references))];
                break;
            case 5:
                doc += "<a href=\"http://www.example.com/path/page.html?id=";
                doc += std::to_string(pick(100000));
                doc += "&amp;lang=ru\" target=\"_blank\" style=\"color:#0066cc\">link text</a>";
                break;
            case 6:
                doc += "\r\n        ";
                break;
            case 7:
                doc += "<br>";
                break;
            default:
                break;
            }
            doc += words[pick(std::size(words))];
            doc += pick(16) == 0 ? "  " : " ";
        }
        switch (pick(6)) {
        case 0:
            doc += "<br>\r\n<img src=\"cid:part1.0102@example\" width=\"10\" height=\"10\" "
                   "border=\"0\" alt=\"\">";
            break;
        case 1:
            doc += "\r\n<ul>\r\n  <li>one\r\n  <li>two\r\n</ul>";
            break;
        default:
            break;
        }
        doc += "</p></td>\r\n</tr>\r\n";
    }
    doc += "</table>\r\n</body>\r\n</html>\r\n";
    return doc;
}

const std::string &Document()
{
    static const std::string doc = MakeDocument(kDocumentSize);
    return doc;
}

// The median of a few copies into a buffer whose pages are already present.
double MemcpyBytesPerSecond(const std::string &source)
{
    std::vector<char> target(source.size());
    std::memcpy(target.data(), source.data(), source.size());
    std::vector<double> rates;
    for (int k = 0; k < 15; ++k) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rates.push_back(static_cast<double>(source.size()) / took.count());
    }
    benchmark::DoNotOptimize(target.data());
    std::nth_element(rates.begin(), rates.begin() + 7, rates.end());
    return rates[7];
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
