// The colour settings window and the colour keys of the settings file.
#include "viewer/fmcolors.h"

#include "platform/layoutfonts.h"

#include "ui_fmcolors.h"

#include "game/helpers.h"
#include "platform/owncolors.h"
#include "platform/rpcommon.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <cstdio>
#include <cstdlib>

TformColors* formColors = nullptr;

// Runs the picker modally by default; a test can replace it to answer without showing the dialog,
// and PickColor only treats QDialog::Accepted as a choice.
std::function<int(QColorDialog&)> TformColors::runColorDialog = [](QColorDialog& dialog) {
    return dialog.exec();
};

namespace {

// The keys in the order LoadColors reads them.
struct ColorKey {
    const char* key;
    // A pointer to a member of TformViewer, so one table drives both reading and writing through
    // formViewer->*field.
    ViewerColor TformViewer::*field;
};
constexpr ColorKey kReadOrder[] = {
    {"ColorPageback", &TformViewer::colorPageBack},
    {"ColorVback", &TformViewer::colorVBack},
    {"ColorVtext", &TformViewer::colorVText},
    {"ColorHback", &TformViewer::colorHBack},
    {"ColorHtext", &TformViewer::colorHText},
};
// The same five keys as kReadOrder, written in this order by SaveColors.
constexpr ColorKey kWriteOrder[] = {
    {"ColorPageback", &TformViewer::colorPageBack},
    {"ColorHback", &TformViewer::colorHBack},
    {"ColorHtext", &TformViewer::colorHText},
    {"ColorVback", &TformViewer::colorVBack},
    {"ColorVtext", &TformViewer::colorVText},
};

// A colour setting as "%x" reads it: blanks, an optional sign, an optional
// 0x, hexadecimal digits in either case. False when it holds no number.
bool ReadHexColor(const char* text, ViewerColor& value)
{
    char* end = nullptr;
    // Base 16 accepts an optional 0x prefix; end left at text means no digits were read, e.g. "zz"
    // gives false, "0x00ff0000" gives 0xff0000.
    const unsigned long v = std::strtoul(text, &end, 16);
    if (end == text) return false;
    value = static_cast<ViewerColor>(v);
    return true;
}


// Background only, for the swatches and page panels; the overload below also sets the text colour.
void Paint(QWidget* w, ViewerColor back)
{
    SetGroundColor(w, ToQColor(back));
}

void Paint(QWidget* w, ViewerColor back, ViewerColor text)
{
    SetGroundColor(w, ToQColor(back));
    SetTextColor(w, ToQColor(text));
}

}  // namespace

void ClickPanel::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // Only a left-button release that stays inside the panel counts, so a press dragged off the
    // panel does not click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

ViewerColor FromQColor(const QColor& c)
{
    // Red goes in the low byte, green next, blue in bits 16 to 23: QColor(0x12, 0x34, 0x56) gives
    // 0x563412.
    return ViewerColor(c.red()) | ViewerColor(c.green()) << 8 | ViewerColor(c.blue()) << 16;
}


TformColors::TformColors(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TformColors>())
{
    ui->setupUi(this);
    UseLayoutFonts(this);
    // Fixes the window at the size the form laid out, so it cannot be resized.
    setFixedSize(size());
    // Each delegate is parented to its list and is deleted with it.
    for (QListWidget* list : {ui->lbVsample, ui->lbHsample}) list->setItemDelegate(new FixedLineDelegate(list));

    dlgColor = new QColorDialog(this);
    dlgColor->setObjectName("dlgColor");
    // Our own dialog, so that its title bar can be set when it appears.
    dlgColor->setOption(QColorDialog::DontUseNativeDialog);
    // The filter sees the picker's Show event, so the title PickColor stored in dialogTitle is
    // applied as the dialog appears.
    dlgColor->installEventFilter(this);
}

TformColors::~TformColors() = default;

bool TformColors::eventFilter(QObject* watched, QEvent* e)
{
    // Passes the event on, so the dialog still shows normally.
    if (watched == dlgColor && e->type() == QEvent::Show) dlgColorShow();
    return QDialog::eventFilter(watched, e);
}

