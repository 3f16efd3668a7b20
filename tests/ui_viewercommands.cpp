// The viewer's commands: enlarge and shrink of the viewer and the player
// window, the single-key page commands over a focused list, double-click and
// Enter on the player lists, Print, Copy, Colors with its view-only notice,
// Update, Help, Escape, and the Controls, Resize and Colors settings at
// activation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "game/fmloadg.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/runpaths.h"
#include "platform/application.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "platform/rpcommon.h"
#include "support/readfile.h"
#include "support/startdir.h"
#include "support/viewgame.h"
#include "ui_fmviewer.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << "x" << s.height();
}
QT_END_NAMESPACE

namespace {

const fs::path kSampleGame = fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples" / "lcgame.xml";

std::string GameText(const std::string& site)
{
    return "<?xml version=\"1.0\"?>\n<lcgame>\n"
           "<venue visid=\"ALP\" homeid=\"BET\" visname=\"Alpha\" homename=\"Beta\" "
           "date=\"5/1/2024\" location=\"" +
        site + "\"/>\n</lcgame>\n";
}

QString Caption(const std::string& site)
{
    return QString::fromStdString("Alpha vs Beta, 5/1/2024 at " + site);
}

// QFontInfo gives the pixel size the font actually resolved to, so a font set in points is
// compared in pixels like the rest.
int PixelSize(const QWidget* w)
{
    return QFontInfo(w->font()).pixelSize();
}

// Runs act once w is the modal window on the screen (a modal window's own
// loop is running then).
void WhenModal(QWidget* w, std::function<void()> act)
{
    // The timer has no parent and deletes itself with deleteLater once it has fired. The click
    // that opens a modal window blocks inside that window's loop, so the action has to be queued
    // before the click and runs from inside that loop.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, w, act] {
        // Polls every 10 ms until w is both the active modal widget and shown. The timer stops
        // before act runs, so act runs only once even if it spins the event loop itself.
        if (QApplication::activeModalWidget() != w || !w->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

// The image a PDF written by the print holds: the one image object, decoded.
QImage PdfImage(const std::string& pdf)
{
    // Only the first image dictionary is read. head spans from the "<<" before "/Subtype /Image"
    // to the ">>" after it, so the key lookups below stay inside that one dictionary.
    const size_t dict = pdf.find("/Subtype /Image");
    if (dict == std::string::npos) return {};
    const size_t open = pdf.rfind("<<", dict);
    const size_t close = pdf.find(">>", dict);
    const std::string head = pdf.substr(open, close - open);
    auto number = [&](const char* key) {
        const size_t at = head.find(key);
        // The integer after key in the dictionary, or -1 when the key is absent. A -1 then fails
        // the width and height check and gives a null image.
        return at == std::string::npos ? -1 : std::atoi(head.c_str() + at + std::strlen(key));
    };
    const int width = number("/Width ");
    const int height = number("/Height ");
    size_t data = pdf.find("stream", close);
    if (width <= 0 || height <= 0 || data == std::string::npos) return {};
    // Skips the 6 letters of "stream" and the one line end after them, either CR LF or LF alone,
    // which comes before the data.
    data += 6;
    if (pdf[data] == '\r') ++data;
    if (pdf[data] == '\n') ++data;
    const size_t end = pdf.find("endstream", data);
    const std::string stream = pdf.substr(data, end - data);

    // A JPEG-compressed stream is decoded whole by Qt; its size and colours come from the JPEG
    // itself.
    if (head.find("/DCTDecode") != std::string::npos)
        return QImage::fromData(reinterpret_cast<const uchar*>(stream.data()), int(stream.size()), "JPEG");
    if (head.find("/FlateDecode") == std::string::npos) return {};
    // qUncompress takes a zlib stream after the expected size, 4 bytes big-endian.
    const quint32 expected = quint32(width) * quint32(height) * 3;
    QByteArray framed;
    for (int shift = 24; shift >= 0; shift -= 8) framed += char((expected >> shift) & 0xFF);
    framed += QByteArray::fromStdString(stream);
    const QByteArray raw = qUncompress(framed);
    if (quint32(raw.size()) != expected) return {};
    // Copied line by line, because a QImage scan line is padded to a multiple of 4 bytes and need
    // not be width*3 bytes long.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), raw.constData() + size_t(y) * width * 3, size_t(width) * 3);
    return image;
}

// How far two images of one size are apart: the mean difference of a colour
// channel over all pixels (a printed image is compressed with some loss).
double MeanDifference(const QImage& a, const QImage& b)
{
    // Both images are converted to RGB32 so pixels are read in one layout, whatever format the
    // grab, the clipboard or the PDF gave. Only a's size is walked, so b must be at least as
    // large; the tests check the sizes first. The result runs from 0 for identical images to 255.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

class ViewerCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's temporary folder becomes the start folder before any window is built. That
        // is why a relative name such as "game.xml" passed to View resolves to the files written
        // by Write.
        UseStartFolder(dir);
        // formMain is shared by all tests, and the colours test sets viewOnly, so each test starts
        // with it off.
        formMain->viewOnly = false;

        viewer = new TformViewer;
        // The global form pointers are set to this fixture's windows, so viewer code that reaches
        // the colours, player or help window through them gets these instances.
        formViewer = viewer;
        ConnectViewer(viewer);
        // With the monitor timer stopped, a game is reloaded only when a test asks for it, as the
        // Update test needs.
        viewer->timerMonitor.stop();
        colors = new TformColors;
        formColors = colors;
        player = new TformPlayer;
        formPlayer = player;
        help = new TformHelp;
        formHelp = help;
    }

    void TearDown() override
    {
        // preparePrinter is static. Clearing it keeps a later test from calling a lambda that
        // captured a finished test's locals.
        TformViewer::preparePrinter = nullptr;
        // Windows are deleted in the reverse order of creation, and each global is nulled so none
        // dangles into the next test.
        delete help;
        formHelp = nullptr;
        delete player;
        formPlayer = nullptr;
        delete colors;
        formColors = nullptr;
        delete viewer;
        formViewer = nullptr;
    }

    void Write(const std::string& name, const std::string& text) { start.Write(name, text); }

    // The player and help windows are put away before the viewer closes.
    void View(const QString& name, const std::function<void()>& body)
    {
        // body runs while the viewer shows the game; ViewGameFromLauncher closes it after body and
        // the hides return.
        ViewGameFromLauncher(viewer, name, [&] {
            body();
            player->hide();
            help->hide();
        });
    }

    void ViewSample(const std::function<void()>& body)
    {
        View(QString::fromStdString(kSampleGame.string()), body);
    }

    // Back to the viewer after the player window took the focus.
    void Reactivate()
    {
        // Hiding the player first means it no longer holds activation. The assert then waits until
        // the viewer really is the active window.
        player->hide();
        viewer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    }

    // start is declared before dir, so it is constructed first and dir can be initialised from its
    // path.
    TempStartDir start;
    const fs::path dir = start.path();
    TformViewer* viewer = nullptr;
    TformColors* colors = nullptr;
    TformPlayer* player = nullptr;
    TformHelp* help = nullptr;
};

// ---- enlarge and shrink ----

TEST_F(ViewerCommands, PlusEnlargesTheViewerOneStepAtTheScreensTopLeft)
{
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        // The designed size at scaleSteps 1. One "+" multiplies by 1.1 and truncates: 640*1.1=704
        // and 480*1.1=528, and the top panel goes from 77 to 84 (77*1.1=84.7).
        ASSERT_EQ(viewer->size(), QSize(640, 480));
        const int tabFont = PixelSize(u.pageControl);
        const int buttonFont = PixelSize(u.btn1st);
        ASSERT_EQ(PixelSize(u.lblBoardHomeid), 13);
        ASSERT_EQ(u.lbVroster->property("itemHeight").toInt(), 12);
        ASSERT_GT(u.lbVroster->count(), 0);
        const QRect periodButton = u.btn1st->geometry();
        const QRect pageButton = u.btnPlus->geometry();

        QTest::mouseClick(u.btnPlus, Qt::LeftButton);
        // Events are processed so the resize, the move and the relayout are done before anything
        // is measured.
        QApplication::processEvents();

        EXPECT_EQ(viewer->scaleSteps, 2);
        EXPECT_EQ(viewer->size(), QSize(704, 528));
        // After scaling, the window's frame is placed at the top-left corner of its screen.
        EXPECT_EQ(viewer->frameGeometry().topLeft(), viewer->screen()->geometry().topLeft());
        EXPECT_EQ(PixelSize(u.pageControl), tabFont + 1);
        EXPECT_EQ(PixelSize(u.btn1st), buttonFont + 1);  // takes the page control's font
        EXPECT_EQ(u.btn1st->geometry(), periodButton);  // not scaled
        EXPECT_EQ(u.btnPlus->geometry().size(), pageButton.size());
        EXPECT_EQ(u.pnlTop->height(), 84);

        // A label: geometry times 1.1, truncated; font one larger.
        EXPECT_EQ(u.lblBoardHomeid->geometry(), QRect(8, 4, 70, 16));
        EXPECT_EQ(PixelSize(u.lblBoardHomeid), 14);
        // A heading and the list under it.
        EXPECT_EQ(u.lblSummaryVroster->geometry(), QRect(357, 176, 312, 15));
        EXPECT_EQ(u.lbVroster->geometry(), QRect(360, 191, 309, 161));
        // Its twelve rows leave 13 pixels a row: a point more of text would
        // need 14, so the text grows less, and stays at 11 pixels.
        EXPECT_EQ(PixelSize(u.lbVroster), 11);
        // The list without a heading.
        EXPECT_EQ(u.lbPlays->geometry(), QRect(8, 35, 669, 317));

        // The lines are drawn at the new height.
        EXPECT_EQ(u.lbVroster->property("itemHeight").toInt(), 13);
        // Switching to the Summary page lets the roster list lay out its rows before a row is
        // measured.
        u.pageControl->setCurrentWidget(u.tbSummary);
        QApplication::processEvents();
        // A line is never lower than its font: the point the font grew by
        // can outgrow the tenth the line grew by.
        const QFontMetrics rows(u.lbVroster->font());
        EXPECT_EQ(u.lbVroster->visualItemRect(u.lbVroster->item(0)).height(),
                  std::max(13, rows.ascent() + rows.descent()));
        EXPECT_EQ(u.lbPlays->property("itemHeight").toInt(), 15);  // 14 owner-drawn

        // "+" then "-" does not give the designed size back.
        QTest::mouseClick(u.btnMinus, Qt::LeftButton);
        EXPECT_EQ(viewer->scaleSteps, 1);
        // A shrink multiplies by 0.92 and truncates: 704*0.92=647.68 and 528*0.92=485.76 give
        // 647x485, not 640x480.
        EXPECT_EQ(viewer->size(), QSize(647, 485));
        EXPECT_EQ(u.lbVroster->property("itemHeight").toInt(), 12);
        EXPECT_EQ(PixelSize(u.lblBoardHomeid), 13);
        // 357*0.92=328, 176*0.92=161 and 312*0.92=287. The height is 15*0.92=13.8, which truncates
        // to 13, plus the one pixel a label gains on shrinking, giving 14.
        EXPECT_EQ(u.lblSummaryVroster->geometry(), QRect(328, 161, 287, 14));
        // The list still starts right under its heading: heading top 161 plus heading height 14.
        EXPECT_EQ(u.lbVroster->geometry().top(), 161 + 14);
    });
}

