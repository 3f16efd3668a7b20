// Any bytes as a help file: the reader reads them to the end without
// reading outside them, whatever braces or control words they hold.
#include "platform/rtfreader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A text document lays out with fonts, which need a GUI application.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument doc;
    LoadRtf(&doc, std::string_view(reinterpret_cast<const char*>(data), size));
    // Reading the text back walks every block the reader made.
    volatile qsizetype length = doc.toRawText().size();
    (void)length;
    return 0;
}
