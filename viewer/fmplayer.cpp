// The player statistics window: the statistics text, the plays that name the
// player, print and copy.
#include "viewer/fmplayer.h"

#include "platform/layoutfonts.h"

#include "ui_fmplayer.h"

#include "game/figures.h"
#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/keplist.h"
#include "platform/application.h"
#include "platform/printwindow.h"
#include "viewer/fmcolors.h"
#include "viewer/fmviewer.h"
#include "viewer/pagetext.h"

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <stdexcept>

TformPlayer* formPlayer = nullptr;

std::function<void(QPrinter&)> TformPlayer::preparePrinter;

namespace {

// The statistics columns of this window. They follow the viewer's pages but
// are wider in places (the free-position and turnover columns) and start
// with the line's label.
std::string StatHeading(const ShowFlags& show)
{
    std::string s = Sprintf("%6s %5s %3s %3s %5s ", " ", "Goals", "Ast", "Pts", "Shots");
    if (show.sog) AppendF(s, "%3s ", "SOG");
    if (show.dcs) AppendF(s, "%5s ", " FPS ");
    AppendF(s, "%3s ", "GB");
    if (show.dcs) AppendF(s, "%2s ", "DC");
    if (show.faceoffs) AppendF(s, "%7s ", "Faceoff");
    if (show.turnovers) AppendF(s, "%3s %3s ", "TO", "CT");
    if (show.fouls) AppendF(s, "%4s ", "Foul");
    if (show.penalties) AppendF(s, "%-6s ", "P-Min");
    return s;
}

std::string StatValues(const char* label, const BoxLine& line, const ShowFlags& show)
{
    std::string s = Sprintf("%6s %5i %3i %3i %5i ", label, line.goals, line.assists, Points(line), line.shots);
    if (show.sog) AppendF(s, "%3i ", line.shotsOnGoal);
    if (show.dcs) AppendF(s, "%2i-%-2i ", line.freePositionGoals, line.freePositionShots);
    AppendF(s, "%3i ", line.groundBalls);
    if (show.dcs) AppendF(s, "%2i ", line.drawControls);
    if (show.faceoffs) AppendF(s, "%3i-%-3i ", line.faceoffsWon, line.faceoffsLost);
    if (show.turnovers) AppendF(s, "%3i %3i ", line.turnovers, line.causedTurnovers);
    if (show.fouls) AppendF(s, "%4i ", line.fouls);
    if (show.penalties) {
        AppendF(s, "%2i-%i", line.penaltyCount, line.penaltySeconds / 60);
        // Any remainder of seconds shows as the one-half sign.
        if (line.penaltySeconds % 60 != 0) s += '\xBD';
        s += ' ';
    }
    return s;
}

// The test the viewer's goalie lists use: any counter from wins through
// firstGoalieChange not zero.
bool HasGoalieFigures(const BoxLine& line)
{
    return HasNonZero(reinterpret_cast<const char*>(&line) + GoalieCountersOffset, GoalieCountersBytes);
}

std::string GameGoalieRow(const BoxLine& line)
{
    return Sprintf("%-6s %3i %5i:%02i %3i %5.2f %5i %3i %3i %8s %3s", "Game", line.gp, GoalieMinutes(line),
                   GoalieSecondsPart(line), line.goalsAgainst, GoalsAgainstAverage(line), line.saves,
                   line.powerPlayGoalsAgainst, line.shortHandedGoalsAgainst, "", "");
}

// A Season or Career row: the game row's columns plus the record and the
// shutouts.
std::string RecordGoalieRow(const char* label, const BoxLine& line)
{
    const std::string record = Sprintf("%i-%i-%i", line.wins, line.losses, line.ties);
    return Sprintf("%-6s %3i %5i:%02i %3i %5.2f %5i %3i %3i %8s %3i", label, line.gp, GoalieMinutes(line),
                   GoalieSecondsPart(line), line.goalsAgainst, GoalsAgainstAverage(line), line.saves,
                   line.powerPlayGoalsAgainst, line.shortHandedGoalsAgainst, record.c_str(), line.shutouts);
}

// A memo's whole text from lines of Windows-1252 bytes.
void SetMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    memo->setPlainText(decodeForDisplay(text));
}

}  // namespace

TformPlayer::TformPlayer(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TformPlayer>())
{
    ui->setupUi(this);
    // A window of its own beside the viewer, not a dialog kept above it.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    UseLayoutFonts(this);
    btnPrint = ui->btnPrint;
    lblGameStats = ui->lblGameStats;
    btnDone = ui->btnDone;
    memoStats = ui->memoStats;
    btnCopy = ui->btnCopy;
    lblPlays = ui->lblPlays;
    memoPlays = ui->memoPlays;
    // The captions hold names from the game file, never mark-up.
    for (QLabel* label : {lblGameStats, lblPlays}) {
        label->setTextFormat(Qt::PlainText);
        label->adjustSize();
    }
    // The twelve lines of a goalie's game, season and career rows: at the
    // layout's 11 pixels a line of the fixed face takes 13 pixels of the
    // memo, twelve of them more than its 151; at 10 pixels, without the
    // frame and the editor's inner margin, they fit.
    QFont stats = memoStats->font();
    stats.setPointSizeF(stats.pointSizeF() * 10 / 11);
    memoStats->setFont(stats);
    memoStats->setFrameShape(QFrame::NoFrame);
    memoStats->document()->setDocumentMargin(0);
}

TformPlayer::~TformPlayer() = default;

void TformPlayer::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the change from hidden to shown, not a return from minimised.
    if (!e->spontaneous()) emit OnShow();
}

