#include "shell/fmreport.h"

#include "ui_fmreport.h"

#include "game/helpers.h"
#include "platform/application.h"
#include "platform/fileio.h"
#include "platform/layoutfonts.h"
#include "platform/owncolors.h"
#include "platform/rpcommon.h"
#include "platform/win1252.h"

#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

TformReport* formReport = nullptr;

namespace {

constexpr int kDefaultFontSize = 12;  // points, when baseFontSize is unusable
constexpr int kDefaultLinesPerInch = 6;
constexpr size_t kMaxLineChars = 500;
// The size the pictures were drawn for: a canvas scales them by whole
// multiples of it.
constexpr int kPicturePixelsPerInch = 96;
// A picture file larger than this is no picture a report page can hold.
constexpr size_t kBitmapMaxBytes = 64 * 1024 * 1024;
const QColor kMarkerRed(255, 0, 0);

struct Abbreviation {
    std::string_view line;
    std::string_view meaning;
};

constexpr Abbreviation kAbbreviations[] = {
    {"<cpi10>", "<size=12>"},
    {"<cpi12>", "<size=10>"},
    {"<cpi14>", "<size=9>"},
    {"<cpi15>", "<size=8>"},
    {"<cpi16>", "<size=7>"},
    {"<cpi17>", "<size=7>"},
    {"<lpi5>", "<lpi=5>"},
    {"<lpi6>", "<lpi=6>"},
    {"<lpi7>", "<lpi=7>"},
    {"<lpi8>", "<lpi=8>"},
    {"<lpi9>", "<lpi=9>"},
};

constexpr std::string_view kTags[] = {"<size=", "<lpi=", "<bold>", "</bold>",
                                      "<center>", "</center>", "<img src=", "<page>"};

std::string_view ExpandAbbreviation(std::string_view line)
{
    for (const Abbreviation& a : kAbbreviations)
        if (line == a.line) return a.meaning;
    return line;
}

bool StartsWith(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}

bool IsTagLine(std::string_view line)
{
    for (std::string_view tag : kTags)
        if (StartsWith(line, tag)) return true;
    return false;
}

// The number after a tag, as the C runtime's atoi reads it: leading white
// space, a sign, digits; no digits gives 0. Out-of-range values stop at the
// int limits.
int TagNumber(std::string_view line, size_t from)
{
    const std::string text(line.substr(std::min(from, line.size())));
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

QString FromReportBytes(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) text.append(QChar(static_cast<char16_t>(win1252::ToUnicode(c))));
    return text;
}

std::string ToReportBytes(const QString& text)
{
    std::string bytes;
    for (char32_t cp : text.toUcs4()) {
        const int b = win1252::FromUnicode(cp);
        bytes += b < 0 ? '?' : static_cast<char>(b);
    }
    return bytes;
}

QColor ToQColor(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The Windows font names of the reports stand for the faces the layouts'
// fonts stand for.
QString SystemFamily(const QString& family)
{
    if (family == QLatin1String("Lucida Sans Typewriter")) return LayoutFixedFamily();
    if (family == QLatin1String("MS Sans Serif") || family == QLatin1String("Arial")) return LayoutSansFamily();
    return family;
}

// Points to pixels on a canvas of ppi pixels per inch, rounded as the
// platform's MulDiv rounds; 0 when the size cannot be shown.
int PointsToPixels(int points, int ppi)
{
    if (points <= 0 || ppi <= 0) return 0;
    const long long pixels = (static_cast<long long>(points) * ppi + 36) / 72;
    return static_cast<int>(std::min<long long>(pixels, INT_MAX));
}

std::unique_ptr<QPrinter> OpenDefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

}  // namespace

bool IsMarkupLine(const std::string& line)
{
    return IsTagLine(line);
}

std::function<std::unique_ptr<QPrinter>()> TformReport::openPrinter = OpenDefaultPrinter;

TformReport::TformReport(QWidget* parent) : QWidget(parent), ui(new Ui::TformReport)
{
    ui->setupUi(this);
    move(192, 10);
    // The rendering measures the top panel before the window is first shown.
    layout()->activate();
    UseLayoutFonts(this);

    // The panel first, so that the window's ground leaves the labels on it
    // in the colours the panel gives them.
    ui->panelTop->setPalette(QApplication::palette());
    SetGroundColor(this, Qt::white);
    SetGroundColor(ui->memoEdit, Qt::yellow);
    ui->memoEdit->hide();

    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        focusBefore = focusNow;
        focusNow = now;
    });
}

