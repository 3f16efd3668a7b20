// A logout, a shutdown, a hang-up or Ctrl+C ends the run as its close box
// does: the program itself, started in a run folder of its own, is sent the
// signal, and must end with status 0 and leave no work file behind.
#include "game/fmloadg.h"
#include "platform/application.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "support/httpserver.h"
#include "support/startdir.h"
#include "viewer/fmviewer.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How often a wait looks again, and how many looks it takes before it gives
// up: far beyond what a start or an end takes on a loaded machine, so that
// a program that never gets there fails its test instead of hanging it.
constexpr useconds_t kPollMicros = 10'000;
constexpr int kPolls = 6'000;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run folder as a user makes one: a name with a blank and a letter beyond
// ASCII, the settings file with the next work-file number, and a game.
class RunFolder {
public:
    RunFolder()
    {
        static int counter = 0;
        root_ = fs::temp_directory_path() /
            ("fenwold-signals-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        path_ = root_ / "Z\xC3\xBCrich run";
        fs::create_directories(path_);
        std::ofstream(path_ / "varuz.ini", std::ios::binary) << "[XML]\r\nSequence=7\r\n";
        fs::copy_file(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml", path_ / "lcgame.xml");
    }
    ~RunFolder()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path Game() const { return path_ / "lcgame.xml"; }
    // Where the program's own output goes, beside the run folder.
    fs::path Log() const { return root_ / "output.txt"; }
    bool Exists(const std::string& name) const { return fs::exists(path_ / name); }
    // The run took its number: it stored the next one.
    bool NumberTaken() const { return ReadWhole(path_ / "varuz.ini").find("Sequence=8") != std::string::npos; }

    // What a run writes of its own: the work copy "7.xml", its log
    // "7.xml.txt", and the files fetched over http. Only the game was there.
    std::vector<std::string> WorkFiles() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (name != "lcgame.xml" && (ext == ".xml" || ext == ".txt" || ext == ".htm")) found.push_back(name);
        }
        return found;
    }

private:
    fs::path root_;
    fs::path path_;
};

// The program, started as a desktop starts it; killed at the end if it is
// still running.
class Program {
public:
    struct Options {
        std::vector<std::string> arguments;
        bool hangUpIgnored = false;  // started under nohup
    };

    Program(const RunFolder& folder, const Options& options) : log_(folder.Log())
    {
        const std::string program = FENWOLD_BINARY_DIR "/fenwold";
        std::vector<std::string> args{program};
        args.insert(args.end(), options.arguments.begin(), options.arguments.end());

        // The tests' own home and settings folders, and no screen.
        const std::string home = FENWOLD_BINARY_DIR "/test-home";
        const std::vector<std::string> own = {
            "HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_STATE_HOME=" + home + "/.local/state",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "QT_QPA_PLATFORM=offscreen",
        };
        std::vector<std::string> env = own;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& o : own)
                if (entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) replaced = true;
            if (!replaced) env.push_back(entry);
        }

        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string dir = folder.path().string();
        const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

        // Only calls that are safe between fork and exec in a program with
        // threads, all prepared above.
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            if (out >= 0) {
                ::dup2(out, STDOUT_FILENO);
                ::dup2(out, STDERR_FILENO);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            struct sigaction action = {};
            sigemptyset(&action.sa_mask);
            for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
                action.sa_handler = s == SIGHUP && options.hangUpIgnored ? SIG_IGN : SIG_DFL;
                sigaction(s, &action, nullptr);
            }
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (out >= 0) ::close(out);
    }
    ~Program()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    bool Running()
    {
        Reap(WNOHANG);
        return !status_;
    }
    // Looks until ready() holds; false when the program ended first or
    // never got there.
    template <typename Ready>
    bool WaitFor(Ready ready)
    {
        for (int i = 0; i < kPolls; ++i) {
            if (ready()) return true;
            if (!Running()) return false;
            ::usleep(kPollMicros);
        }
        return ready();
    }
    void Send(int signal) { ASSERT_EQ(::kill(pid_, signal), 0) << std::strerror(errno); }
    // The wait status once the program has ended; none when it went on
    // running for the whole wait.
    std::optional<int> Ended()
    {
        for (int i = 0; i < kPolls && !status_; ++i) {
            ::usleep(kPollMicros);
            Reap(WNOHANG);
        }
        return status_;
    }
    std::string Output() const { return ReadWhole(log_); }

    // The signals the program catches, or ignores, from its status in /proc.
    unsigned long long SignalMask(const char* field) const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        const std::string key = std::string(field) + ":";
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, key.size(), key) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 16);
        return 0;
    }

