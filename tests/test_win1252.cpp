#include "platform/win1252.h"

#include <gtest/gtest.h>

TEST(Win1252, FromUnicodeCoversLatin1AndTheHighBlock)
{
    EXPECT_EQ(win1252::FromUnicode(U'A'), 'A');
    EXPECT_EQ(win1252::FromUnicode(0xBD), 0xBD);  // one-half
    EXPECT_EQ(win1252::FromUnicode(0x20AC), 0x80);  // euro
    EXPECT_EQ(win1252::FromUnicode(0x2019), 0x92);  // right single quote
    EXPECT_EQ(win1252::FromUnicode(0x0100), -1);
    EXPECT_EQ(win1252::FromUnicode(0x85), -1);  // a C1 control the page maps elsewhere
}

TEST(Win1252, Utf8Detection)
{
    EXPECT_FALSE(win1252::IsUtf8WithMultibyte("plain ascii"));
    EXPECT_TRUE(win1252::IsUtf8WithMultibyte("J\xC3\xBCrgen"));
    EXPECT_FALSE(win1252::IsUtf8WithMultibyte("J\xFCrgen"));  // a lone Latin-1 byte
    EXPECT_FALSE(win1252::IsUtf8WithMultibyte("cut \xC3"));  // a sequence cut at the end
    EXPECT_FALSE(win1252::IsUtf8WithMultibyte("\xC0\xAF"));  // overlong
}

TEST(Win1252, ConversionBothWays)
{
    EXPECT_EQ(win1252::FromUtf8("J\xC3\xBCrgen \xE2\x82\xAC \xC2\xBD \xE4\xB8\xAD"), "J\xFCrgen \x80 \xBD ?");
    EXPECT_EQ(win1252::ToUtf8("J\xFCrgen \x80 \xBD"), "J\xC3\xBCrgen \xE2\x82\xAC \xC2\xBD");
}
