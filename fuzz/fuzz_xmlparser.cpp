// Arbitrary bytes into TickXMLp. Besides what the sanitizers catch, it checks
// what must hold for any text: names are made of name characters, values hold
// no "<", the accessors stay in bounds, a text cut short fires a prefix of the
// events, a handler's exception leaves the parser ready for the next text,
// and a text that expat takes as well-formed gives the elements expat sees.
#include "fuzz/fuzzsupport.h"
#include "platform/xmlparser.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef FENWOLD_FUZZ_WITH_EXPAT
#include <expat.h>
#endif

namespace {

struct Event {
    char kind;  // 'B' start tag, 'E' end tag, 'S' self-closing
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
};

struct Thrown {};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The names the parser may report with "_" as its extra name character.
bool IsName(std::string_view s)
{
    if (s.empty() || !(IsAlpha(s[0]) || s[0] == '_')) return false;
    for (char c : s)
        if (!(IsAlpha(c) || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

bool SameShape(const Event& a, const Event& b, bool values)
{
    if (a.kind != b.kind || a.name != b.name || a.attrs.size() != b.attrs.size()) return false;
    for (size_t i = 0; i < a.attrs.size(); ++i) {
        if (a.attrs[i].first != b.attrs[i].first) return false;
        if (values && a.attrs[i].second != b.attrs[i].second) return false;
    }
    return true;
}

struct Recorder {
    TickXMLp parser;
    std::vector<Event> events;
    size_t throwAt = SIZE_MAX;

    Recorder()
    {
        parser.ExtraNameChars.push_back('_');
        parser.OnBeginElement = [this](TickXMLp& s, const std::string& n) { Add('B', s, n); };
        parser.OnEndElement = [this](TickXMLp& s, const std::string& n) { Add('E', s, n); };
        parser.OnEmptyElement = [this](TickXMLp& s, const std::string& n) { Add('S', s, n); };
    }

    void Add(char kind, TickXMLp& s, const std::string& name)
    {
        Check(&s == &parser, "sender is the parser");
        Check(IsName(name), "element name of name characters");
        Event e{kind, name, {}};
        int n = s.GetAttrCount();
        Check(n >= 0, "attribute count not negative");
        Check(kind != 'E' || n == 0, "no attributes at an end tag");
        for (int i = 1; i <= n; ++i) {
            std::string attrName = s.GetAttrName(i), value = s.GetAttrValue(i);
            Check(IsName(attrName), "attribute name of name characters");
            Check(value.find('<') == std::string::npos, "no '<' in a value");
            e.attrs.emplace_back(std::move(attrName), std::move(value));
        }
        Check(s.GetAttrName(0).empty() && s.GetAttrValue(0).empty(), "index 0 is empty");
        Check(s.GetAttrName(n + 1).empty() && s.GetAttrValue(n + 1).empty(), "index past the count is empty");
        Check(s.GetAttrName(INT_MIN).empty() && s.GetAttrValue(INT_MAX).empty(), "wild indexes are empty");
        events.push_back(std::move(e));
        if (events.size() == throwAt) throw Thrown{};
    }

    const std::vector<Event>& Run(std::string_view text)
    {
        events.clear();
        parser.SetInputText(text);
        Check(parser.GetAttrCount() == 0, "no attributes outside an event");
        return events;
    }
};

#ifdef FENWOLD_FUZZ_WITH_EXPAT
struct ExpatRun {
    std::vector<Event> events;
    bool comparable = true;
};

void XMLCALL ExpatStart(void* user, const XML_Char* name, const XML_Char** atts)
{
    auto* run = static_cast<ExpatRun*>(user);
    Event e{'B', name, {}};
    run->comparable = run->comparable && IsName(name);
    for (int i = 0; atts[i]; i += 2) {
        run->comparable = run->comparable && IsName(atts[i]);
        e.attrs.emplace_back(atts[i], atts[i + 1]);
    }
    run->events.push_back(std::move(e));
}

void XMLCALL ExpatEnd(void* user, const XML_Char* name)
{
    static_cast<ExpatRun*>(user)->events.push_back(Event{'E', name, {}});
}

// For a text expat takes as well-formed, ASCII and without a DOCTYPE (whose
// defaults and entities would add to what expat reports), the same elements
// and attributes in the same order; values where expat leaves them as written.
void CompareWithExpat(std::string_view text, const std::vector<Event>& ours)
{
    if (text.find("<!DOCTYPE") != std::string_view::npos) return;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return;
    ExpatRun run;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &run);
    XML_SetElementHandler(p, ExpatStart, ExpatEnd);
    bool wellFormed = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    if (!wellFormed || !run.comparable) return;

    std::vector<Event> expanded;
    for (const Event& e : ours) {
        expanded.push_back(e);
        if (e.kind == 'S') {
            expanded.back().kind = 'B';
            expanded.push_back(Event{'E', e.name, {}});
        }
    }
    Check(expanded.size() == run.events.size(), "as many events as expat");
    for (size_t i = 0; i < expanded.size(); ++i) {
        Check(SameShape(expanded[i], run.events[i], false), "the elements expat sees");
        for (size_t a = 0; a < expanded[i].attrs.size(); ++a) {
            const std::string& raw = expanded[i].attrs[a].second;
            if (raw.find_first_of("&\t\r\n") == std::string::npos)
                Check(raw == run.events[i].attrs[a].second, "the values expat sees");
        }
    }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    uint64_t hash = 1469598103934665603ull;
    bool ascii = true;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 1099511628211ull;
        ascii = ascii && data[i] < 0x80;
    }

    Recorder whole;
    const std::vector<Event> full = whole.Run(text);

    // Values are compared only where no encoding decision can tell the two
    // texts apart; the markup is the same either way.
    for (size_t cut : {size / 2, static_cast<size_t>(hash % (size + 1))}) {
        Recorder part;
        const std::vector<Event>& events = part.Run(text.substr(0, cut));
        Check(events.size() <= full.size(), "a cut text fires no more events");
        for (size_t i = 0; i < events.size(); ++i)
            Check(SameShape(events[i], full[i], ascii), "a cut text fires a prefix of the events");
    }

    if (!full.empty()) {
        Recorder thrower;
        thrower.throwAt = 1 + (hash >> 8) % full.size();
        bool thrown = false;
        try {
            thrower.Run(text);
        } catch (const Thrown&) {
            thrown = true;
        }
        Check(thrown, "the handler's exception leaves the parse");
        Check(thrower.events.size() == thrower.throwAt, "no event after the exception");
        thrower.throwAt = SIZE_MAX;
        const std::vector<Event>& again = thrower.Run(text);
        Check(again.size() == full.size(), "the next parse after an exception is whole");
        for (size_t i = 0; i < again.size(); ++i)
            Check(SameShape(again[i], full[i], true), "the next parse after an exception is the same");
    }

#ifdef FENWOLD_FUZZ_WITH_EXPAT
    CompareWithExpat(text, full);
#endif
    return 0;
}
