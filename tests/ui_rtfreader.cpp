/*
 * Tests that LoadRtf and LoadRtfFile fill a QTextDocument from rich text: the plain text of small,
 * broken and deeply nested sources, runs of bold, italic, underline and size, paragraph alignment,
 * replacement of earlier content, and reading from a file. Load and Runs reduce a document to a
 * raw string or to a run listing, which each test compares with a literal. The RtfFile fixture
 * makes a fresh temporary folder in SetUp and removes it in TearDown, so each file test writes its
 * own input.
 */
#include "platform/rtfreader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include <unistd.h>

namespace {

// A new document for each call, so no case sees text left by an earlier one.
QString Load(std::string_view rtf)
{
    QTextDocument doc;
    LoadRtf(&doc, rtf);
    return doc.toRawText();  // paragraphs as U+2029, line breaks as U+2028
}

// Each run of equal formatting as "text|flags|points", flags from b, i, u;
// paragraphs parted by "/".
std::string Runs(const QTextDocument& doc)
{
    std::string out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The separator goes before every block except the first, so the listing neither starts
        // nor ends with " / ".
        if (block != doc.begin()) out += " / ";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment f = it.fragment();
            QTextCharFormat cf = f.charFormat();
            // Fragments are parted by one blank, but none is added after " / ", which already ends
            // in one.
            if (!out.empty() && out.back() != ' ') out += ' ';
            out += '[' + f.text().toStdString() + '|';
            if (cf.fontWeight() == QFont::Bold) out += 'b';
            if (cf.fontItalic()) out += 'i';
            if (cf.fontUnderline()) out += 'u';
            // Sizes come from fontPointSize; \fs counts half-points, so \fs20 lists as 10 and
            // \fs32 as 16, and QString::number prints 10, not 10.0.
            out += '|' + QString::number(cf.fontPointSize()).toStdString() + ']';
        }
    }
    return out;
}

TEST(RtfReader, TextOfSmallDocuments)
{
    struct Case {
        const char* name;
        std::string rtf;
        QString text;
    } cases[] = {
        {"tables and info skipped",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier;}}"
         "{\\colortbl ;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
         "{\\info{\\title Help}{\\author Me}}\\f0 Hello}",
         "Hello"},
        {"star destinations skipped, known or not",
         "{\\rtf1{\\*\\generator Riched20 10.0;}{\\*\\anything {nested} text}x}", "x"},
        {"pictures skipped", "{\\rtf1 a{\\pict\\wmetafile8\\picw10 0102abcdef}b}", "ab"},
        {"one-half from the code page", "{\\rtf1 7\\'bd min}", QString("7\u00BD min")},
        {"upper-case hex and the euro byte", "{\\rtf1 \\'80\\'E9}", QString("\u20AC\u00E9")},
        {"raw high bytes are the code page too", "{\\rtf1 caf\xe9}", QString("caf\u00E9")},
        {"unicode with its stand-in", "{\\rtf1 \\u8364?5}", QString("\u20AC"
                                                                    "5")},
        {"stand-in given as a hex byte", "{\\rtf1 \\u8364\\'80x}", QString("\u20AC"
                                                                           "x")},
        {"two stand-ins", "{\\rtf1\\uc2 \\u8364??x}", QString("\u20AC"
                                                              "x")},
        {"no stand-in", "{\\rtf1\\uc0 \\u8364 x}", QString("\u20AC"
                                                           "x")},
        {"a group ends the stand-ins", "{\\rtf1\\uc3 {\\u8364?}x}", QString("\u20AC"
                                                                            "x")},
        {"negative values and surrogate pairs", "{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"escaped braces and backslash", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
        {"tab, line and paragraph", "{\\rtf1 a\\tab b\\line c\\par d}", QString("a\tb\u2028"
                                                                                "c\u2029"
                                                                                "d")},
        {"line ends in the source are not text", "{\\rtf1 a\r\nb\nc\\\nd}", QString("abc\u2029"
                                                                                    "d")},
        {"control word ends at its blank", "{\\rtf1\\b bold\\b0  plain}", "bold plain"},
        {"symbols", "{\\rtf1 \\lquote x\\rquote  \\emdash\\~\\bullet}", QString("\u2018x\u2019 \u2014\u00A0\u2022")},
        {"binary data is skipped by its length", "a{\\*\\blip\\bin4 }{{\\par}b", "ab"},
        {"binary data longer than the text", "a\\bin99 xyz", "a"},
        {"extra closing braces", "}}}{\\rtf1 a}}} b", "a b"},
        {"unclosed groups", "{\\rtf1 {\\b a{\\i b", "ab"},
        {"cut after a backslash", "{\\rtf1 abc\\", "abc"},
        {"cut inside a hex character", "{\\rtf1 abc\\'b", "abc"},
        {"cut inside a control word", "{\\rtf1 abc\\u", "abc"},
        {"huge numbers", "{\\rtf1\\fs99999999999999 \\u99999999999?a\\u-99999999999?b\\uc99999999999 \\u65?cd}", "abA"},
        {"not rich text at all", "plain words", "plain words"},
        {"empty", "", ""},
    };
    // The case name is streamed with each failure, because the table runs inside one test.
    for (const Case& c : cases) EXPECT_EQ(Load(c.rtf), c.text) << c.name;
}

