/*
 * Loads a rich-text help file into the text box and shows the window. The first time, it is
 * centred over the main window. While a modal window is active, the help window is attached to it
 * so it can take input. A right-click menu holds the print action, and printing throws when there
 * is no printer or the printer fails. preparePrinter runs first on every printer.
 */
#include "shell/fmhelp.h"

#include "ui_fmhelp.h"

#include "platform/application.h"
#include "platform/rtfreader.h"
#include "shell/fmmain.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextCursor>
#include <QTextEdit>
#include <stdexcept>

TformHelp* formHelp = nullptr;

std::function<void(QPrinter&)> TformHelp::preparePrinter;

TformHelp::TformHelp(QWidget* parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TformHelp>())
{
    ui->setupUi(this);
    memoHelp = ui->memoHelp;
    Print1 = ui->Print1;
    popMemo = new QMenu(this);
    popMemo->setObjectName("popMemo");
    popMemo->addAction(Print1);
}

TformHelp::~TformHelp() = default;

void TformHelp::ShowHelpFile(const QString& fileName)
{
    LoadRtfFile(memoHelp->document(), QFile::encodeName(fileName).toStdString());
    memoHelp->moveCursor(QTextCursor::Start);
    BelongToModalWindow();
    if (!shownOnce) {
        shownOnce = true;
        // Only the first showing is centred; later showings keep the place the user gave it.
        if (formMain) move(formMain->frameGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

// Opened from the viewer, which runs modally, the help window would take no
// input unless it belonged to the viewer; it belongs to it for that run only
// and stays open when the viewer closes.
void TformHelp::BelongToModalWindow()
{
    QWidget* modal = QApplication::activeModalWidget();
    // With no modal window and no owner, both are null and nothing changes.
    if (modal == this || parentWidget() == modal) return;
    Reparent(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        connect(
            dialog, &QDialog::finished, this, [this] { Reparent(nullptr); }, Qt::SingleShotConnection);
}

void TformHelp::Reparent(QWidget* owner)
{
    // setParent hides the widget and may move it, so place and visibility are restored afterwards.
    const QPoint place = pos();
    const bool visible = isVisible();
    setParent(owner, Qt::Window);
    move(place);
    if (visible) show();
}

void TformHelp::memoHelpContextPopup(const QPoint& pos)
{
    popMemo->popup(memoHelp->viewport()->mapToGlobal(pos));
}

void TformHelp::Print1Click()
{
    QPrinter printer;
    if (preparePrinter) preparePrinter(printer);
    // A printer that writes to a file needs no installed printer.
    if (printer.outputFileName().isEmpty() && QPrinterInfo::defaultPrinter().isNull())
        throw std::runtime_error("Cannot print the help: no printer is installed");
    printer.setDocName("Game viewer help");
    memoHelp->print(&printer);
    // print returns nothing, so failure is read from the printer state afterwards.
    if (printer.printerState() == QPrinter::Error)
        throw std::runtime_error("Cannot print the help: the printer reported an error");
    ShowMessage("Printing game viewer help");
}
