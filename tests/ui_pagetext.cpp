// The page lines are built with printf formats by a formatter of our own
// (the C library's costs more than the lines on a large game); it must give
// the C library's bytes for every format, and the display text must be the
// Windows-1252 reading of those bytes.
#include <gtest/gtest.h>

#include <QString>

#include <climits>
#include <cstdio>
#include <string>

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
