/*
 * Checks the text, path, file and zero-test helpers, each on its own inputs. TempDir gives file
 * tests a private folder that is removed with it, and Guarded puts a sentinel byte after a
 * five-byte field to catch a write past its end. Apply runs an in-place helper on a copy in a
 * roomy buffer and checks that it returns the buffer it was given. The file tests drive
 * FileTimeChanged with a FileStamp kept between calls, ReadFileBytes with one FileBytes reused
 * over several reads, and ReplacingWriter through Start and Finish pairs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/textfile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class TempDir {
public:
    TempDir()
    {
        // Names are made distinct the same way as in the game-record tests: serial counter,
        // process id and clock ticks.
        static std::atomic<int> serial{0};
        path_ = fs::temp_directory_path() /
            ("fenwold-helpers-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const
    {
        // trunc makes a shorter rewrite replace the whole file, and binary writes the bytes
        // without translation.
        std::ofstream(File(name), std::ios::binary | std::ios::trunc) << text;
    }

private:
    fs::path path_;
};

// A field with a guard byte behind it, to see that nothing is written past it.
struct Guarded {
    char field[5];
    char guard;
};

TEST(CopyField, CutsToTheFieldAndTerminates)
{
    struct Case {
        const char* value;
        const char* expect;
    } cases[] = {
        {"abcd", "abcd"},
        {"abcdefgh", "abcd"},
        {"", ""},
        {nullptr, ""},
        {"\xBD"
         "ab",
         "\xBD"
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(null)");
        Guarded g;
        // With every byte 'x', the field has no terminator until the helper writes one, and any
        // write past the field changes the guard.
        std::memset(&g, 'x', sizeof g);
        CopyField(g.field, c.value);
        EXPECT_STREQ(g.field, c.expect);
        EXPECT_EQ(g.guard, 'x');
    }
    Guarded g;
    std::memset(&g, 'x', sizeof g);
    // The std::string overload also cuts to four characters plus the terminator.
    CopyField(g.field, std::string("toolongvalue"));
    EXPECT_STREQ(g.field, "tool");
    EXPECT_EQ(g.guard, 'x');
    // A string_view with an embedded NUL is copied only up to what the C-string comparison sees,
    // "a"; the bytes after it are not checked.
    CopyField(g.field, std::string_view("a\0b", 3));
    EXPECT_STREQ(g.field, "a");
    char one[1] = {'x'};
    // A one-byte field has room only for the terminator.
    CopyField(one, "abc");
    EXPECT_EQ(one[0], '\0');
}

// Runs an in-place helper on a copy of text in a roomy buffer.
template <typename F>
std::string Apply(const char* text, F f)
{
    char buf[64];
    std::strcpy(buf, text);
    char* r = f(buf);
    EXPECT_EQ(r, buf);
    return buf;
}

TEST(TextHelpers, TrimRight)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"a b  ", "a b"},
        {"  a", "  a"},
        {"a\t ", "a\t"},
        {"ab", "ab"},
    };
    // Only blanks are stripped from the right end; a tab stays, as in "a\t ".
    for (const Case& c : cases) EXPECT_EQ(Apply(c.in, TrimRight), c.out) << '"' << c.in << '"';
    EXPECT_EQ(TrimRight(nullptr), nullptr);
}

TEST(TextHelpers, IsBlank)
{
    EXPECT_TRUE(IsBlank(nullptr));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("    "));
    // Only blanks count as blank, so a tab alone is not.
    EXPECT_FALSE(IsBlank("\t"));
    EXPECT_FALSE(IsBlank("  a "));
}

TEST(TextHelpers, TrimBoth)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  a b  ", "a b"},
        {"   ", "   "},
        {" a", "a"},
        {"a", "a"},
        {"", ""},
        {"a  ", "a"},
        {" \ta ", "\ta"},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(c.in, TrimBoth), c.out) << '"' << c.in << '"';
    EXPECT_EQ(TrimBoth(nullptr), nullptr);
}

TEST(TextHelpers, CenterText)
{
    struct Case {
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {"ab", 7, "  ab"},  // (7 - 2) / 2 blanks, nothing on the right
        {"ab ", 4, " ab"},  // only the trimmed length counts
        {"ab ", 3, "ab"},  // pad 1 halves to 0; the blank goes
        {"abcdefgh", 5, "abcdefgh"},  // does not fit: unchanged
        {"abc  ", 3, "abc  "},  // exactly fits: unchanged, trailing blanks kept
        {"abc", 4, "abc"},  // pad 1 halves to 0
        {"abc", 6, " abc"},
        {"", 4, "  "},
        {"  a  ", 5, "   a"},  // leading blanks are part of the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(c.in, [&](char* b) { return CenterText(b, c.width); }), c.out)
            << '"' << c.in << "\" in " << c.width;
    }
    EXPECT_EQ(CenterText(nullptr, 5), nullptr);
}

TEST(TextHelpers, PadAndFill)
{
    // PadRight pads to the width or cuts to it, and a width of 0 gives an empty string. FillWith
    // and FillBlanks overwrite the whole text with width copies of the character.
    EXPECT_EQ(Apply("abc", [](char* b) { return PadRight(b, 5); }), "abc  ");
    EXPECT_EQ(Apply("abcdef", [](char* b) { return PadRight(b, 5); }), "abcde");
    EXPECT_EQ(Apply("abc", [](char* b) { return PadRight(b, 3); }), "abc");
    EXPECT_EQ(Apply("", [](char* b) { return PadRight(b, 2); }), "  ");
    EXPECT_EQ(Apply("x", [](char* b) { return PadRightWith(b, 4, '-'); }), "x---");
    EXPECT_EQ(Apply("xyz", [](char* b) { return PadRightWith(b, 0, '-'); }), "");
    EXPECT_EQ(Apply("xyz", [](char* b) { return FillWith(b, 3, '-'); }), "---");
    EXPECT_EQ(Apply("xyz", [](char* b) { return FillBlanks(b, 0); }), "");
    EXPECT_EQ(Apply("", [](char* b) { return FillBlanks(b, 4); }), "    ");
    EXPECT_EQ(PadRight(nullptr, 5), nullptr);
    EXPECT_EQ(PadRightWith(nullptr, 5, '-'), nullptr);
    EXPECT_EQ(FillWith(nullptr, 5, '-'), nullptr);
    EXPECT_EQ(FillBlanks(nullptr, 5), nullptr);

    Guarded g;
    std::memset(&g, 'x', sizeof g);
    std::strcpy(g.field, "ab");
    // Padding to 4 fills the five-byte field with four characters and the terminator, leaving the
    // guard untouched.
    PadRightWith(g.field, 4, '.');
    EXPECT_STREQ(g.field, "ab..");
    EXPECT_EQ(g.guard, 'x');
}

TEST(PathHelpers, MakePathJoinsWithoutLookingAtTheDisk)
{
    struct Case {
        const char* dir;
        const char* name;
        const char* out;
    } cases[] = {
        {".", "$RULES", "./$RULES"},
        {"/data/games  ", "game.xml  ", "/data/games/game.xml"},
        {"dir/", "f", "dir//f"},
        {"", "f", "/f"},
        {nullptr, nullptr, "/"},
    };
    for (const Case& c : cases) {
        char buf[64];
        EXPECT_STREQ(MakePath(buf, c.dir, c.name), c.out);
    }
    Guarded g;
    std::memset(&g, 'x', sizeof g);
    // The joined path is cut to the four characters that fit before the terminator.
    MakePath(g.field, "/a/very/long/folder", "name");
    EXPECT_STREQ(g.field, "/a/v");
    EXPECT_EQ(g.guard, 'x');
    // ProgramDir names the current directory, which is why MakeProgramPath gave "./$RULES".
    EXPECT_STREQ(ProgramDir(), ".");
}

TEST(PathHelpers, PathExistsFindsOrdinaryFilesOnly)
{
    TempDir dir;
    dir.Write("game.xml", "<lcgame/>");
    dir.Write("noext", "x");
    dir.Write(".hidden.xml", "x");
    fs::create_directories(dir.File("sub.xml"));

    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {dir.File("game.xml"), true},
        {dir.File("GAME.XML"), false},
        {dir.File("missing.xml"), false},
        {dir.File("sub.xml"), false},
        {dir.File(".hidden.xml"), false},
        {dir.File("*.xml"), true},
        {dir.File("g?me.*"), true},
        {dir.File("noe*.*"), true},  // a trailing ".*" also takes a name without a dot
        {dir.File("s*.xml"), false},  // only the directory matches
        {dir.File(".h*"), false},
        {dir.File("*.txt"), false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathExists(c.path.c_str()), c.exists) << c.path;
    EXPECT_FALSE(PathExists(nullptr));
}

TEST(FileTimeChanged, ZeroStampForcesAChangeThenNone)
{
    TempDir dir;
    dir.Write("g.xml", "abc");
    std::string path = dir.File("g.xml");
    FileStamp stamp;
    // A fresh FileStamp makes the first call report a change. The call stores the file's state, so
    // a second call on the unchanged file reports none.
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    EXPECT_FALSE(FileTimeChanged(path.c_str(), stamp));
    stamp = FileStamp{};
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    EXPECT_FALSE(FileTimeChanged(path.c_str(), stamp));
}

TEST(FileTimeChanged, SeesRewritesWithinOneSecond)
{
    TempDir dir;
    std::string path = dir.File("g.xml");
    dir.Write("g.xml", "aaaa");
    auto base = fs::last_write_time(path);
    // The base is rounded down to a whole second, so the offsets of 100, 200 and 201 ms all fall
    // within one second. Each change is seen from either a finer time or a different size.
    base = std::chrono::floor<std::chrono::seconds>(base);
    FileStamp stamp;

    fs::last_write_time(path, base + 100ms);
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    // Same size, 100 ms later: seen.
    dir.Write("g.xml", "bbbb");
    fs::last_write_time(path, base + 200ms);
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    // Again within the same second: seen.
    dir.Write("g.xml", "cccc");
    fs::last_write_time(path, base + 201ms);
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    EXPECT_FALSE(FileTimeChanged(path.c_str(), stamp));
    // Same time, other size: seen.
    dir.Write("g.xml", "cccccc");
    fs::last_write_time(path, base + 201ms);
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    EXPECT_FALSE(FileTimeChanged(path.c_str(), stamp));
}

TEST(FileTimeChanged, SeesARealSameSizeRewrite)
{
    TempDir dir;
    std::string path = dir.File("g.xml");
    dir.Write("g.xml", "<lcgame a='1'/>");
    FileStamp stamp;
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    // The pauses make the real write times differ, since the three texts have the same length.
    std::this_thread::sleep_for(30ms);
    dir.Write("g.xml", "<lcgame a='2'/>");
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    std::this_thread::sleep_for(30ms);
    dir.Write("g.xml", "<lcgame a='3'/>");
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
    EXPECT_FALSE(FileTimeChanged(path.c_str(), stamp));
}

TEST(FileTimeChanged, UnopenableFileReportsNoChangeAndKeepsTheStamp)
{
    TempDir dir;
    dir.Write("g.xml", "abc");
    std::string path = dir.File("g.xml");
    FileStamp stamp;
    ASSERT_TRUE(FileTimeChanged(path.c_str(), stamp));
    const FileStamp kept = stamp;

    fs::remove(path);
    // A missing file gives false and leaves the stamp as it was. So does a directory, and so does
    // a null path.
    EXPECT_FALSE(FileTimeChanged(path.c_str(), stamp));
    EXPECT_TRUE(stamp == kept);
    FileStamp zero;
    EXPECT_FALSE(FileTimeChanged(path.c_str(), zero));
    EXPECT_TRUE(zero == FileStamp{});
    EXPECT_FALSE(FileTimeChanged(dir.File("").c_str(), zero));  // a directory
    EXPECT_TRUE(zero == FileStamp{});
    EXPECT_FALSE(FileTimeChanged(nullptr, zero));

    // Back again: the stamp kept from before still tells whether it differs.
    dir.Write("g.xml", "abcdef");
    // The kept stamp still shows the file as changed, since its size went from 3 to 6.
    EXPECT_TRUE(FileTimeChanged(path.c_str(), stamp));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReadFileBytes, KeepsItsBufferForTheNextReadButNotAFourTimesTooLargeOne)
{
    TempDir dir;
    struct Step {
        size_t size;
        bool sameBlock;  // read into the block the read before it left
    } steps[] = {
        {100000, false},
        {100000, true},
        {30000, true},  // smaller, still more than a quarter of the room
        {24000, false},  // under a quarter: the block goes back
        {24000, true},
        {0, false},  // an empty file keeps a few bytes only
        {200, false},  // larger than the room
        {150, true},
    };
    FileBytes bytes;
    const char* last = nullptr;
    for (const Step& step : steps) {
        const std::string text(step.size, 'g');
        dir.Write("g.xml", text);
        ASSERT_TRUE(ReadFileBytes(dir.File("g.xml"), bytes));
        EXPECT_EQ(bytes.View(), text) << step.size;
        // The room is at least the size plus 2 bytes and less than four times the size plus 4.
        EXPECT_GE(bytes.room, step.size + 2) << step.size;
        EXPECT_LT(bytes.room, 4 * (step.size + 4)) << step.size;
        if (last) {
            EXPECT_EQ(bytes.data.get() == last, step.sameBlock) << step.size;
        }
        last = bytes.data.get();
    }
}

TEST(ReplacingWriter, EachWriteIsWholeAndInPlaceWhenFinished)
{
    TempDir dir;
    const std::string path = dir.File("copy.xml");
    ReplacingWriter writer;
    // Finish with no write started reports success.
    EXPECT_TRUE(writer.Finish());  // nothing started
    // Texts of different lengths, so that a write that reused the file
    // before it, or was not yet done, would show.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        // (i * 7919) % 20000 gives lengths in no order, such as 0, 7919, 15838 and 3757, so a
        // leftover tail from an earlier, longer text would show.
        text.assign(static_cast<size_t>((i * 7919) % 20000), static_cast<char>('a' + i % 26));
        writer.Start(path, text);
        ASSERT_TRUE(writer.Finish()) << i;
        ASSERT_EQ(ReadAll(path), text) << i;
        // No file named the path plus ".part" may remain after Finish.
        EXPECT_FALSE(fs::exists(path + ".part")) << i;
    }
}

TEST(ReplacingWriter, AStartWaitsForTheWriteBeforeIt)
{
    TempDir dir;
    const std::string first(300000, 'x'), second = "second";
    ReplacingWriter writer;
    writer.Start(dir.File("a.xml"), first);
    // The second Start comes before any Finish, and both files still end up whole.
    writer.Start(dir.File("b.xml"), second);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(ReadAll(dir.File("a.xml")), first);
    EXPECT_EQ(ReadAll(dir.File("b.xml")), second);
}

TEST(ReplacingWriter, ReportsAFailedWriteAndGoesOn)
{
    TempDir dir;
    ReplacingWriter writer;
    writer.Start(dir.File("no-such-folder/copy.xml"), "text");
    // A write into a missing folder makes Finish return false, and the next Start and Finish pair
    // still works.
    EXPECT_FALSE(writer.Finish());
    writer.Start(dir.File("copy.xml"), "text");
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(ReadAll(dir.File("copy.xml")), "text");
}

TEST(ReplacingWriter, AWriteInHandEndsBeforeTheWriterGoes)
{
    TempDir dir;
    const std::string text(500000, 'y');
    {
        ReplacingWriter writer;
        writer.Start(dir.File("copy.xml"), text);
    }
    EXPECT_EQ(ReadAll(dir.File("copy.xml")), text);
}

TEST(DosErrorText, TableAndRange)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, " 0: Error 0"},
        {1, " 1:"},
        {2, " 2: No such file or directory"},
        {9, " 9: Bad file number"},
        {10, "10:"},
        {12, "12: Not enough core"},
        {13, "13: Permission denied"},
        {28, "28: No space left on device"},
        {34, "34: Result too large"},
        {36, "36: Resource deadlock would occur"},
    };
    for (const Case& c : cases) EXPECT_STREQ(DosErrorText(c.code), c.text);
    // Every code from 0 to 36 has a text starting with the code right-aligned in two places and a
    // colon. Some have nothing after the prefix, and codes outside that range give null.
    for (int code = 0; code <= 36; ++code) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%2d:", code);
        ASSERT_NE(DosErrorText(code), nullptr);
        EXPECT_EQ(std::strncmp(DosErrorText(code), prefix, 3), 0) << code;
    }
    EXPECT_EQ(DosErrorText(-1), nullptr);
    EXPECT_EQ(DosErrorText(37), nullptr);
}

TEST(ZeroTests, OverBytesAndCounters)
{
    // A length of 0 counts as all zero and as having no non-zero byte, whatever the pointer holds.
    EXPECT_TRUE(IsAllZero("abc", 0));
    EXPECT_FALSE(HasNonZero("abc", 0));
    EXPECT_TRUE(IsAllZero("\0\0\0", 3));
    EXPECT_FALSE(IsAllZero("\0\0x", 3));
    EXPECT_TRUE(HasNonZero("\0\0x", 3));

    BoxLine line{};
    CopyField(line.name, "Quorl");
    CopyField(line.uni, "7");
    line.gp = 1;
    const char* counters = reinterpret_cast<const char*>(&line) + BoxLineCountersOffset;
    // Name, uniform and gp lie outside the counter area, so setting them leaves it zero until
    // faceoffsLost is set.
    EXPECT_FALSE(HasNonZero(counters, BoxLineCountersBytes));
    line.faceoffsLost = 1;
    EXPECT_TRUE(HasNonZero(counters, BoxLineCountersBytes));
}

}  // namespace
