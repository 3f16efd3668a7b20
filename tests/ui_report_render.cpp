// The report mark-up as it is laid out on the screen and on paper.
#include "ui_report_support.hpp"

#include "platform/application.h"
#include "platform/rpcommon.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <filesystem>
#include <stdexcept>

namespace {

// The page marker drawn where a "<page>" line stands on screen; the number is that of the page the
// marker begins.
const QString kPage2 = QStringLiteral("========== Page 2 ==========");
const QString kPage3 = QStringLiteral("========== Page 3 ==========");
// Drawn once after the report's last line on screen, never on paper, and not at all when scrolling
// has left no line in view.
const QString kEnd = QStringLiteral("========== End of report ==========");
const QColor kRed(255, 0, 0);
// The form's colour integer holds blue in its third byte, so 0x00800000 reaches the painter as (0,
// 0, 128).
const QColor kNavy(0, 0, 0x80);  // textColor 0x00800000
const int kPanel = 25;  // the top panel's height: the screen's top origin

class ReportRender : public ::testing::Test {
protected:
    // Fixes font and colours so every test starts from the same metrics: a base size of 10 gives a
    // scroll step of 96 / 10 = 9 pixels.
    void SetUp() override
    {
        settingsFile = temp.file("varuz.ini");
        form.baseFontSize = 10;
        form.fontName = QStringLiteral("Lucida Sans Typewriter");
        form.textColor = 0x00800000;
        form.backColor = 0x00FFFFFF;
    }

    // The returned engine belongs to `device`, so the reference is only good until the next Screen
    // or ScreenAgain call replaces the device.
    RecordingEngine& Screen(std::vector<std::string> lines, int dpi = 96)
    {
        GiveReport(form, std::move(lines));
        return ScreenAgain(dpi);
    }
    // Renders the report already given, so a changed scroll bar or margin takes effect without
    // loading the lines again; the painter ends when the scope closes, before the engine is read.
    RecordingEngine& ScreenAgain(int dpi = 96)
    {
        device = std::make_unique<RecordingDevice>(dpi);
        QPainter canvas(device.get());
        form.RenderReport(canvas, TformReport::ScreenMode, 1);
        return device->engine;
    }
    // Prints through the print command's own path.
    RecordingPrinter& Print(std::vector<std::string> lines, int from, int to, int dpi = 600)
    {
        GiveReport(form, std::move(lines));
        // Kept in a member so the returned reference outlives this call; the next Print call
        // replaces it.
        printer = std::make_unique<RecordingPrinter>(dpi);
        form.PrintPages(*printer, from, to);
        return *printer;
    }
    // Rasterises into a real image instead of recording calls, so tests can check the colours that
    // actually land on each pixel.
    QImage Pixels(std::vector<std::string> lines, int dpi = 96)
    {
        GiveReport(form, std::move(lines));
        QImage image = ScreenImage(dpi);
        QPainter canvas(&image);
        form.RenderReport(canvas, TformReport::ScreenMode, 1);
        return image;
    }

    TformReport form;
    // The last recording device and printer stay alive here between a render and the checks on
    // them.
    std::unique_ptr<RecordingDevice> device;
    std::unique_ptr<RecordingPrinter> printer;
    // Holds the bitmaps, PDFs and settings file the tests write, inside a folder of the test's
    // own.
    TempFolder temp;
};

// Counts page objects by matching the raw PDF as Latin-1, which maps each byte to one character;
// the lookahead skips "/Pages", the tree node. Returns -1 when the file cannot be opened.
int PdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString text = QString::fromLatin1(file.readAll());
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

}  // namespace