TEST_F(ViewerCommands, MinusShrinksOnceBelowTheDesignedSizeThenStops)
{
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        QTest::mouseClick(u.btnMinus, Qt::LeftButton);
        QApplication::processEvents();
        // From step 1, the only shrink possible: 640*0.92=588.8 gives 588 and 480*0.92=441.6 gives
        // 441, and the top panel becomes 70 (77*0.92=70.84).
        EXPECT_EQ(viewer->scaleSteps, 0);
        EXPECT_EQ(viewer->size(), QSize(588, 441));
        EXPECT_EQ(viewer->frameGeometry().topLeft(), viewer->screen()->geometry().topLeft());
        EXPECT_EQ(u.pnlTop->height(), 70);
        // A label gets one pixel more after shrinking, a list line as well.
        EXPECT_EQ(u.lblSummaryVroster->geometry(), QRect(299, 147, 261, 13));
        EXPECT_EQ(PixelSize(u.lblSummaryVroster), 10);
        EXPECT_EQ(u.lbVroster->geometry(), QRect(301, 160, 258, 135));
        EXPECT_EQ(u.lbVroster->property("itemHeight").toInt(), 12);  // 11 + 1
        u.pageControl->setCurrentWidget(u.tbSummary);
        QApplication::processEvents();
        // The list still shows its twelve rows: 11 pixels each in its 133,
        // as much as its smaller text needs.
        EXPECT_EQ(u.lbVroster->visualItemRect(u.lbVroster->item(0)).height(), 11);

        // The smallest step: nothing changes.
        const QRect label = u.lblSummaryVroster->geometry();
        QTest::mouseClick(u.btnMinus, Qt::LeftButton);
        // Step 0 is the floor: the count stays at 0 and neither the size nor the label changes.
        EXPECT_EQ(viewer->scaleSteps, 0);
        EXPECT_EQ(viewer->size(), QSize(588, 441));
        EXPECT_EQ(u.lblSummaryVroster->geometry(), label);
        EXPECT_EQ(PixelSize(u.lblSummaryVroster), 10);

        // And "+" enlarges from there.
        QTest::mouseClick(u.btnPlus, Qt::LeftButton);
        EXPECT_EQ(viewer->scaleSteps, 1);
        // 588*1.1=646.8 gives 646, one pixel narrower than the 647 reached by "+" then "-",
        // because each step truncates.
        EXPECT_EQ(viewer->size(), QSize(646, 485));
        EXPECT_EQ(PixelSize(u.lblSummaryVroster), 11);
    });
}

