// Does the viewer keep up with a scorer who rewrites a large game file every
// few seconds? Each figure is timed beside a reference that does the least
// anyone could do for the same result, measured in the same run, and is
// judged by the ratio of the two, so a busy machine slows both alike:
//
//   parser         our event parser over the game text, empty handlers,
//                  against expat over the same bytes with empty handlers
//   load           LoadGameFile of the game file (copy, read, parse, fill
//                  the record), against the same expat parse
//   display        UpdateDisplay of the loaded game in the real (offscreen)
//                  viewer, against clearing its lists and putting the very
//                  lines that UpdateDisplay left in them back in directly,
//                  one by one, with the labels' texts and places and the
//                  lists that show their end scrolled there
//   idle tick      a timer tick when the file has not changed (and no alive
//                  file is due), against one std::filesystem::last_write_time
//                  of the file
//
// Each benchmark runs several repetitions, interleaved at random with the
// others; a figure is the fastest repetition's time per iteration (the one
// the machine disturbed least). The table at the end gives each figure,
// its reference, the ratio, the target and PASS or MISS; the exit status is
// 1 when a target is missed.
//
//     fenwold_bench [game.xml] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <expat.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/fmloadg.h"
#include "game/runpaths.h"
#include "game/textfile.h"
#include "platform/application.h"
#include "platform/xmlparser.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

namespace {

std::string gamePath;   // the large game, copied into the start folder
std::string gameText;   // its text as the loader hands it to the parser

// ---- parser against expat

void BM_Parser(benchmark::State& state)
{
    TickXMLp parser;
    long elements = 0;
    parser.OnBeginElement = [&](TickXMLp&, const std::string&) { ++elements; };
    parser.OnEndElement = [&](TickXMLp&, const std::string&) { ++elements; };
    parser.OnEmptyElement = [&](TickXMLp&, const std::string&) { ++elements; };
    for (auto _ : state) parser.SetInputText(gameText);
    benchmark::DoNotOptimize(elements);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gameText.size()));
}

void XMLCALL ExpatStart(void* count, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(count); }
void XMLCALL ExpatEnd(void* count, const XML_Char*) { ++*static_cast<long*>(count); }

bool ExpatParse(long& elements)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    const bool ok = XML_Parse(parser, gameText.data(), int(gameText.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

void BM_ExpatParse(benchmark::State& state)
{
    long elements = 0;
    for (auto _ : state)
        if (!ExpatParse(elements)) state.SkipWithError("expat rejects the game");
    benchmark::DoNotOptimize(elements);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gameText.size()));
}

// ---- the loader

void BM_LoadGameFile(benchmark::State& state)
{
    for (auto _ : state)
        if (!formLoadGame->LoadGameFile(gamePath)) state.SkipWithError("the game did not load");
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

Screen shown;   // the screen after one UpdateDisplay of the large game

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

void BM_UpdateDisplay(benchmark::State& state)
{
    for (auto _ : state) formViewer->UpdateDisplay();
}

void BM_RefillWidgets(benchmark::State& state)
{
    for (auto _ : state) Refill(shown);
}

// ---- the idle tick against one look at the file's time

void BM_IdleTick(benchmark::State& state)
{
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
    double target;
};

const Figure kFigures[] = {
    {"parser vs expat", "BM_Parser", "BM_ExpatParse", 1.0},
    {"LoadGameFile vs expat", "BM_LoadGameFile", "BM_ExpatParse", 2.0},
    {"UpdateDisplay vs refill", "BM_UpdateDisplay", "BM_RefillWidgets", 1.5},
    {"idle tick vs last_write_time", "BM_IdleTick", "BM_LastWriteTime", 3.0},
};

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
            std::printf("%-30s %12s %12s %7s %6.1fx  %s\n", f.name, "-", "-", "-", f.target, "MISS (not run)");
            ++missed;
            continue;
        }
        const double ratio = ours->second / ref->second;
        const bool pass = ratio <= f.target;
        if (!pass) ++missed;
        std::printf("%-30s %12s %12s %6.2fx %6.1fx  %s\n", f.name, Time(ours->second).c_str(),
                    Time(ref->second).c_str(), ratio, f.target, pass ? "PASS" : "MISS");
    }
    std::fflush(stdout);
    return missed;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // Our own defaults; flags on the command line come after them and win.
    std::vector<std::string> defaults = {"--benchmark_repetitions=7", "--benchmark_min_time=0.2",
                                         "--benchmark_enable_random_interleaving=true"};
    std::vector<char*> args{argv[0]};
    for (std::string& d : defaults) args.push_back(d.data());
    std::string source = FENWOLD_LARGE_GAME;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') source = argv[i];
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
    gamePath = (startDir / "game.xml").string();
    fs::copy_file(source, gamePath, fs::copy_options::overwrite_existing);
    gameText = ReadTextLines(gamePath);
    std::printf("game file: %s, %zu bytes\n", source.c_str(), ReadFile(gamePath).size());

    CreateWindows(QStringList{"fenwold"});
    formMain->aliveFile.clear();   // an idle tick writes nothing
    formViewer->timerMonitor.stop();   // the benchmarks tick themselves

    int status = 0;
    long elements = 0;
    if (!ExpatParse(elements)) {
        std::fprintf(stderr, "expat rejects %s\n", source.c_str());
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

        benchmark::RegisterBenchmark("BM_Parser", BM_Parser);
        benchmark::RegisterBenchmark("BM_ExpatParse", BM_ExpatParse);
        benchmark::RegisterBenchmark("BM_LoadGameFile", BM_LoadGameFile);
        benchmark::RegisterBenchmark("BM_UpdateDisplay", BM_UpdateDisplay);
        benchmark::RegisterBenchmark("BM_RefillWidgets", BM_RefillWidgets);
        benchmark::RegisterBenchmark("BM_IdleTick", BM_IdleTick);
        benchmark::RegisterBenchmark("BM_LastWriteTime", BM_LastWriteTime);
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
