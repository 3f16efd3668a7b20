// The viewer window following a game: reloads on rewrites, incomplete files,
// Update's periodic reload, the alive file, the Controls and Resize
// settings, the missing-file report, pause and resume.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <sys/inotify.h>
#include <unistd.h>

#include "game/fmloadg.h"
#include "game/runpaths.h"
#include "platform/application.h"
#include "platform/layoutfonts.h"
#include "shell/startup.h"
#include "shell/fmmain.h"
#include "platform/rpcommon.h"
#include "support/readfile.h"
#include "support/httpserver.h"
#include "support/startdir.h"
#include "support/viewgame.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A game whose caption after a load reads "Alpha vs Beta, <date> at <site>".
std::string GameText(const std::string& site, bool complete = true)
{
    std::string text =
        "<?xml version=\"1.0\"?>\n<lcgame>\n"
        "<venue visid=\"ALP\" homeid=\"BET\" visname=\"Alpha\" homename=\"Beta\" "
        "date=\"5/1/2024\" location=\"" +
        site + "\"/>\n";
    if (complete) text += "</lcgame>\n";
    return text;
}

// A game URL where nothing answers: every fetch fails at once.
QString RefusedUrl()
{
    return QString("http://127.0.0.1:%1/game.xml").arg(testhttp::Server::RefusedPort());
}

QString Caption(const std::string& site)
{
    return QString::fromStdString("Alpha vs Beta, 5/1/2024 at " + site);
}

// Counts the times a file was read: the closes of the file opened without
// writing, as the kernel reports them.
class ReadCounter {
public:
    explicit ReadCounter(const fs::path& file)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, file.c_str(), IN_CLOSE_NOWRITE), 0);
    }
    ~ReadCounter() { ::close(fd_); }
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;

    // Reads since the last call.
    int Take()
    {
        int count = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                if (reinterpret_cast<inotify_event*>(p)->mask & IN_CLOSE_NOWRITE) ++count;
        }
        return count;
    }

private:
    int fd_ = -1;
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One launcher and one loader for the run, as at start-up; the
        // settings file follows each test's folder.
        UseStartFolder(dir);

        viewer = new TformViewer;
        formViewer = viewer;
        ConnectViewer(formViewer);
        // Most tests drive the ticks themselves.
        viewer->timerMonitor.stop();
    }

    void TearDown() override
    {
        delete viewer;
        formViewer = nullptr;
    }

    void Write(const std::string& name, const std::string& text) { start.Write(name, text); }

    void View(const QString& name, const std::function<void()>& body) { ViewGameFromLauncher(viewer, name, body); }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) viewer->timerMonitorTimer();
    }

    QString Status() const { return viewer->ui->lblInfo->text(); }

    TempStartDir start;
    const fs::path dir = start.path();
    TformViewer* viewer = nullptr;
};

TEST_F(ViewerTest, ReloadsOnEveryRewriteEvenWithinOneSecond)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {
        EXPECT_EQ(viewer->windowTitle(), Caption("One"));
        Ticks(2);  // unchanged: nothing to do
        EXPECT_EQ(viewer->windowTitle(), Caption("One"));

        // Two rewrites in quick succession, the second the same length as the
        // first: each is seen by the next tick.
        Write("game.xml", GameText("Two"));
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("Two"));
        Write("game.xml", GameText("Six"));
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("Six"));
        Write("game.xml", GameText("Ten"));
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("Ten"));
    });
}

TEST_F(ViewerTest, IncompleteFileKeepsDisplayUntilComplete)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {
        ASSERT_EQ(viewer->windowTitle(), Caption("One"));
        viewer->ui->lblInfo->setText("marker");

        // The scorer is still writing: the load stops short of the end tag.
        Write("game.xml", GameText("Two", false));
        Ticks(3);
        EXPECT_EQ(viewer->windowTitle(), Caption("One"));
        EXPECT_EQ(Status(), "marker");

        // Finished without touching the time stamp's second: still picked up.
        Write("game.xml", GameText("Two"));
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("Two"));
    });
}

TEST_F(ViewerTest, IncompleteFileAtOpeningIsLoadedOnceComplete)
{
    Write("game.xml", GameText("One", false));
    View("game.xml", [&] {
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
        Write("game.xml", GameText("One"));
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("One"));
    });
}

