#include "shell/fmopt.h"

#include "ui_fmopt.h"

#include "shell/fmmain.h"
#include "platform/formactivation.h"
#include "platform/layoutfonts.h"
#include "platform/rpcommon.h"

#include <QCloseEvent>

TformOptions* formOptions = nullptr;

TformOptions::TformOptions(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TformOptions>())
{
    ui->setupUi(this);
    UseLayoutFonts(this);
    // A layout sets only the size of a top-level window; its place is ours.
    move(266, 187);
    FormActivation::Install();
}

TformOptions::~TformOptions() = default;

void TformOptions::SetStartDir()
{
    startDir = formMain->startDir;
}

bool TformOptions::event(QEvent* e)
{
    // Coming back from a box or from another program is no activation of
    // the window: the place the user gave it in the meantime stays.
    if (e->type() == QEvent::WindowActivate && FormActivation::Previous() != this) emit OnActivate();
    return QWidget::event(e);
}

void TformOptions::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (e->isAccepted()) emit OnClose();
}

void TformOptions::FormActivate()
{
    RestoreWindowPosition(this, "Options");
}

void TformOptions::FormClose()
{
    SaveWindowPosition(this, "Options");
}
