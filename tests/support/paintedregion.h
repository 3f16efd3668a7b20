#pragma once
// Records the region a widget repaints, for tests that check a refresh
// repaints what changed and no more.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

class PaintedRegion : public QObject {
public:
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
