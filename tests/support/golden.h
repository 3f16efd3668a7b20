#pragma once
// Golden files of what the pages show: a page text is compared with its
// file under tests/golden, and a difference is reported line by line, so a
// reviewer sees exactly which line of which page changed. With
// FENWOLD_UPDATE_GOLDEN=1 the file is written instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "readfile.h"

namespace golden {

using ::ReadFile;

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// what names the text under test in the report ("the pages' text", "what
// the pages show").
inline void ExpectGolden(const std::string& name, const std::string& actual, const char* what)
{
    const std::filesystem::path path = std::filesystem::path(FENWOLD_SOURCE_DIR) / "tests" / "golden" / name;
    const char* update = std::getenv("FENWOLD_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with FENWOLD_UPDATE_GOLDEN=1 to write it";
    const std::string expected = ReadFile(path);
    if (expected == actual)
        return;
    const auto want = SplitLines(expected);
    const auto got = SplitLines(actual);
    std::string diff;
    int shown = 0;
    for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < 20; ++i) {
        const std::string w = i < want.size() ? want[i] : "<none>";
        const std::string g = i < got.size() ? got[i] : "<none>";
        if (w == g)
            continue;
        diff += "line " + std::to_string(i + 1) + "\n  expected: " + w + "\n  actual:   " + g + "\n";
        ++shown;
    }
    ADD_FAILURE() << name << " differs from " << what << ":\n"
                  << diff;
}

}  // namespace golden
