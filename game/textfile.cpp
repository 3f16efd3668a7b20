#include "game/textfile.h"

#include "platform/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads to the end of fd into bytes, growing the buffer when the file grew
// since its length was taken; two bytes of room stay free after the end. A
// file that grows past InputFileMaxBytes is read no further: EFBIG.
bool ReadToEnd(int fd, FileBytes& bytes)
{
    // One byte past the limit tells that the file is too large.
    constexpr size_t most = InputFileMaxBytes + 1;
    for (;;) {
        if (bytes.size + 2 >= bytes.room) {
            const size_t room = std::min(bytes.room + bytes.room / 2 + 4096, most + 2);
            auto grown = std::make_unique_for_overwrite<char[]>(room);
            if (bytes.size) std::memcpy(grown.get(), bytes.data.get(), bytes.size);
            bytes.data = std::move(grown);
            bytes.room = room;
        }
        const size_t want = std::min(bytes.room - 2, most) - bytes.size;
        const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        bytes.size += static_cast<size_t>(n);
        if (bytes.size > InputFileMaxBytes) {
            errno = EFBIG;
            return false;
        }
    }
}

}  // namespace

std::string InputTooLargeText()
{
    return "larger than " + std::to_string(InputFileMaxBytes / (1024 * 1024)) + " MB";
}

bool ReadFileBytes(const std::string& path, FileBytes& bytes, FileIdentity* identity)
{
    bytes.size = 0;
    // Opened without waiting: a FIFO would hold the open until some program
    // writes to it, and a pipe or a device may never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ok = false;
    } else if (ok && static_cast<uint64_t>(st.st_size) > InputFileMaxBytes) {
        errno = EFBIG;
        ok = false;
    }
    if (ok) {
        if (identity) *identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        // One byte more than the length, so that a read that fills it tells
        // that the file grew; two more for a last line end.
        const size_t room = static_cast<size_t>(st.st_size) + 4;
        // A buffer four times what the file needs goes back to the heap, so
        // that one huge file holds its memory only while it is the one read.
        if (!bytes.data || bytes.room < room || room < bytes.room / 4) {
            bytes.room = room;
            bytes.data = std::make_unique_for_overwrite<char[]>(bytes.room);
        }
        ok = ReadToEnd(fd, bytes);
    }
    const int why = errno;
    ::close(fd);
    if (!ok) {
        bytes.size = 0;
        errno = why;
    }
    return ok;
}

bool IsSameFile(const std::string& path, const FileIdentity& identity)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == identity.device &&
        static_cast<uint64_t>(st.st_ino) == identity.inode;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes)
{
    // The old file goes first: a new one that cannot be written (a full
    // disk) then leaves no file that would pass for it. And the new one is
    // renamed onto a free name, since ext4 starts writing a file back at once
    // when it replaces another by a rename, and the next replacement would
    // then wait for that write.
    ::unlink(path.c_str());
    const std::string part = path + ".part";
    ::unlink(part.c_str());  // left by a run that stopped half-way
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, bytes) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(part.c_str());
        return false;
    }
    if (::rename(part.c_str(), path.c_str()) != 0) {
        ::unlink(part.c_str());
        return false;
    }
    return true;
}

ReplacingWriter::~ReplacingWriter()
{
    {
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return !pending_; });
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void ReplacingWriter::Start(const std::string& path, std::string_view bytes)
{
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            written_ = WriteFileReplacing(path, bytes);
            return;
        }
    }
    {
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return !pending_; });
        path_ = path;
        bytes_ = bytes;
        pending_ = true;
    }
    wake_.notify_one();
}

bool ReplacingWriter::Finish()
{
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return !pending_; });
    return written_;
}

void ReplacingWriter::Run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        // The bytes and the path stay put until the write is reported done.
        hold.unlock();
        bool written = false;
        try {
            written = WriteFileReplacing(path_, bytes_);
        } catch (...) {
            // No memory for the name of the new file: the write failed, and
            // the thread goes on for the next.
        }
        hold.lock();
        written_ = written;
        pending_ = false;
        done_.notify_all();
    }
}

void ToTextLines(std::string& text)
{
    const char *const begin = text.data(), *const end = begin + text.size();
    bool crlf = true;
    for (const char* q = begin; crlf && (q = static_cast<const char*>(std::memchr(q, '\n', end - q))); ++q)
        crlf = q != begin && q[-1] == '\r';
    for (const char* q = begin; crlf && (q = static_cast<const char*>(std::memchr(q, '\r', end - q))); ++q)
        crlf = q + 1 != end && q[1] == '\n';
    if (crlf) {
        // Only the last line can lack its end.
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        return;
    }

    const size_t n = text.size();
    std::string lines;
    lines.reserve(n + n / 16 + 2);
    size_t nextCr = text.find('\r'), nextLf = text.find('\n');
    for (size_t i = 0; i < n;) {
        if (nextCr < i) nextCr = text.find('\r', i);
        if (nextLf < i) nextLf = text.find('\n', i);
        size_t j = std::min({nextCr, nextLf, n});
        lines.append(text, i, j - i);
        lines += "\r\n";
        if (j < n && text[j] == '\r') ++j;
        if (j < n && text[j] == '\n') ++j;
        i = j;
    }
    text.swap(lines);
}

void EndLastLine(FileBytes& bytes)
{
    if (bytes.size == 0) return;
    const char last = bytes.data[bytes.size - 1];
    if (last == '\r' || last == '\n') return;
    bytes.data[bytes.size++] = '\r';
    bytes.data[bytes.size++] = '\n';
}

std::string ReadTextLines(const std::string& path)
{
    FileBytes bytes;
    if (!ReadFileBytes(path, bytes)) {
        if (errno == EFBIG) throw std::runtime_error("Cannot open file " + path + " (" + InputTooLargeText() + ")");
        throw std::runtime_error(CannotOpenFileText(path, errno == EINVAL ? kNotRegularFile : errno));
    }
    std::string text(bytes.View());
    ToTextLines(text);
    return text;
}