private:
    void Reap(int flags)
    {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, flags) == pid_) status_ = status;
    }

    fs::path log_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

unsigned long long Bit(int signal)
{
    return 1ULL << (signal - 1);
}

std::string Describe(std::optional<int> status)
{
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return std::string("killed by ") + ::sigabbrev_np(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
}

// The program closed as by its close box: it ended by itself with status 0
// and took its work files with it.
void ExpectClosed(Program& program, const RunFolder& folder)
{
    const std::optional<int> status = program.Ended();
    EXPECT_EQ(Describe(status), "exit status 0") << program.Output();
    EXPECT_EQ(folder.WorkFiles(), std::vector<std::string>{});
}

struct SignalCase {
    const char* name;
    int signal;
    bool viewing;  // a game named on the command line is being viewed
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndSignal, ClosesTheRunAsItsCloseBoxDoes)
{
    const SignalCase& c = GetParam();
    RunFolder folder;
    Program::Options options;
    if (c.viewing) options.arguments = {folder.Game().string()};
    Program program(folder, options);
    // At the launcher no game was viewed and no work file written yet; the
    // number is taken once the run has begun to catch the signals.
    if (c.viewing)
        ASSERT_TRUE(program.WaitFor([&] { return folder.Exists("7.xml"); })) << program.Output();
    else
        ASSERT_TRUE(program.WaitFor([&] { return folder.NumberTaken(); })) << program.Output();
    ASSERT_TRUE(program.Running());

    program.Send(c.signal);
    ExpectClosed(program, folder);
    EXPECT_FALSE(folder.Exists("7.xml"));
    EXPECT_FALSE(folder.Exists("7.xml.txt"));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal,
                         ::testing::Values(SignalCase{"TermAtTheLauncher", SIGTERM, false},
                                           SignalCase{"IntAtTheLauncher", SIGINT, false},
                                           SignalCase{"HupAtTheLauncher", SIGHUP, false},
                                           SignalCase{"TermWhileViewing", SIGTERM, true},
                                           SignalCase{"IntWhileViewing", SIGINT, true},
                                           SignalCase{"HupWhileViewing", SIGHUP, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

TEST(EndSignals, AllThreeAtOnceWhileViewingCloseOnce)
{
    RunFolder folder;
    Program program(folder, {{folder.Game().string()}});
    ASSERT_TRUE(program.WaitFor([&] { return folder.Exists("7.xml"); })) << program.Output();
    program.Send(SIGTERM);
    program.Send(SIGINT);
    program.Send(SIGHUP);
    ExpectClosed(program, folder);
}

TEST(EndSignals, EndAFetchThatWaitsForAServerInTheViewer)
{
    testhttp::Server server;
    server.Set("/live.xml", testhttp::Held(testhttp::Ok(ReadWhole(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml"))));
    RunFolder folder;
    Program program(folder, {{server.Url("/live.xml").toStdString()}});
    // The viewer's first tick has asked for the game, and the fetch waits
    // in a loop of its own inside the viewer's.
    ASSERT_TRUE(program.WaitFor([&] { return server.Hits("/live.xml") == 1; })) << program.Output();
    program.Send(SIGTERM);
    ExpectClosed(program, folder);
    EXPECT_EQ(server.Hits("/live.xml"), 1);
}

// Before the viewer opens, the launcher fetches the season file named in the
// settings, and the fetch waits in a loop of its own with no window over
// it; the server sends a byte now and then and never ends.
TEST(EndSignals, EndAFetchThatWaitsForAServerAtTheLauncher)
{
    testhttp::Server server;
    server.Set("/season.xml", testhttp::Trickle(1000));
    RunFolder folder;
    std::ofstream(folder.path() / "varuz.ini", std::ios::binary)
        << "[XML]\r\nSequence=7\r\nSeason-V=" << server.Url("/season.xml").toStdString() << "\r\n";
    Program program(folder, {{folder.Game().string()}});
    ASSERT_TRUE(program.WaitFor([&] { return server.Hits("/season.xml") == 1; })) << program.Output();
    program.Send(SIGTERM);
    // The run ended before it came to the game, and took what it fetched
    // with it.
    ExpectClosed(program, folder);
}

TEST(EndSignals, AHangUpIgnoredAtTheStartStaysIgnored)
{
    RunFolder folder;
    Program program(folder, {{}, /*hangUpIgnored=*/true});
    ASSERT_TRUE(program.WaitFor([&] { return folder.NumberTaken(); })) << program.Output();
    EXPECT_NE(program.SignalMask("SigIgn") & Bit(SIGHUP), 0u);
    EXPECT_EQ(program.SignalMask("SigCgt") & Bit(SIGHUP), 0u);
    EXPECT_EQ(program.SignalMask("SigCgt") & (Bit(SIGTERM) | Bit(SIGINT)), Bit(SIGTERM) | Bit(SIGINT));
    program.Send(SIGTERM);
    ExpectClosed(program, folder);
}

// The launcher's close deletes the work file; a tick of the viewer that was
// already due when it closed must not load the game into it again before
// the loop ends.
TEST(EndOfRun, ATickDueAtTheCloseDoesNotWriteTheWorkFileAgain)
{
    TempStartDir dir;
    dir.Write("varuz.ini", "[XML]\nSequence=7\n");
    dir.Write("lcgame.xml", ReadWhole(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml"));
    CreateWindows({"fenwold"});
    formMain->aliveFile.clear();
    formViewer->timerMonitor.stop();  // the test lets the tick fall due itself
    // A game viewed before, which the scorer has written since: the next
    // tick loads it.
    formViewer->gameFile = "lcgame.xml";
    ASSERT_TRUE(formViewer->ReloadGame());
    ASSERT_TRUE(dir.Exists("7.xml"));
    formViewer->fileStamp = FileStamp{};

    formMain->show();
    QTimer::singleShot(0, [] {
        QMetaObject::invokeMethod(formViewer, &TformViewer::timerMonitorTimer, Qt::QueuedConnection);
        formMain->close();
    });
    QTimer::singleShot(60'000, [] { QCoreApplication::exit(99); });  // a hang fails, not blocks
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(dir.Exists("7.xml"));
    DestroyWindows();
}

// Inside one program: what is open when the signal comes closes innermost
// first, a box asked for after it is not shown, a second signal changes
// nothing, and the run is closed once, after the handler that had opened
// them has returned.
TEST(EndSignals, NestedLoopsEndInnermostFirstAndTheRunClosesOnce)
{
    auto* app = qobject_cast<TApplication*>(qApp);
    ASSERT_NE(app, nullptr);

    class BoxCounter : public QObject {
    public:
        int shown = 0;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) ++shown;
            return false;
        }
    } boxes;
    qApp->installEventFilter(&boxes);

    std::vector<std::string> order;
    int closes = 0;
    QEventLoop runLoop;  // stands for the run's message loop
    app->CloseOnEndSignals({}, [&] {
        ++closes;
        order.push_back("run closed");
        runLoop.quit();
    });

    // A handler runs a modal window, as the launcher runs the viewer; in it
    // a box waits for an answer, and the signal comes.
    QDialog window;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, &window, [&] {
            QTimer::singleShot(0, [&] { ::kill(::getpid(), SIGTERM); });
            ShowMessage("Waiting for an answer");
            order.push_back("box returned");
            ::kill(::getpid(), SIGINT);
            ShowMessage("Shown after the signal");
            order.push_back("second box returned");
        });
        order.push_back(window.exec() == QDialog::Rejected ? "window closed" : "window accepted");
        order.push_back("handler returned");
    });
    QTimer::singleShot(60'000, &runLoop, [&] { runLoop.exit(1); });  // a hang fails, not blocks
    EXPECT_EQ(runLoop.exec(), 0);
    // The SIGINT's note, read by now or in the loop below, finds the run
    // closing already.
    QCoreApplication::processEvents();

    EXPECT_EQ(order, (std::vector<std::string>{"box returned", "second box returned", "window closed",
                                               "handler returned", "run closed"}));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_TRUE(TApplication::Ending());

    qApp->removeEventFilter(&boxes);
    app->CloseOnEndSignals({}, {});
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

}  // namespace
