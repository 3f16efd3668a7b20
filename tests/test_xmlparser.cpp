/*
 * Runs the TickXMLp event parser over small documents and checks the callbacks it fires. Recorder
 * hooks the begin, empty and end element callbacks and turns each event into a short token with
 * its attributes. Events and RunTable then compare the space-joined tokens for a whole document
 * against an expected string. The whole parse happens inside SetInputText, and the attribute
 * accessors are 1-based and return empty text outside 1..count. Further tests cut input at every
 * offset and cover encodings, exceptions and re-entry from handlers, very large documents, and
 * running time on malformed input.
 */
#include "platform/xmlparser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/growth.h"

namespace {

// Writes every event as "B:name[a=1 b=2]" (start tag), "E:name" (end tag) or
// "S:name[...]" (self-closing), and checks the accessors' bounds on the way.
struct Recorder {
    // The callbacks capture this, so a Recorder must stay where it was built; a copy would still
    // write into the original's events.
    TickXMLp parser;
    std::vector<std::string> events;

    explicit Recorder(const std::string& extraNameChars = "")
    {
        // Extra characters allowed in names; the ExtraNameChars test shows delimiters are never
        // accepted even if listed here.
        parser.ExtraNameChars = extraNameChars;
        parser.OnBeginElement = [this](TickXMLp& s, const std::string& n) { Add("B:", s, n); };
        parser.OnEmptyElement = [this](TickXMLp& s, const std::string& n) { Add("S:", s, n); };
        // End tags carry no attributes: the count is zero and even index 1 is empty, including
        // right after a start tag that had attributes.
        parser.OnEndElement = [this](TickXMLp& s, const std::string& n) {
            EXPECT_EQ(s.GetAttrCount(), 0);
            EXPECT_EQ(s.GetAttrName(1), "");
            events.push_back("E:" + n);
        };
    }

    // Builds tokens like S:a[x=1 y=2] from <a x='1' y='2'/>. The name=value pairs keep document
    // order and are bracketed only when there is at least one.
    void Add(const char* kind, TickXMLp& s, const std::string& name)
    {
        std::string e = kind + name;
        int count = s.GetAttrCount();
        for (int i = 1; i <= count; ++i)
            e += (i == 1 ? "[" : " ") + s.GetAttrName(i) + "=" + s.GetAttrValue(i);
        if (count) e += "]";
        // Index 0, negative indices and count+1 must all read as empty rather than fail.
        EXPECT_EQ(s.GetAttrName(0), "");
        EXPECT_EQ(s.GetAttrValue(0), "");
        EXPECT_EQ(s.GetAttrName(-1), "");
        EXPECT_EQ(s.GetAttrName(count + 1), "");
        EXPECT_EQ(s.GetAttrValue(count + 1), "");
        events.push_back(e);
    }

    std::string Joined() const
    {
        std::string out;
        for (const auto& e : events) out += (out.empty() ? "" : " ") + e;
        return out;
    }
};

// A fresh Recorder per document, so no events or attributes carry over between table rows.
std::string Events(std::string_view doc, const std::string& extraNameChars = "")
{
    Recorder r(extraNameChars);
    r.parser.SetInputText(doc);
    // Once the parse returns, no attribute list remains; attributes are visible only while a
    // callback runs.
    EXPECT_EQ(r.parser.GetAttrCount(), 0);
    return r.Joined();
}

struct Case {
    const char* doc;
    const char* events;
};

void RunTable(const std::vector<Case>& cases, const std::string& extraNameChars = "")
{
    for (const Case& c : cases) EXPECT_EQ(Events(c.doc, extraNameChars), c.events) << "document: " << c.doc;
}

}  // namespace

