#include "platform/inistore.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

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

// The whole file, or nothing when it does not exist; a file that exists but
// cannot be read gives an error, so that a write never replaces it blindly.
enum class ReadResult { Ok,
                        Missing,
                        Failed };

ReadResult ReadWhole(const std::string& path, std::string& out)
{
    out.clear();
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return ReadResult::Missing;
    if (fs::is_directory(st)) return ReadResult::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::Failed;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return ReadResult::Failed;
    out = std::move(buf).str();
    return ReadResult::Ok;
}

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

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces target with content: a temporary file in the same folder is
// written, flushed to the disk and renamed over the target, so the target is
// always either the old file or the new one, never a part of either.
bool ReplaceFile(const std::string& target, const std::string& content)
{
    fs::path dest(target);
    std::error_code ec;
    // A settings file that is a link keeps being a link: the file it names is
    // the one replaced.
    if (fs::is_symlink(dest, ec)) {
        fs::path resolved = fs::weakly_canonical(dest, ec);
        if (ec) return false;
        dest = resolved;
    }
    fs::path dir = dest.parent_path();
    if (dir.empty()) dir = ".";

    struct stat old {};
    bool hadOld = ::stat(dest.c_str(), &old) == 0;
    // A file the user may not write stays as it is: the rename below would
    // replace it whatever its mode. A file without any write permission was
    // made read-only on purpose, also for a user whom the system lets write
    // anything.
    if (hadOld && ((old.st_mode & 0222) == 0 || ::access(dest.c_str(), W_OK) != 0)) return false;

    static unsigned counter = 0;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = (dir / ("." + dest.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp"))
                  .string();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = WriteAll(fd, content);
    // The new file keeps the old one's permissions; failing that, the
    // defaults of a new file are no reason to lose the value.
    if (ok && hadOld) (void)::fchmod(fd, old.st_mode & 07777);
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), dest.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself lives in the folder; flush it too, so the new file
    // survives a crash as well. A folder that cannot be flushed does not undo
    // the write.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

std::string IniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view def)
{
    std::string content;
    if (ReadWhole(path, content) != ReadResult::Ok) return std::string(def);
    std::vector<Line> lines = SplitLines(content);
    Location loc = Locate(lines, Trim(section), Trim(key));
    if (!loc.key) return std::string(def);
    return std::string(Unquote(ParseLine(lines[*loc.key].text, *loc.key == 0).value));
}

bool IniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value)
{
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        return false;
    // A key the reader could not find again is not stored either.
    std::string_view keyName = Trim(key);
    if (keyName.empty() || keyName.front() == '[' || keyName.find('=') != std::string_view::npos)
        return false;

    std::string content;
    if (ReadWhole(path, content) == ReadResult::Failed) return false;
    std::vector<Line> lines = SplitLines(content);
    // New lines follow the file's own line ends.
    std::string_view eol = (!lines.empty() && lines[0].eol == "\r\n") ? "\r\n" : "\n";

    // Names are matched as the reader sees them in the file: without the
    // blanks around them.
    section = Trim(section);
    std::string keyLine;
    Location loc = Locate(lines, section, keyName);
    if (loc.key) {
        // The key keeps its spelling as the file has it.
        keyLine.assign(ParseLine(lines[*loc.key].text, *loc.key == 0).name);
    } else {
        keyLine.assign(keyName);
    }
    keyLine += '=';
    keyLine += value;

    std::string out;
    out.reserve(content.size() + keyLine.size() + section.size() + 8);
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
    return ReplaceFile(path, out);
}
