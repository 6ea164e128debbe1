#pragma once

// The messages the widget benchmarks read: samples/welcome.eml, and the
// generated ones, made once by the shared generator into the build folder.

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchMessage(const std::string &name)
{
    if (name == "welcome.eml")
        return std::string(QUILLET_SOURCE_DIR) + "/samples/welcome.eml";
    const std::string dir = std::string(QUILLET_BENCH_DIR) + "/messages";
    if (!std::filesystem::exists(dir + "/big.eml")) {
        const std::string command = "python3 '" + std::string(QUILLET_SOURCE_DIR)
            + "/../shared/bench/gen_messages.py' '" + dir + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return dir + "/" + name;
}
