// A page's lines reach a list through ShowLines, which touches only the rows
// whose text changed: what the list shows afterwards must be what clearing
// it and adding the lines gives, rows, current item, selection and the first
// line in view included. The display text is the Windows-1252 reading of
// the page's bytes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win1252.h"
#include "support/paintedregion.h"
#include "viewer/pagetext.h"

namespace {

using Lines = std::vector<std::string>;

// The rows, the current row, the selected rows and the first row in view.
struct Shown {
    QStringList rows;
    int current;
    int selected;
    int top;
    int left;
    int topMost;  // the scroll ranges, which the layout of the rows sets
    int leftMost;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.rows.join('|').toStdString() << " current " << s.current << " selected " << s.selected
               << " top " << s.top << " left " << s.left << " ranges " << s.topMost << ", " << s.leftMost;
}

// A list to refresh and one to clear and refill, alike and shown.
void ShowTwin(QListWidget& list, QListWidget& refilled, bool oneSize)
{
    for (QListWidget* l : {&list, &refilled}) {
        l->setUniformItemSizes(oneSize);
        l->resize(300, 120);
        l->show();
    }
}

Shown Show(QListWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    // What the user sees: after the event loop ran the layouts that are due.
    QCoreApplication::processEvents();
    return {rows,
            list.currentRow(),
            static_cast<int>(list.selectedItems().size()),
            list.verticalScrollBar()->value(),
            list.horizontalScrollBar()->value(),
            list.verticalScrollBar()->maximum(),
            list.horizontalScrollBar()->maximum()};
}

// The list as clearing and refilling shows the lines.
void Refill(QListWidget& list, const pages::List& lines)
{
    list.clear();
    for (const std::string& line : lines.lines)
        list.addItem(decodeForDisplay(line));
    list.doItemsLayout();
    list.verticalScrollBar()->setValue(lines.top);
}

pages::List Page(Lines lines, int top = 0)
{
    return {std::move(lines), top};
}

std::vector<std::string> Many(int n, const std::string& changedAt = "")
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back("p " + std::to_string(i) + " a play of the game" + (std::to_string(i) == changedAt ? " CHANGED" : ""));
    return lines;
}

TEST(ShowLines, ShowsWhatAClearAndRefillShowsAndTouchesOnlyChangedRows)
{
    struct Step {
        pages::List lines;
        int changedRows;  // rows whose text is replaced
        int insertedRows;
        int removedRows;
    };
    const Step steps[] = {
        {Page(Many(40), 21), 0, 40, 0},
        {Page(Many(40), 21), 0, 0, 0},  // the same again
        {Page(Many(41, "7"), 22), 1, 1, 0},  // one changed, one more
        {Page(Many(41, "7"), 0), 0, 0, 0},  // back to the top
        {Page(Many(12), 0), 1, 0, 29},  // fewer
        {Page({"p 0 a play of the game", "", std::string("cut\0here", 8), "\x80 5\r2"}), 3, 0, 8},
        {Page({}), 0, 0, 4},
        {Page({"p 1", "p 2"}), 0, 2, 0},
        {Page({"p 1", "\x80 5\r2", "p 3"}), 1, 1, 0},
        {Page({"p 1", "\x80 5\r2", "p 3"}), 0, 0, 0},  // the same, with bytes to convert
        {Page(Many(40), 45), 3, 37, 0},  // the first line to show past the end
        {Page(Many(40, "39"), 45), 1, 0, 0},  // the same rows, one text changed
    };
    // The pages' lists have rows of one size, which a list may place without
    // asking each row; the rows of a plain list are measured one by one.
    for (const bool oneSize : {false, true}) {
        SCOPED_TRACE(oneSize ? "rows of one size" : "rows measured");
        QListWidget list, refilled;
        ShowTwin(list, refilled, oneSize);
        // Shown and settled first: a list that takes the focus makes its first
        // row current.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&refilled));
        QCoreApplication::processEvents();
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(i);
            const Step& step = steps[i];
            // The user had picked a row and scrolled aside.
            if (list.count() > 3) {
                list.setCurrentRow(3);
                list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
            }
            QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
            QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(list.model(), &QAbstractItemModel::rowsRemoved);
            ShowLines(&list, step.lines);
            Refill(refilled, step.lines);
            EXPECT_EQ(Show(list), Show(refilled));
            EXPECT_EQ(list.currentRow(), -1);
            // A list of rows of one size is not told of a changed row that
            // leaves the layout as it was.
            if (!oneSize) {
                EXPECT_EQ(changed.size(), step.changedRows);
            }
            int insertedRows = 0, removedRows = 0;
            for (const auto& args : inserted)
                insertedRows += args[2].toInt() - args[1].toInt() + 1;
            for (const auto& args : removed)
                removedRows += args[2].toInt() - args[1].toInt() + 1;
            EXPECT_EQ(insertedRows, step.insertedRows);
            EXPECT_EQ(removedRows, step.removedRows);
        }
    }
}

