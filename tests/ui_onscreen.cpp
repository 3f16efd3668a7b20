// What the user sees on the screen, rendered offscreen with the real
// widgets: in every window at its designed size, every label's lines inside
// its box and clear of its siblings, every button's, tab's and menu's
// caption inside its box and every widget inside its parent, in the faces
// that stand for the layouts'; in the viewer, labels, lists and tabs at
// every enlargement step; the status lines; the pages after a View that
// failed; and the windows' keys, focus and plain texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QRawFont>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/keplist.h"
#include "platform/application.h"
#include "platform/fileio.h"
#include "platform/layoutfonts.h"
#include "platform/statusline.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/fmopt.h"
#include "shell/fmreport.h"
#include "support/readfile.h"
#include "support/httpserver.h"
#include "support/startdir.h"
#include "support/viewertest.h"
#include "ui_fmcolors.h"
#include "ui_fmreport.h"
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
QT_END_NAMESPACE

namespace {

const fs::path kSamples = fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples";

std::string Name(const QWidget* w)
{
    return w->objectName().toStdString();
}

// The reason the status line gives after a file's name: the system's own
// text for the error, in the user's language.
QString SystemReason(int error)
{
    return " (" + QString::fromLocal8Bit(std::strerror(error)) + ")";
}

// The lines a label breaks its text into, in its box.
int LineCount(const QLabel* label)
{
    const QRect box = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRectF need = QFontMetricsF(label->font()).boundingRect(QRectF(0, 0, box.width(), 100000), flags, label->text());
    return qRound(need.height() / QFontMetricsF(label->font()).lineSpacing());
}

// Where the label's text leaves ink, in its parent's coordinates.
QRect InkRect(const QLabel* label)
{
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const_cast<QLabel*>(label)->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb background =
        label->autoFillBackground() ? label->palette().color(label->backgroundRole()).rgba() : qRgba(0, 0, 0, 0);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    return ink.translated(label->pos());
}

// The label's lines fit its box (a status line that shortens its text only
// in height), and no sibling stacked above it lies over its text.
void ExpectLabelShown(const QLabel* label, const std::string& where)
{
    if (label->text().isEmpty()) return;
    const QRect box = label->contentsRect();
    const QFontMetrics metrics(label->font());
    const int lines = LineCount(label);
    const int height = metrics.ascent() + metrics.descent() + (lines - 1) * metrics.lineSpacing();
    EXPECT_LE(height, box.height()) << Name(label) << " " << where << ": " << lines << " lines below its box";
    if (label->objectName() != "lblInfo" && !label->wordWrap()) {
        for (const QString& line : label->text().split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), box.width())
                << Name(label) << " " << where << ": text beyond its box: " << line.toStdString();
    }

    const QRect ink = InkRect(label);
    const QObjectList& siblings = label->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
        const auto* other = qobject_cast<const QWidget*>(siblings[i]);
        // The pause notice lies over the scoreboard's end on purpose.
        if (!other || !other->isVisible() || other->objectName() == "lblPaused") continue;
        EXPECT_FALSE(other->geometry().intersects(ink))
            << Name(label) << " " << where << ": covered by " << Name(other);
    }
}

// Rows at least as tall as the list's font, and every line within the
// list's width (an owner-drawn line's colour code is not drawn).
void ExpectListShown(const QListWidget* list, const std::string& where)
{
    if (list->count() == 0) return;
    const QFontMetrics metrics(list->font());
    const bool ownerDrawn = !dynamic_cast<const FixedLineDelegate*>(list->itemDelegate());
    EXPECT_GE(list->visualItemRect(list->item(0)).height(), metrics.ascent() + metrics.descent())
        << Name(list) << " " << where << ": rows shorter than the font";
    for (int i = 0; i < list->count(); ++i) {
        QString line = list->item(i)->text();
        if (ownerDrawn) line = line.mid(1);
        EXPECT_LE(metrics.horizontalAdvance(line), list->viewport()->width())
            << Name(list) << " " << where << ": line " << i << " wider than the list";
    }
}

// A caption as it is drawn: an "&" marks the next letter and is not drawn.
QString Drawn(const QString& caption)
{
    QString drawn;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        drawn += caption[i];
    }
    return drawn;
}

// A button's caption inside the room its style leaves for text, a pixel
// clear of the bevel at either side: a caption that touches the bevel reads
// as cut.
void ExpectButtonShown(const QAbstractButton* button, const std::string& where)
{
    if (button->text().isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement room = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) room = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(button)) room = QStyle::SE_RadioButtonContents;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    }
    const QRect box = button->style()->subElementRect(room, &option, button);
    const QFontMetrics metrics(button->font());
    const QString caption = Drawn(button->text());
    EXPECT_LE(metrics.horizontalAdvance(caption) + 2, box.width())
        << Name(button) << " " << where << ": \"" << caption.toStdString() << "\" wider than its button";
    EXPECT_LE(metrics.ascent() + metrics.descent(), box.height())
        << Name(button) << " " << where << ": \"" << caption.toStdString() << "\" taller than its button";
}

