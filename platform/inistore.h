#pragma once
// The settings file: an INI file in the private-profile form ("[Section]"
// lines, then "key=value" lines), read and written one value at a time.
// Nothing is cached: every read parses the file afresh, every write reaches
// the disk before it returns. A file saved as UTF-16 with its byte-order
// mark is read and written in UTF-16; values come and go as UTF-8 all the
// same.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The lock that keeps updates of a settings file apart is a file beside it,
// named as the settings file with this after it ("varuz.ini.lock"). It is
// made when first needed, with only its owner allowed to open it, and stays.
inline constexpr char kIniLockSuffix[] = ".lock";

// The value of key in section, or def when the file, the section or the key
// is missing. Sections and keys match without regard to ASCII case, blanks
// around the names and the value are dropped, and one pair of matching quotes
// (" or ') around the value is removed. Only the first section of a name is
// searched, and its first line for the key wins. A file that is no regular
// file (a pipe, a device), holds more than 16 MB or is UTF-16 that does not
// decode gives def too, and is never waited for.
std::string IniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view def);

// Stores value under section and key, creating the file, the section or the
// key as needed; the first line for the key is replaced and every other line
// stays as it was. The file is replaced whole through a temporary file in
// the same folder, so a crash or a full disk leaves the old file. A file the
// user may not write (read-only, or another's) is left as it is, and so is
// one that IniRead cannot read. A link stays a link: the file it names is
// replaced, or made when only the file is missing. Returns false when
// nothing was stored (the old file is then untouched). A section, key or
// value holding a line break or a NUL is never stored, as it would corrupt
// the lines around it; nor is a key that is empty, holds "=" or begins with
// "[", which no read could find again; nor, in a UTF-16 file, a text that is
// no UTF-8. Blanks around the section
// and key names are dropped, as the reader drops them in the file; the value
// is written as given.
bool IniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value);

// Reads section/key (def when missing) and stores what change makes of the
// value read, with no other process that uses this store reading or writing
// the file in between, so that two programs started at once never take the
// same value. Returns the value read. *stored (when given) tells whether the
// new value reached the file. The lock is waited for two seconds at most
// (less when an earlier wait of this process ran out), and an update that
// did not get it goes on all the same: *locked (when given) tells whether it
// had the lock.
std::string IniUpdate(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, const std::function<std::string(const std::string&)>& change,
                      bool* stored = nullptr, bool* locked = nullptr);

// One "%d" of sscanf from p on: blanks, an optional sign, at least one
// digit; values beyond int stop at its limits. On success p is moved past
// it.
bool IniScanInt(const char*& p, int& out);

struct TakenNumber {
    std::string value;  // as read, def when missing
    std::optional<long long> made;  // the file made for the run, when the value is not its own
};

// A counter in the settings that numbers a file of each run's own in folder
// (the launcher's work file). The value at section/key (def when missing) is
// read, and its integer part (as IniScanInt reads it; 0 without one) plus
// one stored. When that was done under the lock, no other run has the same
// value, and the value itself names the run's file (value + suffix), which
// is not made. Otherwise another run may have it too (the settings cannot
// be written; another process that has the lock may be taking that number),
// and the run's file is the first of N + suffix, N+1 + suffix, ... that does
// not exist, made empty at once and never one that exists (O_EXCL), so that
// no other run takes it; the number after it is stored where it can be. N
// is the integer part read, or the one after it when the lock was not had.
// A folder that takes no new file leaves made empty.
TakenNumber TakeNumberedFile(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view def, const std::string& folder, std::string_view suffix);
