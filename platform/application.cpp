#include "platform/application.h"

#include "platform/win1252.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may do next to nothing: it writes a note into this pipe, and
// the message loop reads it. Kept open to the process's end, so that a
// signal during the last steps of the run never writes into a descriptor
// that a file has taken over since.
int endSignalPipe[2] = {-1, -1};
bool ending = false;

void NoteEndSignal(int)
{
    const int saved = errno;
    const char note = 1;
    // A full pipe already holds notes enough to wake the loop.
    (void)!::write(endSignalPipe[1], &note, 1);
    errno = saved;
}

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

void ShowBox(BoxKind kind, const QString& text)
{
    const QString title = QString::fromUtf8(kApplicationTitle);
    if (Hook()) {
        // Copied first: the hook may replace itself while it runs.
        MessageBoxHook hook = Hook();
        hook(kind, title, text);
        return;
    }
    // The run is ending: a box would hold up its end, and no one is there
    // to answer it.
    if (ending) return;
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    // The texts quote file names and URLs, never mark-up.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt has just set the C library's locale from the environment. The pages'
    // numbers are printf formats with a decimal point in fixed columns
    // (" .500", "8.00"), so only the numeric part goes back to "C"; dates,
    // times and the system's messages keep the user's language.
    std::setlocale(LC_NUMERIC, "C");
}

void IgnoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    struct Delivery {
        int& depth;
        explicit Delivery(int& d) : depth(++d) {}
        ~Delivery() { --depth; }
    } delivery(deliveryDepth_);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
    // The event counts as handled: it has run as far as it could.
    return true;
}

void TApplication::CloseOnEndSignals(std::function<void()> cancelWaits, std::function<void()> closeRun)
{
    cancelWaits_ = std::move(cancelWaits);
    closeRun_ = std::move(closeRun);
    if (endSignals_) return;
    // Without a descriptor to spare the signals end the program as they
    // always did: better than a program that cannot start.
    if (endSignalPipe[0] < 0 && ::pipe2(endSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    endSignals_ = new QSocketNotifier(endSignalPipe[0], QSocketNotifier::Read, this);
    connect(endSignals_, &QSocketNotifier::activated, this, [this] {
        char notes[64];
        while (::read(endSignalPipe[0], notes, sizeof notes) > 0) {
        }
        BeginEnding();
    });

    struct sigaction action = {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    // A read or a write that the signal comes in the middle of goes on.
    action.sa_flags = SA_RESTART;
    for (const int number : kEndSignals) {
        struct sigaction previous = {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
}

bool TApplication::Ending()
{
    return ending;
}

void TApplication::BeginEnding()
{
    ending = true;
    if (endingSteps_) return;
    // Each step runs in the innermost loop there is: the loops end one by
    // one, and a fetch or a window that a handler opens on its way out is
    // ended by the next step. Not every turn of the loop: a wait that no
    // step can end would keep a processor busy for nothing.
    endingSteps_ = new QTimer(this);
    endingSteps_->setInterval(10);
    connect(endingSteps_, &QTimer::timeout, this, &TApplication::EndingStep);
    endingSteps_->start();
    EndingStep();
}

void TApplication::EndingStep()
{
    if (cancelWaits_) cancelWaits_();
    if (QWidget* popup = activePopupWidget()) popup->close();
    // The modal window shown last is the innermost loop.
    QPointer<QWidget> tried;
    while (QWidget* modal = activeModalWidget()) {
        // One that refuses to close is left to end its own loop.
        if (modal == tried) break;
        tried = modal;
        modal->close();
        // A dialog may refuse its close box; its own way out is done().
        if (auto* dialog = qobject_cast<QDialog*>(tried.data()); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
    // A handler below this step goes on once the loops above it have
    // returned; the run is closed after it has returned too, so that nothing
    // it does on its way out comes after the close.
    if (deliveryDepth_ > 1) return;
    endingSteps_->stop();
    if (closeRun_) closeRun_();
}

void ShowMessage(const QString& text)
{
    ShowBox(BoxKind::Message, text);
}

void ShowError(const QString& text)
{
    ShowBox(BoxKind::Error, text);
}

QString ExceptionText(const char* what)
{
    if (!what) return {};
    std::string_view bytes(what, std::strlen(what));
    bool ascii = true;
    for (unsigned char c : bytes)
        if (c >= 0x80) ascii = false;
    if (ascii || win1252::IsUtf8WithMultibyte(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) text.append(QChar(static_cast<char16_t>(win1252::ToUnicode(c))));
    return text;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

CapturedBoxes::CapturedBoxes()
{
    previous_ = SetMessageBoxHook([this](BoxKind kind, const QString& title, const QString& text) {
        boxes_.push_back({kind, title, text});
    });
}

CapturedBoxes::~CapturedBoxes()
{
    SetMessageBoxHook(std::move(previous_));
}

QStringList CapturedBoxes::texts() const
{
    QStringList list;
    for (const Box& b : boxes_) list << b.text;
    return list;
}

QString LiteralTitle(const QString& title)
{
    // Qt reads a lone "[*]" as the place of the modified mark and shows a
    // doubled one as one.
    QString doubled = title;
    return doubled.replace("[*]", "[*][*]");
}
