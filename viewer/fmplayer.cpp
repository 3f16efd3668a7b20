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
#include "pages/pages.h"
#include "viewer/pagetext.h"

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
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
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    UseLayoutFonts(this);
    btnPrint = ui->btnPrint;
    lblGameStats = ui->lblGameStats;
    btnDone = ui->btnDone;
    memoStats = ui->memoStats;
    btnCopy = ui->btnCopy;
    lblPlays = ui->lblPlays;
    memoPlays = ui->memoPlays;
    for (QLabel* label : {lblGameStats, lblPlays}) label->adjustSize();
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
    setWindowTitle(decodeForDisplay(pages::PlayerCaption(*line)));

    // The viewer runs modally and would block every other window; a window
    // it owns stays usable beside it.
    if (formViewer && formViewer->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(formViewer->windowHandle());
    }
    show();
    raise();
    activateWindow();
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
