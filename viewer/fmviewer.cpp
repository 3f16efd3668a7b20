// The viewer window: construction, activation, opening a game, the timer
// that follows it live, pause, and the alive file.
#include "viewer/fmviewer.h"

#include "platform/layoutfonts.h"

#include "game/fmloadg.h"
#include "game/helpers.h"
#include "game/runpaths.h"
#include "game/textfile.h"
#include "platform/fileio.h"
#include "platform/application.h"
#include "platform/formactivation.h"
#include "platform/httpfetch.h"
#include "platform/owncolors.h"
#include "platform/rpcommon.h"
#include "platform/statusline.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "ui_fmviewer.h"

#include <QDate>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTime>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

TformViewer* formViewer = nullptr;

namespace {

constexpr ViewerColor kNavy = 0x00800000;
constexpr ViewerColor kGrey = 0x00808080;
constexpr int kPausedWidth = 47;


// A path for the file calls, in the encoding the system gives file names.
std::string FilePath(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

bool IsExistingFile(const QString& name)
{
    std::error_code ec;
    return !name.isEmpty() && std::filesystem::is_regular_file(FilePath(name), ec);
}

// Why the game file could not be loaded: too large to be read, or as the
// system words it (" (Permission denied)"), or nothing when it could be read
// but held no whole game.
QString LoadFailureReason(const QString& name)
{
    if (formLoadGame->tooLarge) return " (" + QString::fromStdString(InputTooLargeText()) + ")";
    const std::string path = FilePath(name);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    std::string reason;
    if (ec) {
        reason = ec.message();
    } else if (std::filesystem::is_directory(status)) {
        reason = FileErrorText(EISDIR);
    } else if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        reason = FileErrorText(kNotRegularFile);
    } else if (const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd >= 0) {
        // Opened without waiting, as the name may have become a FIFO since.
        ::close(fd);
    } else {
        reason = FileErrorText(errno);
    }
    return reason.empty() ? QString() : " (" + QString::fromLocal8Bit(reason) + ")";
}

}  // namespace

QString AliveClockFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == '\'') quoted = !quoted;
        if (quoted || format[i] != 't') continue;
        qsizetype begin = i, end = i;
        while (end < format.size() && format[end] == 't') ++end;
        // Brackets that hold the zone alone ("H:mm:ss (t)") go with it.
        if (begin > 0 && end < format.size() &&
            ((format[begin - 1] == '(' && format[end] == ')') || (format[begin - 1] == '[' && format[end] == ']'))) {
            --begin;
            ++end;
        }
        // So do the blanks and the comma that part it from the clock, before
        // it, or after it where it stands first.
        while (begin > 0 && (format[begin - 1].isSpace() || format[begin - 1] == ',')) --begin;
        if (begin == 0)
            while (end < format.size() && format[end].isSpace()) ++end;
        format.remove(begin, end - begin);
        i = begin - 1;
    }
    return format.trimmed();
}

TformViewer::TformViewer(QWidget* parent) : QDialog(parent), ui(new Ui::TformViewer)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Run modally, it blocks only the windows it was opened from: the player
    // window beside it stays usable without being kept above it.
    setWindowModality(Qt::WindowModal);
    UseLayoutFonts(this);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->property("autoSize").toBool()) label->adjustSize();
    for (QListWidget* list : findChildren<QListWidget*>())
        list->setItemDelegate(new FixedLineDelegate(list));

    // The status line ends where the buttons begin; a longer path or URL is
    // shown shortened in the middle, whole in its tooltip.
    const QRect info = ui->lblInfo->geometry();
    ui->lblInfo->setGeometry(info.x(), info.y(), ui->btnHelp->x() - 4 - info.x(), info.height());
    ElideInMiddle(ui->lblInfo);
    // Enter belongs to the control with the focus (a player list opens the
    // player): no button of the viewer is pressed by it.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    for (QLabel* label : findChildren<QLabel*>())
        if (label != ui->lblPaused) layoutTexts.emplace_back(label, label->text());
    for (QWidget* w : {static_cast<QWidget*>(ui->btn1st), static_cast<QWidget*>(ui->btn2nd),
                       static_cast<QWidget*>(ui->btn3rd), static_cast<QWidget*>(ui->btn4th),
                       static_cast<QWidget*>(ui->btn5th), static_cast<QWidget*>(ui->btn6th),
                       static_cast<QWidget*>(ui->btn7th), static_cast<QWidget*>(ui->lblBoardVtol),
                       static_cast<QWidget*>(ui->lblBoardHtol)})
        layoutHidden.emplace_back(w, w->isHidden());
    layoutCaption = windowTitle();

    ui->pnlTop->installEventFilter(this);
    ui->lblPaused->installEventFilter(this);
    FormActivation::Install();
    InstallKeyPreview();

    gameFile.clear();
    scaleSteps = 1;
    playsPeriod = 1;
    paused = monitoring = autoReload = activatedOnce = colorsWarned = false;
    SetBoardColor(kNavy);
    ui->btnPause->setText("Pause");
    fileStamp = FileStamp{};

    // Queued, so that a tick waiting in a nested loop (a message box, the
    // fetch) does not hold the timer back: the next ticks run inside it.
    timerMonitor.setInterval(1000);
    connect(&timerMonitor, &QTimer::timeout, this, &TformViewer::timerMonitorTimer,
            Qt::QueuedConnection);
    timerMonitor.start();
}

