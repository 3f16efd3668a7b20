/*
 * Builds the whole game file as one string through Writer, whose Make appends each section in
 * document order to out_ and hands the finished text back. Every varying figure comes from Next, a
 * seeded generator that each Writer starts afresh, so the bytes depend on the exact order of its
 * calls. The version never changes how many draws are made, only the values that print it. Player
 * indices tie the sections together: players 0 to 2 carry goalie lines and are the only ones named
 * in goalie changes, while scores, penalties and plays name players 3 to 74.
 */
#pragma once
// A large, valid game file, as big as a game gets: both rosters full (75
// players each), 79 goals, 49 penalties, 39 goalie changes, eight periods
// and about 5,000 plays. The same version number always gives the same
// bytes. The benchmarks measure with it; the memory and live-write tests
// load it over and over.
//
// The version shows in three places that a reader meets early, in the middle
// and at the very end of the file: the venue's location ("Fenwick Commons
// Field, version N"), the visitor's score (N), and the text of the last play
// of the last period ("... version N."). A display whose three do not agree
// was built from parts of two different writes.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace largegame {

constexpr int kPlayers = 75;
constexpr int kScores = 79;
constexpr int kPenalties = 49;
constexpr int kGoalieChanges = 39;
constexpr int kPeriods = 8;
// Plays writes n from 1 to this count minus one, so 624 plays per period at scale 1 and 4,992 over
// the eight periods.
constexpr int kPlaysPerPeriod = 625;

// Fifteen first names by five last names give exactly kPlayers combinations, which PlayerName
// relies on.
inline const char* const kFirst[] = {"Abel", "Brannock", "Corwin", "Dace", "Ellis", "Fenn", "Garrick",
                                     "Hollis", "Ivo", "Jory", "Kestrel", "Lowen", "Marek", "Nevin", "Orrin"};
inline const char* const kLast[] = {"Teague", "Ashdale", "Merriot", "Rudd", "Halvard"};
inline const char* const kTeamId[2] = {"HARR", "FENW"};

// Player i of a team (0 to 74): a name of its own on either team.
inline std::string PlayerName(int team, int i)
{
    // i % 15 picks the first name and i / 15 the last, so i = 17 gives "Corwin Ashdale"; i must
    // stay below 75 to index kLast.
    std::string name = std::string(kFirst[i % 15]) + " " + kLast[i / 15];
    // The home side's names gain a trailing e, so no name is on both rosters.
    if (team == 1) name += "e";
    // Players 3, 14, 25 and every eleventh after that get this suffix.
    if (i % 11 == 3) name += " Ros\xE9";  // a Latin-1 byte, as a scorer's file holds them
    return name;
}

// Uniform numbers run 1 to 75, one above the player index.
inline std::string Uni(int i) { return std::to_string(i + 1); }

// Holds the output text and the generator state; each Writer makes one file.
class Writer {
public:
    Writer(int version, int playsScale) : version_(version), playsScale_(playsScale) {}

    std::string Make()
    {
        // Reserves (200 + 600 × scale) KiB up front, 800 KiB at scale 1, so the appends rarely
        // reallocate.
        out_.reserve(size_t(200 + 600 * playsScale_) * 1024);
        Line("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        Line("<lcgame source=\"Quillmark Scorer\" version=\"4.2\" generated=\"12/05/2026\">");
        // Each section takes its draws from Next in turn, so reordering these calls or adding a
        // draw changes every value drawn afterwards.
        Venue();
        // The clock's seconds are the version modulo 60, so version 75 shows 01:15.
        F(" <status complete=\"N\" period=\"%d\" clock=\"01:%02d\"/>\n", kPeriods, version_ % 60);
        Line(" <star vh=\"H\" uni=\"17\"/>");
        Line(" <star vh=\"V\" uni=\"5\"/>");
        Line(" <star vh=\"H\" uni=\"2\"/>");
        // Team 0 is the visitor (vh V), team 1 the home side (vh H).
        for (int t = 0; t < 2; ++t) Team(t);
        GoalieChanges();
        Scores();
        Penalties();
        Plays();
        Line(" <show sog=\"1\" turnovers=\"1\" faceoffs=\"1\" penalties=\"1\" clears=\"1\" todetails=\"0\" "
             "fouls=\"1\" dcs=\"1\" fpas=\"1\" nll=\"0\" reversemin=\"0\"/>");
        Line("</lcgame>");
        // Moves the text out and leaves out_ spent, so Make is called once per Writer; the free
        // Make builds a fresh Writer each time.
        return std::move(out_);
    }

private:
    void Line(const char* text)
    {
        out_ += text;
        out_ += '\n';
    }