void TformColors::EditColors()
{
    ShowSample();
    TformViewer& v = *formViewer;
    // A snapshot is needed because PickColor edits the viewer's colours in place while the window
    // is open.
    savedColors = {v.colorPageBack, v.colorVBack, v.colorVText, v.colorHBack, v.colorHText};
    // Only btnOkClick's done(1) counts as OK; Cancel's done(2), or closing the window, restores
    // the snapshot.
    if (exec() == 1) {
        SaveColors();
    } else {
        v.colorPageBack = savedColors.pageBack;
        v.colorVBack = savedColors.vBack;
        v.colorVText = savedColors.vText;
        v.colorHBack = savedColors.hBack;
        v.colorHText = savedColors.hText;
    }
}

void TformColors::LoadColors()
{
    char value[kSettingSize];
    for (const ColorKey& k : kReadOrder) {
        ReadSetting("Colors", k.key, "", value);
        // A blank value keeps the viewer's current colour.
        if (IsBlank(value)) continue;
        // A value that holds no number leaves its colour as it is, like a
        // blank one, rather than taking the colour read before it.
        ViewerColor color;
        if (ReadHexColor(value, color)) formViewer->*k.field = color;
    }
}

void TformColors::SaveColors()
{
    // In view-only mode the edited colours stay in the viewer for this run but are not written.
    if (formViewer->viewOnly) return;
    char value[16];
    for (const ColorKey& k : kWriteOrder) {
        // Always eight hex digits after 0x, e.g. 0x563412 becomes "0x00563412"; ten characters
        // plus the terminator fit in the buffer, and ReadHexColor reads this form back.
        std::snprintf(value, sizeof value, "0x%08x", static_cast<unsigned>(formViewer->*k.field));
        WriteSetting("Colors", k.key, value);
    }
}

void TformColors::ShowSample()
{
    const TformViewer& v = *formViewer;
    for (QWidget* w : {static_cast<QWidget*>(ui->pnlPageback), static_cast<QWidget*>(ui->pnlSample),
                       static_cast<QWidget*>(ui->lblSampleHeader)})
        Paint(w, v.colorPageBack);
    Paint(ui->pnlHtext, v.colorHText);
    Paint(ui->pnlHback, v.colorHBack);
    Paint(ui->pnlVtext, v.colorVText);
    Paint(ui->pnlVback, v.colorVBack);
    // A heading shows its side's colours reversed, as the viewer's pages do.
    Paint(ui->lblVsample, v.colorVText, v.colorVBack);
    Paint(ui->lbVsample, v.colorVBack, v.colorVText);
    Paint(ui->lblHsample, v.colorHText, v.colorHBack);
    Paint(ui->lbHsample, v.colorHBack, v.colorHText);
}

void TformColors::PickColor(const char* title, ViewerColor& field)
{
    dialogTitle = title;
    dlgColor->setCurrentColor(ToQColor(field));
    // A rejected picker leaves the colour and the sample untouched.
    if (runColorDialog(*dlgColor) != QDialog::Accepted) return;
    // field refers into formViewer, so the viewer changes at once; EditColors puts it back if the
    // window is cancelled.
    field = FromQColor(dlgColor->currentColor());
    ShowSample();
}

void TformColors::btnPageBackClick()
{
    PickColor("Page background color", formViewer->colorPageBack);
}

void TformColors::btnHomeTextClick()
{
    PickColor("Home text color", formViewer->colorHText);
}

void TformColors::btnHomeBackClick()
{
    PickColor("Home text background color", formViewer->colorHBack);
}

void TformColors::btnVisTextClick()
{
    PickColor("Visitor text color", formViewer->colorVText);
}

void TformColors::btnVisBackClick()
{
    PickColor("Visitor text background color", formViewer->colorVBack);
}

void TformColors::dlgColorShow()
{
    dlgColor->setWindowTitle(dialogTitle);
}

void TformColors::btnOkClick()
{
    done(1);
}

void TformColors::btnCancelClick()
{
    // Any result other than 1 makes EditColors restore the colours.
    done(2);
}
