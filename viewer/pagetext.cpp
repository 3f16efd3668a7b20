#include "viewer/pagetext.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <QLabel>
#include <QListWidget>

#include "game/gameops.h"
#include "game/helpers.h"
#include "platform/win1252.h"

const char* const PeriodNames[10] = {"", "1st", "2nd", "3rd", "4th", "OT", "OT2", "OT3", "OT4", "OT5"};

std::string PeriodLabel(int prd)
{
    if (prd >= 0 && prd < 10)
        return PeriodNames[prd];
    return std::to_string(prd);
}

namespace {

// The conversions the pages use, formatted without the C library's stream
// machinery, which costs more than the lines themselves on a large game:
// flags '-' and '0', a width, a precision for %s, 'l', and d, i, u, x, c, s
// and %%. The output is the C library's, byte for byte. Gives the length
// written into buf, or -1 for anything else (a float, '*', a precision on a
// number, a null text) and for a line longer than buf; the caller then
// formats with vsnprintf.
long FormatFast(char* buf, size_t cap, const char* fmt, va_list args)
{
    char* out = buf;
    char* const limit = buf + cap;
    // Pieces are a few characters long: copied by hand, not by a call each.
    // Pieces are mostly a few characters long: those are copied by hand,
    // not by a call each.
    auto put = [&](const char* from, size_t n) {
        if (static_cast<size_t>(limit - out) < n)
            return false;
        if (n > 16) {
            std::memcpy(out, from, n);
            out += n;
        } else {
            for (size_t i = 0; i < n; ++i)
                *out++ = from[i];
        }
        return true;
    };
    auto fill = [&](char c, size_t n) {
        if (static_cast<size_t>(limit - out) < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            *out++ = c;
        return true;
    };

    const char* p = fmt;
    for (;;) {
        // The text between conversions goes over in one piece.
        const char* run = p;
        while (*p != '%' && *p != '\0')
            ++p;
        if (!put(run, static_cast<size_t>(p - run)))
            return -1;
        if (*p == '\0')
            return out - buf;
        ++p;

        bool left = false, zero = false;
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else
                break;
        }
        size_t width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + static_cast<size_t>(*p++ - '0');
            if (width > cap)
                return -1;
        }
        long precision = -1;
        if (*p == '.') {
            precision = 0;
            ++p;
            while (*p >= '0' && *p <= '9') {
                precision = precision * 10 + (*p++ - '0');
                if (precision > 100000)
                    return -1;
            }
        }
        const bool isLong = *p == 'l';
        if (isLong)
            ++p;
        const char conversion = *p++;

        char digits[24];
        const char* body = digits;
        size_t length = 0;
        char sign = 0;
        bool number = false;
        switch (conversion) {
        case '%':
            if (left || zero || width != 0 || precision >= 0 || isLong || !put("%", 1))
                return -1;
            continue;
        case 'd':
        case 'i':
        case 'u':
        case 'x': {
            if (precision >= 0)
                return -1;
            unsigned long long magnitude;
            if (conversion == 'd' || conversion == 'i') {
                const long long v = isLong ? va_arg(args, long) : va_arg(args, int);
                if (v < 0)
                    sign = '-';
                magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            } else {
                magnitude = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
            }
            char* end = digits + sizeof digits;
            char* q = end;
            if (conversion == 'x') {
                do {
                    *--q = "0123456789abcdef"[magnitude & 15];
                    magnitude >>= 4;
                } while (magnitude != 0);
            } else {
                do {
                    *--q = static_cast<char>('0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude != 0);
            }
            body = q;
            length = static_cast<size_t>(end - q);
            number = true;
            break;
        }
        case 'c':
            if (zero || precision >= 0 || isLong)
                return -1;
            // A zero character goes into the line as a zero byte, as printf puts it.
            digits[0] = static_cast<char>(va_arg(args, int));
            length = 1;
            break;
        case 's':
            if (zero || isLong)
                return -1;
            body = va_arg(args, const char*);
            if (!body)
                return -1;
            if (precision >= 0) {
                while (length < static_cast<size_t>(precision) && body[length] != '\0')
                    ++length;
            } else {
                while (body[length] != '\0')
                    ++length;
            }
            break;
        default:
            return -1;
        }

        const size_t used = length + (sign ? 1 : 0);
        const size_t pad = width > used ? width - used : 0;
        if (pad != 0 && !left && !(zero && number) && !fill(' ', pad))
            return -1;
        if (sign && !put(&sign, 1))
            return -1;
        if (pad != 0 && !left && zero && number && !fill('0', pad))
            return -1;
        if (!put(body, length))
            return -1;
        if (pad != 0 && left && !fill(' ', pad))
            return -1;
    }
}

// Appends what FormatFast wrote into buf.
void AppendFormatted(std::string& out, const char* buf, size_t n)
{
    // A line grows by many small pieces: room for several at once.
    const size_t needed = out.size() + n;
    if (needed > out.capacity())
        out.reserve(needed + 64);
    out.append(buf, n);
}

void AppendV(std::string& out, const char* fmt, va_list args)
{
    va_list again;
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else {
        // Formatted beside out, which an argument may quote.
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), fmt, again);
        out.append(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

// True when the text holds a carriage return or a byte from 0x80 to 0x9F.
// Eight bytes at a time while they are ASCII, then byte by byte.
bool NeedsMending(const char* bytes, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        if (w & 0x8080808080808080ull)
            break;
        const uint64_t x = w ^ 0x0D0D0D0D0D0D0D0Dull;   // zero where a byte is CR
        if ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull)
            return true;
    }
    for (; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r' || (byte >= 0x80 && byte <= 0x9F))
            return true;
    }
    return false;
}

// The arguments are walked once by the fast formatter and, when it declines,
// again from the start by vsnprintf.
void AppendFV(std::string& out, const char* fmt, va_list args)
{
    va_list again;
    va_copy(again, args);
    char small[256];
    const long n = FormatFast(small, sizeof small, fmt, args);
    if (n >= 0)
        AppendFormatted(out, small, static_cast<size_t>(n));
    else
        AppendV(out, fmt, again);
    va_end(again);
}

}  // namespace

