#include "platform/layoutfonts.h"

#include <QFontDatabase>
#include <QWidget>

void UseLayoutFonts(QWidget *root)
{
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->testAttribute(Qt::WA_SetFont)) continue;
        QFont f = w->font();
        const QString family = f.family();
        if (family == "Lucida Sans Typewriter") {
            f.setFamily(fixed);
            f.setStyleHint(QFont::TypeWriter);
        } else if (family == "MS Sans Serif" || family == "Arial") {
            f.setFamily(sans);
        }
        if (f.pointSize() > 0) f.setPixelSize(f.pointSize());
        w->setFont(f);
    }
}

QSize FixedLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int height = parent()->property("itemHeight").toInt();
    if (height > 0) size.setHeight(height);
    return size;
}
