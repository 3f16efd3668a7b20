#pragma once
// Reading and replacing the program's own files so that a pipe, a device or
// a link never blocks the program or loses what it points at, and a failed
// write never loses the old file.
#include <cstddef>
#include <string>
#include <string_view>

// The reason for a path that names neither a regular file nor a folder (a
// FIFO, a device, a socket): no errno value says it.
constexpr int kNotRegularFile = -1;

// The reason as the system words it in the user's language (strerror: "No
// space left on device", "Is a directory"), or "Not a regular file".
std::string FileErrorText(int error);

// What the program says of a file it could not open to read: "Cannot open
// file <path>", and for a pipe or a device, where a reader would look for a
// file in vain, " (Not a regular file)" after it.
std::string CannotOpenFileText(const std::string& path, int error);

// Writes every byte to fd, going on after a write that took only part of
// them or was interrupted. Returns 0, or the errno value of the write that
// failed.
int WriteAll(int fd, std::string_view bytes);

// The whole regular file at path into out. Never blocks: the file is opened
// without waiting for a writer, and anything but a regular file is refused
// (a folder EISDIR, anything else kNotRegularFile). A file of more than
// maxBytes is refused too (EFBIG). Returns 0, or the reason; out is then empty.
int ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes);

// As ReadRegularFile, but reads at most the first maxBytes of a longer file
// (no error): for a file of which only the start matters.
int ReadFileHead(const std::string& path, std::string& out, size_t maxBytes);

// What becomes of a target that exists and is not a regular file.
enum class NonRegularTarget {
    Refuse,  // nothing is written: kNotRegularFile
    WriteInPlace,  // a character device or a FIFO is written as it is, never
                   // waiting for a reader (a FIFO nobody reads: ENXIO);
                   // anything else is refused
};

struct ReplaceOptions {
    NonRegularTarget nonRegular = NonRegularTarget::Refuse;
    // Where the folder lets no new file be made or refuses the rename
    // (EACCES, EPERM), or a new file could not keep the target's owner and
    // group (another user's file that this user may write), the target
    // itself is rewritten in place, the space taken first. Otherwise the
    // write fails there: the folder's reason, or EPERM for the owner.
    bool directWriteFallback = false;
};

// Replaces the regular file at path with bytes: a temporary file in the same
// folder is written, flushed to the disk and renamed over it (and the folder
// flushed), so that path holds the old bytes or the new ones, never a part:
// not after a full disk, nor a file-size limit, nor a crash. Every write,
// the flush and the close are checked before the rename. A symbolic link
// stays a link: the file it names, through any chain of links, is the one
// replaced, or created when it does not exist and the folder it names does
// (a folder that does not exist: ENOENT). A file the user may not write (one
// without any write permission, or one access() says is not writable) is
// left as it is: EACCES. The new file keeps the old one's permission bits,
// owner and group; where it could not (another user's file that this user
// may write), the old file is left as it is (EPERM), unless the options ask
// for a write in place. The temporary file has no name until just before
// the rename where the file system allows it, so a writer killed half-way
// leaves nothing; its writer holds a lock (flock) on it throughout.
// Temporary files of this path that no writer holds (left by one killed
// half-way) are removed; the folder is listed for them once a run, at the
// first save in it. Returns 0, or the reason (errno value or
// kNotRegularFile); the target is then as it was.
int ReplaceFileContents(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});
