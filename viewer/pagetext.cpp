#include "viewer/pagetext.h"

#include <cstdarg>
#include <cstdio>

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
        const char32_t cp = win1252::ToUnicode(byte);
        shown += QString::fromUcs4(&cp, 1);
    }
    return shown;
}

QString decodeForDisplay(const std::string& bytes)
{
    return decodeForDisplay(bytes.c_str());
}