// Names keep their case as written, and end-tag names are not matched to start tags. Values come
// back raw with references undecoded, duplicate and unspaced attributes are kept, and either quote
// may hold the other. Character text between tags is never reported.
TEST(XmlParser, TagsAndAttributes)
{
    RunTable({
        {"<lcgame a=\"1\"></lcgame>", "B:lcgame[a=1] E:lcgame"},
        {"<LcGame VH=\"H\"><Team Name=\"x\"/></LCGAME>", "B:LcGame[VH=H] S:Team[Name=x] E:LCGAME"},
        {"<a/><b /><c\r\n x='1'\r\n/>", "S:a S:b S:c[x=1]"},
        {"<a x='say \"hi\"' y=\"it's\">", "B:a[x=say \"hi\" y=it's]"},
        {"<a x=\"&amp;&lt;&#233;&quot;\"/>", "S:a[x=&amp;&lt;&#233;&quot;]"},
        {"<a x=\"1>2\" y=\"\"/>", "S:a[x=1>2 y=]"},
        {"<a x = \"1\"\ty\t=\t'2' >", "B:a[x=1 y=2]"},
        {"<a v=\"1\" v=\"2\"/>", "S:a[v=1 v=2]"},
        {"<a x=\"1\"y=\"2\"/>", "S:a[x=1 y=2]"},
        {"<a x=\"line\r\nnext\"/>", "S:a[x=line\r\nnext]"},
        {"<a></a ><b></b\r\n>", "B:a E:a B:b E:b"},
        {"<p1 g2=\"3\"/>", "S:p1[g2=3]"},
        {"<a>text &amp; more<b/> and > here</a>", "B:a S:b E:a"},
        {"", ""},
        {"no markup at all", ""},
        // Nesting is not checked: end tags are reported as they stand.
        {"</x><a></b>", "E:x B:a E:b"},
    });
}

// Comments, CDATA, processing instructions and declarations are skipped whole, including tags,
// quotes and brackets inside them. An unterminated one swallows the rest of the text.
TEST(XmlParser, SkipsCommentsDeclarationsAndCdata)
{
    RunTable({
        {"<?xml version=\"1.0\"?><a/>", "S:a"},
        {"<?pi <b/> ?><a/>", "S:a"},
        {"<?>x<a/>", "S:a"},
        {"<!-- <b/> --><a/><!----><c/>", "S:a S:c"},
        {"<!-- a -- b -> --><a/>", "S:a"},
        {"<![CDATA[ <b/> ]] > ]]><a/>", "S:a"},
        {"<!DOCTYPE lcgame SYSTEM \"a>b.dtd\"><a/>", "S:a"},
        {"<!DOCTYPE a [ <!ENTITY e \"<b/>\"> <!-- ] ' > --> <?p ] ?> ]><a/>", "S:a"},
        {"<!ELEMENT x><a/>", "S:a"},
        // Unterminated: everything after is inside, as the end of a cut file.
        {"<a/><!-- <b/>", "S:a"},
        {"<a/><![CDATA[ <b/>", "S:a"},
        {"<a/><? <b/>", "S:a"},
        {"<a/><!DOCTYPE x [ <b/>", "S:a"},
    });
}

// A malformed tag is dropped whole and scanning resumes at the next "<". Names must start with a
// letter and go on with letters or digits. Values must be quoted. Bytes above 127 are allowed in
// values but not in names.
TEST(XmlParser, MalformedTagsAreSkipped)
{
    RunTable({
        {"<a x=\"1><b/>", "S:b"},
        {"<a x='1><b/>", "S:b"},
        {"<a x=1><b/>", "S:b"},
        {"<a x><b/>", "S:b"},
        {"<a =\"1\"><b/>", "S:b"},
        {"<a x=\"1\" <b/>", "S:b"},
        {"a < b <c/>", "S:c"},
        {"<<<c/>", "S:c"},
        {"< c/><d/>", "S:d"},
        {"</ a><b/>", "S:b"},
        {"</a b><c/>", "S:c"},
        {"</><c/>", "S:c"},
        {"<a/ ><b/>", "S:b"},
        {"<a-b x=\"1\"/><c/>", "S:c"},
        {"<a x-y=\"1\"/><c/>", "S:c"},
        {"<1a/><_a/><c/>", "S:c"},
        {"<a:b/></a:b><c/>", "S:c"},
        {"<a x=\"1\"></a></b x=\"1\"><c/>", "B:a[x=1] E:a S:c"},
        {"<!DOCTYPE x \"<a/><b/>", "S:a S:b"},
        {"<a x=\"\xE9\"/><\xE9/><c/>", "S:a[x=\xE9] S:c"},
    });
}

