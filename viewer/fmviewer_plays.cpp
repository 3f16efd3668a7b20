// The Play-by-play page: its period buttons, the wrapped play lines and the
// painter of their colour codes.
#include "viewer/fmviewer.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "game/gamerecord.h"
#include "pages/pages.h"
#include "viewer/pagetext.h"
#include "ui_fmviewer.h"

void TformViewer::ShowPeriodButtons()
{
    // Button i of this array stands for period i + 2; with currentPeriod 3, only the 2nd and 3rd
    // buttons show beside the 1st.
    QPushButton* const later[] = {ui->btn2nd, ui->btn3rd, ui->btn4th, ui->btn5th, ui->btn6th, ui->btn7th};
    ui->btn1st->setVisible(true);
    for (int i = 0; i < 6; ++i)
        later[i]->setVisible(gameRecord.currentPeriod >= i + 2);
    // Called on each click and refresh; ShowLines rewrites only the rows whose text changed.
    FillPlayByPlay(playsPeriod);
}

// Builds the page for the given period, then puts its heading on the label and its lines in the
// list.
void TformViewer::FillPlayByPlay(int period)
{
    const pages::Table page = pages::BuildPlayByPlay(period);
    SetLabelText(ui->lblPlays, page.heading);
    ShowLines(ui->lbPlays, page.list);
}

void TformViewer::btn1stClick()
{
    // The period must be stored first, since ShowPeriodButtons fills the list from playsPeriod.
    playsPeriod = 1;
    ShowPeriodButtons();
}
void TformViewer::btn2ndClick()
{
    playsPeriod = 2;
    ShowPeriodButtons();
}
void TformViewer::btn3rdClick()
{
    playsPeriod = 3;
    ShowPeriodButtons();
}
void TformViewer::btn4thClick()
{
    playsPeriod = 4;
    ShowPeriodButtons();
}
void TformViewer::btn5thClick()
{
    playsPeriod = 5;
    ShowPeriodButtons();
}
void TformViewer::btn6thClick()
{
    playsPeriod = 6;
    ShowPeriodButtons();
}
void TformViewer::btn7thClick()
{
    playsPeriod = 7;
    ShowPeriodButtons();
}
