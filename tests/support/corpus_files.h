#pragma once

// The real-world messages of the shared corpus, read where they are.

#include <algorithm>
#include <filesystem>
#include <vector>

namespace quillet::test {

// The .eml files of the corpus folder, sorted by name; empty when the folder
// is absent (tests then skip themselves).
inline std::vector<std::filesystem::path> CorpusMessages()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir(QUILLET_CORPUS);
    if (!std::filesystem::is_directory(dir))
        return files;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace quillet::test
