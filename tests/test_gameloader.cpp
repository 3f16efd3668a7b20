#include <valgrind/valgrind.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/fmloadg.h"
#include "game/gameops.h"
#include "game/runpaths.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GameLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("fenwold-loader-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        oldCwd = fs::current_path();
        fs::current_path(dir);  // no "$RULES" file here: the built-in defaults hold
        runPaths.startDir = dir.string();
        runPaths.workFileName = "7.xml";
        defaultPeriods = 2;
        defaultMinutes = 45;
        gameRecord = GameRecord{};
        if (!formLoadGame) formLoadGame = new TformLoadGame;
    }
    void TearDown() override
    {
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }

    // Loads a game file with the given body inside <lcgame>...</lcgame>.
    bool LoadBody(const std::string &body) { return LoadText("<lcgame>" + body + "</lcgame>"); }
    bool LoadText(const std::string &text)
    {
        std::ofstream((dir / "game.xml").string(), std::ios::binary) << text;
        return formLoadGame->LoadGameFile((dir / "game.xml").string());
    }

    const char *PlayText(int period, int i)
    {
        auto *entry = static_cast<PlayEntry *>(KepListItem(formLoadGame->periodPlays[period], i));
        return static_cast<const char *>(KepListItem(formLoadGame->playTexts, entry->textIndex));
    }
    const PlayEntry &Play(int period, int i)
    {
        return *static_cast<PlayEntry *>(KepListItem(formLoadGame->periodPlays[period], i));
    }

    fs::path dir;
    fs::path oldCwd;
    GameRecord &g = gameRecord;
};

// ---- the sample game, field by field -----------------------------------