    // vsnprintf returns the full length it wanted, so a 1,500-byte line is cut to the 1,023 bytes
    // the buffer holds, and a negative result appends nothing; the attribute has the compiler
    // check arguments against the format.
    void F(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char buf[1024];
        va_list args;
        va_start(args, fmt);
        int n = std::vsnprintf(buf, sizeof buf, fmt, args);
        va_end(args);
        out_.append(buf, n < 0 ? 0 : (n < int(sizeof buf) ? n : int(sizeof buf) - 1));
    }

    // A fixed pseudo-random sequence, so every run writes the same file.
    int Next(int below)
    {
        // A 64-bit linear congruential step; only the high bits are used because the low bits of
        // such a generator repeat with short periods.
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        // Shifting by 33 keeps 31 bits, reduced into 0 to below − 1; below must be positive.
        return int((seed_ >> 33) % uint64_t(below));
    }

    void Venue()
    {
        F(" <venue gameid=\"HARR-FENW-1205\" visid=\"HARR\" homeid=\"FENW\" visname=\"Harrowgate Hawks\" "
          "homename=\"Fenwick Falcons\" date=\"12/05/2026\" location=\"Fenwick Commons Field, version %d\" "
          "start=\"7:00 PM\" end=\"10:41 PM\" attend=\"1284\" leaguegame=\"Y\" neutralgame=\"N\" nitegame=\"Y\" "
          "schednote=\"Rescheduled from 11/28 &amp; moved\">\n",
          version_);
        Line("  <officials>");
        Line("   <official name=\"Morwenna Tresize\"/>");
        Line("   <official name=\"Declan Ashby\"/>");
        Line("   <official name=\"Ruth Kellow\"/>");
        Line("  </officials>");
        Line("  <rules prds=\"4\" minutes=\"15\" minutesot=\"4\" minminor=\"1\" minmajor=\"3\" minmatch=\"5\"/>");
        // The notes and the schedule note hold &amp;, &apos; and a numeric character reference,
        // which a reader has to turn back into characters.
        Line("  <notes>");
        Line("   <note text=\"Four overtimes: the longest game of the season.\"/>");
        Line("   <note text=\"Harrowgate&apos;s Ellis Rudd plays his 50th career game.\"/>");
        Line("   <note text=\"Attendance &#189; of the Commons record.\"/>");
        Line("  </notes>");
        Line(" </venue>");
    }

