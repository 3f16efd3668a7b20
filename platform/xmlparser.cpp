#include "platform/xmlparser.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/win1252.h"

namespace {

enum : unsigned char { kSpace = 1,
                       kName = 2,
                       kNameStart = 4 };

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

void BuildClasses(unsigned char* classes, const std::string& extra)
{
    std::memset(classes, 0, 256);
    classes[Byte(' ')] = classes[Byte('\t')] = classes[Byte('\r')] = classes[Byte('\n')] = kSpace;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = kName | kNameStart;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kName | kNameStart;
    for (int c = '0'; c <= '9'; ++c) classes[c] = kName;
    // The characters that delimit tags stay delimiters whatever the owner
    // asks, so a name can never swallow the end of its tag; and names stay
    // ASCII, so they read the same whatever the text's encoding.
    for (char c : extra) {
        if (Byte(c) >= 0x80 || (classes[Byte(c)] & kSpace)) continue;
        if (std::strchr("<>/=\"'", c)) continue;  // also rejects the zero byte
        classes[Byte(c)] = kName | kNameStart;
    }
}

bool StartsWith(const char* p, const char* end, std::string_view s)
{
    return static_cast<std::size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// Position of the first occurrence of s at or after p, or nullptr.
const char* Find(const char* p, const char* end, std::string_view s)
{
    while (static_cast<std::size_t>(end - p) >= s.size()) {
        p = static_cast<const char*>(std::memchr(p, s[0], end - p - s.size() + 1));
        if (!p) return nullptr;
        if (std::memcmp(p, s.data(), s.size()) == 0) return p;
        ++p;
    }
    return nullptr;
}

// Skips a "<!" construct other than a comment or CDATA (a DOCTYPE, with its
// internal subset, or a stray declaration). p is just after "<!". Returns the
// resume position, or nullptr when the text ends inside it.
const char* SkipDeclaration(const char* p, const char* end)
{
    int depth = 0;
    while (p < end) {
        char c = *p;
        if (c == '"' || c == '\'') {
            // Outside the internal subset a "<" in a literal means a quote
            // went missing; inside it, entity values may hold markup.
            ++p;
            while (p < end && *p != c && (depth > 0 || *p != '<')) ++p;
            if (p == end) return nullptr;
            if (*p == '<') return p;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0) --depth;
        } else if (c == '>') {
            if (depth == 0) return p + 1;
        } else if (c == '<') {
            if (depth == 0) return p;  // unterminated: resume at this tag
            if (StartsWith(p, end, "<!--")) {
                const char* close = Find(p + 4, end, "-->");
                if (!close) return nullptr;
                p = close + 2;
            } else if (StartsWith(p, end, "<?")) {
                const char* close = Find(p + 1, end, "?>");
                if (!close) return nullptr;
                p = close + 1;
            }
        }
        ++p;
    }
    return nullptr;
}

// True when the XML declaration names an encoding other than a Unicode one:
// such a text is bytes even where they happen to form UTF-8.
bool DeclaresByteEncoding(std::string_view text)
{
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (text.compare(i, 5, "<?xml") != 0 || i + 5 >= text.size()) return false;
    char after = text[i + 5];
    if (after != ' ' && after != '\t' && after != '\r' && after != '\n') return false;
    std::size_t close = text.find('>', i);
    std::string_view decl = text.substr(i, close == std::string_view::npos ? text.npos : close - i);
    std::size_t e = decl.find("encoding");
    if (e == std::string_view::npos) return false;
    e += 8;
    auto skipSpace = [&] {
        while (e < decl.size() && (decl[e] == ' ' || decl[e] == '\t' || decl[e] == '\r' || decl[e] == '\n')) ++e;
    };
    skipSpace();
    if (e >= decl.size() || decl[e] != '=') return false;
    ++e;
    skipSpace();
    if (e >= decl.size() || (decl[e] != '"' && decl[e] != '\'')) return false;
    char quote = decl[e++];
    std::size_t stop = decl.find(quote, e);
    if (stop == std::string_view::npos || stop == e) return false;
    std::string_view name = decl.substr(e, stop - e);
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    bool unicode = name.size() >= 3 &&
        ((lower(name[0]) == 'u' && lower(name[1]) == 't' && lower(name[2]) == 'f') ||
         (lower(name[0]) == 'u' && lower(name[1]) == 'c' && lower(name[2]) == 's'));
    return !unicode;
}

const char* SkipAscii(const char* p, const char* end)
{
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull) break;
        p += 8;
    }
    while (p < end && Byte(*p) < 0x80) ++p;
    return p;
}

// True when the text is well-formed UTF-8 holding multi-byte characters. A
// multi-byte character never holds an ASCII byte, so each run of high bytes
// is checked on its own and the ASCII between them is skipped a word at a time.
bool IsUtf8Text(std::string_view text)
{
    const char *p = text.data(), *end = p + text.size();
    bool multibyte = false;
    for (;;) {
        const char* high = SkipAscii(p, end);
        if (high == end) return multibyte;
        p = high;
        while (p < end && Byte(*p) >= 0x80) ++p;
        if (!win1252::IsUtf8WithMultibyte(std::string_view(high, p - high))) return false;
        multibyte = true;
    }
}

