#pragma once
// Prints a window's picture on the default printer, without a dialog, as the
// viewer and the player window print themselves.
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// prepare, when set, may point the printer elsewhere (a PDF file in the
// tests). Throws std::runtime_error naming `what` ("the viewer window") when
// there is no printer or printing fails.
void PrintWindowImage(QWidget* window, const QString& what,
                      const std::function<void(QPrinter&)>& prepare);
