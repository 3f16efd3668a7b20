/*
 * Builds each fetched file's name from the run's work file name.
 */
#include "game/runpaths.h"

RunPaths runPaths;

std::string FetchedFileName(FetchedFile file)
{
    const std::string& work = runPaths.workFileName;
    const size_t dot = work.rfind('.');
    // A name with no dot, or only a leading one, is kept whole: ".hidden" gives
    // ".hidden.body.htm".
    const std::string stem = dot == std::string::npos || dot == 0 ? work : work.substr(0, dot);
    switch (file) {
    case FetchedFile::Body:
        return stem + ".body.htm";
    case FetchedFile::Game:
        return stem + ".game.xml";
    case FetchedFile::Season:
        return stem + ".seas.xml";
    case FetchedFile::Career:
        return stem + ".car.xml";
    }
    return stem;
}
