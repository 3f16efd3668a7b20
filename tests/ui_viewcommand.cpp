// The View command: season and career loads (local and over http), the
// lookup file, the viewer's run between hiding and showing the launcher, and
// its messages. Also Sample and the command-line game, which run it.
#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/keplist.h"
#include "platform/application.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "shell/fmopt.h"
#include "shell/fmreport.h"
#include "platform/rpcommon.h"
#include "support/httpserver.h"
#include "support/startdir.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"
#include "ui_fmviewer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>

namespace {

// One player for team AAA, so a visiting or home season list loaded from it counts 1.
const std::string kSeasonA = R"(<?xml version="1.0"?>
<lcseas team="AAA">
 <player name="Alder Ames" gp="3"></player>
</lcseas>
)";
// Two players and no XML declaration, so a list loaded from it counts 2, which tells it apart from
// kSeasonA.
const std::string kSeasonB = R"(<lcseas team="BBB">
 <player name="Birch Bell" gp="2"></player>
 <player name="Brook Byrne" gp="2"></player>
</lcseas>
)";
// The root element is never closed.
const std::string kSeasonCut = R"(<lcseas team="CCC">
 <player name="Cole Cady" gp="1"></player>
)";
// One player with one stats and one shots element; the tests only need a career list loaded from
// it to count above zero.
const std::string kCareer = R"(<lccareer team="AAA">
 <player name="Alder Ames">
  <stats year="TOTAL" gp="20"></stats>
  <shots g="4"></shots>
 </player>
</lccareer>
)";
// A minimal game: the viewer is only given its name, and the lookup-file cases use this text to
// stand for a file that is itself the game.
const std::string kGame = R"(<?xml version="1.0"?>
<lcgame>
 <venue gameid="1" date="5/1/2026"></venue>
</lcgame>
)";

// What the viewer was given and what the launcher looked like meanwhile.
struct ViewerRun {
    // Counts the polls that found the viewer visible; each such poll closes the viewer, so one
    // View gives at most one run.
    int runs = 0;
    QString gameFile;
    QString gameUrl;
    // Starts true, so a run that never happens does not read as a hidden launcher.
    bool launcherVisible = true;
};

// Builds every window by hand with the launcher given only the program name, then starts the
// closer, so any View from a test reaches a viewer that closes itself.
class ViewCommand : public ::testing::Test {
protected:
    TempStartDir dir;
    ViewerRun viewer;
    QTimer closer;
    // An optional hook run while the viewer is up, just before the closer closes it; tests use it
    // to act during the viewer's run.
    std::function<void()> whileViewerOpen;

    void SetUp() override
    {
        formMain = new TformMain({"fenwold"});
        formLoadGame = new TformLoadGame;
        formOptions = new TformOptions;
        formReport = new TformReport;
        formViewer = new TformViewer;
        ConnectViewer(formViewer);
        formColors = new TformColors;
        formPlayer = new TformPlayer;
        formLoadSeason = new TformLoadSeason;
        formHelp = new TformHelp;
        formLoadCareer = new TformLoadCareer;
        // The closer is already polling before any test presses View.
        WatchViewer();
    }

    void TearDown() override
    {
        closer.stop();
        // The closer is stopped first, so its slot cannot run while the windows are being
        // destroyed.
        DestroyWindows();
    }

