// Any lines as a report: the report window lays them out on a screen and on
// paper without reading outside them or dividing by zero, whatever tags,
// numbers and picture names they hold. A picture file that is no bitmap
// throws, as it should; nothing else may.
#include "platform/application.h"
#include "shell/fmreport.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

TformReport* report = nullptr;

QImage Canvas(int dpi, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int perMetre = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    return image;
}

void Render(QImage& image, int mode, int page)
{
    QPainter canvas(&image);
    try {
        report->RenderReport(canvas, mode, page);
    } catch (const std::runtime_error&) {
        // A picture that is no bitmap: the error box's business.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static TApplication app(*argc, *argv);
    static TformReport form;
    report = &form;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte sets the window's inputs; the rest are the lines.
    const uint8_t pick = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto lines = std::make_unique<std::vector<std::string>>();
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(std::move(line));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    report->lines = std::move(lines);
    report->baseFontSize = int(pick & 0x0F) - 2;  // unusable sizes too
    report->boldAll = (pick & 0x10) != 0;
    report->leftMargin = (pick & 0x20) ? 0.75f : 0.0f;
    report->topMargin = (pick & 0x20) ? 0.5f : 0.0f;
    report->findChild<QScrollBar*>("scrollVert")->setValue((pick >> 6) * 2);
    report->findChild<QScrollBar*>("scrollHoriz")->setValue(pick >> 6);

    QImage screen = Canvas(96, QSize(320, 240));
    Render(screen, TformReport::ScreenMode, 1);
    QImage paper = Canvas(600, QSize(500, 650));
    for (int page = 1; page <= 3; ++page) Render(paper, TformReport::PrintMode, page);
    return 0;
}