TformViewer::~TformViewer() = default;

void TformViewer::SetBoardColor(ViewerColor c)
{
    SetGroundColor(ui->pnlTop, ToQColor(c));
    SetGroundColor(ui->lblBoardLastPlay, ToQColor(c));
    SetGroundColor(ui->lblBoardTmInfo, ToQColor(c));
}

// The pause notice keeps to the right edge of the scoreboard at its full
// height, and is as wide as its text needs.
void TformViewer::PlacePausedNotice()
{
    QLabel* notice = ui->lblPaused;
    const int width = std::max(kPausedWidth, notice->sizeHint().width());
    notice->setGeometry(ui->pnlTop->width() - width, 0, width, ui->pnlTop->height());
}

bool TformViewer::event(QEvent* e)
{
    const bool result = QDialog::event(e);
    // Only a change of form counts: not the closing of a message box over
    // the viewer, nor a return from another program.
    if (e->type() == QEvent::WindowActivate && FormActivation::Previous() != this) FormActivate();
    return result;
}

bool TformViewer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->pnlTop && e->type() == QEvent::Resize) {
        PlacePausedNotice();
    } else if (watched == ui->lblPaused && e->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::LeftButton && ui->lblPaused->rect().contains(mouse->position().toPoint()))
            lblPausedClick();
    }
    return QDialog::eventFilter(watched, e);
}

void TformViewer::done(int result)
{
    // Every way of closing (close box, Escape, a program call) ends here.
    // A fetch the timer started waits in a loop nested below this one, and
    // the viewer's own loop can end only after it: a server that trickles a
    // byte at a time would keep the program without any window for hours.
    if (fetchBusy) httpfetch::Cancel();
    FormClose();
    QDialog::done(result);
}

void TformViewer::FormActivate()
{
    // The colour window is made after the viewer; without it the colours
    // stay as they are.
    if (formColors) formColors->LoadColors();
    ApplyColors();

    // A label breaks its lines at line feeds.
    ui->lblPaused->setText("\n *** PAUSED *** \n Press <Resume> to continue ");
    PlacePausedNotice();
    ui->lblPaused->setVisible(paused);

    static const struct {
        const char* key;
        QPushButton* Ui::TformViewer::*button;
    } controls[] = {
        {"Help", &Ui::TformViewer::btnHelp},
        {"Plus", &Ui::TformViewer::btnPlus},
        {"Minus", &Ui::TformViewer::btnMinus},
        {"Copy", &Ui::TformViewer::btnCopy},
        {"Print", &Ui::TformViewer::btnPrint},
        {"Update", &Ui::TformViewer::btnUpdate},
        {"Colors", &Ui::TformViewer::btnColors},
        {"Pause", &Ui::TformViewer::btnPause},
    };
    char value[kSettingSize];
    for (const auto& control : controls) {
        ReadSetting("Controls", control.key, "1", value);
        (ui.get()->*control.button)->setEnabled(value[0] != '0');
    }

    if (activatedOnce) return;
    activatedOnce = true;
    ReadSetting("Controls", "Resize", "0", value);
    const int steps = SettingInt(value);
    if (steps > 0) {
        showMaximized();
        for (int i = 0; i < steps; ++i) ScaleViewer(+1);
    } else if (value[0] == '*') {
        showMaximized();
    }
}

