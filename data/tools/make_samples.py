#!/usr/bin/env python3
"""Writes the sample game, season and career files in data/samples.

The files are checked in; run this again only to change them, then update the
tests that check the sample game field by field."""
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")
rnd = random.Random(1907)

VIS_NAMES = [
    "Brannock Teague", "Corwin Ashdale", "Dace Merriot", "Ellis Rudd", "Fenn Halvard",
    "Garrick Pole", "Hollis Vane", "Ivo Stanmore", "Jory Castellan", "Kestrel Obi",
    "Lowen Pryce", "Marek Tull", "Nevin Ardsley", "Orrin Blythe", "Pell Quarrington",
    "Quill Marsh", "Rowan Edevane", "Sorley Finch", "Tamsin Roe", "Ulric Davey",
    "Varo Kettering", "Wystan Hale", "Yorick Penhale", "Zane O'Dowd", "Abel Trevose",
]
HOME_NAMES = [
    "Aldous Wren", "Bram Caddick", "Cael Northey", "Dunstan Ivey", "Emrys Colley",
    "Fabian Lusk", "Gideon Sharrow", "Hale Bickford", "Idris Mount", "Jago Penrose",
    "Kit Ambrey", "Lorne Tregear", "Madoc Elwin", "Niall Foss", "Osric Lamb",
    "Piran Hext", "Rafe Coombe", "Silas Venn", "Tobin Arkle", "Uther Gale",
    "Vance Redruth", "Wade Polglase", "Xavi Roskilly", "Yestin Barr", "Zeb Hocking",
]
VIS_UNIS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 31]
HOME_UNIS = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 27, 30, 41]
# The two goalies of each team: (roster position, uniform).
VIS_GOALIES = [0, 24]     # #1 Brannock Teague, #31 Abel Trevose
HOME_GOALIES = [0, 24]    # #2 Aldous Wren, #41 Zeb Hocking

PERIODS = 5   # four periods and an overtime
MINUTES = 15


