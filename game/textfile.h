#pragma once
// How the loaders read their files: whole, as text lines.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Which file a path named when it was read: two paths name the same file
// when both parts agree.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The largest file read as a game, season or career file, locally or over
// http: a hundred times the largest real game. Whatever is larger (a film
// named by mistake, a server that never stops sending) is refused before it
// fills the memory or the disk.
constexpr size_t InputFileMaxBytes = 64 * 1024 * 1024;

// Why such a file was refused: "larger than 64 MB".
std::string InputTooLargeText();

// A file's bytes as read, in a buffer that no one filled before the read.
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    size_t room = 0;  // bytes the buffer holds, at least size + 2
    std::string_view View() const { return std::string_view(data.get(), size); }
};

// The whole file in one read into bytes, sized from the file's length (a
// file that grows meanwhile is read to its end), with room for two bytes
// more. A buffer that has that room already is read into again, so a
// reader of the same file every few seconds does not ask the heap for a
// large block each time, unless it is four times too large. False when it
// cannot be opened or read; bytes are then empty. Only a regular file is
// read, and nothing waits on the path: a folder gives errno EISDIR, a FIFO,
// a device or a socket EINVAL. A file larger than
// InputFileMaxBytes is not read at all, and one that grows past it while it
// is read is read no further: false, with errno EFBIG.
bool ReadFileBytes(const std::string& path, FileBytes& bytes, FileIdentity* identity = nullptr);

// True when path names the file of identity.
bool IsSameFile(const std::string& path, const FileIdentity& identity);

// Puts bytes at path as a new file renamed into place, so that a file
// that is still being written back is never cut short and rewritten, and
// a reader sees a whole file or none, never a part. False when the new file
// could not be written or not renamed into place; the file that was at path
// is gone then too, where the folder lets it be removed. In a folder that
// does not (read-only media, a folder the program may not write to) it stays
// as it was, with the bytes of an earlier write: only the false tells that
// it does not hold these.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// WriteFileReplacing on a thread of its own, so that whoever has the bytes
// in hand can go on working with them while their copy is written: a reload
// parses the game while its work copy goes to disk, and waits at its end
// only if the copy is still not in place. One write at a time.
class ReplacingWriter {
public:
    ReplacingWriter() = default;
    // Waits for the write in hand.
    ~ReplacingWriter();
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    // Starts writing bytes to path, once the write before it has ended.
    // The bytes must stay as they are until Finish returns. Where no thread
    // can be started, the write is done before Start returns.
    void Start(const std::string& path, std::string_view bytes);
    // Waits until the write started last is done; its result (true when
    // none was started).
    bool Finish();

private:
    void Run();

    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::thread thread_;
    std::string path_;
    std::string_view bytes_;
    bool pending_ = false;
    bool stopping_ = false;
    bool written_ = true;
};

// The text in the form the parser has always been handed: every line
// followed by CR LF, whatever line ends it had (CR LF, LF or CR). Done in
// place; a text that has that form already is left as it is.
void ToTextLines(std::string& text);

// What the parser makes of the text lines of bytes, with the bytes as they
// are: between tags every line end is white space alike, so only the last
// line's missing end is added. Values keep their own line ends, which
// ValueWithTextLines brings to CR LF.
void EndLastLine(FileBytes& bytes);

// The whole file as text lines (ReadFileBytes, then ToTextLines). A file
// that cannot be read throws std::runtime_error("Cannot open file <path>"),
// one that is too large "Cannot open file <path> (larger than 64 MB)", one
// that is no regular file "Cannot open file <path> (Not a regular file)".
std::string ReadTextLines(const std::string& path);