// By default "_" is not a name character, so every underscored tag is dropped and only <ok/> is
// reported. Adding "_" also lets a name start with it.
TEST(XmlParser, ExtraNameChars)
{
    const char* doc = "<player_list><goalie_change save_pct=\"50\"/></player_list><ok/>";
    EXPECT_EQ(Events(doc), "S:ok");
    EXPECT_EQ(Events(doc, "_"), "B:player_list S:goalie_change[save_pct=50] E:player_list S:ok");
    EXPECT_EQ(Events("<_a/>", "_"), "S:_a");
    // Delimiters cannot be made name characters.
    EXPECT_EQ(Events("<a x=\"1\"/><b/>", "/>= \"'<"), "S:a[x=1] S:b");
    EXPECT_EQ(Events("<a.b:c-d/>", ".:-"), "S:a.b:c-d");
}

TEST(XmlParser, TextEndsAtFirstZeroByte)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero byte in the std::string. Everything from that byte on
    // is ignored, even inside an attribute value, where it leaves the tag unfinished.
    EXPECT_EQ(Events("<a x=\"1\"/><b/>\0<c/>"s), "S:a[x=1] S:b");
    EXPECT_EQ(Events("<a x=\"1\0\"/><c/>"s), "");
    EXPECT_EQ(Events("\0<c/>"s), "");
}

TEST(XmlParser, Encodings)
{
    // "René €5 中" in UTF-8, as Windows-1252 bytes and with a Latin-1 é.
    const std::string utf8 = "Ren\xC3\xA9"
                             "e \xE2\x82\xAC"
                             "5 \xE4\xB8\xAD";
    const std::string cp1252 = "Ren\xE9"
                               "e \x80"
                               "5 ?";
    // Text that holds valid multibyte UTF-8, or starts with a byte-order mark, or declares UTF-8
    // or UTF-16, is converted to Windows-1252, with "?" for characters the page lacks. A declared
    // ISO-8859-1 or windows-1252 leaves the bytes unchanged.
    RunTable({
        {("<p name=\"" + utf8 + "\"/>").c_str(), ("S:p[name=" + cp1252 + "]").c_str()},
        {("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p name=\"" + utf8 + "\"/>").c_str(),
         ("S:p[name=" + cp1252 + "]").c_str()},
        {("<?xml version=\"1.0\" encoding=\"utf-16\"?><p name=\"" + utf8 + "\"/>").c_str(),
         ("S:p[name=" + cp1252 + "]").c_str()},
        {("\xEF\xBB\xBF<p name=\"" + utf8 + "\"/>").c_str(), ("S:p[name=" + cp1252 + "]").c_str()},
        {("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p name=\"" + utf8 + "\"/>").c_str(),
         ("S:p[name=" + utf8 + "]").c_str()},
        {("<?xml version='1.0' encoding = 'windows-1252' ?>\r\n<p name=\"" + utf8 + "\"/>").c_str(),
         ("S:p[name=" + utf8 + "]").c_str()},
        {"<p name=\"Ren\xE9"
         "e\"/>",
         "S:p[name=Ren\xE9"
         "e]"},
        // One Latin-1 byte makes the whole text bytes.
        {("<p name=\"" + utf8 + "\" x=\"\xE9\"/>").c_str(), ("S:p[name=" + utf8 + " x=\xE9]").c_str()},
        {"<p name=\"plain\"/>", "S:p[name=plain]"},
        // The markup is read in the text's own encoding: a character that
        // becomes "?" does not end a processing instruction.
        {"<?p \xE4\xB8\xAD><a/>?><b x=\"\xC3\xA9\"/>", "S:b[x=\xE9]"},
    });
}