void TformViewer::ApplyColors()
{
    for (QWidget* w : {static_cast<QWidget*>(ui->pnlSummary), static_cast<QWidget*>(ui->pnlScoring),
                       static_cast<QWidget*>(ui->lbScoringSummary), static_cast<QWidget*>(ui->pnlTeam),
                       static_cast<QWidget*>(ui->pnlVstats), static_cast<QWidget*>(ui->lblStatsVteam),
                       static_cast<QWidget*>(ui->pnlHstats), static_cast<QWidget*>(ui->lblStatsHteam),
                       static_cast<QWidget*>(ui->pnlRuns), static_cast<QWidget*>(ui->pnlPlays),
                       static_cast<QWidget*>(ui->lblPlays), static_cast<QWidget*>(ui->lbPlays)})
        SetGroundColor(w, ToQColor(colorPageBack));

    SetGroundColor(ui->lblScoringSummary, ToQColor(0x00000000));
    SetTextColor(ui->lblScoringSummary, ToQColor(0x00FFFFFF));

    // A heading shows its side's colours reversed.
    for (QWidget* w : {ui->lblSummaryVroster, ui->lblVpens, ui->lblStatsVstats, ui->lblStatsVgoalie}) {
        SetGroundColor(w, ToQColor(colorVText));
        SetTextColor(w, ToQColor(colorVBack));
    }
    for (QWidget* w : {ui->lbVroster, ui->lbVpens, ui->lbStatsVstats, ui->lbStatsVgoalie}) {
        SetGroundColor(w, ToQColor(colorVBack));
        SetTextColor(w, ToQColor(colorVText));
    }
    for (QWidget* w : {ui->lblSummaryHroster, ui->lblHpens, ui->lblStatsHstats, ui->lblStatsHgoalie}) {
        SetGroundColor(w, ToQColor(colorHText));
        SetTextColor(w, ToQColor(colorHBack));
    }
    for (QWidget* w : {ui->lbHroster, ui->lbHpens, ui->lbStatsHstats, ui->lbStatsHgoalie}) {
        SetGroundColor(w, ToQColor(colorHBack));
        SetTextColor(w, ToQColor(colorHText));
    }
}

void TformViewer::ShowGame(const QString& gameName, const QString& aliveFile, bool viewOnly)
{
    this->gameName = gameName;
    this->aliveFile = aliveFile;
    this->viewOnly = viewOnly;
    QString path = gameName;
    // Only the lower-case scheme names a URL; "HTTP..." is a local name.
    if (path.startsWith("http", Qt::CaseSensitive)) {
        gameUrl = path;
        path = QFile::decodeName(FetchedFileName(FetchedFile::Game).c_str());
        std::error_code ec;
        std::filesystem::remove(FilePath(path), ec);
    } else {
        gameUrl.clear();
    }

    gameFile = path;
    fileStamp = FileStamp{};
    FileTimeChanged(FilePath(gameFile).c_str(), fileStamp);
    // The pages must never show the game viewed before under this one's
    // name: the same two teams may have played yesterday. An http game is
    // fetched by the first tick, which reports its failure.
    if (!ReloadGame())
        ShowLayoutState(gameUrl.isEmpty() ? "Could not load: " + gameFile + LoadFailureReason(gameFile)
                                          : QString());

    const char* const captions[] = {"1st", "2nd", "3rd", "4th", "OT", "OT2", "OT3"};
    QPushButton* const buttons[] = {ui->btn1st, ui->btn2nd, ui->btn3rd, ui->btn4th,
                                    ui->btn5th, ui->btn6th, ui->btn7th};
    for (int i = 0; i < 7; ++i) buttons[i]->setText(captions[i]);

    if (gameUrl.isEmpty() && !IsExistingFile(gameFile)) ReportMissingGameFile();

    // The first tick then writes the alive file and fetches an http game.
    monitoring = true;
    aliveTicks = 5;
    fetchTicks = 15;
    ui->pageControl->setCurrentWidget(ui->tbStats);
    exec();
}

bool TformViewer::ReloadGame()
{
    loadFailed = !formLoadGame->LoadGameFile(FilePath(gameFile));
    if (!loadFailed) {
        UpdateDisplay();
        return true;
    }
    // Incomplete, missing or not a game: keep what is shown. The stamp
    // taken before the load stays, so the scorer's next write is loaded at
    // the next tick; the same bytes are only tried again every 8 ticks, as
    // a large file that is no game would otherwise be read and parsed on
    // every tick.
    staleTicks = 0;
    return false;
}

