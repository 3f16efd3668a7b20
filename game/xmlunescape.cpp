#include "game/xmlunescape.h"

#include <cstdint>

#include "platform/win1252.h"

namespace {

struct Entity {
    std::string_view name;  // between '&' and ';'
    char ch;
};

constexpr Entity kEntities[] = {
    {"quot", '"'},
    {"lt", '<'},
    {"gt", '>'},
    {"amp", '&'},
};

constexpr uint32_t kNoCharacter = 0x110000;  // beyond Unicode

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBodyChar(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#';
}

// The code of "#65" or "#x41"; false when the body is no numeric reference.
// Huge numbers saturate above Unicode instead of overflowing.
bool NumericCode(std::string_view body, uint32_t& code)
{
    if (body.size() < 2 || body[0] != '#') return false;
    bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    uint32_t value = 0;
    for (char c : digits) {
        int d = hex ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
        if (d < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        if (value > kNoCharacter) value = kNoCharacter;
    }
    code = value;
    return true;
}

// out ends with ';'. When the text from the last '&' to it is a reference,
// it is replaced by its character. Returns true when the character put in
// is itself a ';', which may close a reference begun further left.
bool ReduceTail(std::string& out)
{
    size_t semi = out.size() - 1;
    size_t amp = semi;
    while (amp > 0) {
        char c = out[amp - 1];
        if (c == '&') break;
        if (!IsBodyChar(c)) return false;
        --amp;
    }
    if (amp == 0) return false;
    --amp;  // at the '&'
    std::string_view body(out.data() + amp + 1, semi - amp - 1);

    int ch = -1;
    for (const Entity& e : kEntities)
        if (body == e.name) ch = static_cast<unsigned char>(e.ch);
    if (ch < 0) {
        uint32_t code;
        if (!NumericCode(body, code)) return false;
        if (code <= 0xFF) {
            ch = static_cast<int>(code);
        } else {
            ch = win1252::FromUnicode(static_cast<char32_t>(code));
            if (ch < 0) ch = '?';
        }
    }
    out.resize(amp);
    // A reference to code 0 stands for nothing: a zero byte would cut the
    // value short wherever it is used as a terminated text.
    if (ch == 0) return false;
    out.push_back(static_cast<char>(ch));
    return ch == ';';
}

}  // namespace

// Decoding into a growing output and reducing a reference as soon as its ';'
// is appended gives the same text as decoding pass after pass until nothing
// changes, but in one pass over the value, however often it was escaped:
// every character a reference leaves behind is looked at again together
// with what stands before it and what follows.
std::string XmlUnescape(std::string_view value)
{
    std::string out;
    XmlUnescape(value, out);
    return out;
}

void XmlUnescape(std::string_view value, std::string& out)
{
    out.assign(value.data(), value.find('&') == std::string_view::npos ? value.size() : 0);
    if (out.size() == value.size()) return;
    out.reserve(value.size());
    // The text goes over in runs that end at a ';', the only place where a
    // reference can end.
    while (!value.empty()) {
        const size_t semi = value.find(';');
        const size_t run = semi == std::string_view::npos ? value.size() : semi + 1;
        out.append(value.data(), run);
        value.remove_prefix(run);
        if (semi != std::string_view::npos)
            while (ReduceTail(out)) {
            }
    }
}

void BuildEntityTable() {}

void FreeEntityTable() {}
