#pragma once
// Small helpers over zero-terminated 8-bit text buffers and files. They work
// in place and return the buffer so calls can be nested. "Blank" means the
// space character only. The caller's buffer must hold width characters and a
// terminator for the filling functions.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Bounded copy into a fixed-width field: a longer value is cut to the field's
// capacity (cap - 1 characters) and the field always ends with a terminator.
// A null value gives the empty text. Copying stops at a zero byte.
void CopyField(char* field, size_t cap, const char* value);
void CopyField(char* field, size_t cap, std::string_view value);
template <size_t N>
inline void CopyField(char (&field)[N], const char* value) { CopyField(field, N, value); }
template <size_t N>
inline void CopyField(char (&field)[N], std::string_view value) { CopyField(field, N, value); }

char* TrimRight(char* buf);
bool IsBlank(const char* text);
char* CenterText(char* buf, int width);
char* PadRight(char* buf, int width);
char* PadRightWith(char* buf, int width, char ch);
char* FillBlanks(char* buf, int n);
char* FillWith(char* buf, int n, char ch);
char* TrimBoth(char* buf);

// True when an ordinary file matches; '*' and '?' are allowed in the last
// part of the path. Directories and hidden (dot) files do not count.
bool PathExists(const char* path);

// What a caller keeps to notice that a file was rewritten: the file's
// modification time in full resolution and its size. A zero stamp (FileStamp{})
// makes the next FileTimeChanged report a change.
struct FileStamp {
    int64_t mtimeNs = 0;
    uint64_t size = 0;
    bool known = false;
};
bool operator==(const FileStamp& a, const FileStamp& b);

// True when the file's time or size differs from the stamp, which is then
// updated. A file that cannot be opened gives false and leaves the stamp.
bool FileTimeChanged(const char* path, FileStamp& stamp);

// The program's directory for its own files: the current directory.
const char* ProgramDir();

// dir, trailing blanks removed, "/", name, trailing blanks removed; cut to
// the buffer (cap bytes, terminator included).
char* MakePath(char* buf, size_t cap, const char* dir, const char* name);
template <size_t N>
inline char* MakePath(char (&buf)[N], const char* dir, const char* name)
{
    return MakePath(buf, N, dir, name);
}

// The runtime's text for an error number 0 to 36, nullptr otherwise.
const char* DosErrorText(int code);

bool IsAllZero(const void* bytes, size_t n);
bool HasNonZero(const void* bytes, size_t n);