    void Team(int t)
    {
        // The visitor scores version goals and the home side always 40.
        const int score = t == 0 ? version_ : 40;
        // The periods' goals add up to the score, the total the scoreboard shows.
        auto goalsIn = [score](int p) { return (score + p - 1) / kPeriods; };
        std::string line;
        for (int p = 1; p <= kPeriods; ++p) {
            if (p > 1) line += ',';
            line += std::to_string(goalsIn(p));
        }
        F(" <team vh=\"%s\" code=\"%d\" id=\"%s\" name=\"%s\" record=\"7-3\" conf=\"Western\">\n", t ? "H" : "V",
          100 + t, kTeamId[t], t ? "Fenwick Falcons" : "Harrowgate Hawks");
        F("  <linescore periods=\"%d\" line=\"%s\" score=\"%d\" shotline=\"11,13,9,12,4,3,2,2\" "
          "shots=\"56\"/>\n",
          kPeriods, line.c_str(), score);
        // Fifteen draws per period fill the other figures with small values.
        for (int p = 1; p <= kPeriods; ++p)
            F("  <lineprd prd=\"%d\" score=\"%d\" shots=\"%d\" saves=\"%d\" ppg=\"%d\" ppatt=\"%d\" fowon=\"%d\" "
              "pen=\"%d\" psec=\"%d\" gb=\"%d\" dc=\"%d\" clearm=\"%d\" cleara=\"%d\" turnover=\"%d\" fpa=\"%d\" "
              "fouls=\"%d\"/>\n",
              p, goalsIn(p), 5 + Next(10), 3 + Next(8), Next(2), Next(3), Next(8), Next(4), 30 * Next(10),
              4 + Next(9), Next(4), 3 + Next(5), 5 + Next(4), Next(6), Next(2), Next(5));
        Line("  <powerplay ppg=\"6\" ppopp=\"17\"/>");
        Line("  <totals>");
        F("   <shots g=\"%d\" a=\"30\" pts=\"70\" sh=\"56\" sog=\"41\" ps=\"1\" psatt=\"2\"/>\n", score);
        Line("   <goaltype gw=\"1\" pp=\"6\" sh=\"2\" ua=\"4\" fg=\"1\" ot=\"1\" en=\"1\" hat=\"2\" gt=\"1\"/>");
        Line("   <penalty count=\"25\" seconds=\"1710\" minor=\"19\" major=\"5\" match=\"1\"/>");
        Line("   <misc gb=\"63\" turnover=\"29\" facewon=\"31\" facelost=\"33\" dc=\"21\" minutes=\"79\" seconds=\"12\"/>");
        Line("   <goalie gp=\"1\" gs=\"1\" minutes=\"79:12\" ga=\"40\" saves=\"46\" savebyprd=\"6,6,6,7,5,6,5,5\" loss=\"1\"/>");
        Line("  </totals>");
        for (int i = 0; i < kPlayers; ++i) Player(t, i);
        Line(" </team>");
    }

    void Player(int t, int i)
    {
        F("  <player uni=\"%s\" code=\"%d\" name=\"%s\" gp=\"1\" gs=\"%d\">\n", Uni(i).c_str(), i + 1,
          PlayerName(t, i).c_str(), i < 10 ? 1 : 0);
        F("   <shots g=\"%d\" a=\"%d\" pts=\"%d\" sh=\"%d\" sog=\"%d\"/>\n", Next(3), Next(3), Next(5), Next(6),
          Next(4));
        // Only every third player gets a goal type line, and only even-numbered players a penalty
        // line.
        if (i % 3 == 0)
            F("   <goaltype gw=\"0\" pp=\"%d\" sh=\"0\" ua=\"%d\" fg=\"0\" ot=\"0\"/>\n", Next(2), Next(2));
        if (i % 2 == 0)
            F("   <penalty count=\"%d\" seconds=\"%d\" minor=\"%d\" major=\"0\" match=\"0\"/>\n", 1 + Next(2),
              30 * (1 + Next(4)), 1 + Next(2));
        F("   <misc gb=\"%d\" turnover=\"%d\" facewon=\"%d\" facelost=\"%d\" dc=\"%d\"/>\n", Next(5), Next(3),
          Next(9), Next(9), Next(3));
        // Players 0 to 2 get goalie lines; only player 0 has gs 1 and a result, a win on the home
        // side and a loss on the visitor's.
        if (i < 3)
            F("   <goalie gp=\"1\" gs=\"%d\" minutes=\"%d:%02d\" ga=\"%d\" saves=\"%d\" "
              "savebyprd=\"%d,%d,%d,%d,%d,%d,%d,%d\"%s/>\n",
              i == 0, 20 + Next(20), Next(60), Next(15), 10 + Next(20), Next(8), Next(8), Next(8), Next(8),
              Next(8), Next(8), Next(8), Next(8), i == 0 ? (t ? " win=\"1\"" : " loss=\"1\"") : "");
        Line("  </player>");
    }

