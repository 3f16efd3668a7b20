#include "platform/statusline.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QStyle>

#include <algorithm>

namespace {

const QChar kEllipsis(0x2026);
// The fewest letters of a file's name worth showing, the ellipsis aside.
constexpr qsizetype kLeastNameLetters = 6;

bool IsSeparator(QChar c)
{
    return c == '/' || c == '\\';
}

// A status line's text: the words before the path, the path's folders and
// its file's name, and the reason after it.
struct StatusParts {
    QString head;
    QString folders;
    QString name;
    QString reason;
};

StatusParts Split(QString text)
{
    StatusParts parts;
    // The reason is the parenthesised end, after a blank.
    if (text.endsWith(')')) {
        int depth = 0;
        for (qsizetype i = text.size() - 1; i > 0; --i) {
            if (text[i] == ')') ++depth;
            if (text[i] == '(' && --depth == 0) {
                if (text[i - 1] == ' ') {
                    parts.reason = text.mid(i - 1);
                    text.truncate(i - 1);
                }
                break;
            }
        }
    }
    qsizetype firstSeparator = -1;
    qsizetype lastSeparator = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsSeparator(text[i])) continue;
        if (firstSeparator < 0) firstSeparator = i;
        lastSeparator = i;
    }
    // The path follows the message's colon; without one it is the word in
    // which the folders begin. A URL's "http:" has no blank after it.
    qsizetype start = text.indexOf(": ");
    if (start >= 0 && (firstSeparator < 0 || start < firstSeparator))
        start += 2;
    else if (firstSeparator >= 0)
        start = text.lastIndexOf(' ', firstSeparator) + 1;
    else
        start = 0;
    parts.head = text.left(start);
    const qsizetype nameStart = std::max(start, lastSeparator + 1);
    parts.folders = text.mid(start, nameStart - start);
    parts.name = text.mid(nameStart);
    return parts;
}

// The folders one at a time, each with the separators after it; the run of
// separators of "http://" or "\\server" stays with what comes before it.
QStringList Folders(const QString& folders)
{
    QStringList list;
    QString folder;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        folder += folders[i];
        if (IsSeparator(folders[i]) && (i + 1 == folders.size() || !IsSeparator(folders[i + 1]))) {
            list.append(folder);
            folder.clear();
        }
    }
    return list;
}

// The folder parts to try, each shorter than the one before: the path's
// root ("/home/", "C:\", "http://host/") with the folders nearest the file,
// dropping the others from the root's side, then an ellipsis alone.
QStringList ShorterFolders(const QString& folders)
{
    const QStringList list = Folders(folders);
    if (list.isEmpty()) return {};
    qsizetype root = 1;
    const QString& first = list.front();
    const bool onlySeparators = std::all_of(first.begin(), first.end(), IsSeparator);
    if ((onlySeparators || first.endsWith("//") || first.endsWith("\\\\")) && list.size() > 1) root = 2;
    const QString dropped = QString(kEllipsis) + folders.back();
    QString kept;
    for (qsizetype i = 0; i < root; ++i) kept += list[i];
    QStringList tries;
    for (qsizetype nearest = list.size() - root - 1; nearest >= 0; --nearest)
        tries.append(kept + dropped + list.sliced(list.size() - nearest).join(QString()));
    tries.append(dropped);
    return tries;
}

// A path's folders from whole to none: as they are, then ShorterFolders.
QStringList FolderChoices(const QString& folders)
{
    return QStringList{folders} + ShorterFolders(folders);
}