    // Closes the viewer as soon as it is up, noting what it shows.
    void WatchViewer()
    {
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            // A null or hidden viewer means no run is in progress, so the slot leaves everything
            // as it is.
            if (!formViewer || !formViewer->isVisible()) return;
            ++viewer.runs;
            viewer.gameFile = formViewer->gameFile;
            viewer.gameUrl = formViewer->gameUrl;
            // Read while the viewer is still open, so it records whether the launcher was hidden
            // during the run and not afterwards.
            viewer.launcherVisible = formMain->isVisible();
            if (whileViewerOpen) whileViewerOpen();
            formViewer->close();
        });
        closer.start();
    }

    void ShowLauncher()
    {
        formMain->show();
        // Waiting for the window to become active lets later mouse clicks and key presses reach
        // the launcher.
        ASSERT_TRUE(QTest::qWaitForWindowActive(formMain));
    }

    // The names as the user would type them.
    void Names(const QString& game, const QString& seasV = {}, const QString& seasH = {},
               const QString& carV = {}, const QString& carH = {})
    {
        // All five boxes are set, the unnamed ones to empty text, so each call replaces every name
        // at once.
        formMain->edXmlFile->setText(game);
        formMain->edSeasonXmlVis->setText(seasV);
        formMain->edSeasonXmlHome->setText(seasH);
        formMain->edCareerXmlVis->setText(carV);
        formMain->edCareerXmlHome->setText(carH);
    }

    void PressView() { QTest::mouseClick(formMain->btnView, Qt::LeftButton); }

    // The absolute name inside the start folder; tests mix it with bare names to show that both
    // forms are found.
    QString Path(const std::string& name) const { return QString::fromStdString((dir.path() / name).string()); }
};

int Count(const KepList& list)
{
    return KepListCount(list);
}

// ---- nothing to do, local files ----

TEST_F(ViewCommand, EveryNameEmptyDoesNothingVisible)
{
    ShowLauncher();
    CapturedBoxes boxes;
    // With every name empty, View raises no box, starts no viewer and leaves the launcher shown.
    PressView();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(viewer.runs, 0);
    EXPECT_TRUE(formMain->isVisible());
}

TEST_F(ViewCommand, EmptyGameWithABadSeasonOnlyReportsTheSeason)
{
    ShowLauncher();
    // Only the visiting season is named, so the single message names that season exactly as typed.
    Names("", "nowhere/vseas.xml");
    CapturedBoxes boxes;
    PressView();
    EXPECT_EQ(boxes.texts(), QStringList{"Unable to locate season file nowhere/vseas.xml"});
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Message);
    EXPECT_EQ(boxes.boxes()[0].title, "Game Viewer");
    EXPECT_EQ(viewer.runs, 0);
}

TEST_F(ViewCommand, LocalSeasonsAndCareersAreLoadedAndTheGameViewed)
{
    dir.Write("a.xml", kSeasonA);
    dir.Write("b.xml", kSeasonB);
    dir.Write("car.xml", kCareer);
    dir.Write("game.xml", kGame);
    ShowLauncher();
    // Bare and absolute names mixed; the missing home career empties its list without a message,
    // while every other name loads.
    Names(Path("game.xml"), "a.xml", Path("b.xml"), "car.xml", "missing-career.xml");
    CapturedBoxes boxes;
    PressView();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(Count(SeasonLists[0]), 1);
    EXPECT_EQ(Count(SeasonLists[1]), 2);
    EXPECT_GT(Count(CareerLists[0]), 0);
    EXPECT_EQ(Count(CareerLists[1]), 0);  // missing: emptied, not reported
    EXPECT_EQ(viewer.runs, 1);
    EXPECT_EQ(viewer.gameFile, Path("game.xml"));
    EXPECT_FALSE(viewer.launcherVisible);
    EXPECT_TRUE(formMain->isVisible());
}

TEST_F(ViewCommand, SeasonNamedInCapitalHttpIsALocalName)
{
    testhttp::Server server;
    server.Set("/s.xml", testhttp::Ok(kSeasonA));
    // Only the lower-case scheme counts as http, so this name is looked up as a local file and the
    // server is never asked.
    const QString url = server.Url("/s.xml").replace("http://", "HTTP://");
    ShowLauncher();
    Names("", url);
    CapturedBoxes boxes;
    PressView();
    EXPECT_EQ(boxes.texts(), QStringList{"Unable to locate season file " + url});
    EXPECT_EQ(server.Hits("/s.xml"), 0);
}