// Every tab's caption inside its tab, and every tab inside what shows the
// bar: none behind the bar's scroll buttons.
void ExpectTabsShown(const QTabBar* bar, const std::string& where)
{
    const QFontMetrics metrics(bar->font());
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    const QRect shown = bar->parentWidget()->rect();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        const QString caption = Drawn(bar->tabText(i));
        EXPECT_LE(metrics.horizontalAdvance(caption) + space, tab.width())
            << Name(bar->parentWidget()) << " " << where << ": tab \"" << caption.toStdString() << "\" cut";
        EXPECT_LE(metrics.ascent() + metrics.descent(), tab.height())
            << Name(bar->parentWidget()) << " " << where << ": tab \"" << caption.toStdString() << "\" too low";
        EXPECT_TRUE(shown.contains(tab.translated(bar->pos())))
            << Name(bar->parentWidget()) << " " << where << ": tab \"" << caption.toStdString() << "\" out of sight";
    }
}

// Every menu of a menu bar with room for its caption.
void ExpectMenusShown(const QMenuBar* bar, const std::string& where)
{
    const QFontMetrics metrics(bar->font());
    for (QAction* action : bar->actions()) {
        const QString caption = Drawn(action->text());
        const QRect item = bar->actionGeometry(action);
        EXPECT_LE(metrics.horizontalAdvance(caption), item.width())
            << Name(bar->window()) << " " << where << ": menu \"" << caption.toStdString() << "\" cut";
        EXPECT_TRUE(bar->rect().contains(item))
            << Name(bar->window()) << " " << where << ": menu \"" << caption.toStdString() << "\" out of sight";
    }
}

// What a window shows of its own: not the widgets of a dialog it owns,
// which is a window of its own.
template <typename T>
QList<T*> Shown(const QWidget* window)
{
    QList<T*> shown;
    for (T* w : window->findChildren<T*>())
        if (w->window() == window && w->isVisibleTo(window)) shown.append(w);
    return shown;
}

// What every enlargement step still shows whole: every label, list and tab.
void ExpectTextShown(const QWidget* window, const std::string& where)
{
    for (const QLabel* label : Shown<QLabel>(window)) ExpectLabelShown(label, where);
    for (const QListWidget* list : Shown<QListWidget>(window)) ExpectListShown(list, where);
    for (const QTabBar* bar : Shown<QTabBar>(window)) ExpectTabsShown(bar, where);
}

// At the designed size, every caption as well, and every widget inside its
// parent: a panel, page control or memo laid out to fill the window ends at
// the window's edges. (Enlarged, the period buttons keep their size while
// their captions follow the pages' font, and shrunk, the window ends before
// the bottom row of buttons, which keeps its size and place.)
void ExpectWindowShown(const QWidget* window, const std::string& where)
{
    ExpectTextShown(window, where);
    for (const QAbstractButton* button : Shown<QAbstractButton>(window)) ExpectButtonShown(button, where);
    for (const QMenuBar* bar : Shown<QMenuBar>(window)) ExpectMenusShown(bar, where);
    for (const QGroupBox* group : Shown<QGroupBox>(window))
        EXPECT_LE(QFontMetrics(group->font()).horizontalAdvance(Drawn(group->title())), group->contentsRect().width())
            << Name(group) << " " << where << ": title wider than its box";
    for (const QWidget* w : Shown<QWidget>(window))
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << Name(w) << " " << where << ": beyond " << Name(w->parentWidget());
}

// Every line of a memo without scrolling, none wider than the memo.
void ExpectMemoWhole(const QPlainTextEdit* memo, const std::string& where)
{
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << Name(memo) << " " << where << ": lines below the fold " << memo->viewport()->height() << " " << memo->document()->size().height() << " " << memo->document()->documentMargin() << " " << memo->frameWidth();
    const QFontMetrics metrics(memo->font());
    for (const QString& line : memo->toPlainText().split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), memo->viewport()->width())
            << Name(memo) << " " << where << ": " << line.toStdString();
}

void Settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

class OnScreen : public ViewerWindowTest {
protected:
    void SetUp() override
    {
        ViewerWindowTest::SetUp();
        for (int t = 0; t < 2; ++t) {
            KepListFree(SeasonLists[t]);
            KepListFree(CareerLists[t]);
        }
    }

    void LoadSeasonsAndCareers()
    {
        ASSERT_TRUE(formLoadSeason->LoadSeason(0, (kSamples / "vseas.xml").string()));
        ASSERT_TRUE(formLoadSeason->LoadSeason(1, (kSamples / "hseas.xml").string()));
        formLoadCareer->LoadCareer(0, (kSamples / "vcar.xml").string());
        formLoadCareer->LoadCareer(1, (kSamples / "hcar.xml").string());
    }

};

// ---- text that fits

// The last step at which the enlarged viewer (640 x 480 times 1.1 a step)
// still fits a 1280 x 1024 screen.
constexpr int kLargestSteps = 7;

