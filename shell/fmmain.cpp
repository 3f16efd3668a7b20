#include "shell/fmmain.h"

#include "ui_fmmain.h"

#include "game/fmloadc.h"
#include "game/fmloads.h"
#include "game/helpers.h"
#include "game/runpaths.h"
#include "platform/application.h"
#include "platform/fileio.h"
#include "platform/layoutfonts.h"
#include "platform/statusline.h"
#include "shell/fmhelp.h"
#include "shell/fmopt.h"
#include "platform/formactivation.h"
#include "platform/rpcommon.h"
#include "viewer/fmviewer.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <stdexcept>
#include <string>

TformMain* formMain = nullptr;

std::function<int(QFileDialog&)> TformMain::runOpenDialog = [](QFileDialog& dialog) {
    return dialog.exec();
};

namespace {

// The edit boxes keep what the user typed; fields and settings take it
// without the surrounding blanks and control characters.
QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= ' ') ++begin;
    while (end > begin && text[end - 1].unicode() <= ' ') --end;
    return text.mid(begin, end - begin);
}

QString ReadXmlSetting(const char* key, const char* def = "")
{
    char value[kSettingSize];
    ReadSetting("XML", key, def, value);
    return QString::fromUtf8(value);
}

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Only the lower-case scheme is fetched; "HTTP..." is taken as a local name.
bool IsHttpName(const QString& name)
{
    return name.startsWith(QLatin1String("http"), Qt::CaseSensitive);
}

std::string LocalName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

bool IsExistingFile(const QString& path)
{
    std::error_code ec;
    const auto p = FsPath(path);
    return !path.isEmpty() && std::filesystem::exists(p, ec) && !std::filesystem::is_directory(p, ec);
}

// The first line of a lookup file. Lines end at CR, LF or CR LF, and a zero
// byte ends the text; a file without any line has no game to name. Only the
// file's start is read, as far as any path or URL reaches: a file without a
// line end may be as large as the disk.
QString FirstLineOf(const QString& path)
{
    constexpr size_t kLookupHeadBytes = 64 * 1024;
    std::string text;
    if (const int error = ReadFileHead(LocalName(path), text, kLookupHeadBytes))
        throw std::runtime_error(CannotOpenFileText(LocalName(path), error));
    text = text.substr(0, text.find('\0'));
    if (text.empty()) throw std::runtime_error("List index out of bounds (0)");
    return QFile::decodeName(QByteArray::fromStdString(text.substr(0, text.find_first_of("\r\n"))));
}

// Every picture of an icon file, read as a file that cannot block: a FIFO
// of that name would hold the start for good. Null when there is none.
QIcon ReadIcon(const QString& path)
{
    constexpr size_t kIconMaxBytes = 16 * 1024 * 1024;
    std::string bytes;
    if (ReadRegularFile(LocalName(path), bytes, kIconMaxBytes) != 0) return {};
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QIcon icon;
    do {
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

void DeleteIfPresent(const QString& path)
{
    std::error_code ec;
    const auto p = FsPath(path);
    if (std::filesystem::exists(p, ec) && !std::filesystem::is_directory(p, ec))
        std::filesystem::remove(p, ec);
}

}  // namespace

TformMain::TformMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TformMain>())
{
    ui->setupUi(this);
    UseLayoutFonts(this);
    pnlTop = ui->pnlTop;
    pnlBot = ui->pnlBot;
    lblInfo = ui->lblInfo;
    pgMain = ui->pgMain;
    tbView = ui->tbView;
    btnView = ui->btnView;
    lblGameXml = ui->lblGameXml;
    edXmlFile = ui->edXmlFile;
    btnBrowseGame = ui->btnBrowseGame;
    lblSeasonXml = ui->lblSeasonXml;
    lblSeasV = ui->lblSeasV;
    edSeasonXmlVis = ui->edSeasonXmlVis;
    btnBrowseSeasXmlVis = ui->btnBrowseSeasXmlVis;
    lblSeasH = ui->lblSeasH;
    edSeasonXmlHome = ui->edSeasonXmlHome;
    btnBrowseSeasXmlHome = ui->btnBrowseSeasXmlHome;
    lblCareerXml = ui->lblCareerXml;
    lblCarV = ui->lblCarV;
    edCareerXmlVis = ui->edCareerXmlVis;
    btnBrowseCarXmlVis = ui->btnBrowseCarXmlVis;
    lblCarH = ui->lblCarH;
    edCareerXmlHome = ui->edCareerXmlHome;
    btnBrowseCarXmlHome = ui->btnBrowseCarXmlHome;
    MainMenu1 = ui->MainMenu1;
    File1 = ui->File1;
    Options1 = ui->Options1;
    Exit1 = ui->Exit1;
    Help1 = ui->Help1;
    Setup1 = ui->Setup1;
    Viewer1 = ui->Viewer1;
    Sample1 = ui->Sample1;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormActivation::Install();

    startDir = QDir::currentPath();
    settingsFile = QFile::encodeName(startDir + "/varuz.ini").toStdString();

    // A missing or unreadable icon is no reason to refuse to start: the
    // program runs with the platform's default icon.
    if (const QIcon icon = ReadIcon(startDir + "/lacrosse.ico"); !icon.isNull()) QApplication::setWindowIcon(icon);

    QCoreApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));

    // Each run gets its own work file, so two viewers started from the same
    // folder do not overwrite each other's copy of the game, nor delete it
    // at their close; this holds too where the next number cannot be stored.
    runPaths.startDir = QFile::encodeName(startDir).toStdString();
    workFileName = QString::fromStdString(TakeNumberedFileName("XML", "Sequence", "1", runPaths.startDir, ".xml"));
    runPaths.workFileName = QFile::encodeName(workFileName).toStdString();

    char alive[kSettingSize];
    ReadSetting("XML", "Alive", "", alive);
    aliveFile = QString::fromUtf8(TrimRight(alive));

    firstArgument = arguments.value(1);
    viewOnly = firstArgument == "-v";
    fetchOk = false;
    lblInfo->setText(QString());
    ElideInMiddle(lblInfo);
    // The game name is first in the tab order: typing at start-up goes there.
    edXmlFile->setFocus();
}

