// Any bytes as an attribute value through the entity decoding. Besides what
// the sanitizers catch, it checks what must hold for every value: decoding
// never lengthens a value, leaves a value without '&' as it is, brings in no
// zero byte, and leaves nothing that a second decoding would change (a value
// is decoded until no reference is left); and a value without '&' escaped
// with the named entities decodes back to itself.
#include "fuzz/fuzzsupport.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/xmlunescape.h"

namespace {

std::string EscapeNamed(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::string decoded = XmlUnescape(value);

    Check(decoded.size() <= value.size(), "never longer than the value");
    if (value.find('&') == std::string_view::npos) {
        Check(decoded == value, "a value without '&' comes back unchanged");
        Check(XmlUnescape(EscapeNamed(value)) == value, "escaped with the named entities, decoded back");
    }
    if (value.find('\0') == std::string_view::npos)
        Check(decoded.find('\0') == std::string::npos, "no zero byte brought in");
    Check(XmlUnescape(decoded) == decoded, "decoded in full: a second decoding changes nothing");
    return 0;
}