TEST_F(OnScreen, EveryPageAndThePlayerWindowFitAtEveryScale)
{
    LoadSeasonsAndCareers();
    ViewGame(viewer, QString::fromStdString((kSamples / "lcgame.xml").string()), [&] {
        Ui::TformViewer& u = *viewer->ui;
        ASSERT_GT(u.lbVroster->count(), 0);
        auto checkAll = [&](const std::string& scale) {
            const auto expectShown = scale == "normal size" ? ExpectWindowShown : ExpectTextShown;
            for (int page = 0; page < u.pageControl->count(); ++page) {
                u.pageControl->setCurrentIndex(page);
                Settle();
                expectShown(viewer, scale + ", page " + u.pageControl->tabText(page).toStdString());
            }
            // A goalie shows the most lines: statistics and goalie rows for
            // game, season and career.
            for (const auto& [team, uni] : {std::pair{0, "4"}, std::pair{1, "2"}}) {
                player->ShowPlayer(team, uni);
                Settle();
                const std::string where = scale + ", player " + uni;
                expectShown(player, where);
                ExpectMemoWhole(player->memoStats, where);
            }
            player->hide();
        };
        checkAll("normal size");
        ASSERT_EQ(player->memoStats->toPlainText().split('\n').size(), 12);

        viewer->btnPauseClick();  // the pause notice is scaled with the rest
        QTest::mouseClick(u.btnMinus, Qt::LeftButton);
        ASSERT_EQ(viewer->scaleSteps, 0);
        checkAll("smallest size");
        for (int step = 1; step <= kLargestSteps; ++step) {
            QTest::mouseClick(u.btnPlus, Qt::LeftButton);
            Settle();
            // The notice stays at the right edge of the scoreboard.
            EXPECT_EQ(u.lblPaused->geometry().right(), u.pnlTop->width() - 1) << step;
            checkAll("step +" + std::to_string(step));
        }
        viewer->btnPauseClick();
    });
}