TEST_F(ViewerCommands, ScalingTakesThePlayerWindowAlong)
{
    // The player window is moved first to show that scaling changes its size and keeps its
    // position.
    player->move(40, 30);
    const QPoint place = player->pos();
    ASSERT_EQ(player->size(), QSize(640, 480));
    std::map<QWidget*, int> fonts;
    // The font of each checked player widget is recorded before scaling, so each can be compared
    // with its own start.
    for (QWidget* w : std::initializer_list<QWidget*>{player->lblGameStats, player->lblPlays, player->memoStats,
                                                      player->memoPlays, player->btnDone})
        fonts[w] = PixelSize(w);

    // ScaleViewer is called directly, with no game open; the player window is resized with the
    // viewer by the same 1.1 factor, 640x480 to 704x528.
    viewer->ScaleViewer(+1);
    EXPECT_EQ(player->size(), QSize(704, 528));
    EXPECT_EQ(player->pos(), place);
    EXPECT_EQ(player->memoStats->geometry(), QRect(8, 37, 678, 166));
    EXPECT_EQ(player->memoPlays->geometry(), QRect(7, 246, 678, 238));
    EXPECT_EQ(player->btnDone->geometry(), QRect(578, 3, 106, 22));
    EXPECT_EQ(player->btnPrint->geometry(), QRect(8, 8, 45, 22));
    EXPECT_EQ(player->btnCopy->geometry(), QRect(8, 215, 45, 22));
    EXPECT_EQ(player->lblGameStats->geometry().topLeft(), QPoint(61, 12));
    EXPECT_EQ(player->lblPlays->geometry().topLeft(), QPoint(61, 218));
    for (const auto& [w, size] : fonts) EXPECT_EQ(PixelSize(w), size + 1) << w->objectName().toStdString();

    // Shrinking: the memos get no extra pixel, the buttons do.
    viewer->ScaleViewer(-1);
    // The same 0.92 shrink as the viewer: 704*0.92 gives 647 and 528*0.92 gives 485.
    EXPECT_EQ(player->size(), QSize(647, 485));
    EXPECT_EQ(player->memoStats->geometry(), QRect(7, 34, 623, 152));
    EXPECT_EQ(player->btnDone->geometry(), QRect(531, 2, 97, 21));
    for (const auto& [w, size] : fonts) EXPECT_EQ(PixelSize(w), size) << w->objectName().toStdString();
}

