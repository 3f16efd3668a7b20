#include "platform/inistore.h"

#include "platform/fileio.h"
#include "platform/win1252.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
    return s;
}

char FoldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// One line of the file: its text without the line end, and the line end as
// it was ("\n", "\r\n" or nothing on a last line), so untouched lines are
// written back byte for byte.
struct Line {
    std::string_view text;
    std::string_view eol;
};

std::vector<Line> SplitLines(std::string_view content)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        size_t end = nl;
        if (end > pos && content[end - 1] == '\r') --end;
        lines.push_back({content.substr(pos, end - pos), content.substr(end, nl + 1 - end)});
        pos = nl + 1;
    }
    return lines;
}

// What a line means to the store. A UTF-8 byte-order mark before the first
// line is not part of it.
struct Parsed {
    enum Kind { Other,
                Section,
                Key } kind = Other;
    std::string_view name;  // section or key name
    std::string_view value;  // key value, trimmed, quotes not yet removed
};

Parsed ParseLine(std::string_view text, bool first)
{
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    text = Trim(text);
    Parsed p;
    if (text.empty()) return p;
    if (text.front() == '[') {
        // As the platform does: the name runs to the last ']' of the line.
        size_t close = text.rfind(']');
        if (close == std::string_view::npos || close == 0) return p;
        p.kind = Parsed::Section;
        p.name = Trim(text.substr(1, close - 1));
        return p;
    }
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return p;  // a comment or a stray line
    p.name = Trim(text.substr(0, eq));
    if (p.name.empty()) return p;
    p.kind = Parsed::Key;
    p.value = Trim(text.substr(eq + 1));
    return p;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A settings file of this size is not one the program wrote: it is neither
// read nor replaced.
constexpr size_t kMaxSettingsBytes = 16 << 20;

// A file saved as UTF-16 (Notepad's "Unicode") is read and written back in
// its own encoding: the lines are handled as UTF-8 in between.
enum class Encoding { Bytes,
                      Utf16LE,
                      Utf16BE };

// UTF-16 without its byte-order mark to UTF-8. A unit count that is odd, a
// surrogate without its partner or a NUL (a UTF-32 file read as UTF-16)
// make it no UTF-16 file: false.
bool DecodeUtf16(std::string_view in, bool bigEndian, std::string& out)
{
    if (in.size() % 2 != 0) return false;
    auto unit = [&](size_t i) {
        const auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    out.clear();
    out.reserve(in.size() / 2);
    for (size_t i = 0; i < in.size(); i += 2) {
        char32_t c = unit(i);
        if (c == 0 || (c >= 0xDC00 && c <= 0xDFFF)) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= in.size()) return false;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        win1252::AppendUtf8(out, c);
    }
    return true;
}

// UTF-8 to UTF-16 after out's byte-order mark. A value that is no UTF-8
// has no place in such a file: false.
bool EncodeUtf16(std::string_view in, bool bigEndian, std::string& out)
{
    auto put = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (size_t i = 0; i < in.size();) {
        char32_t c;
        const size_t n = win1252::Utf8SequenceAt(in, i, c);
        if (n == 0) return false;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        i += n;
    }
    return true;
}

// The whole file, or nothing when it does not exist; a file that exists but
// cannot be read (a pipe, a device, a folder, one too large, UTF-16 that
// does not decode) gives an error, so that a write never replaces it
// blindly.
enum class ReadResult { Ok,
                        Missing,
                        Failed };

struct SettingsText {
    ReadResult result = ReadResult::Failed;
    std::string text;  // UTF-8 for a UTF-16 file, without the mark
    Encoding encoding = Encoding::Bytes;
};

SettingsText Load(const std::string& path)
{
    SettingsText file;
    std::string raw;
    const int reason = ReadRegularFile(path, raw, kMaxSettingsBytes);
    if (reason != 0) {
        file.result = reason == ENOENT ? ReadResult::Missing : ReadResult::Failed;
        return file;
    }
    const std::string_view mark = std::string_view(raw).substr(0, 2);
    if (mark == "\xFF\xFE" || mark == "\xFE\xFF") {
        file.encoding = mark == "\xFF\xFE" ? Encoding::Utf16LE : Encoding::Utf16BE;
        if (!DecodeUtf16(std::string_view(raw).substr(2), file.encoding == Encoding::Utf16BE, file.text)) return file;
    } else {
        file.text = std::move(raw);
    }
    file.result = ReadResult::Ok;
    return file;
}

bool Save(const std::string& path, const std::string& text, Encoding encoding)
{
    if (encoding == Encoding::Bytes) return ReplaceFileContents(path, text) == 0;
    const bool bigEndian = encoding == Encoding::Utf16BE;
    std::string raw = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    raw.reserve(2 + text.size() * 2);
    return EncodeUtf16(text, bigEndian, raw) && ReplaceFileContents(path, raw) == 0;
}

// Keeps every other process that uses the store away from the file from
// before it is read until the new file is in place, so that no change is
// lost between the two. The lock is a file of its own beside the settings,
// which only its owner may open: a lock on the folder or on the settings
// file could be taken by anyone who may read them, and would hold every
// start. (The settings file is replaced by the rename, and a lock on it
// would go with the old file.) A lock file that cannot be made, or is not
// the user's own regular file, is done without, as is a lock that another
// process keeps beyond kLockWait (one stopped in the middle of a save): the
// update goes on without it. Once a wait has run out, later ones in this
// process only try once, until a try succeeds: the window would otherwise
// stall at every name typed.
class SettingsLock {
public:
    explicit SettingsLock(const std::string& path)
    {
        const std::string lockPath = path + kIniLockSuffix;
        fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd_ < 0) return;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        held_ = Take();
    }
    ~SettingsLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    bool held() const { return held_; }

private:
    static constexpr std::chrono::milliseconds kLockWait{2000};
    static constexpr std::chrono::milliseconds kLongestPause{20};
    static inline std::atomic<bool> waitRanOut{false};

    bool TryOnce() const
    {
        int result;
        while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        return result == 0;
    }

    // Tries again after pauses that grow from a millisecond, so that a lock
    // let go at once is had at once and a long wait costs a few dozen tries.
    bool Take() const
    {
        if (TryOnce()) {
            waitRanOut = false;
            return true;
        }
        if (waitRanOut) return false;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        std::chrono::milliseconds pause{1};
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(pause);
            if (TryOnce()) return true;
            pause = std::min(pause * 2, kLongestPause);
        }
        waitRanOut = true;
        return false;
    }

    int fd_ = -1;
    bool held_ = false;
};

