#pragma once
// The colour settings window: the user picks the viewer's five colours on a
// sample page; OK keeps and saves them, anything else puts them back. The
// same class moves the colour set between the viewer and the settings file.
//
// The colours live in formViewer and are edited there in place while the
// window is open. Laid out by forms/fmcolors.ui.
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QString>
#include <functional>
#include <memory>

#include "viewer/fmviewer.h"

class QColorDialog;
class QWidget;

namespace Ui {
class TformColors;
}

// A panel that reports a click, as the colour swatches do.
class ClickPanel : public QFrame {
    Q_OBJECT

public:
    using QFrame::QFrame;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The settings' colour order 0x00BBGGRR from a screen colour.
ViewerColor FromQColor(const QColor& c);


class TformColors : public QDialog {
    Q_OBJECT

public:
    explicit TformColors(QWidget* parent = nullptr);
    ~TformColors() override;

    // Shows the window modally; OK saves the colours, any other way out
    // restores the ones it opened with.
    void EditColors();
    // Reads the five colours from the settings into the viewer.
    void LoadColors();
    // Writes the five colours, unless in view-only mode.
    void SaveColors();
    // Paints the swatches and the sample page from the viewer's colours.
    void ShowSample();

    QString dialogTitle;
    struct Colors {
        ViewerColor pageBack, vBack, vText, hBack, hText;
    } savedColors{};

    QColorDialog* dlgColor;
    std::unique_ptr<Ui::TformColors> ui;

    // How the colour dialog is run: exec() unless a test answers it.
    static std::function<int(QColorDialog&)> runColorDialog;

public slots:
    void btnOkClick();
    void btnCancelClick();
    void btnPageBackClick();
    void btnHomeTextClick();
    void btnHomeBackClick();
    void btnVisTextClick();
    void btnVisBackClick();
    void dlgColorShow();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PickColor(const char* title, ViewerColor& field);
};

extern TformColors* formColors;
