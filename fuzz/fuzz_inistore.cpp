// Any bytes as a settings file: reads give values, a write stores its value
// and leaves every other value as it was. Only a file that begins as UTF-16
// and does not decode as it is neither read nor written.
#include "fuzz/fuzzsupport.h"
#include "platform/inistore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>


namespace {

std::string SettingsPath()
{
    static const std::string path = (FuzzWorkDir("ini") / "varuz.ini").string();
    return path;
}

struct Probe {
    const char *section, *key;
};
constexpr Probe kProbes[] = {
    {"XML", "Game"},
    {"XML", "Alive"},
    {"Window", "Options"},
    {"Colors", "ColorVtext"},
    {"", "a"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = SettingsPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string before[std::size(kProbes)];
    for (size_t i = 0; i < std::size(kProbes); ++i)
        before[i] = IniRead(path, kProbes[i].section, kProbes[i].key, "<none>");

    if (!IniWrite(path, "XML", "Sequence", "7")) {
        const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
        if (!utf16) __builtin_trap();
        for (const std::string& value : before)
            if (value != "<none>") __builtin_trap();
        std::ifstream in(path, std::ios::binary);
        const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (kept != std::string(reinterpret_cast<const char*>(data), size)) __builtin_trap();
        return 0;
    }
    if (IniRead(path, "xml", "SEQUENCE", "<none>") != "7") __builtin_trap();
    for (size_t i = 0; i < std::size(kProbes); ++i)
        if (IniRead(path, kProbes[i].section, kProbes[i].key, "<none>") != before[i]) __builtin_trap();

    // An empty value is a value, not a missing key.
    if (!IniWrite(path, "Window", "Report", "")) __builtin_trap();
    if (IniRead(path, "Window", "Report", "<none>") != "") __builtin_trap();
    return 0;
}
