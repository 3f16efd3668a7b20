#include "platform/rpcommon.h"

#include "platform/inistore.h"

#include <QWidget>
#include <cstdio>
#include <cstring>

std::string settingsFile;

namespace {

// Bytes of the UTF-8 character that starts at text[at]; a byte that starts
// none, or a character cut short, counts as a character of one byte.
size_t CharLength(const std::string& text, size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t n = lead < 0x80 ? 1
        : (lead & 0xE0) == 0xC0  ? 2
        : (lead & 0xF0) == 0xE0  ? 3
        : (lead & 0xF8) == 0xF0  ? 4
                                 : 1;
    if (at + n > text.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// The value cut to kSettingChars characters. Cut between characters: a name
// cut inside one would end in a replacement character, which the launcher
// then writes back over the whole name.
std::string CutValue(std::string value)
{
    size_t n = 0;
    for (int chars = 0; chars < kSettingChars && n < value.size(); ++chars) n += CharLength(value, n);
    value.resize(n);
    return value;
}

}  // namespace

void ReadSetting(const char* section, const char* key, const char* def, char* buffer)
{
    const std::string value = CutValue(IniRead(settingsFile, section, key, def));
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
}

void WriteSetting(const char* section, const char* key, const char* value)
{
    IniWrite(settingsFile, section, key, value);
}

std::string UpdateSetting(const char* section, const char* key, const char* def,
                          const std::function<std::string(const std::string&)>& change)
{
    return CutValue(IniUpdate(settingsFile, section, key, def,
                              [&change](const std::string& value) { return change(CutValue(value)); }));
}

std::string TakeNumberedFileName(const char* section, const char* key, const char* def, const std::string& folder,
                                 const char* suffix)
{
    const TakenNumber taken = TakeNumberedFile(settingsFile, section, key, def, folder, suffix);
    return (taken.made ? std::to_string(*taken.made) : CutValue(taken.value)) + suffix;
}

void SaveWindowPosition(QWidget* form, const char* key)
{
    if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", form->y(), form->x(), form->width(), form->height());
    WriteSetting("Window", key, text);
}

namespace {

bool IsBlankText(const char* s)
{
    for (; *s; ++s)
        if (*s != ' ') return false;
    return true;
}

}  // namespace

void RestoreWindowPosition(QWidget* control, const char* key)
{
    char value[kSettingSize];
    ReadSetting("Window", key, "", value);
    if (IsBlankText(value)) return;
    int numbers[4] = {0, 0, 0, 0};  // top, left, width, height
    const char* p = value;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != ',') break;
            ++p;
        }
        if (!IniScanInt(p, numbers[i])) break;
    }
    control->move(numbers[1], numbers[0]);
    control->resize(numbers[2], numbers[3]);
}

int SettingInt(const char* text)
{
    int value = 0;
    return IniScanInt(text, value) ? value : 0;
}
