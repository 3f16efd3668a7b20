#pragma once
// The settings store: single values of the settings file and the places of
// windows, read from and written to the file at each call.
#include <functional>
#include <string>

class QWidget;

// Full path of the settings file: start folder + "/varuz.ini". Set once by
// the launcher before any setting is read or written.
extern std::string settingsFile;

// A value read is cut to this many characters. The file holds UTF-8, so
// every caller of ReadSetting provides a buffer of kSettingSize bytes: four
// for each character, and the terminator.
constexpr int kSettingChars = 132;
constexpr int kSettingSize = kSettingChars * 4 + 1;

// Fills buffer (kSettingSize bytes) with the stored value, or with def when
// the file, section or key is missing; cut to 132 characters, never inside
// one, always terminated.
void ReadSetting(const char* section, const char* key, const char* def, char* buffer);

// Stores value at once; a file that cannot be written is not reported.
void WriteSetting(const char* section, const char* key, const char* value);

// Reads a value as ReadSetting does and stores what change makes of it, with
// no other program that uses the settings file in between (unless one keeps
// the settings' lock beyond the wait that IniUpdate allows): two programs
// started at once never take the same value. Returns the value read, which
// is also what change is given. A file that cannot be written is not
// reported.
std::string UpdateSetting(const char* section, const char* key, const char* def,
                          const std::function<std::string(const std::string&)>& change);

// The name of a file of this run's own in folder, numbered by the counter
// at section/key (def when missing), whose next number is stored: the value
// read, cut as ReadSetting cuts it, and suffix. Where the value may be
// another run's too (the settings cannot be written, their lock was not
// had), the first free number's file from there on, made at once (see
// TakeNumberedFile).
std::string TakeNumberedFileName(const char* section, const char* key, const char* def, const std::string& folder,
                                 const char* suffix);

// Stores the window's top, left, width and height under "Window"/key, unless
// the window is maximised, minimised or full screen.
void SaveWindowPosition(QWidget* form, const char* key);

// Applies the place stored under "Window"/key; a blank value restores
// nothing, a value with fewer than four numbers sets the rest to 0.
void RestoreWindowPosition(QWidget* control, const char* key);

// The integer part of a setting as the C runtime's atoi reads it: leading
// blanks, an optional sign, digits; no digits gives 0. Out-of-range values
// stop at the int limits.
int SettingInt(const char* text);
