#pragma once
// The application object and the program's message boxes.
//
// Every box goes through ShowMessage or ShowError. Tests on the offscreen
// platform cannot press OK on a modal box, so a process-wide hook can take
// the boxes instead: while a hook is set, each box calls it with its kind,
// title and text and returns at once, as if OK had been pressed. The easy
// way is a CapturedBoxes object in the test:
//
//     CapturedBoxes boxes;                 // hook set until it goes out of scope
//     QTest::mouseClick(btnPrint, Qt::LeftButton);
//     ASSERT_EQ(boxes.texts(), QStringList{"Printing ..."});
//
// The window tests' main() makes a TApplication, so exceptions escaping a
// handler in any window test also arrive there as error boxes.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QSocketNotifier;
class QTimer;

// Title of every box and of the application.
inline constexpr const char* kApplicationTitle = "Game Viewer";

// An exception (std::exception or anything else) that escapes an event
// handler is shown in the error box and the message loop goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // A logout or a shutdown (SIGTERM), the hang-up of the terminal the
    // program was started from (SIGHUP) and Ctrl+C (SIGINT) end the run as
    // the user's own closing does, so that the run's files are removed as
    // then. What waits in a loop of its own is ended first: a message box, a
    // dialog or a modal window is closed as by its close box, the innermost
    // first, and cancelWaits ends the waits that no window holds (a fetch).
    // Once every handler has returned to the message loop, closeRun is
    // called: it closes the main window, whose closing ends the loop. From
    // the signal on no box is shown. A second signal while closing changes
    // nothing. A signal that the program's starter set to be ignored (nohup,
    // a background job) stays ignored. Signals that come before the loop
    // runs wait for it.
    void CloseOnEndSignals(std::function<void()> cancelWaits, std::function<void()> closeRun);

    // True from the first such signal on.
    static bool Ending();

private:
    void BeginEnding();
    void EndingStep();

    // How many events are being delivered, one inside the other: 1 in a
    // handler that the message loop itself called.
    int deliveryDepth_ = 0;
    std::function<void()> cancelWaits_;
    std::function<void()> closeRun_;
    QSocketNotifier* endSignals_ = nullptr;
    QTimer* endingSteps_ = nullptr;
};

// Makes a write past a file-size limit (ulimit -f) fail with EFBIG, which
// the writers take for a full disk, instead of ending the program with
// SIGXFSZ. The program's main does it before anything else.
void IgnoreFileSizeLimitSignal();

// The plain message box: text, an OK button, title "Game Viewer".
void ShowMessage(const QString& text);

// The error box of exceptions: the exception's message, an OK button, title
// "Game Viewer", error icon.
void ShowError(const QString& text);

// Text of an exception's what(): UTF-8 when it is, else Windows-1252 bytes
// (names and URLs from the game files are such bytes).
QString ExceptionText(const char* what);

// A window title shown as it stands, "[*]" included.
QString LiteralTitle(const QString& title);

enum class BoxKind { Message,
                     Error };
using MessageBoxHook = std::function<void(BoxKind kind, const QString& title, const QString& text)>;

// Sets the hook (an empty function restores the real boxes); returns the
// previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Records every box while it lives; restores the previous hook at the end.
class CapturedBoxes {
public:
    struct Box {
        BoxKind kind;
        QString title;
        QString text;
    };
    CapturedBoxes();
    ~CapturedBoxes();
    CapturedBoxes(const CapturedBoxes&) = delete;
    CapturedBoxes& operator=(const CapturedBoxes&) = delete;

    const std::vector<Box>& boxes() const { return boxes_; }
    QStringList texts() const;  // the texts, in order
    void clear() { boxes_.clear(); }

private:
    std::vector<Box> boxes_;
    MessageBoxHook previous_;
};
