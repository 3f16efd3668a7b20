#pragma once
// Where this run keeps its files. The launcher fills it at start-up; the game
// loader reads it to place its work copy of the game file, and the http fetch
// to name what it fetches.
#include <string>

struct RunPaths {
    std::string startDir = ".";
    std::string workFileName = "1.xml";
};

extern RunPaths runPaths;

// The files an http fetch leaves in the current folder: the body of the last
// answer, and the local copies the loaders read.
enum class FetchedFile { Body, Game, Season, Career };
inline constexpr FetchedFile kFetchedFiles[] = {FetchedFile::Body, FetchedFile::Game, FetchedFile::Season,
                                                FetchedFile::Career};

// A fetched file's name, after the run's work file ("7.xml" gives "7.body.htm",
// "7.game.xml", "7.seas.xml", "7.car.xml"): two programs started from one
// folder fetch different games, and neither may load, replace or delete the
// other's copy.
std::string FetchedFileName(FetchedFile file);
