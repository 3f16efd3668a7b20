#pragma once
// The settings file: an INI file in the private-profile form ("[Section]"
// lines, then "key=value" lines), read and written one value at a time.
// Nothing is cached: every read parses the file afresh, every write reaches
// the disk before it returns.
#include <string>
#include <string_view>

// The value of key in section, or def when the file, the section or the key
// is missing. Sections and keys match without regard to ASCII case, blanks
// around the names and the value are dropped, and one pair of matching quotes
// (" or ') around the value is removed. Only the first section of a name is
// searched, and its first line for the key wins.
std::string IniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view def);

// Stores value under section and key, creating the file, the section or the
// key as needed; the first line for the key is replaced and every other line
// stays as it was. The file is replaced whole through a temporary file in
// the same folder, so a crash or a full disk leaves the old file. A file the
// user may not write (read-only, or another's) is left as it is. Returns
// false when nothing was stored (the old file is then untouched). A section,
// key or value holding a line break or a NUL is never stored, as it would
// corrupt the lines around it; nor is a key that is empty, holds "=" or
// begins with "[", which no read could find again. Blanks around the section
// and key names are dropped, as the reader drops them in the file; the value
// is written as given.
bool IniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value);
