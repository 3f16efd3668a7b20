// The Play-by-play page: its period buttons, the wrapped play lines and the
// painter of their colour codes.
#include "viewer/fmviewer.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <cstring>
#include <string>

#include "game/fmloadg.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/keplist.h"
#include "viewer/pagetext.h"
#include "viewer/textwrapper.h"
#include "ui_fmviewer.h"

namespace {

constexpr int PlayWidth = 80;

// The first line of a play or comment, with its colour code in front, built
// in the caller's buffer. Returns the code, which the continuation lines
// carry as well.
char AddFirstLine(QListWidget* list, const PlayEntry& entry, const char* first, size_t n, std::string& line)
{
    char code = static_cast<char>(entry.kind);
    if (entry.kind == 'p' && entry.goal)
        code = 's';
    // "%c %s" of the code and the text
    line.assign(1, code);
    line += ' ';
    line.append(first, n);
    if (entry.kind == 'c') {
        // A comment's first line stands in the middle of the play width,
        // centred in place behind the code.
        line.resize(2 + n + PlayWidth + 1, '\0');
        CenterText(line.data() + 2, PlayWidth);
        line.resize(2 + std::strlen(line.data() + 2));
    }
    AddLine(list, line);
    return code;
}

// The lines of one play or comment, with its colour code in front; `line`
// is the caller's buffer, kept from play to play.
void AddPlay(QListWidget* list, const PlayEntry& entry, std::string& line)
{
    const char* text = static_cast<const char*>(KepListItem(formLoadGame->playTexts, entry.textIndex));
    if (!text)
        text = "";

    // The text is wrapped where it lies, without a wrapper's copy of it.
    bool first = true;
    char code = 0;
    ForEachWrappedLine(text, PlayWidth, [&](const char* piece, size_t n) {
        if (first) {
            first = false;
            code = AddFirstLine(list, entry, piece, n, line);
            return;
        }
        // Continuation lines start under the text that follows a play's
        // clock: the line of "%c %6s %s" with an empty text for the clock.
        line.assign(1, code);
        line.append(8, ' ');
        line.append(piece, n);
        AddLine(list, line);
    });
}

}  // namespace

void TformViewer::ShowPeriodButtons()
{
    QPushButton* const later[] = {ui->btn2nd, ui->btn3rd, ui->btn4th, ui->btn5th, ui->btn6th, ui->btn7th};
    ui->btn1st->setVisible(true);
    for (int i = 0; i < 6; ++i)
        later[i]->setVisible(gameRecord.currentPeriod >= i + 2);
    FillPlayByPlay(playsPeriod);
}

void TformViewer::FillPlayByPlay(int period)
{
    SetLabelText(ui->lblPlays, Sprintf(" %s Period ", PeriodLabel(period).c_str()));
    ui->lbPlays->clear();
    // Only periods 0 to 8 have plays; any other shows its heading over an
    // empty list.
    if (period >= 0 && period < PlayPeriods) {
        const KepList& plays = formLoadGame->periodPlays[period];
        std::string line;
        for (int i = 0; i < KepListCount(plays); ++i)
            AddPlay(ui->lbPlays, *static_cast<const PlayEntry*>(KepListItem(plays, i)), line);
    }
    ScrollToLast(ui->lbPlays, 19);
}

void TformViewer::btn1stClick() { playsPeriod = 1; ShowPeriodButtons(); }
void TformViewer::btn2ndClick() { playsPeriod = 2; ShowPeriodButtons(); }
void TformViewer::btn3rdClick() { playsPeriod = 3; ShowPeriodButtons(); }
void TformViewer::btn4thClick() { playsPeriod = 4; ShowPeriodButtons(); }
void TformViewer::btn5thClick() { playsPeriod = 5; ShowPeriodButtons(); }
void TformViewer::btn6thClick() { playsPeriod = 6; ShowPeriodButtons(); }
void TformViewer::btn7thClick() { playsPeriod = 7; ShowPeriodButtons(); }
