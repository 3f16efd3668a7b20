#pragma once
// The help window: one of the two rich-text help files, printable from its
// right-click menu.
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrinter;
class QTextEdit;

namespace Ui {
class TformHelp;
}

class TformHelp : public QWidget {
    Q_OBJECT

public:
    explicit TformHelp(QWidget* parent = nullptr);
    ~TformHelp() override;

    // Loads the file (a bare name is taken from the current folder) and
    // shows the window; a file that cannot be opened throws and leaves the
    // window as it was.
    void ShowHelpFile(const QString& fileName);

    QTextEdit* memoHelp;
    QMenu* popMemo;
    QAction* Print1;

    // Called on the printer before printing; tests direct the output into a
    // file with it.
    static std::function<void(QPrinter&)> preparePrinter;

public slots:
    void Print1Click();
    void memoHelpContextPopup(const QPoint& pos);

private:
    void BelongToModalWindow();
    void Reparent(QWidget* owner);

    std::unique_ptr<Ui::TformHelp> ui;
    bool shownOnce = false;
};

extern TformHelp* formHelp;
