// Does the viewer keep up with a scorer who rewrites a large game file every
// few seconds? Each figure is timed beside a reference that does the least
// anyone could do for the same result, measured in the same run, and is
// judged by the ratio of the two, so a busy machine slows both alike:
//
//   parse          our event parser over the game text, reading every
//                  attribute's name and value, against pugixml's default
//                  parse of the same bytes followed by reading every
//                  attribute of the tree (expat beside them, for
//                  information)
//   load           LoadGameFile (read, work copy, parse, fill the record),
//                  against the floor: reading the file into a buffer of its
//                  length and our parser reading every attribute of it
//   reload to paint
//                  a rewrite of the game that changes the visitor's score
//                  and two plays, from LoadGameFile to the end of the
//                  viewer's repaint, against the same floor: UpdateDisplay,
//                  then the paint the refresh asked for (the update requests
//                  it posted, delivered at once, as the event loop would
//                  deliver them next), which paints the regions that changed
//                  and nothing else. Before timing, the bench checks that
//                  this paint reaches every visible row and label whose text
//                  the rewrite changes
//   idle tick      a timer tick when the file has not changed (and no alive
//                  file is due), against one std::filesystem::last_write_time
//                  of the file
//
//   back to the sample
//                  the sample game (data/samples/lcgame.xml) loaded, shown
//                  and painted after a huge game, the sample with its first
//                  period's plays repeated to 30 MB, against loading,
//                  showing and painting that huge game after the sample: the
//                  huge game's rows must go in about the time they came
//
// For information only: UpdateDisplay of the loaded game against clearing
// the viewer's lists and putting the very lines that UpdateDisplay left in
// them back in directly; the scaling table, reload to paint per MB of game
// file at 1, 2, 4 and 8 times the plays; and back to the sample after the
// sample repeated to 2, 4, 8 and 16 MB, per MB of the game left, which stays
// about the same when going back costs what the rows that go cost.
//
// Each benchmark runs many short repetitions, interleaved at random with the
// others; a figure is the fastest repetition's time per iteration (the one
// the machine disturbed least). The table at the end gives each figure,
// its reference, the ratio, the target and PASS or MISS; the exit status is
// 1 when a target is missed.
//
//     fenwold_bench [game.xml] [Google Benchmark flags]
//     fenwold_bench --memory
//
// --memory measures no time: it views the sample, the huge game and the
// sample again in the viewer, as the user would one after the other, and
// prints the resident memory (VmRSS), the heap's own figures and the list
// pool's bytes after each view.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/largegame.h"
#include "game/fmloadg.h"
#include "game/itempool.h"
#include "game/runpaths.h"
#include "game/textfile.h"
#include "platform/application.h"
#include "platform/xmlparser.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

namespace {

std::string gamePath;  // the large game, copied into the start folder
std::string gameText;  // its text as the loader hands it to the parser
std::string rewritePath;  // the same game with the visitor's score and two plays changed

// What every reader below does with an attribute: looks at the first byte
// of its name and of its value, so that none can skip finding them.
struct Touched {
    uint64_t sum = 0;
    void Add(const char* name, const char* value) { sum += uint8_t(name[0]) + uint8_t(value[0]); }
};

// ---- parsers, each reading every attribute

// Our parser with handlers that read every attribute, as the loaders do.
struct OurReader {
    TickXMLp parser;
    Touched touched;
    std::string scratch;
    OurReader()
    {
        auto read = [this](TickXMLp& p, const std::string&) {
            for (int i = 1; i <= p.GetAttrCount(); ++i) {
                const std::string_view name = p.GetAttrNameView(i), value = p.GetAttrValueView(i, scratch);
                touched.sum += uint8_t(name[0]) + (value.empty() ? 0u : uint8_t(value[0]));
            }
        };
        parser.OnBeginElement = read;
        parser.OnEmptyElement = read;
        parser.OnEndElement = [](TickXMLp&, const std::string&) {};
    }
};

void BM_Parser(benchmark::State& state)
{
    OurReader reader;
    for (auto _ : state) reader.parser.SetInputText(gameText);
    benchmark::DoNotOptimize(reader.touched.sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gameText.size()));
}

