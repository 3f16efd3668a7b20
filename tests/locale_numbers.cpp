// The program in a language that writes a decimal comma. CTest runs this
// program with a German locale compiled into a folder of the build's own:
// the numbers keep the decimal point that the pages' columns are made for,
// while dates, times and the system's messages stay in the user's language.
#include <gtest/gtest.h>

#include <QLocale>

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "game/figures.h"

namespace {

// The locale the environment names, as the C library reads it.
class UserLocale {
public:
    UserLocale() : locale_(newlocale(LC_ALL_MASK, "", locale_t(0))) {}
    ~UserLocale()
    {
        if (locale_) freelocale(locale_);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

// A Thursday's name in the locale, or in the program's own where none is given.
std::string Weekday(locale_t locale = locale_t(0))
{
    std::tm day{};
    day.tm_year = 126;
    day.tm_mon = 11;
    day.tm_mday = 17;
    day.tm_wday = 4;
    char text[64];
    const std::size_t n = locale ? strftime_l(text, sizeof text, "%A", &day, locale)
                                 : std::strftime(text, sizeof text, "%A", &day);
    return std::string(text, n);
}

}  // namespace

// Without it every other test here would pass in any language.
TEST(DecimalCommaLanguage, IsTheLanguageThisProgramRunsIn)
{
    const char* name = std::getenv("LC_ALL");
    UserLocale user;
    ASSERT_NE(user.get(), locale_t(0)) << "no locale " << (name ? name : "") << " where LOCPATH points";
    EXPECT_STREQ(nl_langinfo_l(RADIXCHAR, user.get()), ",");
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
}

TEST(DecimalCommaLanguage, NumbersKeepTheirPoint)
{
    char text[16];
    std::snprintf(text, sizeof text, "%5.2f", 7.66);  // a goalie's average
    EXPECT_STREQ(text, " 7.66");
    EXPECT_STREQ(FormatAvg(text, 0.5f), " .500");
    EXPECT_STREQ(FormatAvg(text, 1.0f), "1.000");
}

TEST(DecimalCommaLanguage, DatesAndSystemMessagesKeepTheLanguage)
{
    UserLocale user;
    ASSERT_NE(user.get(), locale_t(0));
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(c, locale_t(0));
    const std::string english = Weekday(c);
    const std::string failure = strerror_l(ENOENT, c);
    freelocale(c);

    const std::string weekday = Weekday(user.get());
    EXPECT_NE(weekday, english);
    EXPECT_EQ(Weekday(), weekday);
    const std::string message = strerror_l(ENOENT, user.get());
    EXPECT_NE(message, failure);
    EXPECT_EQ(std::strerror(ENOENT), message);
}