std::string Sprintf(const char* fmt, ...)
{
    std::string out;
    va_list args;
    va_start(args, fmt);
    AppendFV(out, fmt, args);
    va_end(args);
    return out;
}

void AppendF(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    AppendFV(out, fmt, args);
    va_end(args);
}

namespace {

// The n bytes hold no zero byte.
QString DecodeBytes(const char* bytes, size_t n)
{
    if (n == 0)
        return QString();
    // Every refresh turns some thousand lines into QStrings. Windows-1252 is
    // Latin-1 but for a carriage return (a label's line break) and the bytes
    // 0x80 to 0x9F, which most lines lack: those are mended afterwards.
    QString shown = QString::fromLatin1(bytes, static_cast<qsizetype>(n));
    if (NeedsMending(bytes, n)) {
        char16_t* out = reinterpret_cast<char16_t*>(shown.data());
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == '\r') {
                // The loader joins a value's lines with CR LF: one break.
                if (i + 1 < n && bytes[i + 1] == '\n')
                    ++i;
                out[kept++] = u'\n';
            } else if (byte >= 0x80 && byte <= 0x9F) {
                // Every character of the code page lies in the basic plane.
                out[kept++] = static_cast<char16_t>(win1252::ToUnicode(byte));
            } else {
                out[kept++] = out[i];
            }
        }
        shown.truncate(static_cast<qsizetype>(kept));
    }
    return shown;
}

// The length of the text up to its first zero byte.
size_t TextLength(const std::string& bytes)
{
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()) : bytes.size();
}

}  // namespace

void AppendInt(std::string& out, long value, int width, bool left)
{
    if (width > 64) {
        out.append(Sprintf(left ? "%-*li" : "%*li", width, value));
        return;
    }
    char column[72];
    out.append(column, static_cast<size_t>(PutInt(column, value, width, left) - column));
}

void AppendLeft(std::string& out, const char* text, size_t width, bool cut)
{
    size_t length = 0;
    if (cut) {
        while (length < width && text[length] != '\0')
            ++length;
    } else {
        length = std::strlen(text);
    }
    out.append(text, length);
    if (length < width)
        out.append(width - length, ' ');
}

void AppendRight(std::string& out, const char* text, size_t width)
{
    const size_t length = std::strlen(text);
    if (length < width)
        out.append(width - length, ' ');
    out.append(text, length);
}