    void GoalieChanges()
    {
        Line(" <goaliechanges>");
        for (int n = 0; n < kGoalieChanges; ++n) {
            // Changes alternate visitor and home, and each team's changes cycle through goalies 0,
            // 1 and 2.
            const int t = n % 2, goalie = (n / 2) % 3;
            // 1 + n × 8 / 39 climbs from period 1 at n = 0 to period 8 at n = 38 and never falls.
            F("  <goaliechange vh=\"%s\" prd=\"%d\" time=\"%02d:%02d\" name=\"%s\" uni=\"%s\"/>\n", t ? "H" : "V",
              1 + n * kPeriods / kGoalieChanges, Next(15), Next(60), PlayerName(t, goalie).c_str(),
              Uni(goalie).c_str());
        }
        Line(" </goaliechanges>");
    }

    void Scores()
    {
        // EV fills four of the seven slots, so about four goals in seven are even strength.
        static const char* const types[] = {"EV", "EV", "PP", "SH", "EV", "PS", "EV"};
        Line(" <scores>");
        for (int n = 0; n < kScores; ++n) {
            // The visitor takes even n and home odd, 40 scores and 39; periods run 1 to 8 in
            // order, and scorer and assists come from players 3 to 74 and may repeat.
            const int t = n % 2;
            F("  <score vh=\"%s\" prd=\"%d\" time=\"%02d:%02d\" name=\"%s\" assist1=\"%s\" assist2=\"%s\" "
              "type=\"%s\" seasong=\"%d\" seasona1=\"%d\" seasona2=\"%d\"/>\n",
              t ? "H" : "V", 1 + n * kPeriods / kScores, Next(15), Next(60), PlayerName(t, 3 + Next(72)).c_str(),
              PlayerName(t, 3 + Next(72)).c_str(), PlayerName(t, 3 + Next(72)).c_str(), types[Next(7)],
              1 + Next(20), Next(15), Next(10));
        }
        Line(" </scores>");
    }

    void Penalties()
    {
        // Each row is abbreviation, description, severity; the format prints them as severity,
        // abbreviation, description.
        static const char* const kinds[][3] = {{"SLSH", "Slashing", "MINOR"},
                                               {"PUSH", "Pushing", "MINOR"},
                                               {"HOLD", "Holding", "MINOR"},
                                               {"UNSC", "Unsportsmanlike conduct", "MAJOR"},
                                               {"FGHT", "Fighting", "MATCH"}};
        Line(" <penalties>");
        for (int n = 0; n < kPenalties; ++n) {
            // Sides change every two penalties (V, V, H, H, …), and k picks one row of kinds.
            const int t = (n / 2) % 2, k = Next(5);
            F("  <pen vh=\"%s\" prd=\"%d\" time=\"%02d:%02d\" name=\"%s\" type=\"%s\" abbrev=\"%s\" desc=\"%s\" "
              "seconds=\"%d\" pp=\"%s\"/>\n",
              t ? "H" : "V", 1 + n * kPeriods / kPenalties, Next(15), Next(60), PlayerName(t, 3 + Next(72)).c_str(),
              kinds[k][2], kinds[k][0], kinds[k][1], 30 * (1 + Next(6)), Next(2) ? "Y" : "N");
        }
        Line(" </penalties>");
    }