void TformPlayer::ShowPlayer(int team, const char* uni)
{
    if (!uni) uni = "";
    const BoxLine* line = FindOrAddPlayerByUni(team, uni);
    if (!line) {
        ShowMessage(decodeForDisplay(Sprintf("Could not locate team=%i uni=%s", team, uni)));
        return;
    }
    playerTeam = team;
    CopyField(playerUni, uni);
    FillStats(*line);
    FillPlays(*line);
    setWindowTitle(LiteralTitle(decodeForDisplay(Sprintf("#%s - %s", line->uni, line->name))));

    if (!isVisible()) PlaceBesideViewer();
    show();
    raise();
    activateWindow();
}

// Right of the viewer where the screen has room, else left of it, else at
// the screen's edge on the roomier side; so the user need not move it to
// pick another player.
void TformPlayer::PlaceBesideViewer()
{
    if (!formViewer || !formViewer->isVisible()) return;
    const QScreen* screen = formViewer->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QRect viewer = formViewer->frameGeometry();
    const QSize size = frameGeometry().size();
    const int top = std::clamp(viewer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    if (viewer.right() + size.width() <= room.right())
        move(viewer.right() + 1, top);
    else if (viewer.left() - size.width() >= room.left())
        move(viewer.left() - size.width(), top);
    else if (room.right() - viewer.right() >= viewer.left() - room.left())
        move(room.right() + 1 - size.width(), top);
    else
        move(room.left(), top);
}

void TformPlayer::RefreshPlayer()
{
    if (const BoxLine* line = FindOrAddPlayerByUni(playerTeam, playerUni)) {
        FillStats(*line);
        FillPlays(*line);
    }
}

void TformPlayer::FillStats(const BoxLine& line)
{
    SetLabelText(lblGameStats, Sprintf("Game statistics for #%s - %s", line.uni, line.name));
    memoStats->clear();

    BoxLine season{};
    BoxLine career{};
    const bool seasonFound = formLoadSeason && formLoadSeason->GetSeasonLine(playerTeam, line, season);
    const bool careerFound = formLoadCareer && formLoadCareer->GetCareerLine(playerTeam, line, career);

    const ShowFlags& show = gameRecord.showFlags;
    std::vector<std::string> lines;
    lines.push_back(StatHeading(show));
    lines.emplace_back();
    lines.push_back(StatValues("Game", line, show));
    if (seasonFound) lines.push_back(StatValues("Season", season, show));
    if (careerFound) lines.push_back(StatValues("Career", career, show));
    lines.emplace_back();
    lines.emplace_back();

    // A season or career goalie row stands without the heading when the
    // player kept no goal in this game.
    if (HasGoalieFigures(line)) {
        lines.push_back(Sprintf("%-6s %3s %8s %3s %5s %5s %3s %3s %8s %3s", "", "GP", "Minutes", "GA", "GAAvg",
                                "Saves", "PP", "SH", "Record", "Sho"));
        lines.emplace_back();
        lines.push_back(GameGoalieRow(line));
    }
    if (seasonFound && HasGoalieFigures(season)) lines.push_back(RecordGoalieRow("Season", season));
    if (careerFound && HasGoalieFigures(career)) lines.push_back(RecordGoalieRow("Career", career));

    SetMemoLines(memoStats, lines);
}

void TformPlayer::FillPlays(const BoxLine& line)
{
    char name[sizeof line.name];
    CopyField(name, line.name);
    TrimRight(name);

    SetLabelText(lblPlays, Sprintf("Plays involving #%s - %s", line.uni, line.name));
    memoPlays->clear();

    // Play lists exist for the periods up to 8; a later period number in the
    // file has none to list.
    const int last = std::min(gameRecord.currentPeriod, PlayPeriods - 1);
    std::vector<std::string> lines;
    for (int p = 1; p <= last; ++p) {
        lines.push_back(Sprintf("%s period", PeriodNames[p]));
        // A line without a name (the team totals, a uniform not on the
        // roster) names no play; the empty text would match every one.
        if (name[0] == '\0') continue;
        const KepList& plays = formLoadGame->periodPlays[p];
        for (int i = 0; i < KepListCount(plays); ++i) {
            const auto* entry = static_cast<const PlayEntry*>(KepListGet(plays, i));
            const auto* text = static_cast<const char*>(KepListItem(formLoadGame->playTexts, entry->textIndex));
            if (text && std::strstr(text, name)) lines.push_back(Sprintf("  %s", text));
        }
    }
    SetMemoLines(memoPlays, lines);
}

void TformPlayer::FormShow()
{
    if (formViewer) {
        QPalette p = palette();
        p.setColor(QPalette::Window, ToQColor(formViewer->colorPageBack));
        setPalette(p);
        setAutoFillBackground(true);
    }
    btnDone->setFocus();
}

void TformPlayer::btnPrintClick()
{
    PrintWindowImage(this, "the player window", preparePrinter);
    ShowMessage("Printing screen to the default printer.");
}

void TformPlayer::btnCopyClick()
{
    if (memoPlays->textCursor().hasSelection()) {
        memoPlays->copy();
        ShowMessage("Selected play text copied to the clipboard.");
        return;
    }
    memoPlays->selectAll();
    memoPlays->copy();
    QTextCursor cursor = memoPlays->textCursor();
    cursor.setPosition(0);
    memoPlays->setTextCursor(cursor);
    ShowMessage("Play text copied to the clipboard.");
}

void TformPlayer::btnDoneClick()
{
    close();
}
