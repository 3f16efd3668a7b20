#pragma once
// The program's start: the application object, the window set in its fixed
// order, the message loop. Returns the process's exit status.
int RunFenwold(int argc, char** argv);
