#pragma once
// The player statistics window: one player of the loaded game, his game,
// season and career lines, his goalie figures, and the plays that name him.
// Modeless beside the viewer; refilled after every reload while visible.
//
// Laid out by forms/fmplayer.ui. The components are public so that the
// viewer's enlarge and shrink commands can scale them.
#include <QDialog>
#include <functional>
#include <memory>

struct BoxLine;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace Ui {
class TformPlayer;
}

class TformPlayer : public QDialog {
    Q_OBJECT

public:
    explicit TformPlayer(QWidget* parent = nullptr);
    ~TformPlayer() override;

    // Fills and shows the window for the player with that uniform of the
    // team (0 visitor, 1 home); raises it when it is open already.
    void ShowPlayer(int team, const char* uni);
    // Refills both texts for the player shown; the caption stays.
    void RefreshPlayer();
    void FillStats(const BoxLine& line);
    void FillPlays(const BoxLine& line);

    int playerTeam = 0;
    char playerUni[16] = "";

    QPushButton* btnPrint;
    QLabel* lblGameStats;
    QPushButton* btnDone;
    QPlainTextEdit* memoStats;
    QPushButton* btnCopy;
    QLabel* lblPlays;
    QPlainTextEdit* memoPlays;

    // Called on the printer before printing; tests direct the output into a
    // file with it.
    static std::function<void(QPrinter&)> preparePrinter;

signals:
    void OnShow();

public slots:
    void FormShow();
    void btnPrintClick();
    void btnCopyClick();
    void btnDoneClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void PlaceBesideViewer();
    std::unique_ptr<Ui::TformPlayer> ui;
};

extern TformPlayer* formPlayer;