// ---- keys ----

TEST_F(ViewerCommands, PageKeysInEitherCaseWhileAListHasTheFocus)
{
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        const struct {
            char key;
            QWidget* page;
        } cases[] = {{'g', u.tbSummary}, {'s', u.tbStats}, {'t', u.tbTeam}, {'h', u.tbHstats}, {'v', u.tbVstats}, {'p', u.tbPlays}, {'o', u.tbScorePen}};
        for (const auto& c : cases) {
            for (const char key : {c.key, char(std::toupper(c.key))}) {
                // Start from a page other than the target, a list of it focused.
                const bool onHome = c.page != u.tbHstats;
                // The test starts on the Hstats page unless Hstats is the target, in which case it
                // starts on Vstats. The list of that page gets the focus and its first row.
                u.pageControl->setCurrentWidget(onHome ? u.tbHstats : u.tbVstats);
                QListWidget* list = onHome ? u.lbStatsHstats : u.lbStatsVstats;
                list->setFocus();
                list->setCurrentRow(0);
                ASSERT_EQ(QApplication::focusWidget(), list);

                // The key goes to the focused list, not to the window, so the command has to reach
                // the viewer from there.
                QTest::keyClick(list, key);
                EXPECT_EQ(u.pageControl->currentWidget(), c.page) << "key " << key;
            }
        }

        // The buttons of the bottom panel have the focus: the same.
        u.btnHelp->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), u.btnHelp);
        QTest::keyClick(u.btnHelp, 'p');
        EXPECT_EQ(u.pageControl->currentWidget(), u.tbPlays);
        // A button passes the key on to its panel and the window: still one
        // command per key.
        QTest::keyClick(u.btnHelp, '+');
        // From step 1, "+" gives 2 and "-" gives 1 again. Had the key been acted on both by the
        // button's panel and by the window, the count would have moved by two.
        EXPECT_EQ(viewer->scaleSteps, 2);
        QTest::keyClick(u.btnHelp, '-');
        EXPECT_EQ(viewer->scaleSteps, 1);

        // Other keys, and letters typed with Control, do nothing.
        u.pageControl->setCurrentWidget(u.tbTeam);
        u.lbTeamSummary->setFocus();
        // "x", "1" and space have no command, and Control+S is not taken as "s"; the page and the
        // scale step both stay.
        for (const char key : {'x', '1', ' '}) QTest::keyClick(u.lbTeamSummary, key);
        QTest::keyClick(u.lbTeamSummary, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(u.pageControl->currentWidget(), u.tbTeam);
        EXPECT_EQ(viewer->scaleSteps, 1);
    });
}

