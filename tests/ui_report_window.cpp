// The report window's commands on the real window: print, scroll, copy,
// save, edit, exit, and its place in the settings.
#include "ui_report_support.hpp"

#include "platform/application.h"
#include "platform/rpcommon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <set>
#include <gtest/gtest.h>

namespace {

// Answers the modal dialogs that a command opens, in order. A dialog that
// no answer is left for is closed and counted, so a surprise (such as an
// overwrite prompt) fails the test instead of hanging it.
class ModalAnswers {
public:
    // Each answer is taken in turn for the next new modal widget. A 10 ms timer polls for it, and
    // it keeps firing while a command's dialog runs its own event loop, so the answer arrives
    // while the button click is still waiting.
    explicit ModalAnswers(std::initializer_list<std::function<void(QWidget*)>> answers)
        : answers_(answers)
    {
        // The timer is a member, so destroying the object stops the polling with no disconnect.
        // Scoping each ModalAnswers in a block keeps it from answering a later command's dialogs.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    // Counts modal widgets that appeared after every answer was used. Each of them was closed, so
    // a test that expects no prompt checks this stays 0.
    int unexpected = 0;
    // Stays false when a dialog the test expected never opened, since its answer is still queued.
    bool allUsed() const { return answers_.empty(); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog can stay the active modal widget for several polls after it was answered.
        // Remembering it stops the same dialog from taking a second answer or being counted as
        // unexpected.
        if (!modal || modal == handled_) return;
        handled_ = modal;
        if (answers_.empty()) {
            ++unexpected;
            modal->close();
            return;
        }
        // The answer is popped before it runs. If it spins the event loop and another dialog
        // opens, a later poll hands that dialog the next answer, not this one again.
        auto answer = answers_.front();
        answers_.pop_front();
        answer(modal);
    }
    std::deque<std::function<void(QWidget*)>> answers_;
    QTimer timer_;
    // A QPointer becomes null when the handled dialog is deleted, so it never compares equal to a
    // later dialog that reuses the address.
    QPointer<QWidget> handled_;
};

// A file that cannot be opened reads as "<missing>", so the comparison fails with a readable value
// instead of matching empty content.
QByteArray ReadAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Types the path into the save dialog and presses Save.
void ChooseFile(QWidget* modal, const std::string& path)
{
    // The ASSERTs return only from this helper. The dialog is then left open, and the failed
    // assertion still marks the test.
    auto* dlg = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dlg, nullptr);
    // Finds the name field by its object name in Qt's widget-based file dialog. A native dialog
    // has no such child.
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
    // accept is virtual, so the file dialog's own accept runs and takes the typed path as the
    // chosen file.
    static_cast<QDialog*>(dlg)->accept();
}

std::string Setting(const char* section, const char* key)
{
    char value[kSettingSize];
    ReadSetting(section, key, "<none>", value);
    return value;
}

class ReportWindow : public ::testing::Test {
protected:
    // settingsFile is pointed into the test's temporary folder, so settings written here never
    // touch another test's.
    void SetUp() override
    {
        settingsFile = temp.file("varuz.ini");
        // openPrinter is static and several tests replace it. The saved factory is put back in
        // TearDown.
        savedPrinter = TformReport::openPrinter;
        form = std::make_unique<TformReport>();
        form->baseFontSize = 10;
        form->fontName = QStringLiteral("Lucida Sans Typewriter");
        form->textColor = 0x00000000;
        form->backColor = 0x00FFFFFF;
        // Forty lines and two pages drive the "Line n of 40" label and the page range. The report
        // itself has just four lines.
        form->lineCount = 40;
        form->pageCount = 2;
        // The 0xBD byte is Windows-1252. Copy turns it into the UTF-8 bytes C2 BD, while Save
        // writes it unchanged.
        GiveReport(*form, {"<cpi10>", "Hello \xBD", "<page>", "World"});
    }
    void TearDown() override
    {
        // The form is destroyed before openPrinter is restored.
        form.reset();
        TformReport::openPrinter = savedPrinter;
    }

    // EXPECT, not ASSERT, because an ASSERT cannot return a value. A missing child marks the
    // failure and the caller gets null.
    template <class T>
    T* child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Show()
    {
        form->show();
        // An ASSERT here returns only from Show, so the test goes on after a window that was never
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Any modal dialog the command opens runs and is answered inside this call.
    void Click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    std::vector<std::string> Lines() const
    {
        // "<absent>" tells a freed report apart from an empty one, which reads as an empty vector.
        return form->lines ? *form->lines : std::vector<std::string>{"<absent>"};
    }
    void PrintToPdf(const std::string& path)
    {
        // The factory captures the path by value and builds a high-resolution printer that writes
        // a PDF file there.
        TformReport::openPrinter = [path] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(path));
            return printer;
        };
    }

