/*
 * Google Test cases for the game loader, driven through the global formLoadGame and the global
 * gameRecord. Each test writes an XML game into a fresh per-test folder, loads it, and checks
 * three things: the record's fields, the form's per-period play lists with their shared text list,
 * and the work copy "7.xml" left in runPaths.startDir. SetUp resets every global the loader reads
 * before each test, while the form itself is created once and reused, so list storage and some
 * texts carry over between tests. The final test hashes everything a load leaves and compares it
 * with a golden file of fingerprints.
 */
#include <valgrind/valgrind.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include "game/fmloadg.h"
#include "game/gameops.h"
#include "game/keplist.h"
#include "game/runpaths.h"
#include "game/textfile.h"
#include "bench/largegame.h"
#include "support/readfile.h"
#include "support/iocount.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder as both the current directory and the start folder,
// restores the loader's globals to known values, and offers helpers that write game.xml and read
// back play entries.
class GameLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and separate tests out of each other's
        // folders, e.g. "fenwold-loader-1234-GoalieFigures".
        dir = fs::temp_directory_path() /
            ("fenwold-loader-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that had the same process id and test name, so
        // each test starts from an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Saved so TearDown can leave the folder before deleting it.
        oldCwd = fs::current_path();
        fs::current_path(dir);  // no "$RULES" file here: the built-in defaults hold
        runPaths.startDir = dir.string();
        // Every test that looks for the work copy checks this name inside startDir.
        runPaths.workFileName = "7.xml";
        // Loads overwrite these defaults (the sample sets defaultPeriods to 5), so each test must
        // begin from the same values.
        defaultPeriods = 2;
        defaultMinutes = 45;
        gameRecord = GameRecord{};
        // The form is created only once per process and then kept. Its lists, texts and
        // lastPlayText therefore survive from one test into the next unless a test replaces the
        // form, as the golden test does.
        if (!formLoadGame) formLoadGame = new TformLoadGame;
    }
    void TearDown() override
    {
        // The working directory is restored first, so the folder removed next is never the current
        // one.
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }

    // Loads a game file with the given body inside <lcgame>...</lcgame>.
    bool LoadBody(const std::string& body) { return LoadText("<lcgame>" + body + "</lcgame>"); }
    // Writes the text in binary so line ends reach the loader exactly as given, then returns the
    // loader's own verdict.
    bool LoadText(const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of this statement, before the load
        // opens the file.
        std::ofstream((dir / "game.xml").string(), std::ios::binary) << text;
        return formLoadGame->LoadGameFile((dir / "game.xml").string());
    }

    // Two lookups: the period's list yields a PlayEntry, whose textIndex selects a string in the
    // one text list shared by all periods. Nothing checks bounds, so i must be below that period's
    // count.
    const char* PlayText(int period, int i)
    {
        auto* entry = static_cast<PlayEntry*>(KepListItem(formLoadGame->periodPlays[period], i));
        return static_cast<const char*>(KepListItem(formLoadGame->playTexts, entry->textIndex));
    }
    const PlayEntry& Play(int period, int i)
    {
        return *static_cast<PlayEntry*>(KepListItem(formLoadGame->periodPlays[period], i));
    }

    fs::path dir;
    fs::path oldCwd;
    // A reference to the global record, so it sees each load's result and the reset in SetUp.
    GameRecord& g = gameRecord;
};

// ---- the sample game, field by field -----------------------------------

