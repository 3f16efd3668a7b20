#pragma once
// Our own reader of the rich text of the help files: paragraphs, line
// breaks, tabs, bold, italic, underline, font size, paragraph alignment,
// \'hh characters (Windows-1252) and \uN characters. Groups it does not know
// how to show (font and colour tables, document information, pictures, "\*"
// destinations and the like) are skipped. Any input is read to its end
// without error: unbalanced braces and a cut-off text are taken as they are.
#include <QTextDocument>
#include <string>
#include <string_view>

// Replaces the document's content with the rich text.
void LoadRtf(QTextDocument* doc, std::string_view rtf);

// Reads the file and loads it. A file that cannot be opened throws
// std::runtime_error("Cannot open file <path>") and leaves doc as it was.
void LoadRtfFile(QTextDocument* doc, const std::string& path);