    // Declared first, so the folder exists before the form and is removed only after the form has
    // been destroyed.
    TempFolder temp;
    std::unique_ptr<TformReport> form;
    std::function<std::unique_ptr<QPrinter>()> savedPrinter;
};

}  // namespace

TEST_F(ReportWindow, LayoutAsCreated)
{
    // A form of its own, without the fixture's settings, shows the values the window starts with.
    TformReport fresh;
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Report form"));
    EXPECT_EQ(fresh.size(), QSize(696, 480));
    EXPECT_EQ(fresh.pos(), QPoint(192, 10));
    EXPECT_FALSE(fresh.isVisible());
    // No report exists before one is given.
    EXPECT_FALSE(fresh.lines);
    EXPECT_EQ(fresh.baseFontSize, 0);
    // The labels still carry their object names as text until a report fills them.
    EXPECT_EQ(fresh.findChild<QLabel*>("labelLines")->text(), QStringLiteral("labelLines"));
    EXPECT_EQ(fresh.findChild<QLabel*>("labelFilename")->text(), QStringLiteral("labelFilename"));
    const char* captions[][2] = {{"btnPrint", "&Print"}, {"btnCopy", "&Copy"}, {"btnSave", "&Save"}, {"btnEdit", "&Edit"}, {"btnClose", "E&xit"}};
    for (auto& c : captions)
        EXPECT_EQ(fresh.findChild<QPushButton*>(c[0])->text(), QString::fromLatin1(c[1])) << c[0];
    EXPECT_EQ(fresh.findChild<QScrollBar*>("scrollVert")->maximum(), 100);
    EXPECT_EQ(fresh.findChild<QScrollBar*>("scrollHoriz")->maximum(), 100);
}

TEST_F(ReportWindow, PaintShowsTheReport)
{
    Show();
    // grab renders the window into a pixmap, so the test reads pixels without needing a screen.
    const QImage shot = form->grab().toImage();
    const QColor red(255, 0, 0), black(0, 0, 0);
    // Hello under the panel, the red page marker one line lower.
    EXPECT_GT(CountPixels(shot, QRect(0, 25, 300, 16), black), 0);
    // The band from row 25, just below the panel, holds black text but no red.
    EXPECT_EQ(CountPixels(shot, QRect(0, 25, 300, 16), red), 0);
    EXPECT_GT(CountPixels(shot, QRect(0, 41, 300, 16), red), 0);
    EXPECT_GT(CountPixels(shot, QRect(0, 73, 400, 16), red), 0);
}

TEST_F(ReportWindow, VerticalScrollNamesTheLineAndRepaints)
{
    Show();
    auto* scroll = child<QScrollBar>("scrollVert");
    auto* label = child<QLabel>("labelLines");
    const QRect sheet(0, 25, 600, 400);
    const QImage before = form->grab(sheet).toImage();
    scroll->setValue(2);
    EXPECT_EQ(label->text(), QStringLiteral("Line 3 of 40"));
    EXPECT_NE(form->grab(sheet).toImage(), before);
    scroll->setValue(0);
    EXPECT_EQ(label->text(), QStringLiteral("Line 1 of 40"));
    // Scrolling back to 0 redraws the same picture pixel for pixel.
    EXPECT_EQ(form->grab(sheet).toImage(), before);

    child<QScrollBar>("scrollHoriz")->setValue(5);
    EXPECT_NE(form->grab(sheet).toImage(), before);
}

TEST_F(ReportWindow, CopyPutsTheTextLinesOnTheClipboard)
{
    // The earlier clipboard text must be replaced, not extended.
    QGuiApplication::clipboard()->setText(QStringLiteral("previous"));
    Click("btnCopy");
    // Each line ends in CR LF. The <page> line is left out while <cpi10> stays, and the byte 0xBD
    // arrives as the UTF-8 pair C2 BD.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("<cpi10>\r\nHello \xC2\xBD\r\nWorld\r\n"));
}