TEST_F(GameLoaderTest, SampleGameLoadsCompletely)
{
    // FENWOLD_SOURCE_DIR is a string literal joined at compile time with the path that follows.
    ASSERT_TRUE(formLoadGame->LoadGameFile(FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml"));
    TformLoadGame& f = *formLoadGame;
    EXPECT_EQ(f.source, "Quillmark Scorer");
    EXPECT_EQ(f.version, "4.2");
    EXPECT_EQ(f.gameId, "HARR-FENW-1205");
    EXPECT_EQ(f.conference, "Western");
    // A successful load leaves a copy of the file under the work name in the start folder.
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
    // The loader also writes the period count back into the global default, replacing the 2 set in
    // SetUp.
    EXPECT_EQ(defaultPeriods, 5);
    EXPECT_EQ(g.clockPeriod, 5);
    EXPECT_EQ(g.clockMinutes, 0);
    EXPECT_EQ(g.clockSeconds, 48);

    // Index 0 holds the total and 1 to 5 the periods. Visitor: 2+3+1+3+0 = 9. Home: 3+1+2+3+1 =
    // 10.
    const int visLine[9] = {9, 2, 3, 1, 3, 0, 0, 0, 0};
    const int homeLine[9] = {10, 3, 1, 2, 3, 1, 0, 0, 0};
    for (int p = 0; p < 9; ++p) {
        EXPECT_EQ(g.lineScores[0].goals[p], visLine[p]) << p;
        EXPECT_EQ(g.lineScores[1].goals[p], homeLine[p]) << p;
    }
    EXPECT_EQ(g.teamStats[0].shots[0], 47);
    EXPECT_EQ(g.teamStats[0].shots[2], 13);
    EXPECT_EQ(g.teamStats[0].penaltySeconds[2], 510);
    // The total is the sum of the per-period values, 150+510+270+240+60 = 1230, which is the same
    // figure the totals line carries below.
    EXPECT_EQ(g.teamStats[0].penaltySeconds[0], 150 + 510 + 270 + 240 + 60);
    EXPECT_EQ(g.teamStats[0].powerPlayGoals[0], 2);
    EXPECT_EQ(g.teamStats[0].powerPlayOpportunities[0], 9);
    EXPECT_EQ(g.teamStats[0].freePositionAttempts, 1);

    // Totals go to the totals line, not to a roster line.
    EXPECT_EQ(g.teamTotals[0].goals, 9);
    EXPECT_EQ(g.teamTotals[0].shots, 47);
    EXPECT_EQ(g.teamTotals[0].penaltySeconds, 1230);
    EXPECT_EQ(g.teamTotals[0].losses, 1);
    // 63:12 matches four 15-minute periods plus 3:12 of the 4-minute overtime, which ended with
    // 0:48 on the clock.
    EXPECT_EQ(g.teamTotals[0].goalieMinutes, 63);
    EXPECT_EQ(g.teamTotals[0].goalieSeconds, 12);

    // Rosters in document order, the goalies with their figures.
    const BoxLine& teague = g.rosters[0][0];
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
    // A roster line's firstGoalieChange is a 1-based index into goalieChanges: Abel Trevose has 3,
    // and goalieChanges[3] carries his number 31.
    EXPECT_EQ(teague.firstGoalieChange, 1);
    EXPECT_STREQ(g.rosters[0][24].name, "Abel Trevose");
    EXPECT_STREQ(g.rosters[0][24].uni, "31");
    EXPECT_EQ(g.rosters[0][24].firstGoalieChange, 3);
    EXPECT_EQ(g.rosters[0][24].losses, 1);
    EXPECT_EQ(g.rosters[1][0].firstGoalieChange, 2);
    EXPECT_EQ(g.rosters[1][0].wins, 1);
    EXPECT_STREQ(g.rosters[1][24].name, "Zeb Hocking");
    EXPECT_TRUE(g.rosters[0][25].uni[0] == ' ');  // the 26th line is still free
    const BoxLine& ashdale = g.rosters[0][1];
    EXPECT_STREQ(ashdale.name, "Corwin Ashdale");
    EXPECT_EQ(ashdale.goals, 1);
    EXPECT_EQ(ashdale.assists, 2);
    EXPECT_EQ(ashdale.shots, 3);
    EXPECT_EQ(ashdale.shotsOnGoal, 2);
    EXPECT_EQ(ashdale.drawControls, 1);

    // Goalie changes, scores and penalties are counted from slot 1, so a count of n means slots 1
    // to n are filled.
    EXPECT_EQ(g.goalieChangeCount, 3);
    EXPECT_EQ(g.goalieChanges[3].vh, 0);
    EXPECT_STREQ(g.goalieChanges[3].uni, "31");
    EXPECT_EQ(g.goalieChanges[3].prd, 4);
    EXPECT_EQ(g.goalieChanges[3].min, 15);

    EXPECT_EQ(g.scoreCount, 19);
    const ScoreEntry& first = g.scores[1];
    EXPECT_EQ(first.vh, 0);
    EXPECT_EQ(first.prd, 1);
    EXPECT_EQ(first.min, 11);
    EXPECT_EQ(first.sec, 38);
    EXPECT_STREQ(first.scorerUni, "3");  // Dace Merriot
    const ScoreEntry& last = g.scores[19];
    EXPECT_EQ(last.vh, 1);
    EXPECT_EQ(last.prd, 5);
    EXPECT_EQ(last.min, 0);
    EXPECT_EQ(last.sec, 48);

    EXPECT_EQ(g.penaltyCount, 26);
    const PenaltyEntry& pen = g.penalties[1];
    EXPECT_STREQ(pen.abbrev, "SLSH");
    EXPECT_STREQ(pen.desc, "Slashing");
    EXPECT_EQ(pen.flags, PenaltyMinor);
    EXPECT_EQ(pen.seconds, 60);
    EXPECT_NE(pen.uni[0], '\0');
    EXPECT_EQ(g.penalties[3].flags, PenaltyMinor | PenaltyManUp);  // every third has pp="Y"

    // The document's show switches land in the record's showFlags.
    EXPECT_EQ(g.showFlags.sog, 1);
    EXPECT_EQ(g.showFlags.todetails, 0);
    EXPECT_EQ(g.showFlags.dcs, 1);
    EXPECT_EQ(g.showFlags.nll, 0);

    // Plays by period: comments and messages unformatted, plays with the clock.
    EXPECT_EQ(KepListCount(f.periodPlays[0]), 0);
    int total = 0;
    for (int p = 0; p < PlayPeriods; ++p) total += KepListCount(f.periodPlays[p]);
    // The number of entries across all periods equals the number of stored texts, and textCount
    // agrees with the list's own count.
    EXPECT_EQ(total, 169);
    EXPECT_EQ(f.textCount, 169);
    EXPECT_EQ(KepListCount(f.playTexts), 169);
    EXPECT_EQ(Play(1, 0).kind, 'c');
    EXPECT_STREQ(PlayText(1, 0), "Weather: clear and cold, 4 degrees C; wind from the northwest.");
    EXPECT_EQ(Play(1, 1).kind, 'c');  // a "MSG" play
    EXPECT_STREQ(PlayText(1, 1), "Start of 1st period.");
    // A play's stored line begins with its clock, padded as the padding test below shows.
    EXPECT_STREQ(PlayText(1, 2), "15:00  Faceoff Ellis Rudd vs Emrys Colley won by FENW.");
    EXPECT_STREQ(PlayText(5, 0), "Sudden-victory overtime & four minutes on the clock.");
    int n5 = KepListCount(f.periodPlays[5]);
    EXPECT_STREQ(PlayText(5, n5 - 1), "End of game. Fenwick Falcons win 10-9 in overtime.");
    // Both ways of marking a goal: action "GOAL" and a text starting with "*".
    int goals = 0, starred = 0;
    for (int p = 1; p <= 5; ++p)
        for (int i = 0; i < KepListCount(f.periodPlays[p]); ++i) {
            goals += Play(p, i).goal;
            // Counts goals whose action is "SHOT", which the sample marks with a leading "*" in
            // the text. The star must not appear in the stored line.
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
    // A load that succeeds first shows that the failed load afterwards resets the record, rather
    // than leaving it untouched.
    ASSERT_TRUE(LoadBody("<venue visname=\"A\"/>"));
    EXPECT_FALSE(formLoadGame->LoadGameFile((dir / "nothere.xml").string()));
    // After a failed load the team names are back to their blank-padded defaults.
    EXPECT_STREQ(g.teams[0].name, "Visitor             ");
    EXPECT_STREQ(g.teams[1].name, "Home                ");
    // The requested name is kept even though the file could not be read.
    EXPECT_EQ(formLoadGame->fileName, (dir / "nothere.xml").string());
}

TEST_F(GameLoaderTest, AWorkCopyThatCannotBeWrittenStillLoadsTheNewFile)
{
    // Filled by getrlimit before any case runs. The "disk is full" lambda reads it by reference at
    // the moment it is called.
    rlimit fileSizeLimit{};
    // The bytes read are the ones parsed: neither a failed copy nor a
    // leftover copy from an earlier load decides what is shown.
    const std::string sample = ReadFile(FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml");
    // Each arrange step runs after game.xml holds the sample and before the load, so it can
    // disturb only the writing of the work copy.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"the start folder is missing", [&] { runPaths.startDir = (dir / "no-such-folder").string(); }},
        {"a folder holds the work copy's name",
         [&] {
             // A directory with the work copy's name stands in the way of any file of that name.
             fs::remove(dir / "7.xml");
             fs::create_directory(dir / "7.xml");
         }},
        {"the start folder is read-only",
         [&] {
             fs::create_directory(dir / "ro");
             runPaths.startDir = (dir / "ro").string();
             // Owner read and execute only. Root writes into it regardless, which is why the check
             // below accepts a copy only if it holds the new bytes.
             fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
         }},
        // A file may grow to 1 KB here, as if the disk were full after it.
        {"the disk is full",
         [&] {
             // Lowers only the soft limit. The sample is asserted below to be larger than 1024
             // bytes, so writing the copy fails partway through.
             rlimit small = fileSizeLimit;
             small.rlim_cur = 1024;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
         }},
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fileSizeLimit), 0);
    ASSERT_GT(sample.size(), 1024u);
    // Past the limit a write fails and sends this signal, which would end the
    // test.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset on every round because the cases point startDir elsewhere.
        runPaths.startDir = dir.string();
        // remove_all rather than remove, since one case leaves a directory under this name.
        fs::remove_all(dir / "7.xml");
        // Leaves an "Old" copy, so a stale copy left by a failed write would be seen.
        ASSERT_TRUE(LoadBody("<venue visname=\"Old\"/>"));
        ASSERT_EQ(ReadFile(dir / "7.xml"), "<lcgame><venue visname=\"Old\"/></lcgame>");
        std::ofstream((dir / "game.xml").string(), std::ios::binary) << sample;
        c.arrange();
        // The load must still report success with the new file even though its copy failed.
        EXPECT_TRUE(formLoadGame->LoadGameFile((dir / "game.xml").string()));
        ::setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
        EXPECT_STREQ(g.teams[0].name, "Harrowgate Hawks");
        EXPECT_EQ(g.scoreCount, 19);
        // No copy of the earlier game stands where the new one should (root
        // writes into a read-only folder all the same).
        const fs::path copy = fs::path(runPaths.startDir) / "7.xml";
        if (fs::is_regular_file(copy)) {
            EXPECT_EQ(ReadFile(copy), sample);
        }
        // No leftover "7.xml.part" may remain, whether or not the copy succeeded.
        EXPECT_FALSE(fs::exists(fs::path(runPaths.startDir) / "7.xml.part"));
        std::error_code ec;
        // The error_code overload, because "ro" exists only after its case has run and the
        // throwing overload would fail before that.
        fs::permissions(dir / "ro", fs::perms::owner_all, ec);
    }
    std::signal(SIGXFSZ, oldHandler);
    // With room again, the copy is the file.
    runPaths.startDir = dir.string();
    // With startDir and the limit restored, the copy succeeds and matches the file read.
    EXPECT_TRUE(formLoadGame->LoadGameFile((dir / "game.xml").string()));
    EXPECT_EQ(ReadFile(dir / "7.xml"), sample);
}

TEST_F(GameLoaderTest, TheWorkCopyIsReplacedNeverRewritten)
{
    // A reader of the earlier copy (or its write-back) keeps it whole: the
    // new copy is a file of its own, renamed into place.
    ASSERT_TRUE(LoadBody("<venue visname=\"First\"/>"));
    const std::string first = ReadFile(dir / "7.xml");
    // Opened before the second load. On POSIX an open file keeps its contents after a rename
    // replaces its name, so this stream must still read the first copy.
    std::ifstream earlier((dir / "7.xml").string(), std::ios::binary);
    ASSERT_TRUE(LoadBody("<venue visname=\"Second, longer than the first\"/>"));
    std::stringstream held;
    // Read only after the reload. Had the loader rewritten the file in place, the longer second
    // text would show up here.
    held << earlier.rdbuf();
    EXPECT_EQ(held.str(), first);
    EXPECT_EQ(ReadFile(dir / "7.xml"), "<lcgame><venue visname=\"Second, longer than the first\"/></lcgame>");
    // Only the game file and the work copy remain, so no temporary file is left behind.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "7.xml" || e.path().filename() == "game.xml") << e.path();
}

TEST_F(GameLoaderTest, ViewingTheWorkFileItselfStillLoads)
{
    // The file loaded is the work copy's own path, so making the copy must not lose the bytes
    // being read.
    std::ofstream((dir / "7.xml").string()) << "<lcgame><venue visname=\"Self\"/></lcgame>";
    EXPECT_TRUE(formLoadGame->LoadGameFile((dir / "7.xml").string()));
    EXPECT_STREQ(g.teams[0].name, "Self");
}

// Where nothing can be written (read-only media, a folder of another user)
// the earlier work copy cannot even be removed: it stays, the write says it
// failed, and the game shown is the one just read, not that copy.
TEST_F(GameLoaderTest, InAFolderThatCannotBeWrittenTheEarlierCopyStaysAndTheNewGameShows)
{
    ASSERT_TRUE(LoadBody("<venue visname=\"Old\"/>"));
    const std::string old = ReadFile(dir / "7.xml");
    std::ofstream((dir / "game.xml").string(), std::ios::binary) << "<lcgame><venue visname=\"New\"/></lcgame>";
    // Root writes into any folder, so the test takes another user's rights
    // for the while (every thread's, the work copy's writer included).
    struct Unwritable {
        const fs::path& folder;
        bool asOther = false;
        explicit Unwritable(const fs::path& f) : folder(f)
        {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            // True only when the process was root and the switch succeeded, so the destructor
            // switches back only in that case.
            asOther = ::geteuid() == 0 && ::seteuid(65534) == 0;
        }
        ~Unwritable()
        {
            if (asOther) {
                // Back to root before restoring the permissions, since the other user cannot
                // change a folder it does not own.
                EXPECT_EQ(::seteuid(0), 0);
            }
            fs::permissions(folder, fs::perms::owner_all);
        }
    };
    {
        const Unwritable guard(dir);
        // Checks with the effective ids. If this user can still write the folder, the test cannot
        // show anything and is skipped.
        if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0) {
            // Skipping returns from the test body, and the guard's destructor restores rights on
            // the way out.
            GTEST_SKIP() << "this user writes into any folder";
        }
        // The replacing write must fail here and leave the earlier copy as it was.
        EXPECT_FALSE(WriteFileReplacing((dir / "7.xml").string(), "other bytes"));
        EXPECT_EQ(ReadFile(dir / "7.xml"), old);
        EXPECT_TRUE(formLoadGame->LoadGameFile((dir / "game.xml").string()));
    }
    // Checked after the guard is gone, so rights are restored whichever way the block ended.
    EXPECT_STREQ(g.teams[0].name, "New");
    EXPECT_EQ(ReadFile(dir / "7.xml"), old);
    EXPECT_FALSE(fs::exists(dir / "7.xml.part"));
}