TformMain::~TformMain() = default;

void TformMain::keyPressEvent(QKeyEvent* e)
{
    // View is the window's default button: Enter presses it from whichever
    // control passes the key on (Browse, the tab bar). The name boxes press
    // it themselves and pass the key on as well.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !(e->modifiers() & ~Qt::KeypadModifier) && btnView->isEnabled() && !qobject_cast<QLineEdit*>(focusWidget())) {
        btnView->click();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool TformMain::event(QEvent* e)
{
    if (e->type() == QEvent::Show && !shownOnce) {
        shownOnce = true;
        emit OnActivate();
    } else if (e->type() == QEvent::WindowActivate) {
        // Only a change over from the options or the help window counts;
        // the viewer, boxes, dialogs and other programs leave the names as
        // the user has them.
        QWidget* previous = FormActivation::Previous();
        if (previous && (previous == formOptions || previous == formHelp)) emit OnActivate();
    }
    return QMainWindow::event(e);
}

void TformMain::paintEvent(QPaintEvent* e)
{
    QMainWindow::paintEvent(e);
    emit OnPaint();
}

void TformMain::closeEvent(QCloseEvent* e)
{
    QMainWindow::closeEvent(e);
    if (e->isAccepted()) emit OnClose();
}

void TformMain::FormActivate()
{
    setWindowTitle("QMK For Lacrosse - Game Viewer Version 1.16.00");
    if (formOptions) formOptions->SetStartDir();

    struct Name {
        const char* key;
        QString& field;
        QLineEdit* box;
    };
    const Name names[] = {
        {"Game", gameXml, edXmlFile},
        {"Career-V", careerXml[0], edCareerXmlVis},
        {"Career-H", careerXml[1], edCareerXmlHome},
        {"Season-V", seasonXml[0], edSeasonXmlVis},
        {"Season-H", seasonXml[1], edSeasonXmlHome},
    };
    for (const Name& n : names) {
        n.field = ReadXmlSetting(n.key);
        n.box->setText(n.field);
    }
}

void TformMain::FormPaint()
{
    if (firstArgument.isEmpty() || firstArgument == "-v" || commandLineGameStarted) return;
    commandLineGameStarted = true;
    // The game runs modally; it must not run inside the paint itself.
    QTimer::singleShot(0, this, &TformMain::RunCommandLineGame);
}

void TformMain::RunCommandLineGame()
{
    gameXml = firstArgument;
    btnViewClick(nullptr);
    gameXml = edXmlFile->text();
    close();
}

void TformMain::FormClose()
{
    DeleteIfPresent(startDir + "/" + workFileName);
    DeleteIfPresent(startDir + "/" + workFileName + ".txt");
    for (const FetchedFile file : kFetchedFiles)
        DeleteIfPresent(startDir + "/" + QFile::decodeName(FetchedFileName(file).c_str()));
}

void TformMain::Exit1Click()
{
    close();
}

void TformMain::Options1Click()
{
    formOptions->show();
    formOptions->raise();
    formOptions->activateWindow();
}

void TformMain::Setup1Click()
{
    formHelp->ShowHelpFile("hsetup.rtf");
}

void TformMain::Viewer1Click()
{
    formHelp->ShowHelpFile("hviewer.rtf");
}

void TformMain::Sample1Click()
{
    gameXml = startDir + "/samples/lcgame.xml";
    seasonXml[0] = startDir + "/samples/vseas.xml";
    seasonXml[1] = startDir + "/samples/hseas.xml";
    // The start folder is no career file: both career lists are emptied.
    careerXml[0] = startDir;
    careerXml[1] = startDir;
    btnViewClick(nullptr);
    gameXml = edXmlFile->text();
    seasonXml[0] = edSeasonXmlVis->text();
    seasonXml[1] = edSeasonXmlHome->text();
    careerXml[0] = edCareerXmlVis->text();
    careerXml[1] = edCareerXmlHome->text();
}

void TformMain::btnViewClick()
{
    btnViewClick(sender());
}

void TformMain::btnViewClick(QObject* Sender)
{
    // The names are taken now: a fetch below keeps the windows live, and the
    // user may edit the boxes while it waits.
    const QString seasons[2] = {seasonXml[0], seasonXml[1]};
    const QString careers[2] = {careerXml[0], careerXml[1]};

    // Both teams' files go through one local copy of each kind, each read
    // before the next fetch replaces it.
    const std::string seasonCopy = FetchedFileName(FetchedFile::Season);
    const std::string careerCopy = FetchedFileName(FetchedFile::Career);

    for (int team = 0; team < 2; ++team) {
        const QString& name = seasons[team];
        if (name.isEmpty()) continue;
        bool loaded = false;
        if (IsHttpName(name)) {
            fetchOk = formViewer->FetchUrl(name, QFile::decodeName(seasonCopy.c_str()), true);
            if (fetchOk) loaded = formLoadSeason->LoadSeason(team, seasonCopy);
        } else {
            loaded = formLoadSeason->LoadSeason(team, LocalName(name));
        }
        if (!loaded) ShowMessage("Unable to locate season file " + name);
    }

    for (int team = 0; team < 2; ++team) {
        const QString& name = careers[team];
        if (name.isEmpty()) continue;
        if (IsHttpName(name)) {
            fetchOk = formViewer->FetchUrl(name, QFile::decodeName(careerCopy.c_str()), true);
            if (fetchOk) formLoadCareer->LoadCareer(team, careerCopy);
        } else {
            formLoadCareer->LoadCareer(team, LocalName(name));
        }
    }

    if (Sender) gameXml = edXmlFile->text();
    if (gameXml.isEmpty()) return;

    if (gameXml.startsWith('@')) {
        const QString path = gameXml.mid(1);
        if (!IsExistingFile(path)) {
            ShowMessage("Cannot find lookup file " + path);
            return;
        }
        const QString first = FirstLineOf(path);
        gameXml = first.startsWith('<') ? path : first;
    }

    hide();
    try {
        formViewer->ShowGame(gameXml, aliveFile, viewOnly);
    } catch (...) {
        show();
        throw;
    }
    show();
}

void TformMain::StoreName(QLineEdit* box, QString& field, const char* key)
{
    field = TrimBlanks(box->text());
    if (!viewOnly) WriteSetting("XML", key, field.toUtf8().constData());
}

void TformMain::edXmlFileChange()
{
    StoreName(edXmlFile, gameXml, "Game");
}

void TformMain::edSeasonXmlVisChange()
{
    StoreName(edSeasonXmlVis, seasonXml[0], "Season-V");
}

void TformMain::edSeasonXmlHomeChange()
{
    StoreName(edSeasonXmlHome, seasonXml[1], "Season-H");
}

void TformMain::edCareerXmlVisChange()
{
    StoreName(edCareerXmlVis, careerXml[0], "Career-V");
}

void TformMain::edCareerXmlHomeChange()
{
    StoreName(edCareerXmlHome, careerXml[1], "Career-H");
}

void TformMain::BrowseXmlFile(QLineEdit* box)
{
    // The dialog opens in the folder of the file the box names. A separator
    // among the first two characters (a root) does not count.
    QString dir = box->text();
    const qsizetype last = dir.lastIndexOf('/');
    if (last >= 2) dir = dir.left(last) + '/';

    // Made at its first use: a file dialog watches the folder it shows, and
    // one made at start would watch the start folder, where every reload
    // replaces the work copy, and read that folder again after each reload.
    if (!dlgOpenXml) {
        dlgOpenXml = new QFileDialog(this);
        dlgOpenXml->setObjectName("dlgOpenXml");
    }
    dlgOpenXml->setWindowTitle("Select XML file");
    if (!dir.isEmpty()) dlgOpenXml->setDirectory(dir);
    dlgOpenXml->selectFile(QString());
    // "*" is what a Windows "*.*" means: every file, with or without a dot.
    dlgOpenXml->setNameFilters({"XML files (*.xml)", "All files (*)"});
    dlgOpenXml->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpenXml->setFileMode(QFileDialog::ExistingFile);

    if (runOpenDialog(*dlgOpenXml) == QDialog::Accepted && !dlgOpenXml->selectedFiles().isEmpty())
        box->setText(dlgOpenXml->selectedFiles().first());
    btnView->setFocus();
}

void TformMain::btnBrowseGameClick()
{
    BrowseXmlFile(edXmlFile);
}

void TformMain::btnBrowseSeasXmlVisClick()
{
    BrowseXmlFile(edSeasonXmlVis);
}

void TformMain::btnBrowseSeasXmlHomeClick()
{
    BrowseXmlFile(edSeasonXmlHome);
}

void TformMain::btnBrowseCarXmlVisClick()
{
    BrowseXmlFile(edCareerXmlVis);
}

void TformMain::btnBrowseCarXmlHomeClick()
{
    BrowseXmlFile(edCareerXmlHome);
}
