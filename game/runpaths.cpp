#include "game/runpaths.h"

RunPaths runPaths;