// ---- files far larger than any game

// A file of that size that takes no room on the disk: zeros to whoever reads
// it.
void MakeSparseFile(const fs::path& file, uintmax_t size)
{
    // Creates an empty file, then grows it to the requested size. The added part reads as zeros.
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, size);
}

TEST_F(GameLoaderTest, AFileLargerThanAnyGameIsNeitherReadNorCopied)
{
    const fs::path big = dir / "movie.mkv";
    // One byte past the limit, and 4 GiB (4 << 30).
    for (const uintmax_t size : {uintmax_t{InputFileMaxBytes} + 1, uintmax_t{4} << 30}) {
        SCOPED_TRACE(size);
        MakeSparseFile(big, size);
        // When the I/O counters are unavailable, known is false and the byte checks below are
        // skipped.
        const iocount::Bytes before = iocount::Now();
        EXPECT_FALSE(formLoadGame->LoadGameFile(big.string()));
        const iocount::Bytes after = iocount::Now();
        EXPECT_TRUE(formLoadGame->tooLarge);
        EXPECT_FALSE(fs::exists(dir / "7.xml"));
        EXPECT_FALSE(fs::exists(dir / "7.xml.part"));
        if (before.known) {
            // Under 64 KiB read and written means the file was refused by its size rather than
            // read and then rejected.
            EXPECT_LT(after.read - before.read, 64u * 1024);
            EXPECT_LT(after.written - before.written, 64u * 1024);
        }
    }
}

