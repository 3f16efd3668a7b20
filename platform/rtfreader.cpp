#include "platform/rtfreader.h"

#include "platform/fileio.h"
#include "platform/win1252.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Destinations whose text is not part of what the reader shows.
constexpr std::string_view kSkippedDestinations[] = {
    "fonttbl",
    "colortbl",
    "stylesheet",
    "info",
    "pict",
    "object",
    "objdata",
    "header",
    "headerl",
    "headerr",
    "headerf",
    "footer",
    "footerl",
    "footerr",
    "footerf",
    "footnote",
    "fldinst",
    "listtable",
    "listoverridetable",
    "revtbl",
    "rsidtbl",
    "generator",
    "filetbl",
    "xmlnstbl",
    "themedata",
    "colorschememapping",
    "latentstyles",
    "datastore",
    "pn",
    "pntxta",
    "pntxtb",
    "bkmkstart",
    "bkmkend",
    "author",
    "operator",
    "title",
    "subject",
    "comment",
    "doccomm",
    "keywords",
    "company",
    "creatim",
    "revtim",
    "printim",
    "buptim",
    "nonshppict",
    "shp",
    "shpinst",
    "template",
    "annotation",
    "atnid",
    "falt",
};

// A linear search over the names, made once for each control word read.
bool IsSkippedDestination(std::string_view word)
{
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
        std::end(kSkippedDestinations);
}

// The size before any \fs, in half points: 12 points.
constexpr int kDefaultHalfPoints = 24;
// Deeper groups than this share their parent's state; it keeps memory
// bounded on any input, and no real document comes near it.
constexpr size_t kMaxDepth = 1000;

// Compared whole, to decide whether the buffered run can take one more character.
struct CharStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = kDefaultHalfPoints;
    bool operator==(const CharStyle&) const = default;
};

// A new group starts as a copy of its parent's state, so a style set inside braces ends with them.
struct GroupState {
    CharStyle style;
    Qt::Alignment align = Qt::AlignLeft;
    int uc = 1;  // characters after \uN that stand in for it
    bool skip = false;  // inside a destination that is not shown
};

class Reader {
public:
    Reader(QTextDocument* doc, std::string_view text) : in_(text), cursor_(doc)
    {
        // The outermost state is never popped, so State() always has a group, even after too many
        // closing braces.
        stack_.push_back(GroupState{});
    }

    void Run()
    {
        while (pos_ < in_.size()) {
            char c = in_[pos_++];
            switch (c) {
            case '{':
                pendingSkip_ = 0;
                // Past the depth limit, openings are only counted, and their closings are
                // uncounted before any pop, so text that deep uses the state at the limit.
                if (stack_.size() < kMaxDepth)
                    stack_.push_back(stack_.back());
                else
                    ++overflow_;
                break;
            case '}':
                pendingSkip_ = 0;
                if (overflow_ > 0)
                    --overflow_;
                else if (stack_.size() > 1)
                    stack_.pop_back();
                break;
            case '\\':
                Control();
                break;
            // Line ends in the source are not text; only \par or an escaped line end makes a
            // paragraph.
            case '\r':
            case '\n':
                break;
            case '\t':
                Text(u'\t');
                break;
            default:
                // Other control bytes are dropped; bytes from 0x20 up are read as Windows-1252.
                if (static_cast<unsigned char>(c) >= 0x20) Text(Byte(static_cast<unsigned char>(c)));
                break;
            }
        }
        // Text still buffered at the end goes in before the last block's alignment is set.
        Flush();
        // A last paragraph without \par keeps the alignment of its text,
        // though its group may have closed since.
        SetBlockAlignment(lastTextAlign_.value_or(State().align));
    }

private:
    GroupState& State() { return stack_.back(); }

    static char16_t Byte(unsigned char b) { return static_cast<char16_t>(win1252::ToUnicode(b)); }

    // True when the next character is one of those that follow \uN for
    // readers without Unicode, and is to be dropped.
    bool SkippedAfterUnicode()
    {
        if (pendingSkip_ == 0) return false;
        --pendingSkip_;
        return true;
    }

    void Text(char16_t ch)
    {
        if (State().skip || SkippedAfterUnicode()) return;
        Append(ch);
    }

    void Append(char16_t ch)
    {
        if (State().skip) return;
        // A style change closes the run: in "a{\b b}", "a" goes in plain before "b" starts a bold
        // run.
        if (!pending_.isEmpty() && !(pendingStyle_ == State().style)) Flush();
        pendingStyle_ = State().style;
        pending_.append(QChar(ch));
        lastTextAlign_ = State().align;
    }

    static QTextCharFormat Format(const CharStyle& s)
    {
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        // \fs counts half points: \fs24 gives 12 points.
        f.setFontPointSize(s.halfPoints / 2.0);
        return f;
    }

    void Flush()
    {
        if (pending_.isEmpty()) return;
        cursor_.insertText(pending_, Format(pendingStyle_));
        pending_.clear();
    }

    void SetBlockAlignment(Qt::Alignment align)
    {
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setAlignment(align);
        cursor_.setBlockFormat(bf);
    }

