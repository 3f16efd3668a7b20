#pragma once
// The viewer window: one game, its scoreboard and seven pages, followed live
// by a one-second timer that reloads the game file when it changes, fetches
// an http game every 16 ticks and writes the alive file every 6 ticks.
//
// The window is laid out by forms/fmviewer.ui; its components are reached
// through `ui`. Handlers keep the names the layout binds them by.
#include <QDialog>
#include <QColor>
#include <QString>
#include <QStyle>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/helpers.h"

class QKeyEvent;
class QLabel;
class QListWidget;
class QPrinter;
class QPainter;
class QLocale;
class QRect;
struct BoxLine;

namespace Ui {
class TformViewer;
}

// A colour as the settings and the colour window keep it: 0x00BBGGRR.
using ViewerColor = quint32;
inline QColor ToQColor(ViewerColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

class TformViewer : public QDialog {
    Q_OBJECT

public:
    explicit TformViewer(QWidget* parent = nullptr);
    ~TformViewer() override;

    // The generated layout; the page fillers and the commands work on it.
    std::unique_ptr<Ui::TformViewer> ui;

    // Ticks every 1000 ms from construction to the end of the run, also
    // while the window is hidden.
    QTimer timerMonitor;

    // ---- window, opening a game, live refresh (fmviewer.cpp) ----

    // Views a local path or an http URL; returns when the window is closed.
    // An error of the loader leaves before the window is shown. The alive
    // file (none when empty) names the game as given here; in view-only
    // mode the colours are not stored.
    void ShowGame(const QString& gameName, const QString& aliveFile, bool viewOnly);
    // Loads gameFile once; refreshes the display when the load completed,
    // and tells whether it did.
    bool ReloadGame();
    // Puts the five colours on the pages' panels, headings and lists.
    void ApplyColors();

    // Window state.
    int scaleSteps = 1;
    int playsPeriod = 1;
    ViewerColor colorPageBack = 0x00E1FFFF;
    ViewerColor colorVBack = 0x00EBEBEB;
    ViewerColor colorHBack = 0x00EBEBEB;
    ViewerColor colorVText = 0x00800000;
    ViewerColor colorHText = 0x00000080;
    QString gameFile;  // the watched local file (for http the run's fetched game, "7.game.xml")
    QString gameName;  // as ShowGame was given it, for the alive file
    QString aliveFile;  // none when empty
    bool viewOnly = false;
    bool paused = false;
    bool monitoring = false;  // from ShowGame until the window closes
    bool colorsWarned = false;
    bool autoReload = false;  // set by Update for the rest of the run
    bool activatedOnce = false;

    // Live-refresh state. One viewer exists per run, so these are per run.
    QString gameUrl;  // empty for a local game
    FileStamp fileStamp;  // a cleared stamp forces the next tick to reload
    bool loadFailed = false;  // the last load stopped short of the end tag
    int aliveTicks = 0;
    int fetchTicks = 0;
    static constexpr int fetchPeriod = 15;
    int staleTicks = 0;
    int missingCount = 0;  // missing-game-file reports so far; never reset

public slots:
    void FormActivate();
    void FormClose();
    void timerMonitorTimer();
    void btnPauseClick();
    void lblPausedClick();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int result) override;

private:
    void ReportMissingGameFile();
    // The pages as the layout has them, as before the first game of a run;
    // the status line says why no game shows.
    void ShowLayoutState(const QString& status);
    void WriteAliveFile();
    void SetBoardColor(ViewerColor c);
    void PlacePausedNotice();
    // What ShowLayoutState puts back: the labels' texts and the controls
    // the layout hides, taken at construction.
    std::vector<std::pair<QLabel*, QString>> layoutTexts;
    std::vector<std::pair<QWidget*, bool>> layoutHidden;
    QString layoutCaption;

public:
    // ---- http fetch (fmviewer_fetch.cpp) ----

    // Fetches url into the run's body file and, on success, copies it to
    // localName (one of the run's fetched files, runpaths.h);
    // true when the copy took place. Transport errors are thrown; a fetch
    // requested while one runs returns false at once.
    bool FetchUrl(const QString& url, const QString& localName, bool reportFailure);
    // Shows the fetch's status beside the viewer's own status line (the
    // launcher's); and opens the viewer's help. Set by the launcher.
    std::function<void(const QString&)> echoStatus;
    std::function<void()> showHelp;
    bool fetchBusy = false;
    bool fetchReportFailure = false;
    QString fetchTarget;
    bool fetchOk = false;  // the outcome of the running fetch
    // Why a good answer could not be copied to its local name, as the
    // system words it (" (No space left on device)"); empty otherwise.
    QString fetchCopyFailure;

public slots:
    void httpXmlSuccess();
    void httpXmlFailure();

public:
    // ---- display and pages (fmviewer_display.cpp, fmviewer_pages.cpp) ----

    void UpdateDisplay();
    void FillGeneralInfo();
    void FillRoster(int t);
    void FillScoresPenalties();
    void FillTeamStats();
    void FillGoalieStats(int t);
    void FillPlayerStats(int t);
    void ShowPeriodButtons();
    void FillPlayByPlay(int period);
    void FillSummary();
    // Paint one line of an owner-drawn list; the first character of the
    // line is its colour code and is not drawn.
    void lbPlaysDrawItem(QPainter* canvas, QListWidget* control, int index,
                         const QRect& rect, QStyle::State state);
    void lbScoringSummaryDrawItem(QPainter* canvas, QListWidget* control, int index,
                                  const QRect& rect, QStyle::State state);

private:
    // Puts the line painters on the owner-drawn lists; safe to call again.
    void InstallLineDrawers();

public slots:
    void btn1stClick();
    void btn2ndClick();
    void btn3rdClick();
    void btn4thClick();
    void btn5thClick();
    void btn6thClick();
    void btn7thClick();

    // ---- commands, keys and scaling (fmviewer_commands.cpp) ----

public:
    // Opens the player window for the team's player of that name (Windows-1252
    // bytes; trailing blanks do not count). A name on no roster line opens it
    // with an empty uniform.
    void ShowPlayerByName(int team, const std::string& name);
    // One step larger (+1) or smaller (-1), for the viewer and the player
    // window; at the smallest size "-" does nothing.
    void ScaleViewer(int step);
    // The per-control steps: geometry times factor (truncated), font size
    // plus step. A list placed under a heading follows the heading.
    void ScaleControl(QWidget* control, int step, float factor);
    void ScaleMemo(QWidget* control, int step, float factor);
    void ScaleListBox(QListWidget* list, int step, float factor, QWidget* heading);

    // Called on the printer before Print prints; tests direct the output
    // into a file with it.
    static std::function<void(QPrinter&)> preparePrinter;

public slots:
    void btnColorsClick();
    void btnUpdateClick();
    void btnPrintClick();
    void btnCopyClick();
    void btnHelpClick();
    void btnPlusClick();
    void btnMinusClick();
    void lbVrosterDblClick();
    void lbHrosterDblClick();
    void lbStatsVstatsDblClick();
    void lbStatsHstatsDblClick();
    void lbStatsVgoalieDblClick();
    void lbStatsHgoalieDblClick();

public:
    // The window's key preview: the character of every key typed while the
    // viewer is active, whichever of its controls has the focus. The key
    // goes on to that control as well.
    void FormKeyPress(QChar key);
    // Enter on a player list opens the selected player, like a double-click.
    void lbVrosterKeyDown(int key);
    void lbHrosterKeyDown(int key);
    void lbStatsVstatsKeyDown(int key);
    void lbStatsHstatsKeyDown(int key);
    void lbStatsVgoalieKeyDown(int key);
    void lbStatsHgoalieKeyDown(int key);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Key preview watches the application's key events from construction on.
    void InstallKeyPreview();
    friend class ViewerKeyPreview;
    // Picks the keys typed into the viewer out of the application's key
    // events; never stops one.
    void PreviewKey(QObject* watched, QKeyEvent* e);
    void ListDblClick(QListWidget* list, int team);
    void ListKeyDown(QListWidget* list, int team, int key);
};

extern TformViewer* formViewer;

// The clock of the alive file's first line: the locale's long time format
// without its time zone (a "t" outside quotes, with the brackets that hold
// it alone and the blanks and comma that part it from the clock), since the
// programs that read the file read a clock.
QString AliveClockFormat(const QLocale& locale);