TEST_F(GameLoaderTest, AGameThatGrowsPastTheLimitIsRefusedAndItsEarlierCopyKept)
{
    ASSERT_TRUE(LoadBody("<venue visname=\"Small\"/>"));
    EXPECT_FALSE(formLoadGame->tooLarge);
    // Grows the game just loaded to one byte over the limit, so the next load is refused.
    fs::resize_file(dir / "game.xml", InputFileMaxBytes + 1);
    EXPECT_FALSE(formLoadGame->LoadGameFile((dir / "game.xml").string()));
    EXPECT_TRUE(formLoadGame->tooLarge);
    // A refused load resets the record to its defaults.
    EXPECT_STREQ(g.teams[0].name, "Visitor             ");
    // The earlier small copy stays in place of the refused file.
    ASSERT_LT(fs::file_size(dir / "7.xml"), 1024u);
    EXPECT_EQ(ReadFile(dir / "7.xml"), "<lcgame><venue visname=\"Small\"/></lcgame>");

    // The next load that succeeds clears the too-large flag again.
    ASSERT_TRUE(LoadBody("<venue visname=\"Again\"/>"));
    EXPECT_FALSE(formLoadGame->tooLarge);
}

TEST_F(GameLoaderTest, AGameOfExactlyTheLimitIsReadCopiedAndShown)
{
    // The sample, then zeros up to the limit: the text ends at the first.
    std::ofstream((dir / "game.xml").string(), std::ios::binary) << ReadFile(FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml");
    // Exactly the limit is still accepted, with zeros after the sample's text.
    fs::resize_file(dir / "game.xml", InputFileMaxBytes);
    EXPECT_TRUE(formLoadGame->LoadGameFile((dir / "game.xml").string()));
    EXPECT_FALSE(formLoadGame->tooLarge);
    EXPECT_STREQ(g.teams[0].name, "Harrowgate Hawks");
    // The copy holds the whole file, zero padding included.
    EXPECT_EQ(fs::file_size(dir / "7.xml"), InputFileMaxBytes);
}

TEST_F(GameLoaderTest, OnlyTheClosedRootCountsAsComplete)
{
    EXPECT_TRUE(LoadText("<lcgame>\r\n<venue visname=\"A\"/>\r\n</lcgame>\r\n"));
    EXPECT_FALSE(LoadText("<lcgame>\r\n<venue visname=\"A\"/>\r\n"));
    // A load that reports false still fills the fields it read.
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
    // Steps coarsely until 64 bytes before the closing tag, then byte by byte, so every cut across
    // "</lcgame>" is tried.
    for (size_t cut = 0; cut < whole.size(); cut += (cut < closing - 64 ? step : 1)) {
        bool ok = LoadText(whole.substr(0, cut));
        // "</lcgame>" is nine characters long. With closing at 5000, a cut at 5008 must fail and a
        // cut at 5009 must succeed.
        EXPECT_EQ(ok, cut >= closing + 9) << "cut at " << cut;
        // A partial load never fills past the last score slot.
        EXPECT_LE(g.scoreCount, ScoreSlots - 1);
    }
    EXPECT_TRUE(LoadText(whole));
}

TEST_F(GameLoaderTest, ReloadingLeavesTheListsWhereTheyWere)
{
    std::string sample = FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml";
    ASSERT_TRUE(formLoadGame->LoadGameFile(sample));
    int capacities[PlayPeriods];
    // Capacities after the first load. Later reloads must reuse this storage rather than grow it.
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

TEST_F(GameLoaderTest, EveryPlayItemIsReleasedWhateverTextsEachPlayHas)
{
    // Memcheck sees an item released twice or never; here the lists are
    // checked as the next load leaves them.
    const std::vector<std::string> bodies = {
        "<plays><period number=\"1\"><play clock=\"1\" text=\"a\" text=\"b\"/><play clock=\"2\"/>"
        "<comment/><comment text=\"c\"/><play text=\"d\"/></period>"
        "<period number=\"3\"><play text=\"e\"/><play/></period><period number=\"1\"><play text=\"f\"/></period>"
        "<period number=\"12\"><play text=\"g\"/></period></plays>",
        "<plays><period number=\"2\"><play/><play/><comment/></period></plays>",
        "<plays><period number=\"0\"><play text=\"x\" text=\"y\" text=\"z\"/></period></plays>",
        "",
    };
    // Every ordered pair of bodies. The second body is loaded twice, so a load also releases items
    // made by a load of the same shape.
    for (const std::string& first : bodies) {
        for (const std::string& second : bodies) {
            ASSERT_TRUE(LoadBody(first));
            ASSERT_TRUE(LoadBody(second));
            ASSERT_TRUE(LoadBody(second));
            if (second == bodies[0]) {
                // Period 1: five elements in its first block plus one from the second block.
                // Texts: a, b, c, d, e and f. Period 12 is dropped.
                EXPECT_EQ(KepListCount(formLoadGame->periodPlays[1]), 6);
                EXPECT_EQ(KepListCount(formLoadGame->periodPlays[3]), 2);
                EXPECT_EQ(KepListCount(formLoadGame->playTexts), 6);
                // The first play has two texts, and its entry keeps the second. Clock "1" is
                // padded to six characters.
                EXPECT_STREQ(PlayText(1, 0), "1      b");
                // The reopened period 1's play has no clock, so its line starts with "-".
                EXPECT_STREQ(PlayText(1, 5), "-      f");
            }
        }
    }
}

// Measures how scattered the play items are after a larger game is followed by a smaller one.
TEST_F(GameLoaderTest, AfterALargerGameTheItemsOfASmallerOneLieAsCloseTogether)
{
    // The pages a game's play items lie on, against the fewest that their
    // blocks would fill packed one after another.
    auto spread = [] {
        std::set<uintptr_t> pages;
        size_t bytes = 0;
        auto add = [&](const KepList& list, auto sizeOf) {
            for (int i = 0; i < list.count; ++i) {
                // Shifting the address right by 12 gives its 4096-byte page number.
                pages.insert(reinterpret_cast<uintptr_t>(list.items[i]) >> 12);
                // Each item counts as its size plus 16, rounded up to a multiple of 16. An 11-byte
                // string gives 27, which rounds up to 32.
                bytes += (sizeOf(list.items[i]) + 16 + 15) / 16 * 16;
            }
        };
        for (const KepList& list : formLoadGame->periodPlays) add(list, [](void*) { return sizeof(PlayEntry); });
        add(formLoadGame->playTexts, [](void* item) { return std::strlen(static_cast<const char*>(item)) + 1; });
        // Pages used divided by the fewest pages the counted bytes need. A result of 1.0 means
        // fully packed.
        return double(pages.size()) / double((bytes + 4095) / 4096);
    };
    const std::string small = largegame::Make(1), larger = largegame::Make(1, 4);
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(LoadText(larger));
        ASSERT_TRUE(LoadText(small));
        ASSERT_TRUE(LoadText(small));
        // Released list by list, the items came to lie on four times the
        // pages after a few rounds. Under memcheck, which judges the memory
        // and not where the items lie, a freed block waits in the lists'
        // quarantine before it is handed out again.
        if (!RUNNING_ON_VALGRIND) {
            // Allows at most 1.6 times the packed page count.
            EXPECT_LE(spread(), 1.6) << "round " << round;
        }
    }
}

TEST_F(GameLoaderTest, UnicodeAndNumericReferencesArriveAsWindows1252)
{
    // A UTF-8 file and a file written on Windows mean the same bytes.
    ASSERT_TRUE(LoadText("<lcgame><venue visname=\"J\xC3\xBCrgens\" homename=\"O&#8217;Dowd &#189;\"/></lcgame>"));
    EXPECT_STREQ(g.teams[0].name, "J\xFCrgens");
    // Split into two literals because a hex escape takes every hex digit that follows, and "D" is
    // one.
    EXPECT_STREQ(g.teams[1].name, "O\x92"
                                  "Dowd \xBD");
}

// ---- names, order and self-closing elements -------------------------------

TEST_F(GameLoaderTest, NamesMatchInAnyCaseValuesOnlyExactly)
{
    // Element and attribute names appear in mixed case throughout.
    ASSERT_TRUE(LoadText("<LCGAME><Team VH=\"V\"><PLAYER UNI=\"7\" Name=\"Pat Quorl\"></PLAYER></Team>"
                         "<team vh=\"H\"><player uni=\"8\" name=\"Lee Dunn\"></player></team>"
                         "<SCORE VH=\"H\" NAME=\"Lee Dunn\" TYPE=\"PP\"/>"
                         "<score vh=\"h\" name=\"Pat Quorl\" type=\"pp\"/></LcGame>"));
    EXPECT_STREQ(g.rosters[0][0].name, "Pat Quorl");
    EXPECT_STREQ(g.scores[1].scorerUni, "8");
    EXPECT_EQ(g.scores[1].flags, ScorePowerPlay);
    // A lowercase "h" does not select home, so the visitor's roster is searched and "Pat Quorl" is
    // found there.
    EXPECT_EQ(g.scores[2].vh, 0);  // "h" is not the home team
    EXPECT_STREQ(g.scores[2].scorerUni, "7");
    EXPECT_EQ(g.scores[2].flags, 0);  // "pp" is no type
}

TEST_F(GameLoaderTest, ElementNamesMatchInAnyCaseAndOnlyWhole)
{
    struct Case {
        const char* name;
        bool play;
    } cases[] = {
        {"play", true},
        {"PLAY", true},
        {"pLaY", true},
        {"Comment", true},
        {"COMMENT", true},
        {"pley", false},
        {"pla", false},
        {"plays", false},
        {"play2", false},
        {"p1ay", false},
        {"pxay", false},
        {"xplay", false},
        {"comments", false},
        {"c0mment", false},
        {"p", false},
        {"playplayplayplayplay", false},
        {"goaliechangeplay", false},
    };
    std::string body = "<PERIOD NUMBER=\"2\">";
    // Each element carries its own name as text, so the stored lines show which ones were taken as
    // plays.
    for (const Case& c : cases) body += std::string("<") + c.name + " text=\"" + c.name + "\"/>";
    ASSERT_TRUE(LoadBody(body + "</Period>"));
    std::vector<std::string> read, wanted;
    for (int i = 0; i < KepListCount(formLoadGame->periodPlays[2]); ++i) {
        std::string line = PlayText(2, i);
        if (line.rfind("-      ", 0) == 0) line.erase(0, 7);  // a play's line is headed by its clock
        read.push_back(line);
    }
    for (const Case& c : cases)
        if (c.play) wanted.push_back(c.name);
    EXPECT_EQ(read, wanted);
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
    // The second team's "id" came before its "vh", so it went to the team still selected from the
    // first element, the visitor.
    EXPECT_STREQ(g.teams[0].id, "HID");  // "id" before "vh" went to the team selected before
    EXPECT_STREQ(g.teams[1].name, "Homers");
    EXPECT_EQ(g.clockPeriod, 1);  // the clock came before the period
    EXPECT_EQ(g.currentPeriod, 3);
    // The name came before "vh", so it was looked up in the roster then selected, the visitor's,
    // and not found.
    EXPECT_STREQ(g.scores[1].scorerUni, "");  // looked up in the visitor's roster
    EXPECT_STREQ(g.scores[2].scorerUni, "9");
    // A text given before the clock builds the line while the clock is still "-".
    EXPECT_STREQ(PlayText(2, 0), "-      first");
    EXPECT_STREQ(PlayText(2, 1), "12:34  second");
    // With "MSG" before the text, the play is stored as a comment line without a clock.
    EXPECT_STREQ(PlayText(2, 2), "message");
    EXPECT_EQ(Play(2, 2).kind, 'c');
    // With "MSG" after the text, the line already carries its clock, although the entry's kind
    // still becomes 'c'.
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
    // A self-closing player never ends, so the slot does not advance and the next player
    // overwrites it.
    EXPECT_STREQ(g.rosters[0][3].name, "Five");  // the self-closing fourth was overwritten
    EXPECT_STREQ(g.rosters[0][4].name, "Six");
    // The self-closing totals left the section open, so the shots that follow count as totals.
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
    // Face-offs are won plus lost: 7 + 5 = 12.
    EXPECT_EQ(g.teamTotals[1].faceoffs, 12);
    EXPECT_EQ(g.rosters[1][0].goals, 1);  // before any player: slot 0, which the player then takes
    EXPECT_STREQ(g.rosters[1][0].name, "Three");
    // 2 won + 1 lost = 3. The next "misc" has no face-offs and leaves the sum as it is.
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
    const BoxLine& k = g.rosters[0][0];
    // 300 - 256 = 44.
    EXPECT_EQ(k.gp, 44);  // the low 8 bits of 300
    EXPECT_EQ(k.goalieMinutes, 59);
    // Minutes and seconds are taken as written. 75 is not carried over into the minutes.
    EXPECT_EQ(k.goalieSeconds, 75);
    EXPECT_EQ(k.wins, 1);  // presence, whatever the value
    EXPECT_EQ(k.savesByPeriod[0], 3);
    EXPECT_EQ(k.savesByPeriod[1], 4);  // "4 9" is one item
    EXPECT_EQ(k.savesByPeriod[2], 0);  // "x" ends the list
    // The third goalie change, again for number 30, does not move his first change away from 1.
    EXPECT_EQ(k.firstGoalieChange, 1);
    const BoxLine& s = g.rosters[0][1];
    EXPECT_EQ(s.goalieMinutes, 12);
    EXPECT_EQ(s.goalieSeconds, 0);
    // Eleven items are given, the ninth is the last stored, and items ten and eleven are dropped.
    EXPECT_EQ(s.savesByPeriod[8], 9);  // items past the ninth are dropped
    EXPECT_EQ(s.firstGoalieChange, 2);
    EXPECT_EQ(g.rosters[0][2].savesByPeriod[0], 7);
    // The "vh" came after "uni": the goalie was looked up in the visitor's roster.
    EXPECT_STREQ(g.rosters[0][3].uni, "77");
    // Number 77 is not on the visitor's roster, so it takes the next free line there.
    EXPECT_EQ(g.rosters[0][3].firstGoalieChange, 4);
    // "vh" came after "uni", so the change entry itself still records home.
    EXPECT_EQ(g.goalieChanges[4].vh, 1);
}

TEST_F(GameLoaderTest, LinescoreAndPeriodFigures)
{
    ASSERT_TRUE(LoadBody(
        "<team vh=\"V\"><linescore line=\"1,2,3\" periods=\"0\" shotline=\"4 ,5\" score=\"6\"/>"
        "<lineprd prd=\"2\" score=\"0\" fpa=\"4\"/><lineprd prd=\"3\" score=\"2\"/><lineprd prd=\"1\" score=\"1\" fpa=\"3\"/>"
        "<lineprd score=\"9\" prd=\"4\" shots=\"8\"/><lineprd prd=\"12\" shots=\"5\"/><lineprd prd=\"0\" shots=\"5\"/>"
        "<player uni=\"1\"><powerplay ppg=\"2\" ppopp=\"5\"/></player></team>"));
    // periods="0" still leaves one period, both in the record and in the global default.
    EXPECT_EQ(g.currentPeriod, 1);
    EXPECT_EQ(defaultPeriods, 1);
    // Written 2, 3, 1: period 1 starts the sum afresh and came last.
    EXPECT_EQ(g.lineScores[0].goals[0], 1);
    EXPECT_EQ(g.lineScores[0].goals[1], 1);
    EXPECT_EQ(g.lineScores[0].goals[2], 0);
    EXPECT_EQ(g.lineScores[0].goals[3], 2);
    EXPECT_EQ(g.lineScores[0].goals[4], 0);  // "score" before "prd" is dropped
    // "4 ,5" gives 4 for period 1. The blank before the comma ends the list, so 5 is dropped.
    EXPECT_EQ(g.teamStats[0].shots[1], 4);
    EXPECT_EQ(g.teamStats[0].shots[2], 0);  // a blank before the comma ends the list
    EXPECT_EQ(g.teamStats[0].shots[4], 8);
    EXPECT_EQ(g.teamStats[0].shots[0], 8);  // periods outside 1 to 8 are dropped
    // Free-position attempts are written as 4 and then 3, and the later value remains.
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
    TformLoadGame& f = *formLoadGame;
    // A play before any period element goes to period 0 with its clock header.
    EXPECT_STREQ(PlayText(0, 0), "14:00  before any period");
    ASSERT_EQ(KepListCount(f.periodPlays[3]), 4);
    EXPECT_EQ(Play(3, 0).goal, 1);
    EXPECT_EQ(Play(3, 0).vh, 1);
    // The leading "*" marks the goal and is removed from the line. vh "H" gives 1.
    EXPECT_STREQ(PlayText(3, 0), "9:59   Goal by someone");
    // The play after the period closed is the last play read, so its text is the one kept.
    EXPECT_EQ(f.lastPlayText, "after the period");
    EXPECT_STREQ(PlayText(3, 1), "two");  // two texts: two lines, the entry keeps the second
    EXPECT_EQ(Play(3, 2).goal, 1);
    EXPECT_EQ(Play(3, 2).textIndex, 0);  // no text: index 0
    EXPECT_STREQ(Play(3, 2).clock, "-");
    // A play after "</period>" still goes to the last period opened.
    EXPECT_STREQ(PlayText(3, 3), "1:00   after the period");
    // before, Goal by someone, one, two, after: five texts. Plays in periods 9 and -1 are dropped.
    EXPECT_EQ(f.textCount, 5);
    EXPECT_EQ(KepListCount(f.playTexts), 5);
}

TEST_F(GameLoaderTest, APlaysLineIsHeadedByItsClockPaddedToSixAndASpace)
{
    struct Case {
        const char* attributes;
        const char* line;
        const char* clock;
    } cases[] = {
        {"clock=\"9:59\" text=\"t\"", "9:59   t", "9:59"},
        {"clock=\"12:34\" text=\"t\"", "12:34  t", "12:34"},
        {"clock=\"123456\" text=\"t\"", "123456 t", "123456"},
        {"clock=\"1234567\" text=\"t\"", "1234567 t", "1234567"},
        {"clock=\"12:34:56\" text=\"t\"", "12:34:56 t", "12:34:56"},
        {"clock=\"12:34:56:78\" text=\"t\"", "12:34:56 t", "12:34:56"},  // cut to the field
        {"clock=\"\" text=\"t\"", "       t", ""},
        {"text=\"t\"", "-      t", "-"},
        {"clock=\"12:34:56\" clock=\"1:00\" text=\"t\"", "1:00   t", "1:00"},  // the last clock
        {"clock=\"12:34:56\" text=\"t\" clock=\"1:00\"", "12:34:56 t", "1:00"},  // too late for the line
        {"clock=\"1&amp;2\" text=\"*a &lt; b\"", "1&2    a < b", "1&2"},
    };
    std::string body = "<period number=\"1\">";
    for (const Case& c : cases) body += std::string("<play ") + c.attributes + "/>";
    ASSERT_TRUE(LoadBody(body + "</period>"));
    ASSERT_EQ(KepListCount(formLoadGame->periodPlays[1]), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_STREQ(PlayText(1, static_cast<int>(i)), cases[i].line) << cases[i].attributes;
        EXPECT_STREQ(Play(1, static_cast<int>(i)).clock, cases[i].clock) << cases[i].attributes;
    }
    EXPECT_EQ(Play(1, static_cast<int>(std::size(cases)) - 1).goal, 1);
    EXPECT_EQ(formLoadGame->lastPlayText, "a < b");
}

TEST_F(GameLoaderTest, TheLastPlaysTextIsKeptWhetherItStandsInTheFileOrWasBuilt)
{
    struct Case {
        const char* body;
        const char* last;
    } cases[] = {
        {"<play text=\"as written\"/>", "as written"},
        {"<play text=\"a &amp; b\"/>", "a & b"},
        {"<play text=\"a &amp; b\"/><play text=\"*as written again\"/>", "as written again"},
        {"<play text=\"as written\"/><play text=\"x&#10;y\"/>", "x\ny"},  // decoded after the line ends
        {"<play text=\"x\ny\"/>", "x\r\ny"},
        {"<play text=\"as written\"/><comment text=\"a comment\"/>", "as written"},
        {"<play text=\"as written\"/><play clock=\"1:00\"/>", "as written"},
        {"<play text=\"\"/>", ""},
        {"<comment text=\"a comment\"/>", ""},
    };
    for (const Case& c : cases) {
        // Each load after one that left another text.
        ASSERT_TRUE(LoadBody("<period number=\"1\"><play text=\"from the load before\"/></period>"));
        ASSERT_EQ(formLoadGame->lastPlayText, "from the load before");
        ASSERT_TRUE(LoadBody(std::string("<period number=\"1\">") + c.body + "</period>"));
        EXPECT_EQ(formLoadGame->lastPlayText, c.last) << c.body;
    }
    // A file cut short keeps the last whole play's text.
    EXPECT_FALSE(LoadText("<lcgame><period number=\"1\"><play text=\"whole\"/><play text=\"cut"));
    EXPECT_EQ(formLoadGame->lastPlayText, "whole");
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
    const ScoreEntry& s = g.scores[1];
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
    // The abbreviation field holds four characters.
    EXPECT_STREQ(g.penalties[1].abbrev, "SLAS");  // cut to its field
    EXPECT_EQ(g.penalties[1].flags, PenaltyMajor | PenaltyManUp);
    EXPECT_EQ(g.penalties[1].seconds, 180);
    // The name with a trailing blank finds no player here.
    EXPECT_STREQ(g.penalties[2].uni, "");
    // Lowercase "minor" is not a penalty type, and "Yes" is not accepted as pp.
    EXPECT_EQ(g.penalties[2].flags, 0);
}

// A code or a yes flag given twice in one element is still one flag: the
// loader sets bits, it does not add. Added, a power-play goal marked twice
// would become short-handed, a minor penalty twice a major, and a league
// game twice a neutral-site one.
TEST_F(GameLoaderTest, RepeatedCodesAndYesFlagsCombineBitByBit)
{
    enum Kind { Score,
                Penalty,
                Venue };
    const struct Case {
        Kind kind;
        const char* element;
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
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadBody(c.element)) << c.element;
        // Picks the flags field the case's element fills: the first score, the first penalty, or
        // the game flags.
        const int flags = c.kind == Score ? g.scores[1].flags : c.kind == Penalty ? g.penalties[1].flags
                                                                                  : g.gameFlags;
        EXPECT_EQ(flags, c.flags) << c.element;
    }
}