    void Plays()
    {
        Line(" <plays format=\"tokens\">");
        // A scale of 0 writes no plays, so the last play's version mark is missing.
        const int plays = kPlaysPerPeriod * playsScale_;
        for (int p = 1; p <= kPeriods; ++p) {
            // Periods 1 to 4 start at 15:00 and the overtimes 5 to 8 at 04:00.
            F("  <period number=\"%d\" clock=\"%s\">\n", p, p <= 4 ? "15:00" : "04:00");
            F("   <comment text=\"Start of period %d &amp; the wind from the northwest.\"/>\n", p);
            for (int n = 1; n < plays; ++n) {
                // Side, player and seconds are drawn before the switch, so each iteration takes
                // them, the last play included.
                const int t = Next(2);
                const char* vh = t ? "H" : "V";
                const std::string who = PlayerName(t, 3 + Next(72));
                // Player 0 of the other side, its starting goalie, makes the save.
                const std::string goalie = PlayerName(1 - t, 0);
                // Minutes fall from 14 at n = 1 to 0 at n = 624 (scale 1), whatever the period's
                // starting clock.
                const int min = 14 - n * 15 / plays, sec = Next(60);
                // The final play of the final period carries the version mark and takes no case
                // draw.
                if (p == kPeriods && n == plays - 1) {
                    F("   <play vh=\"%s\" clock=\"00:01\" action=\"MSG\" text=\"Scorer's file, version %d.\"/>\n",
                      vh, version_);
                    continue;
                }
                // Cases 0 to 5 each come one time in eight; 6 and 7 both fall to the shot default,
                // a quarter of the plays.
                switch (Next(8)) {
                case 0:
                    // The running score in the text is two random draws below 40, not the teams'
                    // totals.
                    F("   <play vh=\"%s\" clock=\"%02d:%02d\" action=\"GOAL\" text=\"GOAL by %s %s, assist by %s, "
                      "goal number %d for the season. HARR %d, FENW %d\"/>\n",
                      vh, min, sec, kTeamId[t], who.c_str(), PlayerName(t, 3 + Next(72)).c_str(), 1 + Next(20),
                      Next(40), Next(40));
                    break;
                case 1:
                    F("   <play vh=\"%s\" clock=\"%02d:%02d\" action=\"FACEOFF\" text=\"Faceoff %s vs %s won by "
                      "%s.\"/>\n",
                      vh, min, sec, PlayerName(0, 6).c_str(), PlayerName(1, 6).c_str(), kTeamId[t]);
                    break;
                case 2:
                    F("   <play vh=\"%s\" clock=\"%02d:%02d\" action=\"PENALTY\" text=\"Penalty on %s %s "
                      "(slashing, 1:00) &amp; a man down.\"/>\n",
                      vh, min, sec, kTeamId[t], who.c_str());
                    break;
                case 3:
                    F("   <play vh=\"%s\" clock=\"%02d:%02d\" action=\"GB\" text=\"Ground ball pickup by %s "
                      "%s.\"/>\n",
                      vh, min, sec, kTeamId[t], who.c_str());
                    break;
                case 4:
                    F("   <play vh=\"%s\" clock=\"%02d:%02d\" action=\"TURNOVER\" text=\"Turnover by %s %s.\"/>\n",
                      vh, min, sec, kTeamId[t], who.c_str());
                    break;
                case 5:
                    // This case writes a comment element instead of a play.
                    F("   <comment text=\"Official's review at %02d:%02d: the call stands.\"/>\n", min, sec);
                    break;
                default:
                    F("   <play vh=\"%s\" clock=\"%02d:%02d\" action=\"SHOT\" text=\"Shot by %s %s, SAVE %s.\"/>\n",
                      vh, min, sec, kTeamId[t], who.c_str(), goalie.c_str());
                    break;
                }
            }
            Line("  </period>");
        }
        Line(" </plays>");
    }

    int version_;
    int playsScale_;
    // Every Writer starts from this seed, so equal inputs give equal files.
    uint64_t seed_ = 20261205;
    std::string out_;
};

// playsScale times the plays of every period (the benchmarks' scaling table).
inline std::string Make(int version = 1, int playsScale = 1) { return Writer(version, playsScale).Make(); }

}  // namespace largegame
