// The player statistics window: the statistics text of skaters and goalies
// with their season and career lines against checked-in expected files, the
// columns that the display switches add, the goalie figures, the plays
// listed per period, the refill after a reload, Copy and Print.
//
// FENWOLD_UPDATE_GOLDEN=1 rewrites the expected files from what the window
// shows; review the diff before committing it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/keplist.h"
#include "platform/application.h"
#include "support/readfile.h"
#include "support/startdir.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples";
const fs::path kPlayerData = fs::path(FENWOLD_TEST_DATA) / "player";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

QStringList Lines(const QPlainTextEdit* memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// What the window shows, one line per memo line, framed in bars so that
// leading and trailing blanks show in a diff.
std::string DumpWindow(const TformPlayer& w)
{
    std::string out;
    auto text = [&](const char* name, const QString& value) {
        out += std::string(name) + " |" + value.toStdString() + "|\n";
    };
    auto memo = [&](const QPlainTextEdit* m) {
        const QStringList lines = Lines(m);
        out += m->objectName().toStdString() + " (" + std::to_string(lines.size()) + " lines)\n";
        for (const QString& line : lines)
            out += "  |" + line.toStdString() + "|\n";
    };
    text("caption", w.windowTitle());
    text("lblGameStats", w.lblGameStats->text());
    memo(w.memoStats);
    text("lblPlays", w.lblPlays->text());
    memo(w.memoPlays);
    return out;
}

void ExpectGolden(const std::string& name, const std::string& actual)
{
    const fs::path path = kPlayerData / name;
    const char* update = std::getenv("FENWOLD_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(fs::exists(path)) << path << " is missing; run with FENWOLD_UPDATE_GOLDEN=1 to write it";
    EXPECT_EQ(ReadFile(path), actual) << name << " differs from what the window shows";
}

// Records the events that tell a window it is blocked by a modal one.
class BlockWatch : public QObject {
public:
    bool blocked = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowBlocked) blocked = true;
        if (e->type() == QEvent::WindowUnblocked) blocked = false;
        return false;
    }
};

class PlayerWindow : public ::testing::Test {
protected:
    TempStartDir dir;
    std::unique_ptr<TformViewer> viewer;
    std::unique_ptr<TformPlayer> player;

    void SetUp() override
    {
        if (!formLoadGame) formLoadGame = new TformLoadGame;
        if (!formLoadSeason) formLoadSeason = new TformLoadSeason;
        if (!formLoadCareer) formLoadCareer = new TformLoadCareer;
        // Each test starts as a fresh run: no season or career lines, no
        // display switches.
        for (int t = 0; t < 2; ++t) {
            KepListFree(SeasonLists[t]);
            KepListFree(CareerLists[t]);
        }
        gameRecord.showFlags = ShowFlags{};

        viewer = std::make_unique<TformViewer>();
        formViewer = viewer.get();
        viewer->timerMonitor.stop();
        player = std::make_unique<TformPlayer>();
        formPlayer = player.get();
    }

    void TearDown() override
    {
        TformPlayer::preparePrinter = nullptr;
        formPlayer = nullptr;
        player.reset();
        formViewer = nullptr;
        viewer.reset();
    }

    // Writes the game where the viewer watches it and reloads it as a
    // changed file is reloaded.
    void LoadGameText(const std::string& xml)
    {
        dir.Write("game.xml", xml);
        viewer->gameFile = "game.xml";
        viewer->ReloadGame();
        ASSERT_TRUE(formLoadGame->loaded);
    }

    void LoadSamples()
    {
        LoadGameText(ReadFile(kSamples / "lcgame.xml"));
        ASSERT_TRUE(formLoadSeason->LoadSeason(0, (kSamples / "vseas.xml").string()));
        ASSERT_TRUE(formLoadSeason->LoadSeason(1, (kSamples / "hseas.xml").string()));
        formLoadCareer->LoadCareer(0, (kSamples / "vcar.xml").string());
        formLoadCareer->LoadCareer(1, (kSamples / "hcar.xml").string());
    }

