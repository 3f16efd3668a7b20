/*
 * Grabs the window's picture as an image and draws it on a high-resolution printer, at its size on
 * screen or shrunk to fit the page. The caller's prepare step runs before the printer check, so a
 * printer pointed at a file passes that check with no system printer. Each failure throws an error
 * that names what.
 */
#include "platform/printwindow.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>
#include <stdexcept>

void PrintWindowImage(QWidget* window, const QString& what,
                      const std::function<void(QPrinter&)>& prepare)
{
    QPrinter printer(QPrinter::HighResolution);
    if (prepare) prepare(printer);
    if (printer.outputFileName().isEmpty() && QPrinterInfo::defaultPrinter().isNull())
        throw std::runtime_error(("Cannot print " + what + ": no printer is installed").toStdString());
    printer.setDocName(window->windowTitle());

    const QImage image = window->grab().toImage();
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(("Cannot print " + what + ": the printer could not be opened").toStdString());
    // The window keeps its size on paper, or is shrunk to fit the page.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Printer dots per screen pixel: a printer at 600 dots per inch and a window at 96 give 6.25,
    // so a window 640 pixels wide takes 4000 dots.
    const double perPixel = double(printer.resolution()) / window->logicalDpiX();
    QSizeF size = QSizeF(image.size()) * perPixel;
    if (size.width() > page.width() || size.height() > page.height())
        size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw std::runtime_error(("Cannot print " + what + ": the printer reported an error").toStdString());
}
