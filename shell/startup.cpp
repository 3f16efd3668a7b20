#include "shell/startup.h"

#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "platform/application.h"
#include "platform/httpfetch.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/fmopt.h"
#include "shell/fmreport.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"

#include <QLabel>

#include <exception>

namespace {

// The launcher's close has run: the run is ending.
bool launcherClosed = false;

template <typename T>
void Destroy(T*& window)
{
    delete window;
    window = nullptr;
}

}  // namespace

void CreateWindows(const QStringList& arguments)
{
    launcherClosed = false;
    formMain = new TformMain(arguments);
    formReport = new TformReport;
    formLoadGame = new TformLoadGame;
    formOptions = new TformOptions;
    formViewer = new TformViewer;
    ConnectViewer(formViewer);
    formColors = new TformColors;
    formPlayer = new TformPlayer;
    formLoadSeason = new TformLoadSeason;
    formHelp = new TformHelp;
    formLoadCareer = new TformLoadCareer;

    // The close has just deleted the work files; a tick of the viewer that
    // is already due would copy the game into the work file again before
    // the loop ends.
    QObject::connect(formMain, &TformMain::OnClose, formViewer, [] {
        launcherClosed = true;
        formViewer->timerMonitor.stop();
        QCoreApplication::removePostedEvents(formViewer, QEvent::MetaCall);
    });
    // exit(), not quit(): quit() would close the other windows first and
    // run their close handlers (the options window would store its place).
    QObject::connect(
        formMain, &TformMain::OnClose, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ConnectViewer(TformViewer* viewer)
{
    viewer->echoStatus = [](const QString& text) {
        if (formMain) formMain->lblInfo->setText(text);
    };
    viewer->showHelp = [] {
        if (formMain) formMain->Viewer1Click();
    };
}

void DestroyWindows()
{
    Destroy(formLoadCareer);
    Destroy(formHelp);
    Destroy(formLoadSeason);
    Destroy(formPlayer);
    Destroy(formColors);
    Destroy(formViewer);
    Destroy(formOptions);
    Destroy(formLoadGame);
    Destroy(formReport);
    Destroy(formMain);
}

int RunFenwold(int argc, char** argv)
{
    TApplication app(argc, argv);
    // Only the launcher's closing ends the run: the viewer closing while the
    // launcher is hidden, or an options window left open, must not.
    app.setQuitOnLastWindowClosed(false);
    // Set before the run takes its work-file number: a logout from then on
    // must close the launcher, whose close deletes the run's files.
    app.CloseOnEndSignals(
        // A fetch waits for a server that may never answer.
        [] { httpfetch::Cancel(); },
        [] {
            if (formMain && !launcherClosed) formMain->close();
        });
    int status = 0;
    try {
        CreateWindows(QCoreApplication::arguments());
        formMain->show();
        status = app.exec();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e.what()));
        status = 1;
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
        status = 1;
    }
    DestroyWindows();
    return status;
}