// IsMarkupLine is a case-sensitive prefix test for eight tags: <page>, <size=, <img src=, <lpi=,
// <bold>, </bold>, <center> and </center>. Text after a prefix does not matter, a leading blank
// defeats it, and "<pag" or "<img src" fall short of a whole prefix. "<cpi10>" and "<lpi6>" are
// not in this set, though other tests show the renderer still consumes them.
TEST(ReportMarkup, TagLinesAreTheEightTagsAsWritten)
{
    struct Case {
        const char* line;
        bool markup;
    } cases[] = {
        {"<page>", true},
        {"<size=12>", true},
        {"<size=", true},
        {"<size=abc trailing", true},
        {"<img src=\"a.bmp\"", true},
        {"<img src=", true},
        {"<lpi=8>", true},
        {"<bold>", true},
        {"</bold>", true},
        {"<center>", true},
        {"</center> x", true},
        {"<page> and more", true},
        {"<cpi10>", false},
        {"<lpi6>", false},
        {"<PAGE>", false},
        {"<Size=12>", false},
        {" <page>", false},
        {"", false},
        {"Hello", false},
        {"<pag", false},
        {"<img src", false},
    };
    // Streaming the line names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(IsMarkupLine(c.line), c.markup) << c.line;
}

TEST_F(ReportRender, ExampleReportOnScreen)
{
    // Every expected screen top is counted from kPanel, so the panel's height is checked first.
    ASSERT_EQ(form.findChild<QWidget*>("panelTop")->height(), kPanel);
    // "<cpi10>" is consumed and draws nothing; "<page>" draws the page 2 marker in place of
    // itself, and the end marker follows "World".
    RecordingEngine& drawn = Screen({"<cpi10>", "Hello", "<page>", "World"});

    ASSERT_EQ(drawn.allTexts(), (QStringList{"Hello", kPage2, "World", kEnd}));
    // 12-point type on a 96-pixel screen is 16 pixels, and so is a line.
    const int expectedTops[] = {kPanel, kPanel + 16, kPanel + 32, kPanel + 48};
    // Report text takes the form's text colour and markers are red.
    const QColor expectedColors[] = {kNavy, kRed, kNavy, kRed};
    for (int i = 0; i < 4; ++i) {
        const DrawnText& t = drawn.texts[size_t(i)];
        EXPECT_EQ(t.left(), 0) << t.text.toStdString();
        EXPECT_EQ(t.top(), expectedTops[i]) << t.text.toStdString();
        EXPECT_EQ(t.color, expectedColors[i]) << t.text.toStdString();
        EXPECT_EQ(t.font.pixelSize(), 16) << t.text.toStdString();
    }
    // Screen mode takes its resolution from the device it paints on.
    EXPECT_EQ(form.pixelsPerInchX, 96);
    EXPECT_EQ(form.scrollStep, 9);  // 96 / baseFontSize 10
    EXPECT_EQ(form.lineHeight, 16);
}

TEST_F(ReportRender, ExampleReportPixels)
{
    const QImage image = Pixels({"<cpi10>", "Hello", "<page>", "World"});
    // The background, the dark text and the red markers, each in its band.
    EXPECT_EQ(image.pixelColor(700, 300), QColor(255, 255, 255));
    EXPECT_GT(CountPixels(image, QRect(0, kPanel, 200, 16), kNavy), 0);
    // No red in the first band proves "Hello" is drawn in navy only.
    EXPECT_EQ(CountPixels(image, QRect(0, kPanel, 400, 16), kRed), 0);
    EXPECT_GT(CountPixels(image, QRect(0, kPanel + 16, 400, 16), kRed), 0);
    EXPECT_GT(CountPixels(image, QRect(0, kPanel + 32, 200, 16), kNavy), 0);
    EXPECT_GT(CountPixels(image, QRect(0, kPanel + 48, 400, 16), kRed), 0);
    // Below the end marker's descenders nothing is drawn.
    EXPECT_EQ(CountPixels(image, QRect(0, kPanel + 72, 800, 300), kRed), 0);
    // Navy is checked from one band higher than red, since only the red end marker sits in the
    // band ending at kPanel + 64.
    EXPECT_EQ(CountPixels(image, QRect(0, kPanel + 64, 800, 300), kNavy), 0);
}