TformReport::~TformReport() = default;

// ---- rendering ----

bool TformReport::IsLineVisible(int mode, int n) const
{
    return mode == PrintMode || ui->scrollVert->value() <= n;
}

int TformReport::TopMarginPixels() const
{
    return static_cast<int>(topMargin * pixelsPerInchY);
}

int TformReport::LeftMarginPixels() const
{
    return static_cast<int>(leftMargin * pixelsPerInchX);
}

void TformReport::RenderReport(QPainter& canvas, int mode, int page)
{
    const bool print = mode == PrintMode;
    CanvasStyle& style = print ? printStyle : screenStyle;
    QPaintDevice* device = canvas.device();

    int p = 1;
    int t = 0;
    int linesPerInch = kDefaultLinesPerInch;

    pixelsPerInchX = device->logicalDpiX();
    pixelsPerInchY = device->logicalDpiY();
    const int fontSize = baseFontSize > 0 ? baseFontSize : kDefaultFontSize;
    scrollStep = pixelsPerInchX / fontSize;
    lineHeight = pixelsPerInchY / linesPerInch;

    int x0 = LeftMarginPixels();
    int y = TopMarginPixels();
    if (!print) {
        x0 += offsetX - ui->scrollHoriz->value() * scrollStep;
        y += ui->panelTop->height() + offsetY;
    }

    QFont font(SystemFamily(fontName));
    font.setPixelSize(std::max(1, PointsToPixels(fontSize, pixelsPerInchY)));
    if (boldAll) style.bold = true;
    if (!print) {
        canvas.fillRect(QRect(0, 0, device->width(), device->height()), ToQColor(backColor));
        style.color = ToQColor(textColor);
    }
    auto useFont = [&] {
        font.setBold(style.bold);
        canvas.setFont(font);
        canvas.setPen(style.color);
    };
    // Text is placed by the top of its line, as the rest of the system
    // places it; Qt draws from the baseline.
    auto drawLine = [&](const QString& text) {
        canvas.drawText(QPoint(x0, y + canvas.fontMetrics().ascent()), text);
        y += lineHeight;
    };
    auto drawInRed = [&](const QString& text) {
        canvas.setPen(kMarkerRed);
        drawLine(text);
        style.color = ToQColor(textColor);
        canvas.setPen(style.color);
    };
    useFont();

    if (!lines) return;
    for (const std::string& stored : *lines) {
        const std::string_view line = ExpandAbbreviation(stored);
        const bool onThisPage = !print || p == page;

        if (StartsWith(line, "<size=")) {
            const int pixels = PointsToPixels(TagNumber(line, 6), pixelsPerInchY);
            if (pixels > 0) font.setPixelSize(pixels);
            useFont();
        } else if (StartsWith(line, "<lpi=")) {
            linesPerInch = TagNumber(line, 5);
            if (linesPerInch <= 0) linesPerInch = kDefaultLinesPerInch;
            lineHeight = pixelsPerInchY / linesPerInch;
        } else if (StartsWith(line, "<bold>")) {
            if (!boldAll) style.bold = true;
            useFont();
        } else if (StartsWith(line, "</bold>")) {
            if (!boldAll) style.bold = false;
            useFont();
        } else if (StartsWith(line, "<center>")) {
            centering = true;
        } else if (StartsWith(line, "</center>")) {
            centering = false;
        } else if (StartsWith(line, "<img src=")) {
            // A picture belongs to the page and the view of its place in
            // the flow, as text does.
            if (!onThisPage || !IsLineVisible(mode, t)) continue;
            const std::string_view read = line.substr(0, kMaxLineChars);
            std::string_view name = read.substr(9);
            if (!name.empty() && name.front() == '"') {
                name.remove_prefix(1);
                name = name.substr(0, name.find('"'));
            }
            const QString path = FromReportBytes(name);
            if (!PathExists(path.toLocal8Bit().constData())) {
                drawInRed(FromReportBytes(read));
                continue;
            }
            // Read as a file that cannot block: a FIFO of that name would
            // hold the window for good.
            std::string bytes;
            ReadRegularFile(path.toLocal8Bit().toStdString(), bytes, kBitmapMaxBytes);
            QByteArray data = QByteArray::fromStdString(bytes);
            QBuffer buffer(&data);
            QImageReader reader(&buffer, "bmp");
            reader.setAutoDetectImageFormat(false);
            const QImage bitmap = reader.read();
            if (bitmap.isNull()) throw std::runtime_error("Bitmap image is not valid");
            const int w = bitmap.width() * (pixelsPerInchX / kPicturePixelsPerInch);
            const int h = bitmap.height() * (pixelsPerInchY / kPicturePixelsPerInch);
            int x = x0;
            if (centering) x = std::max(x0, pixelsPerInchX * 8 / 2 - w / 2);
            canvas.drawImage(QRect(x, y, w, h), bitmap);
            y += h;
        } else if (StartsWith(line, "<page>")) {
            ++p;
            if (!print && IsLineVisible(mode, t))
                drawInRed(QStringLiteral("========== Page %1 ==========").arg(p));
        } else {
            if (onThisPage && IsLineVisible(mode, t)) {
                std::string text(line.substr(0, kMaxLineChars));
                std::replace(text.begin(), text.end(), '\t', '~');
                drawLine(FromReportBytes(text));
            }
        }
        // Every branch above but the text line's is a tag line.
        if (!IsTagLine(line)) ++t;
    }

    if (!print && IsLineVisible(mode, static_cast<int>(std::min<size_t>(lines->size(), INT_MAX))))
        drawInRed(QStringLiteral("========== End of report =========="));
}