TEST_F(ReportWindow, SaveProposesTheNameAndRemembersTheFolder)
{
    // The folder of fileName is not where the dialog opens. Only its file name part is proposed.
    form->fileName = QStringLiteral("/nowhere/reports/game12.txt");
    std::filesystem::create_directories(temp.path() / "Reports");
    const std::string target = temp.file("Reports/saved.txt");
    Show();

    QString title, folder, proposed;
    {
        // The answer records what the dialog shows before choosing the target, because the dialog
        // is gone once Click returns.
        ModalAnswers answers{[&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            title = dlg->windowTitle();
            folder = dlg->directory().absolutePath();
            proposed = QFileInfo(dlg->selectedFiles().value(0)).fileName();
            ChooseFile(dlg, target);
        }};
        Click("btnSave");
        EXPECT_TRUE(answers.allUsed());
        EXPECT_EQ(answers.unexpected, 0);
    }
    EXPECT_EQ(title, QStringLiteral("Save text to file"));
    // No SaveDir is stored yet in the fresh settings file, so the dialog starts in the home
    // folder.
    EXPECT_EQ(folder, QDir(QDir::homePath()).absolutePath());
    EXPECT_EQ(proposed, QStringLiteral("game12.txt"));
    // The raw report, tags and Windows-1252 bytes as they are.
    EXPECT_EQ(ReadAll(target), QByteArray("<cpi10>\r\nHello \xBD\r\n<page>\r\nWorld\r\n"));
    // The folder of the chosen file is stored as SaveDir, without a trailing separator.
    EXPECT_EQ(Setting("Report", "SaveDir"), temp.file("Reports"));

    // The next Save opens there and replaces the file without asking.
    GiveReport(*form, {"second"});
    {
        // unexpected stays 0 only if no overwrite prompt follows the file dialog. The earlier
        // saved.txt is replaced as it stands.
        ModalAnswers answers{[&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            folder = dlg->directory().absolutePath();
            ChooseFile(dlg, target);
        }};
        Click("btnSave");
        EXPECT_EQ(answers.unexpected, 0);
    }
    // The second dialog opens in the stored SaveDir, compared here as the raw string.
    EXPECT_EQ(folder, QString::fromStdString(temp.file("Reports")));
    EXPECT_EQ(ReadAll(target), QByteArray("second\r\n"));
}

TEST_F(ReportWindow, CancelledSaveWritesNothing)
{
    // temp.file("") yields the folder path with a trailing separator, and this exact string must
    // survive the cancel.
    WriteSetting("Report", "SaveDir", temp.file("").c_str());
    Show();
    ModalAnswers answers{[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }};
    Click("btnSave");
    EXPECT_TRUE(answers.allUsed());
    EXPECT_EQ(Setting("Report", "SaveDir"), temp.file(""));
    std::set<std::string> files;
    // Lists every entry of the temporary folder. A file written by the cancelled save would show
    // up here.
    for (const auto& e : std::filesystem::directory_iterator(temp.path())) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"varuz.ini", "varuz.ini.lock"}));  // the settings and their lock only
}

TEST_F(ReportWindow, SaveThatCannotWriteShowsTheErrorAndKeepsTheFolder)
{
    // /kept only has to come back unchanged; no folder of that name is needed.
    WriteSetting("Report", "SaveDir", "/kept");
    // The parent folder does not exist, so the file cannot be created.
    const std::string target = temp.file("no such folder/out.txt");
    Show();
    CapturedBoxes boxes;
    ModalAnswers answers{[&](QWidget* w) { ChooseFile(w, target); }};
    Click("btnSave");
    // ASSERT before indexing boxes, so a missing message box cannot read past the list.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes.boxes()[0].text, QString::fromStdString("Cannot create file " + target));
    EXPECT_EQ(Setting("Report", "SaveDir"), "/kept");
}

