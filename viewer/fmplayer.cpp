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
#include "platform/owncolors.h"
#include "platform/printwindow.h"
#include "viewer/fmcolors.h"
#include "viewer/fmviewer.h"
#include "pages/pages.h"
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
        ShowMessage(decodeForDisplay(pages::Format("Could not locate team=%i uni=%s", team, uni)));
        return;
    }
    playerTeam = team;
    CopyField(playerUni, uni);
    FillStats(*line);
    FillPlays(*line);
    setWindowTitle(LiteralTitle(decodeForDisplay(pages::PlayerCaption(*line))));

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
    const pages::Memo figures = pages::BuildPlayerFigures(playerTeam, line);
    SetLabelText(lblGameStats, figures.heading);
    SetMemoLines(memoStats, figures.lines);
}

void TformPlayer::FillPlays(const BoxLine& line)
{
    const pages::Memo plays = pages::BuildPlayerPlays(line);
    SetLabelText(lblPlays, plays.heading);
    SetMemoLines(memoPlays, plays.lines);
}

void TformPlayer::FormShow()
{
    if (formViewer) {
        SetGroundColor(this, ToQColor(formViewer->colorPageBack));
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
