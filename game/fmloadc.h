#pragma once
// The career file loader: reads one team's career file, keeping of each
// player only the figures after his "TOTAL" row, and later adds them to his
// game line for the player window. One instance for the run, never shown.
// It shares the season loader's statistics elements and its way of adding a
// stored line to a game line (fmloads.h).
#include <string>

#include "game/gamerecord.h"
#include "game/keplist.h"
#include "platform/xmlparser.h"

struct CareerLine {
    char year[12];  // the "year" of the row in effect; "TOTAL" in every stored line
    BoxLine line;
};

// One list per team (0 visitor, 1 home) of owned CareerLine items, in file
// order; never sorted.
extern KepList CareerLists[2];

class TformLoadCareer {
public:
    TformLoadCareer();
    ~TformLoadCareer();
    TformLoadCareer(const TformLoadCareer&) = delete;
    TformLoadCareer& operator=(const TformLoadCareer&) = delete;

    // Empties the team's list and reads the file into it. A missing file
    // leaves the list empty; a file that exists but cannot be read throws
    // std::runtime_error. Nothing marks a career file as complete.
    void LoadCareer(int team, const std::string& path);

    // As TformLoadSeason::GetSeasonLine, over the team's career lines.
    bool GetCareerLine(int team, const BoxLine& gameLine, BoxLine& result);

    // Frees both career lists; the destructor calls it.
    void FormDestroy();

    void parserCareerBeginElement(TickXMLp& sender, const std::string& name);
    void parserCareerEndElement(TickXMLp& sender, const std::string& name);

    TickXMLp parserCareer;
    KepList* curList = nullptr;
    // The player being read: his start tag clears it whole, his end tag
    // stores a copy when the row in effect is "TOTAL".
    CareerLine careerWorkLine{};

private:
    void ReadPlayer(TickXMLp& parser);
    void ReadStats(TickXMLp& parser);
    void ReadShots(TickXMLp& parser);
    void ReadGoalType(TickXMLp& parser);
    void ReadCautions(TickXMLp& parser);
    void ReadMisc(TickXMLp& parser);
    void ReadGoalie(TickXMLp& parser);
};

extern TformLoadCareer* formLoadCareer;
