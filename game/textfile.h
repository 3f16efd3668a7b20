#pragma once
// How the loaders read their files: whole, as text lines.
#include <string>

// The whole file as text lines, each followed by CR LF, whatever line ends
// the file used (CR LF, LF or CR); the parser has always been handed the
// text in this form. A file that cannot be opened throws
// std::runtime_error("Cannot open file <path>").
std::string ReadTextLines(const std::string &path);
