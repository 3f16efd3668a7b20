/*
 * Checks XmlUnescape three ways: against a table of inputs and exact outputs, against
 * DecodeByPasses (a slow decoder that rescans the whole text until it stops changing), and against
 * timing ratios on huge inputs. The table sets the rules. Four named entities are decoded, along
 * with decimal and lowercase-x hexadecimal references, each becoming one byte, Windows-1252 or
 * '?'. Code 0 adds nothing, anything malformed stays as written, and text escaped several times is
 * decoded to the end. The random test feeds both decoders the same short strings, so any
 * disagreement prints its input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "game/xmlunescape.h"
#include "platform/win1252.h"
#include "support/growth.h"

namespace {

TEST(XmlUnescape, Table)
{
    // Each row pairs an input with the exact bytes XmlUnescape must return for it.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        // Plain text and the named entities.
        {"Fenwold College", "Fenwold College"},
        {"", ""},
        {"Fen &amp; Wold", "Fen & Wold"},
        {"&quot;", "\""},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&amp;", "&"},
        {"&lt;&gt;&quot;&amp;&lt;&lt;", "<>\"&<<"},
        {"a&lt;b&gt;c", "a<b>c"},
        // What it does not know stays as written.
        {"it&apos;s", "it&apos;s"},
        {"&AMP;", "&AMP;"},
        {"&nbsp;", "&nbsp;"},
        {"&lt", "&lt"},
        {"& amp;", "& amp;"},
        {"Fen & Wold", "Fen & Wold"},
        {"&&amp;", "&&"},
        {"&;", "&;"},
        // Escaped twice or more: fully decoded.
        {"&amp;lt;", "<"},
        {"&amp;amp;amp;", "&"},
        {"&amp;quot;x&amp;quot;", "\"x\""},
        {"&amp;#65;", "A"},
        {"&amp;#x41;", "A"},
        {"&#38;lt;", "<"},
        {"&#38;#38;#38;", "&"},
        {"&amp&#59;", "&"},  // a decoded ';' closes the reference before it
        {"&am&#112;;", "&"},  // a decoded letter completes one
        {"&#38;#x26;amp;", "&"},
        // Decimal references, any number of digits.
        {"&#65;", "A"},
        {"&#065;", "A"},
        {"&#0000000000000000000000065;", "A"},
        {"&#65;&#66;C", "ABC"},
        {"&#189;", "\xBD"},
        {"&#128;", "\x80"},  // up to 255: the byte as it stands
        {"&#255;", "\xFF"},
        {"&#8364;", "\x80"},  // the euro sign's code point
        {"&#945;", "?"},  // Greek alpha: no Windows-1252 byte
        {"&#99999999999999999999999999;", "?"},
        {"&#1114112;", "?"},  // past Unicode
        // Hexadecimal references.
        {"&#x41;", "A"},
        {"&#x0041;", "A"},
        {"&#xbd;", "\xBD"},
        {"&#xBD;", "\xBD"},
        {"&#x20AC;", "\x80"},
        {"&#x2019;", "\x92"},
        {"&#xD800;", "?"},
        {"&#xFFFFFFFFFFFFFFFFFFFF;", "?"},
        // Broken references stay as written.
        {"&#65", "&#65"},
        {"&#65 ;", "&#65 ;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#X41;", "&#X41;"},
        {"&#a;", "&#a;"},
        {"&#xG1;", "&#xG1;"},
        {"&# 65;", "&# 65;"},
        {"&#-65;", "&#-65;"},
        {"&#6a5;", "&#6a5;"},
        {"ends in &#", "ends in &#"},
        {"&#65&#66;", "&#65B"},
        // Code 0 stands for nothing.
        {"&#0;", ""},
        {"a&#0;b", "ab"},
        {"a&#x0;b", "ab"},
        {"&amp;#0;", ""},
    };
    // Streaming the input after the check names the failing row, since many rows share the same
    // expected output.
    for (const Case& c : cases) EXPECT_EQ(XmlUnescape(c.in), c.out) << '"' << c.in << '"';
}

// The caller's string keeps its escaped text after the call, and a bare string literal is accepted
// as the argument too.
TEST(XmlUnescape, LeavesItsArgumentAlone)
{
    const std::string value = "Fen &amp; Wold";
    EXPECT_EQ(XmlUnescape(value), "Fen & Wold");
    EXPECT_EQ(value, "Fen &amp; Wold");
    EXPECT_EQ(XmlUnescape("no entity"), "no entity");
}

TEST(XmlUnescape, DecodedTextNeverHoldsAZeroByte)
{
    // Code 0 must add nothing rather than a NUL byte, whether decimal, zero-padded hexadecimal or
    // reached through a decoded '&amp;'; find returning npos shows no zero byte got through.
    for (const char* in : {"&#0;", "x&#00;y", "&#x00000;", "&amp;#0;&#0;"}) {
        std::string out = XmlUnescape(in);
        EXPECT_EQ(out.find('\0'), std::string::npos) << in;
    }
}

TEST(XmlUnescape, ManyTimesEscapedValueDecodesFully)
{
    std::string value = "<Fen & Wold \"A\">";
    std::string escaped = value;
    // Each round escapes the previous result again, so round k holds k+1 layers. Round 0 gives
    // '&lt;Fen &amp; Wold &quot;A&quot;&gt;', and every round must still decode back to the plain
    // value.
    for (int round = 0; round < 12; ++round) {
        std::string next;
        for (char c : escaped) {
            switch (c) {
            case '&':
                next += "&amp;";
                break;
            case '<':
                next += "&lt;";
                break;
            case '>':
                next += "&gt;";
                break;
            case '"':
                next += "&quot;";
                break;
            default:
                next += c;
            }
        }
        escaped = next;
        EXPECT_EQ(XmlUnescape(escaped), value) << round;
    }
}

TEST(XmlUnescape, HugeValuesDecodeInLinearTime)
{
    // "<" escaped n times, a reference of n digits, and n "&" before n ";":
    // decoded pass after pass each would grow with the square of n.
    auto nested = [](size_t n) {
        std::string s = "&";
        for (size_t i = 0; i < n; ++i) s += "amp;";
        return s + "lt;";
    };
    auto digits = [](size_t n) { return "&#" + std::string(n, '9') + ";"; };
    auto ampersands = [](size_t n) { return std::string(n, '&') + std::string(n, ';'); };

    const size_t n = growth::Size(100000, 2000);
    EXPECT_EQ(XmlUnescape(nested(n)), "<");
    // Ten times n nines overflow any integer type, yet the reference is well formed and lies past
    // Unicode, so it must come out as '?'.
    EXPECT_EQ(XmlUnescape(digits(10 * n)), "?");
    // No '&' here is followed by a reference body, since more '&' come before the first ';', so
    // the text comes back unchanged.
    EXPECT_EQ(XmlUnescape(ampersands(2 * n)), ampersands(2 * n));

    // The same, an eighth of the size and whole, side by side.
    const std::function<std::string(size_t)> makers[] = {nested, [&](size_t k) { return digits(10 * k); },
                                                         [&](size_t k) { return ampersands(2 * k); }};
    for (const auto& make : makers) {
        const std::string a = make(n / 8), b = make(n);
        // b is eight times the size of a, so linear decoding gives a ratio near 8 and quadratic
        // near 64. The bound of 24 separates the two with room for timing noise, and the first 8
        // characters of b name the failing shape.
        EXPECT_LT(growth::Ratio([&] { XmlUnescape(a); }, [&] { XmlUnescape(b); }), 24.0) << b.substr(0, 8);
    }
}

// Decoding pass after pass, left to right, until nothing changes: the rule
// the one-pass decoder must agree with.
std::string DecodeByPasses(std::string t)
{
    // Returns the byte the reference at amp decodes to, 256 for code 0, or -1 when no reference
    // starts there, and sets end just past the ';'. The body runs to the first ';' after amp, so
    // in '&&amp;' the first '&' fails and the second matches.
    auto decodeAt = [](const std::string& s, size_t amp, size_t& end) -> int {
        size_t semi = s.find(';', amp + 1);
        if (semi == std::string::npos) return -1;
        std::string body = s.substr(amp + 1, semi - amp - 1);
        end = semi + 1;
        if (body == "quot") return '"';
        if (body == "lt") return '<';
        if (body == "gt") return '>';
        if (body == "amp") return '&';
        // Uppercase 'X' is not a hex marker, so in '&#X41;' the 'X' is taken as a decimal digit
        // and rejected below.
        if (body.size() < 2 || body[0] != '#') return -1;
        bool hex = body[1] == 'x';
        std::string digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return -1;
        unsigned long long v = 0;
        for (char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) return -1;
            v = v * (hex ? 16 : 10) + d;
            // Clamping at 0x110000, one past Unicode, keeps v from overflowing on long digit
            // strings, and the value still ends in the '?' branch that the table expects for such
            // references.
            if (v > 0x110000) v = 0x110000;
        }
        // 256 lies outside byte range, so it marks a reference that is consumed but adds no
        // character.
        if (v == 0) return 256;  // nothing
        // Values 1 to 255 become that byte unchanged, so 189 gives 0xBD; larger ones go through
        // Windows-1252, where 8364 gives 0x80.
        if (v <= 255) return static_cast<int>(v);
        int b = win1252::FromUnicode(static_cast<char32_t>(v));
        return b < 0 ? '?' : b;
    };
    // A pass never rescans its own output; only the next pass sees characters produced by
    // decoding. So '&amp;lt;' becomes '&lt;' and then '<'. The loop ends on the first pass that
    // decodes nothing.
    for (;;) {
        std::string next;
        bool changed = false;
        for (size_t i = 0; i < t.size();) {
            size_t end = 0;
            // On a failed try, decodeAt may already have set end; that value is ignored and only
            // the '&' is copied, so each later '&' gets its own try.
            int c = t[i] == '&' ? decodeAt(t, i, end) : -1;
            if (c < 0) {
                next += t[i++];
                continue;
            }
            if (c != 256) next += static_cast<char>(c);
            i = end;
            changed = true;
        }
        if (!changed) return t;
        t = next;
    }
}

TEST(XmlUnescape, AgreesWithDecodingPassAfterPass)
{
    // Repeating '&' and ';' makes references and near misses frequent, and the letters cover the
    // named entities, 'x' and the hex digits.
    const std::string alphabet = "&&&;;#x0123456789AFampltgquo ";
    // A fixed seed draws the same 200000 strings on every run, so a failure repeats.
    std::mt19937 rng(20240601);
    for (int i = 0; i < 200000; ++i) {
        // Lengths run from 0 to 15 characters.
        std::string s(rng() % 16, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        ASSERT_EQ(XmlUnescape(s), DecodeByPasses(s)) << '"' << s << '"';
    }
}

}  // namespace
