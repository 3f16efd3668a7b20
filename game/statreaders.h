#pragma once
// The statistics elements of the game, season and career files. "shots",
// "goaltype" and "goalie" read alike in all three; the season and career
// files share their own "penalties" and "misc" (the game file's differ).
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "game/gamerecord.h"
#include "game/valueforms.h"
#include "game/wordwise.h"
#include "game/xmlunescape.h"
#include "platform/xmlparser.h"

// A value's line ends as CR LF, each line end of the value (CR LF, LF or CR)
// as one: a value reads the same whatever line ends its file used.
std::string ValueWithTextLines(std::string_view value);

// Where WalkAttributes builds the values it cannot hand over as they stand
// in the text. A reader that walks many elements keeps one, so that their
// room is found again.
struct AttrScratch {
    std::string converted, lines, decoded;
};

// The attribute walk of every reader: document order, the count asked again
// before every step, names matched in any case, values with their line ends
// as CR LF and entity-decoded. fn gets (NameRef name, std::string_view
// value); both are valid only during the call. Most values hold neither a
// line end nor a reference, and pass as they stand in the text.
template <typename Fn>
void WalkAttributes(TickXMLp& parser, AttrScratch& scratch, Fn&& fn)
{
    for (int i = 1; i <= parser.GetAttrCount(); ++i) {
        std::string_view value = parser.GetAttrValueView(i, scratch.converted);
        bool lineEnd = false, reference = false;
        FindLineEndsAndReferences(value, lineEnd, reference);
        if (lineEnd) [[unlikely]] {
            scratch.lines = ValueWithTextLines(value);
            value = scratch.lines;
        }
        if (reference) [[unlikely]] {
            XmlUnescape(value, scratch.decoded);
            value = scratch.decoded;
        }
        fn(NameRef{parser.GetAttrNameView(i)}, value);
    }
}

template <typename Fn>
void WalkAttributes(TickXMLp& parser, Fn&& fn)
{
    AttrScratch scratch;
    WalkAttributes(parser, scratch, std::forward<Fn>(fn));
}

// Each reads the current start tag's attributes into line.
void ReadStatShots(TickXMLp& parser, BoxLine& line);
void ReadStatGoalType(TickXMLp& parser, BoxLine& line);
void ReadStatGoalie(TickXMLp& parser, BoxLine& line);
// Season and career files only ("penalties" is "cautions" in a career file).
void ReadStatPenalties(TickXMLp& parser, BoxLine& line);
void ReadStatMisc(TickXMLp& parser, BoxLine& line);
