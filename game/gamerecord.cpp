/*
 * Defines the single game record and the default periods and minutes, and copies a line's 56
 * counters to and from an int array.
 */
#include "game/gamerecord.h"

#include <cstring>

GameRecord gameRecord;
int defaultPeriods = 2;
int defaultMinutes = 45;

void GetCounters(const BoxLine& line, int (&counters)[BoxLineCounterCount])
{
    std::memcpy(counters, reinterpret_cast<const char*>(&line) + BoxLineCountersOffset,
                BoxLineCountersBytes);
}

void SetCounters(BoxLine& line, const int (&counters)[BoxLineCounterCount])
{
    std::memcpy(reinterpret_cast<char*>(&line) + BoxLineCountersOffset, counters,
                BoxLineCountersBytes);
}
