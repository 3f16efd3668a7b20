#pragma once
// Windows-1252, the one-byte code page of every text the game files and the
// records hold. The game core works in these bytes; only the window layer
// turns them into Unicode, and only the readers turn UTF-8 into them.
#include <string>
#include <string_view>

namespace win1252 {

// The Unicode code point of one byte (0x81, 0x8D, 0x8F, 0x90 and 0x9D, which
// the code page leaves undefined, map to themselves as C1 controls).
char32_t ToUnicode(unsigned char byte);

// The byte for a code point, or -1 when the code page has none.
int FromUnicode(char32_t cp);

// True when the text is well-formed UTF-8 and holds at least one multi-byte
// sequence: only such a text is taken to be UTF-8 rather than bytes.
bool IsUtf8WithMultibyte(std::string_view text);

// UTF-8 to Windows-1252; characters the code page lacks become "?".
// Ill-formed sequences are copied byte for byte.
std::string FromUtf8(std::string_view text);

// Windows-1252 bytes to UTF-8, for the places outside the windows that need it.
std::string ToUtf8(std::string_view bytes);

// The bytes of the well-formed UTF-8 sequence that starts at text[at], its
// code point in cp; 0 where none starts there (a stray or overlong byte, a
// sequence cut short, a surrogate).
size_t Utf8SequenceAt(std::string_view text, size_t at, char32_t& cp);

// The UTF-8 form of a code point, after out's bytes.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace win1252