TEST_F(ViewCommand, IncompleteSeasonIsLoadedAsFarAsItGoesAndReported)
{
    // The root element is never closed: its one player still reaches the home list, yet the season
    // is reported as not located.
    dir.Write("cut.xml", kSeasonCut);
    ShowLauncher();
    Names("", "", "cut.xml");
    CapturedBoxes boxes;
    PressView();
    EXPECT_EQ(boxes.texts(), QStringList{"Unable to locate season file cut.xml"});
    EXPECT_EQ(Count(SeasonLists[1]), 1);
}

TEST_F(ViewCommand, ClearedSeasonKeepsItsListAMissingOneEmptiesIt)
{
    dir.Write("a.xml", kSeasonA);
    ShowLauncher();
    Names("", "a.xml");
    PressView();
    ASSERT_EQ(Count(SeasonLists[0]), 1);

    // A cleared box leaves the list as the last load filled it; naming a missing file then empties
    // the list and reports it.
    formMain->edSeasonXmlVis->clear();
    CapturedBoxes boxes;
    PressView();
    EXPECT_EQ(Count(SeasonLists[0]), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());

    formMain->edSeasonXmlVis->setText("gone.xml");
    PressView();
    EXPECT_EQ(Count(SeasonLists[0]), 0);
    EXPECT_EQ(boxes.texts(), QStringList{"Unable to locate season file gone.xml"});
}

TEST_F(ViewCommand, TypedGameNameReachesTheViewerUntrimmed)
{
    dir.Write("game.xml", kGame);
    ShowLauncher();
    // Before View the field holds "game.xml" without the blanks; View copies the box text as
    // typed, so the viewer looks for a name with two trailing blanks and fails, while the stored
    // Game setting keeps the name without them.
    Names("game.xml  ");
    EXPECT_EQ(formMain->gameXml, "game.xml");
    CapturedBoxes boxes;
    PressView();
    EXPECT_EQ(formMain->gameXml, "game.xml  ");
    EXPECT_EQ(viewer.gameFile, "game.xml  ");
    EXPECT_EQ(boxes.texts(), QStringList{"Could not find the game file game.xml  "});
    EXPECT_EQ(QString::fromStdString([] {
                  char v[kSettingSize];
                  ReadSetting("XML", "Game", "", v);
                  return std::string(v);
              }()),
              "game.xml");
}

TEST_F(ViewCommand, LauncherComesBackAsItWasWithoutReloadingTheNames)
{
    dir.Write("game.xml", kGame);
    ShowLauncher();
    Names("game.xml", "", "", "typed-career.xml");
    // The hook changes the stored names while the viewer is open; the boxes and careerXml
    // afterwards still hold what was typed, so showing the launcher again does not reread the
    // settings.
    whileViewerOpen = [] {
        WriteSetting("XML", "Game", "elsewhere.xml");
        WriteSetting("XML", "Career-V", "");
    };
    PressView();
    ASSERT_EQ(viewer.runs, 1);
    EXPECT_TRUE(formMain->isVisible());
    formMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formMain));
    EXPECT_EQ(formMain->edXmlFile->text(), "game.xml");
    EXPECT_EQ(formMain->edCareerXmlVis->text(), "typed-career.xml");
    EXPECT_EQ(formMain->careerXml[0], "typed-career.xml");
}

TEST_F(ViewCommand, EnterInTheGameBoxViews)
{
    dir.Write("game.xml", kGame);
    ShowLauncher();
    Names("game.xml");
    // Return in the game box runs View, with the same single viewer run as a click.
    QTest::keyClick(formMain->edXmlFile, Qt::Key_Return);
    EXPECT_EQ(viewer.runs, 1);
    EXPECT_EQ(viewer.gameFile, "game.xml");
}

