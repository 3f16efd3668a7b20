// The page lines are built with printf formats by a formatter of our own
// (the C library's costs more than the lines on a large game); it must give
// the C library's bytes for every format, and the display text must be the
// Windows-1252 reading of those bytes.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QString>

#include <climits>
#include <cstring>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "platform/win1252.h"
#include "viewer/pagetext.h"

namespace {

template <typename... Args>
std::string Printf(const char* fmt, Args... args)
{
    char buf[2048];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(buf, static_cast<size_t>(n));
}

#define EXPECT_LIKE_PRINTF(fmt, ...) EXPECT_EQ(Sprintf(fmt, __VA_ARGS__), Printf(fmt, __VA_ARGS__)) << fmt

TEST(PageFormat, NumbersAsPrintfWritesThem)
{
    const int values[] = {0, 1, -1, 7, -7, 9, 10, 99, -99, 100, 12345, -12345, 2147483647, INT_MIN};
    const char* formats[] = {"%i", "%d", "%3i", "%5i", "%2i", "%-2i", "%-3i", "%02i", "%03i", "%4i",
                             "[%-5i]", "%08i", "%-08i", "%1i", "%x", "%08x", "%u", "%12u"};
    for (const char* fmt : formats)
        for (int v : values) EXPECT_LIKE_PRINTF(fmt, v) << " value " << v;
    for (long v : {0L, -1L, 1284L, LONG_MAX, LONG_MIN}) EXPECT_LIKE_PRINTF("Attend: %ld", v);
}

TEST(PageFormat, TextsAsPrintfWritesThem)
{
    const char* texts[] = {"", "a", "Harrowgate Hawks", "Fenwick Falcons and more than twenty",
                           "Ros\xE9 \xBD \x80\x9F", "exactly twenty chars"};
    const char* formats[] = {"%s", "%3s", "%-20s", "%-20.20s", "%20s", "%.3s", "%-2s|", "%15s %s", "%-5s "};
    for (const char* fmt : formats)
        for (const char* t : texts) EXPECT_LIKE_PRINTF(fmt, t, "x") << " text \"" << t << "\"";
    EXPECT_LIKE_PRINTF("%c %s", 'p', "Shot by FENW Madoc Elwin.");
    EXPECT_LIKE_PRINTF("%c%3s %5s ", 'V', "OT2", "01:02");
    EXPECT_LIKE_PRINTF("%-2s %-20s %3s %4i:%02i %3i %3i %3i   %s", "1", "Brannock Teague", "W", 63, 5, 10, 0, 26, "6 6 ");
    EXPECT_LIKE_PRINTF("100%% sure, %i%%", 3);
    EXPECT_LIKE_PRINTF("%s", "no conversions at all");
    // A zero character is a zero byte in the line, as printf writes it.
    EXPECT_EQ(Sprintf("a%cb", 0), std::string("a\0b", 3));
}

TEST(PageFormat, WhatTheFastFormatterLeavesToTheCLibrary)
{
    EXPECT_LIKE_PRINTF("%5.2f", 3.14159);
    EXPECT_LIKE_PRINTF("%*i|", 6, 42);
    EXPECT_LIKE_PRINTF("%.3i", 5);
    EXPECT_LIKE_PRINTF("%+i % i", 5, 6);
    // Longer than the formatter's buffer.
    const std::string longText(600, 'x');
    EXPECT_LIKE_PRINTF("%s|%5i", longText.c_str(), 12);
    EXPECT_LIKE_PRINTF("%300s|", "right");
}

TEST(PageFormat, AppendingKeepsWhatIsThereAndMayQuoteItself)
{
    std::string line = Sprintf("%-2s %-20s ", "12", "Corwin Ashdale");
    AppendF(line, "%5i %3i %3i %5i ", 1, 2, 3, 4);
    EXPECT_EQ(line, Printf("%-2s %-20s %5i %3i %3i %5i ", "12", "Corwin Ashdale", 1, 2, 3, 4));
    for (int i = 0; i < 6; ++i) AppendF(line, "%s", line.c_str());   // grows past every buffer
    EXPECT_EQ(line.size(), 64u * Printf("%-2s %-20s %5i %3i %3i %5i ", "12", "Corwin Ashdale", 1, 2, 3, 4).size());
}

// The statistics, summary and penalty columns are appended without a
// format; each helper must give what its format gives.
TEST(PageFormat, ColumnsAsPrintfWritesThem)
{
    const long values[] = {0, 1, -1, 7, -7, 10, 59, -59, 99, 100, -100, 12345, 2147483647, -2147483647 - 1};
    for (long v : values) {
        for (int width : {0, 1, 2, 3, 5, 40, 100}) {
            std::string right = "x", left = "x", zero = "x";
            AppendInt(right, v, width);
            AppendInt(left, v, width, true);
            AppendZeroPadded(zero, v, width);
            EXPECT_EQ(right, "x" + Printf("%*li", width, v)) << v << " width " << width;
            EXPECT_EQ(left, "x" + Printf("%-*li", width, v)) << v << " width " << width;
            EXPECT_EQ(zero, "x" + Printf("%0*li", width, v)) << v << " width " << width;
        }
        std::string clock = "x";
        AppendClock(clock, v, -v % 60);
        EXPECT_EQ(clock, "x" + Printf("%02li:%02li", v, -v % 60)) << v;
    }
    for (int seconds : {0, 30, 59, 60, 125, 3600, -5, -65}) {
        for (int width : {0, 2}) {
            std::string penalty = "x";
            AppendPenaltyLength(penalty, seconds, width, "Slashing");
            EXPECT_EQ(penalty, "x" + Printf("%*i:%02i-%s", width, seconds / 60, seconds % 60, "Slashing")) << seconds;
        }
    }
    const char* texts[] = {"", "a", "OT2", "Brannock Teague", "exactly twenty chars", "Fenwick Falcons and more than twenty"};
    for (const char* t : texts) {
        for (size_t width : {0, 2, 3, 20}) {
            std::string right = "x", left = "x", cut = "x";
            AppendRight(right, t, width);
            AppendLeft(left, t, width);
            AppendLeft(cut, t, width, true);
            EXPECT_EQ(right, "x" + Printf("%*s", int(width), t)) << t << " width " << width;
            EXPECT_EQ(left, "x" + Printf("%-*s", int(width), t)) << t << " width " << width;
            EXPECT_EQ(cut, "x" + Printf("%-*.*s", int(width), int(width), t)) << t << " width " << width;
        }
    }
}

// A list remembers the lines it was given, so a refresh that gives a row the
// same bytes need not convert them again: whatever the rows had before, a
// list shows exactly the lines of its latest fill.
TEST(PageFormat, AListShowsItsLatestLinesWhateverItHadBefore)
{
    auto shown = [](QListWidget& list) {
        std::vector<std::string> lines;
        for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
        return lines;
    };
    auto fill = [](QListWidget& list, const std::vector<std::string>& lines) {
        list.clear();
        for (const std::string& line : lines) AddLine(&list, line);
    };
    using Lines = std::vector<std::string>;
    const Lines fills[] = {
        {"p 12:00 Faceoff won", "p 11:40 Shot", "c Timeout"},
        {"p 12:00 Faceoff won", "p 11:40 Shot", "c Timeout", "s 11:02 GOAL"},   // one more
        {"p 12:00 Faceoff won", "p 11:40 Save", "c Timeout", "s 11:02 GOAL"},   // one changed
        {"p 12:00 Faceoff won"},                                                 // fewer
        {"p 12:00 Faceoff won", "", "p 11:40 Shot"},                             // an empty row
        {std::string("cut\0here", 8), "\x80 5\r2"},                           // zero byte, code page
        {std::string("cut\0else", 8), "\x80 5\r2", "p 11:40 Shot"},
        {},
        {"p 12:00 Faceoff won", "p 11:40 Shot"},
    };
    QListWidget list, other;
    for (const Lines& lines : fills) {
        fill(list, lines);
        Lines expected;
        for (const std::string& line : lines) expected.push_back(decodeForDisplay(line).toStdString());
        EXPECT_EQ(shown(list), expected);
        // Another list's memory is its own.
        fill(other, {"p 10:00 Other"});
        EXPECT_EQ(shown(other), Lines{"p 10:00 Other"});
    }
    // A list made where a destroyed one stood starts afresh.
    {
        auto first = std::make_unique<QListWidget>();
        fill(*first, {"p 1", "p 2"});
    }
    auto second = std::make_unique<QListWidget>();
    fill(*second, {"p 1", "p 3"});
    EXPECT_EQ(shown(*second), (Lines{"p 1", "p 3"}));
}

// The pages look players up through a side table of uniforms; every lookup
// must give the line FindOrAddPlayerByUni gives and leave the rosters as it
// leaves them, free lines claimed included.
TEST(PageFormat, RosterLookupGivesWhatFindOrAddPlayerByUniGives)
{
    struct Lookup {
        int team;
        const char* uni;
    };
    const Lookup lookups[] = {{0, "7"},  {0, "12"}, {1, "7"},  {0, "99"}, {0, "99"}, {0, ""},   {0, "40"},
                              {2, "12"}, {-1, "3"}, {1, "1"},  {1, "10"}, {1, "1"},  {0, "123"}, {0, "12"},
                              {1, " "},  {1, "TM"}, {0, "TM"}, {0, "55"}, {0, "56"}, {0, "57"},  {0, "58"}};
    auto setUp = [](int freeLines) {
        ResetGame(ResetAll);
        const char* unis[] = {"7", "12", "12", "3", "TM", "", "1"};   // a twice-given uniform, a blank one
        for (int t = 0; t < 2; ++t) {
            for (int i = 0; i < RosterSize - freeLines; ++i) {
                BoxLine& line = gameRecord.rosters[t][i];
                CopyField(line.uni, i < 7 ? unis[i] : std::to_string(100 + i).substr(1).c_str());
                CopyField(line.name, ("Player " + std::to_string(t) + "-" + std::to_string(i)).c_str());
            }
        }
    };
    for (int freeLines : {20, 2, 0}) {
        setUp(freeLines);
        RosterLookup lookup;
        std::vector<const BoxLine*> viaTable;
        for (const Lookup& l : lookups) viaTable.push_back(lookup.Find(l.team, l.uni));
        const GameRecord afterTable = gameRecord;

        setUp(freeLines);
        for (size_t i = 0; i < std::size(lookups); ++i)
            EXPECT_EQ(viaTable[i], FindOrAddPlayerByUni(lookups[i].team, lookups[i].uni))
                << "team " << lookups[i].team << " uniform \"" << lookups[i].uni << "\" with " << freeLines << " free lines";
        EXPECT_EQ(std::memcmp(&afterTable, &gameRecord, sizeof gameRecord), 0) << freeLines << " free lines";
    }
}

TEST(PageFormat, DisplayTextIsTheWindows1252Reading)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const QString shown = decodeForDisplay(all);
    ASSERT_EQ(shown.size(), 255);
    for (int b = 1; b < 256; ++b) {
        const char16_t expected = b == '\r' ? u'\n' : static_cast<char16_t>(win1252::ToUnicode(static_cast<unsigned char>(b)));
        EXPECT_EQ(shown[b - 1].unicode(), expected) << "byte " << b;
    }
    // Plain text, text with a break, a code-page byte past the ASCII run.
    EXPECT_EQ(decodeForDisplay("Shots Saves"), QString("Shots Saves"));
    EXPECT_EQ(decodeForDisplay("Home\rVisitor 12345678"), QString("Home\nVisitor 12345678"));
    EXPECT_EQ(decodeForDisplay("12345678 costs \x80 5"), QString::fromUtf8("12345678 costs \u20AC 5"));
    EXPECT_EQ(decodeForDisplay(std::string("cut\0here", 8)), QString("cut"));
    EXPECT_TRUE(decodeForDisplay("").isEmpty());
    EXPECT_TRUE(decodeForDisplay(static_cast<const char*>(nullptr)).isEmpty());
}

}  // namespace