void TformReport::FormPaint()
{
    QPainter canvas(this);
    try {
        RenderReport(canvas, ScreenMode, 1);
    } catch (...) {
        // An exception must not unwind through the paint machinery; it
        // reaches the error box from the event loop instead.
        QMetaObject::invokeMethod(
            this, [error = std::current_exception()] { std::rethrow_exception(error); },
            Qt::QueuedConnection);
    }
}

// ---- commands ----

void TformReport::PrintPages(QPrinter& printer, int fromPage, int toPage)
{
    // Pages the print dialog's own page list leaves out are skipped.
    const QPageRanges chosen =
        printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    std::vector<int> pages;
    for (int p = fromPage; p <= toPage; ++p)
        if (chosen.isEmpty() || chosen.contains(p)) pages.push_back(p);

    printer.setDocName(windowTitle());
    QPainter canvas;
    if (!canvas.begin(&printer))
        throw std::runtime_error("Printing could not start on " + printer.printerName().toStdString());
    try {
        for (size_t i = 0; i < pages.size(); ++i) {
            RenderReport(canvas, PrintMode, pages[i]);
            if (i + 1 < pages.size()) printer.newPage();
        }
    } catch (...) {
        // A half-printed report is not sent to the printer.
        printer.abort();
        throw;
    }
    canvas.end();
}

void TformReport::btnPrintClick()
{
    if (!lines) return;
    std::unique_ptr<QPrinter> printer = openPrinter ? openPrinter() : nullptr;
    if (!printer) {
        ShowError(QStringLiteral("There is no printer to print on. Set up a default printer and try again."));
        return;
    }
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    // A report that names no pages still has its first one.
    const int lastPage = std::max(1, pageCount);
    QPrintDialog dlgPrint(printer.get(), this);
    dlgPrint.setOptions(QAbstractPrintDialog::PrintPageRange);
    dlgPrint.setMinMax(1, lastPage);
    printer->setFromTo(1, lastPage);
    if (dlgPrint.exec() != QDialog::Accepted) return;

    int from = 1;
    int to = lastPage;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = printer->fromPage();
        to = printer->toPage();
    }
    PrintPages(*printer, from, to);
}

void TformReport::scrollVertChange()
{
    ui->labelLines->setText(
        QStringLiteral("Line %1 of %2").arg(ui->scrollVert->value() + 1).arg(lineCount));
    update();
}

void TformReport::scrollHorizChange()
{
    update();
}

void TformReport::btnCopyClick()
{
    if (!lines) return;
    std::string text;
    for (const std::string& line : *lines) {
        if (IsMarkupLine(line)) continue;
        text += line;
        text += "\r\n";
    }
    QGuiApplication::clipboard()->setText(FromReportBytes(text));
}

