#include "platform/inistore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class IniStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("fenwold-ini-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
        path_ = (dir_ / "varuz.ini").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    void Put(const std::string& content) const
    {
        std::ofstream(path_, std::ios::binary) << content;
    }
    std::string Get() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every file in the folder: a write must leave no temporary file behind.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string path_;
};

const char kHandWritten[] =
    "; settings written by hand\r\n"
    "  [ XML ]  \r\n"
    "  Game   =   C:\\games\\final.xml   \r\n"
    "Sequence=41\r\n"
    "sequence=99\r\n"
    "Season-V\r\n"
    "Season-H=\r\n"
    "Career-V=\"  spaced  \"\r\n"
    "Career-H='x'\r\n"
    "Alive=\"open\r\n"
    "Quoted=\"\"\r\n"
    "\r\n"
    "[window]\r\n"
    "Options=10,20\r\n"
    "[Colors\r\n"
    "ColorVtext=0x00800000\r\n"
    "[XML]\r\n"
    "Extra=later section\r\n";

TEST_F(IniStore, ReadsValuesTheWayThePlatformDoes)
{
    Put(kHandWritten);
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"XML", "Game", "C:\\games\\final.xml"},  // blanks around key and value dropped
        {"xml", "GAME", "C:\\games\\final.xml"},  // case does not matter
        {"XML", "Sequence", "41"},  // the first of two keys wins
        {"XML", "Season-V", "dflt"},  // a line without "=" is no key
        {"XML", "Season-H", ""},  // an empty value is a value
        {"XML", "Career-V", "  spaced  "},  // quotes keep the blanks inside
        {"XML", "Career-H", "x"},
        {"XML", "Alive", "\"open"},  // one quote alone stays
        {"XML", "Quoted", ""},
        {"XML", "Extra", "dflt"},  // only the first section of a name counts
        {"Window", "Options", "10,20"},
        {"Colors", "ColorVtext", "dflt"},  // a broken header opens no section
        {"Window", "Game", "dflt"},  // a key of another section
        {"Report", "SaveDir", "dflt"},  // no such section
        {"XML", "", "dflt"},
        {" XML ", " Game ", "C:\\games\\final.xml"},  // blanks around the names asked for too
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniRead(path_, c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniStore, MissingFileGivesTheDefaultAndTheFirstWriteCreatesIt)
{
    EXPECT_EQ(IniRead(path_, "XML", "Sequence", "1"), "1");
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_TRUE(IniWrite(path_, "XML", "Sequence", "2"));
    EXPECT_EQ(Get(), "[XML]\nSequence=2\n");
    EXPECT_EQ(IniRead(path_, "XML", "Sequence", "1"), "2");
}

TEST_F(IniStore, WriteReplacesTheFirstKeyAndKeepsEveryOtherLine)
{
    Put(kHandWritten);
    ASSERT_TRUE(IniWrite(path_, "xml", "SEQUENCE", "42"));
    std::string expected = kHandWritten;
    expected.replace(expected.find("Sequence=41"), 11, "Sequence=42");  // the file's spelling stays
    EXPECT_EQ(Get(), expected);
    EXPECT_EQ(IniRead(path_, "XML", "Sequence", ""), "42");
}

TEST_F(IniStore, NewKeyGoesAtTheEndOfItsSectionBeforeTheBlankLines)
{
    Put("[XML]\nGame=a.xml\n\n\n[Window]\nOptions=1,2,3,4\n");
    ASSERT_TRUE(IniWrite(path_, "XML", "Alive", "/tmp/alive.txt"));
    EXPECT_EQ(Get(), "[XML]\nGame=a.xml\nAlive=/tmp/alive.txt\n\n\n[Window]\nOptions=1,2,3,4\n");
    ASSERT_TRUE(IniWrite(path_, "Window", "Report", "5,6,7,8"));
    EXPECT_EQ(Get(), "[XML]\nGame=a.xml\nAlive=/tmp/alive.txt\n\n\n[Window]\nOptions=1,2,3,4\nReport=5,6,7,8\n");
}

TEST_F(IniStore, NewSectionIsAppendedInTheFileLineEnds)
{
    Put("[XML]\r\nGame=a.xml");  // last line without an end
    ASSERT_TRUE(IniWrite(path_, "Colors", "ColorPageback", "0x00e1ffff"));
    EXPECT_EQ(Get(), "[XML]\r\nGame=a.xml\r\n\r\n[Colors]\r\nColorPageback=0x00e1ffff\r\n");
    Put("[XML]");
    ASSERT_TRUE(IniWrite(path_, "XML", "Game", "b"));
    EXPECT_EQ(Get(), "[XML]\nGame=b\n");
}

TEST_F(IniStore, NamesWithBlanksFindTheirSectionAgain)
{
    ASSERT_TRUE(IniWrite(path_, " XML ", " Game ", "a"));
    ASSERT_TRUE(IniWrite(path_, " XML ", " Game ", "b"));
    EXPECT_EQ(Get(), "[XML]\nGame=b\n");
}

