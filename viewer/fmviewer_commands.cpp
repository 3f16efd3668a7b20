// The viewer's commands: the buttons of the bottom panel, the single-key
// commands, the enlarge and shrink steps, and the way from a player list into
// the player window.
#include "viewer/fmviewer.h"

#include "game/fmloadg.h"
#include "platform/application.h"
#include "platform/printwindow.h"
#include "platform/win1252.h"
#include "ui_fmviewer.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "viewer/pagetext.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

std::function<void(QPrinter&)> TformViewer::preparePrinter;

// Shows the viewer every key typed into it before the control with the focus
// gets it, as the window's key preview.
class ViewerKeyPreview : public QObject {
public:
    explicit ViewerKeyPreview(TformViewer* viewer) : QObject(viewer), viewer(viewer) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) viewer->PreviewKey(watched, static_cast<QKeyEvent*>(e));
        return false;
    }

private:
    TformViewer* viewer;
};

namespace {

// The factors are single-precision values; taken as doubles, each product
// with a window coordinate is exact, so the truncation is the same as there.
constexpr float kEnlarge = 1.1f;
constexpr float kShrink = 0.92f;

int Scaled(int value, float factor)
{
    return int(double(value) * double(factor));
}

// What a list with fixed rows keeps for its steps: the rows it shows at the
// designed size, and the font size the steps give (the size shown may be
// less, and so may its heading's).
const char kDesignedRows[] = "designedRows";
const char kStepFontSize[] = "stepFontSize";

// A widget whose shown size may fall behind the steps' goes on from the size
// the steps gave it, not from the one it shows.
void AddToFontSize(QWidget* w, int step)
{
    QFont f = w->font();
    const QVariant stepSize = w->property(kStepFontSize);
    if (stepSize.isValid()) {
        w->setProperty(kStepFontSize, stepSize.toDouble() + step);
        f.setPointSizeF(stepSize.toDouble() + step);
    } else if (f.pixelSize() > 0) {
        f.setPixelSize(f.pixelSize() + step);
    } else {
        f.setPointSizeF(f.pointSizeF() + step);
    }
    w->setFont(f);
}

void KeepStepFontSize(QWidget* w)
{
    if (!w->property(kStepFontSize).isValid()) w->setProperty(kStepFontSize, w->font().pointSizeF());
}

int LineOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

// A point more of font grows faster than a tenth more of list, and the
// truncated sizes of the way down leave some lists lower than designed: the
// rows the steps give (the item height, or the font's line where that is
// taller) would show fewer lines than the designed size, and cut the last
// of a list that showed all of its own ("Team totals" under the goalies).
// So a row is no taller than lets the list show its designed rows, and the
// list's text is the largest, up to the steps' size, that fits the row.
void FitRows(QListWidget* list)
{
    QFont font = list->font();
    font.setPointSizeF(list->property(kStepFontSize).toDouble());
    const int row = std::min(std::max(list->property("itemHeight").toInt(), LineOf(font)),
                             list->contentsRect().height() / list->property(kDesignedRows).toInt());
    // Text is drawn at whole pixels, and a quarter point is a third of one
    // on a 96-dpi screen: no size that fits is passed over.
    while (LineOf(font) > row && font.pointSizeF() > 1) font.setPointSizeF(font.pointSizeF() - 0.25);
    list->setFont(font);
    list->setProperty("rowHeight", row);
}

// A list line back in the Windows-1252 bytes it was built from.
std::string LineBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int b = win1252::FromUnicode(c.unicode());
        bytes += b < 0 ? '?' : char(b);
    }
    return bytes;
}

QListWidgetItem* SelectedLine(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

}  // namespace

void TformViewer::InstallKeyPreview()
{
    qApp->installEventFilter(new ViewerKeyPreview(this));
}

void TformViewer::PreviewKey(QObject* watched, QKeyEvent* e)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return;
    // A key no control takes travels on to the control's parents; only its
    // first stop, the control with the focus, counts.
    if (widget != (focusWidget() ? focusWidget() : this)) return;

    const struct {
        QListWidget* list;
        void (TformViewer::*keyDown)(int);
    } lists[] = {
        {ui->lbVroster, &TformViewer::lbVrosterKeyDown},
        {ui->lbHroster, &TformViewer::lbHrosterKeyDown},
        {ui->lbStatsVstats, &TformViewer::lbStatsVstatsKeyDown},
        {ui->lbStatsHstats, &TformViewer::lbStatsHstatsKeyDown},
        {ui->lbStatsVgoalie, &TformViewer::lbStatsVgoalieKeyDown},
        {ui->lbStatsHgoalie, &TformViewer::lbStatsHgoalieKeyDown},
    };
    for (const auto& l : lists)
        if (widget == l.list) (this->*l.keyDown)(e->key());

    // A character, not a shortcut: Alt and Control combinations type none.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    const QString text = e->text();
    if (text.size() == 1) FormKeyPress(text.at(0));
}