// pugixml's default parse (it copies the buffer and converts the declared
// ISO-8859-1 to UTF-8), then every element's attributes in document order.
bool PugiParse(pugi::xml_document& doc, Touched& touched)
{
    if (!doc.load_buffer(gameText.data(), gameText.size())) return false;
    pugi::xml_node n = doc.first_child();
    while (n) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) touched.Add(a.name(), a.value());
        if (pugi::xml_node child = n.first_child()) {
            n = child;
            continue;
        }
        while (n && !n.next_sibling()) n = n.parent();
        if (n) n = n.next_sibling();
    }
    return true;
}

void BM_PugiParse(benchmark::State& state)
{
    pugi::xml_document doc;
    Touched touched;
    for (auto _ : state)
        if (!PugiParse(doc, touched)) state.SkipWithError("pugixml rejects the game");
    benchmark::DoNotOptimize(touched.sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gameText.size()));
}

void XMLCALL ExpatStart(void* data, const XML_Char*, const XML_Char** atts)
{
    for (; atts[0]; atts += 2) static_cast<Touched*>(data)->Add(atts[0], atts[1]);
}
void XMLCALL ExpatEnd(void*, const XML_Char*) {}

bool ExpatParse(Touched& touched)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &touched);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    const bool ok = XML_Parse(parser, gameText.data(), int(gameText.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

void BM_ExpatParse(benchmark::State& state)
{
    Touched touched;
    for (auto _ : state)
        if (!ExpatParse(touched)) state.SkipWithError("expat rejects the game");
    benchmark::DoNotOptimize(touched.sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gameText.size()));
}

// ---- the loader against the floor

// The file into a buffer of its length, in one read.
bool ReadWhole(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        ok = ::read(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    ::close(fd);
    return ok;
}

void BM_Floor(benchmark::State& state)
{
    OurReader reader;
    std::string bytes;
    for (auto _ : state) {
        if (!ReadWhole(gamePath, bytes)) state.SkipWithError("the game cannot be read");
        reader.parser.SetInputText(bytes);
    }
    benchmark::DoNotOptimize(reader.touched.sum);
}

void BM_LoadGameFile(benchmark::State& state)
{
    for (auto _ : state)
        if (!formLoadGame->LoadGameFile(gamePath)) state.SkipWithError("the game did not load");
}

// What the user waits for after a refresh: the viewer's own paint of the
// regions it marked. Widgets post their update requests to the window; the
// event loop would deliver them next, and this delivers them now.
void PaintWhatChanged()
{
    // A list lays its rows out again, and repaints them, from a timer that a
    // changed row starts and that is due at once; the paints it and the
    // refresh ask for are delivered after it. File notices are left for
    // later: the launcher's open dialog, made hidden at start, watches the
    // start folder, where the work copy was replaced; that is not the
    // viewer's paint.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// The three steps of a reload to paint of the large game, each the fastest
// seen, for the table's breakdown.
struct Steps {
    double load = 1e18, display = 1e18, paint = 1e18;
} reloadSteps;

// Loads the two versions in turn, so that every load changes what is shown,
// and paints the result.
void ReloadToPaint(benchmark::State& state, const std::string& one, const std::string& other, Steps* steps)
{
    using Clock = std::chrono::steady_clock;
    auto ns = [](Clock::time_point a, Clock::time_point b) { return double((b - a).count()); };
    // The first version goes on screen before the clock starts: a repetition
    // that begins where the last one ended, with the other version shown,
    // would time a load that changes nothing and a paint of nothing.
    if (!formLoadGame->LoadGameFile(one)) state.SkipWithError("the game did not load");
    formViewer->UpdateDisplay();
    PaintWhatChanged();
    bool flip = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!formLoadGame->LoadGameFile((flip = !flip) ? other : one)) state.SkipWithError("the game did not load");
        const auto t1 = Clock::now();
        formViewer->UpdateDisplay();
        const auto t2 = Clock::now();
        PaintWhatChanged();
        if (steps) {
            const auto t3 = Clock::now();
            steps->load = std::min(steps->load, ns(t0, t1));
            steps->display = std::min(steps->display, ns(t1, t2));
            steps->paint = std::min(steps->paint, ns(t2, t3));
        }
    }
}

void BM_ReloadToPaint(benchmark::State& state) { ReloadToPaint(state, gamePath, rewritePath, &reloadSteps); }

// ---- back to a small game after a huge one

std::string samplePath;  // data/samples/lcgame.xml, copied into the start folder
std::string hugePath;  // the sample with its first period's plays repeated to 30 MB
std::map<int, std::string> repeatedSamples;  // megabytes: the sample repeated to them

// The sample with the plays of its first period, the page the viewer opens
// on, repeated until the file holds at least `bytes`: a valid game of any
// size. Written piece by piece, so that no buffer of its size passes
// through the heap the memory figures watch.
void WriteRepeatedSample(const std::string& sample, size_t bytes, const std::string& path)
{
    const size_t period = sample.find("<period number=\"1\"");
    const size_t from = period == std::string::npos ? period : sample.find('\n', period);
    const size_t to = from == std::string::npos ? from : sample.find("  </period>", from);
    if (to == std::string::npos) {
        std::fprintf(stderr, "the sample game has no first period to repeat\n");
        std::exit(1);
    }
    const std::string_view head(sample.data(), from + 1), plays(sample.data() + from + 1, to - from - 1),
        tail(sample.data() + to, sample.size() - to);
    std::ofstream out(path, std::ios::binary);
    out << head;
    size_t written = head.size() + tail.size();
    do {
        out << plays;
        written += plays.size();
    } while (written < bytes);
    out << tail;
}

// What viewing a game does, to the end of its paint.
void ShowAndPaint(const std::string& path, benchmark::State& state)
{
    if (!formLoadGame->LoadGameFile(path)) state.SkipWithError("the game did not load");
    formViewer->UpdateDisplay();
    PaintWhatChanged();
}

// The sample, shown after the game at `after`: only the sample is timed.
void BackToSample(benchmark::State& state, const std::string& after)
{
    for (auto _ : state) {
        state.PauseTiming();
        ShowAndPaint(after, state);
        state.ResumeTiming();
        ShowAndPaint(samplePath, state);
    }
}

void BM_BackToSample(benchmark::State& state) { BackToSample(state, hugePath); }

void BM_ShowHugeGame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ShowAndPaint(samplePath, state);
        state.ResumeTiming();
        ShowAndPaint(hugePath, state);
    }
}

