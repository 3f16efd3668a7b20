#pragma once
// Where this run keeps its files. The launcher fills it at start-up; the game
// loader reads it to place its work copy of the game file.
#include <string>

struct RunPaths {
    std::string startDir = ".";
    std::string workFileName = "1.xml";
};

extern RunPaths runPaths;