TEST_F(IniStore, ByteOrderMarkBeforeTheFirstSection)
{
    Put("\xEF\xBB\xBF[XML]\nGame=a\n");
    EXPECT_EQ(IniRead(path_, "XML", "Game", "d"), "a");
    ASSERT_TRUE(IniWrite(path_, "XML", "Game", "b"));
    EXPECT_EQ(Get(), "\xEF\xBB\xBF[XML]\nGame=b\n");
}

TEST_F(IniStore, EmptyValueIsStoredAndReadBackEmpty)
{
    ASSERT_TRUE(IniWrite(path_, "XML", "Game", "old.xml"));
    ASSERT_TRUE(IniWrite(path_, "XML", "Game", ""));
    EXPECT_EQ(IniRead(path_, "XML", "Game", "default"), "");
    EXPECT_EQ(Get(), "[XML]\nGame=\n");
}

TEST_F(IniStore, LongValuesAndHighBytesRoundTrip)
{
    std::string value(5000, 'x');
    value += "\xBD\xE9 end";
    ASSERT_TRUE(IniWrite(path_, "XML", "Game", value));
    EXPECT_EQ(IniRead(path_, "XML", "Game", ""), value);
}

TEST_F(IniStore, ManyWritesLeaveOnlyTheSettingsFile)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(IniWrite(path_, "XML", "Sequence", std::to_string(i)));
    EXPECT_EQ(IniRead(path_, "XML", "Sequence", ""), "49");
    EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});
}

TEST_F(IniStore, TextThatWouldBreakTheLinesIsNotStored)
{
    Put("[XML]\nGame=a\n");
    EXPECT_FALSE(IniWrite(path_, "XML", "Game", "b\n[Window]\nOptions=0,0,0,0"));
    EXPECT_FALSE(IniWrite(path_, "XML", "Game", "b\rc"));
    EXPECT_FALSE(IniWrite(path_, "XML", "Game", std::string_view("b\0c", 3)));
    EXPECT_FALSE(IniWrite(path_, "XML\n", "Game", "b"));
    EXPECT_FALSE(IniWrite(path_, "XML", "Ga=me", "b"));
    EXPECT_FALSE(IniWrite(path_, "XML", "  ", "b"));
    EXPECT_EQ(Get(), "[XML]\nGame=a\n");
}

TEST_F(IniStore, PermissionsAndLinksSurviveTheReplacement)
{
    Put("[XML]\nGame=a\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::path link = dir_ / "link.ini";
    fs::create_symlink(path_, link);
    ASSERT_TRUE(IniWrite(link.string(), "XML", "Game", "b"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(), "[XML]\nGame=b\n");
    EXPECT_EQ(fs::status(path_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Runs the write in a child process as an unprivileged user (root ignores
// folder permissions), so the folder that the test owns is read-only to it.
TEST_F(IniStore, WriteInAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    Put("[XML]\nGame=a\n");
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
            std::_Exit(IniWrite(path_, "XML", "Game", "b") ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Get(), "[XML]\nGame=a\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});
}

// A settings file the user made read-only, and one that belongs to another
// user, in folders where a new file could be made: neither is replaced,
// and what they hold is still read.
TEST_F(IniStore, AFileTheUserMayNotWriteIsLeftAsItIs)
{
    const std::string content = "[XML]\nGame=a\n";
    Put(content);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path_, readOnly);
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    fs::path link = dir_ / "link.ini";
    fs::create_symlink(path_, link);
    for (const std::string& path : {path_, link.string()}) {
        EXPECT_FALSE(IniWrite(path, "XML", "Game", "b")) << path;
        EXPECT_FALSE(IniWrite(path, "Window", "Options", "1,2,3,4")) << path;
        EXPECT_EQ(IniRead(path, "XML", "Game", "d"), "a") << path;
    }
    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Get(), content);
    EXPECT_EQ(fs::status(path_).permissions(), readOnly);
    fs::remove(link);
    EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});

    // Another's file, writable by its owner only, in a folder open to all.
    if (::getuid() != 0) GTEST_SKIP() << "another user's file needs root to set up";
    fs::permissions(path_, readOnly | fs::perms::owner_write);
    fs::permissions(dir_, fs::perms::all);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
            std::_Exit(IniWrite(path_, "XML", "Game", "b") ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Get(), content);
    EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});
}

// A disk that fills up in the middle of the write: the file-size limit makes
// the write of the temporary file fail part-way, as a full disk does.
TEST_F(IniStore, WriteThatRunsOutOfSpaceKeepsTheOldFile)
{
    Put("[XML]\nGame=a\n");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 64;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
            std::_Exit(IniWrite(path_, "XML", "Game", std::string(500, 'z')) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Get(), "[XML]\nGame=a\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});
}

TEST_F(IniStore, UnreadableFileIsNeitherReadNorReplaced)
{
    fs::create_directory(path_);  // a folder where the file should be
    EXPECT_EQ(IniRead(path_, "XML", "Game", "d"), "d");
    EXPECT_FALSE(IniWrite(path_, "XML", "Game", "b"));
    EXPECT_TRUE(fs::is_directory(path_));
}

}  // namespace