// ---- the display refresh against filling the same widgets directly

// What the viewer shows: its caption, every label's text and place, every
// list's lines and how far it is scrolled.
struct ShownLabel {
    QLabel* label;
    QString text;
    QRect place;
    bool operator==(const ShownLabel&) const = default;
};
struct ShownList {
    QListWidget* list;
    QStringList lines;
    int scrolled;
    bool operator==(const ShownList&) const = default;
};
struct Screen {
    QString title;
    std::vector<ShownLabel> labels;
    std::vector<ShownList> lists;
    bool operator==(const Screen&) const = default;
};

Screen Capture()
{
    Screen s;
    s.title = formViewer->windowTitle();
    for (QLabel* label : formViewer->findChildren<QLabel*>())
        s.labels.push_back({label, label->text(), label->geometry()});
    for (QListWidget* list : formViewer->findChildren<QListWidget*>()) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        s.lists.push_back({list, lines, list->verticalScrollBar()->value()});
    }
    return s;
}

Screen shown;  // the screen after one UpdateDisplay of the large game

// The least that gives the same screen: the lines go in one by one, as a
// list takes them, and a list that shows its end is laid out to be scrolled
// there.
void Refill(const Screen& s)
{
    formViewer->setWindowTitle(s.title);
    for (const ShownLabel& shown : s.labels) {
        shown.label->setText(shown.text);
        shown.label->setGeometry(shown.place);
    }
    for (const ShownList& shown : s.lists) {
        shown.list->clear();
        for (const QString& line : shown.lines) shown.list->addItem(line);
        if (shown.scrolled != 0) {
            shown.list->doItemsLayout();
            shown.list->verticalScrollBar()->setValue(shown.scrolled);
        }
    }
}

void ShowLargeGame();