TEST_F(ViewerTest, AFileThatFailsToLoadIsReadAgainWhenItChangesOtherwiseEveryEightTicks)
{
    // Not a game at all, as a wrong name or a broken disk may give.
    std::string garbage;
    for (int i = 0; garbage.size() < 64 * 1024; ++i) garbage += "<x" + std::to_string(i) + " y='";
    Write("game.xml", garbage);
    View("game.xml", [&] {
        ReadCounter reads(dir / "game.xml");
        auto ticksThatRead = [&](int n) {
            std::vector<int> ticks;
            for (int tick = 1; tick <= n; ++tick) {
                Ticks(1);
                if (reads.Take() > 0) ticks.push_back(tick);
            }
            return ticks;
        };
        EXPECT_EQ(ticksThatRead(24), (std::vector<int>{8, 16, 24}));
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");

        // Rewritten, it is read at the next tick, and the count starts again.
        EXPECT_EQ(ticksThatRead(3), std::vector<int>{});
        Write("game.xml", garbage + "z");
        reads.Take();
        EXPECT_EQ(ticksThatRead(16), (std::vector<int>{1, 9}));

        // Half a game that the scorer then completes shows at the next tick;
        // once loaded, an unchanged file is not read again.
        Write("game.xml", GameText("Two", false));
        reads.Take();
        EXPECT_EQ(ticksThatRead(1), std::vector<int>{1});
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
        Write("game.xml", GameText("Two"));
        reads.Take();
        EXPECT_EQ(ticksThatRead(1), std::vector<int>{1});
        EXPECT_EQ(viewer->windowTitle(), Caption("Two"));
        EXPECT_EQ(ticksThatRead(24), std::vector<int>{});
    });
}

TEST_F(ViewerTest, UpdateReloadsUnchangedFileEveryEightTicks)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {
        viewer->autoReload = true;
        std::vector<int> reloads;
        for (int tick = 1; tick <= 24; ++tick) {
            viewer->ui->lblInfo->setText("marker");
            Ticks(1);
            if (Status() != "marker") reloads.push_back(tick);
        }
        EXPECT_EQ(reloads, (std::vector<int>{8, 16, 24}));

        // A rewrite restarts the count.
        Ticks(3);
        Write("game.xml", GameText("Two"));
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("Two"));
        reloads.clear();
        for (int tick = 1; tick <= 8; ++tick) {
            viewer->ui->lblInfo->setText("marker");
            Ticks(1);
            if (Status() != "marker") reloads.push_back(tick);
        }
        EXPECT_EQ(reloads, (std::vector<int>{8}));
    });
}

TEST_F(ViewerTest, WithoutUpdateAnUnchangedFileIsNotReloaded)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {
        viewer->ui->lblInfo->setText("marker");
        Ticks(20);
        EXPECT_EQ(Status(), "marker");
    });
}

TEST_F(ViewerTest, AliveFileEverySixTicksWhileViewing)
{
    Write("game.xml", GameText("One"));
    const fs::path alive = dir / "alive.txt";
    formMain->aliveFile = QString::fromStdString(alive.string());
    View("game.xml", [&] {
        viewer->ui->pageControl->setCurrentWidget(viewer->ui->tbPlays);
        std::vector<int> writes;
        for (int tick = 1; tick <= 13; ++tick) {
            Ticks(1);
            if (fs::exists(alive)) {
                writes.push_back(tick);
                if (tick == 1) {
                    const QString text = QString::fromLocal8Bit(QByteArray::fromStdString(ReadFile(alive)));
                    ASSERT_TRUE(text.endsWith("\r\n"));
                    const QStringList lines = text.chopped(2).split("\r\n");
                    ASSERT_EQ(lines.size(), 4);
                    const QLocale locale = QLocale::system();
                    const QTime now = QTime::currentTime();
                    const QString format = AliveClockFormat(locale);
                    EXPECT_TRUE(lines[0] == locale.toString(now, format) ||
                                lines[0] == locale.toString(now.addSecs(-1), format))
                        << lines[0].toStdString();
                    EXPECT_EQ(lines[1], locale.toString(QDate::currentDate(), QLocale::ShortFormat));
                    EXPECT_EQ(lines[2], "game.xml");
                    EXPECT_EQ(lines[3], "&Play-by-play");
                    // Nothing left beside it.
                    int files = 0;
                    for (const auto& entry : fs::directory_iterator(dir))
                        if (entry.path().filename().string().rfind("alive.txt", 0) == 0) ++files;
                    EXPECT_EQ(files, 1);
                }
                fs::remove(alive);
            }
        }
        EXPECT_EQ(writes, (std::vector<int>{1, 7, 13}));
    });
    // Closed: the ticks go on, the alive file stops.
    Ticks(12);
    EXPECT_FALSE(fs::exists(alive));
}