TEST_F(ViewCommand, HelpFromTheViewerTakesInputAndOutlivesIt)
{
    dir.Write("game.xml", kGame);
    dir.Write("hviewer.rtf", "{\\rtf1 Viewer help\\par}");
    // Follows WindowBlocked and WindowUnblocked on the help window, which arrive when a modal
    // window blocks it or stops blocking it.
    struct BlockWatch : QObject {
        bool blocked = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::WindowBlocked) blocked = true;
            if (e->type() == QEvent::WindowUnblocked) blocked = false;
            return false;
        }
    } watch;
    formHelp->installEventFilter(&watch);
    ShowLauncher();
    Names("game.xml");
    bool blockedWhileOpen = true;
    whileViewerOpen = [&] {
        QTest::mouseClick(formViewer->ui->btnHelp, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(formHelp));
        QCoreApplication::processEvents();
        // Read after processEvents so that a pending block event has been delivered.
        blockedWhileOpen = watch.blocked;
    };
    PressView();
    ASSERT_EQ(viewer.runs, 1);
    EXPECT_FALSE(blockedWhileOpen);
    EXPECT_TRUE(formHelp->isVisible());
    // Help has no parent, which lets it stay open after the viewer is closed.
    EXPECT_EQ(formHelp->parentWidget(), nullptr);
    EXPECT_TRUE(formHelp->memoHelp->toPlainText().contains("Viewer help"));
}

// ---- over http ----

TEST_F(ViewCommand, TwoSeasonUrlsShareTheFetchTargetOneAfterTheOther)
{
    testhttp::Server server;
    server.Set("/v.xml", testhttp::Ok(kSeasonA));
    server.Set("/h.xml", testhttp::Ok(kSeasonB));
    ShowLauncher();
    // Both seasons are http names, fetched one after the other; the copy keeps the fixed name with
    // the run's work number in front.
    Names("", server.Url("/v.xml"), server.Url("/h.xml"));
    CapturedBoxes boxes;
    PressView();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(Count(SeasonLists[0]), 1);
    EXPECT_EQ(Count(SeasonLists[1]), 2);
    // A fresh folder's run is work number 1, and its copies are named so.
    EXPECT_TRUE(dir.Exists("1.seas.xml"));
    EXPECT_FALSE(dir.Exists("seas.xml"));
    // The launcher's info line shows the name of the copy.
    EXPECT_EQ(formMain->lblInfo->text(), "1.seas.xml");
}

TEST_F(ViewCommand, SeasonUrlWithAnErrorStatusGivesTwoMessages)
{
    testhttp::Server server;
    server.Set("/v.xml", testhttp::Ok(kSeasonA));
    ShowLauncher();
    Names("", server.Url("/v.xml"));
    PressView();
    // The first load fills the visiting list, so the failing second load can be seen to leave it
    // as it was.
    ASSERT_EQ(Count(SeasonLists[0]), 1);

    const QString url = server.Url("/missing.xml");
    formMain->edSeasonXmlVis->setText(url);
    CapturedBoxes boxes;
    PressView();
    // Two boxes in this order: first the failed fetch, then the season reported as not located.
    EXPECT_EQ(boxes.texts(), (QStringList{"Could not load: " + url, "Unable to locate season file " + url}));
    EXPECT_EQ(Count(SeasonLists[0]), 1);  // not loaded, so not emptied either
}

TEST_F(ViewCommand, CareerUrlsAreFetchedIntoTheirOwnTargetAndNeverReported)
{
    testhttp::Server server;
    server.Set("/c.xml", testhttp::Ok(kCareer));
    ShowLauncher();
    // The home career's URL is not set on the server; it fails only with the fetch message, never
    // with an "Unable to locate" box, and its copy goes to 1.car.xml, not to the season copy.
    Names("", "", "", server.Url("/c.xml"), server.Url("/none.xml"));
    CapturedBoxes boxes;
    PressView();
    EXPECT_GT(Count(CareerLists[0]), 0);
    EXPECT_EQ(Count(CareerLists[1]), 0);
    EXPECT_TRUE(dir.Exists("1.car.xml"));
    EXPECT_FALSE(dir.Exists("1.seas.xml"));
    EXPECT_EQ(boxes.texts(), QStringList{"Could not load: " + server.Url("/none.xml")});
}