    QStringList StatsLines() const { return Lines(player->memoStats); }
    QStringList PlaysLines() const { return Lines(player->memoPlays); }
};

// ---- the statistics text

struct GoldenCase {
    const char* file;
    int team;
    const char* uni;
};

class PlayerGolden : public PlayerWindow, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(PlayerGolden, SampleGameWithSeasonAndCareer)
{
    LoadSamples();
    const GoldenCase& c = GetParam();
    player->ShowPlayer(c.team, c.uni);
    ExpectGolden(c.file, DumpWindow(*player));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, PlayerGolden,
    ::testing::Values(
        // a skater with a half-minute penalty and face-offs
        GoldenCase{"v04_skater.txt", 0, "4"},
        // the starting goalie: goalie rows for game, season and career
        GoldenCase{"v01_goalie.txt", 0, "1"},
        // the home goalie, who won
        GoldenCase{"h02_goalie.txt", 1, "2"},
        // written last name first in the season file
        GoldenCase{"v02_lastfirst.txt", 0, "2"}),
    [](const auto& info) { return std::string(info.param.file).substr(0, 3); });

struct ColumnCase {
    const char* name;
    ShowFlags flags;
    const char* heading;
    const char* game;
};

class PlayerColumns : public PlayerWindow, public ::testing::WithParamInterface<ColumnCase> {};

// Ellis Rudd (#4 of the visitors): no goals, 1 shot and 1 on goal, 1 ground
// ball, face-offs 3 won and 2 lost, one penalty of 30 seconds.
TEST_P(PlayerColumns, EachSwitchAddsItsColumns)
{
    LoadGameText(ReadFile(kSamples / "lcgame.xml"));
    gameRecord.showFlags = GetParam().flags;
    player->ShowPlayer(0, "4");
    const QStringList lines = StatsLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromUtf8(GetParam().heading));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], QString::fromUtf8(GetParam().game));
}

