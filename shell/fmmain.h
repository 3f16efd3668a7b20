#pragma once
// The launcher: the program's main window. The user names the game file and
// the optional season and career files here and starts the viewer with View.
// Its constructor fixes the run's switches: start folder, work-file name,
// alive-file path, view-only mode; View hands the viewer what it needs.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;

namespace Ui {
class TformMain;
}

class TformMain : public QMainWindow {
    Q_OBJECT

public:
    // arguments: the process's command line, program name first.
    explicit TformMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TformMain() override;

    QString startDir;
    QString gameXml;
    QString careerXml[2];  // 0 visitor, 1 home
    QString seasonXml[2];
    QString workFileName;
    QString aliveFile;
    bool fetchOk = false;
    bool viewOnly = false;

    // The components of the layout, for the other windows (the http fetch
    // writes its status into lblInfo).
    QFrame* pnlTop;
    QFrame* pnlBot;
    QLabel* lblInfo;
    QTabWidget* pgMain;
    QWidget* tbView;
    QPushButton* btnView;
    QLabel* lblGameXml;
    QLineEdit* edXmlFile;
    QPushButton* btnBrowseGame;
    QLabel* lblSeasonXml;
    QLabel* lblSeasV;
    QLineEdit* edSeasonXmlVis;
    QPushButton* btnBrowseSeasXmlVis;
    QLabel* lblSeasH;
    QLineEdit* edSeasonXmlHome;
    QPushButton* btnBrowseSeasXmlHome;
    QLabel* lblCareerXml;
    QLabel* lblCarV;
    QLineEdit* edCareerXmlVis;
    QPushButton* btnBrowseCarXmlVis;
    QLabel* lblCarH;
    QLineEdit* edCareerXmlHome;
    QPushButton* btnBrowseCarXmlHome;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Options1;
    QAction* Exit1;
    QMenu* Help1;
    QAction* Setup1;
    QAction* Viewer1;
    QAction* Sample1;
    QFileDialog* dlgOpenXml = nullptr;

    // The View command. Sender is the View button when the user starts it,
    // null when Sample or the command-line game run it.
    void btnViewClick(QObject* Sender);

    // Runs the open-file dialog for one of the five name boxes.
    void BrowseXmlFile(QLineEdit* box);

    // How the open-file dialog is run: exec() unless a test answers it.
    static std::function<int(QFileDialog&)> runOpenDialog;

signals:
    void OnActivate();
    void OnPaint();
    void OnClose();

public slots:
    void FormActivate();
    void FormPaint();
    void FormClose();
    void Exit1Click();
    void Options1Click();
    void Setup1Click();
    void Viewer1Click();
    void Sample1Click();
    void btnViewClick();  // bound to the button: the sender is the button
    void edXmlFileChange();
    void edSeasonXmlVisChange();
    void edSeasonXmlHomeChange();
    void edCareerXmlVisChange();
    void edCareerXmlHomeChange();
    void btnBrowseGameClick();
    void btnBrowseSeasXmlVisClick();
    void btnBrowseSeasXmlHomeClick();
    void btnBrowseCarXmlVisClick();
    void btnBrowseCarXmlHomeClick();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void StoreName(QLineEdit* box, QString& field, const char* key);
    void RunCommandLineGame();

    std::unique_ptr<Ui::TformMain> ui;
    QString firstArgument;
    bool shownOnce = false;
    bool commandLineGameStarted = false;
};

extern TformMain* formMain;