TEST_F(ViewCommand, TransportFailureEndsTheCommandWhereItStood)
{
    dir.Write("game.xml", kGame);
    dir.Write("b.xml", kSeasonB);
    // A connection to this port is refused, so the failure comes from the transport and not from
    // an HTTP status.
    const QString url = QString("http://127.0.0.1:%1/v.xml").arg(testhttp::Server::RefusedPort());
    ShowLauncher();
    Names("game.xml", url, "b.xml");
    CapturedBoxes boxes;
    PressView();  // the error reaches the application's error box
    // The refused fetch ends the command with a single error box: the home season after it is
    // never read and the viewer never starts.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(Count(SeasonLists[1]), 0);  // the home season was never reached
    EXPECT_EQ(viewer.runs, 0);
    EXPECT_TRUE(formMain->isVisible());
}

TEST_F(ViewCommand, GameUrlGoesToTheViewer)
{
    testhttp::Server server;
    server.Set("/g.xml", testhttp::Ok(kGame));
    ShowLauncher();
    Names(server.Url("/g.xml"));
    PressView();
    EXPECT_EQ(viewer.runs, 1);
    EXPECT_EQ(viewer.gameUrl, server.Url("/g.xml"));
    // A game URL reaches the viewer as gameUrl, with a local copy named after the work number,
    // here 1.game.xml.
    EXPECT_EQ(viewer.gameFile, "1.game.xml");
}

TEST_F(ViewCommand, SecondViewDuringAFetchFindsTheFetchBusy)
{
    testhttp::Server server;
    // Held keeps the answer back until Release, so the first View is still waiting for it when the
    // timer fires 100 ms later.
    server.Set("/slow.xml", testhttp::Held(testhttp::Ok(kSeasonA)));
    server.Set("/h.xml", testhttp::Ok(kSeasonB));
    ShowLauncher();
    Names("", server.Url("/slow.xml"));
    CapturedBoxes boxes;
    QStringList nested;
    QTimer::singleShot(100, [&] {
        // Another View while the first one waits: its own http season finds
        // the fetch busy.
        formMain->edSeasonXmlVis->setText(server.Url("/h.xml"));
        // This second View runs inside the first one's wait: its http season finds the fetch busy
        // and is reported as not located, without any request to the server.
        formMain->btnView->click();
        nested = boxes.texts();
        // Released only after the nested View has returned, so the first fetch can finish with the
        // name it started with.
        server.Release("/slow.xml");
    });
    PressView();
    EXPECT_EQ(nested, QStringList{"Unable to locate season file " + server.Url("/h.xml")});
    EXPECT_EQ(server.Hits("/h.xml"), 0);
    // The first command went on with the name it started with.
    EXPECT_EQ(boxes.texts(), nested);
    // The first command still loaded kSeasonA from the held URL.
    EXPECT_EQ(Count(SeasonLists[0]), 1);
}

// ---- the lookup file ----

TEST_F(ViewCommand, LookupFileCases)
{
    dir.Write("game.xml", kGame);
    // The text of the lookup file and the name the viewer is expected to get from it.
    struct Case {
        const char* name;
        std::string content;
        QString viewed;  // what the viewer is given
    };
    const QString self = Path("today.txt");
    // The first line is the name, whatever its line end; blanks are kept and a zero byte ends the
    // text; a file that is itself a game is viewed under its own name; a leading blank makes such
    // text a name; an '@' in the file is not followed again.
    const Case cases[] = {
        {"a name, LF", "game.xml\nsecond.xml\n", "game.xml"},
        {"a name, CR LF", "game.xml\r\nsecond.xml", "game.xml"},
        {"a name, CR", "game.xml\rsecond.xml", "game.xml"},
        {"a name, no line end", "game.xml", "game.xml"},
        {"blanks kept", " game.xml  \n", " game.xml  "},
        {"zero byte ends the text", std::string("game.xml\0more", 13), "game.xml"},
        {"the game itself", kGame, self},
        {"the game itself, no declaration", "<lcgame></lcgame>", self},
        {"a leading blank makes it a name", " <lcgame></lcgame>", " <lcgame></lcgame>"},
        {"an empty first line", "\ngame.xml\n", ""},
        {"a lookup is not looked up again", "@other.txt\n", "@other.txt"},
    };
    ShowLauncher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("today.txt", c.content);
        // The record is reset for every case, so exactly one run must come from this case's View.
        viewer = {};
        // An '@' in front makes the game box name a lookup file, given here by its absolute path.
        Names("@" + self);
        CapturedBoxes boxes;
        PressView();
        ASSERT_EQ(viewer.runs, 1);
        EXPECT_EQ(viewer.gameFile, c.viewed);
        EXPECT_EQ(formMain->gameXml, c.viewed);  // the alive file reports it
    }
}