// Where section and key stand among the lines.
struct Location {
    std::optional<size_t> section;  // the section's header line
    std::optional<size_t> key;  // the key's line inside it
    size_t lastContent = 0;  // last non-blank line of the section
};

Location Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Location loc;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = ParseLine(lines[i].text, i == 0);
        if (!loc.section) {
            if (p.kind == Parsed::Section && SameName(p.name, section)) {
                loc.section = i;
                loc.lastContent = i;
            }
            continue;
        }
        if (p.kind == Parsed::Section) break;  // only the first section of the name counts
        if (!Trim(lines[i].text).empty()) loc.lastContent = i;
        if (p.kind == Parsed::Key && SameName(p.name, key)) {
            loc.key = i;
            break;
        }
    }
    return loc;
}

bool HasLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A section, key or value that would break the lines around it, or a key
// that no read could find again, is not stored.
bool CanStore(std::string_view section, std::string_view key, std::string_view value)
{
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) return false;
    key = Trim(key);
    return !key.empty() && key.front() != '[' && key.find('=') == std::string_view::npos;
}

// The file's lines with value stored under section and key (both trimmed),
// found at loc.
std::string WithValue(const std::vector<Line>& lines, const Location& loc, std::string_view section,
                      std::string_view key, std::string_view value)
{
    // New lines follow the file's own line ends.
    std::string_view eol = (!lines.empty() && lines[0].eol == "\r\n") ? "\r\n" : "\n";
    std::string keyLine;
    if (loc.key) {
        // The key keeps its spelling as the file has it.
        keyLine.assign(ParseLine(lines[*loc.key].text, *loc.key == 0).name);
    } else {
        keyLine.assign(key);
    }
    keyLine += '=';
    keyLine += value;

    std::string out;
    auto emit = [&](size_t i) {
        out += lines[i].text;
        out += lines[i].eol;
    };
    auto emitEnded = [&](size_t i) {
        out += lines[i].text;
        out += lines[i].eol.empty() ? eol : lines[i].eol;
    };

    if (loc.key) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == *loc.key) {
                if (i == 0 && lines[0].text.substr(0, 3) == "\xEF\xBB\xBF") out += "\xEF\xBB\xBF";
                out += keyLine;
                out += lines[i].eol;
            } else {
                emit(i);
            }
        }
    } else if (loc.section) {
        // A new key goes after the section's last line with content, so the
        // blank lines that part it from the next section stay in place.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == loc.lastContent) {
                emitEnded(i);
                out += keyLine;
                out += eol;
            } else {
                emit(i);
            }
        }
    } else {
        for (size_t i = 0; i < lines.size(); ++i) emitEnded(i);
        if (!lines.empty() && !Trim(lines.back().text).empty()) out += eol;
        out += '[';
        out += section;
        out += ']';
        out += eol;
        out += keyLine;
        out += eol;
    }
    return out;
}