// The clock without the zone, wherever the language puts it, and without
// what only framed it: a reader of the file finds a clock and nothing else.
TEST(AliveClock, IsTheLongTimeFormatWithoutItsZone)
{
    const struct {
        const char* locale;
        const char* format;
    } cases[] = {
        {"de_DE", "HH:mm:ss"},
        {"en_US", "h:mm:ss AP"},
        {"zh_CN", "HH:mm:ss"},  // "t HH:mm:ss"
        {"es_ES", "H:mm:ss"},  // "H:mm:ss (t)"
        {"zh_TW", "Bh:mm:ss"},  // "Bh:mm:ss [t]"
        {"be_BY", "HH:mm:ss"},  // "HH:mm:ss, t"
        {"sq_AL", "h:mm:ss AP"},  // "h:mm:ss AP, t"
        {"fr_CA", "HH 'h' mm 'min' ss 's'"},  // a quoted text stays
        {"bg_BG", "H:mm:ss 'ч'."},
    };
    for (const auto& c : cases) {
        const QLocale locale(c.locale);
        EXPECT_EQ(AliveClockFormat(locale), c.format) << c.locale << ": " << locale.timeFormat(QLocale::LongFormat).toStdString();
        EXPECT_TRUE(locale.toTime(locale.toString(QTime(21, 45, 54), AliveClockFormat(locale)), AliveClockFormat(locale)).isValid())
            << c.locale;
    }
}

TEST_F(ViewerTest, AliveFileNamesTheLaunchersGameAndIsSkippedWhenBlankOrUnwritable)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {
        Ticks(12);  // no alive path: nothing written, nothing shown
    });
    EXPECT_FALSE(fs::exists(dir / "alive.txt"));

    formMain->aliveFile = QString::fromStdString((dir / "no such folder" / "alive.txt").string());
    CapturedBoxes boxes;
    View("game.xml", [&] { Ticks(12); });
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ViewerTest, ControlsSettingsEnableAndDisableButtons)
{
    struct Case {
        const char* value;
        bool enabled;
    };
    const Case cases[] = {{"0", false}, {"00", false}, {"0abc", false}, {"", true}, {"1", true}, {"no", true}};
    const char* keys[] = {"Help", "Plus", "Minus", "Copy", "Print", "Update", "Colors", "Pause"};
    for (const Case& c : cases) {
        for (const char* key : keys) WriteSetting("Controls", key, c.value);
        viewer->FormActivate();
        const QPushButton* buttons[] = {viewer->ui->btnHelp, viewer->ui->btnPlus,
                                        viewer->ui->btnMinus, viewer->ui->btnCopy,
                                        viewer->ui->btnPrint, viewer->ui->btnUpdate,
                                        viewer->ui->btnColors, viewer->ui->btnPause};
        for (const QPushButton* b : buttons)
            EXPECT_EQ(b->isEnabled(), c.enabled) << "value \"" << c.value << "\" " << b->objectName().toStdString();
    }
}

TEST_F(ViewerTest, ControlsAreReadAtEveryActivationByTheWindow)
{
    Write("game.xml", GameText("One"));
    WriteSetting("Controls", "Copy", "0");
    View("game.xml", [&] {
        EXPECT_FALSE(viewer->ui->btnCopy->isEnabled());
        EXPECT_TRUE(viewer->ui->btnPrint->isEnabled());
    });
    WriteSetting("Controls", "Copy", "1");
    WriteSetting("Controls", "Print", "0");
    View("game.xml", [&] {
        EXPECT_TRUE(viewer->ui->btnCopy->isEnabled());
        EXPECT_FALSE(viewer->ui->btnPrint->isEnabled());
    });
}