TEST_F(ReportWindow, EditAndDoneReplaceTheReport)
{
    Show();
    // The memo stays hidden until Edit is pressed.
    auto* memo = child<QPlainTextEdit>("memoEdit");
    EXPECT_FALSE(memo->isVisible());

    Click("btnEdit");
    EXPECT_TRUE(form->editing);
    EXPECT_TRUE(memo->isVisible());
    // Lines are joined with LF and no final break. The <page> line is kept, unlike in the copied
    // text.
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("<cpi10>\nHello \xC2\xBD\n<page>\nWorld"));
    // The cursor starts at the top of the text.
    EXPECT_EQ(memo->textCursor().position(), 0);
    EXPECT_EQ(child<QPushButton>("btnEdit")->text(), QStringLiteral("&Done"));
    for (const char* b : {"btnPrint", "btnCopy", "btnSave"}) EXPECT_FALSE(child<QPushButton>(b)->isEnabled()) << b;
    // The memo covers the area between the panel and the two scroll bars.
    EXPECT_EQ(memo->geometry(), QRect(0, 25, form->width() - 16, form->height() - 25 - 13));

    // TAB types a TAB.
    memo->setFocus();
    // The tab is typed at the end of "World", so it joins that line instead of starting a new one.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Tab);
    // The euro sign and the no-break space have Windows-1252 bytes, 0x80 and 0xA0, which the check
    // below expects.
    memo->insertPlainText(QString::fromUtf8("again \xE2\x82\xAC\xC2\xA0!"));
    // The Return here is the final line break; it must not add an empty fifth line.
    QTest::keyClick(memo, Qt::Key_Return);
    // Pressing the button again, now captioned &Done, turns the memo text back into report lines.
    Click("btnEdit");

    EXPECT_FALSE(form->editing);
    EXPECT_FALSE(memo->isVisible());
    // Leaving edit mode empties the memo, so the next Edit starts from the report again.
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(child<QPushButton>("btnEdit")->text(), QStringLiteral("&Edit"));
    for (const char* b : {"btnPrint", "btnCopy", "btnSave"}) EXPECT_TRUE(child<QPushButton>(b)->isEnabled()) << b;
    // The final line break ends the text; the euro and the no-break space
    // are Windows-1252 bytes again.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<cpi10>", "Hello \xBD", "<page>", "World\tagain \x80\xA0!"}));
}

TEST_F(ReportWindow, ExitDuringEditDropsTheEditsAndKeepsEditMode)
{
    Show();
    Click("btnEdit");
    child<QPlainTextEdit>("memoEdit")->setPlainText(QStringLiteral("changed"));
    // Exit is pressed without Done, so the memo text "changed" never reaches the report.
    Click("btnClose");
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->lines);  // closing frees the report

    // A new report is given and the window is shown again while the form is still in edit mode.
    GiveReport(*form, {"new report"});
    Show();
    auto* memo = child<QPlainTextEdit>("memoEdit");
    EXPECT_TRUE(memo->isVisible());
    // The memo comes back empty: the new report is not loaded into it.
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(child<QPushButton>("btnEdit")->text(), QStringLiteral("&Done"));
    EXPECT_FALSE(child<QPushButton>("btnSave")->isEnabled());
    Click("btnEdit");
    // Done turns the empty memo into the report, so the new report becomes an empty list of lines.
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(ReportWindow, EscapeAndEnterExit)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // Closing frees the report, so each key gets a fresh one before the window is shown again.
        GiveReport(*form, {"x"});
        Show();
        form->activateWindow();
        // The key must reach the active window, not just a visible one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), key);
        EXPECT_FALSE(form->isVisible()) << key;
        EXPECT_FALSE(form->lines) << key;
    }
}

TEST_F(ReportWindow, PlaceIsRestoredAtActivationAndStoredAtClose)
{
    // The setting is top, left, width, height, so "120,40,700,500" places the window at x 40, y
    // 120.
    WriteSetting("Window", "Report", "120,40,700,500");
    Show();
    EXPECT_EQ(form->pos(), QPoint(40, 120));
    EXPECT_EQ(form->size(), QSize(700, 500));

    form->move(33, 44);
    form->resize(500, 300);
    form->close();
    // move(33, 44) sets x 33 and y 44, which are stored as "44,33,500,300", top first.
    EXPECT_EQ(Setting("Window", "Report"), "44,33,500,300");

    // Closed maximised, the stored place stays.
    form->showMaximized();
    // Maximising completes asynchronously, so the test waits for the state before closing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }, 10000));
    form->close();
    EXPECT_EQ(Setting("Window", "Report"), "44,33,500,300");
}

TEST_F(ReportWindow, FixedPlaceNeedsBothValues)
{
    WriteSetting("Window", "Report", "120,40,700,500");
    // fixedTop alone is ignored: the window still takes the stored place.
    form->fixedTop = 50;
    Show();
    EXPECT_EQ(form->pos(), QPoint(40, 120));
    form->close();

    form->fixedLeft = 60;
    Show();
    // With both fixed values set, they decide the place (x 60, y 50), while the size still comes
    // from the setting.
    EXPECT_EQ(form->pos(), QPoint(60, 50));
    EXPECT_EQ(form->size(), QSize(700, 500));
}