TEST_F(ReportRender, ExampleReportPrintsOnePageEach)
{
    // Margins are in inches and turn into printer dots: 0.5 × 600 = 300 down, 1.0 × 600 = 600
    // across.
    form.topMargin = 0.5f;
    form.leftMargin = 1.0f;
    RecordingPrinter& printed = Print({"<cpi10>", "Hello", "<page>", "World"}, 1, 2);

    // One new page between the two printed pages; the printer opens the first page itself. Page
    // markers and the end marker are absent on paper.
    EXPECT_EQ(printed.job().newPages, 1);
    EXPECT_EQ(printed.pages().textsOn(1), QStringList{"Hello"});
    EXPECT_EQ(printed.pages().textsOn(2), QStringList{"World"});
    for (const DrawnText& t : printed.pages().texts) {
        EXPECT_EQ(t.left(), 600);
        EXPECT_EQ(t.top(), 300);
        // 12 × 600 / 72 = 100.
        EXPECT_EQ(t.font.pixelSize(), 100);  // 12 points at 600 dots per inch
    }
    EXPECT_EQ(printed.docName(), QStringLiteral("Report form"));
    EXPECT_EQ(form.TopMarginPixels(), 300);
    EXPECT_EQ(form.LeftMarginPixels(), 600);
}

TEST_F(ReportRender, ExampleReportPrintsToPdf)
{
    GiveReport(form, {"<cpi10>", "Hello", "<page>", "World"});
    const QString out = temp.qfile("example.pdf");
    // A real PDF printer replaces the recording one, to show that the page count written to the
    // file follows the range.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(out);
    form.PrintPages(pdf, 1, 2);
    EXPECT_EQ(PdfPageCount(out), 2);
    // Print mode takes its resolution from the printer, not from the screen.
    EXPECT_EQ(form.pixelsPerInchY, pdf.resolution());

    const QString one = temp.qfile("one.pdf");
    // The same printer is reused with only a new output file, and pages 2 to 2 give one page.
    pdf.setOutputFileName(one);
    form.PrintPages(pdf, 2, 2);
    EXPECT_EQ(PdfPageCount(one), 1);
}

TEST_F(ReportRender, PrintingARangeRendersThosePagesOnly)
{
    RecordingPrinter& printed =
        Print({"one", "<page>", "two", "<page>", "three", "more three"}, 2, 3);
    EXPECT_EQ(printed.job().newPages, 1);
    EXPECT_EQ(printed.pages().textsOn(1), QStringList{"two"});
    EXPECT_EQ(printed.pages().textsOn(2), (QStringList{"three", "more three"}));
    // Lines stay six to the inch on paper: 600 / 6 = 100 dots, matching 96 / 6 = 16 on screen.
    EXPECT_EQ(printed.pages().texts[2].top() - printed.pages().texts[1].top(), 100);
}

TEST_F(ReportRender, TabIsShownAsTilde)
{
    // Each tab becomes one tilde; adjacent tabs are not merged.
    RecordingEngine& drawn = Screen({"a\tb\t\tc"});
    EXPECT_EQ(drawn.allTexts().value(0), QStringLiteral("a~b~~c"));
}

// Spacing is the resolution divided by lines per inch, truncated: 96 / 8 = 12, 96 / 5 = 19.2 → 19,
// 96 / 9 = 10.67 → 10. Zero, negative, non-numeric and empty values leave the default 96 / 6 = 16.
TEST_F(ReportRender, LinesPerInch)
{
    struct Case {
        std::string tag;
        int spacing;
    } cases[] = {
        {"<lpi=8>", 12},
        {"<lpi8>", 12},
        {"<lpi=5>", 19},
        {"<lpi9>", 10},
        {"<lpi=6>", 16},
        {"<lpi=0>", 16},
        {"<lpi=-3>", 16},
        {"<lpi=x>", 16},
        {"<lpi=>", 16},
        {"", 16},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines{"a", "b"};
        // An empty tag means no tag line at all, the plain six-lines-per-inch case.
        if (!c.tag.empty()) lines.insert(lines.begin(), c.tag);
        RecordingEngine& drawn = Screen(lines);
        ASSERT_GE(drawn.texts.size(), 2u) << c.tag;
        // The tag line takes no vertical room: the first text still starts at the panel's edge.
        EXPECT_EQ(drawn.texts[0].top(), kPanel) << c.tag;
        EXPECT_EQ(drawn.texts[1].top() - drawn.texts[0].top(), c.spacing) << c.tag;
        EXPECT_EQ(form.lineHeight, c.spacing) << c.tag;
    }
}