TEST_F(ViewerCommands, KeysReachTheFocusedListToo)
{
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        u.pageControl->setCurrentWidget(u.tbPlays);
        QListWidget* list = u.lbPlays;
        list->setFocus();
        list->setCurrentRow(0);
        // The page stays (the key is no page's), and the list moves down.
        QTest::keyClick(list, Qt::Key_Down);
        // Down is the list's own key; no page has it, so the list moves from row 0 to row 1.
        EXPECT_EQ(list->currentRow(), 1);

        // "+" both enlarges and is seen by the list (which ignores it).
        QTest::keyClick(list, '+');
        // "+" enlarges from step 1 to 2, while the row and the focus stay where they were.
        EXPECT_EQ(viewer->scaleSteps, 2);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(QApplication::focusWidget(), list);
    });
}

TEST_F(ViewerCommands, PlusEqualsAndMinusKeysScaleEvenWithTheirButtonsDisabled)
{
    // "0" for Plus and Minus under Controls disables the two buttons at activation; the keys must
    // still scale.
    WriteSetting("Controls", "Plus", "0");
    WriteSetting("Controls", "Minus", "0");
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        ASSERT_FALSE(u.btnPlus->isEnabled());
        ASSERT_FALSE(u.btnMinus->isEnabled());
        u.pageControl->setCurrentWidget(u.tbSummary);
        u.lbHroster->setFocus();

        QTest::keyClick(u.lbHroster, '+');
        EXPECT_EQ(viewer->scaleSteps, 2);
        EXPECT_EQ(viewer->size(), QSize(704, 528));
        QTest::keyClick(u.lbHroster, '=');
        EXPECT_EQ(viewer->scaleSteps, 3);
        // "=" counts as "+": 704*1.1=774.4 and 528*1.1=580.8 give 774x580. "-" then gives
        // 774*0.92=712.08 and 580*0.92=533.6, so 712x533.
        EXPECT_EQ(viewer->size(), QSize(774, 580));
        QTest::keyClick(u.lbHroster, '-');
        EXPECT_EQ(viewer->scaleSteps, 2);
        EXPECT_EQ(viewer->size(), QSize(712, 533));

        // A click on a disabled button does nothing.
        QTest::mouseClick(u.btnPlus, Qt::LeftButton);
        EXPECT_EQ(viewer->scaleSteps, 2);
    });
}

TEST_F(ViewerCommands, EscapeLeavesTheViewerOpen)
{
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        u.pageControl->setCurrentWidget(u.tbSummary);
        u.lbVroster->setFocus();
        // Escape goes first to a focused list and then to the window itself. Neither closes the
        // viewer or stops its monitoring.
        QTest::keyClick(u.lbVroster, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_TRUE(viewer->monitoring);
        QTest::keyClick(viewer, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(viewer->isVisible());
    });
}

// ---- the player lists ----

struct PlayerList {
    QListWidget* list;
    QWidget* page;
    // Index into gameRecord.rosters: 0 goes with the V lists, 1 with the H lists.
    int team;
};

std::vector<PlayerList> PlayerLists(Ui::TformViewer& u)
{
    // The six lists that can open a player: both rosters on the Summary page, and the skater and
    // goalie lists on each team's stats page.
    return {{u.lbVroster, u.tbSummary, 0}, {u.lbHroster, u.tbSummary, 1}, {u.lbStatsVstats, u.tbVstats, 0}, {u.lbStatsHstats, u.tbHstats, 1}, {u.lbStatsVgoalie, u.tbVstats, 0}, {u.lbStatsHgoalie, u.tbHstats, 1}};
}