TEST_F(ReportWindow, ActivationComesFromOtherWindowsNotFromOwnDialogs)
{
    WriteSetting("Window", "Report", "120,40,700,500");
    Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Moved away from the stored place (x 40, y 120), so a restore would show at once.
    form->move(300, 200);

    // Coming back from the save dialog leaves the window where it is.
    {
        ModalAnswers answers{[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }};
        Click("btnSave");
        EXPECT_TRUE(answers.allUsed());
    }
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Activation events can arrive after qWaitForWindowActive returns. The short wait lets any
    // restore happen before the place is checked.
    QTest::qWait(50);  // the activation events settle
    EXPECT_EQ(form->pos(), QPoint(300, 200));

    // Coming from another window of the program restores the stored place.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // qWaitFor polls, because the restore may come with a later activation event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->pos() == QPoint(40, 120); }, 10000));
}

TEST_F(ReportWindow, PrintWithoutAPrinterSaysSo)
{
    // A factory that returns null stands for "no printer available".
    TformReport::openPrinter = [] { return std::unique_ptr<QPrinter>(); };
    Show();
    CapturedBoxes boxes;
    Click("btnPrint");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("printer")));
}

TEST_F(ReportWindow, PrintDialogOffersThePagesAndPrintsTheChosenRange)
{
    // The engines are shared so they outlive the printer, which the print command drops when done.
    auto printed = std::make_shared<RecordingEngines>();
    TformReport::openPrinter = [printed] { return std::make_unique<RecordingPrinter>(printed); };
    form->pageCount = 3;
    form->landscape = true;
    GiveReport(*form, {"one", "<page>", "two", "<page>", "three"});
    Show();

    int minPage = 0, maxPage = 0, fromPage = 0, toPage = 0;
    bool landscape = false;
    ModalAnswers answers{[&](QWidget* w) {
        auto* dlg = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        // Records the dialog's page range and orientation first, then selects pages 2 to 3 through
        // the dialog's own widgets.
        minPage = dlg->minPage();
        maxPage = dlg->maxPage();
        fromPage = dlg->fromPage();
        toPage = dlg->toPage();
        landscape = dlg->printer()->pageLayout().orientation() == QPageLayout::Landscape;
        auto* range = dlg->findChild<QRadioButton*>("printRange");
        auto* from = dlg->findChild<QSpinBox*>("from");
        auto* to = dlg->findChild<QSpinBox*>("to");
        ASSERT_TRUE(range && from && to);
        range->setChecked(true);
        from->setValue(2);
        to->setValue(3);
        static_cast<QDialog*>(dlg)->accept();
    }};
    Click("btnPrint");
    EXPECT_TRUE(answers.allUsed());
    EXPECT_EQ(answers.unexpected, 0);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 3);
    // The dialog first offers every page, 1 to pageCount.
    EXPECT_EQ(fromPage, 1);
    EXPECT_EQ(toPage, 3);
    EXPECT_TRUE(landscape);
    // Pages 2 and 3 are printed as recorded pages 1 and 2, so newPage runs once, between them.
    EXPECT_EQ(printed->print.newPages, 1);
    EXPECT_EQ(printed->paint.textsOn(1), QStringList{"two"});
    EXPECT_EQ(printed->paint.textsOn(2), QStringList{"three"});
}

TEST_F(ReportWindow, PrintAllPagesOrCancel)
{
    auto printed = std::make_shared<RecordingEngines>();
    TformReport::openPrinter = [printed] { return std::make_unique<RecordingPrinter>(printed); };
    form->pageCount = 3;
    GiveReport(*form, {"one", "<page>", "two", "<page>", "three"});
    Show();
    {
        // Rejecting the dialog must draw nothing on the recording printer.
        ModalAnswers answers{[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }};
        Click("btnPrint");
        EXPECT_TRUE(answers.allUsed());
    }
    EXPECT_TRUE(printed->paint.texts.empty());
    {
        ModalAnswers answers{[](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); }};
        Click("btnPrint");
        EXPECT_TRUE(answers.allUsed());
        EXPECT_EQ(answers.unexpected, 0);
    }
    // Three pages need two newPage calls. The cancelled run made none, which is why the page
    // counter is still correct here.
    EXPECT_EQ(printed->print.newPages, 2);
    EXPECT_EQ(printed->paint.allTexts(), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(printed->paint.textsOn(3), QStringList{"three"});
}