// Each window as it first shows and in the states that change its
// captions: the report window in edit mode and scrolled, the viewer paused.
TEST_F(OnScreen, EveryCaptionOfEveryWindowFitsAtTheDesignedSize)
{
    for (const char* help : {"hsetup.rtf", "hviewer.rtf"})
        start.Write(help, ReadFile(fs::path(FENWOLD_SOURCE_DIR) / "data" / help));
    TformOptions options;
    TformHelp help;
    TformColors colors;
    TformReport report;
    report.baseFontSize = 10;
    report.fontName = "Lucida Sans Typewriter";
    report.backColor = 0x00FFFFFF;
    report.lineCount = 99999;
    report.pageCount = 2;
    report.lines = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"Hello", "<page>", "World"});
    Ui::TformReport& r = *report.ui;

    const struct {
        const char* name;
        QWidget* window;
        std::function<void()> show;  // shows the window in the state named
    } cases[] = {
        {"launcher", formMain, [] { formMain->show(); }},
        {"options", &options, [&] { options.show(); }},
        {"setup help", &help, [&] { help.ShowHelpFile("hsetup.rtf"); }},
        {"viewer help", &help, [&] { help.ShowHelpFile("hviewer.rtf"); }},
        {"colours and their sample page", &colors, [&] {
             colors.ShowSample();
             colors.show();
         }},
        {"report", &report, [&] { report.show(); }},
        {"report, edit mode", &report, [&] {
             report.show();
             QTest::mouseClick(r.btnEdit, Qt::LeftButton);
             ASSERT_EQ(r.btnEdit->text(), "&Done");
         }},
        {"report, scrolled", &report, [&] {
             QTest::mouseClick(r.btnEdit, Qt::LeftButton);
             ASSERT_EQ(r.btnEdit->text(), "&Edit");
             r.scrollVert->setValue(99);
             ASSERT_EQ(r.labelLines->text(), "Line 100 of 99999");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
        Settle();
        ExpectWindowShown(c.window, c.name);
    }
    for (const auto& c : cases) c.window->hide();

    ViewGame(viewer, QString::fromStdString((kSamples / "lcgame.xml").string()), [&] {
        viewer->btnPauseClick();
        ASSERT_EQ(viewer->ui->btnPause->text(), "Resume");
        Settle();
        ExpectWindowShown(viewer, "paused");
        viewer->btnPauseClick();
    });
}

TEST_F(OnScreen, ScaleStepsChangeFontsByAPoint)
{
    ViewGame(viewer, QString::fromStdString((kSamples / "lcgame.xml").string()), [&] {
        Ui::TformViewer& u = *viewer->ui;
        const double board = u.lblBoardTmInfo->font().pointSizeF();
        // A list whose rows have room for a point more (the roster's have
        // not: ui_scalerows.cpp).
        const double list = u.lbPlays->font().pointSizeF();
        const double memo = player->memoStats->font().pointSizeF();
        ASSERT_GT(board, 0);
        QTest::mouseClick(u.btnPlus, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(u.lblBoardTmInfo->font().pointSizeF(), board + 1);
        EXPECT_DOUBLE_EQ(u.lbPlays->font().pointSizeF(), list + 1);
        EXPECT_DOUBLE_EQ(player->memoStats->font().pointSizeF(), memo + 1);
        QTest::mouseClick(u.btnMinus, Qt::LeftButton);
        QTest::mouseClick(u.btnMinus, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(u.lblBoardTmInfo->font().pointSizeF(), board - 1);
    });
}

// "Lucida Sans Typewriter" is drawn in Liberation Mono, "MS Sans Serif" and
// "Arial" in Liberation Sans, the possession marks' "Webdings" in DejaVu Sans,
// in every window and every language, at the layouts' pixels.
TEST_F(OnScreen, LayoutFontsAreTheChosenFacesAtTheLayoutsPixels)
{
    EXPECT_EQ(LayoutFixedFamily(), "Liberation Mono");
    EXPECT_EQ(LayoutSansFamily(), "Liberation Sans");
    TformOptions options;
    TformColors colors;
    TformReport report;
    Ui::TformViewer& u = *viewer->ui;
    const struct {
        QWidget* widget;
        const char* family;
        int pixels;
        bool bold;
    } cases[] = {
        {u.lblBoardTmInfo, "Liberation Mono", 11, false},
        {u.lblBoardHscore, "Liberation Mono", 24, true},
        {u.lblBoardLastPlay, "Liberation Sans", 11, false},
        {u.lblBoardVhasball, "DejaVu Sans", 19, true},
        {u.lblBoardHhasball, "DejaVu Sans", 19, true},
        {u.btnHelp, "Liberation Sans", 11, false},
        {u.btnPlus, "Liberation Sans", 13, false},
        {u.btn1st, "Liberation Sans", 11, false},
        {player->btnDone, "Liberation Sans", 11, true},
        {player->memoPlays, "Liberation Sans", 11, false},
        {player->memoStats, "Liberation Mono", 10, true},  // a pixel less: twelve lines fit
        {colors.ui->btnVisBack, "Liberation Sans", 11, false},
        {colors.ui->btnOk, "Liberation Sans", 16, true},
        {colors.ui->lblVsample, "Liberation Mono", 11, true},
        {formMain->btnView, "Liberation Sans", 16, true},
        {formMain->lblSeasV, "Liberation Sans", 13, false},
        {formMain->btnBrowseGame, "Liberation Sans", 11, false},
        {formMain->pgMain->tabBar(), "Liberation Sans", 13, false},
        {formMain->lblInfo, "Liberation Sans", 11, false},
        {&options, "Liberation Sans", 11, false},
        {report.ui->btnPrint, "Liberation Sans", 11, false},
        {report.ui->labelFilename, "Liberation Sans", 11, false},
        {report.ui->memoEdit, "Liberation Mono", 11, false},
    };
    for (const auto& c : cases) {
        const QFontInfo shown(c.widget->font());
        EXPECT_EQ(shown.family(), c.family) << Name(c.widget);
        EXPECT_EQ(shown.pixelSize(), c.pixels) << Name(c.widget);
        EXPECT_EQ(shown.bold(), c.bold) << Name(c.widget);
    }
}

TEST_F(OnScreen, PossessionMarksShowTrianglesTheFontHas)
{
    Ui::TformViewer& u = *viewer->ui;
    const struct {
        QLabel* mark;
        char16_t triangle;
    } marks[] = {{u.lblBoardVhasball, 0x25C0}, {u.lblBoardHhasball, 0x25B6}};
    for (const auto& m : marks) {
        EXPECT_EQ(m.mark->text(), QString(QChar(m.triangle))) << Name(m.mark);
        // The face itself, not one the font falls back on for it.
        EXPECT_TRUE(QRawFont::fromFont(m.mark->font()).supportsCharacter(QChar(m.triangle))) << Name(m.mark);
        ExpectLabelShown(m.mark, "design time");
    }
}

// ---- status lines

// Whether the line, as it paints itself, draws `text`: as a plain label
// of the same look in the same place draws it.
bool Draws(const QLabel* line, const QString& text)
{
    QLabel plain(line->parentWidget());
    plain.setGeometry(line->geometry());
    plain.setFont(line->font());
    plain.setPalette(line->palette());
    plain.setAlignment(line->alignment());
    plain.setTextFormat(Qt::PlainText);
    plain.setText(text);
    return const_cast<QLabel*>(line)->grab().toImage() == plain.grab().toImage();
}

bool FitsStatusLine(const QLabel* line, const QString& text)
{
    return QFontMetrics(line->font()).horizontalAdvance(text) <= line->contentsRect().width();
}

struct StatusCase {
    const char* name;
    QString text;
    // What may be shown of it up to the file's name when it is too long:
    // the words before the path and the path with whole folders left out
    // at the ellipsis.
    QString pattern;
    QString least;  // the shortest that keeps the file's name, or empty
    QString root;  // kept before the ellipsis where it fits, or empty
    // After the name: whole where it fits, else as much of its start as
    // fits before an ellipsis (in full-width letters that may be one), or
    // nothing. Empty where the text has none.
    QString reason;
};

TEST_F(OnScreen, StatusLinesEndBeforeTheButtonsAndKeepTheirStartTheFilesNameAndTheReason)
{
    const QString folders = "/" + QString("very-long-folder/").repeated(12);
    const QString site = "http://scores.example.org/";
    const QString url = site + QString("season-folder/").repeated(12) + "todays-game.xml";
    const QString missing = SystemReason(ENOENT);
    const QString refused = " (Connection refused)";
    const StatusCase texts[] = {
        {"a path and a reason", "Could not load: " + folders + "todays-game.xml" + missing,
         R"(Could not load: (/very-long-folder/)?…/(very-long-folder/)*todays-game\.xml)",
         "Could not load: …/todays-game.xml", "/very-long-folder/", missing},
        {"a path", folders + "todays-game.xml", R"((/very-long-folder/)?…/(very-long-folder/)*todays-game\.xml)",
         "…/todays-game.xml", "/very-long-folder/", ""},
        {"a URL", url, R"((http://scores\.example\.org/)?…/(season-folder/)*todays-game\.xml)", "…/todays-game.xml",
         site, ""},
        {"a URL and a reason", "Could not load: " + url + refused,
         R"(Could not load: (http://scores\.example\.org/)?…/(season-folder/)*todays-game\.xml)",
         "Could not load: …/todays-game.xml", site, refused},
        {"a file of the start folder and a reason", "Could not load: today.xml" + missing,
         R"(Could not load: today\.xml)", "Could not load: today.xml", "", missing},
        {"a text that fits", "Could not load: today.xml", "", "", "", ""},
    };
    formMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(formMain));
    const struct {
        QLabel* line;
        int end;  // the first pixel the line must leave free
    } lines[] = {
        {viewer->ui->lblInfo, viewer->ui->btnHelp->x()},
        {formMain->lblInfo, formMain->pnlBot->contentsRect().right() + 1},
    };
    for (const auto& l : lines) {
        const std::string window = Name(l.line->window());
        EXPECT_LE(l.line->geometry().right(), l.end - 1) << window;
        const QFontMetrics metrics(l.line->font());
        const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= l.line->contentsRect().width(); };
        for (const StatusCase& c : texts) {
            SCOPED_TRACE(window + ", " + c.name);
            l.line->setText(c.text);
            const QString shown = StatusLineShown(l.line);
            EXPECT_TRUE(Draws(l.line, shown)) << shown.toStdString();
            EXPECT_EQ(l.line->text(), c.text);
            if (fits(c.text)) {
                EXPECT_EQ(shown, c.text);
                EXPECT_EQ(l.line->toolTip(), "");
                continue;
            }
            EXPECT_EQ(l.line->toolTip(), c.text);
            EXPECT_TRUE(fits(shown)) << shown.toStdString();
            // The reason whole beside no more of the path than an ellipsis:
            // the path gives way to it, its name too.
            const QString head = c.text.startsWith("Could not load: ") ? QString("Could not load: ") : QString();
            if (!c.reason.isEmpty() && !fits(c.least + c.reason) && fits(head + QChar(0x2026) + c.reason)) {
                EXPECT_TRUE(shown.startsWith(head + QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(shown.endsWith(c.reason)) << shown.toStdString();
                continue;
            }
            const QRegularExpressionMatch match = QRegularExpression("^" + c.pattern + "(?<after>.*)$").match(shown);
            EXPECT_TRUE(match.hasMatch()) << shown.toStdString();
            const QString after = match.captured("after");
            const bool reasonStart = !c.reason.isEmpty() && after.endsWith(QChar(0x2026)) && c.reason.startsWith(after.chopped(1));
            EXPECT_TRUE(after.isEmpty() || after == c.reason || reasonStart) << shown.toStdString();
            // The folders go first, the root of the path with the last of
            // them, and the reason only then.
            const QString withRoot = QString(c.least).replace(QChar(0x2026), c.root + QChar(0x2026));
            if (!c.root.isEmpty() && fits(withRoot + c.reason)) {
                EXPECT_TRUE(shown.contains(c.root + QChar(0x2026))) << shown.toStdString();
            }
            if (fits(c.least + c.reason)) {
                EXPECT_TRUE(shown.endsWith(c.reason)) << shown.toStdString();
            } else {
                EXPECT_TRUE(shown.startsWith(c.least)) << shown.toStdString();
            }
        }
    }
    formMain->hide();
}

// The system's reason for a failed load or fetch, beside a path or URL of
// any length, on both status lines at their designed sizes: the path gives
// way to it, folders, name and all. A reason that says what failed before
// the system's words, as the fetch does of a body file it cannot write,
// gives that up as well.
TEST_F(OnScreen, StatusLinesShowTheWholeReasonBesideALongPathOrUrl)
{
    const QString name = "the-championship-final-between-the-hawks-and-the-falcons.xml";
    const QString path = "/" + QString("very-long-folder/").repeated(12) + name;
    const QString url = "http://scores.example.org/" + QString("season-folder/").repeated(12) + name;
    const int errors[] = {EFBIG, kNotRegularFile, EISDIR, ENOSPC};
    formMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(formMain));
    for (QLabel* line : {viewer->ui->lblInfo, formMain->lblInfo}) {
        const QFontMetrics metrics(line->font());
        for (const int error : errors) {
            const QString reason = QString::fromLocal8Bit(FileErrorText(error));
            const struct {
                const char* name;
                QString text;
                QString end;  // what the line must end in
            } texts[] = {
                {"a path", "Could not load: " + path + " (" + reason + ")", " (" + reason + ")"},
                {"a URL", "Could not load: " + url + " (" + reason + ")", " (" + reason + ")"},
                {"a URL and the body file", "Could not load: " + url + " (Cannot write 7.body.htm: " + reason + ")",
                 reason + ")"},
            };
            for (const auto& t : texts) {
                SCOPED_TRACE(Name(line->window()) + ", " + t.name + ", " + reason.toStdString());
                line->setText(t.text);
                const QString shown = StatusLineShown(line);
                const int width = line->contentsRect().width();
                EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
                EXPECT_TRUE(Draws(line, shown)) << shown.toStdString();
                EXPECT_TRUE(shown.startsWith("Could not load: ")) << shown.toStdString();
                EXPECT_EQ(line->toolTip(), t.text);
                if (metrics.horizontalAdvance("Could not load: " + QString(QChar(0x2026)) + t.end) <= width) {
                    EXPECT_TRUE(shown.endsWith(t.end)) << shown.toStdString();
                } else {
                    // Words longer than the line (German has some): as
                    // much of the reason as fits.
                    const QString all = t.text.mid(t.text.lastIndexOf(" ("));
                    const qsizetype open = shown.indexOf(" (");
                    ASSERT_GE(open, 0) << shown.toStdString();
                    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                    EXPECT_TRUE(all.startsWith(shown.mid(open).chopped(1))) << shown.toStdString();
                }
            }
        }
    }
    formMain->hide();
}

// ---- a failed View

struct FailedView {
    const char* name;
    std::function<void(TempStartDir&)> make;
    int error;  // whose text the status line gives as the reason, or 0
};

void PrintTo(const FailedView& c, std::ostream* os)
{
    *os << c.name;
}

class FailedViewTest : public OnScreen, public ::testing::WithParamInterface<FailedView> {};

TEST_P(FailedViewTest, ShowsTheLayoutsPagesAndWhyThenTheNextGoodLoad)
{
    const FailedView& c = GetParam();
    Ui::TformViewer& u = *viewer->ui;
    ViewGame(viewer, QString::fromStdString((kSamples / "lcgame.xml").string()), [] {});
    ASSERT_GT(u.lbVroster->count(), 0);
    ASSERT_NE(viewer->windowTitle(), "Game viewer");
    player->ShowPlayer(0, "4");

    c.make(start);
    const QString name = "today.xml";
    CapturedBoxes boxes;
    ViewGame(viewer, name, [&] {
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
        EXPECT_EQ(u.lblBoardVisid->text(), "XXXXXXXX");
        EXPECT_EQ(u.lblBoardHscore->text(), "000");
        EXPECT_EQ(u.lblBoardTmInfo->text(), "TmInfo");
        EXPECT_EQ(u.lblSummaryTeams->text(), "Teams");
        EXPECT_EQ(u.lbVroster->count(), 0);
        EXPECT_EQ(u.lbSummary->count(), 0);
        EXPECT_EQ(u.lbPlays->count(), 0);
        EXPECT_FALSE(player->isVisible());
        EXPECT_EQ(Status(), "Could not load: " + name + (c.error ? SystemReason(c.error) : QString()));
        // The reason whole where it fits at all, else the name whole.
        const QString shown = StatusLineShown(u.lblInfo);
        const QString reason = c.error ? SystemReason(c.error) : QString();
        if (FitsStatusLine(u.lblInfo, "Could not load: " + QString(QChar(0x2026)) + reason)) {
            EXPECT_TRUE(shown.startsWith("Could not load: ")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(reason)) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.startsWith("Could not load: " + name)) << shown.toStdString();
        }
        EXPECT_TRUE(Draws(u.lblInfo, shown)) << shown.toStdString();

        // The scorer's program writes the game: the next tick shows it.
        std::error_code ec;
        fs::remove_all(start.path() / "today.xml", ec);
        start.Write("today.xml", ReadFile(kSamples / "lcgame.xml"));
        viewer->fileStamp = FileStamp{};
        Ticks(1);
        EXPECT_GT(u.lbVroster->count(), 0);
        EXPECT_NE(viewer->windowTitle(), "Game viewer");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FailedViewTest,
    ::testing::Values(
        FailedView{"garbage", [](TempStartDir& d) { d.Write("today.xml", "this is no game\n"); }, 0},
        FailedView{"empty", [](TempStartDir& d) { d.Write("today.xml", ""); }, 0},
        FailedView{"halfwritten", [](TempStartDir& d) { d.Write("today.xml", "<?xml version=\"1.0\"?>\n<lcgame>\n"); }, 0},
        FailedView{"directory", [](TempStartDir& d) { fs::create_directories(d.path() / "today.xml"); },
                   EISDIR},
        FailedView{"missing", [](TempStartDir&) {}, ENOENT}),
    [](const auto& info) { return std::string(info.param.name); });

// A game named with its folders, at the viewer's designed size: the line
// shows what failed and why, the tooltip the whole path.
TEST_F(OnScreen, AFailedViewOfADeepPathShowsWhatFailedAndWhy)
{
    const fs::path folder = start.path() / "lacrosse" / "season-2024" / "week-12" / "saturday";
    fs::create_directories(folder);
    const QString path = QString::fromStdString((folder / "todays-game.xml").string());
    Ui::TformViewer& u = *viewer->ui;
    CapturedBoxes boxes;  // the first missing game of a run is told in a box
    ViewGame(viewer, path, [&] {
        const QString whole = "Could not load: " + path + SystemReason(ENOENT);
        ASSERT_EQ(Status(), whole);
        const QString shown = StatusLineShown(u.lblInfo);
        EXPECT_TRUE(shown.startsWith("Could not load: ")) << shown.toStdString();
        if (FitsStatusLine(u.lblInfo, "Could not load: " + QString(QChar(0x2026)) + SystemReason(ENOENT)))
            EXPECT_TRUE(shown.endsWith(SystemReason(ENOENT))) << shown.toStdString();
        else
            EXPECT_TRUE(shown.contains("/todays-game.xml")) << shown.toStdString();
        EXPECT_TRUE(Draws(u.lblInfo, shown)) << shown.toStdString();
        EXPECT_EQ(u.lblInfo->toolTip(), whole);
    });
}

TEST_F(OnScreen, AnUnreadableGameSaysWhy)
{
    start.Write("today.xml", ReadFile(kSamples / "lcgame.xml"));
    fs::permissions(start.path() / "today.xml", fs::perms::none);
    if (::access((start.path() / "today.xml").c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads files without read permission";
    ViewGame(viewer, "today.xml", [&] {
        EXPECT_EQ(Status(), "Could not load: today.xml" + SystemReason(EACCES));
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
    });
}

TEST_F(OnScreen, AGameUrlThatFailsSaysSoInsteadOfTheLocalName)
{
    testhttp::Server server;
    server.Set("/good.xml", testhttp::Ok(ReadFile(kSamples / "lcgame.xml")));
    const QString missing = server.Url("/today.xml");  // answers 404
    Ui::TformViewer& u = *viewer->ui;

    ViewGame(viewer, server.Url("/good.xml"), [&] {
        Ticks(2);  // fetched, then loaded
        EXPECT_GT(u.lbVroster->count(), 0);
    });
    ViewGame(viewer, missing, [&] {
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
        EXPECT_EQ(u.lbVroster->count(), 0);
        Ticks(1);
        EXPECT_EQ(Status(), "Could not load: " + missing);
        Ticks(16);  // the next fetch fails the same way
        EXPECT_EQ(server.Hits("/today.xml"), 2);
        EXPECT_EQ(Status(), "Could not load: " + missing);
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
    });
}

// ---- windows that behave like separate windows

TEST_F(OnScreen, ThePlayerWindowIsUsableBesideTheModalViewerAndNotKeptAboveIt)
{
    struct BlockWatch : QObject {
        bool* blocked;
        explicit BlockWatch(bool* b) : blocked(b) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::WindowBlocked) *blocked = true;
            if (e->type() == QEvent::WindowUnblocked) *blocked = false;
            return false;
        }
    };
    bool blocked = false;
    BlockWatch watch(&blocked);
    player->installEventFilter(&watch);
    ViewGame(viewer, QString::fromStdString((kSamples / "lcgame.xml").string()), [&] {
        player->ShowPlayer(0, "4");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(player));
        QTest::qWait(20);
        EXPECT_EQ(player->windowHandle()->transientParent(), nullptr);
        EXPECT_FALSE(player->windowFlags() & Qt::WindowStaysOnTopHint);
        // Beside the viewer as far as the screen allows, not centred over it.
        EXPECT_NE(player->frameGeometry().center().x(), viewer->frameGeometry().center().x());
        // Both take input while the viewer runs modally.
        EXPECT_FALSE(blocked) << "the player window is blocked by the viewer";
        QTest::mouseClick(player->btnDone, Qt::LeftButton);
        EXPECT_FALSE(player->isVisible());
    });
}

TEST_F(OnScreen, EnterOnAViewerListOrTheTabBarPressesNoButton)
{
    ViewGame(viewer, QString::fromStdString((kSamples / "lcgame.xml").string()), [&] {
        Ui::TformViewer& u = *viewer->ui;
        for (QPushButton* b : viewer->findChildren<QPushButton*>()) {
            EXPECT_FALSE(b->isDefault()) << Name(b);
            EXPECT_FALSE(b->autoDefault()) << Name(b);
        }
        bool clicked = false;
        QObject::connect(u.btn1st, &QPushButton::clicked, [&] { clicked = true; });
        u.pageControl->setCurrentWidget(u.tbTeam);
        for (QWidget* w : {static_cast<QWidget*>(u.lbTeamGoals), static_cast<QWidget*>(u.pageControl->tabBar())}) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
        }
        EXPECT_FALSE(clicked);

        // Enter on a player list still opens the player.
        u.pageControl->setCurrentWidget(u.tbSummary);
        u.lbVroster->setFocus();
        u.lbVroster->setCurrentRow(0);
        QTest::keyClick(u.lbVroster, Qt::Key_Return);
        EXPECT_TRUE(player->isVisible());
        EXPECT_FALSE(clicked);
        player->hide();
    });
}

TEST_F(OnScreen, TheLauncherStartsInTheGameNameAndEnterPressesView)
{
    formMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formMain));
    EXPECT_EQ(QApplication::focusWidget(), formMain->edXmlFile);

    // View is only counted here: the button's own handler is set aside.
    using Handler = void (TformMain::*)();
    QObject::disconnect(formMain->btnView, &QPushButton::clicked, formMain, nullptr);
    int views = 0;
    const auto counter = QObject::connect(formMain->btnView, &QPushButton::clicked, [&] { ++views; });
    for (QWidget* w : {static_cast<QWidget*>(formMain->edXmlFile), static_cast<QWidget*>(formMain->edSeasonXmlVis),
                       static_cast<QWidget*>(formMain->btnBrowseGame),
                       static_cast<QWidget*>(formMain->pgMain->tabBar())}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }
    QObject::disconnect(counter);
    QObject::connect(formMain->btnView, &QPushButton::clicked, formMain, static_cast<Handler>(&TformMain::btnViewClick));
    EXPECT_EQ(views, 4);
    formMain->hide();
}