TEST_F(ViewerTest, ResizeMaximisesAtTheFirstActivationOnly)
{
    WriteSetting("Controls", "Resize", "*");
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {
        EXPECT_TRUE(viewer->isMaximized());
        viewer->showNormal();
    });
    View("game.xml", [&] { EXPECT_FALSE(viewer->isMaximized()); });
}

TEST_F(ViewerTest, ResizeValues)
{
    struct Case {
        const char* value;
        bool maximised;
    };
    const Case cases[] = {{"2", true}, {"*", true}, {"0", false}, {"-1", false}, {"", false}, {"abc", false}};
    for (const Case& c : cases) {
        TformViewer fresh;
        fresh.timerMonitor.stop();
        WriteSetting("Controls", "Resize", c.value);
        fresh.FormActivate();
        EXPECT_EQ(fresh.isMaximized(), c.maximised) << "value \"" << c.value << "\"";
    }
}

TEST_F(ViewerTest, MissingFileBoxOncePerRunThenStatusLine)
{
    CapturedBoxes boxes;
    View("absent.xml", [&] {});
    EXPECT_EQ(boxes.texts(), QStringList{"Could not find the game file absent.xml"});
    View("other.xml", [&] {
        EXPECT_EQ(Status(), "Could not find the game file other.xml");
    });
    EXPECT_EQ(boxes.texts().size(), 1);

    // The window keeps following the name: once the file appears, it loads.
    Write("other.xml", GameText("Late"));
    Ticks(1);
    EXPECT_EQ(viewer->windowTitle(), Caption("Late"));
}

TEST_F(ViewerTest, MissingFileShowsNoPreviousGame)
{
    CapturedBoxes boxes;
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {});
    View("gone.xml", [&] { EXPECT_EQ(viewer->windowTitle(), "Game viewer"); });
    EXPECT_EQ(boxes.texts(), QStringList{"Could not find the game file gone.xml"});
}

TEST_F(ViewerTest, PauseStopsReloadsAndResumeCatchesUp)
{
    Write("game.xml", GameText("One"));
    const fs::path alive = dir / "alive.txt";
    formMain->aliveFile = QString::fromStdString(alive.string());
    View("game.xml", [&] {
        QTest::mouseClick(viewer->ui->btnPause, Qt::LeftButton);
        EXPECT_TRUE(viewer->paused);
        EXPECT_EQ(viewer->ui->btnPause->text(), "Resume");
        EXPECT_TRUE(viewer->ui->lblPaused->isVisible());
        EXPECT_EQ(viewer->ui->pnlTop->palette().color(QPalette::Window), QColor(128, 128, 128));

        Write("game.xml", GameText("Two"));
        Ticks(6);
        EXPECT_EQ(viewer->windowTitle(), Caption("One"));
        EXPECT_TRUE(fs::exists(alive));  // the alive file goes on while paused

        // A click on the notice resumes like the button.
        QTest::mouseClick(viewer->ui->lblPaused, Qt::LeftButton);
        EXPECT_FALSE(viewer->paused);
        EXPECT_EQ(viewer->ui->btnPause->text(), "Pause");
        EXPECT_FALSE(viewer->ui->lblPaused->isVisible());
        EXPECT_EQ(viewer->ui->pnlTop->palette().color(QPalette::Window), QColor(0, 0, 128));
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("Two"));

        // The notice does nothing while not paused.
        QTest::mouseClick(viewer->ui->lblPaused, Qt::LeftButton);
        EXPECT_FALSE(viewer->paused);
    });
}

TEST_F(ViewerTest, PauseSurvivesClosingAndReopening)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] { viewer->btnPauseClick(); });
    Write("game.xml", GameText("Two"));
    View("game.xml", [&] {
        EXPECT_TRUE(viewer->paused);
        EXPECT_EQ(viewer->ui->btnPause->text(), "Resume");
        EXPECT_TRUE(viewer->ui->lblPaused->isVisible());
        Write("game.xml", GameText("Six"));
        Ticks(2);
        EXPECT_EQ(viewer->windowTitle(), Caption("Two"));  // loaded by ShowGame only
        viewer->btnPauseClick();
        Ticks(1);
        EXPECT_EQ(viewer->windowTitle(), Caption("Six"));
    });
}

