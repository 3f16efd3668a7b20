#pragma once
// (Named .hpp: the build takes every "ui_*.h" include for a generated layout.)
// What the report tests share: canvases that record what is drawn where
// (text with its place, colour and font; pictures with their rectangle), one
// as a plain device for the screen and one as a real QPrinter whose pages
// are counted by its own newPage, a count of pixels of one colour, and a
// fresh temporary folder.
#include "shell/fmreport.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QPrintEngine>
#include <QPrinter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct DrawnText {
    int page;
    QPointF baseline;
    QString text;
    QColor color;
    QFont font;
    // The top of the line, where the report places it.
    int top() const { return qRound(baseline.y()) - QFontMetrics(font).ascent(); }
    int left() const { return qRound(baseline.x()); }
};

struct DrawnPicture {
    int page;
    QRect rect;
    QSize source;
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    int page = 1;
    std::vector<DrawnText> texts;
    std::vector<DrawnPicture> pictures;

    QStringList textsOn(int p) const
    {
        QStringList list;
        for (const DrawnText& t : texts)
            if (t.page == p) list << t.text;
        return list;
    }
    QStringList allTexts() const
    {
        QStringList list;
        for (const DrawnText& t : texts) list << t.text;
        return list;
    }
    const DrawnText* find(const QString& text) const
    {
        for (const DrawnText& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    void clear()
    {
        page = 1;
        texts.clear();
        pictures.clear();
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen) pen_ = state.pen();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({page, p, item.text(), pen_.color(), item.font()});
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&) override
    {
        pictures.push_back({page, r.toRect(), pm.size()});
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        pictures.push_back({page, r.toRect(), image.size()});
    }
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QPen pen_;
};

inline int DeviceMetric(QPaintDevice::PaintDeviceMetric m, int dpi, QSize size)
{
    switch (m) {
    case QPaintDevice::PdmWidth:
        return size.width();
    case QPaintDevice::PdmHeight:
        return size.height();
    case QPaintDevice::PdmWidthMM:
        return size.width() * 254 / (10 * dpi);
    case QPaintDevice::PdmHeightMM:
        return size.height() * 254 / (10 * dpi);
    case QPaintDevice::PdmNumColors:
        return INT_MAX;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return dpi;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

// A screen of the given pixels per inch.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(int dpi = 96, QSize size = {1200, 1200}) : dpi_(dpi), size_(size) {}
    ~RecordingDevice() override = default;
    mutable RecordingEngine engine;
    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric m) const override { return DeviceMetric(m, dpi_, size_); }

private:
    int dpi_;
    QSize size_;
};

class RecordingPrintEngine : public QPrintEngine {
public:
    RecordingPrintEngine(RecordingEngine& paint, int dpi) : paint_(paint), dpi_(dpi) {}
    int newPages = 0;
    bool aborted = false;

    bool newPage() override
    {
        ++newPages;
        ++paint_.page;
        return true;
    }
    bool abort() override
    {
        aborted = true;
        return true;
    }
    int metric(QPaintDevice::PaintDeviceMetric m) const override
    {
        return DeviceMetric(m, dpi_, QSize(dpi_ * 85 / 10, dpi_ * 11));  // a letter sheet
    }
    QPrinter::PrinterState printerState() const override
    {
        return paint_.isActive() ? QPrinter::Active : QPrinter::Idle;
    }
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override { properties_[key] = value; }
    QVariant property(PrintEnginePropertyKey key) const override
    {
        auto it = properties_.find(key);
        return it == properties_.end() ? QVariant() : it->second;
    }

private:
    RecordingEngine& paint_;
    int dpi_;
    std::map<PrintEnginePropertyKey, QVariant> properties_;
};

// A printer that records instead of printing. The engines may outlive it
// (the print command drops its printer when done); they are held by a base
// made before the printer and released after it.
struct RecordingEngines {
    explicit RecordingEngines(int dpi = 600) : print(paint, dpi) {}
    RecordingEngine paint;
    RecordingPrintEngine print;
};

struct RecordingEnginesHolder {
    std::shared_ptr<RecordingEngines> engines;
};

class RecordingPrinter : private RecordingEnginesHolder, public QPrinter {
public:
    explicit RecordingPrinter(int dpi = 600)
        : RecordingPrinter(std::make_shared<RecordingEngines>(dpi)) {}
    explicit RecordingPrinter(std::shared_ptr<RecordingEngines> shared)
        : RecordingEnginesHolder{std::move(shared)}, QPrinter(QPrinter::HighResolution)
    {
        setEngines(&engines->print, &engines->paint);
    }
    RecordingEngine& pages() { return engines->paint; }
    RecordingPrintEngine& job() { return engines->print; }
};

// A fresh folder of this test's own, removed at the end.
// How many pixels of the image's area have exactly the colour.
inline int CountPixels(const QImage& image, QRect area, QColor color)
{
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == color) ++n;
    return n;
}

class TempFolder {
public:
    TempFolder()
    {
        path_ = std::filesystem::temp_directory_path() /
            ("fenwold-report-" + std::to_string(QRandomGenerator::global()->generate64()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    QString qfile(const std::string& name) const { return QString::fromStdString(file(name)); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A bitmap of one colour, saved as a BMP file.
inline void WriteBitmap(const std::string& path, int width, int height, QColor color = QColor(0, 255, 0))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    image.save(QString::fromStdString(path), "BMP");
}

inline QImage ScreenImage(int dpi, QSize size = {800, 400})
{
    QImage image(size, QImage::Format_RGB32);
    const int perMetre = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    return image;
}

inline void GiveReport(TformReport& form, std::vector<std::string> lines)
{
    form.lines = std::make_unique<std::vector<std::string>>(std::move(lines));
}
