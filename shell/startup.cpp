#include "shell/startup.h"

#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "platform/application.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/fmopt.h"
#include "viewer/fmviewer.h"

#include <exception>

namespace {

// The windows live from start-up to the end of the run; the application
// destroys them last created first.
template <typename T>
void Destroy(T*& window)
{
    delete window;
    window = nullptr;
}

void DestroyWindows()
{
    Destroy(formLoadCareer);
    Destroy(formHelp);
    Destroy(formLoadSeason);
    Destroy(formViewer);
    Destroy(formOptions);
    Destroy(formLoadGame);
    Destroy(formMain);
}

}  // namespace

int RunFenwold(int argc, char** argv)
{
    TApplication app(argc, argv);
    // Only the launcher's closing ends the run: the viewer closing while the
    // launcher is hidden, or an options window left open, must not.
    app.setQuitOnLastWindowClosed(false);
    int status = 0;
    try {
        formMain = new TformMain(QCoreApplication::arguments());

        formLoadGame = new TformLoadGame;
        formOptions = new TformOptions;
        formViewer = new TformViewer;


        formLoadSeason = new TformLoadSeason;
        formHelp = new TformHelp;
        formLoadCareer = new TformLoadCareer;

        QObject::connect(formMain, &TformMain::OnClose, &app, &QCoreApplication::quit, Qt::QueuedConnection);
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
