// The launcher window: its start-up switches, the names it keeps in the
// settings, when it reloads them, Browse, the menu and its closing.
#include "platform/application.h"
#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/runpaths.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "shell/fmopt.h"
#include "shell/fmreport.h"
#include "platform/rpcommon.h"
#include "support/lockholder.h"
#include "support/startdir.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Setting(const char* key, const char* section = "XML")
{
    char value[kSettingSize];
    ReadSetting(section, key, "<absent>", value);
    return value;
}

// Qt reports a binding of the layout that names no existing slot or signal
// only as a warning; these tests treat one as a failure.
QStringList connectWarnings;
void CatchConnectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && text.contains("QObject::connect")) connectWarnings << text;
}

class Launcher : public ::testing::Test {
protected:
    TempStartDir dir;

    void SetUp() override { QApplication::setWindowIcon(QIcon()); }

    void TearDown() override
    {
        TformMain::runOpenDialog = [](QFileDialog& d) { return d.exec(); };
        DestroyWindows();
    }

    // The window set as start-up makes it.
    TformMain* Start(QStringList arguments = {"fenwold"})
    {
        // Our windows' layouts must bind every handler they name.
        connectWarnings.clear();
        QtMessageHandler previous = qInstallMessageHandler(CatchConnectWarnings);
        formMain = new TformMain(arguments);
        formOptions = new TformOptions;
        formHelp = new TformHelp;
        qInstallMessageHandler(previous);
        EXPECT_EQ(connectWarnings.join('\n').toStdString(), "");
        formLoadGame = new TformLoadGame;
        formReport = new TformReport;
        formViewer = new TformViewer;
        ConnectViewer(formViewer);
        formColors = new TformColors;
        formPlayer = new TformPlayer;
        formLoadSeason = new TformLoadSeason;
        formLoadCareer = new TformLoadCareer;
        return formMain;
    }

    // Shows the launcher as the message loop does at start-up.
    void ShowLauncher()
    {
        formMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(formMain));
    }

    static void Activate(QWidget* w)
    {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
};

// ---- construction ----

TEST_F(Launcher, StartFolderSettingsFileAndRunPaths)
{
    Start();
    EXPECT_EQ(formMain->startDir.toStdString(), dir.path().string());
    EXPECT_EQ(settingsFile, (dir.path() / "varuz.ini").string());
    EXPECT_EQ(runPaths.startDir, dir.path().string());
    EXPECT_EQ(runPaths.workFileName, "1.xml");
    EXPECT_EQ(QCoreApplication::applicationName(), "Game Viewer");
    EXPECT_FALSE(formMain->fetchOk);
    EXPECT_EQ(formMain->lblInfo->text(), "");
}