TEST(ShowLines, ShrinkingALongListCostsWhatItRemoves)
{
    // Back to a small game after a huge one. Qt's list model takes a
    // removal's rows out one at a time at its first row, and each take moves
    // every row behind it: one removal of the surplus moves rows in the
    // square of their number. Counted here from the removals the model
    // announces, for two sizes of the list; a reset moves none.
    struct Work {
        double movedPerRow;
        int removals;
    };
    auto shrink = [](int rows) {
        QListWidget list, refilled;
        ShowTwin(list, refilled, true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&refilled));
        QCoreApplication::processEvents();
        ShowLines(&list, Page(Many(rows), rows));
        const pages::List few = Page(Many(5));
        long long moved = 0, removedRows = 0;
        int removals = 0;
        QObject::connect(list.model(), &QAbstractItemModel::rowsAboutToBeRemoved,
                         [&](const QModelIndex&, int first, int last) {
                             const long long count = last - first + 1, behind = list.count() - 1 - last;
                             moved += count * behind + count * (count - 1) / 2;
                             removedRows += count;
                             ++removals;
                         });
        ShowLines(&list, few);
        Refill(refilled, few);
        EXPECT_EQ(Show(list), Show(refilled)) << rows << " rows";
        EXPECT_LE(removedRows, rows - 5);
        return Work{removedRows ? double(moved) / double(removedRows) : 0.0, removals};
    };
    const Work shorter = shrink(20000), longer = shrink(40000);
    // Twice the rows, twice the work: each removed row costs alike.
    EXPECT_LE(longer.movedPerRow, shorter.movedPerRow * 1.1 + 1)
        << "rows moved per row removed: " << shorter.movedPerRow << " from 20,000 rows, " << longer.movedPerRow
        << " from 40,000";
    // And the view is told of a few removals, not of each row.
    EXPECT_LE(shorter.removals, 20000 / 100);
    EXPECT_LE(longer.removals, 40000 / 100);
}

// The process's resident memory, in kilobytes.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

TEST(ShowLines, AListThatDropsMostOfItsRowsGivesTheirMemoryBack)
{
    QListWidget list;
    list.setUniformItemSizes(true);
    list.resize(300, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();
    const long before = ResidentKb();
    ShowLines(&list, Page(Many(100000)));
    QCoreApplication::processEvents();
    const long filled = ResidentKb();
    ASSERT_GT(filled - before, 10 * 1024) << "100,000 rows hold less than 10 MB: nothing to give back";
    ShowLines(&list, Page(Many(5)));
    QCoreApplication::processEvents();
    const long after = ResidentKb();
    EXPECT_LT(after - before, (filled - before) / 4)
        << "resident " << before << " kB, " << filled << " kB with the rows, " << after << " kB after";
}

TEST(ShowLines, AListWhoseRowsAreUnchangedIsNotRepainted)
{
    // A list scrolled to its end, as the pages show plays, where the first
    // line the page asks for lies past the end of the scroll range: every
    // refresh asks for that line again.
    QListWidget list;
    list.setUniformItemSizes(true);
    list.resize(300, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    PaintedRegion painted;
    list.viewport()->installEventFilter(&painted);
    ShowLines(&list, Page(Many(40), 45));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.region.isEmpty(); }, 5000));
    const Shown before = Show(list);
    ASSERT_GT(before.top, 0);

    painted.region = QRegion();
    ShowLines(&list, Page(Many(40), 45));
    // What the event loop does next: timers that are due, then the paints
    // they and the refresh asked for.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_TRUE(painted.region.isEmpty()) << "painted " << painted.region.boundingRect().height() << " of "
                                          << list.viewport()->height() << " pixels high";
    EXPECT_EQ(Show(list), before);
    list.viewport()->removeEventFilter(&painted);
}

TEST(ShowLines, AChangedRowOfAListOfOneRowSizeIsRepaintedAlone)
{
    // The plays list as a live rewrite changes it: the two last plays mend
    // their texts; then the first line changes, which may change the size of
    // every row: the list is laid out and repainted whole.
    QListWidget list, refilled;
    ShowTwin(list, refilled, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    PaintedRegion painted;
    list.viewport()->installEventFilter(&painted);
    ShowLines(&list, Page(Many(40), 45));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.region.isEmpty(); }, 5000));

    Lines mended = Many(40);
    mended[38] += " (mended)";
    mended[39] = "s the last play, now a goal";
    painted.region = QRegion();
    ShowLines(&list, Page(mended, 45));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QRegion rows = QRegion(list.visualItemRect(list.item(38))) + list.visualItemRect(list.item(39));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(painted.region & list.viewport()->rect(), rows & list.viewport()->rect());
    Refill(refilled, Page(mended, 45));
    EXPECT_EQ(Show(list), Show(refilled));

    Lines longFirst = mended;
    longFirst[0] = "p a first line wider than any other line of the list, and the widest";
    painted.region = QRegion();
    ShowLines(&list, Page(longFirst, 45));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_TRUE(painted.region.contains(list.viewport()->rect()));
    Refill(refilled, Page(longFirst, 45));
    EXPECT_EQ(Show(list), Show(refilled));
    list.viewport()->removeEventFilter(&painted);
}

TEST(PageText, DisplayTextIsTheWindows1252Reading)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const QString shown = decodeForDisplay(all);
    ASSERT_EQ(shown.size(), 255);
    for (int b = 1; b < 256; ++b) {
        const char16_t expected =
            b == '\r' ? u'\n' : static_cast<char16_t>(win1252::ToUnicode(static_cast<unsigned char>(b)));
        EXPECT_EQ(shown[b - 1].unicode(), expected) << "byte " << b;
    }
    EXPECT_EQ(decodeForDisplay("Shots Saves"), QString("Shots Saves"));
    EXPECT_EQ(decodeForDisplay("Home\rVisitor 12345678"), QString("Home\nVisitor 12345678"));
    EXPECT_EQ(decodeForDisplay("12345678 costs \x80 5"), QString::fromUtf8("12345678 costs \u20AC 5"));
    EXPECT_EQ(decodeForDisplay(std::string("cut\0here", 8)), QString("cut"));
    EXPECT_TRUE(decodeForDisplay("").isEmpty());
    EXPECT_TRUE(decodeForDisplay(static_cast<const char*>(nullptr)).isEmpty());
}

}  // namespace