ShowFlags Only(int ShowFlags::*flag)
{
    ShowFlags f{};
    f.*flag = 1;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, PlayerColumns,
    ::testing::Values(
        ColumnCase{"none", ShowFlags{}, "       Goals Ast Pts Shots  GB ", "  Game     0   0   0     1   1 "},
        ColumnCase{"sog", Only(&ShowFlags::sog), "       Goals Ast Pts Shots SOG  GB ",
                   "  Game     0   0   0     1   1   1 "},
        // one switch for both the free-position and the draw-control column
        ColumnCase{"dcs", Only(&ShowFlags::dcs), "       Goals Ast Pts Shots  FPS   GB DC ",
                   "  Game     0   0   0     1  0-0    1  0 "},
        ColumnCase{"fpas", Only(&ShowFlags::fpas), "       Goals Ast Pts Shots  GB ",
                   "  Game     0   0   0     1   1 "},
        ColumnCase{"faceoffs", Only(&ShowFlags::faceoffs), "       Goals Ast Pts Shots  GB Faceoff ",
                   "  Game     0   0   0     1   1   3-2   "},
        ColumnCase{"turnovers", Only(&ShowFlags::turnovers), "       Goals Ast Pts Shots  GB  TO  CT ",
                   "  Game     0   0   0     1   1   0   0 "},
        ColumnCase{"fouls", Only(&ShowFlags::fouls), "       Goals Ast Pts Shots  GB Foul ",
                   "  Game     0   0   0     1   1    0 "},
        ColumnCase{"penalties", Only(&ShowFlags::penalties), "       Goals Ast Pts Shots  GB P-Min  ",
                   "  Game     0   0   0     1   1  1-0\xC2\xBD "},
        ColumnCase{"clears", Only(&ShowFlags::clears), "       Goals Ast Pts Shots  GB ",
                   "  Game     0   0   0     1   1 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerWindow, WholeMinutesOfPenaltiesShowNoHalfSign)
{
    // Ellis Rudd's season adds 1 penalty of 90 seconds to his 30 in this
    // game: 120 seconds, two whole minutes.
    LoadSamples();
    gameRecord.showFlags = Only(&ShowFlags::penalties);
    player->ShowPlayer(0, "4");
    const QStringList lines = StatsLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8(" 1-0\xC2\xBD "))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Season")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith("  2-2 ")) << lines[3].toStdString();
}

TEST_F(PlayerWindow, NinetySecondsShowTheHalfSign)
{
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    player->ShowPlayer(0, "1");
    const QStringList lines = StatsLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "       Goals Ast Pts Shots  GB P-Min  ");
    EXPECT_EQ(lines[2], QString::fromUtf8("  Game     1   0   1     4   0  1-1\xC2\xBD "));
}

TEST_F(PlayerWindow, GoalieMinutesCarryTheSecondsAndNoTimeGivesNoAverage)
{
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));

    // 100 minutes and 150 seconds: 102:30; 5 goals against over 6150
    // seconds of a 4 x 12 minute game: 5 * 2880 / 6150 = 2.34.
    player->ShowPlayer(0, "30");
    QStringList lines = StatsLines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[5], "        GP  Minutes  GA GAAvg Saves  PP  SH   Record Sho");
    EXPECT_EQ(lines[6], "");
    // The game row leaves the record and shutout columns blank.
    EXPECT_EQ(lines[7], "Game     1   102:30   5  2.34    20   2   1" + QString(13, ' '));
    EXPECT_EQ(player->windowTitle(), QString::fromUtf8("#30 - Ren\xC3\xA9 Quayle"));

    // Goals against with no time in goal.
    player->ShowPlayer(0, "31");
    lines = StatsLines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[7], "Game     1     0:00   2  0.00     0   0   0" + QString(13, ' '));
}

TEST_F(PlayerWindow, GoalieRowsOfSeasonAndCareerStandWithoutTheGameOnes)
{
    // Ivo Marsh kept goal only in earlier games: his season and career
    // lines carry goalie figures, this game's line none.
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    dir.Write("seas.xml",
              "<lcseas><player name=\"Marsh, Ivo\" gp=\"6\"><shots g=\"2\" a=\"1\" sh=\"9\"></shots>"
              "<goalie minutes=\"96:00\" ga=\"8\" saves=\"31\" win=\"1\" sho=\"1\"></goalie></player></lcseas>");
    dir.Write("car.xml",
              "<lccareer><player name=\"Ivo Marsh\"><stats year=\"TOTAL\" gp=\"20\"></stats>"
              "<goalie minutes=\"300:30\" ga=\"25\" saves=\"90\" loss=\"1\"></goalie></player></lccareer>");
    ASSERT_TRUE(formLoadSeason->LoadSeason(0, "seas.xml"));
    formLoadCareer->LoadCareer(0, "car.xml");

    player->ShowPlayer(0, "1");
    const QStringList lines = StatsLines();
    const QStringList expected = {
        "       Goals Ast Pts Shots  GB P-Min  ",
        "",
        QString::fromUtf8("  Game     1   0   1     4   0  1-1\xC2\xBD "),
        QString::fromUtf8("Season     3   1   4    13   0  1-1\xC2\xBD "),
        QString::fromUtf8("Career     1   0   1     4   0  1-1\xC2\xBD "),
        "",
        "",
        // 8 * 2880 / 5760 = 4.00; 25 * 2880 / 18030 = 3.99
        "Season   7    96:00   8  4.00    31   0   0    1-0-0   1",
        "Career  21   300:30  25  3.99    90   0   0    0-1-0   0",
    };
    EXPECT_EQ(lines, expected);
}

// ---- the plays

