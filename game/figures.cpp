#include "game/figures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/helpers.h"

namespace {

// Leading integer as the loaders read numbers: blanks, an optional sign,
// digits up to the first other character; no digits give 0.
int LeadingInt(const char* text)
{
    while (*text == ' ') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

int UniKey(const BoxLine& line)
{
    if (IsBlank(line.uni)) return 999;
    if (std::strcmp(line.uni, "TM") == 0) return 100;
    return LeadingInt(line.uni);
}

// The pages sort both rosters several times a refresh. Sorting each line's
// key with its place in the file and then moving every line once keeps
// players whose keys tie in the order the file listed them, whatever sort
// ran before, without the hundreds of 444-byte moves and key readings of
// sorting the lines themselves.
template <typename Key>
void SortBothRosters(Key key)
{
    for (int t = 0; t < 2; ++t) {
        BoxLine* roster = gameRecord.rosters[t];
        uint8_t* places = gameRecord.rosterPlaces[t];
        struct Order {
            int key;
            int place;
            int from;
        };
        Order order[RosterSize];
        for (int i = 0; i < RosterSize; ++i) order[i] = {key(roster[i]), places[i], i};
        // Stable, so that lines of one place (a record never reset) keep
        // their order as well.
        std::stable_sort(std::begin(order), std::end(order), [](const Order& a, const Order& b) {
            return a.key != b.key ? a.key < b.key : a.place < b.place;
        });
        // Line i takes the line from place order[i].from. Each cycle of that
        // permutation is walked once with one line held aside, so a line
        // moves once and no second roster is built and copied back.
        bool done[RosterSize] = {};
        for (int start = 0; start < RosterSize; ++start) {
            if (done[start] || order[start].from == start) continue;
            const BoxLine held = roster[start];
            int i = start;
            while (order[i].from != start) {
                roster[i] = roster[order[i].from];
                done[i] = true;
                i = order[i].from;
            }
            roster[i] = held;
            done[i] = true;
        }
        for (int i = 0; i < RosterSize; ++i) places[i] = static_cast<uint8_t>(order[i].place);
    }
}

std::string Trimmed(const std::string& s)
{
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

}  // namespace

int CompareByUni(const BoxLine& a, const BoxLine& b)
{
    int ka = UniKey(a), kb = UniKey(b);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int CompareByGoalieOrder(const BoxLine& a, const BoxLine& b)
{
    int ka = a.firstGoalieChange, kb = b.firstGoalieChange;
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

void SortRostersByUni()
{
    SortBothRosters(UniKey);  // the order of CompareByUni
}

void SortRostersByGoalieOrder()
{
    // The order of CompareByGoalieOrder.
    SortBothRosters([](const BoxLine& line) { return line.firstGoalieChange; });
}

char* MakeNameKey(char* buf)
{
    if (!buf) return buf;
    std::string w(buf);
    while (!w.empty() && w.back() == ' ') w.pop_back();
    for (char& c : w)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    std::string first, last;
    size_t comma = w.find(',');
    if (comma != std::string::npos) {
        last = w.substr(0, comma);
        first = w.substr(comma + 1);
    } else {
        // "P.Quorl": an initial with a period and no blank after it.
        if (w.size() > 1 && w[1] == '.') w[1] = ' ';
        size_t blank = w.find(' ');
        if (blank != std::string::npos) {
            first = w.substr(0, blank);
            last = w.substr(blank + 1);
        } else {
            last = w;
        }
    }
    first = Trimmed(first);
    last = Trimmed(last);
    first.erase(std::remove(first.begin(), first.end(), '.'), first.end());

    std::string key = last;
    if (!first.empty()) key += "," + first;
    key.resize(20, ' ');
    std::memcpy(buf, key.c_str(), key.size() + 1);
    return buf;
}

int Points(const BoxLine& line)
{
    // Counters come from files; wrap like the 32-bit sums they are rather
    // than overflow.
    return static_cast<int>(static_cast<uint32_t>(line.goals) + static_cast<uint32_t>(line.assists));
}

int GoalieMinutes(const BoxLine& line)
{
    return static_cast<int>(static_cast<uint32_t>(line.goalieMinutes) +
                            static_cast<uint32_t>(line.goalieSeconds / 60));
}

int GoalieSecondsPart(const BoxLine& line)
{
    return line.goalieSeconds % 60;
}

float GoalsAgainstAverage(const BoxLine& line)
{
    float played = static_cast<float>(int64_t{line.goalieMinutes} * 60 + line.goalieSeconds);
    if (played == 0.0f) return 0.0f;
    const RulesBlock& rules = gameRecord.rules;
    float gameSeconds = static_cast<float>(int64_t{rules.prds} * rules.minutes * 60);
    return static_cast<float>(line.goalsAgainst) * gameSeconds / played;
}

float Ratio(int a, int b)
{
    if (b == 0) return 0.0f;
    return static_cast<float>(a) / static_cast<float>(b);
}

char* FormatAvg(char* buf, size_t cap, float x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(x));
    if (text[0] == '0') {
        text[0] = ' ';
    } else if (text[0] == '-' && text[1] == '0') {
        text[0] = ' ';
        text[1] = '-';
    }
    CopyField(buf, cap, text);
    return buf;
}
