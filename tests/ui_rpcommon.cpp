/*
 * Tests the settings store and the window-place helpers against a real file. The Settings fixture
 * points the global settingsFile at a new file in a folder of its own, so each test starts with no
 * file. Put and Get write and read that file as raw bytes. Read fills its buffer with '#' before
 * calling ReadSetting, so a missing terminator or a stray byte would show up. WindowPositions adds
 * a shown top-level widget whose place the tests set, save and restore.
 */
#include "platform/rpcommon.h"

#include "platform/inistore.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The process id and a random number keep folders from parallel runs and earlier runs
        // apart.
        dir_ = fs::temp_directory_path() / ("fenwold-settings-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
        settingsFile = (dir_ / "varuz.ini").string();
    }
    void TearDown() override
    {
        // Cleared before the folder is removed, so no later code writes into a folder that no
        // longer exists.
        settingsFile.clear();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Put(const std::string& content) const { std::ofstream(settingsFile, std::ios::binary) << content; }
    std::string Get() const
    {
        std::ifstream in(settingsFile, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Read(const char* section, const char* key, const char* def)
    {
        char buffer[kSettingSize];
        // Any byte ReadSetting does not write stays '#', so an unterminated result would read on
        // into the '#' bytes.
        std::memset(buffer, '#', sizeof buffer);
        ReadSetting(section, key, def, buffer);
        return buffer;
    }

    fs::path dir_;
};

TEST_F(Settings, WithoutAFileEveryKeyGivesItsDefaultAndTheFirstWriteMakesTheFile)
{
    struct Row {
        const char *section, *key, *def;
    } rows[] = {
        {"XML", "Sequence", "1"},
        {"XML", "Alive", ""},
        {"XML", "Game", ""},
        {"XML", "Season-V", ""},
        {"Window", "Options", ""},
        {"Report", "SaveDir", "/home/u"},
        {"Colors", "ColorVtext", ""},
        {"Controls", "Copy", "1"},
        {"Controls", "Resize", "0"},
    };
    // Reading from a missing file returns the caller's default and must not create the file.
    for (const Row& r : rows) EXPECT_EQ(Read(r.section, r.key, r.def), r.def) << r.key;
    EXPECT_FALSE(fs::exists(settingsFile));

    WriteSetting("XML", "Sequence", "2");
    // The first write creates the section header and uses LF line endings.
    EXPECT_EQ(Get(), "[XML]\nSequence=2\n");
    EXPECT_EQ(Read("XML", "Sequence", "1"), "2");
    EXPECT_EQ(Read("XML", "Game", "none"), "none");
}

TEST_F(Settings, ValuesAreCutTo132CharactersAndTerminated)
{
    std::string longValue;
    // 200 bytes of repeating letters, well past the 132-byte cut.
    for (int i = 0; i < 200; ++i) longValue += static_cast<char>('a' + i % 26);
    WriteSetting("XML", "Game", longValue.c_str());
    EXPECT_EQ(Get(), "[XML]\nGame=" + longValue + "\n");  // stored whole, cut only when read

    // The buffer is 16 bytes larger than kSettingSize. The loop below checks that ReadSetting
    // writes no byte at index kSettingSize or after it.
    char buffer[kSettingSize + 16];
    std::memset(buffer, '#', sizeof buffer);
    ReadSetting("XML", "Game", "", buffer);
    EXPECT_EQ(std::string(buffer), longValue.substr(0, 132));
    for (size_t i = kSettingSize; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;

    std::string longDefault(300, 'd');
    // A default longer than the limit is cut the same way: 300 'd' read back as 132.
    EXPECT_EQ(Read("XML", "Missing", longDefault.c_str()), std::string(132, 'd'));
}

// Names with accented letters and other characters of several bytes: the
// cut falls after the 132nd character, whatever their lengths, and a value
// that fits comes back whole.
TEST_F(Settings, ValuesAreCutByCharactersNeverInsideOne)
{
    // Each case repeats one character, then adds a tail.
    struct Case {
        std::string unit;  // one character
        size_t count;  // how often it is repeated
        std::string tail;  // after the repetitions
    } cases[] = {
        {"\xC3\xA9", 200, ""},  // é: two bytes
        {"\xE2\x82\xAC", 200, ""},  // €: three
        {"\xF0\x9D\x84\x9E", 200, ""},  // a musical clef: four
        {"a", 131, "\xC3\xA9\xC3\xA9"},  // the 132nd character straddles byte 132
        {"\xC3\xA9", 66, "b"},  // 132 bytes, 67 characters: whole
        {"\xC3\xA9", 132, ""},  // exactly 132 characters: whole
    };
    for (const Case& c : cases) {
        std::string value;
        for (size_t i = 0; i < c.count; ++i) value += c.unit;
        value += c.tail;
        WriteSetting("XML", "Game", value.c_str());
        const QString stored = QString::fromUtf8(value);
        const QString read = QString::fromUtf8(Read("XML", "Game", ""));
        // Compared as UTF-32 code points, so "first 132 characters" is checked whatever each
        // character's byte length is.
        EXPECT_EQ(read.toStdU32String(), stored.toStdU32String().substr(0, 132)) << value;
        // A replacement character would show that the cut split a multi-byte sequence.
        EXPECT_FALSE(read.contains(QChar::ReplacementCharacter)) << value;
    }
    // Bytes that are no UTF-8 (an older file in Windows-1252) count one each.
    WriteSetting("XML", "Game", std::string(200, '\xE9').c_str());
    // 0xE9 alone is not valid UTF-8, so each byte counts as one character and 132 bytes remain.
    EXPECT_EQ(Read("XML", "Game", ""), std::string(132, '\xE9'));
}

TEST_F(Settings, EmptyValueReadsBackEmptyNotTheDefault)
{
    WriteSetting("XML", "Game", "c.xml");
    WriteSetting("XML", "Game", "");
    // A stored empty value is a real value, so the default is not used.
    EXPECT_EQ(Read("XML", "Game", "default.xml"), "");
}

TEST_F(Settings, AValueWrittenIsSeenByTheNextRead)
{
    Put("[XML]\r\nGame=a.xml\r\n[Controls]\r\nCopy=0\r\n");
    // Section and key match without regard to case. The existing [XML] Game entry is rewritten and
    // no new section is added.
    WriteSetting("xml", "game", "b.xml");
    EXPECT_EQ(Read("XML", "Game", ""), "b.xml");
    EXPECT_EQ(Read("Controls", "Copy", "1"), "0");
    // The file keeps its CR LF endings and the order of its entries; only the value changes.
    EXPECT_EQ(Get(), "[XML]\r\nGame=b.xml\r\n[Controls]\r\nCopy=0\r\n");
}

// The launcher's work-file number: the value as ReadSetting gives it goes
// to the change and back to the caller, and what the change makes of it is
// stored.
TEST_F(Settings, UpdateSettingStoresWhatTheChangeMakesOfTheValueRead)
{
    // 200 characters: the read value is cut to 132, but the changed value is stored whole.
    const std::string longValue = "7" + std::string(199, '9');
    struct Case {
        const char* stored;  // nullptr: no key
        std::string read;
        std::string after;
    } cases[] = {
        {nullptr, "1", "2"},
        {"41", "41", "42"},
        {" 8 ", "8", "9"},
        {"abc", "abc", "1"},
        {longValue.c_str(), longValue.substr(0, 132), "7" + std::string(131, '9') + "+1"},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so the row with no key really has none.
        fs::remove(settingsFile);
        if (c.stored) WriteSetting("XML", "Sequence", c.stored);
        std::string given;
        const std::string read = UpdateSetting("XML", "Sequence", "1", [&given](const std::string& v) {
            given = v;
            // Long values get "+1" appended as text, which shows that the stored value is the
            // change's result, uncut.
            return v.size() > 20 ? v + "+1" : std::to_string(SettingInt(v.c_str()) + 1);
        });
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(given, c.read);
        // IniRead reads the stored string directly, without the 132-character cut, so the
        // 134-character result is checked whole.
        EXPECT_EQ(IniRead(settingsFile, "XML", "Sequence", ""), c.after);
    }
}

// Leading blanks and one sign are skipped and reading stops at the first non-digit. Out-of-range
// numbers give INT_MAX or INT_MIN.
TEST(SettingIntTest, ReadsTheIntegerPartLikeAtoi)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"41", 41},
        {"  7", 7},
        {"\t-1", -1},
        {"+3", 3},
        {"2abc", 2},
        {"10", 10},
        {"", 0},
        {"abc", 0},
        {"*", 0},
        {"- 1", 0},
        {"0x1F", 0},
        {"00", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingInt(c.text), c.value) << '"' << c.text << '"';
}

// Windows on the offscreen platform: a top-level window whose place the
// tests set and read back.
class WindowPositions : public Settings {
protected:
    void SetUp() override
    {
        Settings::SetUp();
        // A zero minimum size lets any restored size take effect.
        window_.setMinimumSize(0, 0);
        // This starting place, x 266, y 187 with a size of 870 by 640, is what the no-change cases
        // expect.
        window_.move(266, 187);
        window_.resize(870, 640);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    // Ordered as the setting stores it: top, left, width, height.
    static std::tuple<int, int, int, int> Place(const QWidget& w) { return {w.y(), w.x(), w.width(), w.height()}; }

    QWidget window_;
};

TEST_F(WindowPositions, RestoreAppliesTopLeftWidthHeight)
{
    WriteSetting("Window", "Report", "120,40,700,500");
    RestoreWindowPosition(&window_, "Report");
    EXPECT_EQ(Place(window_), std::make_tuple(120, 40, 700, 500));
}

TEST_F(WindowPositions, BlankOrMissingValueRestoresNothing)
{
    RestoreWindowPosition(&window_, "Options");
    // A missing key leaves the window where it was.
    EXPECT_EQ(Place(window_), std::make_tuple(187, 266, 870, 640));
    // A value of blanks only also changes nothing.
    WriteSetting("Window", "Options", "   ");
    RestoreWindowPosition(&window_, "Options");
    EXPECT_EQ(Place(window_), std::make_tuple(187, 266, 870, 640));
}

// The numbers are scanned as "%d,%d,%d,%d" is: blanks before a number are
// skipped, a comma must follow its number at once, and the numbers after the
// first misfit are 0. A control inside a window can take any size, 0 too.
TEST_F(WindowPositions, PartialValuesSetTheRestToZero)
{
    // A child control, so sizes of 0 apply unchanged.
    QWidget control(&window_);
    control.setGeometry(5, 6, 50, 60);
    struct Case {
        const char* value;
        std::tuple<int, int, int, int> place;
    } cases[] = {
        {"10,20", {10, 20, 0, 0}},
        {" 10, 20 ,30,40", {10, 20, 0, 0}},
        {"1,2,3,4,5", {1, 2, 3, 4}},
        {"-5,+7,300,200px", {-5, 7, 300, 200}},
        {"abc", {0, 0, 0, 0}},
        {"8;9", {8, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The geometry is reset so each case starts from the same place.
        control.setGeometry(5, 6, 50, 60);
        WriteSetting("Window", "Options", c.value);
        RestoreWindowPosition(&control, "Options");
        EXPECT_EQ(Place(control), c.place) << c.value;
    }
}

TEST_F(WindowPositions, SaveStoresTopLeftWidthHeightOfANormalWindow)
{
    window_.move(40, 120);
    window_.resize(700, 500);
    SaveWindowPosition(&window_, "Options");
    // Stored as "120,40,700,500": y 120 first, then x 40, width and height.
    EXPECT_EQ(Read("Window", "Options", ""), "120,40,700,500");

    // And what is saved is what a later restore applies.
    window_.move(300, 300);
    window_.resize(200, 100);
    RestoreWindowPosition(&window_, "Options");
    // Restoring the saved string brings back exactly the place that was saved.
    EXPECT_EQ(Place(window_), std::make_tuple(120, 40, 700, 500));
}

TEST_F(WindowPositions, MaximisedOrMinimisedWindowIsNotSaved)
{
    WriteSetting("Window", "Options", "1,2,3,4");
    window_.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isMaximized(); }, 10000));
    SaveWindowPosition(&window_, "Options");
    // A maximised window leaves the stored value as it was.
    EXPECT_EQ(Read("Window", "Options", ""), "1,2,3,4");

    window_.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isMinimized(); }, 10000));
    SaveWindowPosition(&window_, "Options");
    EXPECT_EQ(Read("Window", "Options", ""), "1,2,3,4");

    window_.showNormal();
    // Waits until the window is neither minimised nor maximised before saving, because state
    // changes complete asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.isMinimized() && !window_.isMaximized(); }, 10000));
    window_.move(50, 60);
    window_.resize(400, 300);
    SaveWindowPosition(&window_, "Options");
    // Back in the normal state, saving works again: x 50, y 60 is stored as "60,50,400,300".
    EXPECT_EQ(Read("Window", "Options", ""), "60,50,400,300");
}

}  // namespace
