#include "platform/layoutfonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <initializer_list>

namespace {

const char kFixedFace[] = "Liberation Mono";
// "MS Sans Serif" is a bitmap face that no free font copies. Of the sans
// faces Debian has, those drawn to Arial's widths fit the boxes drawn for
// it: the colour window's captions, the longest for their buttons, take at
// most 113 of the 127 pixels a button leaves, where DejaVu Sans, the usual
// system sans, needs 128 for "Visitor text background".
const char kSansFace[] = "Liberation Sans";
// The possession marks' triangles ("Webdings", which no free font copies)
// take a face of their own: the system's sans changes with the language, and
// a CJK face's 27-pixel line overruns their 24-pixel boxes. DejaVu Sans
// draws them solid, in a 22-pixel line.
const char kMarkFace[] = "DejaVu Sans";

// A program copied elsewhere without its font package still finds the faces
// beside it, under fonts/.
QString LoadFace(const char* family, std::initializer_list<const char*> files, QFontDatabase::SystemFont fallback)
{
    if (!QFontDatabase::hasFamily(family)) {
        const QStringList folders = {QCoreApplication::applicationDirPath() + "/fonts", QDir::currentPath() + "/fonts",
                                     "/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
                                     "/usr/share/fonts/truetype/dejavu"};
        for (const QString& folder : folders)
            for (const char* file : files)
                if (QFile::exists(folder + "/" + file)) QFontDatabase::addApplicationFont(folder + "/" + file);
    }
    if (QFontDatabase::hasFamily(family)) return QString(family);
    return QFontDatabase::systemFont(fallback).family();
}

double DotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QString MarkFamily()
{
    static const QString family = LoadFace(kMarkFace, {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}, QFontDatabase::GeneralFont);
    return family;
}

}  // namespace

QString LayoutFixedFamily()
{
    static const QString family =
        LoadFace(kFixedFace, {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf"}, QFontDatabase::FixedFont);
    return family;
}

QString LayoutSansFamily()
{
    static const QString family =
        LoadFace(kSansFace, {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}, QFontDatabase::GeneralFont);
    return family;
}

void UseLayoutFonts(QWidget* root)
{
    const QString fixed = LayoutFixedFamily();
    const QString sans = LayoutSansFamily();
    const double pointsPerPixel = 72.0 / DotsPerInch();
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->testAttribute(Qt::WA_SetFont)) continue;
        QFont f = w->font();
        const QString family = f.family();
        if (family == "Lucida Sans Typewriter") {
            f.setFamily(fixed);
            f.setStyleHint(QFont::TypeWriter);
            // Whole-pixel lines: the boxes were drawn for whole-pixel cells,
            // and a memo of twelve lines has no room for twelve fractions.
            f.setHintingPreference(QFont::PreferFullHinting);
        } else if (family == "MS Sans Serif" || family == "Arial") {
            f.setFamily(sans);
        } else if (family == "Webdings") {
            f.setFamily(MarkFamily());
            if (auto* label = qobject_cast<QLabel*>(w)) {
                QString text = label->text();
                text.replace('3', QChar(0x25C0)).replace('4', QChar(0x25B6));
                label->setText(text);
            }
        }
        if (f.pointSize() > 0) f.setPointSizeF(f.pointSize() * pointsPerPixel);
        w->setFont(f);
    }
}

int ListLineHeight(const QWidget* list)
{
    const int fixed = list->property("itemHeight").toInt();
    if (fixed <= 0) return 0;
    const QVariant fitted = list->property("rowHeight");
    const QFontMetrics metrics(list->font());
    return std::max(fitted.isValid() ? fitted.toInt() : fixed, metrics.ascent() + metrics.descent());
}

QSize FixedLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const int height = ListLineHeight(static_cast<QWidget*>(parent()))) size.setHeight(height);
    return size;
}
