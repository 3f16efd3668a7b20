#include "viewer/pagetext.h"

#include <cstdarg>
#include <cstdio>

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
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, fmt, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

}  // namespace

std::string Sprintf(const char* fmt, ...)
{
    std::string out;
    va_list args;
    va_start(args, fmt);
    AppendV(out, fmt, args);
    va_end(args);
    return out;
}

void AppendF(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    AppendV(out, fmt, args);
    va_end(args);
}

QString decodeForDisplay(const char* bytes)
{
    QString shown;
    if (!bytes)
        return shown;
    for (const char* p = bytes; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '\r') {
            shown += QLatin1Char('\n');
            continue;
        }
        // Every character of the code page lies in the basic plane.
        shown += QChar(static_cast<char16_t>(win1252::ToUnicode(byte)));
    }
    return shown;
}

QString decodeForDisplay(const std::string& bytes)
{
    return decodeForDisplay(bytes.c_str());
}

void SetLabelText(QLabel* label, const std::string& bytes)
{
    label->setText(decodeForDisplay(bytes));
    if (label->property("autoSize").toBool())
        label->adjustSize();
}

void AddLine(QListWidget* list, const std::string& bytes)
{
    list->addItem(decodeForDisplay(bytes));
}

std::string DottedName(int team)
{
    char buf[21];
    CopyField(buf, TeamName(team));
    PadRightWith(buf, 20, '.');
    return buf;
}
