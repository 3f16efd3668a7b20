#pragma once
// TickXMLp: the event parser the game, season and career loaders read their
// files with. Setting the input text parses the whole text at once, on the
// calling thread, and fires the owner's element events in document order:
//
//   OnBeginElement   at a start tag, after its attributes are read
//   OnEndElement     at an end tag
//   OnEmptyElement   at a self-closing tag, and nothing else for it
//
// each with the element name as written. Inside OnBeginElement and
// OnEmptyElement, GetAttrCount() gives the tag's attributes and GetAttrName(i),
// GetAttrValue(i) (i from 1, document order) their names and raw values with
// entity references left in; an i out of range, or any call outside those two
// events, gives 0 or "". Text between tags is not reported.
//
// The parser forgives: the text ends at its first zero byte; comments,
// processing instructions, DOCTYPE and CDATA are skipped; a malformed tag is
// skipped and parsing goes on at the next "<"; a text cut short fires the
// events up to the cut, and nothing for a tag cut in the middle. Nesting is
// not checked. Names are ASCII letters and digits (not a digit first) plus
// ExtraNameChars; a tag whose name holds another character is malformed.
//
// A text that is well-formed UTF-8 holding multi-byte characters, and whose
// XML declaration names no other encoding, has its values given in
// Windows-1252 (characters it lacks become "?"); any other text is taken byte
// for byte. Names are always ASCII.
//
// An exception thrown by a handler leaves SetInputText; the parser is ready for
// the next text. Handlers must not be replaced, nor the input text set again,
// while a parse runs (the latter throws std::logic_error).
#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TickXMLp {
public:
    using ElementEvent = std::function<void(TickXMLp& sender, const std::string& name)>;

    TickXMLp() = default;
    TickXMLp(const TickXMLp&) = delete;
    TickXMLp& operator=(const TickXMLp&) = delete;

    // Every parse starts clean and text content is never reported, so these
    // three change nothing; the owner sets them as it always has.
    bool Reset = true;
    bool FlushOnEOL = false;
    bool PreserveWhiteSpace = false;
    // ASCII characters allowed in element and attribute names besides letters
    // and digits ("_" for the career files). "<", ">", "/", "=", quotes, white
    // space and bytes above 127 are never name characters.
    std::string ExtraNameChars;

    ElementEvent OnBeginElement;
    ElementEvent OnEndElement;
    ElementEvent OnEmptyElement;

    // The InputText assignment: parses text and fires the events.
    void SetInputText(std::string_view text);

    int GetAttrCount() const
    {
        return attrCount_ > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(attrCount_);
    }
    std::string GetAttrName(int i) const;
    std::string GetAttrValue(int i) const;
    // The same without copies, valid until the event returns: the name as it
    // stands in the text, and the value as it stands there too, unless it has
    // to be converted from UTF-8, in which case it is built in scratch.
    // (Inline: a loader asks for every attribute of every element.)
    std::string_view GetAttrNameView(int i) const
    {
        if (i < 1 || static_cast<std::size_t>(i) > attrCount_) return {};
        const Attr& a = attrs_[i - 1];
        return std::string_view(a.name, a.nameLen);  // names are ASCII
    }
    std::string_view GetAttrValueView(int i, std::string& scratch) const
    {
        if (i < 1 || static_cast<std::size_t>(i) > attrCount_) return {};
        const Attr& a = attrs_[i - 1];
        if (utf8_) return ConvertedValue(a, scratch);
        return std::string_view(a.value, a.valueLen);
    }

private:
    struct Attr {
        const char* name;
        std::size_t nameLen;
        const char* value;
        std::size_t valueLen;
    };

    static std::string_view ConvertedValue(const Attr& a, std::string& scratch);
    void Parse(const char* p, const char* end, const unsigned char* classes);
    const char* StartTag(const char* q, const char* end, const unsigned char* classes);
    const char* EndTag(const char* q, const char* end, const unsigned char* classes);
    void Fire(const ElementEvent& event, const char* name, std::size_t len, std::size_t attrCount);

    // Spans into the text being parsed; valid only while it is parsed, which is
    // why the count is nonzero only during an event.
    std::vector<Attr> attrs_;
    std::size_t attrCount_ = 0;
    std::string name_;
    bool utf8_ = false;  // values are converted from UTF-8 as they are read
    bool parsing_ = false;
};