// The rows of a list that show a player: the uniform in the first two
// columns, and that team's roster holding that uniform with that name.
std::vector<int> PlayerRows(const QListWidget* list, int team)
{
    std::vector<int> rows;
    for (int row = 0; row < list->count(); ++row) {
        const QString line = list->item(row)->text();
        // The uniform is read from the first two columns. Lines that don't start with a digit,
        // such as headings and totals, are skipped.
        const QString uni = line.left(2).trimmed();
        if (uni.isEmpty() || !uni.at(0).isDigit()) continue;
        // The name is taken from the 20 columns after the uniform and compared with the roster
        // name, trimmed in the same way.
        const QString name = line.mid(3, 20).trimmed();
        for (const BoxLine& b : gameRecord.rosters[team]) {
            char stored[sizeof b.name];
            // The roster name is copied into a buffer of the field's own size and right-trimmed
            // before it is compared.
            CopyField(stored, b.name);
            TrimRight(stored);
            if (QString::fromLatin1(b.uni).trimmed() == uni && QString::fromLatin1(stored) == name) {
                rows.push_back(row);
                break;
            }
        }
    }
    return rows;
}

std::string ExpectedUni(const QListWidget* list, int row)
{
    // The uniform exactly as the list line shows it, to compare with what the player window was
    // opened for.
    return list->item(row)->text().left(2).trimmed().toStdString();
}

TEST_F(ViewerCommands, DoubleClickAndEnterOnEachPlayerListOpenThatPlayer)
{
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        for (const PlayerList& l : PlayerLists(u)) {
            SCOPED_TRACE(l.list->objectName().toStdString());
            u.pageControl->setCurrentWidget(l.page);
            QApplication::processEvents();
            const std::vector<int> rows = PlayerRows(l.list, l.team);
            ASSERT_FALSE(rows.empty());

            // Double-click on the last player of the list.
            const int clicked = rows.back();
            // The row is scrolled into view so that its centre lies inside the viewport where the
            // mouse is clicked.
            l.list->scrollToItem(l.list->item(clicked));
            const QPoint at = l.list->visualItemRect(l.list->item(clicked)).center();
            // The single click selects the row, and the double click on the same point then opens
            // that player.
            QTest::mouseClick(l.list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(l.list->viewport(), Qt::LeftButton, {}, at);
            ASSERT_TRUE(player->isVisible());
            EXPECT_EQ(player->playerTeam, l.team);
            EXPECT_EQ(std::string(player->playerUni), ExpectedUni(l.list, clicked));
            EXPECT_TRUE(player->windowTitle().startsWith("#" + QString::fromStdString(ExpectedUni(l.list, clicked))))
                << player->windowTitle().toStdString();
            Reactivate();

            // Enter on the first player, chosen with the keyboard.
            const int entered = rows.front();
            u.pageControl->setCurrentWidget(l.page);
            l.list->setFocus();
            l.list->setCurrentRow(entered);
            // playerUni is cleared before each key, so a value left from the double-click cannot
            // pass the check.
            player->playerUni[0] = '\0';
            QTest::keyClick(l.list, Qt::Key_Return);
            ASSERT_TRUE(player->isVisible());
            EXPECT_EQ(player->playerTeam, l.team);
            EXPECT_EQ(std::string(player->playerUni), ExpectedUni(l.list, entered));
            Reactivate();

            // The keypad's Enter as well.
            l.list->setFocus();
            player->playerUni[0] = '\0';
            // The keypad's Enter arrives as Key_Enter with the keypad modifier, not as Key_Return.
            QTest::keyClick(l.list, Qt::Key_Enter, Qt::KeypadModifier);
            ASSERT_TRUE(player->isVisible());
            EXPECT_EQ(std::string(player->playerUni), ExpectedUni(l.list, entered));
            Reactivate();

            // No line selected: Enter does nothing; other keys do nothing.
            l.list->setFocus();
            // Return with no line selected, then Space with a line selected. The player window,
            // hidden by Reactivate, must stay hidden after both.
            l.list->clearSelection();
            QTest::keyClick(l.list, Qt::Key_Return);
            l.list->setCurrentRow(entered);
            QTest::keyClick(l.list, Qt::Key_Space);
            EXPECT_FALSE(player->isVisible());
        }
    });
}

TEST_F(ViewerCommands, TeamTotalsLineOpensThePlayerWindowWithoutUniform)
{
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        u.pageControl->setCurrentWidget(u.tbHstats);
        QListWidget* list = u.lbStatsHstats;
        int totals = -1;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().contains("Team totals")) totals = row;
        ASSERT_GE(totals, 0);
        // "99" is set in advance, so an empty uniform afterwards proves the window was opened with
        // the uniform cleared.
        std::strcpy(player->playerUni, "99");
        list->setFocus();
        list->setCurrentRow(totals);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(player->isVisible());
        EXPECT_EQ(player->playerTeam, 1);
        EXPECT_STREQ(player->playerUni, "");
    });
}