TEST_F(Launcher, WorkFileSequence)
{
    struct Case {
        const char* stored;  // nullptr: no settings file at all
        const char* workFile;
        const char* next;
    };
    const Case cases[] = {
        {nullptr, "1.xml", "2"},
        {"41", "41.xml", "42"},
        {"abc", "abc.xml", "1"},
        {"7x", "7x.xml", "8"},
        {"-3", "-3.xml", "-2"},
        {"2147483647", "2147483647.xml", "2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        std::filesystem::remove(dir.path() / "varuz.ini");
        if (c.stored) dir.Write("varuz.ini", std::string("[XML]\nSequence=") + c.stored + "\n");
        Start();
        EXPECT_EQ(formMain->workFileName.toStdString(), c.workFile);
        EXPECT_EQ(runPaths.workFileName, c.workFile);
        EXPECT_EQ(Setting("Sequence"), c.next);
        TearDown();
    }
}

TEST_F(Launcher, SequenceAdvancesInViewOnlyModeToo)
{
    dir.Write("varuz.ini", "[XML]\nSequence=5\n");
    Start({"fenwold", "-v"});
    EXPECT_TRUE(formMain->viewOnly);
    EXPECT_EQ(Setting("Sequence"), "6");
}

TEST_F(Launcher, ViewOnlyOnlyForExactFirstArgument)
{
    struct Case {
        QStringList arguments;
        bool viewOnly;
    };
    const Case cases[] = {
        {{"fenwold"}, false},
        {{"fenwold", "-v"}, true},
        {{"fenwold", "-V"}, false},
        {{"fenwold", "game.xml", "-v"}, false},
        {{"fenwold", "-v "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Start(c.arguments);
        EXPECT_EQ(formMain->viewOnly, c.viewOnly);
        TearDown();
    }
}

TEST_F(Launcher, AliveFileIsRightTrimmed)
{
    struct Case {
        const char* stored;
        const char* aliveFile;
    };
    const Case cases[] = {
        {"/var/run/alive.txt   ", "/var/run/alive.txt"},
        {"/a b/alive.txt", "/a b/alive.txt"},
        {"    ", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        std::filesystem::remove(dir.path() / "varuz.ini");
        if (c.stored) dir.Write("varuz.ini", std::string("[XML]\nAlive=") + c.stored + "\n");
        Start();
        EXPECT_EQ(formMain->aliveFile.toStdString(), c.aliveFile);
        TearDown();
    }
}

TEST_F(Launcher, MissingIconStartsWithoutOne)
{
    Start();
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    EXPECT_EQ(Setting("Sequence"), "2");  // and the start went on
}

TEST_F(Launcher, UnreadableIconStartsWithoutOne)
{
    dir.Write("lacrosse.ico", "not an icon");
    Start();
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

TEST_F(Launcher, IconFromTheStartFolder)
{
    std::filesystem::copy_file(FENWOLD_SOURCE_DIR "/data/lacrosse.ico", dir.path() / "lacrosse.ico");
    Start();
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
}

// ---- layout ----

TEST_F(Launcher, Layout)
{
    Start();
    formMain->ensurePolished();
    for (QWidget* w : formMain->findChildren<QWidget*>()) w->ensurePolished();

    EXPECT_EQ(formMain->windowTitle(), "Quillmark For Lacrosse");
    EXPECT_EQ(formMain->size(), QSize(640, 480));
    EXPECT_EQ(formMain->pnlTop->height(), 41);
    EXPECT_EQ(formMain->pnlBot->height(), 41);
    EXPECT_EQ(formMain->lblInfo->parentWidget(), formMain->pnlBot);
    EXPECT_EQ(formMain->lblInfo->pos(), QPoint(32, 12));
    EXPECT_EQ(formMain->pgMain->count(), 1);
    EXPECT_EQ(formMain->pgMain->tabText(0), "Game &viewer");

    struct Part {
        QWidget* widget;
        QRect place;
        QString caption;
        int pixels;
        bool bold;
    };
    const Part parts[] = {
        {formMain->btnView, {8, 8, 241, 25}, "View", 16, true},
        {formMain->edXmlFile, {64, 64, 553, 28}, "", 16, false},
        {formMain->btnBrowseGame, {8, 68, 50, 16}, "Browse", 11, false},
        {formMain->edSeasonXmlVis, {64, 138, 552, 28}, "", 16, false},
        {formMain->btnBrowseSeasXmlVis, {8, 148, 50, 16}, "Browse", 11, false},
        {formMain->edSeasonXmlHome, {64, 168, 552, 28}, "", 16, false},
        {formMain->btnBrowseSeasXmlHome, {8, 178, 50, 16}, "Browse", 11, false},
        {formMain->edCareerXmlVis, {64, 240, 553, 28}, "", 16, false},
        {formMain->btnBrowseCarXmlVis, {8, 258, 50, 16}, "Browse", 11, false},
        {formMain->edCareerXmlHome, {64, 272, 553, 28}, "", 16, false},
        {formMain->btnBrowseCarXmlHome, {8, 290, 50, 16}, "Browse", 11, false},
        {formMain->lblSeasV, {8, 134, 45, -1}, "Visitor:", 13, false},
        {formMain->lblSeasH, {8, 164, 45, -1}, "Home:", 13, false},
        {formMain->lblCarV, {8, 244, 45, -1}, "Visitor:", 13, false},
        {formMain->lblCarH, {8, 274, 45, -1}, "Home:", 13, false},
        {formMain->lblGameXml, {8, 43, -1, -1}, "Game XML file:", 16, false},
        {formMain->lblSeasonXml, {8, 105, -1, -1}, "Season XML files (optional):", 16, false},
        {formMain->lblCareerXml, {8, 217, -1, -1}, "Career XML files (optional):", 16, false},
        {formMain->lblInfo, {32, 12, -1, -1}, "", 11, false},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->pos(), p.place.topLeft());
        if (p.place.width() > 0) {
            EXPECT_EQ(p.widget->width(), p.place.width());
        }
        if (p.place.height() > 0) {
            EXPECT_EQ(p.widget->height(), p.place.height());
        }
        if (auto* b = qobject_cast<QPushButton*>(p.widget)) {
            EXPECT_EQ(b->text(), p.caption);
        }
        if (auto* l = qobject_cast<QLabel*>(p.widget)) {
            EXPECT_EQ(l->text(), p.caption);
        }
        EXPECT_EQ(QFontInfo(p.widget->font()).pixelSize(), p.pixels);
        EXPECT_EQ(p.widget->font().bold(), p.bold);
    }
    EXPECT_TRUE(formMain->lblSeasV->alignment() & Qt::AlignRight);

    // The tab order: game name, View, the careers, then the seasons, then
    // the Browse buttons from top to bottom.
    const QWidget* order[] = {formMain->edXmlFile, formMain->btnView,
                              formMain->edCareerXmlVis, formMain->edCareerXmlHome,
                              formMain->edSeasonXmlVis, formMain->edSeasonXmlHome,
                              formMain->btnBrowseGame, formMain->btnBrowseSeasXmlVis,
                              formMain->btnBrowseSeasXmlHome, formMain->btnBrowseCarXmlVis,
                              formMain->btnBrowseCarXmlHome};
    auto nextTabStop = [](const QWidget* w) {
        QWidget* next = w->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        return next;
    };
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(nextTabStop(order[i]), order[i + 1]) << "after " << order[i]->objectName().toStdString();

    // The menu: File (Options, Exit), Help (Setup, Viewer), and Sample as an
    // item of the bar itself.
    const QList<QAction*> bar = formMain->MainMenu1->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->menu(), formMain->File1);
    EXPECT_EQ(bar[1]->menu(), formMain->Help1);
    EXPECT_EQ(bar[2], formMain->Sample1);
    EXPECT_EQ(formMain->Sample1->menu(), nullptr);
    EXPECT_EQ(formMain->File1->actions(), (QList<QAction*>{formMain->Options1, formMain->Exit1}));
    EXPECT_EQ(formMain->Help1->actions(), (QList<QAction*>{formMain->Setup1, formMain->Viewer1}));
    EXPECT_EQ(formMain->File1->title(), "File");
    EXPECT_EQ(formMain->Exit1->text(), "E&xit");
    EXPECT_EQ(formMain->Help1->title(), "Help");
    EXPECT_EQ(formMain->Sample1->text(), "Sample");
}

TEST_F(Launcher, EnterInANameBoxPressesView)
{
    Start();
    ShowLauncher();
    QSignalSpy clicked(formMain->btnView, &QPushButton::clicked);
    QTest::keyClick(formMain->edSeasonXmlHome, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
}

// ---- activation: the five names ----

void StoreNames(const char* game, const char* carV, const char* carH, const char* seasV, const char* seasH)
{
    WriteSetting("XML", "Game", game);
    WriteSetting("XML", "Career-V", carV);
    WriteSetting("XML", "Career-H", carH);
    WriteSetting("XML", "Season-V", seasV);
    WriteSetting("XML", "Season-H", seasH);
}

QStringList Boxes()
{
    return {formMain->edXmlFile->text(), formMain->edCareerXmlVis->text(), formMain->edCareerXmlHome->text(),
            formMain->edSeasonXmlVis->text(), formMain->edSeasonXmlHome->text()};
}

QStringList Fields()
{
    return {formMain->gameXml, formMain->careerXml[0], formMain->careerXml[1], formMain->seasonXml[0],
            formMain->seasonXml[1]};
}

TEST_F(Launcher, FirstShowingFillsTheNames)
{
    Start();
    StoreNames("g.xml", "cv.xml", "ch.xml", "http://x/sv.xml", "sh.xml");
    formOptions->startDir = "stale";
    ShowLauncher();
    const QStringList expected{"g.xml", "cv.xml", "ch.xml", "http://x/sv.xml", "sh.xml"};
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(Fields(), expected);
    EXPECT_EQ(formMain->windowTitle(), "QMK For Lacrosse - Game Viewer Version 1.16.00");
    EXPECT_EQ(formOptions->startDir, formMain->startDir);
}

TEST_F(Launcher, ActivationFromOptionsOrHelpReloadsTheNames)
{
    dir.Write("hsetup.rtf", "{\\rtf1 Setup}");
    Start();
    ShowLauncher();
    for (QWidget* other : {static_cast<QWidget*>(formOptions), static_cast<QWidget*>(formHelp)}) {
        SCOPED_TRACE(other->metaObject()->className());
        other->show();
        Activate(other);
        StoreNames("g2.xml", "", "ch2.xml", "", "sh2.xml");
        Activate(formMain);
        EXPECT_EQ(Boxes(), (QStringList{"g2.xml", "", "ch2.xml", "", "sh2.xml"}));
        EXPECT_EQ(Fields(), Boxes());
        StoreNames("", "", "", "", "");
        Activate(formMain);
        other->hide();
    }
}

TEST_F(Launcher, ShowingAgainAfterTheViewerDoesNotReload)
{
    Start();
    StoreNames("g.xml", "", "", "", "");
    ShowLauncher();
    WriteSetting("XML", "Game", "changed.xml");

    // The View command's round: hidden, a modal window, shown again.
    formMain->hide();
    QDialog modal;
    QTimer::singleShot(0, &modal, &QDialog::accept);
    modal.exec();
    formMain->show();
    Activate(formMain);
    EXPECT_EQ(formMain->edXmlFile->text(), "g.xml");
    EXPECT_EQ(formMain->gameXml, "g.xml");
}

TEST_F(Launcher, MessageBoxDialogOrOtherWindowDoesNotReload)
{
    Start();
    StoreNames("g.xml", "", "", "", "");
    ShowLauncher();
    WriteSetting("XML", "Game", "changed.xml");

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    QMessageBox::information(formMain, "Game Viewer", "A box over the launcher");
    Activate(formMain);
    EXPECT_EQ(formMain->edXmlFile->text(), "g.xml");

    QFileDialog dialog(formMain);
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    dialog.exec();
    Activate(formMain);
    EXPECT_EQ(formMain->edXmlFile->text(), "g.xml");

    // Another program in front, then back to the launcher.
    QWidget elsewhere;
    elsewhere.show();
    Activate(&elsewhere);
    Activate(formMain);
    EXPECT_EQ(formMain->edXmlFile->text(), "g.xml");
}

TEST_F(Launcher, OptionsThenAnotherProgramThenLauncherReloads)
{
    // The launcher's activation follows the program's own windows: the
    // options window was the last of them in front.
    Start();
    ShowLauncher();
    formOptions->show();
    Activate(formOptions);
    QWidget elsewhere;
    elsewhere.show();
    Activate(&elsewhere);
    WriteSetting("XML", "Game", "changed.xml");
    Activate(formMain);
    EXPECT_EQ(formMain->edXmlFile->text(), "changed.xml");
}

// ---- the five names typed ----

TEST_F(Launcher, TypingStoresTheTrimmedNameAtEveryKey)
{
    Start();
    ShowLauncher();
    struct Box {
        QLineEdit* box;
        const char* key;
        QString* field;
    };
    const Box boxes[] = {
        {formMain->edXmlFile, "Game", &formMain->gameXml},
        {formMain->edCareerXmlVis, "Career-V", &formMain->careerXml[0]},
        {formMain->edCareerXmlHome, "Career-H", &formMain->careerXml[1]},
        {formMain->edSeasonXmlVis, "Season-V", &formMain->seasonXml[0]},
        {formMain->edSeasonXmlHome, "Season-H", &formMain->seasonXml[1]},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.key);
        QTest::keyClicks(b.box, "  a");
        EXPECT_EQ(Setting(b.key), "a");
        QTest::keyClicks(b.box, " b.xml ");
        EXPECT_EQ(Setting(b.key), "a b.xml");
        EXPECT_EQ(*b.field, "a b.xml");
        EXPECT_EQ(b.box->text(), "  a b.xml ");
        b.box->clear();
        EXPECT_EQ(Setting(b.key), "");  // stored empty, not absent
        EXPECT_EQ(*b.field, "");
    }
    EXPECT_EQ(Setting("Game"), "");
}

// A long name with accented letters: the box shows its first 132
// characters, and what the box then writes back is those characters, not a
// name broken inside one.
TEST_F(Launcher, LongAccentedNameIsCutByCharacters)
{
    Start();
    QString name = QString::fromUtf8("/data/\xC3\x89quipe ");
    while (name.size() < 150) name += QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC ");
    WriteSetting("XML", "Game", name.toUtf8().constData());
    ShowLauncher();
    const QString shown = name.left(132);
    EXPECT_EQ(formMain->edXmlFile->text(), shown);
    EXPECT_EQ(formMain->gameXml, shown.trimmed());
    EXPECT_EQ(QString::fromUtf8(Setting("Game")), shown.trimmed());
    // Read again at the next activation, the name written back stays whole.
    formOptions->show();
    Activate(formOptions);
    Activate(formMain);
    EXPECT_EQ(formMain->edXmlFile->text(), shown.trimmed());
    formOptions->hide();
}

// A settings file the user made read-only: the launcher starts with what it
// holds and writes nothing, neither the next work file number nor a name.
TEST_F(Launcher, ReadOnlySettingsFileIsReadAndLeftAsItIs)
{
    const std::string content = "[XML]\nSequence=5\nGame=g.xml\n";
    dir.Write("varuz.ini", content);
    const std::filesystem::path ini = dir.path() / "varuz.ini";
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    const auto stamp = std::filesystem::last_write_time(ini);
    Start();
    EXPECT_EQ(formMain->workFileName, "5.xml");
    ShowLauncher();
    EXPECT_EQ(formMain->edXmlFile->text(), "g.xml");
    QTest::keyClicks(formMain->edXmlFile, "x");
    EXPECT_EQ(formMain->gameXml, "g.xmlx");  // the run goes on with the name typed
    EXPECT_EQ(Setting("Game"), "g.xml");
    EXPECT_EQ(Setting("Sequence"), "5");
    std::ifstream in(ini, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    EXPECT_EQ(std::filesystem::last_write_time(ini), stamp);
    // Beside it only the lock of the settings and the run's work file, made
    // at once as the next number could not be stored.
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"5.xml", "varuz.ini", "varuz.ini.lock"}));
}

TEST_F(Launcher, ViewOnlyTypingIsNotStoredAndLastsUntilTheNextActivation)
{
    Start({"fenwold", "-v"});
    StoreNames("stored.xml", "", "", "", "");
    ShowLauncher();
    formMain->edXmlFile->selectAll();
    QTest::keyClicks(formMain->edXmlFile, " typed.xml");
    EXPECT_EQ(formMain->gameXml, "typed.xml");
    EXPECT_EQ(Setting("Game"), "stored.xml");

    formHelp->show();
    Activate(formHelp);
    Activate(formMain);
    EXPECT_EQ(formMain->edXmlFile->text(), "stored.xml");
    EXPECT_EQ(formMain->gameXml, "stored.xml");
    EXPECT_EQ(Setting("Game"), "stored.xml");
}

// ---- Browse ----

struct DialogSeen {
    QString title;
    QString directory;
    QStringList selected;
    QStringList filters;
    QFileDialog::FileMode mode;
};

TEST_F(Launcher, NoFileDialogWatchesTheStartFolderBeforeABrowse)
{
    // A file dialog watches the folder it shows; the start folder takes a
    // new work copy at every reload of the game.
    Start();
    ShowLauncher();
    EXPECT_EQ(formMain->findChild<QFileDialog*>(), nullptr);
    TformMain::runOpenDialog = [](QFileDialog&) { return int(QDialog::Rejected); };
    QTest::mouseClick(formMain->btnBrowseGame, Qt::LeftButton);
    EXPECT_NE(formMain->findChild<QFileDialog*>("dlgOpenXml"), nullptr);
}

TEST_F(Launcher, BrowseOpensInTheFolderOfTheNamedFile)
{
    dir.Write("games/x.xml", "<lcgame/>");
    std::filesystem::create_directories(dir.path() / "x.xml");
    Start();
    ShowLauncher();
    const QString base = QString::fromStdString(dir.path().string());

    DialogSeen seen;
    TformMain::runOpenDialog = [&](QFileDialog& d) {
        seen = {d.windowTitle(), d.directory().absolutePath(), d.selectedFiles(), d.nameFilters(), d.fileMode()};
        return int(QDialog::Rejected);
    };

    formMain->edSeasonXmlVis->setText(base + "/games/x.xml");
    QTest::mouseClick(formMain->btnBrowseSeasXmlVis, Qt::LeftButton);
    EXPECT_EQ(seen.title, "Select XML file");
    EXPECT_EQ(seen.directory, base + "/games");
    EXPECT_EQ(seen.filters, (QStringList{"XML files (*.xml)", "All files (*)"}));
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
    for (const QString& s : seen.selected) EXPECT_FALSE(s.endsWith("x.xml")) << s.toStdString();

    // A bare name is taken as the folder itself.
    formMain->edCareerXmlHome->setText("x.xml");
    QTest::mouseClick(formMain->btnBrowseCarXmlHome, Qt::LeftButton);
    EXPECT_EQ(seen.directory, base + "/x.xml");

    // An empty box leaves the dialog where it was.
    formMain->edXmlFile->clear();
    QTest::mouseClick(formMain->btnBrowseGame, Qt::LeftButton);
    EXPECT_EQ(seen.directory, base + "/x.xml");

    // A cancel changes nothing and puts the focus on View.
    EXPECT_EQ(formMain->edCareerXmlHome->text(), "x.xml");
    EXPECT_EQ(formMain->focusWidget(), formMain->btnView);
}

TEST_F(Launcher, BrowseChoiceFillsTheBoxAndIsStored)
{
    dir.Write("games/season.xml", "<lcseas/>");
    Start();
    ShowLauncher();
    const QString chosen = QString::fromStdString((dir.path() / "games/season.xml").string());
    TformMain::runOpenDialog = [&](QFileDialog& d) {
        d.selectFile(chosen);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(formMain->btnBrowseSeasXmlHome, Qt::LeftButton);
    EXPECT_EQ(formMain->edSeasonXmlHome->text(), chosen);
    EXPECT_EQ(formMain->seasonXml[1], chosen);
    EXPECT_EQ(QString::fromStdString(Setting("Season-H")), chosen);
    EXPECT_EQ(formMain->focusWidget(), formMain->btnView);
}

// ---- menu, command line, close ----

TEST_F(Launcher, OptionsMenuShowsTheOptionsWindow)
{
    Start();
    ShowLauncher();
    formMain->Options1->trigger();
    EXPECT_TRUE(formOptions->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(formOptions));
}

TEST_F(Launcher, HelpMenuShowsTheHelpFiles)
{
    dir.Write("hsetup.rtf", "{\\rtf1 Setting up the files\\par}");
    dir.Write("hviewer.rtf", "{\\rtf1 Reading the viewer\\par}");
    Start();
    ShowLauncher();
    formMain->Setup1->trigger();
    EXPECT_TRUE(formHelp->isVisible());
    EXPECT_TRUE(formHelp->memoHelp->toPlainText().contains("Setting up the files"));
    formMain->Viewer1->trigger();
    EXPECT_TRUE(formHelp->memoHelp->toPlainText().contains("Reading the viewer"));
    EXPECT_FALSE(formHelp->memoHelp->toPlainText().contains("Setting up"));
}

// The run's work file, its log and what its http fetches left go; another
// run's files, and names this run never writes, stay.
TEST_F(Launcher, CloseDeletesOnlyThisRunsWorkFiles)
{
    dir.Write("varuz.ini", "[XML]\nSequence=7\n");
    const char* ours[] = {"7.xml", "7.xml.txt", "7.body.htm", "7.game.xml", "7.seas.xml", "7.car.xml"};
    const char* others[] = {"8.xml", "8.body.htm", "8.game.xml", "8.seas.xml", "8.car.xml", "7.txt",
                            "body.htm", "game.xml", "seas.xml", "car.xml"};
    for (const char* name : ours) dir.Write(name, "this run's");
    for (const char* name : others) dir.Write(name, "not this run's");
    Start();
    ShowLauncher();
    QSignalSpy closed(formMain, &TformMain::OnClose);
    formMain->Exit1->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(formMain->isVisible());
    for (const char* name : ours) EXPECT_FALSE(dir.Exists(name)) << name;
    for (const char* name : others) EXPECT_TRUE(dir.Exists(name)) << name;
}

TEST_F(Launcher, CloseWithoutWorkFilesIsQuiet)
{
    dir.Write("varuz.ini", "[XML]\nSequence=7\n");
    dir.Write("7.xml", "work");
    Start();
    ShowLauncher();
    CapturedBoxes boxes;
    formMain->close();
    EXPECT_FALSE(dir.Exists("7.xml"));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(Launcher, NoCommandLineGameWithViewOnly)
{
    Start({"fenwold", "-v"});
    QSignalSpy closed(formMain, &TformMain::OnClose);
    ShowLauncher();
    formMain->repaint();
    EXPECT_FALSE(closed.wait(200));
    EXPECT_TRUE(formMain->isVisible());
}

// ---- starts in processes of their own ----

// One start of the program in the current folder, in a process of its own
// (StartedProgram runs it): reports its work file's name on fd 3 once the
// windows are made, writes its copy of a game there as a view does, and
// closes when a line comes on its input.
TEST(LauncherChild, DISABLED_Start)
{
    auto report = [](const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(3, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    CreateWindows({"fenwold"});
    formMain->show();
    const std::string name = runPaths.workFileName;
    std::ofstream(name, std::ios::binary) << "game of " << ::getpid();
    report(name);
    std::string line;
    std::getline(std::cin, line);
    formMain->close();
    report("closed");
    DestroyWindows();
}

// This test program re-run for LauncherChild.DISABLED_Start in the current
// folder. Nothing of the run's shard settings goes with it, or the child
// could find its test in another shard.
class StartedProgram {
public:
    StartedProgram()
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "GTEST_", 6) != 0) environment.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        char program[] = "ui_launcher", filter[] = "--gtest_filter=LauncherChild.DISABLED_Start",
             disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {program, filter, disabled, nullptr};
        int report[2], command[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(command, O_CLOEXEC) != 0) return;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec.
            if (::dup2(command[0], 0) < 0 || ::dup2(report[1], 3) < 0 || ::dup2(null, 1) < 0) ::_exit(126);
            ::execve("/proc/self/exe", argv, envp.data());
            ::_exit(127);
        }
        ::close(null);
        ::close(report[1]);
        ::close(command[0]);
        report_ = report[0];
        command_ = command[1];
    }
    ~StartedProgram()
    {
        if (command_ >= 0) ::close(command_);
        if (report_ >= 0) ::close(report_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }

    // The next line it reports, or "" when it says nothing more within a
    // minute (a start that waits for good) or ends.
    std::string Line()
    {
        std::string line;
        pollfd watch{report_, POLLIN, 0};
        char c;
        while (::poll(&watch, 1, 60'000) > 0 && ::read(report_, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }
    void Close() { (void)!::write(command_, "close\n", 6); }

private:
    pid_t pid_ = -1;
    int report_ = -1, command_ = -1;
};

// Two programs started at once from one folder where the next work number
// cannot be stored, or where another process holds a lock on the settings:
// each start finishes while that lock is still held, each has a work file of
// its own, and closing one leaves the other's copy of its game.
TEST_F(Launcher, StartsAtOnceHaveWorkFilesOfTheirOwn)
{
    namespace fs = std::filesystem;
    const fs::path ini = dir.path() / "varuz.ini";
    struct Case {
        const char* name;
        bool needsRoot;
        bool holds;  // setUp leaves a process that holds a lock
        std::function<std::unique_ptr<LockHolder>()> setUp;
        std::set<std::string> workFiles;  // empty: any two but the one below
        const char* othersWorkFile;
    };
    const Case cases[] = {
        {"read-only settings file", false, false, [&]() -> std::unique_ptr<LockHolder> {
             dir.Write("varuz.ini", "[XML]\nSequence=7\n");
             fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return nullptr;
         },
         {"7.xml", "8.xml"},
         ""},
        {"settings file a link to /dev/null", false, false, [&]() -> std::unique_ptr<LockHolder> {
             fs::create_symlink("/dev/null", ini);
             return nullptr;
         },
         {"1.xml", "2.xml"},
         ""},
        // Another user who may only read the folder and the settings locks
        // both: nothing of theirs holds a start.
        {"folder and settings locked by another user", true, true, [&] {
             dir.Write("varuz.ini", "[XML]\nSequence=7\n");
             return LockedByAnotherUser(dir.path().string(), ini.string());
         },
         {"7.xml", "8.xml"},
         ""},
        // A program stopped in the middle of taking its number: it read 7
        // and takes 7.xml when it goes on. What the two starts take depends
        // on which stores its number first.
        {"lock held by a stopped program", false, true, [&] {
             dir.Write("varuz.ini", "[XML]\nSequence=7\n");
             return StoppedInAnUpdate(ini.string());
         },
         {},
         "7.xml"},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0) {
            ++skipped;
            continue;
        }
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        const std::unique_ptr<LockHolder> holder = c.setUp();
        if (c.holds) {
            ASSERT_TRUE(holder);
            if (c.needsRoot) {
                ASSERT_EQ(holder->Said(), "held");
            }
        }
        StartedProgram first, second;
        const std::string firstName = first.Line(), secondName = second.Line();
        if (firstName.empty() || secondName.empty()) {
            ADD_FAILURE() << "a start did not finish: \"" << firstName << "\", \"" << secondName << '"';
            continue;
        }
        if (holder) {
            EXPECT_TRUE(holder->Holding());  // the starts did not wait for it to let go
        }
        EXPECT_NE(firstName, secondName);
        if (!c.workFiles.empty()) {
            EXPECT_EQ((std::set<std::string>{firstName, secondName}), c.workFiles);
        }
        EXPECT_NE(firstName, c.othersWorkFile);
        EXPECT_NE(secondName, c.othersWorkFile);

        first.Close();
        EXPECT_EQ(first.Line(), "closed");
        EXPECT_FALSE(dir.Exists(firstName));
        std::ifstream in(dir.path() / secondName, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "game of " + std::to_string(second.pid()));
        second.Close();
        EXPECT_EQ(second.Line(), "closed");
        EXPECT_FALSE(dir.Exists(secondName));
    }
    if (skipped) GTEST_SKIP() << "another user's lock needs root (setuid): its case did not run";
}

}  // namespace
