/*
 * Fixed-width text helpers, file existence and change checks, path building and a few byte tests.
 * The text functions work in place on zero-terminated buffers and return them, while MakePath and
 * CopyField bound every result by the buffer's capacity. PathExists splits a path into its
 * directory and last part, then matches that part against the directory's entries with a DOS-style
 * wildcard matcher. FileTimeChanged keeps a FileStamp per caller so it can answer cheaply whether
 * a file changed.
 */
#include "game/helpers.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

void CopyField(char* field, size_t cap, const char* value)
{
    if (!field || cap == 0) return;
    size_t n = 0;
    if (value)
        while (n + 1 < cap && value[n] != '\0') ++n;
    // memmove, so a value taken from the field itself still copies correctly.
    if (n) std::memmove(field, value, n);
    field[n] = '\0';
}

void CopyField(char* field, size_t cap, std::string_view value)
{
    if (!field || cap == 0) return;
    size_t n = 0;
    while (n + 1 < cap && n < value.size() && value[n] != '\0') ++n;
    if (n) std::memmove(field, value.data(), n);
    field[n] = '\0';
}

char* TrimRight(char* buf)
{
    if (!buf) return buf;
    size_t len = std::strlen(buf);
    while (len > 0 && buf[len - 1] == ' ') --len;
    buf[len] = '\0';
    return buf;
}

bool IsBlank(const char* text)
{
    if (!text) return true;
    for (; *text; ++text)
        if (*text != ' ') return false;
    return true;
}

char* CenterText(char* buf, int width)
{
    if (!buf) return buf;
    size_t length = std::strlen(buf);
    while (length > 0 && buf[length - 1] == ' ') --length;
    // Only the trimmed length counts; a text that does not fit stays as it
    // was, trailing blanks included.
    long long pad = static_cast<long long>(width) - static_cast<long long>(length);
    // Example: "AB " with width 6 gives length 2 and pad 4, halved to 2, so the result is "  AB"
    // with no blanks after it.
    if (pad < 1) return buf;
    pad /= 2;
    std::memmove(buf + pad, buf, length);
    std::memset(buf, ' ', static_cast<size_t>(pad));
    buf[pad + static_cast<long long>(length)] = '\0';
    return buf;
}

char* PadRight(char* buf, int width)
{
    return PadRightWith(buf, width, ' ');
}

char* PadRightWith(char* buf, int width, char ch)
{
    if (!buf) return buf;
    if (width < 0) width = 0;
    size_t len = std::strlen(buf);
    // A text longer than width is cut, since buf[width] ends it either way.
    for (size_t i = len; i < static_cast<size_t>(width); ++i) buf[i] = ch;
    buf[width] = '\0';
    return buf;
}

char* FillBlanks(char* buf, int n)
{
    return FillWith(buf, n, ' ');
}

char* FillWith(char* buf, int n, char ch)
{
    if (!buf) return buf;
    if (n < 0) n = 0;
    std::memset(buf, static_cast<unsigned char>(ch), static_cast<size_t>(n));
    buf[n] = '\0';
    return buf;
}

char* TrimBoth(char* buf)
{
    if (!buf || IsBlank(buf)) return buf;
    if (buf[0] == ' ' && buf[1] != '\0') {
        size_t first = 0;
        while (buf[first] == ' ') ++first;
        std::memmove(buf, buf + first, std::strlen(buf + first) + 1);
    }
    return TrimRight(buf);
}

namespace {

// '*' any run of characters, '?' any one character; everything else literal.
bool WildMatch(const char* pat, const char* name)
{
    const char* starPat = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pat == '*') {
            starPat = ++pat;
            starName = name;
        } else if (*pat == '?' || *pat == *name) {
            ++pat;
            ++name;
        } else if (starPat) {
            pat = starPat;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

bool IsListedFile(const fs::path& p, const std::string& name)
{
    // Names that start with a dot are hidden and never count.
    if (name.empty() || name[0] == '.') return false;
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

bool PathExists(const char* path)
{
    if (!path || !*path) return false;
    std::string full(path);
    size_t slash = full.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string(".") : full.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);
    // Without wildcards the full path is tested directly.
    if (pattern.find_first_of("*?") == std::string::npos)
        return IsListedFile(fs::path(full), pattern);

    // As in a DOS search, a trailing ".*" also matches a name without a dot.
    std::string bare;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        bare = pattern.substr(0, pattern.size() - 2);
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    // An unreadable directory sets ec and ends the loop, giving false.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        bool match = WildMatch(pattern.c_str(), name.c_str()) ||
            (!bare.empty() && WildMatch(bare.c_str(), name.c_str()));
        if (match && IsListedFile(it->path(), name)) return true;
    }
    return false;
}

bool operator==(const FileStamp& a, const FileStamp& b)
{
    // Comparing known makes a zero stamp differ even from a file whose time and size are both 0.
    return a.mtimeNs == b.mtimeNs && a.size == b.size && a.known == b.known;
}

bool FileTimeChanged(const char* path, FileStamp& stamp)
{
    if (!path) return false;
    // The timer asks every second and the answer is nearly always "no": the
    // time and the size, from one look at the file, are enough for that, and
    // only a file that did change is opened, to learn whether it can be read.
    struct stat st;
    // A missing path or a file that is not regular never counts as changed and leaves the stamp as
    // it was.
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;

    FileStamp now;
    now.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    now.size = uint64_t(st.st_size);
    now.known = true;
    if (now == stamp) return false;
    // Without waiting: the name may have become a FIFO since the look.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    // The stamp moves only after the open succeeds, so a file that could not be opened is checked
    // again on the next call.
    stamp = now;
    return true;
}

const char* ProgramDir()
{
    return ".";
}

char* MakePath(char* buf, size_t cap, const char* dir, const char* name)
{
    std::string path = dir ? dir : "";
    while (!path.empty() && path.back() == ' ') path.pop_back();
    // The slash is added even when dir is empty: a null dir and the name "x" give "/x".
    path += '/';
    if (name) path += name;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    CopyField(buf, cap, path);
    return buf;
}

const char* DosErrorText(int code)
{
    static const char* const texts[] = {
        " 0: Error 0",
        " 1:",
        " 2: No such file or directory",
        " 3:",
        " 4:",
        " 5:",
        " 6:",
        " 7: Arg list too long",
        " 8: Exec format error",
        " 9: Bad file number",
        "10:",
        "11:",
        "12: Not enough core",
        "13: Permission denied",
        "14:",
        "15:",
        "16:",
        "17: File exists",
        "18: Cross-device link",
        "19:",
        "20:",
        "21:",
        "22: Invalid argument",
        "23:",
        "24: Too many open files",
        "25:",
        "26:",
        "27:",
        "28: No space left on device",
        "29:",
        "30:",
        "31:",
        "32:",
        "33: Math argument",
        "34: Result too large",
        "35:",
        "36: Resource deadlock would occur",
    };
    static_assert(sizeof(texts) / sizeof(texts[0]) == 37);
    // Codes outside 0 to 36 give nullptr rather than indexing past the 37 entries.
    if (code < 0 || code > 36) return nullptr;
    return texts[code];
}

bool IsAllZero(const void* bytes, size_t n)
{
    // A null pointer counts as all zero, as does an n of 0.
    if (!bytes) return true;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

bool HasNonZero(const void* bytes, size_t n)
{
    return !IsAllZero(bytes, n);
}
