#pragma once
// The statistics elements of the game, season and career files. "shots",
// "goaltype" and "goalie" read alike in all three; the season and career
// files share their own "penalties" and "misc" (the game file's differ).
#include <string>

#include "game/gamerecord.h"
#include "game/valueforms.h"
#include "game/xmlunescape.h"
#include "platform/xmlparser.h"

// The attribute walk of every reader: document order, the count asked again
// before every step, names matched in any case, values entity-decoded. fn
// gets (NameRef name, std::string_view value); both are valid only during
// the call. A value is decoded only when it holds a reference: decoding
// leaves any other value as it is.
template <typename Fn>
void WalkAttributes(TickXMLp &parser, Fn &&fn)
{
    std::string converted, decoded;
    for (int i = 1; i <= parser.GetAttrCount(); ++i) {
        std::string_view value = parser.GetAttrValueView(i, converted);
        if (value.find('&') != std::string_view::npos) {
            decoded = XmlUnescape(value);
            value = decoded;
        }
        fn(NameRef{parser.GetAttrNameView(i)}, value);
    }
}

// Each reads the current start tag's attributes into line.
void ReadStatShots(TickXMLp &parser, BoxLine &line);
void ReadStatGoalType(TickXMLp &parser, BoxLine &line);
void ReadStatGoalie(TickXMLp &parser, BoxLine &line);
// Season and career files only ("penalties" is "cautions" in a career file).
void ReadStatPenalties(TickXMLp &parser, BoxLine &line);
void ReadStatMisc(TickXMLp &parser, BoxLine &line);