std::string ValueAt(const std::vector<Line>& lines, const Location& loc, std::string_view def)
{
    if (!loc.key) return std::string(def);
    return std::string(Unquote(ParseLine(lines[*loc.key].text, *loc.key == 0).value));
}

}  // namespace

// No lock: a write renames a whole new file into place, so a read sees the
// old file or the new one, never a part of either.
std::string IniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view def)
{
    const SettingsText file = Load(path);
    if (file.result != ReadResult::Ok) return std::string(def);
    const std::vector<Line> lines = SplitLines(file.text);
    return ValueAt(lines, Locate(lines, Trim(section), Trim(key)), def);
}

std::string IniUpdate(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, const std::function<std::string(const std::string&)>& change,
                      bool* stored, bool* locked)
{
    if (stored) *stored = false;
    const SettingsLock lock(path);
    if (locked) *locked = lock.held();
    const SettingsText file = Load(path);
    if (file.result == ReadResult::Failed) return std::string(def);
    const std::vector<Line> lines = SplitLines(file.text);
    // Names are matched as the reader sees them in the file: without the
    // blanks around them.
    const Location loc = Locate(lines, Trim(section), Trim(key));
    std::string old = ValueAt(lines, loc, def);
    const std::string value = change(old);
    if (CanStore(section, key, value)) {
        const bool saved = Save(path, WithValue(lines, loc, Trim(section), Trim(key), value), file.encoding);
        if (stored) *stored = saved;
    }
    return old;
}

bool IniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value)
{
    bool stored = false;
    IniUpdate(
        path, section, key, "", [value](const std::string&) { return std::string(value); }, &stored);
    return stored;
}

bool IniScanInt(const char*& p, int& out)
{
    const char* s = p;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (*s < '0' || *s > '9') return false;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v <= INT_MAX) v = v * 10 + (*s - '0');
    if (negative) v = -v;
    out = static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN
                                                               : v);
    p = s;
    return true;
}

namespace {

long long IntegerPart(const std::string& value)
{
    const char* p = value.c_str();
    int number = 0;
    return IniScanInt(p, number) ? number : 0;
}

// Far more numbers than runs that hold a file at once: a folder that has
// every one of them is not counted through.
constexpr long long kMostNumbersTried = 10000;

// Makes folder/N+suffix for the first N from first on that has no file,
// with O_EXCL: of processes that do this at once each makes a file of its
// own. Nothing when a file cannot be made for another reason than its
// name being taken (a read-only folder, a full disk).
std::optional<long long> MakeFirstFreeFile(const std::string& folder, long long first, std::string_view suffix)
{
    for (long long n = first; n < first + kMostNumbersTried; ++n) {
        const std::string name = folder + "/" + std::to_string(n) + std::string(suffix);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return n;
        }
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

}  // namespace

TakenNumber TakeNumberedFile(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view def, const std::string& folder, std::string_view suffix)
{
    TakenNumber taken;
    bool stored = false, locked = false;
    taken.value = IniUpdate(
        path, section, key, def, [](const std::string& value) { return std::to_string(IntegerPart(value) + 1); },
        &stored, &locked);
    if (stored && locked) return taken;
    // Without the lock: the process that holds it may have read this very
    // number, and takes it when it goes on.
    taken.made = MakeFirstFreeFile(folder, IntegerPart(taken.value) + (locked ? 0 : 1), suffix);
    if (taken.made) {
        // A number already past it stays: runs that stored it may hold the
        // files before it.
        const long long next = *taken.made + 1;
        IniUpdate(path, section, key, def, [next](const std::string& value) {
            return IntegerPart(value) >= next ? value : std::to_string(next);
        });
    }
    return taken;
}