TEST_F(ViewerCommands, ShowPlayerByNameIgnoresTrailingBlanks)
{
    ViewSample([&] {
        // The first named home player, asked for with and without the blanks
        // of the name column.
        const BoxLine* first = nullptr;
        for (const BoxLine& b : gameRecord.rosters[1])
            if (!IsBlank(b.name)) {
                first = &b;
                break;
            }
        ASSERT_NE(first, nullptr);
        char name[sizeof first->name];
        CopyField(name, first->name);
        TrimRight(name);
        char uni[sizeof first->uni];
        CopyField(uni, first->uni);
        // The name is asked for exactly and again with six trailing blanks; both must find the
        // same stored uniform.
        for (const std::string& asked : {std::string(name), std::string(name) + "      "}) {
            player->playerUni[0] = '\0';
            viewer->ShowPlayerByName(1, asked);
            EXPECT_STREQ(player->playerUni, uni) << "\"" << asked << "\"";
        }
    });
}

// ---- buttons ----

TEST_F(ViewerCommands, PrintPutsTheWindowsImageOnThePrinter)
{
    const fs::path pdf = dir / "viewer.pdf";
    // The hook turns the printer into a PDF writer in the temporary folder, so the print lands in
    // a file that can be read back.
    TformViewer::preparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
    };
    CapturedBoxes boxes;
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        u.pageControl->setCurrentWidget(u.tbPlays);
        QApplication::processEvents();
        QTest::mouseClick(u.btnPrint, Qt::LeftButton);
        // The confirmation box is captured instead of shown, and it must be the only box.
        ASSERT_EQ(boxes.texts(), QStringList{"Printing to the default printer."});
        // As it was when printed: the Print button has the focus.
        const QImage shown = viewer->grab().toImage();

        const QImage printed = PdfImage(ReadFile(pdf));
        ASSERT_FALSE(printed.isNull());
        ASSERT_EQ(printed.size(), shown.size());
        // A mean difference under 6 allows for lossy compression. Over 15 against the Summary page
        // shows the printed image really is the Plays page.
        EXPECT_LT(MeanDifference(printed, shown), 6.0);
        // Not any image: the play-by-play page, not the summary.
        u.pageControl->setCurrentWidget(u.tbSummary);
        QApplication::processEvents();
        EXPECT_GT(MeanDifference(printed, viewer->grab().toImage()), 15.0);
    });
}

TEST_F(ViewerCommands, PrintWithoutPrinterSaysSoAndConfirmsNothing)
{
    // The test runs only where there is no default printer.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed here";
    CapturedBoxes boxes;
    ViewSample([&] { QTest::mouseClick(viewer->ui->btnPrint, Qt::LeftButton); });
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("no printer is installed")) << boxes.boxes()[0].text.toStdString();
}

TEST_F(ViewerCommands, CopyPutsTheWindowsImageOnTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    CapturedBoxes boxes;
    ViewSample([&] {
        // The window is enlarged first, so the copy must follow the current size, not the designed
        // one.
        QTest::mouseClick(viewer->ui->btnPlus, Qt::LeftButton);  // not the designed size
        QApplication::processEvents();
        QTest::mouseClick(viewer->ui->btnCopy, Qt::LeftButton);
        EXPECT_EQ(boxes.texts(), QStringList{"Window copied to the clipboard."});
        const QImage copied = QGuiApplication::clipboard()->image();
        ASSERT_EQ(copied.size(), viewer->size());
        // The clipboard keeps the image as it is, so the difference must be exactly 0.
        EXPECT_EQ(MeanDifference(copied, viewer->grab().toImage()), 0.0);
    });
}