// Every prefix of a document must fire a prefix of the full document's events, never a different
// or extra event. Only the whole text yields them all.
TEST(XmlParser, CutAtEveryOffsetFiresAPrefix)
{
    const std::string docs[] = {
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE lcgame>\r\n<lcgame source=\"x\" version='2'>\r\n"
        "<!-- roster --><team vh=\"V\" name=\"A &amp; B\">\r\n<player uni=\"7\" name=\"Smith, J.\">"
        "<shots g=\"1\" sh=\"4\"/></player>\r\n<![CDATA[<x/>]]><player/></team>\r\n<plays>"
        "<play text=\"a > b\"/></plays></lcgame>\r\n",
        "<lcseas><player name=\"Ren\xC3\xA9"
        "e \xE2\x82\xAC\" gp=\"3\"><shots g=\"\xE4\xB8\xAD\"/></player></lcseas>",
    };
    for (const std::string& doc : docs) {
        Recorder full;
        full.parser.SetInputText(doc);
        // Guards against a document that fires too few events to make the prefix check meaningful.
        ASSERT_GE(full.events.size(), 5u);
        for (size_t cut = 0; cut <= doc.size(); ++cut) {
            Recorder part;
            part.parser.SetInputText(std::string_view(doc).substr(0, cut));
            ASSERT_LE(part.events.size(), full.events.size()) << "cut at " << cut;
            for (size_t i = 0; i < part.events.size(); ++i)
                ASSERT_EQ(part.events[i], full.events[i]) << "cut at " << cut;
            if (cut == doc.size()) {
                EXPECT_EQ(part.events.size(), full.events.size());
            }
        }
    }
}

// A tag with no closing ">" before the end of the text fires nothing, whatever part of it is
// present.
TEST(XmlParser, TagCutInTheMiddleFiresNothing)
{
    RunTable({
        {"<a/><b x=\"1\"", "S:a"},
        {"<a/><b x=\"1\"/", "S:a"},
        {"<a/></b", "S:a"},
        {"<a/><b x=\"1", "S:a"},
        {"<a/><", "S:a"},
    });
}

// A hundred thousand attributes on one tag; both ends of the list and one past it are read through
// the accessors.
TEST(XmlParser, HugeAttributeCount)
{
    const int n = 100000;
    std::string doc = "<big";
    for (int i = 1; i <= n; ++i) doc += " a" + std::to_string(i) + "=\"" + std::to_string(i * 2) + "\"";
    doc += "/>";
    TickXMLp parser;
    int seen = 0;
    parser.OnEmptyElement = [&](TickXMLp& s, const std::string& name) {
        seen = s.GetAttrCount();
        EXPECT_EQ(s.GetAttrName(1), "a1");
        EXPECT_EQ(s.GetAttrName(n), "a" + std::to_string(n));
        EXPECT_EQ(s.GetAttrValue(n), std::to_string(n * 2));
        EXPECT_EQ(s.GetAttrValue(n + 1), "");
    };
    parser.SetInputText(doc);
    EXPECT_EQ(seen, n);
}

// Deep enough that a parser recursing per nesting level could exhaust the stack; every begin and
// end must still be counted.
TEST(XmlParser, DeepNestingNeedsNoRecursion)
{
    const int depth = 100000;
    std::string doc;
    for (int i = 0; i < depth; ++i) doc += "<e>";
    for (int i = 0; i < depth; ++i) doc += "</e>";
    TickXMLp parser;
    int begins = 0, ends = 0;
    parser.OnBeginElement = [&](TickXMLp&, const std::string&) { ++begins; };
    parser.OnEndElement = [&](TickXMLp&, const std::string&) { ++ends; };
    parser.SetInputText(doc);
    EXPECT_EQ(begins, depth);
    EXPECT_EQ(ends, depth);
}

