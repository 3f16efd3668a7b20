// The owner-drawn lists: every line carries a colour code as its first
// character, which picks the line's colours and is not drawn.
#include "viewer/fmviewer.h"

#include "platform/layoutfonts.h"

#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui_fmviewer.h"

namespace {

using LinePainter = void (TformViewer::*)(QPainter*, QListWidget*, int, const QRect&, QStyle::State);

// The region a list's rows are being repainted in. A list hands its painter
// every row within the bounds of that region; a row outside the region
// itself would be clipped away whole, and its text need not be laid out.
class RepaintedRegion : public QObject {
public:
    explicit RepaintedRegion(QWidget* viewport) : QObject(viewport), viewport(viewport)
    {
        viewport->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region = static_cast<QPaintEvent*>(event)->region();
        return false;
    }

    // Whether a row drawn on the canvas can show: always, but on the list's
    // own viewport, where only what its paint event repaints shows.
    bool Shows(const QPainter* canvas, const QRect& row) const
    {
        return canvas->device() != viewport || region.intersects(row);
    }

private:
    QWidget* viewport;
    QRegion region;
};

// Hands each line of a list to the viewer's painter for that list; the lines
// keep the fixed height the layout gives the list.
class LineDrawDelegate : public QStyledItemDelegate {
public:
    LineDrawDelegate(QListWidget* list, TformViewer* viewer, LinePainter painter)
        : QStyledItemDelegate(list), list(list), viewer(viewer), painter(painter),
          repainted(new RepaintedRegion(list->viewport()))
    {
    }

    void paint(QPainter* canvas, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (repainted->Shows(canvas, option.rect))
            (viewer->*painter)(canvas, list, index.row(), option.rect, option.state);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const int height = ListLineHeight(list))
            size.setHeight(height);
        return size;
    }

private:
    QListWidget* list;
    TformViewer* viewer;
    LinePainter painter;
    RepaintedRegion* repainted;
};

struct LineLook {
    QColor back;
    QColor text;
};

// The colours the list itself gives a line: its own, or its selection
// colours when the line is selected.
LineLook PreparedLook(const QListWidget* control, QStyle::State state)
{
    const QPalette& palette = control->palette();
    const QPalette::ColorGroup group = !(state & QStyle::State_Enabled) ? QPalette::Disabled
        : (state & QStyle::State_Active)                                ? QPalette::Active
                                                                        : QPalette::Inactive;
    if (state & QStyle::State_Selected)
        return {palette.color(group, QPalette::Highlight), palette.color(group, QPalette::HighlightedText)};
    return {palette.color(group, QPalette::Base), palette.color(group, QPalette::Text)};
}

void DrawCodedLine(QPainter* canvas, const QRect& rect, const QString& line, const LineLook& look,
                   const QFont& font)
{
    canvas->save();
    canvas->fillRect(rect, look.back);
    if (line.size() > 1) {
        canvas->setPen(look.text);
        canvas->setFont(font);
        canvas->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         line.mid(1));
    }
    canvas->restore();
}

}  // namespace

void TformViewer::InstallLineDrawers()
{
    const struct {
        QListWidget* list;
        LinePainter painter;
    } drawn[] = {
        {ui->lbPlays, &TformViewer::lbPlaysDrawItem},
        {ui->lbSummary, &TformViewer::lbScoringSummaryDrawItem},
        {ui->lbScoringSummary, &TformViewer::lbScoringSummaryDrawItem},
    };
    for (const auto& d : drawn) {
        if (dynamic_cast<LineDrawDelegate*>(d.list->itemDelegate()))
            continue;
        d.list->setItemDelegate(new LineDrawDelegate(d.list, this, d.painter));
    }
}

void TformViewer::lbPlaysDrawItem(QPainter* canvas, QListWidget* control, int index, const QRect& rect,
                                  QStyle::State state)
{
    const QListWidgetItem* item = control->item(index);
    if (!item)
        return;
    const QString line = item->text();
    LineLook look = PreparedLook(control, state);
    QFont font = control->font();
    switch ((line.isEmpty() ? QChar() : line.at(0)).unicode()) {
    case 'V':
        look = {ToQColor(colorVBack), ToQColor(colorVText)};
        break;
    case 'H':
        look = {ToQColor(colorHBack), ToQColor(colorHText)};
        break;
    case 'v':
        look = {ToQColor(colorVText), ToQColor(colorVBack)};
        break;
    case 'h':
        look = {ToQColor(colorHText), ToQColor(colorHBack)};
        break;
    case 'c':
        look = {QColor(255, 255, 255), QColor(128, 128, 128)};
        font.setBold(true);
        font.setItalic(true);
        break;
    case 's':
        look = {QColor(255, 255, 0), QColor(0, 0, 0)};
        break;
    default:
        break;
    }
    DrawCodedLine(canvas, rect, line, look, font);
}

void TformViewer::lbScoringSummaryDrawItem(QPainter* canvas, QListWidget* control, int index,
                                           const QRect& rect, QStyle::State state)
{
    const QListWidgetItem* item = control->item(index);
    if (!item)
        return;
    const QString line = item->text();
    LineLook look = PreparedLook(control, state);
    // The team colours hold for a selected line too.
    if (line.startsWith(QLatin1Char('V')))
        look = {ToQColor(colorVBack), ToQColor(colorVText)};
    else if (line.startsWith(QLatin1Char('H')))
        look = {ToQColor(colorHBack), ToQColor(colorHText)};
    DrawCodedLine(canvas, rect, line, look, control->font());
}