void AppendZeroPadded(std::string& out, long value, int width)
{
    if (width > 64) {
        out.append(Sprintf("%0*li", width, value));
        return;
    }
    char column[72];
    out.append(column, static_cast<size_t>(PutZeroPadded(column, value, width) - column));
}

void AppendClock(std::string& out, long min, long sec)
{
    AppendZeroPadded(out, min, 2);
    out += ':';
    AppendZeroPadded(out, sec, 2);
}

void AppendPenaltyLength(std::string& out, int seconds, int width, const char* desc)
{
    AppendInt(out, seconds / 60, width);
    out += ':';
    AppendZeroPadded(out, seconds % 60, 2);
    out += '-';
    out += desc;
}

QString decodeForDisplay(const char* bytes)
{
    if (!bytes)
        return QString();
    return DecodeBytes(bytes, std::strlen(bytes));
}

QString decodeForDisplay(const std::string& bytes)
{
    return DecodeBytes(bytes.data(), TextLength(bytes));
}

void SetLabelText(QLabel* label, const std::string& bytes)
{
    label->setText(decodeForDisplay(bytes));
    if (label->property("autoSize").toBool())
        label->adjustSize();
}

namespace {

// The lines a list was last given, as bytes and as the text that shows them,
// row by row. A refresh gives most rows the very bytes they had, and such a
// row takes its old text again, shared, instead of a new conversion and the
// heap traffic of a new string.
struct ShownLines {
    std::vector<std::string> bytes;
    std::vector<QString> texts;
};

std::unordered_map<const QListWidget*, ShownLines> shownLines;
// A page adds its lines to one list after another: the last list's memory
// is at hand without a lookup.
const QListWidget* lastList = nullptr;
ShownLines* lastShown = nullptr;

ShownLines& ShownLinesOf(QListWidget* list)
{
    if (list == lastList)
        return *lastShown;
    auto [it, added] = shownLines.try_emplace(list);
    if (added) {
        QObject::connect(list, &QObject::destroyed, [list] {
            shownLines.erase(list);
            if (lastList == list)
                lastList = nullptr;
        });
    }
    lastList = list;
    lastShown = &it->second;
    return it->second;
}

}  // namespace

void AddLine(QListWidget* list, const std::string& bytes)
{
    ShownLines& shown = ShownLinesOf(list);
    const size_t row = static_cast<size_t>(list->count());
    if (row >= shown.bytes.size()) {
        // Rows are added in order from an empty list: a row past the memory
        // is the next one.
        shown.bytes.resize(row + 1);
        shown.texts.resize(row + 1);
    }
    // The whole bytes are remembered and compared, so an unchanged line
    // needs no search for a zero byte either.
    std::string& before = shown.bytes[row];
    if (before != bytes) {
        before = bytes;
        shown.texts[row] = DecodeBytes(bytes.data(), TextLength(bytes));
    }
    list->addItem(shown.texts[row]);
}

std::string DottedName(int team)
{
    char buf[21];
    CopyField(buf, TeamName(team));
    PadRightWith(buf, 20, '.');
    return buf;
}

namespace {

// A uniform's first two characters, as FindOrAddPlayerByUni compares them.
uint16_t UniKey(const char* uni)
{
    const auto first = static_cast<unsigned char>(uni[0]);
    return first == 0 ? 0 : static_cast<uint16_t>(first | static_cast<unsigned char>(uni[1]) << 8);
}

}  // namespace

RosterLookup::RosterLookup()
{
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < RosterSize; ++i)
            keys[t][i] = UniKey(gameRecord.rosters[t][i].uni);
}

BoxLine* RosterLookup::Find(int team, const char* uni)
{
    const int t = team == 1 ? 1 : 0;
    if (uni && uni[0] != '\0') {
        const uint16_t wanted = UniKey(uni);
        for (int i = 0; i < RosterSize; ++i)
            if (keys[t][i] == wanted)
                return &gameRecord.rosters[t][i];
    }
    // Not there, or a blank uniform, which matches the first free line: the
    // lookup itself, which may claim a line.
    BoxLine* line = FindOrAddPlayerByUni(t, uni);
    BoxLine* const roster = gameRecord.rosters[t];
    if (line >= roster && line < roster + RosterSize)
        keys[t][line - roster] = UniKey(line->uni);
    return line;
}
