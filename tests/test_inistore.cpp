#include "platform/inistore.h"

#include "support/inchild.h"
#include "support/lockholder.h"

#include <valgrind/valgrind.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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
    // The settings' lock stays by design, and is left out when it is what it
    // should be: a regular file of the user's, that only they may open.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            struct stat st {};
            const bool isLock = name.ends_with(kIniLockSuffix) && ::lstat(e.path().c_str(), &st) == 0 &&
                S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 && st.st_uid == ::geteuid();
            if (!isLock) names.push_back(name);
        }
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
// folder permissions), so the folder that the test owns is read-only to it;
// the file itself it may write.
TEST_F(IniStore, WriteInAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    Put("[XML]\nGame=a\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(InChild([&] {
                  if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "setuid";
                  return IniWrite(path_, "XML", "Game", "b") ? "stored" : "refused";
              }),
              "refused");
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
    EXPECT_EQ(InChild([&] {
                  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return "setuid";
                  return IniWrite(path_, "XML", "Game", "b") ? "stored" : "refused";
              }),
              "refused");
    EXPECT_EQ(Get(), content);
    EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});
}

// A disk that fills up in the middle of the write: the file-size limit makes
// the write of the temporary file fail part-way, as a full disk does.
TEST_F(IniStore, WriteThatRunsOutOfSpaceKeepsTheOldFile)
{
    Put("[XML]\nGame=a\n");
    EXPECT_EQ(InChild([&] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  rlimit limit;
                  limit.rlim_cur = limit.rlim_max = 64;
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit";
                  return IniWrite(path_, "XML", "Game", std::string(500, 'z')) ? "stored" : "refused";
              }),
              "refused");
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