void TformViewer::keyPressEvent(QKeyEvent* e)
{
    // The viewer has no cancel button: Escape leaves it open.
    if (e->matches(QKeySequence::Cancel)) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TformViewer::FormKeyPress(QChar key)
{
    QWidget* page = nullptr;
    switch (key.toUpper().unicode()) {
    case '+':
    case '=':
        btnPlusClick();
        return;
    case '-':
        btnMinusClick();
        return;
    case 'G':
        page = ui->tbSummary;
        break;
    case 'S':
        page = ui->tbStats;
        break;
    case 'T':
        page = ui->tbTeam;
        break;
    case 'H':
        page = ui->tbHstats;
        break;
    case 'V':
        page = ui->tbVstats;
        break;
    case 'P':
        page = ui->tbPlays;
        break;
    case 'O':
        page = ui->tbScorePen;
        break;
    default:
        return;
    }
    ui->pageControl->setCurrentWidget(page);
}

void TformViewer::btnColorsClick()
{
    if (viewOnly && !colorsWarned) {
        ShowMessage("Colors will be changed for your computer screen only -- view-only mode is currently set.");
        colorsWarned = true;
    }
    formColors->EditColors();
    ApplyColors();
}

void TformViewer::btnUpdateClick()
{
    autoReload = true;
    ReloadGame();
}

void TformViewer::btnPrintClick()
{
    PrintWindowImage(this, "the viewer window", preparePrinter);
    ShowMessage("Printing to the default printer.");
}

void TformViewer::btnCopyClick()
{
    const QPixmap bitmap = grab();
    QGuiApplication::clipboard()->setPixmap(bitmap);
    ShowMessage("Window copied to the clipboard.");
}

void TformViewer::btnHelpClick()
{
    if (showHelp) showHelp();
}

void TformViewer::btnPlusClick()
{
    ScaleViewer(+1);
}

void TformViewer::btnMinusClick()
{
    ScaleViewer(-1);
}

// ---- the player lists ----

void TformViewer::ListDblClick(QListWidget* list, int team)
{
    const QListWidgetItem* line = SelectedLine(list);
    if (!line) return;
    // Every player line starts with the uniform in two columns and a blank;
    // the name column follows, 20 characters wide.
    const std::string bytes = LineBytes(line->text());
    ShowPlayerByName(team, bytes.size() > 3 ? bytes.substr(3, 20) : std::string());
}

void TformViewer::ListKeyDown(QListWidget* list, int team, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ListDblClick(list, team);
}

void TformViewer::lbVrosterDblClick() { ListDblClick(ui->lbVroster, 0); }
void TformViewer::lbHrosterDblClick() { ListDblClick(ui->lbHroster, 1); }
void TformViewer::lbStatsVstatsDblClick() { ListDblClick(ui->lbStatsVstats, 0); }
void TformViewer::lbStatsHstatsDblClick() { ListDblClick(ui->lbStatsHstats, 1); }
void TformViewer::lbStatsVgoalieDblClick() { ListDblClick(ui->lbStatsVgoalie, 0); }
void TformViewer::lbStatsHgoalieDblClick() { ListDblClick(ui->lbStatsHgoalie, 1); }

void TformViewer::lbVrosterKeyDown(int key) { ListKeyDown(ui->lbVroster, 0, key); }
void TformViewer::lbHrosterKeyDown(int key) { ListKeyDown(ui->lbHroster, 1, key); }
void TformViewer::lbStatsVstatsKeyDown(int key) { ListKeyDown(ui->lbStatsVstats, 0, key); }
void TformViewer::lbStatsHstatsKeyDown(int key) { ListKeyDown(ui->lbStatsHstats, 1, key); }
void TformViewer::lbStatsVgoalieKeyDown(int key) { ListKeyDown(ui->lbStatsVgoalie, 0, key); }
void TformViewer::lbStatsHgoalieKeyDown(int key) { ListKeyDown(ui->lbStatsHgoalie, 1, key); }

void TformViewer::ShowPlayerByName(int team, const std::string& name)
{
    // The uniform lies in the record; the player window's fill must not see
    // it change under it.
    char uni[256];
    std::snprintf(uni, sizeof uni, "%s", formLoadGame->FindPlayerUniByName(team, name.c_str()));
    formPlayer->ShowPlayer(team, uni);
}

// ---- enlarge and shrink ----

void TformViewer::ScaleViewer(int step)
{
    const float factor = step > 0 ? kEnlarge : kShrink;
    scaleSteps += step;
    if (scaleSteps < 0) {
        scaleSteps = 0;
        return;
    }

    // A list that showed its newest line before the step shows it whole
    // after it, however many rows it then holds; no refresh may come to do
    // it (a finished game has none). A list the user scrolled up stays where
    // the user left it.
    std::vector<QListWidget*> onTheirEnd;
    for (QListWidget* list : findChildren<QListWidget*>())
        if (ShowsItsEnd(list)) onTheirEnd.push_back(list);

    // A maximised window keeps filling the screen; only its contents change.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QScreen* s = screen();
        move(s ? s->geometry().topLeft() : QPoint(0, 0));
        resize(Scaled(width(), factor), Scaled(height(), factor));
    }

    // The tab captions and the period buttons take their font from here.
    AddToFontSize(ui->pageControl, step);
    // The scoreboard's height is fixed; the layout gives it no other.
    ui->pnlTop->setFixedHeight(Scaled(ui->pnlTop->maximumHeight(), factor));

    Ui::TformViewer& u = *ui;
    // Each label in turn; a list follows its heading, scaled just before it.
    const struct {
        QWidget* control;
        QListWidget* list;
        QWidget* heading;
    } steps[] = {
        {u.lblPaused, nullptr, nullptr},
        {u.lblBoardVisid, nullptr, nullptr},
        {u.lblBoardVscore, nullptr, nullptr},
        {u.lblBoardVtol, nullptr, nullptr},
        {u.lblBoardVhasball, nullptr, nullptr},
        {u.lblBoardHomeid, nullptr, nullptr},
        {u.lblBoardHscore, nullptr, nullptr},
        {u.lblBoardHtol, nullptr, nullptr},
        {u.lblBoardHhasball, nullptr, nullptr},
        {u.lblBoardPrd, nullptr, nullptr},
        {u.lblBoardPrdHdg, nullptr, nullptr},
        {u.lblBoardLastPlay, nullptr, nullptr},
        {u.lblBoardTmInfo, nullptr, nullptr},

        {u.lblSummary, nullptr, nullptr},
        {nullptr, u.lbSummary, u.lblSummary},

        {u.lblSummaryTeams, nullptr, nullptr},
        {u.lblSummaryGeneral, nullptr, nullptr},
        {u.lblSummaryOfficials, nullptr, nullptr},
        {u.lblSummaryStars, nullptr, nullptr},
        {u.lblSummaryNotes, nullptr, nullptr},
        {u.lblSummaryVroster, nullptr, nullptr},
        {u.lblSummaryHroster, nullptr, nullptr},
        {nullptr, u.lbVroster, u.lblSummaryVroster},
        {nullptr, u.lbHroster, u.lblSummaryHroster},

        {u.lblScoringSummary, nullptr, nullptr},
        {nullptr, u.lbScoringSummary, u.lblScoringSummary},
        {u.lblVpens, nullptr, nullptr},
        {nullptr, u.lbVpens, u.lblVpens},
        {u.lblHpens, nullptr, nullptr},
        {nullptr, u.lbHpens, u.lblHpens},

        {u.lblTeamSummary, nullptr, nullptr},
        {nullptr, u.lbTeamSummary, u.lblTeamSummary},
        {u.lblTeamGoals, nullptr, nullptr},
        {nullptr, u.lbTeamGoals, u.lblTeamGoals},
        {u.lblTeamShots, nullptr, nullptr},
        {nullptr, u.lbTeamShots, u.lblTeamShots},
        {u.lblTeamGbs, nullptr, nullptr},
        {nullptr, u.lbTeamGbs, u.lblTeamGbs},
        {u.lblTeamPps, nullptr, nullptr},
        {nullptr, u.lbTeamPps, u.lblTeamPps},
        {u.lblTeamPens, nullptr, nullptr},
        {nullptr, u.lbTeamPens, u.lblTeamPens},

        {u.lblStatsHteam, nullptr, nullptr},
        {u.lblStatsVteam, nullptr, nullptr},
        {u.lblStatsHstats, nullptr, nullptr},
        {nullptr, u.lbStatsHstats, u.lblStatsHstats},
        {u.lblStatsVstats, nullptr, nullptr},
        {nullptr, u.lbStatsVstats, u.lblStatsVstats},
        {u.lblStatsHgoalie, nullptr, nullptr},
        {nullptr, u.lbStatsHgoalie, u.lblStatsHgoalie},
        {u.lblStatsVgoalie, nullptr, nullptr},
        {nullptr, u.lbStatsVgoalie, u.lblStatsVgoalie},

        {u.lblPlays, nullptr, nullptr},
        {nullptr, u.lbPlays, nullptr},
    };
    for (const auto& s : steps) {
        if (s.list)
            ScaleListBox(s.list, step, factor, s.heading);
        else
            ScaleControl(s.control, step, factor);
    }

    for (QListWidget* list : onTheirEnd) ShowItsEnd(list);

    // The notice keeps to the right edge of the scoreboard, wherever the
    // scaling put it.
    PlacePausedNotice();

    if (formPlayer) {
        formPlayer->resize(Scaled(formPlayer->width(), factor), Scaled(formPlayer->height(), factor));
        ScaleControl(formPlayer->lblGameStats, step, factor);
        ScaleControl(formPlayer->lblPlays, step, factor);
        ScaleMemo(formPlayer->memoStats, step, factor);
        ScaleMemo(formPlayer->memoPlays, step, factor);
        ScaleControl(formPlayer->btnPrint, step, factor);
        ScaleControl(formPlayer->btnCopy, step, factor);
        ScaleControl(formPlayer->btnDone, step, factor);
    }
}