TEST_F(OnScreen, TheAliveFileNamesNoTimeZone)
{
    const fs::path alive = start.path() / "alive.txt";
    formMain->aliveFile = QString::fromStdString(alive.string());
    start.Write("game.xml", ReadFile(kSamples / "lcgame.xml"));
    ViewGame(viewer, "game.xml", [&] { Ticks(1); });
    const std::string text = ReadFile(alive);
    const std::string first = text.substr(0, text.find("\r\n"));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first.find("UTC"), std::string::npos) << first;
    // The clock is there as the locale writes it: its seconds as well.
    const QTime read = QLocale::system().toTime(QString::fromStdString(first), AliveClockFormat(QLocale::system()));
    EXPECT_TRUE(read.isValid()) << first;
}

TEST_F(OnScreen, TextsFromFilesAreShownAsTheyStand)
{
    std::string game = ReadFile(kSamples / "lcgame.xml");
    const std::string from = "name=\"Cael Northey\"";
    ASSERT_NE(game.find(from), std::string::npos);
    game.replace(game.find(from), from.size(), "name=\"&lt;i&gt;Hob [*]\"");
    const std::string site = "location=\"Fenwick Commons Field\"";
    ASSERT_NE(game.find(site), std::string::npos);
    game.replace(game.find(site), site.size(), "location=\"Field [*]\"");
    start.Write("game.xml", game);
    ViewGame(viewer, "game.xml", [&] {
        EXPECT_TRUE(viewer->windowHandle()->title().endsWith("at Field [*]")) << viewer->windowHandle()->title().toStdString();
        player->ShowPlayer(1, "4");
        ASSERT_TRUE(player->isVisible());
        EXPECT_EQ(player->lblGameStats->textFormat(), Qt::PlainText);
        EXPECT_EQ(player->lblPlays->textFormat(), Qt::PlainText);
        EXPECT_TRUE(player->lblGameStats->text().contains("<i>Hob [*]"));
        // The title shows "[*]" itself, not the place of a modified mark.
        EXPECT_TRUE(player->windowHandle()->title().contains("<i>Hob [*]")) << player->windowHandle()->title().toStdString();
        player->hide();
    });
}