TEST_F(ViewCommand, LookupFileWithAnHttpFirstLineViewsTheUrl)
{
    testhttp::Server server;
    server.Set("/g.xml", testhttp::Ok(kGame));
    // The CR LF is dropped and the http name on the first line reaches the viewer as gameUrl.
    dir.Write("feed.txt", server.Url("/g.xml").toStdString() + "\r\n");
    ShowLauncher();
    Names("@feed.txt");
    PressView();
    ASSERT_EQ(viewer.runs, 1);
    EXPECT_EQ(viewer.gameUrl, server.Url("/g.xml"));
}

TEST_F(ViewCommand, MissingLookupFile)
{
    std::filesystem::create_directories(dir.path() / "folder");
    struct Case {
        QString game;
        QString message;
    };
    // A missing file, an empty name and a folder all give the same message, which quotes the text
    // after the '@'.
    const Case cases[] = {
        {"@nowhere.txt", "Cannot find lookup file nowhere.txt"},
        {"@", "Cannot find lookup file "},
        {"@folder", "Cannot find lookup file folder"},
    };
    ShowLauncher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game.toStdString());
        Names(c.game);
        CapturedBoxes boxes;
        PressView();
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(viewer.runs, 0);
        EXPECT_TRUE(formMain->isVisible());
    }
}

TEST_F(ViewCommand, LookupFileWithoutLines)
{
    ShowLauncher();
    // An empty file and one that begins with a zero byte both have no first line: each raises one
    // error box with the list-index text and starts no viewer.
    for (const std::string& content : {std::string(), std::string("\0game.xml", 9)}) {
        dir.Write("empty.txt", content);
        Names("@empty.txt");
        CapturedBoxes boxes;
        PressView();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
        EXPECT_EQ(boxes.boxes()[0].text, "List index out of bounds (0)");
        EXPECT_EQ(viewer.runs, 0);
        EXPECT_TRUE(formMain->isVisible());
    }
}

// ---- Sample ----