TEST_F(GameLoaderTest, ShowSwitchesLastAcrossLoads)
{
    ASSERT_TRUE(LoadBody("<show sog=\"0\"/>"));
    EXPECT_EQ(g.showFlags.sog, 0);
    // Switches not named keep their defaults.
    EXPECT_EQ(g.showFlags.turnovers, 1);
    EXPECT_EQ(g.showFlags.nll, 0);
    EXPECT_EQ(g.showFlags.reversemin, 1);
    ASSERT_TRUE(LoadBody("<venue/>"));  // no "show": the switches stay
    EXPECT_EQ(g.showFlags.sog, 0);
    EXPECT_EQ(g.showFlags.turnovers, 1);
    // A later show element resets the switches it does not name (sog returns to 1), and a value
    // that is not a number counts as 0.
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
    // "abc" is not a number, so attendance is 0.
    EXPECT_EQ(g.attendance, 0);
    // Lowercase "y" and an empty value set nothing, while "Yes" is accepted for the neutral-site
    // flag.
    EXPECT_EQ(g.gameFlags, GameNeutralSite);
    EXPECT_STREQ(g.officials[0], "A");
    EXPECT_STREQ(g.officials[1], "B");
    EXPECT_STREQ(g.officials[5], "F");  // the seventh has no slot
    EXPECT_STREQ(g.stars[0].uni, "");  // a star without attributes takes a slot
    EXPECT_EQ(g.stars[1].vh, 0);
    // "X" counts as visitor, and the number is cut to three characters.
    EXPECT_STREQ(g.stars[1].uni, "123");
    EXPECT_EQ(g.stars[2].vh, 1);
    EXPECT_STREQ(g.stars[4].uni, "");  // the sixth star has no slot
    EXPECT_STREQ(g.notes[1], "n2");
    EXPECT_STREQ(g.notes[3], "n4");
    // Only the minutes are given, so the periods keep their default of 2.
    EXPECT_EQ(g.rules.prds, 2);  // from the defaults
    EXPECT_EQ(g.rules.minutes, 12);
}