def esc(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


class Player:
    def __init__(self, name, uni, team):
        self.name, self.uni, self.team = name, str(uni), team
        self.g = self.a = self.sh = self.sog = 0
        self.gb = self.to = self.fw = self.fl = self.dc = 0
        self.pen = self.psec = self.minor = self.major = self.match = 0
        self.gw = self.pp = self.shg = self.ua = self.fg = self.ot = 0
        self.goalie = None


teams = [
    [Player(n, u, 0) for n, u in zip(VIS_NAMES, VIS_UNIS)],
    [Player(n, u, 1) for n, u in zip(HOME_NAMES, HOME_UNIS)],
]
team_info = [
    dict(id="HARR", name="Harrowgate Hawks", record="7-3", vh="V"),
    dict(id="FENW", name="Fenwick Falcons", record="8-2", vh="H"),
]

# ---- the course of the game, period by period --------------------------
# Goals by period for each team; the home team wins in overtime.
goals_by_period = [[2, 3, 1, 3, 0], [3, 1, 2, 3, 1]]
shots_by_period = [[11, 13, 9, 12, 2], [12, 10, 11, 14, 3]]
events = []  # (period, seconds elapsed, kind, data)

for t in range(2):
    for p in range(PERIODS):
        for _ in range(goals_by_period[t][p]):
            length = 4 * 60 if p == 4 else MINUTES * 60
            events.append((p + 1, rnd.randrange(20, length - 20), "goal", t))
        for _ in range(shots_by_period[t][p] - goals_by_period[t][p]):
            length = 4 * 60 if p == 4 else MINUTES * 60
            events.append((p + 1, rnd.randrange(5, length - 5), "shot", t))
# The overtime winner is the last play of the game.
events = [e for e in events if not (e[0] == 5 and e[2] == "goal")]
events.append((5, 3 * 60 + 12, "goal", 1))
for t in range(2):
    for p in range(PERIODS):
        n = 3 if p < 4 else 1
        for _ in range(n):
            length = 4 * 60 if p == 4 else MINUTES * 60
            events.append((p + 1, rnd.randrange(30, length - 30), "penalty", t))
        for _ in range(2 if p < 4 else 1):
            length = 4 * 60 if p == 4 else MINUTES * 60
            events.append((p + 1, rnd.randrange(5, length - 5), "turnover", t))
        for _ in range(2 if p < 4 else 0):
            events.append((p + 1, rnd.randrange(5, MINUTES * 60 - 5), "groundball", t))
events.sort(key=lambda e: (e[0], e[1]))

PENALTIES = [
    ("SLSH", "Slashing", "MINOR", 60), ("PUSH", "Pushing", "MINOR", 30),
    ("HOLD", "Holding", "MINOR", 30), ("TRIP", "Tripping", "MINOR", 60),
    ("ILBC", "Illegal body check", "MINOR", 60), ("CROS", "Cross check", "MINOR", 60),
    ("UNSC", "Unsportsmanlike conduct", "MAJOR", 180), ("OFFS", "Offsides", "MINOR", 30),
    ("ILST", "Illegal stick", "MAJOR", 180), ("FGHT", "Fighting", "MATCH", 300),
]

skaters = [[p for i, p in enumerate(team) if i not in (0, 24)] for team in teams]
scores, pens, plays, gchanges = [], [], {p: [] for p in range(1, PERIODS + 1)}, []
running = [0, 0]
score_by_period = [[0] * 9, [0] * 9]
season_goals = {}
first_goal_done = False
pen_cycle = 0


def clock_of(p, secs):
    length = 4 * 60 if p == 5 else MINUTES * 60
    left = length - secs
    return "%02d:%02d" % (left // 60, left % 60)


for (p, secs, kind, t) in events:
    clk = clock_of(p, secs)
    team = teams[t]
    vh = "VH"[t]
    tname = team_info[t]["id"]
    if kind == "goal":
        scorer = rnd.choice(skaters[t])
        pool = [x for x in skaters[t] if x is not scorer]
        nassist = rnd.choice([0, 1, 1, 2])
        assists = rnd.sample(pool, nassist)
        running[t] += 1
        score_by_period[t][p] += 1
        scorer.g += 1
        scorer.sh += 1
        scorer.sog += 1
        for a in assists:
            a.a += 1
        if not assists:
            scorer.ua += 1
        if not first_goal_done:
            scorer.fg += 1
            first_goal_done = True
        gtype = "EV"
        if len(scores) % 7 == 3:
            gtype = "PP"
            scorer.pp += 1
        elif len(scores) % 11 == 5:
            gtype = "SH"
            scorer.shg += 1
        if p == 5:
            scorer.ot += 1
            scorer.gw += 1
        season_goals[scorer.name] = season_goals.get(scorer.name, rnd.randrange(3, 15)) + 1
        sa1 = rnd.randrange(1, 12) if assists else 0
        sa2 = rnd.randrange(1, 9) if len(assists) > 1 else 0
        scores.append(dict(vh=vh, prd=p, time=clk, name=scorer.name,
                           assist1=assists[0].name if assists else "",
                           assist2=assists[1].name if len(assists) > 1 else "",
                           type=gtype, seasong=season_goals[scorer.name],
                           seasona1=sa1, seasona2=sa2))
        atext = ""
        if assists:
            atext = ", assist by " + " and ".join(a.name for a in assists)
        text = "GOAL by %s %s%s, goal number %d for the season. %s %d, %s %d" % (
            tname, scorer.name, atext, season_goals[scorer.name],
            team_info[0]["id"], running[0], team_info[1]["id"], running[1])
        if len(scores) % 2:
            plays[p].append(dict(clock=clk, action="GOAL", vh=vh, text=text))
        else:
            plays[p].append(dict(clock=clk, action="SHOT", vh=vh, text="*" + text))
    elif kind == "shot":
        shooter = rnd.choice(skaters[t])
        shooter.sh += 1
        r = rnd.random()
        if r < 0.55:
            shooter.sog += 1
            goalie = teams[1 - t][0]
            text = "Shot by %s %s, SAVE %s." % (tname, shooter.name, goalie.name)
        elif r < 0.8:
            text = "Shot by %s %s, WIDE." % (tname, shooter.name)
        else:
            text = "Shot by %s %s, BLOCKED." % (tname, shooter.name)
        plays[p].append(dict(clock=clk, action="SHOT", vh=vh, text=text))
    elif kind == "penalty":
        pl = rnd.choice(skaters[t])
        ab, desc, ptype, length = PENALTIES[pen_cycle % len(PENALTIES)]
        pen_cycle += 1
        pl.pen += 1
        pl.psec += length
        if ptype == "MINOR":
            pl.minor += 1
        elif ptype == "MAJOR":
            pl.major += 1
        else:
            pl.match += 1
        pens.append(dict(vh=vh, prd=p, time=clk, name=pl.name, type=ptype,
                         abbrev=ab, desc=desc, seconds=length,
                         pp="Y" if pen_cycle % 3 == 0 else "N"))
        mins = length // 60
        secs_ = length % 60
        plen = "%d:%02d" % (mins, secs_)
        plays[p].append(dict(clock=clk, action="PENALTY", vh=vh,
                             text="Penalty on %s %s (%s, %s)." % (tname, pl.name, desc.lower(), plen)))
    elif kind == "turnover":
        pl = rnd.choice(skaters[t])
        pl.to += 1
        plays[p].append(dict(clock=clk, action="TURNOVER", vh=vh,
                             text="Turnover by %s %s." % (tname, pl.name)))
    elif kind == "groundball":
        pl = rnd.choice(skaters[t])
        pl.gb += 1
        plays[p].append(dict(clock=clk, action="GB", vh=vh,
                             text="Ground ball pickup by %s %s." % (tname, pl.name)))

# Face-offs at the start of each period and after each goal.
fo_men = [[skaters[0][2], skaters[0][5]], [skaters[1][3], skaters[1][7]]]
for p in range(1, PERIODS + 1):
    w = rnd.randrange(2)
    man = fo_men[w][0]
    loser = fo_men[1 - w][0]
    man.fw += 1
    loser.fl += 1
    plays[p].insert(0, dict(clock=clock_of(p, 0), action="FACEOFF", vh="VH"[w],
                            text="Faceoff %s vs %s won by %s." % (fo_men[0][0].name, fo_men[1][0].name,
                                                                  team_info[w]["id"])))
for s in scores:
    w = rnd.randrange(2)
    fo_men[w][1].fw += 1
    fo_men[1 - w][1].fl += 1
# Draw controls and extra ground balls spread over the skaters.
for t in range(2):
    for pl in skaters[t]:
        pl.gb += rnd.randrange(0, 3)
        pl.dc += rnd.randrange(0, 2)

# Comments and messages.
plays[1].insert(0, dict(comment=True, text="Weather: clear and cold, 4 degrees C; wind from the northwest."))
plays[1].insert(1, dict(clock="15:00", action="MSG", vh="H", text="Start of 1st period."))
plays[2].insert(0, dict(comment=True, text="Harrowgate change goalie: no change."))
plays[3].append(dict(comment=True, text="Timeout Fenwick Falcons."))
plays[4].append(dict(comment=True, text="Official's review: goal stands."))
plays[5].insert(0, dict(comment=True, text="Sudden-victory overtime & four minutes on the clock."))
plays[5].append(dict(clock="00:48", action="MSG", vh="H", text="End of game. Fenwick Falcons win 10-9 in overtime."))

# ---- goalies ------------------------------------------------------------
# Visitor: #1 plays periods 1 to 3, #31 the 4th period and overtime.
# Home: #2 the whole game.
total_secs = 4 * MINUTES * 60 + (3 * 60 + 12)
vis_g1 = teams[0][0]
vis_g2 = teams[0][24]
home_g = teams[1][0]
vis_g1.goalie = dict(minutes="45:00", secs=45 * 60, ga=sum(goals_by_period[1][:3]),
                     savebyprd=[shots_by_period[1][i] - goals_by_period[1][i] - 3 for i in range(3)])
vis_g2.goalie = dict(minutes="18:12", secs=18 * 60 + 12, ga=goals_by_period[1][3] + 1,
                     savebyprd=[0, 0, 0, shots_by_period[1][3] - goals_by_period[1][3] - 4, 1])
home_g.goalie = dict(minutes="63:12", secs=total_secs, ga=sum(goals_by_period[0]),
                     savebyprd=[shots_by_period[0][i] - goals_by_period[0][i] - 2 for i in range(5)])
for g in (vis_g1, vis_g2, home_g):
    g.goalie["saves"] = sum(g.goalie["savebyprd"])
home_g.goalie["win"] = True
vis_g2.goalie["loss"] = True
gchanges = [
    dict(vh="V", prd=1, time="15:00", uni="1", name=vis_g1.name),
    dict(vh="H", prd=1, time="15:00", uni="2", name=home_g.name),
    dict(vh="V", prd=4, time="15:00", uni="31", name=vis_g2.name),
]

# ---- writing the game file ---------------------------------------------
final = [sum(goals_by_period[0]), sum(goals_by_period[1])]
assert final == running, (final, running)


def stat_elements(pl, indent):
    out = []
    out.append('%s<shots g="%d" a="%d" pts="%d" sh="%d" sog="%d"/>' % (
        indent, pl.g, pl.a, pl.g + pl.a, pl.sh, pl.sog))
    if pl.gw or pl.pp or pl.shg or pl.ua or pl.fg or pl.ot:
        out.append('%s<goaltype gw="%d" pp="%d" sh="%d" ua="%d" fg="%d" ot="%d"/>' % (
            indent, pl.gw, pl.pp, pl.shg, pl.ua, pl.fg, pl.ot))
    if pl.pen:
        out.append('%s<penalty count="%d" seconds="%d" minor="%d" major="%d" match="%d"/>' % (
            indent, pl.pen, pl.psec, pl.minor, pl.major, pl.match))
    out.append('%s<misc gb="%d" turnover="%d" facewon="%d" facelost="%d" dc="%d"/>' % (
        indent, pl.gb, pl.to, pl.fw, pl.fl, pl.dc))
    if pl.goalie:
        g = pl.goalie
        extra = ""
        if g.get("win"):
            extra += ' win="1"'
        if g.get("loss"):
            extra += ' loss="1"'
        out.append('%s<goalie gp="1" gs="1" minutes="%s" ga="%d" saves="%d" savebyprd="%s"%s/>' % (
            indent, g["minutes"], g["ga"], g["saves"], ",".join(str(x) for x in g["savebyprd"]), extra))
    return out


def team_totals(t):
    tot = Player("Totals", "", t)
    for pl in teams[t]:
        for f in ("g", "a", "sh", "sog", "gb", "to", "fw", "fl", "dc", "pen", "psec",
                  "minor", "major", "match", "gw", "pp", "shg", "ua", "fg", "ot"):
            setattr(tot, f, getattr(tot, f) + getattr(pl, f))
    gl = [pl.goalie for pl in teams[t] if pl.goalie]
    secs = sum(g["secs"] for g in gl)
    tot.goalie = dict(minutes="%d:%02d" % (secs // 60, secs % 60), ga=sum(g["ga"] for g in gl),
                      saves=sum(g["saves"] for g in gl),
                      savebyprd=[sum(g["savebyprd"][i] if i < len(g["savebyprd"]) else 0 for g in gl)
                                 for i in range(5)])
    if t == 1:
        tot.goalie["win"] = True
    else:
        tot.goalie["loss"] = True
    return tot


lines = ['<?xml version="1.0" encoding="ISO-8859-1"?>',
         '<lcgame source="Quillmark Scorer" version="4.2" generated="12/05/2026">',
         ' <venue gameid="HARR-FENW-1205" visid="HARR" homeid="FENW" visname="Harrowgate Hawks"'
         ' homename="Fenwick Falcons" date="12/05/2026" location="Fenwick Commons Field"'
         ' start="7:00 PM" end="9:12 PM" attend="1284" leaguegame="Y" neutralgame="N"'
         ' nitegame="Y" schednote="Rescheduled from 11/28">',
         '  <officials>',
         '   <official name="Morwenna Tresize"/>',
         '   <official name="Declan Ashby"/>',
         '   <official name="Ruth Kellow"/>',
         '  </officials>',
         '  <rules prds="4" minutes="15" minutesot="4" minminor="1" minmajor="3" minmatch="5"/>',
         '  <notes>',
         '   <note text="Fenwick Falcons clinch the top seed in the Western division."/>',
         "   <note text=\"Harrowgate's Ellis Rudd plays his 50th career game.\"/>",
         '   <note text="Attendance is a Fenwick Commons record for December."/>',
         '  </notes>',
         ' </venue>',
         ' <status complete="Y" period="5" clock="00:48"/>',
         ]
stars = [("H", "17"), ("V", "5"), ("H", "2")]
for vh, uni in stars:
    lines.append(' <star vh="%s" uni="%s"/>' % (vh, uni))

for t in range(2):
    info = team_info[t]
    lines.append(' <team vh="%s" code="%d" id="%s" name="%s" record="%s" conf="Western">' % (
        info["vh"], 100 + t, info["id"], esc(info["name"]), info["record"]))
    gl = goals_by_period[t]
    sl = shots_by_period[t]
    lines.append('  <linescore periods="%d" line="%s" score="%d" shotline="%s" shots="%d"/>' % (
        PERIODS, ",".join(str(x) for x in gl), sum(gl), ",".join(str(x) for x in sl), sum(sl)))
    opp = 1 - t
    opp_saves = [sl[i] - gl[i] - (2 if t == 0 else 3) for i in range(PERIODS)]
    for p in range(PERIODS):
        pens_p = [x for x in pens if x["vh"] == info["vh"] and x["prd"] == p + 1]
        lines.append('  <lineprd prd="%d" score="%d" shots="%d" saves="%d" ppg="%d" ppatt="%d"'
                     ' fowon="%d" pen="%d" psec="%d" gb="%d" dc="%d" clearm="%d" cleara="%d"'
                     ' turnover="%d" fpa="%d"/>' % (
                         p + 1, gl[p], sl[p], max(0, 10 - gl[p] - p), 1 if p in (0, 2) else 0,
                         2 if p < 4 else 1, rnd.randrange(1, 5), len(pens_p),
                         sum(x["seconds"] for x in pens_p), rnd.randrange(6, 14),
                         rnd.randrange(1, 4), rnd.randrange(3, 7), rnd.randrange(7, 9),
                         rnd.randrange(2, 6), 1 if p == 1 else 0))
    lines.append('  <powerplay ppg="%d" ppopp="%d"/>' % (2, 9))
    lines.append('  <totals>')
    lines += stat_elements(team_totals(t), "   ")
    lines.append('  </totals>')
    for pl in teams[t]:
        lines.append('  <player uni="%s" code="%s" name="%s" gp="1">' % (pl.uni, pl.uni, esc(pl.name)))
        lines += stat_elements(pl, "   ")
        lines.append('  </player>')
    lines.append(' </team>')

lines.append(' <goaliechanges>')
for gc in gchanges:
    lines.append('  <goaliechange vh="%s" prd="%d" time="%s" name="%s" uni="%s"/>' % (
        gc["vh"], gc["prd"], gc["time"], esc(gc["name"]), gc["uni"]))
lines.append(' </goaliechanges>')

lines.append(' <scores>')
for s in scores:
    extra = ""
    if s["assist1"]:
        extra += ' assist1="%s"' % esc(s["assist1"])
    if s["assist2"]:
        extra += ' assist2="%s"' % esc(s["assist2"])
    lines.append('  <score vh="%s" prd="%d" time="%s" name="%s"%s type="%s" seasong="%d" seasona1="%d" seasona2="%d"/>' % (
        s["vh"], s["prd"], s["time"], esc(s["name"]), extra, s["type"], s["seasong"],
        s["seasona1"], s["seasona2"]))
lines.append(' </scores>')
lines.append(' <penalties>')
for x in pens:
    lines.append('  <pen vh="%s" prd="%d" time="%s" name="%s" type="%s" abbrev="%s" desc="%s" seconds="%d" pp="%s"/>' % (
        x["vh"], x["prd"], x["time"], esc(x["name"]), x["type"], x["abbrev"], esc(x["desc"]),
        x["seconds"], x["pp"]))
lines.append(' </penalties>')

lines.append(' <plays format="tokens">')
for p in range(1, PERIODS + 1):
    lines.append('  <period number="%d" clock="%s">' % (p, "04:00" if p == 5 else "15:00"))
    for pl in plays[p]:
        if pl.get("comment"):
            lines.append('   <comment text="%s"/>' % esc(pl["text"]))
        else:
            lines.append('   <play vh="%s" clock="%s" action="%s" text="%s"/>' % (
                pl["vh"], pl["clock"], pl["action"], esc(pl["text"])))
    lines.append('  </period>')
lines.append(' </plays>')
lines.append(' <show sog="1" turnovers="1" faceoffs="1" penalties="1" clears="1" todetails="0"'
             ' fouls="0" dcs="1" fpas="0" nll="0" reversemin="0"/>')
lines.append('</lcgame>')

with open(os.path.join(OUT, "lcgame.xml"), "w", encoding="latin-1", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")

# ---- season files ---------------------------------------------------------
EXTRA = [["Corran Wheal", "Piers Landry"], ["Oakes, Lyle", "Tegan Marlow"]]


def season_file(t):
    out = ['<?xml version="1.0" encoding="ISO-8859-1"?>', '<lcseas team="%s">' % team_info[t]["id"]]
    names = [pl.name for pl in teams[t]] + EXTRA[t]
    for i, name in enumerate(names):
        written = name
        if i % 4 == 1 and "," not in name:   # some written last name first
            first, last = name.split(" ", 1)
            written = "%s, %s" % (last, first)
        gp = rnd.randrange(6, 11)
        g = rnd.randrange(0, 20)
        a = rnd.randrange(0, 15)
        sh = g + rnd.randrange(5, 30)
        out.append(' <player name="%s" gp="%d">' % (esc(written), gp))
        out.append('  <shots g="%d" a="%d" pts="%d" sh="%d" sog="%d"></shots>' % (g, a, g + a, sh, g + sh // 2))
        out.append('  <goaltype gw="%d" pp="%d" sh="0" ua="%d"></goaltype>' % (rnd.randrange(0, 3), rnd.randrange(0, 4), rnd.randrange(0, 3)))
        pn = rnd.randrange(0, 6)
        out.append('  <penalties number="%d" minutes="%d:%02d" minor="%d" major="0" fouls="%d"></penalties>' % (
            pn, pn, 30 if pn % 2 else 0, pn, rnd.randrange(0, 12)))
        fw = rnd.randrange(0, 40) if i in (3, 6, 7, 8) else 0
        out.append('  <misc gb="%d" to="%d" ct="%d" facewon="%d" facelost="%d" dc="%d"></misc>' % (
            rnd.randrange(3, 40), rnd.randrange(0, 15), rnd.randrange(0, 10), fw, fw // 2, rnd.randrange(0, 8)))
        if i in (0, 24):
            ga = rnd.randrange(40, 90)
            out.append('  <goalie gp="%d" gs="%d" minutes="%d:%02d" ga="%d" saves="%d" savebyprd="%s" %s></goalie>' % (
                gp, gp, gp * 55, rnd.randrange(0, 60), ga, ga + 60,
                ",".join(str(rnd.randrange(15, 30)) for _ in range(4)),
                'win="%d" loss="%d"' % (gp - 2, 2)))
        out.append(' </player>')
    out.append(' <totals>')
    out.append('  <shots g="150" a="110" sh="480" sog="300"></shots>')
    out.append(' </totals>')
    out.append('</lcseas>')
    name = "vseas.xml" if t == 0 else "hseas.xml"
    with open(os.path.join(OUT, name), "w", encoding="latin-1", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


def career_file(t):
    out = ['<?xml version="1.0" encoding="ISO-8859-1"?>', '<lccareer team="%s">' % team_info[t]["id"]]
    for i, pl in enumerate(teams[t]):
        out.append(' <player name="%s" school_year="SR">' % esc(pl.name))
        years = 1 + i % 4
        tot = dict(g=0, a=0, sh=0, gb=0, gp=0, gs=0)
        for y in range(years):
            gp = rnd.randrange(10, 17)
            gs = gp - rnd.randrange(0, 4)
            g = rnd.randrange(0, 30)
            a = rnd.randrange(0, 20)
            sh = g + rnd.randrange(10, 40)
            gb = rnd.randrange(5, 50)
            for k, v in (("g", g), ("a", a), ("sh", sh), ("gb", gb), ("gp", gp), ("gs", gs)):
                tot[k] += v
            out.append('  <stats year="%d" gp="%d" gs="%d"></stats>' % (2026 - years + y, gp, gs))
            out.append('  <shots g="%d" a="%d" sh="%d"></shots>' % (g, a, sh))
            out.append('  <misc gb="%d"></misc>' % gb)
        if i % 6 != 5:    # a few players have no career totals row
            out.append('  <stats year="TOTAL" gp="%d" gs="%d"></stats>' % (tot["gp"], tot["gs"]))
            out.append('  <shots g="%d" a="%d" sh="%d"></shots>' % (tot["g"], tot["a"], tot["sh"]))
            out.append('  <cautions number="%d" minutes="%d:00" minor="%d"></cautions>' % (years, years, years))
            out.append('  <misc gb="%d" to="%d" ct="%d"></misc>' % (tot["gb"], years * 4, years * 3))
            if i in (0, 24):
                out.append('  <goalie minutes="%d:00" ga="%d" saves="%d" win="%d" loss="%d"></goalie>' % (
                    tot["gp"] * 50, tot["gp"] * 8, tot["gp"] * 12, tot["gp"] // 2, tot["gp"] // 3))
        out.append(' </player>')
    out.append('</lccareer>')
    name = "vcar.xml" if t == 0 else "hcar.xml"
    with open(os.path.join(OUT, name), "w", encoding="latin-1", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


for t in range(2):
    season_file(t)
    career_file(t)
print("plays", sum(len(v) for v in plays.values()), "scores", len(scores), "pens", len(pens))
