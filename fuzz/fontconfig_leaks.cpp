// Fontconfig keeps its font lists for the life of the process, and which of
// them LeakSanitizer still finds a pointer to at exit depends on the fonts
// installed and on where the home folder lies. Every target that starts a Qt
// GUI application links this file.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