TEST_F(GameLoaderTest, DataBeyondTheRecordsRoomIsDropped)
{
    // 80 players, 100 each of scores, penalties and goalie changes, and overlong texts, all
    // exceeding the record's room.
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
    // 100 of each are offered, but only 79 scores, 49 penalties and 39 goalie changes fit.
    EXPECT_EQ(g.scoreCount, 79);
    EXPECT_EQ(g.penaltyCount, 49);
    EXPECT_EQ(g.goalieChangeCount, 39);
    // The 300-character location is cut to 41 characters.
    EXPECT_EQ(std::strlen(g.location), 41u);
    EXPECT_EQ(std::strlen(PlayText(0, 0)), PlayLineMax);
}

TEST_F(GameLoaderTest, FindPlayerUniByNameIgnoresTrailingBlanks)
{
    ASSERT_TRUE(LoadBody("<team vh=\"H\"><player uni=\"8\" name=\"Lee Dunn\"></player>"
                         "<player uni=\"9\" name=\"Sam Ivo   \"></player></team>"));
    // Trailing blanks are ignored on both the query and the stored name, while case must match. An
    // all-blank query and the wrong team find nothing.
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "Lee Dunn   "), "8");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "Sam Ivo"), "9");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "lee dunn"), "");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(1, "   "), "");
    EXPECT_STREQ(formLoadGame->FindPlayerUniByName(0, "Lee Dunn"), "");
}