// Records the regions painted in the viewer's lists and labels, to check
// that the paint the reload times is the one the user sees.
class PaintRecorder : public QObject {
public:
    std::map<QWidget*, QRegion> painted;
    int events = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted[static_cast<QWidget*>(watched)] += static_cast<QPaintEvent*>(event)->region();
            ++events;
        }
        return false;
    }
};

// Loads the rewrite over the large game and refreshes as the reload does,
// then checks that every visible row and label whose text changed was
// painted. Puts the large game back. Returns false (and says why) when one
// was not, or when nothing visible changed, which would check nothing.
bool ChangedRowsArePainted()
{
    formLoadGame->LoadGameFile(gamePath);
    formViewer->UpdateDisplay();
    QCoreApplication::processEvents();
    PaintWhatChanged();
    const Screen before = Capture();
    PaintRecorder recorder;
    std::vector<QWidget*> watched;
    for (QListWidget* list : formViewer->findChildren<QListWidget*>()) watched.push_back(list->viewport());
    for (QLabel* label : formViewer->findChildren<QLabel*>()) watched.push_back(label);
    for (QWidget* w : watched) w->installEventFilter(&recorder);

    formLoadGame->LoadGameFile(rewritePath);
    formViewer->UpdateDisplay();
    PaintWhatChanged();
    for (QWidget* w : watched) w->removeEventFilter(&recorder);
    const Screen after = Capture();

    int changed = 0, missed = 0, unseen = 0;
    for (size_t i = 0; i < after.labels.size(); ++i) {
        QLabel* label = after.labels[i].label;
        if (after.labels[i].text == before.labels[i].text) continue;
        if (!label->isVisible()) {
            ++unseen;
            continue;
        }
        ++changed;
        if (recorder.painted[label].isEmpty()) {
            ++missed;
            std::fprintf(stderr, "label %s changed but was not painted\n", qPrintable(label->objectName()));
        }
    }
    for (size_t i = 0; i < after.lists.size(); ++i) {
        QListWidget* list = after.lists[i].list;
        const QStringList &now = after.lists[i].lines, &was = before.lists[i].lines;
        for (int row = 0; row < now.size(); ++row) {
            if (row < was.size() && now[row] == was[row]) continue;
            const QRect shown = list->visualItemRect(list->item(row)) & list->viewport()->rect();
            if (!list->isVisible() || shown.isEmpty()) {
                ++unseen;
                continue;
            }
            ++changed;
            if (!recorder.painted[list->viewport()].contains(shown)) {
                ++missed;
                std::fprintf(stderr, "row %d of %s changed but was not painted\n", row, qPrintable(list->objectName()));
            }
        }
    }
    std::printf("reload to paint: %d visible rows and labels changed, %d painted, in %d paint events; "
                "%d changed out of sight\n",
                changed, changed - missed, recorder.events, unseen);
    ShowLargeGame();
    PaintWhatChanged();
    if (changed == 0) std::fprintf(stderr, "the rewrite changes nothing visible: the paint check checks nothing\n");
    return changed > 0 && missed == 0;
}

// The benchmarks run interleaved: each of these first puts the large game
// back in the record, where a reload benchmark may have left another.
void ShowLargeGame()
{
    formLoadGame->LoadGameFile(gamePath);
    formViewer->UpdateDisplay();
}

void BM_UpdateDisplay(benchmark::State& state)
{
    ShowLargeGame();
    for (auto _ : state) formViewer->UpdateDisplay();
}

void BM_RefillWidgets(benchmark::State& state)
{
    ShowLargeGame();
    for (auto _ : state) Refill(shown);
}

// ---- the idle tick against one look at the file's time

void BM_IdleTick(benchmark::State& state)
{
    formViewer->timerMonitorTimer();  // takes the file's stamp if it was cleared
    for (auto _ : state) formViewer->timerMonitorTimer();
}

void BM_LastWriteTime(benchmark::State& state)
{
    const fs::path path = gamePath;
    for (auto _ : state) benchmark::DoNotOptimize(fs::last_write_time(path));
}

// ---- the table