void TformReport::btnSaveClick()
{
    if (!lines) return;
    char folder[kSettingSize];
    ReadSetting("Report", "SaveDir", QDir::homePath().toLocal8Bit().constData(), folder);

    if (!SaveDlg) SaveDlg = new QFileDialog(this);
    SaveDlg->setWindowTitle(QStringLiteral("Save text to file"));
    SaveDlg->setAcceptMode(QFileDialog::AcceptSave);
    SaveDlg->setFileMode(QFileDialog::AnyFile);
    SaveDlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    SaveDlg->setDirectory(QString::fromLocal8Bit(folder));
    SaveDlg->selectFile(QFileInfo(fileName).fileName());
    if (SaveDlg->exec() != QDialog::Accepted) return;
    const QString chosen = SaveDlg->selectedFiles().value(0);
    if (chosen.isEmpty()) return;

    std::string text;
    for (const std::string& line : *lines) {
        text += line;
        text += "\r\n";
    }
    // The file is replaced whole, so a full disk leaves the old one as it
    // was; a device the user chose (a printer port) is written as it is.
    ReplaceOptions options;
    options.nonRegular = NonRegularTarget::WriteInPlace;
    switch (ReplaceFileContents(QFile::encodeName(chosen).toStdString(), text, options)) {
    case 0:
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
        throw std::runtime_error("Cannot write file " + chosen.toStdString());
    default:
        throw std::runtime_error("Cannot create file " + chosen.toStdString());
    }

    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? chosen : slash == 0 ? QStringLiteral("/")
                                                        : chosen.left(slash);
    WriteSetting("Report", "SaveDir", dir.toLocal8Bit().constData());
}

void TformReport::btnEditClick()
{
    QPlainTextEdit* memo = ui->memoEdit;
    if (!editing) {
        editing = true;
        ui->btnEdit->setText(QStringLiteral("&Done"));
        ui->btnPrint->setEnabled(false);
        ui->btnCopy->setEnabled(false);
        ui->btnSave->setEnabled(false);
        QStringList text;
        if (lines)
            for (const std::string& line : *lines) text << FromReportBytes(line);
        memo->clear();
        memo->setPlainText(text.join(QLatin1Char('\n')));
        memo->moveCursor(QTextCursor::Start);
        memo->show();
        return;
    }

    editing = false;
    memo->hide();
    ui->btnEdit->setText(QStringLiteral("&Edit"));
    ui->btnPrint->setEnabled(true);
    ui->btnCopy->setEnabled(true);
    ui->btnSave->setEnabled(true);
    // Blocks keep their text as typed (toPlainText would turn no-break
    // spaces into blanks). A final empty line is the end of the text, not
    // a line of the report.
    auto edited = std::make_unique<std::vector<std::string>>();
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        edited->push_back(ToReportBytes(b.text()));
    if (!edited->empty() && edited->back().empty()) edited->pop_back();
    lines = std::move(edited);
    memo->clear();
    update();
}

void TformReport::btnCloseClick()
{
    ui->memoEdit->clear();
    close();
}

// ---- window events ----

void TformReport::FormActivate()
{
    RestoreWindowPosition(this, "Report");
    if (fixedTop != 0 && fixedLeft != 0) move(fixedLeft, fixedTop);
}

void TformReport::FormClose()
{
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        SaveWindowPosition(this, "Report");
    lines.reset();
}

bool TformReport::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        const bool justShown = std::exchange(activatedByShow, false);
        QWindow* own = windowHandle();
        QWindow* previous = focusNow == own ? focusBefore.data() : focusNow.data();
        if (!justShown && previous && previous != own && previous->transientParent() != own)
            emit OnActivate();
    }
    return QWidget::event(e);
}

void TformReport::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous()) {
        activatedByShow = true;
        emit OnActivate();
    }
}

void TformReport::paintEvent(QPaintEvent*)
{
    emit OnPaint();
}

void TformReport::closeEvent(QCloseEvent* e)
{
    emit OnClose();
    e->accept();
}

void TformReport::keyPressEvent(QKeyEvent* e)
{
    // Exit is both the default and the cancel button.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        ui->btnClose->click();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}
