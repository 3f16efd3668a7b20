#include "platform/layoutfonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace {

const char kFixedFace[] = "Liberation Mono";

// A program copied elsewhere without its font package still finds the face
// beside it, under fonts/.
void LoadFixedFace()
{
    if (QFontDatabase::hasFamily(kFixedFace)) return;
    const QStringList folders = {QCoreApplication::applicationDirPath() + "/fonts", QDir::currentPath() + "/fonts",
                                 "/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation"};
    for (const QString& folder : folders)
        for (const char* file : {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf"})
            if (QFile::exists(folder + "/" + file)) QFontDatabase::addApplicationFont(folder + "/" + file);
}

double DotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

QString LayoutFixedFamily()
{
    static const QString family = [] {
        LoadFixedFace();
        if (QFontDatabase::hasFamily(kFixedFace)) return QString(kFixedFace);
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

void UseLayoutFonts(QWidget* root)
{
    const QString fixed = LayoutFixedFamily();
    const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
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
            f.setFamily(sans);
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
    const QFontMetrics metrics(list->font());
    return fixed > 0 ? std::max(fixed, metrics.ascent() + metrics.descent()) : 0;
}

QSize FixedLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const int height = ListLineHeight(static_cast<QWidget*>(parent()))) size.setHeight(height);
    return size;
}