TEST_F(PlayerWindow, PlaysThatNameThePlayerPeriodByPeriod)
{
    // The game claims period 10; play lists exist up to period 8. Period 0
    // is never listed; a period without a play of his still has its line;
    // "Ivo Marsh" is also part of "Ivo Marshall".
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    player->ShowPlayer(0, "1");
    const QStringList expected = {
        "1st period",
        "  11:00  GOAL by CAR Ivo Marsh.",
        "  08:10  Shot by CAR Ivo Marshall, WIDE.",
        "2nd period",
        "3rd period",
        "  04:00  Penalty on CAR Ivo Marsh (slashing, 1:30).",
        "  02:00  GOAL by CAR Ivo Marshall, assist by Ivo Marsh.",
        "4th period",
        "OT period",
        "OT2 period",
        "OT3 period",
        "OT4 period",
    };
    EXPECT_EQ(PlaysLines(), expected);
    EXPECT_EQ(player->lblPlays->text(), "Plays involving #1 - Ivo Marsh");
    EXPECT_EQ(player->lblGameStats->text(), "Game statistics for #1 - Ivo Marsh");
}

TEST_F(PlayerWindow, AccentedNameIsFoundAndShown)
{
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    player->ShowPlayer(0, "30");
    const QStringList lines = PlaysLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], QString::fromUtf8("  09:30  Shot by DUN Jem Nance, SAVE Ren\xC3\xA9 Quayle."));
    EXPECT_EQ(lines.filter("Quayle").size(), 1);
}

TEST_F(PlayerWindow, LineWithoutNameListsNoPlays)
{
    // The Team totals line of a statistics list gives an empty uniform,
    // which lands on a free roster line with a blank name.
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    player->ShowPlayer(0, "");
    EXPECT_EQ(PlaysLines(), (QStringList{"1st period", "2nd period", "3rd period", "4th period", "OT period", "OT2 period", "OT3 period", "OT4 period"}));
    // A uniform not on the roster does the same.
    player->ShowPlayer(1, "77");
    EXPECT_EQ(PlaysLines().filter("  ").size(), 0);
    EXPECT_EQ(StatsLines().size(), 5) << "no goalie block for a line without figures";
}

TEST_F(PlayerWindow, NoCurrentPeriodListsNothing)
{
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    gameRecord.currentPeriod = 0;
    player->ShowPlayer(0, "1");
    EXPECT_EQ(player->memoPlays->toPlainText(), "");
}

// ---- showing and refreshing

TEST_F(PlayerWindow, ReloadRefillsTheOpenWindowButNotItsCaption)
{
    const std::string game = ReadFile(kSamples / "lcgame.xml");
    LoadGameText(game);
    player->ShowPlayer(0, "9");
    ASSERT_TRUE(player->isVisible());
    EXPECT_EQ(player->windowTitle(), "#9 - Jory Castellan");
    EXPECT_EQ(StatsLines()[2].left(22), "  Game     2   1   3  ");

    // The scorer's program writes three goals and a new spelling of the
    // name; the viewer reloads and the window follows.
    std::string changed = Replace(game, "<shots g=\"2\" a=\"1\" pts=\"3\" sh=\"3\" sog=\"2\"/>",
                                  "<shots g=\"3\" a=\"1\" pts=\"4\" sh=\"4\" sog=\"3\"/>");
    changed = Replace(changed, "name=\"Jory Castellan\" gp=\"1\"", "name=\"Jory Castellan-Hart\" gp=\"1\"");
    LoadGameText(changed);
    EXPECT_EQ(StatsLines()[2].left(22), "  Game     3   1   4  ");
    EXPECT_EQ(player->lblGameStats->text(), "Game statistics for #9 - Jory Castellan-Hart");
    EXPECT_EQ(player->windowTitle(), "#9 - Jory Castellan");

    // Closed, it is left alone.
    player->btnDone->click();
    ASSERT_FALSE(player->isVisible());
    LoadGameText(game);
    EXPECT_EQ(StatsLines()[2].left(22), "  Game     3   1   4  ");
}