// ---- the whole record, against the record dumps the loader has always made --

// A fingerprint of everything a load leaves: the record's bytes, the load
// state, every play entry's bytes and every play text, and the result.
std::string RecordFingerprint(bool result)
{
    // A 64-bit FNV-1a hash: each byte is xored into h, which is then multiplied by the prime.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* bytes, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
        // A separator after each field, so "ab" followed by "c" hashes differently from "a"
        // followed by "bc".
        h = (h ^ 0xFF) * 1099511628211ull;
    };
    auto mixText = [&mix](const std::string& s) { mix(s.data(), s.size()); };
    const TformLoadGame& f = *formLoadGame;
    // The whole record as raw bytes, so a change in any field changes the fingerprint.
    mix(&gameRecord, sizeof gameRecord);
    // The load's result and the form's counters and indexes.
    const int counts[] = {result, f.loaded, defaultPeriods, f.visTimeoutsLeft, f.homeTimeoutsLeft,
                          f.officialCount, f.playerIndex, f.teamIndex, f.noteCount, f.periodNumber,
                          f.textCount, f.starCount};
    mix(counts, sizeof counts);
    for (const std::string* s : {&f.source, &f.version, &f.generated, &f.gameId, &f.conference, &f.lastPlayText,
                                 &f.periodClock, &f.section})
        mixText(*s);
    for (const KepList& list : f.periodPlays) {
        const int n = KepListCount(list);
        // The count is mixed in first, so empty lists and moved items both change the hash.
        mix(&n, sizeof n);
        for (int i = 0; i < n; ++i) mix(KepListItem(list, i), sizeof(PlayEntry));
    }
    for (int i = 0; i < KepListCount(f.playTexts); ++i)
        mixText(static_cast<const char*>(KepListItem(f.playTexts, i)));
    char out[17];
    // Sixteen hex digits, zero-padded.
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// The inputs: every game file of the tree, the large game, and the forms a
// scorer's file takes (line ends, cuts, names in capitals, entities, values
// over several lines, UTF-8, zero bytes).
std::vector<std::pair<std::string, std::string>> RecordCases()
{
    std::vector<std::pair<std::string, std::string>> cases;
    const fs::path root = FENWOLD_SOURCE_DIR;
    std::vector<fs::path> files;
    // Every ".xml" file under these three folders, searched recursively.
    for (const char* folder : {"data/samples", "tests/data", "fuzz/corpus/gameloader"})
        for (const auto& e : fs::recursive_directory_iterator(root / folder))
            if (e.is_regular_file() && e.path().extension() == ".xml") files.push_back(e.path());
    // Sorted, so the cases and the golden file's lines come in the same order whatever order the
    // directory is walked in.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) cases.emplace_back(fs::relative(file, root).string(), ReadFile(file));

    // Treats CR LF, a lone CR or a lone LF each as one line end and writes the given end instead.
    // With "\n", "a\r\nb\rc" becomes "a\nb\nc". "\n\r" in the input counts as two ends.
    auto lineEnds = [](const std::string& text, const std::string& end) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += end;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    const std::string sample = ReadFile(root / "data/samples/lcgame.xml");
    const std::string large = largegame::Make(3);
    for (const auto& [name, text] : {std::pair{"sample", sample}, std::pair{"large", large}}) {
        cases.emplace_back(std::string(name) + " LF", lineEnds(text, "\n"));
        cases.emplace_back(std::string(name) + " CR", lineEnds(text, "\r"));
        cases.emplace_back(std::string(name) + " CRLF", lineEnds(text, "\r\n"));
        cases.emplace_back(std::string(name) + " LFCR", lineEnds(text, "\n\r"));
        std::string bare = lineEnds(text, "\n");
        while (!bare.empty() && bare.back() == '\n') bare.pop_back();
        cases.emplace_back(std::string(name) + " no last line end", bare);
        std::string upper = text;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        cases.emplace_back(std::string(name) + " capitals", upper);
        for (int k = 1; k < 24; ++k) {
            // Cuts at k twenty-fourths of the text, offset by k % 5 bytes. A 2400-byte text with k
            // = 7 is cut at 700 + 2 = 702.
            const size_t cut = text.size() * static_cast<size_t>(k) / 24 + static_cast<size_t>(k % 5);
            cases.emplace_back(std::string(name) + " cut " + std::to_string(cut), text.substr(0, cut));
        }
    }
    const std::string utf8 = "<?xml version=\"1.0\"?>\n<lcgame><venue location=\"Caf\xC3\xA9 Field\" "
                             "visname=\"\xE2\x82\xAC Club\"/><plays><period number=\"1\"><play text=\"G\xC3\xB6";
    cases.emplace_back("utf8 whole", utf8 + "\"/></period></plays></lcgame>\n");
    // The text ends in the middle of a two-byte UTF-8 character.
    cases.emplace_back("utf8 cut in a character", utf8 + "\xC3");
    cases.emplace_back("utf8 cut in a character, line end", utf8 + "\xC3\n");
    cases.emplace_back("values over lines",
                       "<lcgame>\n<venue location=\"one\ntwo\rthree\r\nfour\n\rfive\" schednote=\"a\r\r\nb\"/>\n"
                       "<notes><note text=\"x\n\ny\"/></notes><plays><period number=\"2\"><play clock=\"1:00\" "
                       "text=\"*first\nsecond\"/><comment text=\"c\r\"/></period></plays></lcgame>");
    cases.emplace_back("entities",
                       "<lcgame><venue visname=\"A &amp;amp; B\" homename=\"&lt;H&gt;&quot;&#233;&#x41;&#38;#38;\" "
                       "location=\"&bogus; &amp\" schednote=\"&#0;x\"/><plays><period number=\"1\"><play "
                       "action=\"&#71;OAL\" text=\"&#42;star\"/><play action=\"MSG\" text=\"&amp;msg\"/>"
                       "</period></plays></lcgame>");
    cases.emplace_back("names in any case",
                       "<LcGame><TEAM VH=\"H\" Name=\"Home team\"><Player UNI=\"4\" NAME=\"Ann\"><SHOTS G=\"3\"/>"
                       "</PLAYER></Team><SCORE VH=\"H\" NAME=\"Ann\" TYPE=\"PP\"/><score vh=\"h\" type=\"pp\"/>"
                       "<SHOW SOG=\"0\" NLL=\"1\"/><Plays><Period Number=\"3\"><PLAY Text=\"t\"/></Period></Plays>"
                       "</LCGAME>");
    // The explicit length keeps the embedded zero byte, where a plain C string would stop. A
    // second game follows it.
    cases.emplace_back("zero byte", std::string("<lcgame><venue location=\"a\0b\"/></lcgame>\n", 40) + "<lcgame><venue location=\"after\"/></lcgame>");
    cases.emplace_back("empty", "");
    cases.emplace_back("not xml", "just some words\r\nand more");
    return cases;
}