TEST_F(OnScreen, MessageBoxesShowNamesAsTheyStand)
{
    const QString text = "Could not load: <b>today</b>.xml";
    QString shown;
    Qt::TextFormat format = Qt::RichText;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            format = box->textFormat();
            box->accept();
        }
    });
    ShowMessage(text);  // a real box: no hook is set
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(OnScreen, AValueOnTwoLinesBreaksOnce)
{
    std::string game = ReadFile(kSamples / "lcgame.xml");
    const std::string note = "Attendance is a Fenwick Commons record";
    ASSERT_NE(game.find(note), std::string::npos);
    // Written on two lines in the file; the loader joins them with CR LF.
    game.replace(game.find(note), note.size(), "Attendance is a\nFenwick Commons record");
    start.Write("game.xml", game);
    ViewGame(viewer, "game.xml", [&] {
        const QString notes = viewer->ui->lblSummaryNotes->text();
        EXPECT_TRUE(notes.contains("Attendance is a\nFenwick Commons record")) << notes.toStdString();
        EXPECT_FALSE(notes.contains("\n\n")) << notes.toStdString();
    });
}

}  // namespace

namespace {

// The scoreboard empties the possession marks and hides the time-outs left:
// the viewer's help must not promise them.
TEST(HelpText, DescribesOnlyWhatTheViewerShows)
{
    const std::string help = ReadFile(fs::path(FENWOLD_SOURCE_DIR) / "data" / "hviewer.rtf");
    ASSERT_FALSE(help.empty());
    for (const char* promise : {"has the ball", "possession", "time-outs", "timeouts"})
        EXPECT_EQ(help.find(promise), std::string::npos) << promise;
}

}  // namespace