TEST_F(PlayerWindow, ColourIsTakenWhenTheWindowBecomesVisible)
{
    LoadGameText(ReadFile(kSamples / "lcgame.xml"));
    viewer->colorPageBack = 0x00112233;
    player->ShowPlayer(0, "4");
    EXPECT_EQ(player->palette().color(QPalette::Window), QColor(0x33, 0x22, 0x11));
    EXPECT_EQ(player->focusWidget(), player->btnDone);

    // Another player while open: caption and texts change, the colour stays.
    viewer->colorPageBack = 0x00445566;
    player->ShowPlayer(1, "2");
    EXPECT_EQ(player->windowTitle(), "#2 - Aldous Wren");
    EXPECT_EQ(player->palette().color(QPalette::Window), QColor(0x33, 0x22, 0x11));

    // Esc closes it like Done; the next showing takes the new colour.
    QTest::keyClick(player.get(), Qt::Key_Escape);
    EXPECT_FALSE(player->isVisible());
    player->ShowPlayer(1, "2");
    EXPECT_EQ(player->palette().color(QPalette::Window), QColor(0x66, 0x55, 0x44));
    EXPECT_EQ(player->focusWidget(), player->btnDone);
}

TEST_F(PlayerWindow, UsableBesideTheModalViewer)
{
    LoadGameText(ReadFile(kSamples / "lcgame.xml"));
    // The window the viewer is opened from, as the launcher is.
    QWidget other(nullptr, Qt::Window);
    other.show();
    viewer->winId();
    viewer->windowHandle()->setTransientParent(other.windowHandle());
    BlockWatch playerWatch, otherWatch;
    player->installEventFilter(&playerWatch);
    other.installEventFilter(&otherWatch);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        player->ShowPlayer(0, "4");
        other.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return otherWatch.blocked; }, 10000));
        ran = true;
        EXPECT_FALSE(playerWatch.blocked) << "the player window is blocked by the viewer";
        EXPECT_TRUE(otherWatch.blocked) << "the window the viewer was opened from should be blocked";
        viewer->reject();
    });
    viewer->exec();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(player->isVisible()) << "closing the viewer does not close the player window";
}

// ---- copy and print

TEST_F(PlayerWindow, CopyWithoutSelectionTakesAllPlaysAndSelectsNothing)
{
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    player->ShowPlayer(0, "1");
    QApplication::clipboard()->setText("before");
    CapturedBoxes boxes;
    QTest::mouseClick(player->btnCopy, Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList{"Play text copied to the clipboard."});
    EXPECT_EQ(QApplication::clipboard()->text(), player->memoPlays->toPlainText());
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("1st period\n  11:00  GOAL by CAR Ivo Marsh."));
    EXPECT_FALSE(player->memoPlays->textCursor().hasSelection());
    EXPECT_EQ(player->memoPlays->textCursor().position(), 0);
}

TEST_F(PlayerWindow, CopyWithSelectionTakesOnlyItAndKeepsIt)
{
    LoadGameText(ReadFile(kPlayerData / "plays.xml"));
    player->ShowPlayer(0, "1");
    QTextCursor cursor = player->memoPlays->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    player->memoPlays->setTextCursor(cursor);

    QApplication::clipboard()->setText("before");
    CapturedBoxes boxes;
    QTest::mouseClick(player->btnCopy, Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList{"Selected play text copied to the clipboard."});
    EXPECT_EQ(QApplication::clipboard()->text(), "1st period");
    EXPECT_EQ(player->memoPlays->textCursor().selectedText(), "1st period");
}