    // The ending block takes the current alignment, and the new block starts with that alignment
    // and the current character format.
    void Paragraph()
    {
        if (State().skip) return;
        Flush();
        SetBlockAlignment(State().align);
        // Reset, so the next paragraph's alignment comes from its own text.
        lastTextAlign_.reset();
        QTextBlockFormat next;
        next.setAlignment(State().align);
        cursor_.insertBlock(next, Format(State().style));
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    void Control()
    {
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        if (IsLetter(c)) {
            ControlWord();
            return;
        }
        ++pos_;
        switch (c) {
        case '\'': {
            int value = 0;
            int digits = 0;
            // At most two hex digits are read: in \'e9x, e9 is the character and x is text.
            while (digits < 2 && pos_ < in_.size() && HexValue(in_[pos_]) >= 0) {
                value = value * 16 + HexValue(in_[pos_++]);
                ++digits;
            }
            // A cut-off pair stands for nothing; control bytes other than
            // the tab are not text.
            if (digits < 2) break;
            if (value == '\t' || value >= 0x20) Text(Byte(static_cast<unsigned char>(value)));
            else SkippedAfterUnicode();
            break;
        }
        case '\\':
        case '{':
        case '}':
            Text(static_cast<char16_t>(c));
            break;
        case '~':
            Text(u'\u00A0');
            break;
        case '_':
            Text(u'\u2011');
            break;
        case '*':
            // \* marks the rest of its group as skipped, whatever destination follows it.
            State().skip = true;
            break;
        case '\r':
        case '\n':
            // A backslash before a line end is a paragraph, as \par is.
            Paragraph();
            break;
        default:  // the optional hyphen and symbols without text
            SkippedAfterUnicode();
            break;
        }
    }

    void ControlWord()
    {
        size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
        std::string_view word = in_.substr(start, pos_ - start);

        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            hasParam = true;
            // Digits past nine are consumed but no longer added, so the value stays below 10^9 and
            // never overflows.
            if (param < 100000000) param = param * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (negative) param = -param;
        // One space after a control word is its delimiter, not text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;

        // Checked before the skip flag, so the raw bytes are passed over inside a skipped group as
        // well; a count past the end stops at the end.
        if (word == "bin") {
            // Raw bytes follow; they are never text, whatever they hold.
            size_t n = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
            pos_ += std::min(n, in_.size() - pos_);
            return;
        }
        if (IsSkippedDestination(word)) {
            // Nested groups copy the flag, so everything up to this group's closing brace is
            // dropped.
            State().skip = true;
            return;
        }
        if (State().skip) return;
        if (SkippedAfterUnicode()) return;

        GroupState& s = State();
        // A toggle with no number, or any number but 0, turns on: \b is bold, \b0 is not.
        const bool on = !hasParam || param != 0;
        if (word == "par" || word == "sect" || word == "page" || word == "row") Paragraph();
        else if (word == "line") Append(u'\u2028');
        else if (word == "tab" || word == "cell") Append(u'\t');
        else if (word == "b") s.style.bold = on;
        else if (word == "i") s.style.italic = on;
        else if (word == "ul") s.style.underline = on;
        else if (word == "ulnone") s.style.underline = false;
        else if (word == "plain") s.style = CharStyle{};
        else if (word == "fs") s.style.halfPoints = hasParam && param > 0 ? static_cast<int>(std::min(param, 3276LL)) : kDefaultHalfPoints;
        else if (word == "pard") s.align = Qt::AlignLeft;
        else if (word == "ql") s.align = Qt::AlignLeft;
        else if (word == "qc") s.align = Qt::AlignHCenter;
        else if (word == "qr") s.align = Qt::AlignRight;
        else if (word == "qj") s.align = Qt::AlignJustify;
        else if (word == "uc") s.uc = hasParam && param >= 0 ? static_cast<int>(std::min(param, 100LL)) : 1;
        else if (word == "u") Unicode(hasParam ? param : 0);
        else if (word == "emdash") Append(u'\u2014');
        else if (word == "endash") Append(u'\u2013');
        else if (word == "lquote") Append(u'\u2018');
        else if (word == "rquote") Append(u'\u2019');
        else if (word == "ldblquote") Append(u'\u201C');
        else if (word == "rdblquote") Append(u'\u201D');
        else if (word == "bullet") Append(u'\u2022');
        else if (word == "emspace") Append(u'\u2003');
        else if (word == "enspace") Append(u'\u2002');
    }

    void Unicode(long long value)
    {
        // Values above 32767 are written negative, as signed 16-bit numbers.
        if (value < 0) value += 65536;
        if (value > 0 && value <= 0xFFFF) Append(static_cast<char16_t>(value));
        pendingSkip_ = State().uc;
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::vector<GroupState> stack_;
    // Openings not pushed because of the depth limit, still waiting for their closings.
    size_t overflow_ = 0;
    int pendingSkip_ = 0;
    QTextCursor cursor_;
    QString pending_;
    CharStyle pendingStyle_;
    std::optional<Qt::Alignment> lastTextAlign_;
};

}  // namespace

void LoadRtf(QTextDocument* doc, std::string_view rtf)
{
    // Cleared first: the reader's cursor only inserts, starting at the document's start.
    doc->clear();
    Reader(doc, rtf).Run();
}

void LoadRtfFile(QTextDocument* doc, const std::string& path)
{
    // A help text is a few pages; a file far beyond that is no help text.
    constexpr size_t kHelpMaxBytes = 64 * 1024 * 1024;
    std::string text;
    // The size limit is given to ReadRegularFile; any error throws before LoadRtf, so doc keeps
    // its content.
    if (const int error = ReadRegularFile(path, text, kHelpMaxBytes))
        throw std::runtime_error(CannotOpenFileText(path, error));
    LoadRtf(doc, text);
}