// Bytes at the end that begin a UTF-8 sequence the text was cut inside of.
// They can be part of no complete tag, so they do not decide the encoding.
// The loaders end a file's last line before the parser sees it, so a file
// read half-way through a character ends in that line end, not here: only a
// zero byte inside the file, which ends the text, can leave such bytes last.
std::size_t CutSequenceTail(std::string_view text)
{
    std::size_t n = text.size();
    for (std::size_t k = 1; k <= 3 && k <= n; ++k) {
        unsigned char b = Byte(text[n - k]);
        if ((b & 0xC0) == 0x80) continue;
        std::size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
            : (b & 0xF8) == 0xF0                                       ? 4
                                                                       : 1;
        return need > k ? k : 0;
    }
    return 0;
}

}  // namespace

void TickXMLp::SetInputText(std::string_view text)
{
    if (parsing_) throw std::logic_error("TickXMLp: input text set during a parse");

    std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);

    utf8_ = !DeclaresByteEncoding(text) && IsUtf8Text(text.substr(0, text.size() - CutSequenceTail(text)));

    unsigned char classes[256];
    BuildClasses(classes, ExtraNameChars);

    struct Guard {
        TickXMLp& parser;
        ~Guard()
        {
            parser.attrCount_ = 0;
            parser.attrs_.clear();
            parser.utf8_ = false;
            parser.parsing_ = false;
        }
    } guard{*this};
    parsing_ = true;
    Parse(text.data(), text.data() + text.size(), classes);
}

std::string TickXMLp::GetAttrName(int i) const
{
    return std::string(GetAttrNameView(i));
}

std::string TickXMLp::GetAttrValue(int i) const
{
    std::string scratch;
    return std::string(GetAttrValueView(i, scratch));
}

std::string_view TickXMLp::ConvertedValue(const Attr& a, std::string& scratch)
{
    if (SkipAscii(a.value, a.value + a.valueLen) == a.value + a.valueLen) return std::string_view(a.value, a.valueLen);
    scratch = win1252::FromUtf8(std::string_view(a.value, a.valueLen));
    return scratch;
}

void TickXMLp::Fire(const ElementEvent& event, const char* name, std::size_t len, std::size_t attrCount)
{
    if (!event) return;
    name_.assign(name, len);
    attrCount_ = attrCount;
    event(*this, name_);
    attrCount_ = 0;
}

// Every scan inside a tag stops at the first "<", where a malformed tag
// resumes, so no byte is looked at more than a few times and malformed input
// costs no more than well-formed input.
void TickXMLp::Parse(const char* p, const char* end, const unsigned char* classes)
{
    for (;;) {
        p = static_cast<const char*>(std::memchr(p, '<', end - p));
        if (!p) return;
        const char* q = p + 1;
        if (q == end) return;
        char c = *q;
        if (classes[Byte(c)] & kNameStart) {
            q = StartTag(q, end, classes);
        } else if (c == '/') {
            q = EndTag(q + 1, end, classes);
        } else if (c == '!') {
            ++q;
            if (StartsWith(q, end, "--")) {
                q = Find(q + 2, end, "-->");
                if (q) q += 3;
            } else if (StartsWith(q, end, "[CDATA[")) {
                q = Find(q + 7, end, "]]>");
                if (q) q += 3;
            } else {
                q = SkipDeclaration(q, end);
            }
        } else if (c == '?') {
            q = Find(q, end, "?>");
            if (q) q += 2;
        }
        // Anything else is a stray "<": go on after it.
        if (!q) return;
        p = q;
    }
}

// q is at the first character of the name. Returns where parsing goes on, or
// nullptr when the text ends inside the tag.
const char* TickXMLp::StartTag(const char* q, const char* end, const unsigned char* classes)
{
    const char* name = q;
    while (q < end && (classes[Byte(*q)] & kName)) ++q;
    if (q == end) return nullptr;
    std::size_t nameLen = q - name;
    attrs_.clear();
    for (;;) {
        while (q < end && (classes[Byte(*q)] & kSpace)) ++q;
        if (q == end) return nullptr;
        char c = *q;
        if (c == '>') {
            Fire(OnBeginElement, name, nameLen, attrs_.size());
            return q + 1;
        }
        if (c == '/') {
            if (++q == end) return nullptr;
            if (*q != '>') return q;
            Fire(OnEmptyElement, name, nameLen, attrs_.size());
            return q + 1;
        }
        if (!(classes[Byte(c)] & kNameStart)) return q;
        const char* attrName = q;
        while (q < end && (classes[Byte(*q)] & kName)) ++q;
        std::size_t attrNameLen = q - attrName;
        while (q < end && (classes[Byte(*q)] & kSpace)) ++q;
        if (q == end) return nullptr;
        if (*q != '=') return q;
        ++q;
        while (q < end && (classes[Byte(*q)] & kSpace)) ++q;
        if (q == end) return nullptr;
        char quote = *q;
        if (quote != '"' && quote != '\'') return q;
        const char* value = ++q;
        while (q < end && *q != quote && *q != '<') ++q;
        if (q == end) return nullptr;
        if (*q == '<') return q;  // the closing quote is missing
        attrs_.push_back(Attr{attrName, attrNameLen, value, static_cast<std::size_t>(q - value)});
        ++q;
    }
}

// q is just after "</".
const char* TickXMLp::EndTag(const char* q, const char* end, const unsigned char* classes)
{
    if (q == end) return nullptr;
    if (!(classes[Byte(*q)] & kNameStart)) return q;
    const char* name = q;
    while (q < end && (classes[Byte(*q)] & kName)) ++q;
    std::size_t nameLen = q - name;
    while (q < end && (classes[Byte(*q)] & kSpace)) ++q;
    if (q == end) return nullptr;
    if (*q != '>') return q;
    Fire(OnEndElement, name, nameLen, 0);
    return q + 1;
}