// The reason from whole to least, each shorter form giving up what says
// least. The system's words end a reason that gives what failed first
// ("Cannot write 7.body.htm: No space left on device"): what failed goes,
// marked, then unmarked. A reason that ends in a place ("Connection
// refused: http://host/path/x.xml") keeps its words and gives up the place,
// as the status line's own path.
QStringList ShorterReasons(const QString& reason)
{
    QStringList tries{reason};
    if (!reason.startsWith(" (") || !reason.endsWith(')')) return tries;
    const QString inner = reason.mid(2, reason.size() - 3);
    const qsizetype colon = inner.lastIndexOf(": ");
    if (colon < 0) return tries;
    const QString context = inner.left(colon + 2);
    const QString tail = inner.mid(colon + 2);
    const qsizetype lastSeparator = std::max(tail.lastIndexOf('/'), tail.lastIndexOf('\\'));
    if (lastSeparator >= 0) {
        const QString name = tail.mid(lastSeparator + 1);
        for (const QString& folders : ShorterFolders(tail.left(lastSeparator + 1)))
            tries.append(" (" + context + folders + name + ")");
        tries.append(" (" + context + kEllipsis + ")");
    } else {
        tries.append(" (" + QString(kEllipsis) + ": " + tail + ")");
        tries.append(" (" + tail + ")");
    }
    return tries;
}

QString ShortenedForWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    const auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= width; };
    if (fits(text)) return text;
    const StatusParts parts = Split(text);
    // The reason is what the user needs most and the path the least, as the
    // tooltip has it whole: the path gives way first, folders and then its
    // name, down to an ellipsis, before any of the reason does.
    const QStringList shorterFolders = ShorterFolders(parts.folders);
    const QString leastFolders = shorterFolders.isEmpty() ? QString() : shorterFolders.back();
    for (const QString& reason : ShorterReasons(parts.reason)) {
        for (const QString& folders : FolderChoices(parts.folders))
            if (fits(parts.head + folders + parts.name + reason)) return parts.head + folders + parts.name + reason;
        // A name keeps its start and its extension; one cut down to a few
        // of its letters tells nothing, and the path is an ellipsis alone.
        const QString before = parts.head + leastFolders;
        const int room = width - metrics.horizontalAdvance(before + reason);
        const QString name = room > 0 ? metrics.elidedText(parts.name, Qt::ElideMiddle, room) : QString();
        if (!name.isEmpty() && (name == parts.name || name.size() > kLeastNameLetters)) return before + name + reason;
        if (!reason.isEmpty() && fits(parts.head + kEllipsis + reason)) return parts.head + kEllipsis + reason;
    }
    // No form of the reason fits beside the words before the path (the
    // words of some languages are longer than the line): the file's name
    // stays whole, and the reason shows as far as it fits; a name too long
    // for that gives way to the reason's start.
    const QString kept = parts.head + leastFolders + parts.name;
    if (fits(kept)) {
        const int room = width - metrics.horizontalAdvance(kept);
        return kept + metrics.elidedText(parts.reason, Qt::ElideRight, room);
    }
    if (!parts.reason.isEmpty() && fits(parts.head + kEllipsis)) {
        const int room = width - metrics.horizontalAdvance(parts.head + kEllipsis);
        return parts.head + kEllipsis + metrics.elidedText(parts.reason, Qt::ElideRight, room);
    }
    const QString before = parts.head + leastFolders;
    const int room = width - metrics.horizontalAdvance(before);
    if (!parts.name.isEmpty() && room >= metrics.horizontalAdvance(kEllipsis))
        return before + metrics.elidedText(parts.name, Qt::ElideMiddle, room);
    return metrics.elidedText(text, Qt::ElideRight, width);
}

class StatusElider : public QObject {
public:
    explicit StatusElider(QLabel* label) : QObject(label), label_(label) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != label_ || e->type() != QEvent::Paint) return false;
        const QString text = label_->text();
        const QString shown = StatusLineShown(label_);
        // Set while painting, as the label tells no one of a new text.
        const QString tip = shown == text ? QString() : text;
        if (label_->toolTip() != tip) label_->setToolTip(tip);
        if (shown == text) return false;
        QPainter painter(label_);
        label_->style()->drawItemText(&painter, label_->contentsRect(), int(label_->alignment()), label_->palette(),
                                      label_->isEnabled(), shown, label_->foregroundRole());
        return true;
    }

private:
    QLabel* label_;
};

}  // namespace

void ElideInMiddle(QLabel* label)
{
    label->installEventFilter(new StatusElider(label));
}

QString StatusLineShown(const QLabel* label)
{
    return ShortenedForWidth(label->text(), label->fontMetrics(), label->contentsRect().width());
}
