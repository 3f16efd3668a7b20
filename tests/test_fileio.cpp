#include "platform/fileio.h"

#include "support/folderreads.h"
#include "support/inchild.h"

#include <valgrind/valgrind.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A reason and the bytes read, as a child hands them back.
struct ReadOutcome {
    int reason;
    std::string bytes;
};

std::optional<ReadOutcome> ReadInChild(int (*read)(const std::string&, std::string&, size_t), const std::string& path,
                                       size_t maxBytes)
{
    auto got = InChild([&] {
        std::string out = "stale";
        const int reason = read(path, out, maxBytes);
        return std::to_string(reason) + "\n" + out;
    });
    if (!got) return std::nullopt;
    const size_t nl = got->find('\n');
    return ReadOutcome{std::stoi(got->substr(0, nl)), got->substr(nl + 1)};
}

std::optional<int> ReplaceInChild(const std::string& path, std::string_view bytes, ReplaceOptions options = {})
{
    auto got = InChild([&] { return std::to_string(ReplaceFileContents(path, bytes, options)); });
    if (!got) return std::nullopt;
    return std::stoi(*got);
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

// The pid of a process that has ended.
pid_t GonePid()
{
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

// A temporary file as a save in progress holds it: made and locked. The
// descriptor, or -1.
int HoldTemporary(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Drops this process (a forked child) to user 65534 (nobody), in no group
// but its own.
bool BecomeNobody()
{
    const gid_t group = 65534;
    return ::setgroups(1, &group) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0;
}

// Takes /proc away from this process (a forked child), as from a sandbox
// that has none: in a mount namespace of its own, an empty file system
// covers it.
bool HideProc()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// What a file of /proc holds, or empty when its process has gone meanwhile.
std::string ReadProc(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return n < 0 ? std::string() : text;
}

// The pid here of the process of process group group that has the pid
// inner in its own pid namespace, or 0.
pid_t GlobalPid(pid_t inner, pid_t group)
{
    std::error_code ec;
    for (fs::directory_iterator entry("/proc", ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream status(ReadProc(entry->path() / "status"));
        std::string line;
        while (std::getline(status, line)) {
            if (!line.starts_with("NSpid:")) continue;
            std::istringstream ids(line.substr(6));
            pid_t outer = 0, in = 0;
            if (ids >> outer >> in && in == inner && ::getpgid(outer) == group) return outer;
        }
    }
    return 0;
}

// The state letter of process pid ('R', 'S', 'T' stopped, 'Z' ended), or
// 0 when there is no such process.
char ProcessState(pid_t pid)
{
    const std::string all = ReadProc("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? 0 : all[close + 2];
}

// Waits until pid is in one of states (or gone, when states hold 0): a
// stop signal takes effect only once the system call under way has
// returned, and a killed process's files close only as it ends.
void WaitUntil(pid_t pid, std::string_view states)
{
    for (int i = 0; i < 100'000 && states.find(ProcessState(pid)) == std::string_view::npos; ++i) ::usleep(100);
}

class FileIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("fenwold-fileio-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        for (const std::string& at : mounts_) ::umount2(at.c_str(), MNT_DETACH);
        for (int sock : sockets_) ::close(sock);
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    std::string At(const std::string& name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every name in a folder: a save must leave no temporary file behind.
    static std::vector<std::string> Files(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file system of size bytes at folder, unmounted at the end of the test.
    void MountSmallDisk(const fs::path& folder, const std::string& size)
    {
        fs::create_directories(folder);
        ASSERT_EQ(::mount("fenwold-test", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()), 0) << std::strerror(errno);
        mounts_.push_back(folder.string());
    }
    // Fills the file system of folder to its last byte.
    static void Fill(const fs::path& folder)
    {
        const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    // A socket bound at path, closed at the end of the test.
    void MakeSocket(const std::string& path)
    {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(sock, 0);
        sockets_.push_back(sock);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    fs::path dir_;
    std::vector<std::string> mounts_;
    std::vector<int> sockets_;
};

// Pipes, devices, sockets and folders are refused before a byte is read,
// by both read calls, and the call returns at once although nobody writes
// the pipe and the devices never end.
TEST_F(FileIo, ReadCallsRefuseAnythingButARegularFileAtOnce)
{
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0644), 0);
    fs::create_symlink(At("pipe"), At("link-to-pipe"));
    fs::create_directory(At("folder"));
    MakeSocket(At("socket"));

    struct Case {
        std::string path;
        int reason;
    };
    std::vector<Case> cases = {
        {At("pipe"), kNotRegularFile},
        {At("link-to-pipe"), kNotRegularFile},
        {"/dev/zero", kNotRegularFile},
        {"/dev/urandom", kNotRegularFile},
        {At("socket"), kNotRegularFile},
        {At("folder"), EISDIR},
        {At("missing"), ENOENT},
    };
    if (IsRoot()) {
        ASSERT_EQ(::mknod(At("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        cases.push_back({At("null"), kNotRegularFile});
    }
    for (const Case& c : cases) {
        for (auto read : {&ReadRegularFile, &ReadFileHead}) {
            auto outcome = ReadInChild(read, c.path, 1 << 20);
            ASSERT_TRUE(outcome) << c.path << ": the read did not return";
            EXPECT_EQ(outcome->reason, c.reason) << c.path;
            EXPECT_EQ(outcome->bytes, "") << c.path;
        }
    }
}

// The bound: a whole read refuses a longer file, a head read takes its
// start; the size that stat() gives is no limit to what is read.
TEST_F(FileIo, ReadsWithinTheBound)
{
    std::string big(200'000, 'b');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    struct Case {
        std::string content;
        size_t maxBytes;
        int wholeReason;
        std::string head;
    } cases[] = {
        {"", 10, 0, ""},
        {"", 0, 0, ""},
        {"abc", 3, 0, "abc"},
        {"abcd", 3, EFBIG, "abc"},
        {"abcd", 0, EFBIG, ""},
        {big, big.size(), 0, big},
        {big, big.size() - 1, EFBIG, big.substr(0, big.size() - 1)},
        {big, 70'000, EFBIG, big.substr(0, 70'000)},
    };
    for (const Case& c : cases) {
        Put(At("file"), c.content);
        std::string out = "stale";
        EXPECT_EQ(ReadRegularFile(At("file"), out, c.maxBytes), c.wholeReason) << c.content.size() << " " << c.maxBytes;
        EXPECT_EQ(out, c.wholeReason == 0 ? c.content : "") << c.content.size() << " " << c.maxBytes;
        EXPECT_EQ(ReadFileHead(At("file"), out, c.maxBytes), 0);
        EXPECT_EQ(out, c.head) << c.content.size() << " " << c.maxBytes;
    }
    // A file of the system that says it is empty and is not.
    std::string status;
    ASSERT_EQ(ReadRegularFile("/proc/self/status", status, 1 << 20), 0);
    EXPECT_NE(status.find("Pid:"), std::string::npos);
}

TEST_F(FileIo, ReplaceKeepsThePermissionBitsAndLeavesOnlyTheFile)
{
    Put(At("a.ini"), "old");
    fs::permissions(At("a.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const mode_t umask = ::umask(077);
    const int reason = ReplaceFileContents(At("a.ini"), "new");
    ::umask(umask);
    ASSERT_EQ(reason, 0);
    EXPECT_EQ(Get(At("a.ini")), "new");
    EXPECT_EQ(fs::status(At("a.ini")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_EQ(ReplaceFileContents(At("b.ini"), ""), 0);  // a new file, and empty
    EXPECT_EQ(Get(At("b.ini")), "");
    EXPECT_EQ(Files(dir_), (std::vector<std::string>{"a.ini", "b.ini"}));
}

// A link stays a link, through any chain of links: what it names is
// replaced, or made when only the file is missing.
TEST_F(FileIo, ReplaceThroughLinks)
{
    ASSERT_FALSE(fs::exists("/nonexistent-dir"));
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, its target
        std::string path;  // what is replaced
        int reason;
        std::string written;  // the file that gets the bytes
    } cases[] = {
        {"chain", {{"l1", "l2"}, {"l2", "data/real.ini"}}, "l1", 0, "data/real.ini"},
        {"absolute", {{"l1", At("data/real.ini")}}, "l1", 0, "data/real.ini"},
        {"relative from another folder", {{"sub/l1", "../data/real.ini"}}, "sub/l1", 0, "data/real.ini"},
        {"relative link in a chain", {{"l1", "sub/l2"}, {"sub/l2", "../data/real.ini"}}, "l1", 0, "data/real.ini"},
        {"dangling, folder there", {{"l1", "data/made.ini"}}, "l1", 0, "data/made.ini"},
        {"dangling chain", {{"l1", "sub/l2"}, {"sub/l2", "../data/made.ini"}}, "l1", 0, "data/made.ini"},
        {"dangling, no folder", {{"l1", "nofolder/x.ini"}}, "l1", ENOENT, ""},
        {"dangling, no folder, absolute", {{"l1", "/nonexistent-dir/x.ini"}}, "l1", ENOENT, ""},
        {"loop", {{"l1", "l2"}, {"l2", "l1"}}, "l1", ELOOP, ""},
        {"to a folder", {{"l1", "data"}}, "l1", EISDIR, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        fs::create_directories(dir_ / "sub");
        Put(At("data/real.ini"), "old");
        for (const auto& [link, target] : c.links) fs::create_symlink(target, dir_ / link);

        EXPECT_EQ(ReplaceFileContents(At(c.path), "new"), c.reason) << c.name;
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir_ / link)) << c.name << ": " << link;
            EXPECT_EQ(fs::read_symlink(dir_ / link), target) << c.name;
        }
        if (!c.written.empty()) {
            EXPECT_EQ(Get(At(c.written)), "new") << c.name;
        }
        if (c.written != "data/real.ini") {
            EXPECT_EQ(Get(At("data/real.ini")), "old") << c.name;
        }
        const std::vector<std::string> expected =
            c.written == "data/made.ini" ? std::vector<std::string>{"made.ini", "real.ini"} : std::vector<std::string>{"real.ini"};
        EXPECT_EQ(Files(dir_ / "data"), expected) << c.name;
        EXPECT_FALSE(fs::exists(dir_ / "nofolder")) << c.name;
    }
}

// A file the user made read-only stays as it is, also for root, whom the
// system lets write anything, and also through a link.
TEST_F(FileIo, ReadOnlyFileIsLeftAsItIs)
{
    Put(At("a.ini"), "old");
    fs::permissions(At("a.ini"), fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink("a.ini", At("link"));
    struct stat before {};
    ASSERT_EQ(::stat(At("a.ini").c_str(), &before), 0);
    EXPECT_EQ(ReplaceFileContents(At("a.ini"), "new"), EACCES);
    EXPECT_EQ(ReplaceFileContents(At("link"), "new"), EACCES);
    struct stat after {};
    ASSERT_EQ(::stat(At("a.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Get(At("a.ini")), "old");
    EXPECT_EQ(Files(dir_), (std::vector<std::string>{"a.ini", "link"}));
}

// What becomes of a target that is not a regular file: it is never replaced
// by one. Refused, it is not even opened; written in place, a character
// device takes the bytes as it is, and anything else but a FIFO is refused.
TEST_F(FileIo, ANonRegularTargetIsNeverReplaced)
{
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0644), 0);
    fs::create_directory(At("folder"));
    MakeSocket(At("socket"));
    struct Case {
        const char* path;
        NonRegularTarget what;
        int reason;
        mode_t type;
    };
    std::vector<Case> cases = {
        {"pipe", NonRegularTarget::Refuse, kNotRegularFile, S_IFIFO},
        {"socket", NonRegularTarget::Refuse, kNotRegularFile, S_IFSOCK},
        {"folder", NonRegularTarget::Refuse, EISDIR, S_IFDIR},
        {"socket", NonRegularTarget::WriteInPlace, kNotRegularFile, S_IFSOCK},
        {"folder", NonRegularTarget::WriteInPlace, EISDIR, S_IFDIR},
    };
    std::vector<std::string> names = {"folder", "pipe", "socket"};
    if (IsRoot()) {
        ASSERT_EQ(::mknod(At("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        fs::create_symlink("null", At("link-to-null"));
        cases.insert(cases.end(), {
                                      {"null", NonRegularTarget::Refuse, kNotRegularFile, S_IFCHR},
                                      {"link-to-null", NonRegularTarget::Refuse, kNotRegularFile, S_IFCHR},
                                      {"null", NonRegularTarget::WriteInPlace, 0, S_IFCHR},
                                      {"link-to-null", NonRegularTarget::WriteInPlace, 0, S_IFCHR},
                                  });
        names = {"folder", "link-to-null", "null", "pipe", "socket"};
    }
    for (const Case& c : cases) {
        auto reason = ReplaceInChild(At(c.path), "[XML]\nSequence=2\n", {c.what, false});
        ASSERT_TRUE(reason) << c.path << ": the write did not return";
        EXPECT_EQ(*reason, c.reason) << c.path << " " << static_cast<int>(c.what);
        struct stat st {};
        ASSERT_EQ(::stat(At(c.path).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.path;
        if (c.type == S_IFCHR) {
            EXPECT_EQ(st.st_rdev, ::makedev(1, 3));
            EXPECT_TRUE(fs::is_symlink(At("link-to-null")));
        }
    }
    EXPECT_EQ(Files(dir_), names);
    if (!IsRoot()) GTEST_SKIP() << "a device node (mknod) needs root: its cases did not run";
}

// A FIFO written in place: nobody reading it is an error at once, not a
// wait; a reader gets the bytes.
TEST_F(FileIo, AFifoIsWrittenInPlaceWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0644), 0);
    fs::create_symlink("pipe", At("link"));
    const ReplaceOptions inPlace{NonRegularTarget::WriteInPlace, false};
    auto reason = ReplaceInChild(At("link"), "alive", inPlace);
    ASSERT_TRUE(reason) << "the write waited for a reader";
    EXPECT_EQ(*reason, ENXIO);

    const int reader = ::open(At("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    reason = ReplaceInChild(At("link"), "alive", inPlace);
    ASSERT_TRUE(reason) << "the write did not return";
    EXPECT_EQ(*reason, 0);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_STREQ(got, "alive");
    ::close(reader);
    EXPECT_EQ(fs::status(At("pipe")).type(), fs::file_type::fifo);
    EXPECT_EQ(Files(dir_), (std::vector<std::string>{"link", "pipe"}));
}

// A file system filled to its last byte: the temporary file cannot take the
// new bytes, the old file keeps its own, and the failed temporary file is
// gone. With space again, the same save goes through.
TEST_F(FileIo, AFullDiskLeavesTheOldFile)
{
    if (!IsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path disk = dir_ / "disk";
    MountSmallDisk(disk, "64k");
    const std::string target = (disk / "alive.txt").string();
    Put(target, "old whole contents");
    Fill(disk);
    const std::string bytes(10'000, 'n');
    EXPECT_EQ(ReplaceFileContents(target, bytes), ENOSPC);
    EXPECT_EQ(Get(target), "old whole contents");
    EXPECT_EQ(Files(disk), (std::vector<std::string>{"alive.txt", "filler"}));

    fs::remove(disk / "filler");
    EXPECT_EQ(ReplaceFileContents(target, bytes), 0);
    EXPECT_EQ(Get(target), bytes);
}

// The same with a file-size limit, which a write meets part-way.
TEST_F(FileIo, AFileSizeLimitLeavesTheOldFile)
{
    Put(At("a.ini"), "old");
    auto reason = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit");
        return std::to_string(ReplaceFileContents(At("a.ini"), std::string(10'000, 'n')));
    });
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, std::to_string(EFBIG));
    EXPECT_EQ(Get(At("a.ini")), "old");
    EXPECT_EQ(Files(dir_), std::vector<std::string>{"a.ini"});
}

// A folder that lets no new file be made: by default the save fails and the
// file stays; asked for, the file is rewritten in place, and on a full disk
// still keeps its old bytes. The save runs as a user to whom the folder is
// read-only and the file writable.
TEST_F(FileIo, AFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWhenAsked)
{
    if (!IsRoot()) GTEST_SKIP() << "a user whom the folder refuses, and a full file system, need root";
    const fs::path disk = dir_ / "disk";
    MountSmallDisk(disk, "64k");
    const std::string target = (disk / "alive.txt").string();
    struct Case {
        bool fallback;
        bool full;
        int reason;
        bool written;
    } cases[] = {
        {false, false, EACCES, false},
        {true, false, 0, true},
        {true, true, ENOSPC, false},
    };
    const std::string bytes(20'000, 'n');
    for (const Case& c : cases) {
        fs::permissions(disk, fs::perms::all);
        fs::remove(disk / "filler");
        Put(target, "old whole contents");
        fs::permissions(target, fs::perms::all);
        if (c.full) Fill(disk);
        fs::permissions(disk, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        auto reason = InChild([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("setuid");
            return std::to_string(ReplaceFileContents(target, bytes, {NonRegularTarget::Refuse, c.fallback}));
        });
        ASSERT_TRUE(reason);
        EXPECT_EQ(*reason, std::to_string(c.reason)) << c.fallback << c.full;
        EXPECT_EQ(Get(target), c.written ? bytes : "old whole contents") << c.fallback << c.full;
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

// Temporary files of saves killed half-way go at the next save of their
// file, when no writer holds them: a save in progress holds its temporary
// file locked while it writes, in another process or in this one, and
// keeps it. Every other name stays.
TEST_F(FileIo, LeftoversThatNoWriterHoldsAreRemoved)
{
    const std::string g = std::to_string(GonePid()), self = std::to_string(::getpid());
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t running = ::fork();
    if (running == 0) {
        const int fd = HoldTemporary(At(".a.ini." + std::to_string(::getpid()) + ".1.tmp"));
        ::_exit(fd >= 0 && ::write(ready[1], "r", 1) == 1 && ::pause() < 0 ? 0 : 1);
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const std::string r = std::to_string(running);
    const int held = HoldTemporary(At(".a.ini." + self + ".1.tmp"));
    ASSERT_GE(held, 0);

    const std::vector<std::string> removed = {".a.ini." + g + ".1.tmp", ".a.ini." + g + ".77.tmp",
                                              ".a.ini." + self + ".2.tmp"};
    std::vector<std::string> kept = {
        ".a.ini." + r + ".1.tmp",  // a save in progress elsewhere
        ".a.ini." + self + ".1.tmp",  // and here
        ".b.ini." + g + ".1.tmp",  // another file's
        ".a.ini." + g + ".1.tmp.bak",
        ".a.ini." + g + ".x.tmp",
        ".a.ini." + g + ".tmp",
        "a.ini." + g + ".1.tmp",
        ".a.ini.." + g + ".1.tmp",
        "a.ini",
    };
    for (const auto& name : removed) Put(At(name), "x");
    for (const auto& name : kept)
        if (!fs::exists(At(name))) Put(At(name), "x");
    ASSERT_EQ(ReplaceFileContents(At("a.ini"), "new"), 0);
    ::close(held);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Files(dir_), kept);
    EXPECT_EQ(Get(At("a.ini")), "new");
}

// Saves killed with SIGKILL at any point: the file is always one whole
// save, and after the next run's first save no temporary file is left.
// Where the system offers unnamed temporary files, a kill leaves none to
// begin with; a program without /proc names its temporary files, and a
// kill leaves them for the next run.
TEST_F(FileIo, SavesKilledHalfWayLeaveAWholeFileAndNoLeftovers)
{
    struct Case {
        const char* name;
        bool withoutProc;
    } cases[] = {{"unnamed", false}, {"named", true}};
    const int kills = RUNNING_ON_VALGRIND ? 10 : 200;
    const size_t size = 256 * 1024;
    for (const Case& c : cases) {
        if (c.withoutProc && !IsRoot()) {
            RecordProperty("skipped", "a mount namespace without /proc needs root");
            continue;
        }
        const fs::path folder = dir_ / c.name;
        fs::create_directories(folder);
        const std::string target = (folder / "varuz.ini").string();
        Put(target, std::string(size, '0'));
        std::mt19937 random(12345);
        int leavingKills = 0;
        auto isOneWholeSave = [&](const std::string& content) {
            return content.size() == size && content.find_first_not_of(content[0]) == std::string::npos;
        };
        for (int i = 0; i < kills; ++i) {
            int ready[2];
            ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
            const pid_t saver = ::fork();
            if (saver == 0) {
                if (c.withoutProc && !HideProc()) ::_exit(3);
                if (::write(ready[1], "r", 1) != 1) ::_exit(3);
                for (char ch = 'a';; ch = ch == 'z' ? 'a' : ch + 1) ReplaceFileContents(target, std::string(size, ch));
            }
            ::close(ready[1]);
            char byte;
            const bool started = ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            if (started) ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
            ::kill(saver, SIGKILL);
            ASSERT_EQ(::waitpid(saver, nullptr, 0), saver);
            ASSERT_TRUE(started) << c.name;
            ASSERT_TRUE(isOneWholeSave(Get(target))) << c.name << ": after kill " << i;
            leavingKills += Files(folder).size() > 1;
        }
        RecordProperty(std::string("kills_of_") + std::to_string(kills) + "_that_left_a_file_" + c.name, leavingKills);
        auto saved = InChild([&] { return std::to_string(ReplaceFileContents(target, std::string(size, 'Z'))); });
        EXPECT_EQ(saved, "0") << c.name;
        EXPECT_EQ(Files(folder), std::vector<std::string>{"varuz.ini"}) << c.name;
        EXPECT_EQ(Get(target), std::string(size, 'Z')) << c.name;
    }
}

// A file that the writer may write but whose owner it cannot keep: another
// user's (an alive file that the watching program made in /tmp), or one of a
// group the writer is not in. It never passes to the writer. Asked for, it
// is written in place, the space taken first; otherwise the save fails and
// the file stays as it was. A file whose owner can be kept is replaced.
TEST_F(FileIo, AFileWhoseOwnerCannotBeKeptIsWrittenInPlaceOnlyWhenAsked)
{
    if (!IsRoot()) GTEST_SKIP() << "another user's file, and a second user to write it, need root";
    const fs::path disk = dir_ / "disk";
    MountSmallDisk(disk, "64k");
    const std::string target = (disk / "alive.txt").string();
    constexpr uid_t kRoot = 0, kNobody = 65534, kOther = 1000;
    struct Case {
        const char* name;
        mode_t folder;
        uid_t owner;
        gid_t group;
        mode_t mode;
        uid_t writer;
        bool inPlace;  // the alive file's writer asks for it
        bool full;
        int reason;
        bool written;
        bool sameFile;
    } cases[] = {
        {"another's, sticky folder", 01777, kOther, kOther, 0666, kNobody, true, false, 0, true, true},
        {"another's, sticky folder, not asked", 01777, kOther, kOther, 0666, kNobody, false, false, EPERM, false, true},
        {"root's, open folder", 0777, kRoot, kRoot, 0666, kNobody, true, false, 0, true, true},
        {"root's, open folder, not asked", 0777, kRoot, kRoot, 0666, kNobody, false, false, EPERM, false, true},
        {"another's, sticky folder, full disk", 01777, kOther, kOther, 0666, kNobody, true, true, ENOSPC, false, true},
        {"own, of another group", 0777, kNobody, kRoot, 0666, kNobody, true, false, 0, true, true},
        {"own, of another group, not asked", 0777, kNobody, kRoot, 0666, kNobody, false, false, EPERM, false, true},
        {"own, sticky folder", 01777, kNobody, kNobody, 0640, kNobody, false, false, 0, true, false},
        {"another's, written by root", 0777, kOther, kOther, 0640, kRoot, false, false, 0, true, false},
    };
    const std::string longer(20'000, 'n'), shorter = "12:00:00\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(disk / "filler");
        fs::remove(target);
        Put(target, "old whole contents");
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        ASSERT_EQ(::chmod(disk.c_str(), c.folder), 0);
        if (c.full) Fill(disk);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        auto reasons = InChild([&] {
            if (c.writer == kNobody && !BecomeNobody()) return std::string("setuid");
            const ReplaceOptions options{NonRegularTarget::Refuse, c.inPlace};
            std::string got = std::to_string(ReplaceFileContents(target, longer, options));
            if (got == "0") got += " " + std::to_string(ReplaceFileContents(target, shorter, options));
            return got;
        });
        EXPECT_EQ(reasons, c.reason == 0 ? "0 0" : std::to_string(c.reason));
        EXPECT_EQ(Get(target), c.written ? shorter : "old whole contents");
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile);
        const std::vector<std::string> names = c.full ? std::vector<std::string>{"alive.txt", "filler"} : std::vector<std::string>{"alive.txt"};
        EXPECT_EQ(Files(disk), names);
    }
}

// A folder of many files: the first save of a run reads its entries once,
// for the leftovers of every file there, and no later save of the run reads
// them again; a leftover found then still goes at its own file's first
// save. The next run reads the folder once more.
TEST_F(FileIo, AFolderIsListedOncePerRun)
{
    const int files = RUNNING_ON_VALGRIND ? 2'000 : 20'000;
    for (int i = 0; i < files; ++i) {
        const int fd = ::open(At("f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const std::string leftover = ".b.ini." + std::to_string(GonePid()) + ".1.tmp";
    auto run = [&] {
        return InChild([&] {
            FolderReads reads(dir_.string());
            if (!reads.watching()) return std::string("no inotify");
            std::string first = std::to_string(ReplaceFileContents(At("a.ini"), "a"));
            if (reads.Listed()) first += " listed";
            int saves = 0, listed = 0;
            for (int i = 0; i < 100; ++i) {
                for (const char* name : {"a.ini", "alive.txt", "b.ini"}) {
                    saves += ReplaceFileContents(At(name), std::to_string(i)) == 0;
                    listed += reads.Listed();
                }
                if (i == 0 && fs::exists(At(leftover))) return std::string("the leftover stayed");
            }
            return first + ", " + std::to_string(saves) + " saves, " + std::to_string(listed) + " listed";
        });
    };
    Put(At(leftover), "x");
    EXPECT_EQ(run(), "0 listed, 300 saves, 0 listed");
    EXPECT_EQ(run(), "0 listed, 300 saves, 0 listed");
    EXPECT_FALSE(fs::exists(At(leftover)));
}

// A writer in another pid namespace (a sandboxed program sharing the
// folder) has a pid that means nothing here, maybe one no process here has:
// its temporary file stays while it writes, and its save goes through.
// The writer has no /proc, so its temporary file has a name throughout.
TEST_F(FileIo, AWriterInAnotherPidNamespaceKeepsItsTemporaryFile)
{
    if (!IsRoot()) GTEST_SKIP() << "a pid namespace needs root";
    const std::string target = At("alive.txt");
    const size_t size = 8 << 20;
    // A pid that no process here has, for the writer in its namespace.
    pid_t pid = 2;
    while (::kill(pid, 0) == 0 || errno != ESRCH) ++pid;
    int results[2];
    ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
    const pid_t group = ::fork();
    if (group == 0) {
        ::setpgid(0, 0);
        if (::unshare(CLONE_NEWPID) != 0) ::_exit(3);
        const pid_t init = ::fork();
        if (init == 0) {
            // The namespace's first process: forks until a child has the pid.
            for (;;) {
                const pid_t child = ::fork();
                if (child == 0) {
                    if (::getpid() != pid) ::_exit(0);
                    if (!HideProc()) ::_exit(4);
                    for (char ch = 'a';; ch = ch == 'z' ? 'a' : ch + 1) {
                        const char result = ReplaceFileContents(target, std::string(size, ch)) == 0 ? ch : '!';
                        if (::write(results[1], &result, 1) != 1) ::_exit(3);
                    }
                }
                int status = 0;
                if (child < 0 || ::waitpid(child, &status, 0) != child) ::_exit(3);
                if (child >= pid) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 0);
            }
        }
        int status = 0;
        ::_exit(::waitpid(init, &status, 0) == init && WIFEXITED(status) ? WEXITSTATUS(status) : 0);
    }
    ::close(results[1]);
    pid_t writer = 0;
    const auto stopWriter = [&] {
        ::kill(-group, SIGKILL);
        ::waitpid(group, nullptr, 0);
        if (writer != 0) WaitUntil(writer, std::string_view("Z\0", 2));
    };

    // The writer, stopped while its temporary file is there.
    const std::string prefix = ".alive.txt." + std::to_string(pid) + ".";
    std::string temporary;
    struct stat held {};
    for (int tries = 0; tries < 20'000 && temporary.empty(); ++tries) {
        int status = 0;
        if (::waitpid(group, &status, WNOHANG) == group) {
            ::close(results[0]);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
            if (code == 3) GTEST_SKIP() << "no pid namespace can be made here";
            if (code == 4) GTEST_SKIP() << "no mount namespace can be made here";
            FAIL() << "the writer ended";
        }
        if (writer == 0) writer = GlobalPid(pid, group);
        for (const std::string& name : Files(dir_))
            if (name.starts_with(prefix)) temporary = name;
        if (writer == 0 || temporary.empty()) {
            temporary.clear();
            ::usleep(500);
            continue;
        }
        ::kill(-group, SIGSTOP);
        WaitUntil(writer, "T");
        if (::stat(At(temporary).c_str(), &held) != 0) {
            temporary.clear();
            ::kill(-group, SIGCONT);
        }
    }
    if (temporary.empty()) stopWriter();
    ASSERT_FALSE(temporary.empty()) << "the writer's temporary file was never seen";
    std::string before;
    char result;
    while (::poll(std::array{pollfd{results[0], POLLIN, 0}}.data(), 1, 0) > 0 && ::read(results[0], &result, 1) == 1)
        before += result;

    // Another run saves the same file meanwhile.
    EXPECT_EQ(InChild([&] { return std::to_string(ReplaceFileContents(target, "here")); }), "0");
    struct stat after {};
    EXPECT_EQ(::stat(At(temporary).c_str(), &after), 0) << "the running writer's temporary file was removed";
    EXPECT_EQ(after.st_ino, held.st_ino);
    ::kill(-group, SIGCONT);
    const bool answered = ::poll(std::array{pollfd{results[0], POLLIN, 0}}.data(), 1, 60'000) > 0 &&
        ::read(results[0], &result, 1) == 1;
    stopWriter();
    ::close(results[0]);
    ASSERT_TRUE(answered);
    EXPECT_NE(result, '!') << "the save in progress failed";
    EXPECT_EQ(before.find('!'), std::string::npos);
    // What the killed writer left goes at the next run's first save.
    EXPECT_EQ(InChild([&] { return std::to_string(ReplaceFileContents(target, "next")); }), "0");
    EXPECT_EQ(Files(dir_), std::vector<std::string>{"alive.txt"});
}

}  // namespace
