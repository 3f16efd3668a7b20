#include "platform/application.h"

#include "platform/win1252.h"

#include <QMessageBox>
#include <clocale>
#include <csignal>
#include <cstring>
#include <exception>
#include <utility>

namespace {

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
