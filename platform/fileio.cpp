#include "platform/fileio.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int ReasonForNonRegular(mode_t mode)
{
    if (S_ISREG(mode)) return 0;
    if (S_ISDIR(mode)) return EISDIR;
    return kNotRegularFile;
}

// Opening a device or a FIFO can already do harm (a tape rewinds, a FIFO
// waits for its writer), so a path that stat() shows is no regular file is
// refused unopened. The descriptor's own fstat() then catches a file
// exchanged in between.
int OpenRegularForReading(const std::string& path, int& fd, struct stat& st)
{
    fd = -1;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (int reason = ReasonForNonRegular(st.st_mode)) return reason;
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return errno;
    int reason = ::fstat(opened, &st) != 0 ? errno : ReasonForNonRegular(st.st_mode);
    if (reason == 0) {
        // A regular file never waits; a network file system may still
        // answer EAGAIN to a non-blocking read, so reads block as usual.
        const int flags = ::fcntl(opened, F_GETFL);
        if (flags < 0 || ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) reason = errno;
    }
    if (reason != 0) {
        ::close(opened);
        return reason;
    }
    fd = opened;
    return 0;
}

// Up to limit bytes of fd; the size that stat() gave is a hint only: the
// file may grow while it is read, and some (those of /proc) say 0 and hold
// more.
int ReadUpTo(int fd, std::string& data, size_t limit, size_t sizeHint)
{
    data.reserve(std::min(sizeHint, limit));
    char chunk[65536];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - data.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        data.append(chunk, static_cast<size_t>(n));
    }
    return 0;
}

int ReadBounded(const std::string& path, std::string& out, size_t maxBytes, bool wholeOnly)
{
    out.clear();
    struct stat st {};
    int fd;
    if (int reason = OpenRegularForReading(path, fd, st)) return reason;
    const size_t size = static_cast<size_t>(st.st_size);
    // One byte past the bound tells a file of exactly maxBytes from a longer
    // one.
    const size_t limit = wholeOnly && maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    std::string data;
    int reason = wholeOnly && size > maxBytes ? EFBIG : ReadUpTo(fd, data, limit, size);
    ::close(fd);
    if (reason == 0 && data.size() > maxBytes) reason = EFBIG;
    if (reason == 0) out = std::move(data);
    return reason;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path that the last link of the chain names, which need not exist; the
// folders on the way are the system's to resolve. Returns 0 or the reason.
int FollowLinks(std::string& path, struct stat& st, bool& exists)
{
    // As many links as the system follows in one path (SYMLOOP_MAX on Linux).
    for (int hops = 0; hops <= 40; ++hops) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            exists = false;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return 0;
        }
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), target.data(), target.size())) >= static_cast<ssize_t>(target.size()))
            target.resize(target.size() * 2);
        if (n < 0) return errno;
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return ELOOP;
}