// Keeps the fastest repetition of each benchmark as the console shows them.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    FastestReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double ns = run.real_accumulated_time / double(run.iterations) * 1e9;
            auto [it, added] = fastest.emplace(run.run_name.function_name, ns);
            if (!added) it->second = std::min(it->second, ns);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> fastest;
};

struct Figure {
    const char* name;
    const char* ours;
    const char* reference;
    double target;  // 0: for information only
};

const Figure kFigures[] = {
    {"parse vs pugixml", "BM_Parser", "BM_PugiParse", 1.0},
    {"parse vs expat", "BM_Parser", "BM_ExpatParse", 0},
    {"load vs floor", "BM_LoadGameFile", "BM_Floor", 2.0},
    {"reload to paint vs floor", "BM_ReloadToPaint", "BM_Floor", 4.0},
    {"idle tick vs last_write_time", "BM_IdleTick", "BM_LastWriteTime", 1.5},
    {"UpdateDisplay vs refill", "BM_UpdateDisplay", "BM_RefillWidgets", 0},
    {"back to sample vs huge game", "BM_BackToSample", "BM_ShowHugeGame", 0.5},
};

// The scaling table: reload to paint of the game with more plays.
const int kScales[] = {1, 2, 4, 8};
std::map<int, std::pair<std::string, std::string>> scaledGames;  // scale: the two versions
std::map<int, double> scaledMegabytes;

std::string ScaledName(int scale) { return "BM_ReloadToPaint_x" + std::to_string(scale); }

// The going-back table: the sample after the sample repeated to these sizes.
const int kBackFrom[] = {2, 4, 8, 16};
std::string BackName(int megabytes) { return "BM_BackToSample_" + std::to_string(megabytes) + "MB"; }

std::string Time(double ns)
{
    char buf[32];
    if (ns >= 1e6) std::snprintf(buf, sizeof buf, "%.3f ms", ns / 1e6);
    else if (ns >= 1e3) std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
    else std::snprintf(buf, sizeof buf, "%.0f ns", ns);
    return buf;
}

int PrintTable(const std::map<std::string, double>& fastest)
{
    int missed = 0;
    std::printf("\n%-30s %12s %12s %7s %7s  %s\n", "figure", "ours", "reference", "ratio", "target", "result");
    for (const Figure& f : kFigures) {
        auto ours = fastest.find(f.ours), ref = fastest.find(f.reference);
        if (ours == fastest.end() || ref == fastest.end()) {
            if (f.target > 0) ++missed;
            std::printf("%-30s %12s %12s %7s %7s  %s\n", f.name, "-", "-", "-", "-",
                        f.target > 0 ? "MISS (not run)" : "(not run)");
            continue;
        }
        const double ratio = ours->second / ref->second;
        if (f.target > 0) {
            const bool pass = ratio <= f.target;
            if (!pass) ++missed;
            std::printf("%-30s %12s %12s %6.2fx %6.1fx  %s\n", f.name, Time(ours->second).c_str(),
                        Time(ref->second).c_str(), ratio, f.target, pass ? "PASS" : "MISS");
        } else {
            std::printf("%-30s %12s %12s %6.2fx %7s  %s\n", f.name, Time(ours->second).c_str(),
                        Time(ref->second).c_str(), ratio, "-", "information");
        }
    }
    if (reloadSteps.load < 1e18)
        std::printf("%-30s load %s, UpdateDisplay %s, paint of what changed %s (each step's fastest)\n", "  reload to paint, steps",
                    Time(reloadSteps.load).c_str(), Time(reloadSteps.display).c_str(), Time(reloadSteps.paint).c_str());
    std::printf("\n%-30s %10s %14s %12s\n", "reload to paint, plays", "file", "reload to paint", "per MB");
    for (int scale : kScales) {
        auto ours = fastest.find(ScaledName(scale));
        if (ours == fastest.end()) continue;
        std::printf("%-30s %7.2f MB %14s %12s\n", (std::to_string(scale) + "x").c_str(), scaledMegabytes[scale],
                    Time(ours->second).c_str(), Time(ours->second / scaledMegabytes[scale]).c_str());
    }
    std::printf("\n%-30s %10s %14s %12s\n", "back to the sample, after", "file", "back", "per MB");
    for (int megabytes : kBackFrom) {
        auto ours = fastest.find(BackName(megabytes));
        if (ours == fastest.end()) continue;
        std::printf("%-30s %7d MB %14s %12s\n", "the sample repeated", megabytes, Time(ours->second).c_str(),
                    Time(ours->second / megabytes).c_str());
    }
    std::fflush(stdout);
    return missed;
}