// Settings files that are no regular file, or far larger than any the
// program writes: every read gives the default at once (a pipe that nobody
// writes would otherwise hold the program at its start), and no write
// touches them.
TEST_F(IniStore, ASettingsFileThatIsNoRegularFileGivesTheDefaultsAndIsKept)
{
    fs::create_directory(dir_ / "other");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        fs::file_type type;
    };
    std::vector<Case> cases = {
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, fs::file_type::fifo},
        {"link to a pipe",
         [this](const std::string& p) {
             ASSERT_EQ(::mkfifo((dir_ / "other/pipe").c_str(), 0644), 0);
             fs::create_symlink("other/pipe", p);
         },
         fs::file_type::fifo},
        {"too large",
         [](const std::string& p) {
             std::ofstream out(p, std::ios::binary);
             out << "[XML]\nGame=a\n;" << std::string(16 << 20, ' ') << "\n";
         },
         fs::file_type::regular},
    };
    if (::getuid() == 0) {
        cases.push_back({"link to a device",
                         [this](const std::string& p) {
                             ASSERT_EQ(::mknod((dir_ / "other/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
                             fs::create_symlink("other/null", p);
                         },
                         fs::file_type::character});
    }
    for (const Case& c : cases) {
        fs::remove(path_);
        for (const auto& e : fs::directory_iterator(dir_ / "other")) fs::remove(e.path());
        c.make(path_);
        const auto sizeBefore = fs::status(path_).type() == fs::file_type::regular ? fs::file_size(path_) : 0;
        auto read = InChild([&] { return IniRead(path_, "XML", "Game", "default"); });
        ASSERT_TRUE(read) << c.name << ": the read did not return";
        EXPECT_EQ(*read, "default") << c.name;
        auto written = InChild([&] { return std::string(IniWrite(path_, "XML", "Sequence", "2") ? "stored" : "refused"); });
        ASSERT_TRUE(written) << c.name << ": the write did not return";
        EXPECT_EQ(*written, "refused") << c.name;
        EXPECT_EQ(fs::status(path_).type(), c.type) << c.name;
        if (c.type == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(path_), sizeBefore);
        }
        EXPECT_EQ(Files(), (std::vector<std::string>{"other", "varuz.ini"})) << c.name;
    }
    if (::getuid() != 0) GTEST_SKIP() << "a device node (mknod) needs root: its case did not run";
}

// A settings file that is a link to a file not there yet: the file is made
// through the link where its folder is; otherwise nothing is stored, and
// the link stays as it was.
TEST_F(IniStore, ADanglingLinkStaysALink)
{
    ASSERT_FALSE(fs::exists("/nonexistent-dir"));
    fs::create_directory(dir_ / "real");
    struct Case {
        std::string target;
        bool stored;
    } cases[] = {
        {"real/varuz.ini", true},
        {(dir_ / "real/abs.ini").string(), true},
        {"missing/varuz.ini", false},
        {"/nonexistent-dir/x.ini", false},
    };
    for (const Case& c : cases) {
        fs::remove(path_);
        fs::create_symlink(c.target, path_);
        EXPECT_EQ(IniRead(path_, "XML", "Sequence", "1"), "1") << c.target;
        EXPECT_EQ(IniWrite(path_, "XML", "Sequence", "2"), c.stored) << c.target;
        EXPECT_TRUE(fs::is_symlink(path_)) << c.target;
        EXPECT_EQ(fs::read_symlink(path_), c.target);
        EXPECT_EQ(IniRead(path_, "XML", "Sequence", "1"), c.stored ? "2" : "1") << c.target;
        if (c.stored) {
            EXPECT_EQ(Get(), "[XML]\nSequence=2\n") << c.target;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_EQ(Files(), (std::vector<std::string>{"real", "varuz.ini"}));
}

// A text as a file saved in UTF-16 with its byte-order mark.
std::string Utf16File(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

// A file saved as UTF-16 is read in its own encoding and written back in it:
// a changed key, a new key and a new section, every other byte as it was.
TEST_F(IniStore, AUtf16FileIsReadAndWrittenInItsOwnEncoding)
{
    const std::u16string text =
        u"; Einstellungen\r\n[XML]\r\nGame=C:\\Spiele\\\u00e9t\u00e9 \U0001D11E.xml\r\nSequence=41\r\n\r\n"
        u"[Window]\r\nOptions=1,2,3,4\r\n";
    for (bool bigEndian : {false, true}) {
        std::u16string expected = text;
        Put(Utf16File(expected, bigEndian));
        EXPECT_EQ(IniRead(path_, "XML", "Game", ""), "C:\\Spiele\\\xC3\xA9t\xC3\xA9 \xF0\x9D\x84\x9E.xml") << bigEndian;
        EXPECT_EQ(IniRead(path_, "Window", "Options", ""), "1,2,3,4");

        ASSERT_TRUE(IniWrite(path_, "XML", "Sequence", "42"));
        expected.replace(expected.find(u"41"), 2, u"42");
        EXPECT_EQ(Get(), Utf16File(expected, bigEndian)) << bigEndian;

        ASSERT_TRUE(IniWrite(path_, "XML", "Alive", "/tmp/\xE2\x82\xAC.txt"));
        expected.insert(expected.find(u"\r\n\r\n[Window]") + 2, u"Alive=/tmp/\u20ac.txt\r\n");
        EXPECT_EQ(Get(), Utf16File(expected, bigEndian)) << bigEndian;

        ASSERT_TRUE(IniWrite(path_, "Colors", "ColorVtext", "0x00800000"));
        expected += u"\r\n[Colors]\r\nColorVtext=0x00800000\r\n";
        EXPECT_EQ(Get(), Utf16File(expected, bigEndian)) << bigEndian;
        EXPECT_EQ(IniRead(path_, "XML", "Alive", ""), "/tmp/\xE2\x82\xAC.txt");

        // Bytes that are no UTF-8 have no place in it.
        EXPECT_FALSE(IniWrite(path_, "XML", "Game", "\xE9t\xE9.xml"));
        EXPECT_EQ(Get(), Utf16File(expected, bigEndian)) << bigEndian;
        EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});
    }
}

// A file that begins like UTF-16 and does not decode as it: no value is
// taken from it and nothing is written to it, so no encodings are mixed.
TEST_F(IniStore, AFileThatIsNoUtf16IsLeftUntouched)
{
    const std::string le = Utf16File(u"[XML]\nGame=a\n", false), be = Utf16File(u"[XML]\nGame=a\n", true);
    const std::string cases[] = {
        le + "x",  // an odd number of bytes
        le + std::string("\x00\xD8", 2) + "a" + std::string(1, '\0'),  // a high surrogate alone
        le + std::string("\x00\xDC", 2),  // a low one alone
        be + "\xD8\x00",  // a high surrogate at the end
        le + std::string(2, '\0') + "b" + std::string(1, '\0'),  // a NUL
        std::string("\xFF\xFE\0\0[\0\0\0]\0\0\0", 12),  // UTF-32
    };
    for (const std::string& raw : cases) {
        Put(raw);
        EXPECT_EQ(IniRead(path_, "XML", "Game", "d"), "d");
        EXPECT_FALSE(IniWrite(path_, "XML", "Sequence", "2"));
        EXPECT_EQ(Get(), raw);
    }
}

// Processes that each wait on a pipe until all are started, then run work;
// returns what each wrote, one line each.
std::vector<std::string> RunAtOnce(int processes, const std::function<std::string()>& work)
{
    int start[2], results[2];
    if (::pipe(start) != 0 || ::pipe(results) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char c;
            (void)::read(start[0], &c, 1);
            const std::string line = work() + "\n";
            const bool written = ::write(results[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
            ::_exit(written ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);  // every child's read returns now
    ::close(results[1]);
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(n));
    ::close(results[0]);
    std::vector<std::string> lines;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Increment(const std::string& value)
{
    return std::to_string(std::stoi(value) + 1);
}

// Processes that update the same file at the same moment: no update is
// lost, and no two take the same number.
TEST_F(IniStore, UpdatesAtTheSameMomentAllLand)
{
    const int processes = RUNNING_ON_VALGRIND ? 3 : 8, each = RUNNING_ON_VALGRIND ? 5 : 25;
    Put("[XML]\nGame=a\n");
    auto lines = RunAtOnce(processes, [&] {
        for (int i = 0; i < each; ++i) {
            bool stored = false;
            IniUpdate(path_, "Window", "Count", "0", Increment, &stored);
            if (!stored) return std::string("not stored");
        }
        return std::string("done");
    });
    EXPECT_EQ(lines, std::vector<std::string>(processes, "done"));
    EXPECT_EQ(IniRead(path_, "Window", "Count", ""), std::to_string(processes * each));
    EXPECT_EQ(IniRead(path_, "XML", "Game", ""), "a");
    EXPECT_EQ(Files(), std::vector<std::string>{"varuz.ini"});
}

TEST_F(IniStore, ProgramsStartedAtOnceTakeDistinctNumbers)
{
    const int rounds = RUNNING_ON_VALGRIND ? 1 : 5, processes = RUNNING_ON_VALGRIND ? 4 : 16;
    for (int round = 0; round < rounds; ++round) {
        fs::remove(path_);
        auto taken = RunAtOnce(processes, [&] { return IniUpdate(path_, "XML", "Sequence", "1", Increment); });
        std::set<int> numbers;
        for (const std::string& n : taken) numbers.insert(std::stoi(n));
        EXPECT_EQ(numbers.size(), static_cast<size_t>(processes)) << "round " << round;
        EXPECT_EQ(taken.size(), static_cast<size_t>(processes));
        EXPECT_EQ(IniRead(path_, "XML", "Sequence", ""), std::to_string(processes + 1));
    }
}

// The voluntary switches of this process while work runs: each pause of a
// wait for the lock is one, a spin is none, and the update's own writes
// take a few.
long SwitchesDuring(const std::function<void()>& work)
{
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    work();
    ::getrusage(RUSAGE_SELF, &after);
    return after.ru_nvcsw - before.ru_nvcsw;
}

// How an update's wait for the lock went, counted in the pauses it made.
// An update that does not wait makes some ten switches of its own (it
// flushes the file and the folder to the disk); one that waits two seconds,
// a hundred more.
std::string Pace(long switches)
{
    if (switches < 25) return "at once";
    if (switches <= 400) return "waited";
    return "polled " + std::to_string(switches) + " times";
}

// Two updates one after the other in a child process, each as "<value read>
// <stored|not stored> <locked|unlocked> <pace>".
std::string TwoUpdatesInAChild(const std::string& path)
{
    auto result = InChild([&] {
        std::string said;
        for (int i = 0; i < 2; ++i) {
            bool stored = false, locked = false;
            std::string value;
            const long switches = SwitchesDuring([&] {
                value = IniUpdate(path, "XML", "Sequence", "1", Increment, &stored, &locked);
            });
            said += (i ? ", " : "") + value + (stored ? " stored" : " not stored") + (locked ? " locked " : " unlocked ") +
                Pace(switches);
        }
        return said;
    });
    return result ? *result : "did not return";
}

// Whoever holds what, and whatever stands at the lock's name, an update
// finishes and stores its value. A lock that the user's own process keeps
// (one stopped in the middle of a save) is waited for a bounded time, with
// pauses between the tries, then done without; after that the next update
// only tries. Nobody else can hold the lock: another user's locks on the
// folder or the settings file hold nothing up, and a lock file of theirs,
// or one that is a link or a FIFO, is not used and is left as it is.
TEST_F(IniStore, AnUpdateNeverWaitsForGoodForItsLock)
{
    const std::string lock = path_ + kIniLockSuffix;
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<std::unique_ptr<LockHolder>()> setUp;  // returns who holds a lock, if anyone
        const char* updates;
        fs::file_type lockType;  // what stands at the lock's name afterwards
        uid_t lockOwner;
    };
    const Case cases[] = {
        {"nothing held", false, [] { return nullptr; }, "7 stored locked at once, 8 stored locked at once",
         fs::file_type::regular, ::geteuid()},
        {"folder and settings locked by another user", true,
         [&] {
             auto holder = LockedByAnotherUser(dir_.string(), path_);
             EXPECT_EQ(holder->Said(), "held");
             return holder;
         },
         "7 stored locked at once, 8 stored locked at once", fs::file_type::regular, ::geteuid()},
        {"lock file made and held by another user", true,
         [&] {
             fs::permissions(dir_, fs::perms::all);
             auto holder = std::make_unique<LockHolder>([&] {
                 if (::setgid(65534) != 0 || ::setuid(65534) != 0) return "setuid";
                 const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
                 return fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? "held" : "refused";
             });
             EXPECT_EQ(holder->Said(), "held");
             return holder;
         },
         "7 stored unlocked at once, 8 stored unlocked at once", fs::file_type::regular, 65534},
        {"lock a link to a file of the user's", false,
         [&] {
             std::ofstream(dir_ / "target") << "";
             fs::create_symlink("target", lock);
             return nullptr;
         },
         "7 stored unlocked at once, 8 stored unlocked at once", fs::file_type::symlink, ::geteuid()},
        {"lock a FIFO", false,
         [&] {
             EXPECT_EQ(::mkfifo(lock.c_str(), 0600), 0);
             return nullptr;
         },
         "7 stored unlocked at once, 8 stored unlocked at once", fs::file_type::fifo, ::geteuid()},
        {"lock held by a stopped update", false, [&] { return StoppedInAnUpdate(path_); },
         "7 stored unlocked waited, 8 stored unlocked at once", fs::file_type::regular, ::geteuid()},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0) {
            ++skipped;
            continue;
        }
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        Put("[XML]\nSequence=7\n");
        const std::unique_ptr<LockHolder> holder = c.setUp();
        EXPECT_EQ(TwoUpdatesInAChild(path_), c.updates);
        if (holder) {
            EXPECT_TRUE(holder->Holding());  // the updates did not wait for it to let go
        }
        EXPECT_EQ(IniRead(path_, "XML", "Sequence", ""), "9");
        struct stat st {};
        ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(fs::symlink_status(lock).type(), c.lockType);
        EXPECT_EQ(st.st_uid, c.lockOwner);
        if (c.lockType == fs::file_type::regular) {
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
    if (skipped) GTEST_SKIP() << "another user's locks need root (setuid): " << skipped << " cases did not run";
}

// Where the settings can be written and their lock is had, the work file is
// named by the value read, as it always was, and is not made. Where the
// next number cannot be stored, another run may read the same value: the
// run makes the first free file from the number read on.
TEST_F(IniStore, ANumberedFileIsTheRunsOwn)
{
    struct Case {
        const char* stored;  // nullptr: no settings file
        bool readOnly;
        std::vector<std::string> existing;  // files already in the folder
        const char* name;  // of the run's file
        bool made;
        const char* next;  // stored afterwards
    } cases[] = {
        {nullptr, false, {}, "1.xml", false, "2"},
        {"41", false, {}, "41.xml", false, "42"},
        {"abc", false, {}, "abc.xml", false, "1"},
        {"-3", false, {}, "-3.xml", false, "-2"},
        {"2147483647", false, {}, "2147483647.xml", false, "2147483648"},
        {"7", false, {"7.xml"}, "7.xml", false, "8"},  // left by a run that was killed: used again
        {"7", true, {}, "7.xml", true, "7"},
        {"7", true, {"7.xml", "8.xml", "10.xml"}, "9.xml", true, "7"},
        {"abc", true, {}, "0.xml", true, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        SCOPED_TRACE(c.readOnly ? "read-only" : "writable");
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        if (c.stored) Put(std::string("[XML]\nSequence=") + c.stored + "\n");
        if (c.readOnly) fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        for (const std::string& name : c.existing) std::ofstream(dir_ / name) << "another run's";
        const TakenNumber taken = TakeNumberedFile(path_, "XML", "Sequence", "1", dir_.string(), ".xml");
        const std::string name = (taken.made ? std::to_string(*taken.made) : taken.value) + ".xml";
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(taken.made.has_value(), c.made);
        EXPECT_EQ(IniRead(path_, "XML", "Sequence", "(none)"), c.next);
        std::vector<std::string> expected = c.existing;
        expected.push_back("varuz.ini");
        if (c.made) {
            expected.push_back(c.name);
            EXPECT_EQ(fs::file_size(dir_ / c.name), 0u);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Files(), expected);
        for (const std::string& existing : c.existing) {
            std::ifstream in(dir_ / existing);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another run's") << existing;
        }
    }
}

// Runs started at once where the next number cannot be stored, or where
// another process holds a lock on the settings: each finishes while the
// other still holds its lock, and each has a file of its own, made at once
// where the value read may be another run's too.
TEST_F(IniStore, RunsStartedAtOnceTakeFilesOfTheirOwn)
{
    const int runs = RUNNING_ON_VALGRIND ? 3 : 6;
    auto numbers = [](int from, int count) {
        std::set<std::string> names;
        for (int n = from; n < from + count; ++n) names.insert(std::to_string(n) + ".xml made");
        return names;
    };
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<std::unique_ptr<LockHolder>()> setUp;
        std::set<std::string> taken;  // empty: any distinct ones but the one below
        const char* othersNumber;
    };
    const Case cases[] = {
        {"read-only settings file", false,
         [&] {
             Put("[XML]\nSequence=7\n");
             fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return nullptr;
         },
         numbers(7, runs), ""},
        {"settings file a link to /dev/null", false,
         [&] {
             fs::create_symlink("/dev/null", path_);
             return nullptr;
         },
         numbers(1, runs), ""},
        {"folder and settings locked by another user", true,
         [&] {
             Put("[XML]\nSequence=7\n");
             auto holder = LockedByAnotherUser(dir_.string(), path_);
             EXPECT_EQ(holder->Said(), "held");
             return holder;
         },
         [&] {
             std::set<std::string> named;
             for (int n = 7; n < 7 + runs; ++n) named.insert(std::to_string(n) + ".xml named");
             return named;
         }(),
         ""},
        // It read 7, and takes it when it goes on.
        {"lock held by a stopped update", false, [&] {
             Put("[XML]\nSequence=7\n");
             return StoppedInAnUpdate(path_);
         },
         {},
         "7"},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0) {
            ++skipped;
            continue;
        }
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        const std::unique_ptr<LockHolder> holder = c.setUp();
        const auto lines = RunAtOnce(runs, [&] {
            const TakenNumber taken = TakeNumberedFile(path_, "XML", "Sequence", "1", dir_.string(), ".xml");
            return (taken.made ? std::to_string(*taken.made) + ".xml made" : taken.value + ".xml named");
        });
        if (holder) {
            EXPECT_TRUE(holder->Holding());  // the runs did not wait for it to let go
        }
        const std::set<std::string> taken(lines.begin(), lines.end());
        EXPECT_EQ(lines.size(), static_cast<size_t>(runs));
        EXPECT_EQ(taken.size(), static_cast<size_t>(runs));
        if (!c.taken.empty()) {
            EXPECT_EQ(taken, c.taken);
        }
        for (const std::string& line : taken) {
            const std::string name = line.substr(0, line.find(' '));
            EXPECT_NE(name, std::string(c.othersNumber) + ".xml");
            if (line.ends_with(" made")) {
                EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << name;
            }
        }
    }
    if (skipped) GTEST_SKIP() << "another user's locks need root (setuid): its case did not run";
}

}  // namespace
