/*
 * Exercises the application object and its message boxes. An exception escaping a Qt button
 * handler or timer slot becomes an error box titled 'Game Viewer', and the event loop carries on
 * delivering events. CapturedBoxes records boxes instead of showing them. Captures nest, and the
 * end of each one hands boxes back to the level before it. With no capture, ShowMessage opens a
 * real modal QMessageBox, which a timer reads and closes. ExceptionText turns message bytes into a
 * QString: valid UTF-8 is decoded as such, and other bytes as Windows-1252, as the expected
 * strings show.
 */
#include "platform/application.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Application, TheTestProgramRunsOnTheApplicationObject)
{
    // The tests below need the running application instance to be a TApplication; qobject_cast
    // yields null for any other type.
    EXPECT_NE(qobject_cast<TApplication*>(QCoreApplication::instance()), nullptr);
}

// A window whose buttons throw from their handlers, as the windows' handlers
// do when a file cannot be read.
class ThrowingWindow : public QWidget {
public:
    // The three buttons throw a std::exception, throw a plain int, and count clicks, so one window
    // shows both kinds of failure and that later events still arrive.
    ThrowingWindow()
    {
        auto* layout = new QVBoxLayout(this);
        failing = new QPushButton("Fail", this);
        odd = new QPushButton("Odd", this);
        working = new QPushButton("Work", this);
        layout->addWidget(failing);
        layout->addWidget(odd);
        layout->addWidget(working);
        QObject::connect(failing, &QPushButton::clicked, [] {
            throw std::runtime_error("Cannot open file /tmp/hviewer.rtf");
        });
        // An int carries no message, so its box reads 'Unknown error'.
        QObject::connect(odd, &QPushButton::clicked, [] { throw 42; });
        QObject::connect(working, &QPushButton::clicked, [this] { ++worked; });
        show();
    }
    QPushButton* failing;
    QPushButton* odd;
    QPushButton* working;
    int worked = 0;
};

TEST(Application, ExceptionFromAHandlerReachesTheErrorBoxAndTheProgramGoesOn)
{
    ThrowingWindow window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // While this lives, boxes are recorded instead of shown, so each click returns without a modal
    // box waiting for input.
    CapturedBoxes boxes;

    QTest::mouseClick(window.failing, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes.boxes()[0].title, "Game Viewer");
    EXPECT_EQ(boxes.boxes()[0].text, "Cannot open file /tmp/hviewer.rtf");

    // The loop goes on: the same window still answers, the failing button too.
    QTest::mouseClick(window.working, Qt::LeftButton);
    EXPECT_EQ(window.worked, 1);
    QTest::mouseClick(window.failing, Qt::LeftButton);
    QTest::mouseClick(window.odd, Qt::LeftButton);
    // By now there are three boxes: the first failure, the repeated click and the int.
    EXPECT_EQ(boxes.texts(), (QStringList{"Cannot open file /tmp/hviewer.rtf", "Cannot open file /tmp/hviewer.rtf", "Unknown error"}));
    QTest::mouseClick(window.working, Qt::LeftButton);
    EXPECT_EQ(window.worked, 2);
}

TEST(Application, ExceptionFromATimerTickIsShownAndTheTimerGoesOn)
{
    CapturedBoxes boxes;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    // Only the first two ticks throw. The timer must keep firing for the count to reach 4, with
    // exactly two error boxes recorded.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks <= 2) throw std::runtime_error("tick failed");
    });
    timer.start();
    // qWaitFor keeps the event loop running for up to 10000 ms until the condition holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 4; }, 10000));
    timer.stop();
    EXPECT_GE(ticks, 4);
    EXPECT_EQ(boxes.texts(), (QStringList{"tick failed", "tick failed"}));
}

TEST(Application, MessagesGoThroughTheHookAsPlainBoxes)
{
    CapturedBoxes boxes;
    ShowMessage("Printing game viewer help");
    ShowError("Cannot open file x");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    // ShowMessage gives the Message kind with the same title that errors use.
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Message);
    EXPECT_EQ(boxes.boxes()[0].title, "Game Viewer");
    EXPECT_EQ(boxes.boxes()[1].kind, BoxKind::Error);
}

TEST(Application, CapturesNestAndRestoreTheRealBoxes)
{
    {
        CapturedBoxes outer;
        {
            CapturedBoxes inner;
            ShowMessage("one");
            EXPECT_EQ(inner.texts(), QStringList{"one"});
        }
        ShowMessage("two");
        EXPECT_EQ(outer.texts(), QStringList{"two"});
    }
    // The inner capture's end must hand boxes back to the outer one, and once both are gone no
    // hook is left, which SetMessageBoxHook({}) is expected to report by returning false.
    EXPECT_FALSE(SetMessageBoxHook({}));
}

// Without a hook the box is a real modal message box; a timer reads and
// closes it as a user would.
TEST(Application, RealBoxShowsTitleTextAndOk)
{
    QString title, text;
    bool hasOk = false;
    QMessageBox::Icon icon = QMessageBox::Warning;
    // ShowMessage does not return until the box closes, so this timer fires inside the box's own
    // modal loop. Return activates its OK button.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        hasOk = box->button(QMessageBox::Ok) != nullptr;
        QTest::keyClick(box, Qt::Key_Return);
    });
    ShowMessage("Copied to the clipboard");
    EXPECT_EQ(title, "Game Viewer");
    EXPECT_EQ(text, "Copied to the clipboard");
    // A plain message carries no icon.
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_TRUE(hasOk);
}

TEST(Application, ExceptionTextDecodesUtf8OrCodePageBytes)
{
    EXPECT_EQ(ExceptionText("Could not load: http://x/g.xml"), "Could not load: http://x/g.xml");
    EXPECT_EQ(ExceptionText("Cannot open file /home/j\xC3\xBCrgen/a.rtf"), QString("Cannot open file /home/j\u00FCrgen/a.rtf"));
    EXPECT_EQ(ExceptionText("Could not load: caf\xE9 \x80"), QString("Could not load: caf\u00E9 \u20AC"));
    // A null message yields an empty string.
    EXPECT_EQ(ExceptionText(nullptr), "");
}

}  // namespace
