#pragma once
// The viewer in a window test: the launcher and loader it leans on, pointed
// at the test's start folder, and a game viewed inside the viewer's modal
// loop.
#include <filesystem>
#include <functional>

#include <QString>

class TformViewer;

// Makes the run's launcher and loader once, and points them, the settings
// file and the run's paths at the folder; no alive file, no game named.
void UseStartFolder(const std::filesystem::path& dir);

// Views the game as the launcher's View does and runs body inside the
// viewer's modal loop; the viewer is closed when body returns, and the test
// fails when body never ran.
void ViewGame(TformViewer* viewer, const QString& name, const std::function<void()>& body);

// The same after the launcher was shown and hid itself, as View leaves it;
// body starts once the viewer is the active window.
void ViewGameFromLauncher(TformViewer* viewer, const QString& name, const std::function<void()>& body);