// An exception from a handler leaves SetInputText at once, so <c> is never seen. The parser is
// left with no attributes and parses the next text normally.
TEST(XmlParser, HandlerExceptionLeavesTheParse)
{
    TickXMLp parser;
    std::vector<std::string> seen;
    parser.OnBeginElement = [&](TickXMLp& s, const std::string& name) {
        seen.push_back(name + s.GetAttrValue(1));
        if (name == "boom") throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(parser.SetInputText("<a x=\"1\"><boom x=\"2\"><c x=\"3\">"), std::runtime_error);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "boom2"}));
    EXPECT_EQ(parser.GetAttrCount(), 0);
    EXPECT_EQ(parser.GetAttrValue(1), "");

    seen.clear();
    parser.SetInputText("<d x=\"4\"><e>");
    EXPECT_EQ(seen, (std::vector<std::string>{"d4", "e"}));
}

// Calling SetInputText from inside a callback throws logic_error, which also ends the outer parse
// after one begin. After a handler that does not re-enter, the next parse adds two more begins,
// for three in all.
TEST(XmlParser, SettingTheTextDuringAParseIsRefused)
{
    TickXMLp parser;
    int begins = 0;
    parser.OnBeginElement = [&](TickXMLp& s, const std::string&) {
        ++begins;
        s.SetInputText("<x/>");
    };
    EXPECT_THROW(parser.SetInputText("<a><b>"), std::logic_error);
    EXPECT_EQ(begins, 1);
    parser.OnBeginElement = [&](TickXMLp&, const std::string&) { ++begins; };
    parser.SetInputText("<a><b>");
    EXPECT_EQ(begins, 3);
}

// Successive parses on one parser never leak attributes from an earlier tag. Reset, FlushOnEOL and
// PreserveWhiteSpace leave the events unchanged, and text is still not reported.
TEST(XmlParser, AttributesBelongToTheCurrentTagOnly)
{
    Recorder r;
    r.parser.SetInputText("<a x=\"1\" y=\"2\" z=\"3\"/>");
    r.parser.SetInputText("<b w=\"4\"></b><c/>");
    EXPECT_EQ(r.Joined(), "S:a[x=1 y=2 z=3] B:b[w=4] E:b S:c");
    // The owner's settings change nothing for the events.
    r.parser.Reset = false;
    r.parser.FlushOnEOL = true;
    r.parser.PreserveWhiteSpace = true;
    r.events.clear();
    r.parser.SetInputText("<b w=\"4\"> text </b>");
    EXPECT_EQ(r.Joined(), "B:b[w=4] E:b");
}

TEST(XmlParser, MalformedInputTakesLinearTime)
{
    // A parser that rescans from each "<" grows with the square of these; a
    // linear one by the ratio of the sizes (eight), whatever the unit.
    const std::string units[] = {
        "<a x=\"",
        "<a x='1",
        "<",
        "</a ",
        "<a b c d e",
        "<!x \"",
        "<!x [",
        "<a x=\"1\" y=\"2\">",
        " ",
        "\xC3\xA9<a x=\"\xE2\x82\xAC",
    };
    // Each unit is repeated to two sizes in a ratio of eight. A time ratio under 24 allows three
    // times slack over linear growth while staying well below the 64 that quadratic growth would
    // give.
    const size_t small = growth::Size(64 << 10, 2 << 10);
    for (const std::string& unit : units) {
        // The spaces follow an unfinished "<?xml encoding", so the parser meets a long whitespace
        // run inside a declaration rather than plain text.
        const std::string prefix = unit == " " ? "<?xml encoding" : "";
        auto make = [&](size_t size) {
            std::string in = prefix;
            while (in.size() < size) in += unit;
            return in;
        };
        // Both inputs are built from whole units, so each overshoots its target size by less than
        // one unit.
        const std::string a = make(small), b = make(8 * small);
        auto parse = [](const std::string& in) {
            Recorder r;
            r.parser.SetInputText(in);
        };
        EXPECT_LT(growth::Ratio([&] { parse(a); }, [&] { parse(b); }), 24.0) << "unit " << prefix + unit;
    }
}