void TformViewer::ScaleControl(QWidget* control, int step, float factor)
{
    ScaleMemo(control, step, factor);
    // A shrunken line of text would lose its lowest pixel row.
    if (step < 0) control->resize(control->width(), control->height() + 1);
}

void TformViewer::ScaleMemo(QWidget* control, int step, float factor)
{
    const QRect g = control->geometry();
    control->setGeometry(Scaled(g.x(), factor), Scaled(g.y(), factor), Scaled(g.width(), factor),
                         Scaled(g.height(), factor));
    AddToFontSize(control, step);
    auto* label = qobject_cast<QLabel*>(control);
    if (!label) return;
    // A label sized to its text takes the size of its text in the new font.
    if (control->property("autoSize").toBool()) {
        label->adjustSize();
        return;
    }
    // A point more of font outgrows a tenth more of box at the larger steps
    // (and a point less shrinks slower at the smallest): a box of fixed size
    // stays at least one line of its font high.
    const QFontMetrics metrics(label->font());
    const int line = metrics.ascent() + metrics.descent() + label->contentsMargins().top() +
        label->contentsMargins().bottom();
    if (label->height() < line) label->resize(label->width(), line);
}

void TformViewer::ScaleListBox(QListWidget* list, int step, float factor, QWidget* heading)
{
    const QVariant itemHeight = list->property("itemHeight");
    // Before its first step a list has its designed size: the rows it shows
    // there are what every size at least as tall must show too.
    if (itemHeight.isValid() && !list->property(kDesignedRows).isValid())
        list->setProperty(kDesignedRows, std::max(1, list->contentsRect().height() / itemHeight.toInt()));

    const QRect g = list->geometry();
    const int top = heading ? heading->y() + heading->height() : Scaled(g.y(), factor);
    list->setGeometry(Scaled(g.x(), factor), top, Scaled(g.width(), factor), Scaled(g.height(), factor));
    if (!itemHeight.isValid()) {
        AddToFontSize(list, step);
        return;
    }

    int height = Scaled(itemHeight.toInt(), factor);
    if (step < 0) ++height;
    list->setProperty("itemHeight", height);
    KeepStepFontSize(list);
    AddToFontSize(list, step);
    FitRows(list);
    // The heading names the list's columns, which stand under its own only
    // in the same text size: where the rows made the list's text smaller,
    // the heading's follows (two steps up, 60 characters of the list are 420
    // pixels wide, of a heading a point larger 480). Its box and its next
    // step still go by the steps' size.
    if (heading) {
        KeepStepFontSize(heading);
        QFont font = heading->font();
        font.setPointSizeF(list->font().pointSizeF());
        heading->setFont(font);
    }
    // The lines' heights come from the properties; the list measures them
    // again only when told to.
    list->doItemsLayout();
}
