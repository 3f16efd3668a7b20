#pragma once
// The program's start: the application object, the window set in its fixed
// order, the message loop.
#include <QStringList>

// Creates the windows, the launcher first, and makes the launcher's closing
// end the message loop. arguments: the command line, program name first.
void CreateWindows(const QStringList& arguments);

class TformViewer;

// Lets the viewer echo its fetch status on the launcher's status line and
// open the help, as CreateWindows does for the run's viewer.
void ConnectViewer(TformViewer* viewer);

// Destroys the windows, last created first.
void DestroyWindows();

// The whole run; returns the process's exit status: 0, or 1 when start-up
// failed (the error has been shown).
int RunFenwold(int argc, char** argv);
