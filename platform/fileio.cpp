#include "platform/fileio.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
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
// be made. The space is taken before the first byte is written, so that a
// full disk leaves the old bytes; a crash half-way cannot be helped here.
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

// The pid in a temporary name ".<name>.<pid>.<n>.tmp" of name, or 0 when
// entry is no such name.
pid_t TemporaryOwner(std::string_view entry, std::string_view name)
{
    if (entry.size() <= name.size() + 2 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[name.size() + 1] != '.')
        return 0;
    const char* end = entry.data() + entry.size();
    pid_t pid = 0;
    unsigned long long serial = 0;
    auto read = std::from_chars(entry.data() + name.size() + 2, end, pid);
    if (read.ec != std::errc() || pid <= 0 || read.ptr == end || *read.ptr != '.') return 0;
    read = std::from_chars(read.ptr + 1, end, serial);
    if (read.ec != std::errc() || std::string_view(read.ptr, static_cast<size_t>(end - read.ptr)) != ".tmp") return 0;
    return pid;
}

// A process killed half-way through a save leaves its temporary file; no
// one else will ever remove it. Only the names of processes that no longer
// run are removed: another one's may be a save in progress.
void RemoveLeftovers(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TemporaryOwner(entry->d_name, name);
        if (owner == 0 || owner == self) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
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

    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = folder + "/." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
        // Made with the old file's bits (less the umask, put back below), so
        // that it is never open to more users than the old file was.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, hadOld ? old.st_mode & 0777 : 0666);
        if (fd < 0 && errno != EEXIST) {
            const int reason = errno;
            if (hadOld && options.directWriteFallback && (reason == EACCES || reason == EPERM))
                return RewriteInPlace(dest, bytes);
            return reason;
        }
    }
    if (fd < 0) return EEXIST;

    int reason = WriteAll(fd, bytes);
    if (reason == 0 && hadOld) {
        // A file that root saves for its user stays the user's. Failing that,
        // the new file's defaults are no reason to lose the value.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    if (reason == 0 && ::fsync(fd) != 0) reason = errno;
    if (::close(fd) != 0 && reason == 0) reason = errno;
    if (reason == 0 && ::rename(tmp.c_str(), dest.c_str()) != 0) reason = errno;
    if (reason != 0) {
        ::unlink(tmp.c_str());
        return reason;
    }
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