TEST_F(GameLoaderTest, SampleGameLoadsCompletely)
{
    ASSERT_TRUE(formLoadGame->LoadGameFile(FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml"));
    TformLoadGame &f = *formLoadGame;
    EXPECT_EQ(f.source, "Quillmark Scorer");
    EXPECT_EQ(f.version, "4.2");
    EXPECT_EQ(f.gameId, "HARR-FENW-1205");
    EXPECT_EQ(f.conference, "Western");
    EXPECT_TRUE(fs::exists(dir / "7.xml"));  // the work copy

    EXPECT_STREQ(g.teams[0].id, "HARR");
    EXPECT_STREQ(g.teams[1].id, "FENW");
    EXPECT_STREQ(g.teams[0].name, "Harrowgate Hawks");
    EXPECT_STREQ(g.teams[1].name, "Fenwick Falcons");
    EXPECT_EQ(g.teams[0].vh, 'V');
    EXPECT_EQ(g.teams[1].vh, 'H');
    EXPECT_STREQ(g.teamRecords[0], "7-3");
    EXPECT_STREQ(g.teamRecords[1], "8-2");
    EXPECT_STREQ(g.gameDate, "12/05/2026");
    EXPECT_STREQ(g.location, "Fenwick Commons Field");
    EXPECT_STREQ(g.startTime, "7:00 PM");
    EXPECT_EQ(g.attendance, 1284);
    EXPECT_EQ(g.gameFlags, GameLeague | GameNight);
    EXPECT_STREQ(g.schedNote, "Rescheduled from 11/28");

    EXPECT_STREQ(g.officials[0], "Morwenna Tresize");
    EXPECT_STREQ(g.officials[2], "Ruth Kellow");
    EXPECT_STREQ(g.officials[3], "");
    EXPECT_EQ(g.stars[0].vh, 1);
    EXPECT_STREQ(g.stars[0].uni, "17");
    EXPECT_EQ(g.stars[1].vh, 0);
    EXPECT_STREQ(g.stars[1].uni, "5");
    EXPECT_STREQ(g.notes[1], "Harrowgate's Ellis Rudd plays his 50th career game.");
    EXPECT_STREQ(g.notes[3], "");

    EXPECT_EQ(g.rules.prds, 4);
    EXPECT_EQ(g.rules.minutes, 15);
    EXPECT_EQ(g.rules.minutesot, 4);
    EXPECT_EQ(g.rules.minmajor, 3);
    EXPECT_EQ(g.currentPeriod, 5);  // "linescore" periods, after "status"
    EXPECT_EQ(defaultPeriods, 5);
    EXPECT_EQ(g.clockPeriod, 5);
    EXPECT_EQ(g.clockMinutes, 0);
    EXPECT_EQ(g.clockSeconds, 48);

    const int visLine[9] = {9, 2, 3, 1, 3, 0, 0, 0, 0};
    const int homeLine[9] = {10, 3, 1, 2, 3, 1, 0, 0, 0};
    for (int p = 0; p < 9; ++p) {
        EXPECT_EQ(g.lineScores[0].goals[p], visLine[p]) << p;
        EXPECT_EQ(g.lineScores[1].goals[p], homeLine[p]) << p;
    }
    EXPECT_EQ(g.teamStats[0].shots[0], 47);
    EXPECT_EQ(g.teamStats[0].shots[2], 13);
    EXPECT_EQ(g.teamStats[0].penaltySeconds[2], 510);
    EXPECT_EQ(g.teamStats[0].penaltySeconds[0], 150 + 510 + 270 + 240 + 60);
    EXPECT_EQ(g.teamStats[0].powerPlayGoals[0], 2);
    EXPECT_EQ(g.teamStats[0].powerPlayOpportunities[0], 9);
    EXPECT_EQ(g.teamStats[0].freePositionAttempts, 1);

    // Totals go to the totals line, not to a roster line.
    EXPECT_EQ(g.teamTotals[0].goals, 9);
    EXPECT_EQ(g.teamTotals[0].shots, 47);
    EXPECT_EQ(g.teamTotals[0].penaltySeconds, 1230);
    EXPECT_EQ(g.teamTotals[0].losses, 1);
    EXPECT_EQ(g.teamTotals[0].goalieMinutes, 63);
    EXPECT_EQ(g.teamTotals[0].goalieSeconds, 12);

    // Rosters in document order, the goalies with their figures.
    const BoxLine &teague = g.rosters[0][0];
    EXPECT_STREQ(teague.name, "Brannock Teague");
    EXPECT_STREQ(teague.uni, "1");
    EXPECT_EQ(teague.gp, 1);
    EXPECT_EQ(teague.goalieMinutes, 45);
    EXPECT_EQ(teague.goalieSeconds, 0);
    EXPECT_EQ(teague.goalsAgainst, 6);
    EXPECT_EQ(teague.saves, 18);
    EXPECT_EQ(teague.savesByPeriod[0], 6);
    EXPECT_EQ(teague.savesByPeriod[2], 6);
    EXPECT_EQ(teague.savesByPeriod[3], 0);
    EXPECT_EQ(teague.firstGoalieChange, 1);
    EXPECT_STREQ(g.rosters[0][24].name, "Abel Trevose");
    EXPECT_STREQ(g.rosters[0][24].uni, "31");
    EXPECT_EQ(g.rosters[0][24].firstGoalieChange, 3);
    EXPECT_EQ(g.rosters[0][24].losses, 1);
    EXPECT_EQ(g.rosters[1][0].firstGoalieChange, 2);
    EXPECT_EQ(g.rosters[1][0].wins, 1);
    EXPECT_STREQ(g.rosters[1][24].name, "Zeb Hocking");
    EXPECT_TRUE(g.rosters[0][25].uni[0] == ' ');  // the 26th line is still free
    const BoxLine &ashdale = g.rosters[0][1];
    EXPECT_STREQ(ashdale.name, "Corwin Ashdale");
    EXPECT_EQ(ashdale.goals, 1);
    EXPECT_EQ(ashdale.assists, 2);
    EXPECT_EQ(ashdale.shots, 3);
    EXPECT_EQ(ashdale.shotsOnGoal, 2);
    EXPECT_EQ(ashdale.drawControls, 1);

    EXPECT_EQ(g.goalieChangeCount, 3);
    EXPECT_EQ(g.goalieChanges[3].vh, 0);
    EXPECT_STREQ(g.goalieChanges[3].uni, "31");
    EXPECT_EQ(g.goalieChanges[3].prd, 4);
    EXPECT_EQ(g.goalieChanges[3].min, 15);

    EXPECT_EQ(g.scoreCount, 19);
    const ScoreEntry &first = g.scores[1];
    EXPECT_EQ(first.vh, 0);
    EXPECT_EQ(first.prd, 1);
    EXPECT_EQ(first.min, 11);
    EXPECT_EQ(first.sec, 38);
    EXPECT_STREQ(first.scorerUni, "3");  // Dace Merriot
    const ScoreEntry &last = g.scores[19];
    EXPECT_EQ(last.vh, 1);
    EXPECT_EQ(last.prd, 5);
    EXPECT_EQ(last.min, 0);
    EXPECT_EQ(last.sec, 48);

    EXPECT_EQ(g.penaltyCount, 26);
    const PenaltyEntry &pen = g.penalties[1];
    EXPECT_STREQ(pen.abbrev, "SLSH");
    EXPECT_STREQ(pen.desc, "Slashing");
    EXPECT_EQ(pen.flags, PenaltyMinor);
    EXPECT_EQ(pen.seconds, 60);
    EXPECT_NE(pen.uni[0], '\0');
    EXPECT_EQ(g.penalties[3].flags, PenaltyMinor | PenaltyManUp);  // every third has pp="Y"

    EXPECT_EQ(g.showFlags.sog, 1);
    EXPECT_EQ(g.showFlags.todetails, 0);
    EXPECT_EQ(g.showFlags.dcs, 1);
    EXPECT_EQ(g.showFlags.nll, 0);

    // Plays by period: comments and messages unformatted, plays with the clock.
    EXPECT_EQ(KepListCount(f.periodPlays[0]), 0);
    int total = 0;
    for (int p = 0; p < PlayPeriods; ++p) total += KepListCount(f.periodPlays[p]);
    EXPECT_EQ(total, 169);
    EXPECT_EQ(f.textCount, 169);
    EXPECT_EQ(KepListCount(f.playTexts), 169);
    EXPECT_EQ(Play(1, 0).kind, 'c');
    EXPECT_STREQ(PlayText(1, 0), "Weather: clear and cold, 4 degrees C; wind from the northwest.");
    EXPECT_EQ(Play(1, 1).kind, 'c');  // a "MSG" play
    EXPECT_STREQ(PlayText(1, 1), "Start of 1st period.");
    EXPECT_STREQ(PlayText(1, 2), "15:00  Faceoff Ellis Rudd vs Emrys Colley won by FENW.");
    EXPECT_STREQ(PlayText(5, 0), "Sudden-victory overtime & four minutes on the clock.");
    int n5 = KepListCount(f.periodPlays[5]);
    EXPECT_STREQ(PlayText(5, n5 - 1), "End of game. Fenwick Falcons win 10-9 in overtime.");
    // Both ways of marking a goal: action "GOAL" and a text starting with "*".
    int goals = 0, starred = 0;
    for (int p = 1; p <= 5; ++p)
        for (int i = 0; i < KepListCount(f.periodPlays[p]); ++i) {
            goals += Play(p, i).goal;
            if (Play(p, i).goal && std::strcmp(Play(p, i).action, "SHOT") == 0) {
                ++starred;
                EXPECT_EQ(std::string(PlayText(p, i)).find('*'), std::string::npos);
            }
        }
    EXPECT_EQ(goals, 19);
    EXPECT_GT(starred, 0);
}

// ---- loading, failing and reloading --------------------------------------

TEST_F(GameLoaderTest, MissingFileGivesFalseAndAnEmptyRecord)
{
    ASSERT_TRUE(LoadBody("<venue visname=\"A\"/>"));
    EXPECT_FALSE(formLoadGame->LoadGameFile((dir / "nothere.xml").string()));
    EXPECT_STREQ(g.teams[0].name, "Visitor             ");
    EXPECT_STREQ(g.teams[1].name, "Home                ");
    EXPECT_EQ(formLoadGame->fileName, (dir / "nothere.xml").string());
}

TEST_F(GameLoaderTest, FailedCopyIsAFailedLoad)
{
    // A leftover work copy from an earlier load must not be shown as the new file.
    ASSERT_TRUE(LoadBody("<venue visname=\"Old\"/>"));
    runPaths.startDir = (dir / "no-such-folder").string();
    std::ofstream((dir / "game.xml").string()) << "<lcgame><venue visname=\"New\"/></lcgame>";
    EXPECT_FALSE(formLoadGame->LoadGameFile((dir / "game.xml").string()));
    EXPECT_STRNE(g.teams[0].name, "Old");
}

TEST_F(GameLoaderTest, ViewingTheWorkFileItselfStillLoads)
{
    std::ofstream((dir / "7.xml").string()) << "<lcgame><venue visname=\"Self\"/></lcgame>";
    EXPECT_TRUE(formLoadGame->LoadGameFile((dir / "7.xml").string()));
    EXPECT_STREQ(g.teams[0].name, "Self");
}

TEST_F(GameLoaderTest, OnlyTheClosedRootCountsAsComplete)
{
    EXPECT_TRUE(LoadText("<lcgame>\r\n<venue visname=\"A\"/>\r\n</lcgame>\r\n"));
    EXPECT_FALSE(LoadText("<lcgame>\r\n<venue visname=\"A\"/>\r\n"));
    EXPECT_STREQ(g.teams[0].name, "A");  // the same contents, only not complete
    EXPECT_FALSE(LoadText("<lcgame/>"));  // a self-closing root never closes
    EXPECT_FALSE(LoadText("this is not xml at all"));
    EXPECT_FALSE(LoadText(""));
}

TEST_F(GameLoaderTest, EveryCutOfTheSampleLoadsSafelyAndOnlyTheWholeIsComplete)
{
    std::string whole = ReadFile(FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml");
    // The last "</lcgame>" and what follows it is the only way to complete.
    size_t closing = whole.rfind("</lcgame>");
    ASSERT_NE(closing, std::string::npos);
    // Under valgrind's memcheck, every fourth of these cuts.
    const size_t step = RUNNING_ON_VALGRIND ? 389 : 97;
    for (size_t cut = 0; cut < whole.size(); cut += (cut < closing - 64 ? step : 1)) {
        bool ok = LoadText(whole.substr(0, cut));
        EXPECT_EQ(ok, cut >= closing + 9) << "cut at " << cut;
        EXPECT_LE(g.scoreCount, ScoreSlots - 1);
    }
    EXPECT_TRUE(LoadText(whole));
}

TEST_F(GameLoaderTest, ReloadingLeavesTheListsWhereTheyWere)
{
    std::string sample = FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml";
    ASSERT_TRUE(formLoadGame->LoadGameFile(sample));
    int capacities[PlayPeriods];
    for (int p = 0; p < PlayPeriods; ++p) capacities[p] = formLoadGame->periodPlays[p].capacity;
    int textCapacity = formLoadGame->playTexts.capacity;
    // Under valgrind's memcheck, which judges the memory and not the lists,
    // a few reloads do.
    const int reloads = RUNNING_ON_VALGRIND ? 20 : 1000;
    for (int i = 0; i < reloads; ++i) ASSERT_TRUE(formLoadGame->LoadGameFile(sample));
    for (int p = 0; p < PlayPeriods; ++p) EXPECT_EQ(formLoadGame->periodPlays[p].capacity, capacities[p]);
    EXPECT_EQ(formLoadGame->playTexts.capacity, textCapacity);
    EXPECT_EQ(formLoadGame->textCount, 169);
    EXPECT_EQ(g.scoreCount, 19);
}

TEST_F(GameLoaderTest, UnicodeAndNumericReferencesArriveAsWindows1252)
{
    // A UTF-8 file and a file written on Windows mean the same bytes.
    ASSERT_TRUE(LoadText("<lcgame><venue visname=\"J\xC3\xBCrgens\" homename=\"O&#8217;Dowd &#189;\"/></lcgame>"));
    EXPECT_STREQ(g.teams[0].name, "J\xFCrgens");
    EXPECT_STREQ(g.teams[1].name, "O\x92" "Dowd \xBD");
}

// ---- names, order and self-closing elements -------------------------------

TEST_F(GameLoaderTest, NamesMatchInAnyCaseValuesOnlyExactly)
{
    ASSERT_TRUE(LoadText("<LCGAME><Team VH=\"V\"><PLAYER UNI=\"7\" Name=\"Pat Quorl\"></PLAYER></Team>"
                         "<team vh=\"H\"><player uni=\"8\" name=\"Lee Dunn\"></player></team>"
                         "<SCORE VH=\"H\" NAME=\"Lee Dunn\" TYPE=\"PP\"/>"
                         "<score vh=\"h\" name=\"Pat Quorl\" type=\"pp\"/></LcGame>"));
    EXPECT_STREQ(g.rosters[0][0].name, "Pat Quorl");
    EXPECT_STREQ(g.scores[1].scorerUni, "8");
    EXPECT_EQ(g.scores[1].flags, ScorePowerPlay);
    EXPECT_EQ(g.scores[2].vh, 0);  // "h" is not the home team
    EXPECT_STREQ(g.scores[2].scorerUni, "7");
    EXPECT_EQ(g.scores[2].flags, 0);  // "pp" is no type
}

TEST_F(GameLoaderTest, AttributesTakeEffectInDocumentOrder)
{
    ASSERT_TRUE(LoadBody(
        "<team vh=\"V\"><player uni=\"4\" name=\"Vis Four\"></player></team>"
        "<team id=\"HID\" vh=\"H\" name=\"Homers\"><player uni=\"9\" name=\"Home Nine\"></player></team>"
        "<status clock=\"10:30\" period=\"3\"/>"
        "<score name=\"Home Nine\" vh=\"H\"/>"
        "<score vh=\"H\" name=\"Home Nine\"/>"
        "<period number=\"2\"/>"
        "<play text=\"first\" clock=\"12:34\"/>"
        "<play clock=\"12:34\" text=\"second\"/>"
        "<play action=\"MSG\" clock=\"1:00\" text=\"message\"/>"
        "<play clock=\"1:00\" text=\"late message\" action=\"MSG\"/>"));
    EXPECT_STREQ(g.teams[0].id, "HID");  // "id" before "vh" went to the team selected before
    EXPECT_STREQ(g.teams[1].name, "Homers");
    EXPECT_EQ(g.clockPeriod, 1);  // the clock came before the period
    EXPECT_EQ(g.currentPeriod, 3);
    EXPECT_STREQ(g.scores[1].scorerUni, "");  // looked up in the visitor's roster
    EXPECT_STREQ(g.scores[2].scorerUni, "9");
    EXPECT_STREQ(PlayText(2, 0), "-      first");
    EXPECT_STREQ(PlayText(2, 1), "12:34  second");
    EXPECT_STREQ(PlayText(2, 2), "message");
    EXPECT_EQ(Play(2, 2).kind, 'c');
    EXPECT_STREQ(PlayText(2, 3), "1:00   late message");
    EXPECT_EQ(Play(2, 3).kind, 'c');
}

TEST_F(GameLoaderTest, SelfClosingElementsHaveNoEndTagEffect)
{
    ASSERT_TRUE(LoadBody(
        "<team vh=\"V\">"
        "<player uni=\"1\" name=\"One\"></player>"
        "<player uni=\"2\" name=\"Two\"></player>"
        "<player uni=\"3\" name=\"Three\"></player>"
        "<player uni=\"4\" name=\"Four\"/>"
        "<player uni=\"5\" name=\"Five\"></player>"
        "<player uni=\"6\" name=\"Six\"></player>"
        "</team>"
        "<team vh=\"H\"/><totals/><shots g=\"5\"/>"));
    EXPECT_STREQ(g.rosters[0][3].name, "Five");  // the self-closing fourth was overwritten
    EXPECT_STREQ(g.rosters[0][4].name, "Six");
    EXPECT_EQ(g.teamTotals[1].goals, 5);  // the self-closing totals left its section open
}

TEST_F(GameLoaderTest, StatisticsGoInsideOrOutsideTotals)
{
    ASSERT_TRUE(LoadBody(
        "<team vh=\"H\"><totals><shots g=\"12\" sh=\"40\"/><misc facewon=\"7\" facelost=\"5\"/></totals>"
        "<shots g=\"1\"/>"
        "<player uni=\"3\" name=\"Three\"><misc facewon=\"2\" facelost=\"1\"/><misc gb=\"4\"/></player>"
        "<player><shots g=\"2\"/></player>"
        "</team>"));
    EXPECT_EQ(g.teamTotals[1].goals, 12);
    EXPECT_EQ(g.teamTotals[1].faceoffs, 12);
    EXPECT_EQ(g.rosters[1][0].goals, 1);  // before any player: slot 0, which the player then takes
    EXPECT_STREQ(g.rosters[1][0].name, "Three");
    EXPECT_EQ(g.rosters[1][0].faceoffs, 3);  // a later "misc" without face-offs keeps the sum
    EXPECT_EQ(g.rosters[1][0].groundBalls, 4);
    EXPECT_EQ(g.rosters[1][1].goals, 2);  // a player without attributes still takes a slot
}

TEST_F(GameLoaderTest, GoalieFigures)
{
    ASSERT_TRUE(LoadBody(
        "<team vh=\"V\"><player uni=\"30\" name=\"Keeper\" gp=\"300\">"
        "<goalie minutes=\"59:75\" ga=\"4\" saves=\"11\" savebyprd=\"3, 4 9,x,5\" win=\"0\"/></player>"
        "<player uni=\"31\" name=\"Second\"><goalie minutes=\"12\" savebyprd=\"1,2,3,4,5,6,7,8,9,10,11\"/></player>"
        "<player uni=\"32\" name=\"Third\"><goalie savebyprd=\"7,\"/></player></team>"
        "<goaliechange vh=\"V\" uni=\"30\"/><goaliechange vh=\"V\" uni=\"31\"/><goaliechange vh=\"V\" uni=\"30\"/>"
        "<goaliechange uni=\"77\" vh=\"H\"/>"));
    const BoxLine &k = g.rosters[0][0];
    EXPECT_EQ(k.gp, 44);  // the low 8 bits of 300
    EXPECT_EQ(k.goalieMinutes, 59);
    EXPECT_EQ(k.goalieSeconds, 75);
    EXPECT_EQ(k.wins, 1);  // presence, whatever the value
    EXPECT_EQ(k.savesByPeriod[0], 3);
    EXPECT_EQ(k.savesByPeriod[1], 4);  // "4 9" is one item
    EXPECT_EQ(k.savesByPeriod[2], 0);  // "x" ends the list
    EXPECT_EQ(k.firstGoalieChange, 1);
    const BoxLine &s = g.rosters[0][1];
    EXPECT_EQ(s.goalieMinutes, 12);
    EXPECT_EQ(s.goalieSeconds, 0);
    EXPECT_EQ(s.savesByPeriod[8], 9);  // items past the ninth are dropped
    EXPECT_EQ(s.firstGoalieChange, 2);
    EXPECT_EQ(g.rosters[0][2].savesByPeriod[0], 7);
    // The "vh" came after "uni": the goalie was looked up in the visitor's roster.
    EXPECT_STREQ(g.rosters[0][3].uni, "77");
    EXPECT_EQ(g.rosters[0][3].firstGoalieChange, 4);
    EXPECT_EQ(g.goalieChanges[4].vh, 1);
}

TEST_F(GameLoaderTest, LinescoreAndPeriodFigures)
{
    ASSERT_TRUE(LoadBody(
        "<team vh=\"V\"><linescore line=\"1,2,3\" periods=\"0\" shotline=\"4 ,5\" score=\"6\"/>"
        "<lineprd prd=\"2\" score=\"0\" fpa=\"4\"/><lineprd prd=\"3\" score=\"2\"/><lineprd prd=\"1\" score=\"1\" fpa=\"3\"/>"
        "<lineprd score=\"9\" prd=\"4\" shots=\"8\"/><lineprd prd=\"12\" shots=\"5\"/><lineprd prd=\"0\" shots=\"5\"/>"
        "<player uni=\"1\"><powerplay ppg=\"2\" ppopp=\"5\"/></player></team>"));
    EXPECT_EQ(g.currentPeriod, 1);
    EXPECT_EQ(defaultPeriods, 1);
    // Written 2, 3, 1: period 1 starts the sum afresh and came last.
    EXPECT_EQ(g.lineScores[0].goals[0], 1);
    EXPECT_EQ(g.lineScores[0].goals[1], 1);
    EXPECT_EQ(g.lineScores[0].goals[2], 0);
    EXPECT_EQ(g.lineScores[0].goals[3], 2);
    EXPECT_EQ(g.lineScores[0].goals[4], 0);  // "score" before "prd" is dropped
    EXPECT_EQ(g.teamStats[0].shots[1], 4);
    EXPECT_EQ(g.teamStats[0].shots[2], 0);  // a blank before the comma ends the list
    EXPECT_EQ(g.teamStats[0].shots[4], 8);
    EXPECT_EQ(g.teamStats[0].shots[0], 8);  // periods outside 1 to 8 are dropped
    EXPECT_EQ(g.teamStats[0].freePositionAttempts, 3);
    EXPECT_EQ(g.teamStats[0].powerPlayGoals[0], 2);
    EXPECT_EQ(g.teamStats[0].powerPlayOpportunities[0], 5);
}

TEST_F(GameLoaderTest, PlaysCommentsAndPeriods)
{
    ASSERT_TRUE(LoadBody(
        "<plays><play clock=\"14:00\" text=\"before any period\"/>"
        "<period number=\"3\"><play clock=\"9:59\" action=\"SHOT\" text=\"*Goal by someone\" vh=\"H\"/>"
        "<comment text=\"one\" text=\"two\"/><play action=\"GOAL\"/></period>"
        "<play clock=\"1:00\" text=\"after the period\"/>"
        "<period number=\"9\"><play text=\"nowhere\"/><comment text=\"lost\"/></period>"
        "<period number=\"-1\"><play text=\"nowhere either\"/></period></plays>"));
    TformLoadGame &f = *formLoadGame;
    EXPECT_STREQ(PlayText(0, 0), "14:00  before any period");
    ASSERT_EQ(KepListCount(f.periodPlays[3]), 4);
    EXPECT_EQ(Play(3, 0).goal, 1);
    EXPECT_EQ(Play(3, 0).vh, 1);
    EXPECT_STREQ(PlayText(3, 0), "9:59   Goal by someone");
    EXPECT_EQ(f.lastPlayText, "after the period");
    EXPECT_STREQ(PlayText(3, 1), "two");  // two texts: two lines, the entry keeps the second
    EXPECT_EQ(Play(3, 2).goal, 1);
    EXPECT_EQ(Play(3, 2).textIndex, 0);  // no text: index 0
    EXPECT_STREQ(Play(3, 2).clock, "-");
    EXPECT_STREQ(PlayText(3, 3), "1:00   after the period");
    EXPECT_EQ(f.textCount, 5);
    EXPECT_EQ(KepListCount(f.playTexts), 5);
}

TEST_F(GameLoaderTest, ScoresAndPenaltiesFoundOrNot)
{
    ASSERT_TRUE(LoadBody(
        "<team vh=\"V\"><player uni=\"12\" name=\"Pat Quorl\"></player><player uni=\"5\" name=\"Ann Rook\"></player></team>"
        "<score vh=\"V\" prd=\"2\" time=\"3:07\" name=\"Pat Quorl\" assist1=\"Ann Rook\" assist2=\"Nobody\""
        " type=\"PP\" type=\"PS\" seasong=\"14\" seasona1=\"3\"/>"
        "<score vh=\"V\" name=\"QUORL\" time=\":30\"/>"
        "<score/>"
        "<pen vh=\"V\" name=\"Ann Rook\" type=\"MAJOR\" abbrev=\"SLASHING\" desc=\"Slash\" seconds=\"180\" pp=\"Y\"/>"
        "<pen vh=\"V\" name=\"Pat Quorl \" type=\"minor\" pp=\"Yes\"/>"));
    EXPECT_EQ(g.scoreCount, 3);
    const ScoreEntry &s = g.scores[1];
    EXPECT_STREQ(s.scorerUni, "12");
    EXPECT_STREQ(s.assist1Uni, "5");
    EXPECT_STREQ(s.assist2Uni, "");
    EXPECT_EQ(s.flags, ScorePowerPlay | ScorePenaltyShot);
    EXPECT_EQ(s.prd, 2);
    EXPECT_EQ(s.min, 3);
    EXPECT_EQ(s.sec, 7);
    EXPECT_EQ(s.seasonGoals, 14);
    EXPECT_EQ(s.seasonAssists1, 3);
    EXPECT_STREQ(g.scores[2].scorerUni, "");  // names match exactly
    EXPECT_EQ(g.scores[2].min, 0);
    EXPECT_EQ(g.scores[2].sec, 0);
    EXPECT_EQ(g.penaltyCount, 2);
    EXPECT_STREQ(g.penalties[1].uni, "5");
    EXPECT_STREQ(g.penalties[1].abbrev, "SLAS");  // cut to its field
    EXPECT_EQ(g.penalties[1].flags, PenaltyMajor | PenaltyManUp);
    EXPECT_EQ(g.penalties[1].seconds, 180);
    EXPECT_STREQ(g.penalties[2].uni, "");
    EXPECT_EQ(g.penalties[2].flags, 0);
}

// A code or a yes flag given twice in one element is still one flag: the
// loader sets bits, it does not add. Added, a power-play goal marked twice
// would become short-handed, a minor penalty twice a major, and a league
// game twice a neutral-site one.
TEST_F(GameLoaderTest, RepeatedCodesAndYesFlagsCombineBitByBit)
{
    enum Kind { Score, Penalty, Venue };
    const struct Case {
        Kind kind;
        const char *element;
        int flags;
    } cases[] = {
        {Score, "<score type=\"PP\" type=\"PP\"/>", ScorePowerPlay},
        {Score, "<score type=\"SH\" type=\"SH\" type=\"SH\"/>", ScoreShortHanded},
        {Score, "<score type=\"PS\" type=\"PP\" type=\"PS\"/>", ScorePenaltyShot | ScorePowerPlay},
        {Score, "<score type=\"SO\" type=\"SO\"/>", ScoreShootout},
        {Penalty, "<pen type=\"MINOR\" type=\"MINOR\"/>", PenaltyMinor},
        {Penalty, "<pen pp=\"Y\" pp=\"Y\"/>", PenaltyManUp},
        {Penalty, "<pen type=\"MAJOR\" pp=\"Y\" type=\"MAJOR\" pp=\"Y\"/>", PenaltyMajor | PenaltyManUp},
        {Venue, "<venue leaguegame=\"Y\" leaguegame=\"Y\"/>", GameLeague},
        {Venue, "<venue neutralgame=\"Y\" neutralgame=\"Yes\"/>", GameNeutralSite},
        {Venue, "<venue nitegame=\"Y\" leaguegame=\"Y\" nitegame=\"Y\" leaguegame=\"Y\"/>", GameNight | GameLeague},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(LoadBody(c.element)) << c.element;
        const int flags = c.kind == Score ? g.scores[1].flags : c.kind == Penalty ? g.penalties[1].flags : g.gameFlags;
        EXPECT_EQ(flags, c.flags) << c.element;
    }
}

TEST_F(GameLoaderTest, ShowSwitchesLastAcrossLoads)
{
    ASSERT_TRUE(LoadBody("<show sog=\"0\"/>"));
    EXPECT_EQ(g.showFlags.sog, 0);
    EXPECT_EQ(g.showFlags.turnovers, 1);
    EXPECT_EQ(g.showFlags.nll, 0);
    EXPECT_EQ(g.showFlags.reversemin, 1);
    ASSERT_TRUE(LoadBody("<venue/>"));  // no "show": the switches stay
    EXPECT_EQ(g.showFlags.sog, 0);
    EXPECT_EQ(g.showFlags.turnovers, 1);
    ASSERT_TRUE(LoadBody("<show nll=\"1\" fouls=\"0\" turnovers=\"abc\"/>"));
    EXPECT_EQ(g.showFlags.sog, 1);
    EXPECT_EQ(g.showFlags.nll, 1);
    EXPECT_EQ(g.showFlags.fouls, 0);
    EXPECT_EQ(g.showFlags.turnovers, 0);
}

TEST_F(GameLoaderTest, DocumentValues)
{
    ASSERT_TRUE(LoadBody(
        "<venue attend=\"abc\" leaguegame=\"y\" neutralgame=\"Yes\" nitegame=\"\"/>"
        "<official/><official name=\"A\" name=\"B\"/>"
        "<official name=\"C\"/><official name=\"D\"/><official name=\"E\"/><official name=\"F\"/><official name=\"G\"/>"
        "<star/><star vh=\"X\" uni=\"12345\"/><star vh=\"H\" uni=\"3\"/><star/><star/><star vh=\"H\" uni=\"99\"/>"
        "<note text=\"n1\" text=\"n2\"/><note text=\"n3\"/><note text=\"n4\"/><note text=\"n5\"/>"
        "<rules minutes=\"12\"/>"));
    EXPECT_EQ(g.attendance, 0);
    EXPECT_EQ(g.gameFlags, GameNeutralSite);
    EXPECT_STREQ(g.officials[0], "A");
    EXPECT_STREQ(g.officials[1], "B");
    EXPECT_STREQ(g.officials[5], "F");  // the seventh has no slot
    EXPECT_STREQ(g.stars[0].uni, "");   // a star without attributes takes a slot
    EXPECT_EQ(g.stars[1].vh, 0);
    EXPECT_STREQ(g.stars[1].uni, "123");
    EXPECT_EQ(g.stars[2].vh, 1);
    EXPECT_STREQ(g.stars[4].uni, "");   // the sixth star has no slot
    EXPECT_STREQ(g.notes[1], "n2");
    EXPECT_STREQ(g.notes[3], "n4");
    EXPECT_EQ(g.rules.prds, 2);  // from the defaults
    EXPECT_EQ(g.rules.minutes, 12);
}

TEST_F(GameLoaderTest, DataBeyondTheRecordsRoomIsDropped)
{
    std::string body = "<team vh=\"V\">";
    for (int i = 1; i <= 80; ++i)
        body += "<player uni=\"" + std::to_string(i) + "\" name=\"P" + std::to_string(i) + "\"><shots g=\"1\"/></player>";
    body += "</team>";
    for (int i = 0; i < 100; ++i) body += "<score vh=\"V\" name=\"P1\"/><pen vh=\"V\" name=\"P2\"/><goaliechange vh=\"H\" uni=\"G\"/>";
    std::string longName(300, 'x');
    body += "<venue location=\"" + longName + "\"/><play text=\"" + std::string(2000, 'y') + "\"/>";
    ASSERT_TRUE(LoadBody(body));
    EXPECT_STREQ(g.rosters[0][74].name, "P75");
    EXPECT_EQ(g.rosters[0][74].goals, 1);
    EXPECT_EQ(g.scoreCount, 79);
    EXPECT_EQ(g.penaltyCount, 49);
    EXPECT_EQ(g.goalieChangeCount, 39);
    EXPECT_EQ(std::strlen(g.location), 41u);
    EXPECT_EQ(std::strlen(PlayText(0, 0)), PlayLineMax);
}

TEST_F(GameLoaderTest, FindPlayerUniByNameIgnoresTrailingBlanks)
{
    ASSERT_TRUE(LoadBody("<team vh=\"H\"><player uni=\"8\" name=\"Lee Dunn\"></player>"
                         "<player uni=\"9\" name=\"Sam Ivo   \"></player></team>"));
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "Lee Dunn   "), "8");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "Sam Ivo"), "9");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "lee dunn"), "");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "   "), "");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(0, "Lee Dunn"), "");
}

}  // namespace