TEST(RtfReader, BoldItalicUnderlineAndSizeRuns)
{
    QTextDocument doc;
    LoadRtf(&doc,
            "{\\rtf1\\fs20 plain {\\b bold {\\i both}} \\ul under\\ul0  \\b1 b\\b0\\i it\\i0\\par"
            "\\plain\\fs32 big \\ul\\b x\\plain  y}");
    // The plain blank between "both" and "under" shows that closing the groups restored the outer
    // format. \plain restores the default, so " y" lists as 12 points with no flags even though
    // \fs32 was set before it.
    EXPECT_EQ(Runs(doc),
              "[plain ||10] [bold |b|10] [both|bi|10] [ ||10] [under|u|10] [ ||10] [b|b|10] [it|i|10]"
              " / [big ||16] [x|bu|16] [ y||12]");
}

TEST(RtfReader, NestingBeyondAnyRealDocumentIsRead)
{
    // The document is read even at 200000 levels of nesting, and the "y" after the last brace is
    // still text.
    std::string deep = std::string(200000, '{') + "x" + std::string(200000, '}') + "y";
    EXPECT_EQ(Load(deep), "xy");
    // The \* group is skipped together with its 5000 inner groups, so only the "y" after it
    // remains.
    std::string skipped = "{\\*" + std::string(5000, '{') + "x" + std::string(5000, '}') + "}y";
    EXPECT_EQ(Load(skipped), "y");
}

TEST(RtfReader, ParagraphAlignment)
{
    QTextDocument doc;
    LoadRtf(&doc, "{\\rtf1\\qc Title\\par\\pard Body\\par\\qr right}");
    // This check is ASSERT, so the lookups below never read a block that does not exist.
    ASSERT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(doc.findBlockByNumber(0).blockFormat().alignment(), Qt::AlignHCenter);
    // \pard resets the paragraph, so the centring from \qc does not carry into the second block.
    EXPECT_EQ(doc.findBlockByNumber(1).blockFormat().alignment(), Qt::AlignLeft);
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().alignment(), Qt::AlignRight);
}

TEST(RtfReader, LoadingReplacesTheContent)
{
    QTextDocument doc;
    LoadRtf(&doc, "{\\rtf1 first\\par second}");
    LoadRtf(&doc, "{\\rtf1 third}");
    // A second load replaces the document's content and does not append to it.
    EXPECT_EQ(doc.toRawText(), "third");
}

class RtfFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The process id and a random number keep test processes that run at the same time out of
        // each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
            ("fenwold-rtf-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing when the folder cannot be removed.
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

TEST_F(RtfFile, ReadsTheFile)
{
    std::string path = (dir_ / "hsetup.rtf").string();
    // Binary mode writes the bytes unchanged. The temporary stream is closed at the end of this
    // statement, before LoadRtfFile reads the file.
    std::ofstream(path, std::ios::binary) << "{\\rtf1 Setting up\\par 7\\'bd}";
    QTextDocument doc;
    LoadRtfFile(&doc, path);
    EXPECT_EQ(doc.toRawText(), QString("Setting up\u2029"
                                       "7\u00BD"));
}

TEST_F(RtfFile, FileThatCannotBeOpenedRaisesTheFileOpenErrorAndKeepsTheText)
{
    QTextDocument doc;
    LoadRtf(&doc, "{\\rtf1 earlier help}");
    // A missing file and a folder must both raise the same message.
    for (std::string path : {(dir_ / "hviewer.rtf").string(), dir_.string()}) {
        try {
            LoadRtfFile(&doc, path);
            // This line is reached only if no exception was thrown.
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
        // After each failed load, the document still holds the text it had before.
        EXPECT_EQ(doc.toRawText(), "earlier help");
    }
}

}  // namespace