void TformViewer::ShowLayoutState(const QString& status)
{
    setWindowTitle(layoutCaption);
    for (const auto& [label, text] : layoutTexts) {
        label->setText(text);
        if (label->property("autoSize").toBool()) label->adjustSize();
    }
    for (const auto& [w, hidden] : layoutHidden) w->setHidden(hidden);
    for (QListWidget* list : findChildren<QListWidget*>()) list->clear();
    if (!status.isEmpty()) ui->lblInfo->setText(status);
    // It shows a player of the game before.
    if (formPlayer) formPlayer->hide();
}

void TformViewer::ReportMissingGameFile()
{
    const QString text = "Could not find the game file " + gameFile;
    // Counted before the box, whose loop may run another view.
    if (missingCount++ == 0)
        ShowMessage(text);
    else
        ui->lblInfo->setText(text);
}

void TformViewer::timerMonitorTimer()
{
    if (gameFile.startsWith(QLatin1String("ftp://"))) return;

    if (!paused) {
        if (FileTimeChanged(FilePath(gameFile).c_str(), fileStamp)) {
            ReloadGame();
            staleTicks = 0;
        } else if ((gameUrl.isEmpty() && autoReload) || loadFailed) {
            // Every 8 ticks an unchanged file is read again: after Update,
            // and while its last load failed.
            if (staleTicks++ > 5 && IsExistingFile(gameFile)) fileStamp = FileStamp{};
        }
    }

    ++aliveTicks;
    if (monitoring && aliveTicks > 5) {
        aliveTicks = 0;
        if (!aliveFile.isEmpty()) WriteAliveFile();
    }

    ++fetchTicks;
    if (fetchTicks > fetchPeriod && !paused && !gameUrl.isEmpty()) {
        // Taken now, as a view started inside the fetch's wait changes them;
        // an http game's watched file is the run's fetched copy.
        const QString url = gameUrl;
        const QString target = gameFile;
        try {
            // A request made while a fetch runs is refused and tells nothing.
            const bool refused = fetchBusy;
            const bool copied = FetchUrl(url, target, false);
            // Otherwise the status line would name the local copy, which
            // stays as it was.
            if (!refused && !copied) ui->lblInfo->setText("Could not load: " + url + fetchCopyFailure);
        } catch (const std::exception& e) {
            // A server that stays away would otherwise raise a box every 16
            // ticks; the status line says it once and the next fetch retries.
            ui->lblInfo->setText("Could not load: " + url + " (" + ExceptionText(e.what()) + ")");
        }
        fetchTicks = 0;
    }
}

void TformViewer::WriteAliveFile()
{
    const QLocale locale = QLocale::system();
    const QString text = locale.toString(QTime::currentTime(), AliveClockFormat(locale)) + "\r\n" +
        locale.toString(QDate::currentDate(), QLocale::ShortFormat) + "\r\n" +
        gameName + "\r\n" +
        ui->pageControl->tabText(ui->pageControl->currentIndex()) + "\r\n";
    // Written beside and renamed into place, so a reader never sees half a
    // file, nor an empty one after a full disk; in a folder where nothing
    // can be created, written in place. A device or a FIFO named for it
    // ("/dev/null") is written as it is, never replaced by a file.
    ReplaceOptions options;
    options.nonRegular = NonRegularTarget::WriteInPlace;
    options.directWriteFallback = true;
    const QByteArray bytes = text.toLocal8Bit();
    ReplaceFileContents(FilePath(aliveFile), std::string_view(bytes.constData(), bytes.size()), options);
}

void TformViewer::btnPauseClick()
{
    if (!paused) {
        paused = true;
        SetBoardColor(kGrey);
        ui->btnPause->setText("Resume");
        PlacePausedNotice();
        ui->lblPaused->show();
        ui->lblPaused->raise();
    } else {
        paused = false;
        SetBoardColor(kNavy);
        ui->btnPause->setText("Pause");
        ui->lblPaused->hide();
    }
}

void TformViewer::lblPausedClick()
{
    if (paused) btnPauseClick();
}

void TformViewer::FormClose()
{
    monitoring = false;
}