// The rewrite the scorer makes between two saves: the visitor scores in the
// last period (the line score and that period's score go up by one; the
// scoreboard shows the sum of the periods), and the scorer mends the texts
// of the last shot and the last turnover of the first period, which stand
// at the end of that period's play list, in the rows it shows. Nothing else
// changes.
std::string Rewrite(std::string text)
{
    const size_t secondPeriod = text.find("<period ", text.find("<period ") + 1);
    auto replaceLast = [&text, secondPeriod](const std::string& from, const std::string& to) {
        const size_t at = secondPeriod == std::string::npos ? secondPeriod : text.rfind(from, secondPeriod);
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        return true;
    };
    auto bumpScore = [&text](size_t tag) {
        const size_t score = tag == std::string::npos ? tag : text.find(" score=\"", tag);
        if (score == std::string::npos || score > text.find('>', tag)) return false;
        const size_t digits = score + 8, end = text.find('"', digits);
        text.replace(digits, end - digits, std::to_string(std::atoi(text.c_str() + digits) + 1));
        return true;
    };
    // The visitor's line score comes first, its periods after it.
    const size_t line = text.find("<linescore "), home = text.find("<linescore ", line + 1);
    const size_t lastPeriod = home == std::string::npos ? home : text.rfind("<lineprd ", home);
    const bool ok = line != std::string::npos && lastPeriod != std::string::npos && lastPeriod > line &&
        replaceLast("text=\"Shot by ", "text=\"Shot from distance by ") &&
        replaceLast("text=\"Turnover by ", "text=\"Turnover forced on ") &&
        bumpScore(lastPeriod) && bumpScore(line);
    if (!ok) {
        std::fprintf(stderr, "the game has not the lines the rewrite changes\n");
        std::exit(1);
    }
    return text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- --memory: what the process holds after each view

struct Memory {
    long residentKb = 0;  // VmRSS
    size_t heapInUse = 0, heapFree = 0, heapMapped = 0;  // glibc's mallinfo2
    size_t pool = 0;  // the list pool's chunks
};

Memory MeasureMemory()
{
    Memory m;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) m.residentKb = std::atol(line.c_str() + 6);
    const struct mallinfo2 heap = mallinfo2();
    m.heapInUse = heap.uordblks;
    m.heapFree = heap.fordblks;
    m.heapMapped = heap.hblkhd;
    m.pool = KepItemPoolBytes();
    return m;
}

void PrintMemory(const char* after, const Memory& m)
{
    auto mb = [](double bytes) { return bytes / (1024.0 * 1024.0); };
    std::printf("%-28s %8.1f MB resident; heap %7.1f MB in use, %7.1f MB free, %6.1f MB mapped; pool %6.1f MB\n",
                after, mb(double(m.residentKb) * 1024.0), mb(double(m.heapInUse)), mb(double(m.heapFree)),
                mb(double(m.heapMapped)), mb(double(m.pool)));
    std::fflush(stdout);
}

