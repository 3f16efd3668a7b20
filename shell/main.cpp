/*
 * Starts the program: ignores the file-size-limit signal, then returns RunFenwold's exit status.
 */
#include "platform/application.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    IgnoreFileSizeLimitSignal();
    return RunFenwold(argc, argv);
}
