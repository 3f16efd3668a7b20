// The Summary page: every goal, penalty and goalie change in the order of the
// game, each in its team's colours.
#include "viewer/fmviewer.h"

#include <QLabel>
#include <QListWidget>

#include "pages/pages.h"
#include "viewer/pagetext.h"
#include "ui_fmviewer.h"

void TformViewer::FillSummary()
{
    const pages::Table page = pages::BuildSummary();
    SetLabelText(ui->lblSummary, page.heading);
    ShowLines(ui->lbSummary, page.list);
}