// Views the game as the launcher's View does, and measures once the viewer
// has shown and painted it; then closes the viewer.
void ViewAndMeasure(const std::string& path, const char* after, Memory& m)
{
    QTimer::singleShot(0, formViewer, [&m, after] {
        auto exposed = [] { return formViewer->windowHandle() && formViewer->windowHandle()->isExposed(); };
        for (int i = 0; i < 500 && !exposed(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        PaintWhatChanged();
        m = MeasureMemory();
        PrintMemory(after, m);
        formViewer->close();
    });
    formViewer->ShowGame(QString::fromStdString(path), QString(), true);
}

int MemoryRun()
{
    CreateWindows(QStringList{"fenwold"});
    formMain->aliveFile.clear();
    formViewer->timerMonitor.stop();
    Memory alone, huge, back;
    ViewAndMeasure(samplePath, "the sample", alone);
    ViewAndMeasure(hugePath, "the huge game", huge);
    ViewAndMeasure(samplePath, "the sample again", back);
    malloc_trim(0);
    PrintMemory("then malloc_trim(0)", MeasureMemory());
    std::printf("the sample again holds %+.1f MB resident against the sample alone, %.1f MB of them the pool's\n",
                double(back.residentKb - alone.residentKb) / 1024.0,
                double(back.pool - alone.pool) / (1024.0 * 1024.0));
    DestroyWindows();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // Our own defaults; flags on the command line come after them and win.
    // Many short repetitions: the fastest of them finds the machine's quiet
    // moments, however short, for each benchmark alike.
    std::vector<std::string> defaults = {"--benchmark_repetitions=41", "--benchmark_min_time=0.03",
                                         "--benchmark_enable_random_interleaving=true"};
    std::vector<char*> args{argv[0]};
    for (std::string& d : defaults) args.push_back(d.data());
    std::string source = FENWOLD_LARGE_GAME;
    bool memory = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--memory") memory = true;
        else if (argv[i][0] != '-') source = argv[i];
        else args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    // A start folder of our own, as the program runs in its start folder.
    const fs::path startDir = fs::temp_directory_path() / ("fenwold-bench-" + std::to_string(::getpid()));
    fs::create_directories(startDir);
    const fs::path oldDir = fs::current_path();
    fs::current_path(startDir);
    samplePath = (startDir / "lcgame.xml").string();
    fs::copy_file(FENWOLD_SAMPLE_GAME, samplePath, fs::copy_options::overwrite_existing);
    const std::string sample = ReadFile(samplePath);
    hugePath = (startDir / "huge.xml").string();
    WriteRepeatedSample(sample, size_t(30) << 20, hugePath);
    if (memory) {
        const int status = MemoryRun();
        fs::current_path(oldDir);
        std::error_code ec;
        fs::remove_all(startDir, ec);
        return status;
    }
    for (int megabytes : kBackFrom) {
        repeatedSamples[megabytes] = (startDir / ("sample" + std::to_string(megabytes) + "MB.xml")).string();
        WriteRepeatedSample(sample, size_t(megabytes) << 20, repeatedSamples[megabytes]);
    }
    gamePath = (startDir / "game.xml").string();
    fs::copy_file(source, gamePath, fs::copy_options::overwrite_existing);
    gameText = ReadTextLines(gamePath);
    rewritePath = (startDir / "rewrite.xml").string();
    std::ofstream(rewritePath, std::ios::binary) << Rewrite(ReadFile(gamePath));
    std::printf("game file: %s, %zu bytes\n", source.c_str(), ReadFile(gamePath).size());
    for (int scale : kScales) {
        const std::string text = largegame::Make(1, scale);
        const std::string one = (startDir / ("x" + std::to_string(scale) + ".xml")).string();
        const std::string other = (startDir / ("x" + std::to_string(scale) + "-rewrite.xml")).string();
        std::ofstream(one, std::ios::binary) << text;
        std::ofstream(other, std::ios::binary) << Rewrite(text);
        scaledGames[scale] = {one, other};
        scaledMegabytes[scale] = double(text.size()) / (1024.0 * 1024.0);
    }

    CreateWindows(QStringList{"fenwold"});
    formMain->aliveFile.clear();  // an idle tick writes nothing
    formViewer->timerMonitor.stop();  // the benchmarks tick themselves

    int status = 0;
    Touched touched;
    pugi::xml_document doc;
    if (!ExpatParse(touched) || !PugiParse(doc, touched)) {
        std::fprintf(stderr, "expat or pugixml rejects %s\n", source.c_str());
        status = 1;
    }

    // Everything runs inside the viewer's modal loop, with the game shown.
    QTimer::singleShot(0, formViewer, [&] {
        if (status != 0 || formViewer->windowTitle() == "Game viewer") {
            std::fprintf(stderr, "the game was not shown\n");
            status = 1;
            formViewer->close();
            return;
        }
        // A window paints only once the platform has exposed it.
        auto exposed = [] { return formViewer->windowHandle() && formViewer->windowHandle()->isExposed(); };
        for (int i = 0; i < 500 && !exposed(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        if (!exposed()) {
            std::fprintf(stderr, "the viewer window was never exposed: a repaint would paint nothing\n");
            status = 1;
            formViewer->close();
            return;
        }
        // The user watches the plays of the first period, the viewer's first
        // choice, where the rewrite mends two plays.
        QTabWidget* pages = formViewer->findChild<QTabWidget*>("pageControl");
        QListWidget* plays = formViewer->findChild<QListWidget*>("lbPlays");
        for (int i = 0; pages && plays && i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(plays)) pages->setCurrentIndex(i);
        if (!plays || !plays->isVisible()) {
            std::fprintf(stderr, "the viewer's play list cannot be shown\n");
            status = 1;
            formViewer->close();
            return;
        }
        QCoreApplication::processEvents();
        shown = Capture();
        size_t lines = 0, chars = 0;
        for (const ShownList& list : shown.lists) {
            lines += size_t(list.lines.size());
            for (const QString& line : list.lines) chars += size_t(line.size());
        }
        std::printf("display: %zu lines, %zu characters in %zu lists; %zu labels\n", lines, chars,
                    shown.lists.size(), shown.labels.size());
        Refill(shown);
        formViewer->UpdateDisplay();
        if (!(shown == Capture())) {
            std::fprintf(stderr, "UpdateDisplay does not give the same screen twice\n");
            status = 1;
        }
        if (!ChangedRowsArePainted()) {
            std::fprintf(stderr, "the reload's paint misses rows or labels that changed\n");
            status = 1;
        }

        benchmark::RegisterBenchmark("BM_Parser", BM_Parser);
        benchmark::RegisterBenchmark("BM_PugiParse", BM_PugiParse);
        benchmark::RegisterBenchmark("BM_ExpatParse", BM_ExpatParse);
        benchmark::RegisterBenchmark("BM_Floor", BM_Floor);
        benchmark::RegisterBenchmark("BM_LoadGameFile", BM_LoadGameFile);
        benchmark::RegisterBenchmark("BM_ReloadToPaint", BM_ReloadToPaint);
        for (int scale : kScales)
            benchmark::RegisterBenchmark(ScaledName(scale).c_str(), [scale](benchmark::State& state) {
                ReloadToPaint(state, scaledGames[scale].first, scaledGames[scale].second, nullptr);
            });
        // A view of the huge game takes most of a second: these run one
        // view a repetition, and fewer repetitions.
        benchmark::RegisterBenchmark("BM_ShowHugeGame", BM_ShowHugeGame)->Iterations(1)->Repetitions(11);
        benchmark::RegisterBenchmark("BM_BackToSample", BM_BackToSample)->Iterations(1)->Repetitions(11);
        for (int megabytes : kBackFrom)
            benchmark::RegisterBenchmark(BackName(megabytes).c_str(), [megabytes](benchmark::State& state) {
                BackToSample(state, repeatedSamples[megabytes]);
            })->Iterations(1)->Repetitions(21);
        benchmark::RegisterBenchmark("BM_UpdateDisplay", BM_UpdateDisplay);
        benchmark::RegisterBenchmark("BM_RefillWidgets", BM_RefillWidgets);
        // A tick takes microseconds, so a moment's disturbance weighs heavily
        // in one repetition: these two take many short ones.
        benchmark::RegisterBenchmark("BM_IdleTick", BM_IdleTick)->Repetitions(31)->MinTime(0.03);
        benchmark::RegisterBenchmark("BM_LastWriteTime", BM_LastWriteTime)->Repetitions(31)->MinTime(0.03);
        FastestReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        if (status == 0 && PrintTable(reporter.fastest) != 0) status = 1;
        formViewer->close();
    });
    formMain->gameXml = QString::fromStdString(gamePath);
    formViewer->ShowGame(QString::fromStdString(gamePath), formMain->aliveFile, formMain->viewOnly);

    benchmark::Shutdown();
    DestroyWindows();
    fs::current_path(oldDir);
    std::error_code ec;
    fs::remove_all(startDir, ec);
    return status;
}
