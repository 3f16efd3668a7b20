/*
 * Converts text between Windows-1252 bytes and Unicode. ToUnicode and FromUnicode map one byte or
 * code point: the table covers 0x80 to 0x9F and every other byte stands for itself. SequenceLength
 * checks and decodes one UTF-8 sequence, and IsUtf8WithMultibyte, FromUtf8 and Utf8SequenceAt all
 * read through it. ToUtf8 encodes each byte's code point with AppendUtf8. No state is shared
 * between calls.
 */
#include "platform/win1252.h"

namespace win1252 {
namespace {

// 0x80 to 0x9F are the only bytes that differ from Latin-1.
constexpr char32_t kHigh[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

// Length of the well-formed UTF-8 sequence at p (end excluded), 0 if none.
size_t SequenceLength(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    // The byte at p is read unchecked; every caller here tests p < end or at < size first.
    unsigned char b = p[0];
    size_t len;
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // A lead byte gives the length. 110xxxxx starts two bytes, 1110xxxx three and 11110xxx four. A
    // continuation byte, or 0xF8 and above, starts nothing.
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else return 0;
    // A sequence cut short by end gives 0, so nothing past end is read.
    if (static_cast<size_t>(end - p) < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For C3 A9, cp starts as 0x03, then (0x03 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

char32_t ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

int FromUnicode(char32_t cp)
{
    // Bytes 0x80 to 0x9F are found only by searching the table, so each byte's code point maps
    // back to it.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

bool IsUtf8WithMultibyte(std::string_view text)
{
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    bool multibyte = false;
    while (p < end) {
        char32_t cp;
        size_t len = SequenceLength(p, end, cp);
        if (len == 0) return false;
        if (len > 1) multibyte = true;
        p += len;
    }
    // Text that is all ASCII gives false, since it reads the same as bytes.
    return multibyte;
}

std::string FromUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    while (p < end) {
        char32_t cp;
        size_t len = SequenceLength(p, end, cp);
        // An ill-formed byte is copied alone and the scan resumes at the next byte, so a stray
        // lead byte cannot swallow the ASCII after it.
        if (len == 0) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        if (len == 1) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        int b = FromUnicode(cp);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        p += len;
    }
    return out;
}

std::string ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) AppendUtf8(out, ToUnicode(c));
    return out;
}

size_t Utf8SequenceAt(std::string_view text, size_t at, char32_t& cp)
{
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    // An at past the end gives 0 and leaves cp as it was.
    return at < text.size() ? SequenceLength(p + at, p + text.size(), cp) : 0;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example, 0x800 becomes E0 A0 80.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace win1252