TEST_F(ViewerTest, AfterClosingTheTicksStillFollowTheLastGame)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {});
    EXPECT_FALSE(viewer->monitoring);
    Write("game.xml", GameText("Two"));
    Ticks(1);
    EXPECT_EQ(viewer->windowTitle(), Caption("Two"));
}

// The run's copy of an http game is named after its work file, so another
// run's copy in the same folder is never deleted, nor loaded.
TEST_F(ViewerTest, HttpGameDeletesTheOldLocalCopyAndOpensAtOnce)
{
    const std::string workFile = std::exchange(runPaths.workFileName, "7.xml");
    Write("7.game.xml", GameText("Old"));
    Write("8.game.xml", GameText("Other"));
    Write("game.xml", GameText("Other"));
    CapturedBoxes boxes;
    const QString url = RefusedUrl();
    View(url, [&] {
        EXPECT_FALSE(fs::exists(dir / "7.game.xml"));
        EXPECT_TRUE(fs::exists(dir / "8.game.xml"));
        EXPECT_TRUE(fs::exists(dir / "game.xml"));
        EXPECT_EQ(viewer->gameUrl, url);
        EXPECT_EQ(viewer->gameFile, "7.game.xml");
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
    });
    EXPECT_TRUE(boxes.texts().isEmpty());  // an http game is never "missing"
    runPaths.workFileName = workFile;
}

TEST_F(ViewerTest, PeriodicFetchErrorGoesToTheStatusLineOnly)
{
    CapturedBoxes boxes;
    const QString url = RefusedUrl();
    View(url, [&] {
        Ticks(1);  // the first tick fetches
        EXPECT_TRUE(Status().startsWith("Could not load: " + url)) << Status().toStdString();
        viewer->ui->lblInfo->setText("marker");
        Ticks(15);
        EXPECT_EQ(Status(), "marker");
        Ticks(1);  // and again every 16 ticks
        EXPECT_TRUE(Status().startsWith("Could not load: ")) << Status().toStdString();

        // Paused for 20 ticks: no fetch; the first tick after resuming fetches.
        viewer->btnPauseClick();
        viewer->ui->lblInfo->setText("marker");
        Ticks(20);
        EXPECT_EQ(Status(), "marker");
        viewer->btnPauseClick();
        Ticks(1);
        EXPECT_TRUE(Status().startsWith("Could not load: ")) << Status().toStdString();
    });
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ViewerTest, UpperCaseSchemeIsALocalName)
{
    CapturedBoxes boxes;
    View("HTTP://example/game.xml", [&] { EXPECT_TRUE(viewer->gameUrl.isEmpty()); });
    EXPECT_EQ(boxes.texts(), QStringList{"Could not find the game file HTTP://example/game.xml"});
}