TEST_F(GameLoaderTest, EveryInputFillsTheRecordItAlwaysHas)
{
    const fs::path goldenPath = FENWOLD_SOURCE_DIR "/tests/golden/loader_records.txt";
    // Some texts of the form survive a load; start from a fresh one.
    delete formLoadGame;
    formLoadGame = new TformLoadGame;
    std::string actual;
    for (const auto& [name, text] : RecordCases()) {
        // Loads change the default period count, so each case starts from the same value.
        defaultPeriods = 2;
        std::string result;
        try {
            // A throw becomes that case's line in the golden file instead of ending the test.
            result = RecordFingerprint(LoadText(text));
        } catch (const std::exception& e) {
            result = std::string("throws ") + e.what();
        }
        actual += name + ": " + result + "\n";
        // The work copy is the file as it was, byte for byte.
        EXPECT_EQ(ReadFile(dir / "7.xml"), text) << name;
    }
    // With the variable set, the golden file is rewritten from this run before the comparison
    // below.
    if (std::getenv("FENWOLD_UPDATE_GOLDEN")) std::ofstream(goldenPath, std::ios::binary) << actual;
    ASSERT_TRUE(fs::exists(goldenPath)) << goldenPath << " is missing; run with FENWOLD_UPDATE_GOLDEN=1 to write it";
    std::istringstream want(ReadFile(goldenPath)), got(actual);
    std::string wantLine, gotLine;
    // Compared line by line, so a failure names the case whose fingerprint changed.
    while (std::getline(want, wantLine)) {
        std::getline(got, gotLine);
        EXPECT_EQ(gotLine, wantLine);
    }
    // Lines beyond those in the golden file are reported as well.
    EXPECT_FALSE(std::getline(got, gotLine)) << "more cases than the golden file: " << gotLine;
}

}  // namespace
