#include "game/textfile.h"

#include <fstream>
#include <ios>
#include <stdexcept>

namespace {

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file " + path);
    // Read in blocks, not a character at a time: a large game is reread at
    // every change of the file. A read error surfaces from the stream buffer
    // as badbit or as std::ios_base::failure with the library's own wording;
    // the caller gets the one message.
    try {
        std::string raw;
        char block[65536];
        for (;;) {
            const std::streamsize n = in.rdbuf()->sgetn(block, sizeof block);
            if (n > 0) raw.append(block, static_cast<size_t>(n));
            if (n < static_cast<std::streamsize>(sizeof block)) break;
        }
        if (!in.bad()) return raw;
    } catch (const std::ios_base::failure &) {
    }
    throw std::runtime_error("Cannot open file " + path);
}

}  // namespace

std::string ReadTextLines(const std::string &path)
{
    const std::string raw = ReadAll(path);
    std::string text;
    text.reserve(raw.size() + raw.size() / 32 + 2);
    size_t i = 0;
    const size_t n = raw.size();
    while (i < n) {
        size_t j = i;
        while (j < n && raw[j] != '\r' && raw[j] != '\n') ++j;
        text.append(raw, i, j - i);
        text += "\r\n";
        if (j < n && raw[j] == '\r') ++j;
        if (j < n && raw[j] == '\n') ++j;
        i = j;
    }
    return text;
}