TEST_F(ViewerTest, FtpNameIsLeftAloneByTheTimer)
{
    const fs::path alive = dir / "alive.txt";
    formMain->aliveFile = QString::fromStdString(alive.string());
    CapturedBoxes boxes;
    View("ftp://host/game.xml", [&] {
        Ticks(10);
        EXPECT_FALSE(fs::exists(alive));
        EXPECT_EQ(viewer->aliveTicks, 5);
        EXPECT_EQ(viewer->fetchTicks, 15);
    });
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(ViewerTest, ShowGameOpensOnTheSummaryPageWithPeriodCaptions)
{
    Write("game.xml", GameText("One"));
    viewer->ui->pageControl->setCurrentWidget(viewer->ui->tbTeam);
    View("game.xml", [&] {
        EXPECT_EQ(viewer->ui->pageControl->currentWidget(), viewer->ui->tbStats);
        EXPECT_EQ(viewer->ui->pageControl->tabText(viewer->ui->pageControl->currentIndex()), "&Summary");
        EXPECT_EQ(viewer->ui->btn5th->text(), "OT");
        EXPECT_EQ(viewer->ui->btn7th->text(), "OT3");
        EXPECT_TRUE(viewer->monitoring);
    });
}

// The layout's places and fonts: the fixed-pitch and sans faces standing
// for the layout's at the pixel sizes the layout gives.
TEST_F(ViewerTest, LayoutPlacesAndFonts)
{
    EXPECT_EQ(viewer->size(), QSize(640, 480));
    EXPECT_EQ(viewer->windowTitle(), "Game viewer");
    EXPECT_EQ(viewer->ui->pnlTop->height(), 77);
    EXPECT_EQ(viewer->ui->pnlBot->height(), 21);

    const QStringList captions = {"&General info", "&Summary", "&Team stats", "&Home stats",
                                  "&Visitor stats", "&Play-by-play", "Sc&ores/Penalties"};
    ASSERT_EQ(viewer->ui->pageControl->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) EXPECT_EQ(viewer->ui->pageControl->tabText(i), captions[i]);

    const QString fixed = LayoutFixedFamily();
    const QString sans = LayoutSansFamily();
    struct Case {
        QWidget* widget;
        QRect place;
        QString family;
        int pixels;
        bool bold;
    };
    Ui::TformViewer& ui = *viewer->ui;
    const Case cases[] = {
        {ui.lblBoardHscore, {18, 20, 42, 27}, fixed, 24, true},
        {ui.lblBoardVisid, {112, 4, 64, 15}, fixed, 13, true},
        {ui.lblBoardTmInfo, {188, 4, 429, 41}, fixed, 11, false},
        {ui.lblBoardLastPlay, {8, 46, 625, 28}, sans, 11, false},
        {ui.btnPlus, {282, 2, 24, 18}, sans, 13, false},
        {ui.btnPause, {576, 2, 50, 18}, sans, 11, false},
        {ui.lbHroster, {24, 174, 281, 147}, fixed, 11, true},
        {ui.lbSummary, {8, 16, 609, 308}, fixed, 11, true},
        {ui.lblTeamPens, {62, 276, 486, 14}, fixed, 11, true},
        {ui.lbStatsVstats, {8, 30, 609, 240}, fixed, 11, true},
        {ui.btn7th, {480, 7, 42, 18}, sans, 11, false},
        {ui.lbVpens, {72, 268, 478, 50}, fixed, 11, true},
    };
    for (const Case& c : cases) {
        const std::string name = c.widget->objectName().toStdString();
        EXPECT_EQ(c.widget->geometry(), c.place) << name;
        EXPECT_EQ(c.widget->font().family(), c.family) << name;
        EXPECT_EQ(QFontInfo(c.widget->font()).pixelSize(), c.pixels) << name;
        EXPECT_EQ(c.widget->font().bold(), c.bold) << name;
    }

    // A two-line team list shows both of its 12-pixel lines.
    ui.lbTeamGoals->addItems({"Alpha", "Beta"});
    EXPECT_EQ(ui.lbTeamGoals->visualItemRect(ui.lbTeamGoals->item(1)).bottom(), 23);
}

// The real one-second timer, running in the modal loop.
TEST_F(ViewerTest, RealTimerFollowsRewritesAndWritesAliveFile)
{
    Write("game.xml", GameText("One"));
    const fs::path alive = dir / "alive.txt";
    formMain->aliveFile = QString::fromStdString(alive.string());
    viewer->timerMonitor.start();
    View("game.xml", [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(alive); }, 20000));
        Write("game.xml", GameText("Two"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->windowTitle() == Caption("Two"); }, 20000));
    });
}

// The timer's own fetch waits in a nested loop; the ticks go on inside it,
// and their fetch requests are refused while it runs.
TEST_F(ViewerTest, TicksRunWhileTheTimersFetchWaits)
{
    testhttp::Server server;
    server.Set("/game.xml", testhttp::Held(testhttp::Ok(GameText("Net"))));
    viewer->timerMonitor.start();
    View(server.Url("/game.xml"), [&] {
        // The first tick starts the fetch and the server holds the answer;
        // this looks on from inside the fetch's wait and lets the answer go
        // two ticks later.
        int ticksAtRequest = -1;
        QString titleWhileWaiting;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (server.Hits("/game.xml") == 0 || !titleWhileWaiting.isEmpty()) return;
            if (ticksAtRequest < 0) {
                ticksAtRequest = viewer->aliveTicks;
            } else if (viewer->aliveTicks >= ticksAtRequest + 2) {
                titleWhileWaiting = viewer->windowTitle();
                server.Release("/game.xml");
            }
        });
        look.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->windowTitle() == Caption("Net"); }, 30000));
        EXPECT_EQ(titleWhileWaiting, "Game viewer");
        EXPECT_EQ(server.Hits("/game.xml"), 1);
    });
}

}  // namespace