// A target that is not a regular file, written as it stands. A FIFO is
// opened without waiting for a reader and written without waiting for it
// to read; a reader that has gone ends the write with EPIPE, not the
// program with SIGPIPE.
int WriteInPlace(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int reason = ::fstat(fd, &st) != 0 ? errno : (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) ? 0
                                                                                               : kNotRegularFile;
    if (reason == 0) {
        sigset_t pipeSignal, previous, pending;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        sigpending(&pending);
        const bool wasPending = sigismember(&pending, SIGPIPE);
        reason = WriteAll(fd, bytes);
        if (reason == EPIPE && !wasPending) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (::close(fd) != 0 && reason == 0) reason = errno;
    return reason;
}

// A regular file rewritten where it is, for a folder that lets no new file
// be made or a file whose owner a new file could not keep. The space is
// taken before the first byte is written, so that a full disk leaves the
// old bytes; a crash half-way cannot be helped here.
int RewriteInPlace(const std::string& path, std::string_view bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int reason = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0
                                                                     : kNotRegularFile;
    if (reason == 0 && !bytes.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP)
        reason = errno;
    if (reason == 0) reason = WriteAll(fd, bytes);
    if (reason == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) reason = errno;
    if (reason == 0 && ::fsync(fd) != 0) reason = errno;
    if (::close(fd) != 0 && reason == 0) reason = errno;
    return reason;
}

// What a folder answers when it lets this user make no file in it or
// rename none over another's.
bool FolderRefuses(int reason)
{
    return reason == EACCES || reason == EPERM;
}

// Gives the new file the old one's owner and group where they differ from
// those it was made with: root saving a user's file, a folder that gives
// new files its own group. False when the system refuses: the user may be
// let write another's file, but the file must not become the user's.
bool KeepOwner(int fd, const struct stat& old)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    const uid_t owner = made.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
    const gid_t group = made.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
    if (owner == static_cast<uid_t>(-1) && group == static_cast<gid_t>(-1)) return true;
    return ::fchown(fd, owner, group) == 0;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The name of the file that a temporary file ".<name>.<pid>.<n>.tmp" was
// to replace, or empty when entry is no such name.
std::string_view TemporaryTarget(std::string_view entry)
{
    constexpr std::string_view suffix = ".tmp";
    if (entry.size() <= 1 + suffix.size() || entry[0] != '.' || !entry.ends_with(suffix)) return {};
    std::string_view rest = entry.substr(1, entry.size() - 1 - suffix.size());
    const size_t serialDot = rest.rfind('.');
    if (serialDot == std::string_view::npos || !AllDigits(rest.substr(serialDot + 1))) return {};
    rest = rest.substr(0, serialDot);
    const size_t pidDot = rest.rfind('.');
    if (pidDot == 0 || pidDot == std::string_view::npos) return {};
    const std::string_view digits = rest.substr(pidDot + 1);
    pid_t pid = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (!AllDigits(digits) || read.ec != std::errc() || pid <= 0) return {};
    return rest.substr(0, pidDot);
}

// Whether this writer holds the temporary file fd that it has just made:
// locked, and not removed by a sweep that locked it first. A file system
// without locks lets no sweep lock it either, and so none removes it.
bool HoldsNewTemporary(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// A temporary file beside the file it is to replace, locked from the moment
// it exists until it is renamed into place or removed, so that no sweep of
// another program takes it for a leftover; the lock goes with its writer,
// however that ends. Where the file system has them it is made unnamed
// (O_TMPFILE) and named only just before the rename, so that a writer
// killed half-way leaves nothing behind.
class Temporary {
public:
    Temporary(std::string folder, std::string name) : folder_(std::move(folder)), name_(std::move(name)) {}
    ~Temporary() { Discard(); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return fd_; }

    // Returns 0 or the reason.
    int Create(mode_t mode)
    {
        // An unnamed file is named through /proc, which a sandbox may lack.
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                (void)::flock(fd_, LOCK_EX | LOCK_NB);  // no one else can reach it yet
                return 0;
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = NextPath();
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return errno;
            }
            if (HoldsNewTemporary(fd)) {
                fd_ = fd;
                path_ = path;
                return 0;
            }
            // A sweep took it for a leftover before it was locked; the
            // sweep removes it.
            ::close(fd);
        }
        return EEXIST;
    }

    // Closes the file, checking the close, and renames it over dest, holding
    // the lock all the while (on a second descriptor; lacking one, the file
    // stays open until after the rename). Returns 0 or the reason.
    int Install(const std::string& dest)
    {
        int reason = 0;
        lock_ = ::dup(fd_);
        if (lock_ >= 0) {
            reason = ::close(fd_) != 0 ? errno : 0;
            fd_ = -1;
        }
        if (reason == 0 && path_.empty()) reason = Name(lock_ >= 0 ? lock_ : fd_);
        if (reason == 0 && ::rename(path_.c_str(), dest.c_str()) != 0) reason = errno;
        if (reason == 0) path_.clear();
        return reason;
    }

    // Removes the file unless it was installed. Its name cannot have gone to
    // another file meanwhile: it was locked all the while, and no writer
    // makes a name that exists.
    void Discard()
    {
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
        for (int* fd : {&fd_, &lock_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

private:
    std::string NextPath()
    {
        static std::atomic<unsigned> counter{0};
        return folder_ + "/." + name_ + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
    }

    // Gives the unnamed file fd a temporary name, as a rename needs one.
    int Name(int fd)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = NextPath();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                path_ = path;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    std::string folder_;
    std::string name_;
    std::string path_;  // empty while unnamed, and once installed
    int fd_ = -1;
    int lock_ = -1;  // holds the lock once fd_ is closed
};

// Removes the temporary file entry of the folder dirFd when no writer holds
// it. Returns false while a writer does, to be tried again at a later
// save; true once it is gone, or is no concern of a sweep (no regular file,
// or one this user cannot open).
bool RemoveIfAbandoned(int dirFd, const std::string& entry)
{
    struct stat named {};
    if (::fstatat(dirFd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return true;
    const int fd = ::openat(dirFd, entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    bool done = true;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Its writer may have renamed it into place meanwhile.
            struct stat still {};
            if (::fstatat(dirFd, entry.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_dev == opened.st_dev &&
                still.st_ino == opened.st_ino)
                ::unlinkat(dirFd, entry.c_str(), 0);
        } else if (errno == EWOULDBLOCK) {
            done = false;
        }
    }
    ::close(fd);
    return done;
}

// A folder's leftovers as this run found them, by the name of the file each
// was to replace. A folder is listed once a run, at the first save in it:
// listing one of many files at every save stalls the window each time.
struct FolderLeftovers {
    std::string folder;
    dev_t device;
    ino_t inode;
    std::map<std::string, std::vector<std::string>, std::less<>> byTarget;
};

std::mutex leftoversLock;
std::vector<FolderLeftovers> listedFolders;

FolderLeftovers ListLeftovers(int dirFd, const std::string& folder, const struct stat& st)
{
    FolderLeftovers found{folder, st.st_dev, st.st_ino, {}};
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view target = TemporaryTarget(entry->d_name);
        if (target.empty()) continue;
        auto at = found.byTarget.find(target);
        if (at == found.byTarget.end()) at = found.byTarget.emplace(std::string(target), std::vector<std::string>()).first;
        at->second.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return found;
}

// A writer killed half-way through a save leaves its temporary file; no
// one else will ever remove it. Those of name that no writer holds go.
void RemoveLeftovers(const std::string& folder, const std::string& name)
{
    const int dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    struct stat st {};
    if (::fstat(dirFd, &st) == 0) {
        std::lock_guard guard(leftoversLock);
        auto known = std::find_if(listedFolders.begin(), listedFolders.end(), [&](const FolderLeftovers& f) {
            return f.device == st.st_dev && f.inode == st.st_ino && f.folder == folder;
        });
        if (known == listedFolders.end()) {
            listedFolders.push_back(ListLeftovers(dirFd, folder, st));
            known = std::prev(listedFolders.end());
        }
        const auto leftovers = known->byTarget.find(name);
        if (leftovers != known->byTarget.end()) {
            std::erase_if(leftovers->second, [&](const std::string& entry) { return RemoveIfAbandoned(dirFd, entry); });
            if (leftovers->second.empty()) known->byTarget.erase(leftovers);
        }
    }
    ::close(dirFd);
}

}  // namespace

std::string FileErrorText(int error)
{
    if (error == kNotRegularFile) return "Not a regular file";
    return std::strerror(error);
}

std::string CannotOpenFileText(const std::string& path, int error)
{
    std::string text = "Cannot open file " + path;
    if (error == kNotRegularFile) text += " (" + FileErrorText(error) + ")";
    return text;
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes)
{
    return ReadBounded(path, out, maxBytes, true);
}

int ReadFileHead(const std::string& path, std::string& out, size_t maxBytes)
{
    return ReadBounded(path, out, maxBytes, false);
}

int ReplaceFileContents(const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    if (path.empty()) return ENOENT;
    if (path.back() == '/') return EISDIR;
    std::string dest = path;
    struct stat old {};
    bool hadOld = false;
    if (int reason = FollowLinks(dest, old, hadOld)) return reason;

    if (hadOld && !S_ISREG(old.st_mode)) {
        if (S_ISDIR(old.st_mode)) return EISDIR;
        if (options.nonRegular == NonRegularTarget::WriteInPlace && (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode)))
            return WriteInPlace(dest, bytes);
        return kNotRegularFile;
    }
    // A file the user may not write stays as it is: the rename below would
    // replace it whatever its mode. A file without any write permission was
    // made read-only on purpose, also for a user whom the system lets write
    // anything.
    if (hadOld && (old.st_mode & 0222) == 0) return EACCES;
    if (hadOld && ::access(dest.c_str(), W_OK) != 0) return errno;

    const std::string folder = FolderOf(dest);
    const std::string name = NameOf(dest);
    RemoveLeftovers(folder, name);
    Temporary temporary(folder, name);
    // Where the new file cannot take the old one's place as the old one was.
    const auto inPlace = [&](int reason) {
        if (!hadOld || !options.directWriteFallback) return reason;
        temporary.Discard();
        return RewriteInPlace(dest, bytes);
    };

    // Made with the old file's bits (less the umask, put back below), so
    // that it is never open to more users than the old file was; its owner
    // may read it, so that a sweep can lock it.
    int reason = temporary.Create(hadOld ? (old.st_mode & 0777) | S_IRUSR | S_IWUSR : 0666);
    if (reason != 0) return FolderRefuses(reason) ? inPlace(reason) : reason;
    // A file that root saves for its user stays the user's; a user's save
    // never makes another's file its own.
    if (hadOld && !KeepOwner(temporary.fd(), old)) return inPlace(EPERM);
    reason = WriteAll(temporary.fd(), bytes);
    // After the writes, which take set-user-ID bits away.
    if (reason == 0 && hadOld) (void)::fchmod(temporary.fd(), old.st_mode & 07777);
    if (reason == 0 && ::fsync(temporary.fd()) != 0) reason = errno;
    if (reason == 0) {
        reason = temporary.Install(dest);
        if (FolderRefuses(reason)) return inPlace(reason);
    }
    if (reason != 0) return reason;
    // The rename itself lives in the folder; flush it too, so the new file
    // survives a crash as well. A folder that cannot be flushed does not undo
    // the write.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}