TEST_F(ViewCommand, SampleViewsTheSamplesAndEmptiesTheCareers)
{
    // Sample opens the files in the start folder's samples subfolder, so the three are copied
    // there from the source tree's data/samples.
    for (const char* name : {"lcgame.xml", "vseas.xml", "hseas.xml"})
        dir.Write(std::string("samples/") + name, [&] {
            std::ifstream in(std::filesystem::path(FENWOLD_SOURCE_DIR) / "data/samples" / name, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }());
    dir.Write("car.xml", kCareer);
    ShowLauncher();
    // Both careers are loaded first, so that Sample's emptying of them can be seen.
    Names("", "", "", "car.xml", "car.xml");
    PressView();
    ASSERT_GT(Count(CareerLists[0]), 0);
    ASSERT_GT(Count(CareerLists[1]), 0);

    // The boxes, the fields after the run and the settings stay as they were.
    formMain->edXmlFile->setText(" typed.xml ");
    // Reads the whole settings file, so comparing the text before and after shows that Sample
    // writes no setting.
    const auto settings = [&] {
        std::ifstream in(dir.path() / "varuz.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = settings();
    CapturedBoxes boxes;
    // Sample runs the viewer once on the samples, without going through the boxes.
    formMain->Sample1->trigger();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(viewer.runs, 1);
    EXPECT_EQ(viewer.gameFile, Path("samples/lcgame.xml"));
    EXPECT_GT(Count(SeasonLists[0]), 0);
    EXPECT_GT(Count(SeasonLists[1]), 0);
    EXPECT_EQ(Count(CareerLists[0]), 0);
    EXPECT_EQ(Count(CareerLists[1]), 0);

    const QStringList boxesAfter{formMain->edXmlFile->text(), formMain->edSeasonXmlVis->text(),
                                 formMain->edSeasonXmlHome->text(), formMain->edCareerXmlVis->text(),
                                 formMain->edCareerXmlHome->text()};
    // Sample leaves every box as it was, the blanks around the typed game name included.
    EXPECT_EQ(boxesAfter, (QStringList{" typed.xml ", "", "", "car.xml", "car.xml"}));
    // The fields take the boxes' texts as they stand, blanks and all.
    const QStringList fields{formMain->gameXml, formMain->seasonXml[0], formMain->seasonXml[1],
                             formMain->careerXml[0], formMain->careerXml[1]};
    EXPECT_EQ(fields, boxesAfter);
    EXPECT_EQ(settings(), before);
}

// ---- the command-line game ----

TEST_F(ViewCommand, CommandLineGameUsesTheStoredSeasonsThenEnds)
{
    dir.Write("a.xml", kSeasonA);
    dir.Write("game.xml", kGame);
    // The stored visiting season is what the command-line game uses, since no box was typed in.
    WriteSetting("XML", "Season-V", "a.xml");
    delete formMain;
    // A launcher given a game on the command line views it once when shown and then closes itself,
    // emitting OnClose.
    formMain = new TformMain({"fenwold", "game.xml"});
    QSignalSpy closed(formMain, &TformMain::OnClose);
    formMain->show();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(viewer.runs, 1);
    EXPECT_EQ(viewer.gameFile, "game.xml");
    EXPECT_EQ(Count(SeasonLists[0]), 1);
    EXPECT_FALSE(formMain->isVisible());
}

TEST_F(ViewCommand, CommandLineGameRunsOnceThenTheLauncherClosesAndCleansUp)
{
    // Sequence 3 makes the viewer's work copy 3.xml; the stored Game fills the box, and the game
    // field goes back to that box text once the run is over.
    dir.Write("varuz.ini", "[XML]\nSequence=3\nGame=stored.xml\n");
    dir.Write("game.xml", kGame);
    delete formMain;
    formMain = new TformMain({"fenwold", "game.xml"});
    QSignalSpy closed(formMain, &TformMain::OnClose);
    formMain->show();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(viewer.runs, 1);
    EXPECT_TRUE(dir.Exists("game.xml"));
    EXPECT_FALSE(dir.Exists("3.xml"));  // the viewer's work copy, gone at close
    EXPECT_EQ(formMain->gameXml, "stored.xml");  // back to the box's text
    // Later paints start nothing more.
    formMain->show();
    // Showing and painting again after the close must not start a second run.
    formMain->repaint();
    QTest::qWait(50);
    EXPECT_EQ(viewer.runs, 1);
}

TEST_F(ViewCommand, CommandLineLookupFileMissing)
{
    delete formMain;
    // A missing lookup file given on the command line gives its message, starts no viewer, and the
    // launcher still closes.
    formMain = new TformMain({"fenwold", "@feeds/today.txt"});
    QSignalSpy closed(formMain, &TformMain::OnClose);
    CapturedBoxes boxes;
    formMain->show();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(boxes.texts(), QStringList{"Cannot find lookup file feeds/today.txt"});
    EXPECT_EQ(viewer.runs, 0);
}

}  // namespace
