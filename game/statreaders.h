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
// before every step, names lower-cased, values entity-decoded.
template <typename Fn>
void WalkAttributes(TickXMLp &parser, Fn &&fn)
{
    for (int i = 1; i <= parser.GetAttrCount(); ++i)
        fn(LowerName(parser.GetAttrName(i)), XmlUnescape(parser.GetAttrValue(i)));
}

// Each reads the current start tag's attributes into line.
void ReadStatShots(TickXMLp &parser, BoxLine &line);
void ReadStatGoalType(TickXMLp &parser, BoxLine &line);
void ReadStatGoalie(TickXMLp &parser, BoxLine &line);
// Season and career files only ("penalties" is "cautions" in a career file).
void ReadStatPenalties(TickXMLp &parser, BoxLine &line);
void ReadStatMisc(TickXMLp &parser, BoxLine &line);
