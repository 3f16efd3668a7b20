#pragma once
// The options window: an empty window opened from the launcher's File menu
// that keeps its place and size in the settings file.
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class TformOptions;
}

class TformOptions : public QWidget {
    Q_OBJECT

public:
    explicit TformOptions(QWidget* parent = nullptr);
    ~TformOptions() override;

    // Takes its own copy of the launcher's start folder.
    void SetStartDir();

    QString startDir;

signals:
    void OnActivate();
    void OnClose();

public slots:
    void FormActivate();
    void FormClose();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<Ui::TformOptions> ui;
};

extern TformOptions* formOptions;