// A base size of zero or below is treated as 12: the scroll step becomes 96 / 12 = 8, and untagged
// text stays at 12 points, 16 pixels.
TEST_F(ReportRender, UnusableBaseFontSizeFallsBackToTwelvePoints)
{
    for (int size : {0, -5}) {
        form.baseFontSize = size;
        RecordingEngine& drawn = Screen({"x"});
        EXPECT_EQ(form.scrollStep, 8) << size;  // 96 / 12
        ASSERT_FALSE(drawn.texts.empty());
        EXPECT_EQ(drawn.texts[0].font.pixelSize(), 16) << size;
    }
}

TEST_F(ReportRender, FontSizeAndBoldTags)
{
    RecordingEngine& drawn =
        Screen({"<size=20>", "big", "<cpi15>", "<bold>", "small bold", "</bold>", "plain", "<size=0>", "kept"});
    ASSERT_EQ(drawn.allTexts(), (QStringList{"big", "small bold", "plain", "kept", kEnd}));
    // 20 × 96 / 72 = 26.67, rounded to 27.
    EXPECT_EQ(drawn.texts[0].font.pixelSize(), 27);  // 20 points at 96, rounded
    // "<cpi15>" selects 8 points: 8 × 96 / 72 = 10.67 → 11.
    EXPECT_EQ(drawn.texts[1].font.pixelSize(), 11);  // 8 points
    EXPECT_TRUE(drawn.texts[1].font.bold());
    EXPECT_FALSE(drawn.texts[2].font.bold());
    EXPECT_EQ(drawn.texts[3].font.pixelSize(), 11);  // a size of 0 changes nothing

    // With boldAll set, "</bold>" no longer turns bold off.
    form.boldAll = true;
    RecordingEngine& all = Screen({"<bold>", "a", "</bold>", "b"});
    EXPECT_TRUE(all.texts[0].font.bold());
    EXPECT_TRUE(all.texts[1].font.bold());
}

// Tags must match the whole line exactly: another case, a leading or trailing blank, or a missing
// bracket leaves the line drawn as text.
TEST_F(ReportRender, TagsInOtherCaseOrAfterABlankAreText)
{
    RecordingEngine& drawn = Screen({"<PAGE>", " <page>", "<Bold>", "<cpi10> ", "<page"});
    EXPECT_EQ(drawn.allTexts(), (QStringList{"<PAGE>", " <page>", "<Bold>", "<cpi10> ", "<page", kEnd}));
}

// The scroll value counts text lines only. At 2 it skips "a" and "b" along with the page 2 marker
// between them, while the earlier "<lpi=8>" still sets 96 / 8 = 12 spacing for what remains.
TEST_F(ReportRender, VerticalScrollSkipsTextLines)
{
    auto* scroll = form.findChild<QScrollBar*>("scrollVert");
    scroll->setValue(2);
    RecordingEngine& drawn = Screen({"<lpi=8>", "a", "<page>", "b", "c", "<page>", "d"});
    // The "<lpi=8>" before the view still spaces the lines 12 apart; the
    // marker after only one text line is scrolled away with it.
    ASSERT_EQ(drawn.allTexts(), (QStringList{"c", kPage3, "d", kEnd}));
    EXPECT_EQ(drawn.texts[0].top(), kPanel);
    EXPECT_EQ(drawn.texts[1].top(), kPanel + 12);
    EXPECT_EQ(drawn.texts[2].top(), kPanel + 24);
    EXPECT_EQ(drawn.texts[3].top(), kPanel + 36);

    // Past the last line nothing is left, not even the end marker.
    scroll->setValue(8);
    // Value 8 is past the report's four text lines, so even the end marker is gone.
    EXPECT_TRUE(ScreenAgain().texts.empty());
}

