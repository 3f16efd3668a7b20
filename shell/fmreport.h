#pragma once
// The report window: shows, prints, copies, saves and edits a report written
// in a small line mark-up. Lines are plain text unless they begin with a tag
// ("<size=", "<lpi=", "<bold>", "</bold>", "<center>", "</center>",
// "<img src=", "<page>"); a few whole-line abbreviations ("<cpi10>",
// "<lpi6>", ...) stand for tags.
//
// The program creates the window at start-up and never fills or shows it.
// Code that does gives it `lines` and the other inputs below, then shows it.
//
// The window is laid out by forms/fmreport.ui; its components are reached
// through `ui`. Handlers keep the names the layout binds them by.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QPainter;
class QPrinter;
class QWindow;

namespace Ui {
class TformReport;
}

// True when the line begins with one of the eight tags. The whole-line
// abbreviations as they stand ("<cpi10>") are not tags, nor is a tag in
// other case or after a blank.
bool IsMarkupLine(const std::string& line);

class TformReport : public QWidget {
    Q_OBJECT

public:
    explicit TformReport(QWidget* parent = nullptr);
    ~TformReport() override;

    std::unique_ptr<Ui::TformReport> ui;

    // The two ways of rendering: the whole report on the window, scrolled
    // by the scroll bars, or one page of it on paper.
    static constexpr int ScreenMode = 0;
    static constexpr int PrintMode = 1;

    // Draws on any canvas; the canvas's device gives the pixels per inch.
    // In print mode only the lines of `page` (numbered from 1) are drawn.
    // A picture file that cannot be read as a bitmap throws.
    void RenderReport(QPainter& canvas, int mode, int page);
    // True in print mode; on screen, when the text line numbered n is not
    // scrolled away.
    bool IsLineVisible(int mode, int n) const;
    int TopMarginPixels() const;
    int LeftMarginPixels() const;

    // Prints pages fromPage to toPage as one document on an open printer.
    void PrintPages(QPrinter& printer, int fromPage, int toPage);

    // The printer that Print uses: the system's default printer, or none
    // when no printer is set up. Tests replace it to print into a PDF file.
    static std::function<std::unique_ptr<QPrinter>()> openPrinter;

    // Of the latest rendering.
    int pixelsPerInchX = 0;
    int pixelsPerInchY = 0;
    int scrollStep = 0;
    int lineHeight = 0;
    // Inputs (see the top of this file); as created all are zero or empty.
    int baseFontSize = 0;  // points; 12 is used when not positive
    int pageCount = 0;
    int lineCount = 0;
    int offsetX = 0;
    int offsetY = 0;
    float topMargin = 0;  // inches
    float leftMargin = 0;
    bool boldAll = false;
    // Survives from one rendering to the next, as the mark-up leaves it.
    bool centering = false;
    bool landscape = false;
    bool editing = false;
    int fixedTop = 0;
    int fixedLeft = 0;
    uint32_t textColor = 0;  // 0x00BBGGRR
    uint32_t backColor = 0;
    QString fontName;
    QString fileName;
    // The report: Windows-1252 bytes, one line each. Absent until a report
    // is given and again after the window closes.
    std::unique_ptr<std::vector<std::string>> lines;

    // Created on the first Save.
    QFileDialog* SaveDlg = nullptr;

signals:
    void OnActivate();
    void OnPaint();
    void OnClose();

public slots:
    void FormActivate();
    void FormPaint();
    void FormClose();
    void btnPrintClick();
    void scrollVertChange();
    void scrollHorizChange();
    void btnCopyClick();
    void btnSaveClick();
    void btnEditClick();
    void btnCloseClick();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // A canvas keeps its font style and colour between renderings; only the
    // size and name are set afresh each time.
    struct CanvasStyle {
        bool bold = false;
        QColor color = Qt::black;
    };
    CanvasStyle screenStyle;
    CanvasStyle printStyle;
    // Activation as the user sees it: showing the window, or coming to it
    // from another window of the program. Coming back from this window's
    // own dialogs and message boxes, or from another program, is not one.
    bool activatedByShow = false;
    QPointer<QWindow> focusBefore;
    QPointer<QWindow> focusNow;
};

extern TformReport* formReport;
