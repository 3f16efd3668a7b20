#include "viewer/pagetext.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/win1252.h"

namespace {

QString DecodeBytes(const char* bytes, size_t n)
{
    // Windows-1252 is Latin-1 but for the bytes 0x80 to 0x9F; a carriage
    // return is a label's line break.
    QString shown = QString::fromLatin1(bytes, static_cast<qsizetype>(n));
    qsizetype kept = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t u = shown[i].unicode();
        if (u == u'\r') {
            // The loader joins a value's lines with CR LF: one break.
            if (i + 1 < shown.size() && shown[i + 1] == u'\n')
                ++i;
            shown[kept++] = QChar(u'\n');
        } else if (u >= 0x80 && u <= 0x9F) {
            // Every character of the code page lies in the basic plane.
            shown[kept++] = QChar(static_cast<char16_t>(win1252::ToUnicode(static_cast<unsigned char>(u))));
        } else {
            shown[kept++] = shown[i];
        }
    }
    shown.truncate(kept);
    return shown;
}

size_t ShownLength(const std::string& bytes)
{
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()) : bytes.size();
}

// Whether a row already shows these bytes. Most lines hold neither a
// carriage return nor a byte from 0x80 to 0x9F, and then read as Latin-1:
// they are compared as they stand, without building the text first.
bool Shows(const QString& shown, const char* bytes, size_t n)
{
    // One pass over every byte without an early exit, which the compiler
    // turns into a vector loop: a row is a few dozen bytes.
    unsigned special = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        special |= static_cast<unsigned>(c == '\r') | static_cast<unsigned>((c & 0xE0) == 0x80);
    }
    if (!special) return shown == QLatin1StringView(bytes, static_cast<qsizetype>(n));
    return shown == DecodeBytes(bytes, n);
}

// Rows taken from a list in one removal: a block moves its rows within
// itself, a few dozen thousand pointers, and the view is told of each block.
constexpr int kRemovedRows = 256;

// The rows of a huge game are most of what the heap holds, a few hundred
// bytes each. Freed, their pages stay with the process wherever a block
// still in use lies above them, which after a game that filled the heap is
// nearly everywhere: a list that gave back far more rows than it keeps, and
// megabytes of them, hands the free pages back to the system. A refresh that
// keeps its rows pays nothing.
constexpr int kGivenBackRows = 10000;

void GiveBackFreePages()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// How many rows the list shows whole at the size it has now: its rows are
// of one height, the height it lays its first row out at.
int WholeRows(const QListWidget* list)
{
    const int row = list->count() > 0 ? list->sizeHintForRow(0) : 0;
    return row > 0 ? list->viewport()->height() / row : 0;
}

// How many of its last lines a list that opens on its end opens with, kept
// on the list for the steps of size between refreshes: the page's list is
// gone by then.
const char* const kLastLines = "lastLines";

int LastLines(const QListWidget* list)
{
    return list->property(kLastLines).toInt();
}

}  // namespace

QString decodeForDisplay(const char* bytes)
{
    if (!bytes)
        return QString();
    return DecodeBytes(bytes, std::strlen(bytes));
}

QString decodeForDisplay(const std::string& bytes)
{
    return DecodeBytes(bytes.data(), ShownLength(bytes));
}

void SetLabelText(QLabel* label, const std::string& bytes)
{
    label->setText(decodeForDisplay(bytes));
    if (label->property("autoSize").toBool())
        label->adjustSize();
}

void ShowLines(QListWidget* list, const pages::List& lines)
{
    const int wanted = static_cast<int>(lines.lines.size());
    const bool sameRows = list->count() == wanted;
    // Surplus rows go from the end, a bounded block at a time: the list's
    // model takes a removal's rows out one by one at its first row, each
    // take moving every row behind it, so one removal of them all would cost
    // the square of their number.
    const int surplus = list->count() - wanted;
    while (list->count() > wanted) {
        const int block = std::min(list->count() - wanted, kRemovedRows);
        list->model()->removeRows(list->count() - block, block);
    }
    if (surplus >= kGivenBackRows && surplus > 4 * wanted)
        GiveBackFreePages();
    const int kept = list->count();
    std::vector<int> changed;
    for (int row = 0; row < kept; ++row) {
        const std::string& bytes = lines.lines[static_cast<size_t>(row)];
        // The row's text read where the item keeps it, without a copy.
        const QVariant text = list->item(row)->data(Qt::DisplayRole);
        const QString* shown =
            text.metaType() == QMetaType::fromType<QString>() ? static_cast<const QString*>(text.constData()) : nullptr;
        if (!shown || !Shows(*shown, bytes.data(), ShownLength(bytes)))
            changed.push_back(row);
    }
    // A list tells its view of every changed row, and the view then lays all
    // its rows out again and repaints all it shows. Rows of one size stand
    // where the row count and the first row's size put them: with both
    // unchanged, that notice is held back and the changed rows alone are
    // repainted (and announced to assistive tools, as the notice would).
    const bool sameLayout =
        sameRows && list->uniformItemSizes() && !list->isSortingEnabled() && (changed.empty() || changed[0] != 0);
    {
        const QSignalBlocker quiet(sameLayout ? list->model() : nullptr);
        for (int row : changed) {
            const std::string& bytes = lines.lines[static_cast<size_t>(row)];
            list->item(row)->setText(DecodeBytes(bytes.data(), ShownLength(bytes)));
        }
    }
    if (sameLayout && !changed.empty()) {
        if (list->isVisible())
            for (int row : changed)
                list->update(list->model()->index(row, 0));
        if (QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent event(list, QAccessibleTableModelChangeEvent::DataChanged);
            event.setFirstRow(changed.front());
            event.setLastRow(changed.back());
            event.setFirstColumn(0);
            event.setLastColumn(0);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (wanted > kept) {
        QStringList added;
        added.reserve(wanted - kept);
        for (int row = kept; row < wanted; ++row)
            added << decodeForDisplay(lines.lines[static_cast<size_t>(row)]);
        list->addItems(added);
    }

    list->setProperty(kLastLines, lines.lastLines);

    // What a cleared list starts from: no current item, no selection, the
    // view at its start; then the page's first line to show.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    list->horizontalScrollBar()->setValue(0);
    // Only a list that opens on its end asks how many rows it shows.
    const int top = pages::FirstShownLine(lines, lines.lastLines > 0 ? WholeRows(list) : 0);
    if (top > 0 && (!sameRows || list->verticalScrollBar()->maximum() == 0)) {
        // Lay the lines out now: a list that has not been shown yet, or has
        // other rows, has no scroll range for them, and the position would be
        // lost. A list whose rows only changed their texts keeps its range
        // (the first line to show may lie past it: the value stops at its
        // end, as after a layout); laying it out again would repaint every
        // row it shows.
        list->doItemsLayout();
    }
    list->verticalScrollBar()->setValue(top);
}

bool ShowsItsEnd(const QListWidget* list)
{
    // The lists scroll by whole rows: the value is the first row shown.
    return LastLines(list) > 0 && list->verticalScrollBar()->value() >= list->count() - std::max(WholeRows(list), 1);
}

void ShowItsEnd(QListWidget* list)
{
    if (const int lastLines = LastLines(list); lastLines > 0)
        list->verticalScrollBar()->setValue(pages::FirstLineOfEnd(list->count(), lastLines, WholeRows(list)));
}