// The images of a PDF file that Qt's engine wrote, decoded.
std::vector<QImage> PdfImages(const std::string& pdf)
{
    std::vector<QImage> images;
    static const QRegularExpression dictionary(
        R"(<<([^>]*?/Subtype\s*/Image[^>]*)>>\s*stream\r?\n)");
    const QByteArray bytes = QByteArray::fromStdString(pdf);
    const QString latin = QString::fromLatin1(bytes);
    auto it = dictionary.globalMatch(latin);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString dict = m.captured(1);
        auto number = [&](const char* key) {
            const auto n = QRegularExpression(QString("/%1\\s+(\\d+)").arg(key)).match(dict);
            return n.hasMatch() ? n.captured(1).toInt() : -1;
        };
        const int width = number("Width");
        const int height = number("Height");
        // The length is a number or a reference to an object holding it.
        int length = -1;
        const auto len = QRegularExpression(R"(/Length\s+(\d+)(\s+0\s+R)?)").match(dict);
        if (len.hasMatch() && len.captured(2).isEmpty()) {
            length = len.captured(1).toInt();
        } else if (len.hasMatch()) {
            const auto obj = QRegularExpression(QString(R"((?:^|\s)%1\s+0\s+obj\s+(\d+))").arg(len.captured(1)))
                                 .match(latin);
            if (obj.hasMatch()) length = obj.captured(1).toInt();
        }
        const qsizetype start = m.capturedEnd(0);
        if (width <= 0 || height <= 0 || length <= 0 || start + length > bytes.size()) continue;
        const QByteArray stream = bytes.mid(start, length);
        QImage image;
        if (dict.contains("/DCTDecode")) {
            image.loadFromData(stream, "JPEG");
        } else if (dict.contains("/FlateDecode") && dict.contains("/DeviceRGB")) {
            QByteArray sized(4, '\0');
            const quint32 raw = quint32(width) * quint32(height) * 3;
            for (int i = 0; i < 4; ++i) sized[i] = char((raw >> (24 - 8 * i)) & 0xFF);
            const QByteArray data = qUncompress(sized + stream);
            if (data.size() == qsizetype(raw))
                image = QImage(reinterpret_cast<const uchar*>(data.constData()), width, height, width * 3,
                               QImage::Format_RGB888)
                            .copy();
        }
        if (!image.isNull()) images.push_back(image.convertToFormat(QImage::Format_RGB32));
    }
    return images;
}

// Mean difference per colour channel of two images of one size.
double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST_F(PlayerWindow, PrintPutsTheWindowsImageOnThePage)
{
    LoadSamples();
    viewer->colorPageBack = 0x0000A0FF;  // a colour no default theme uses
    player->ShowPlayer(0, "1");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
    const QImage shown = player->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const fs::path pdf = dir.path() / "player.pdf";
    TformPlayer::preparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
    };
    CapturedBoxes boxes;
    QTest::mouseClick(player->btnPrint, Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList{"Printing screen to the default printer."});

    ASSERT_TRUE(fs::exists(pdf));
    const std::vector<QImage> images = PdfImages(ReadFile(pdf));
    ASSERT_EQ(images.size(), 1u) << "one image of the window";
    ASSERT_EQ(images[0].size(), shown.size());
    EXPECT_LT(MeanDifference(images[0], shown), 4.0);
    // The page colour is there: the window's corner, not a blank page.
    const QRgb corner = images[0].pixel(2, images[0].height() - 3);
    EXPECT_NEAR(qRed(corner), 0xFF, 12);
    EXPECT_NEAR(qGreen(corner), 0xA0, 12);
    EXPECT_NEAR(qBlue(corner), 0x00, 12);
}

TEST_F(PlayerWindow, PrintWithoutPrinterSaysSo)
{
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed here";
    LoadGameText(ReadFile(kSamples / "lcgame.xml"));
    player->ShowPlayer(0, "4");
    CapturedBoxes boxes;
    QTest::mouseClick(player->btnPrint, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes.boxes()[0].text, "Cannot print the player window: no printer is installed");
}

}  // namespace