TEST_F(ViewerCommands, ColorsNoticeOnceInViewOnlyModeThenTheWindowThenTheColours)
{
    formMain->viewOnly = true;
    CapturedBoxes boxes;
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        // The user picks red pages and presses OK.
        WhenModal(colors, [&] {
            viewer->colorPageBack = 0x000000FF;
            QTest::mouseClick(colors->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(u.btnColors, Qt::LeftButton);
        EXPECT_EQ(boxes.texts(),
                  QStringList{"Colors will be changed for your computer screen only -- view-only mode is currently set."});
        EXPECT_EQ(u.pnlSummary->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_EQ(u.lbPlays->palette().color(QPalette::Base), QColor(255, 0, 0));

        WhenModal(colors, [&] { colors->reject(); });
        QTest::mouseClick(u.btnColors, Qt::LeftButton);
        // The second time the dialog is cancelled, and no further notice appears: there is still
        // just the one box.
        EXPECT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(viewer->colorsWarned);
    });
    // View-only: nothing saved.
    char value[kSettingSize];
    // "none" comes back as the default, which shows no colour was written in view-only mode.
    ReadSetting("Colors", "ColorPageback", "none", value);
    EXPECT_STREQ(value, "none");

    // Once per run: a later view does not show it again.
    ViewSample([&] {
        // The same viewer object is used for a second view, so colorsWarned keeps the earlier
        // notice from showing again.
        WhenModal(colors, [&] { colors->reject(); });
        QTest::mouseClick(viewer->ui->btnColors, Qt::LeftButton);
    });
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(ViewerCommands, ColorsWithoutViewOnlyModeShowsNoNotice)
{
    CapturedBoxes boxes;
    ViewSample([&] {
        bool opened = false;
        WhenModal(colors, [&] {
            // The flag proves the dialog really opened even though no notice came before it.
            opened = true;
            colors->reject();
        });
        QTest::mouseClick(viewer->ui->btnColors, Qt::LeftButton);
        EXPECT_TRUE(opened);
    });
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_FALSE(viewer->colorsWarned);
}

TEST_F(ViewerCommands, UpdateReloadsAtOnceAndTurnsOnTheAutomaticReload)
{
    Write("game.xml", GameText("One"));
    View("game.xml", [&] {
        // Paused, and no tick: Update reloads all the same.
        QTest::mouseClick(viewer->ui->btnPause, Qt::LeftButton);
        Write("game.xml", GameText("Two"));
        ASSERT_EQ(viewer->windowTitle(), Caption("One"));
        QTest::mouseClick(viewer->ui->btnUpdate, Qt::LeftButton);
        EXPECT_EQ(viewer->windowTitle(), Caption("Two"));
        EXPECT_TRUE(viewer->autoReload);
        QTest::mouseClick(viewer->ui->btnPause, Qt::LeftButton);
    });
}

TEST_F(ViewerCommands, HelpShowsTheViewersHelpText)
{
    // The help text is copied into the temporary start folder, where the help window looks for it.
    fs::copy_file(fs::path(FENWOLD_SOURCE_DIR) / "data" / "hviewer.rtf", dir / "hviewer.rtf");
    ViewSample([&] {
        QTest::mouseClick(viewer->ui->btnHelp, Qt::LeftButton);
        EXPECT_TRUE(help->isVisible());
        EXPECT_FALSE(help->memoHelp->toPlainText().trimmed().isEmpty());
    });
}

// ---- settings at activation ----

TEST_F(ViewerCommands, ResizeEnlargesTheMaximisedWindowAtTheFirstActivationOnly)
{
    // "2" gives two steps on top of the designed step 1, at the first activation only, with the
    // window maximised. The player window is scaled too: 640 to 704 to 774 and 480 to 528 to 580.
    WriteSetting("Controls", "Resize", "2");
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        EXPECT_TRUE(viewer->isMaximized());
        EXPECT_EQ(viewer->scaleSteps, 3);
        EXPECT_EQ(u.lbVroster->property("itemHeight").toInt(), 14);  // 12, 13, 14
        EXPECT_EQ(PixelSize(u.lblBoardHomeid), 16);  // 13 pixels and 2 points
        EXPECT_EQ(u.pnlTop->height(), 92);  // 77, 84, 92
        EXPECT_EQ(player->size(), QSize(774, 580));
    });
    // Later activations leave the size alone.
    ViewSample([&] {
        // The second view activates the same viewer again; the count stays at 3 and no step is
        // added.
        EXPECT_EQ(viewer->scaleSteps, 3);
        EXPECT_EQ(PixelSize(viewer->ui->lblBoardHomeid), 16);
    });
}

TEST_F(ViewerCommands, ActivationLoadsTheStoredColours)
{
    // Colours are stored as hex strings with red in the lowest byte: 0x000000ff is red and
    // 0x0000ff00 is green.
    WriteSetting("Colors", "ColorPageback", "0x000000ff");
    WriteSetting("Colors", "ColorVtext", "0x0000ff00");
    ViewSample([&] {
        Ui::TformViewer& u = *viewer->ui;
        EXPECT_EQ(viewer->colorPageBack, 0x000000FFu);
        EXPECT_EQ(u.pnlSummary->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_EQ(u.lbVroster->palette().color(QPalette::Text), QColor(0, 255, 0));
    });
}

}  // namespace
