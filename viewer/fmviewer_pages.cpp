// The seven pages of the viewer (being filled in).
#include "viewer/fmviewer.h"

#include <QListWidget>
#include <QPainter>

#include "ui_fmviewer.h"

void TformViewer::FillGeneralInfo() {}
void TformViewer::FillRoster(int) {}
void TformViewer::FillScoresPenalties() {}
void TformViewer::FillTeamStats() {}
void TformViewer::FillGoalieStats(int) {}
void TformViewer::FillPlayerStats(int) {}
void TformViewer::AppendStatHeadings(std::string&) {}
void TformViewer::AppendStatValues(std::string&, const BoxLine&) {}
void TformViewer::ScrollToLast(QListWidget*, int) {}
void TformViewer::ShowPeriodButtons() {}
void TformViewer::FillPlayByPlay(int) {}
void TformViewer::FillSummary() {}
void TformViewer::lbPlaysDrawItem(QPainter*, QListWidget*, int, const QRect&, QStyle::State) {}
void TformViewer::lbScoringSummaryDrawItem(QPainter*, QListWidget*, int, const QRect&, QStyle::State) {}
void TformViewer::InstallLineDrawers() {}
void TformViewer::btn1stClick() {}
void TformViewer::btn2ndClick() {}
void TformViewer::btn3rdClick() {}
void TformViewer::btn4thClick() {}
void TformViewer::btn5thClick() {}
void TformViewer::btn6thClick() {}
void TformViewer::btn7thClick() {}