// An empty line is a text line: it takes a full 16-pixel line, and one scroll step hides it.
TEST_F(ReportRender, EmptyLineTakesALineAndCountsForScrolling)
{
    RecordingEngine& drawn = Screen({"", "x"});
    const DrawnText* x = drawn.find("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->top(), kPanel + 16);

    form.findChild<QScrollBar*>("scrollVert")->setValue(1);
    EXPECT_EQ(ScreenAgain().find("x")->top(), kPanel);
}

// Left origin = leftMargin × 96 + offsetX − scroll × step: 0.5 × 96 + 5 − 3 × 8 = 29; offsetY
// moves the top down.
TEST_F(ReportRender, HorizontalScrollAndOffsetsMoveTheLeftOrigin)
{
    form.baseFontSize = 12;  // one step is 96 / 12 = 8 pixels
    form.offsetX = 5;
    form.offsetY = 7;
    form.leftMargin = 0.5f;
    form.findChild<QScrollBar*>("scrollHoriz")->setValue(3);
    RecordingEngine& drawn = Screen({"x"});
    EXPECT_EQ(drawn.texts[0].left(), 48 + 5 - 24);
    EXPECT_EQ(drawn.texts[0].top(), kPanel + 7);
}

// Index 499 is the last kept character, so a 'Z' there shows the cut falls exactly at 500.
TEST_F(ReportRender, LongLinesShowTheirFirst500Characters)
{
    std::string line(600, 'a');
    line[499] = 'Z';
    RecordingEngine& drawn = Screen({line});
    const QString shown = drawn.texts[0].text;
    EXPECT_EQ(shown.size(), 500);
    EXPECT_EQ(shown.back(), QChar('Z'));
}

TEST_F(ReportRender, TextIsDecodedFromWindows1252)
{
    // In Windows-1252 byte 0xBD is "½" and 0x80 is "€"; the expected string gives both in UTF-8.
    RecordingEngine& drawn = Screen({"12\xBD min \x80"});
    EXPECT_EQ(drawn.texts[0].text, QString::fromUtf8("12\xC2\xBD min \xE2\x82\xAC"));
}

TEST_F(ReportRender, AbsentReportRendersNothing)
{
    // With no line list the form draws nothing, not even the end marker, on screen or on paper,
    // and nothing throws.
    form.lines.reset();
    EXPECT_TRUE(ScreenAgain().texts.empty());
    printer = std::make_unique<RecordingPrinter>();
    form.PrintPages(*printer, 1, 1);
    EXPECT_TRUE(printer->pages().texts.empty());
}

TEST_F(ReportRender, CentredPictureOnScreen)
{
    const std::string logo = temp.file("logo.bmp");
    WriteBitmap(logo, 100, 50);
    const std::string img = "<img src=\"" + logo + "\">";

    RecordingEngine& drawn = Screen({"<center>", img, "after"});
    ASSERT_EQ(drawn.pictures.size(), 1u);
    // 334 + 100 + 334 = 768, so the picture sits with equal room on both sides; the next line
    // starts below its 50-pixel height.
    EXPECT_EQ(drawn.pictures[0].rect, QRect(334, kPanel, 100, 50));
    EXPECT_EQ(drawn.find("after")->top(), kPanel + 50);

    // A left origin further right wins; without centring the picture
    // stands at the left origin.
    form.leftMargin = 4.0f;
    // 4 inches is 384 pixels, beyond the centred 334, so the larger of the two left positions is
    // used.
    EXPECT_EQ(Screen({"<center>", img}).pictures[0].rect.left(), 384);
    form.leftMargin = 0.5f;
    EXPECT_EQ(Screen({"</center>", img}).pictures[0].rect.left(), 48);

    // A centred picture stays where it is when the text scrolls sideways.
    form.leftMargin = 0;
    // Centring ignores the sideways scroll, though text would move by 4 steps.
    form.findChild<QScrollBar*>("scrollHoriz")->setValue(4);
    EXPECT_EQ(Screen({"<center>", img}).pictures[0].rect.left(), 334);
}

TEST_F(ReportRender, CentredPicturePixels)
{
    const std::string logo = temp.file("logo.bmp");
    WriteBitmap(logo, 100, 50, QColor(0, 255, 0));
    const QImage image = Pixels({"<center>", "<img src=\"" + logo + "\">"});
    const QColor green(0, 255, 0);
    // The picture covers exactly x 334 to 433 and the 50 rows from kPanel; each neighbour just
    // outside is another colour.
    EXPECT_EQ(image.pixelColor(334, kPanel), green);
    EXPECT_EQ(image.pixelColor(433, kPanel + 49), green);
    EXPECT_NE(image.pixelColor(333, kPanel), green);
    EXPECT_NE(image.pixelColor(434, kPanel), green);
    EXPECT_NE(image.pixelColor(334, kPanel + 50), green);
}

TEST_F(ReportRender, WindowsBitmapFromAnotherProgram)
{
    // A 24-bit bitmap as Windows programs write it: rows bottom-up, padded.
    // The report reads its lines as Windows-1252, in which the UTF-8 name
    // of the sources' folder may read otherwise ("Zürich" as "ZÃ¼rich"): the
    // line names a copy in the test's own temporary folder.
    const std::string logo = temp.file("logo.bmp");
    std::filesystem::copy_file(std::string(FENWOLD_TEST_DATA) + "/report/logo.bmp", logo);
    const QImage image = Pixels({"<img src=\"" + logo + "\">"});
    const QColor green(0, 0x80, 0);
    // The stored picture is 20 × 10 and lands at the left origin; its rows must come out top-down
    // after reading.
    EXPECT_EQ(image.pixelColor(0, kPanel), green);
    EXPECT_EQ(image.pixelColor(19, kPanel + 9), green);
    EXPECT_NE(image.pixelColor(20, kPanel), green);
    EXPECT_NE(image.pixelColor(0, kPanel + 10), green);
}

// The scale factor is the whole part of dpi / 96: 600 / 96 = 6.25 → 6, so 100 × 50 prints at 600 ×
// 300. The trailing " alt" after the quoted name is ignored.
TEST_F(ReportRender, PicturesScaleByWholeFactors)
{
    const std::string logo = temp.file("logo.bmp");
    WriteBitmap(logo, 100, 50);
    const std::string img = "<img src=\"" + logo + "\" alt>";

    RecordingPrinter& printed = Print({"<center>", img}, 1, 1);
    ASSERT_EQ(printed.pages().pictures.size(), 1u);
    EXPECT_EQ(printed.pages().pictures[0].rect, QRect(2100, 0, 600, 300));

    // 150 pixels per inch is still one whole 96.
    RecordingEngine& drawn = Screen({"</center>", img}, 150);
    EXPECT_EQ(drawn.pictures[0].rect.size(), QSize(100, 50));
}

TEST_F(ReportRender, MissingPictureShowsItsLineInRed)
{
    const std::string logo = temp.file("logo.bmp");
    WriteBitmap(logo, 100, 50);
    // Without quotes the name runs to the end of the line, bracket and all.
    const std::string unquoted = "<img src=" + logo + ">";
    const std::string missing = "<img src=\"" + temp.file("none.bmp") + "\">";

    // A picture that cannot be found is drawn as its own line of text in red and takes one
    // 16-pixel line; text after it returns to navy.
    RecordingEngine& drawn = Screen({unquoted, missing, "after"});
    EXPECT_TRUE(drawn.pictures.empty());
    ASSERT_EQ(drawn.allTexts(),
              (QStringList{QString::fromStdString(unquoted), QString::fromStdString(missing), "after", kEnd}));
    EXPECT_EQ(drawn.texts[0].color, kRed);
    EXPECT_EQ(drawn.texts[1].color, kRed);
    EXPECT_EQ(drawn.texts[1].top(), kPanel + 16);
    EXPECT_EQ(drawn.texts[2].color, kNavy);
    EXPECT_EQ(drawn.texts[2].top(), kPanel + 32);
}

TEST_F(ReportRender, PictureBelongsToItsPageAndView)
{
    const std::string logo = temp.file("logo.bmp");
    WriteBitmap(logo, 10, 20);
    const std::string img = "<img src=\"" + logo + "\">";
    const std::vector<std::string> report{img, "A", "<page>", "B", img, "C"};

    // On paper (6 times the size at 600) each picture is on its own page,
    // where its line is.
    RecordingPrinter& printed = Print(report, 1, 2);
    ASSERT_EQ(printed.pages().pictures.size(), 2u);
    EXPECT_EQ(printed.pages().pictures[0].page, 1);
    EXPECT_EQ(printed.pages().pictures[0].rect.top(), 0);
    EXPECT_EQ(printed.pages().find("A")->top(), 120);
    EXPECT_EQ(printed.pages().pictures[1].page, 2);
    EXPECT_EQ(printed.pages().pictures[1].rect.top(), 100);  // below B
    EXPECT_EQ(printed.pages().find("C")->top(), 220);

    // Scrolled past the first picture, only the second is drawn, at the top.
    form.findChild<QScrollBar*>("scrollVert")->setValue(2);
    RecordingEngine& drawn = Screen(report);
    ASSERT_EQ(drawn.pictures.size(), 1u);
    EXPECT_EQ(drawn.pictures[0].rect.top(), kPanel);
    EXPECT_EQ(drawn.allTexts(), (QStringList{"C", kEnd}));
    EXPECT_EQ(drawn.texts[0].top(), kPanel + 20);
}

TEST_F(ReportRender, PictureThatIsNoBitmapStopsTheRendering)
{
    const std::string fake = temp.file("fake.bmp");
    {
        QFile f(QString::fromStdString(fake));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a bitmap at all");
    }
    // A PNG is no Windows bitmap either, whatever its name.
    const std::string png = temp.file("png.bmp");
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(png), "PNG");

    // A file that exists but is no bitmap makes RenderReport throw std::runtime_error part-way
    // through: lines drawn before it stay, and nothing after it is drawn.
    for (const std::string& file : {fake, png}) {
        GiveReport(form, {"before", "<img src=\"" + file + "\">", "after"});
        RecordingDevice dev;
        QPainter canvas(&dev);
        EXPECT_THROW(form.RenderReport(canvas, TformReport::ScreenMode, 1), std::runtime_error);
        EXPECT_EQ(dev.engine.allTexts(), QStringList{"before"});
    }
}

TEST_F(ReportRender, PaintErrorReachesTheErrorBox)
{
    const std::string fake = temp.file("fake.bmp");
    {
        QFile f(QString::fromStdString(fake));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM but nothing more");
    }
    GiveReport(form, {"<img src=\"" + fake + "\">"});
    // Boxes raised after this point are collected here, so the test can read the error shown for
    // the failed paint.
    CapturedBoxes boxes;
    form.show();
    form.repaint();
    // The box may appear only after event processing, so the test waits up to ten seconds for it
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes().empty(); }, 10000));
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    // A file that starts with "BM" but holds nothing more is still rejected, and its message
    // reaches the box unchanged.
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Bitmap image is not valid"));
    form.hide();
}
