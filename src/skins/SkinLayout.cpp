#include "skins/SkinLayout.h"

#include <cmath>

SkinLayout::Places SkinLayout::place(const Current &now, const SkinPositionFile::Result &file)
{
    Places p;
    p.window = now.face;
    p.mask = QRect(QPoint(0, 0), now.face);

    p.powerSourceCap = file.powerSource.value_or(now.powerSourceCap.topLeft());
    p.batteryStatusCap = file.batteryStatus.value_or(now.batteryStatusCap.topLeft());
    p.batteryTimeCap = file.batteryTime.value_or(now.batteryTimeCap.topLeft());
    // The skin gives the top of the scale labels' row; the frame sits below it.
    p.barBase = file.progressBar ? QPoint(file.progressBar->x(),
                                          file.progressBar->y() + now.barPercente0.height())
                                 : now.barBase.topLeft();

    p.bar = QRect(p.barBase, QSize(0, now.barHeight));

    // Each value follows its caption on the same line.
    p.powerSource = p.powerSourceCap + QPoint(now.powerSourceCap.width(), 0);
    p.batteryStatus = p.batteryStatusCap + QPoint(now.batteryStatusCap.width(), 0);
    p.batteryTime = p.batteryTimeCap + QPoint(now.batteryTimeCap.width(), 0);

    // Scale labels and the percent one pixel clear above the frame.
    const int frameWidth = now.barBase.width();
    auto above = [&p](const QSize &label) { return p.barBase.y() - label.height() - 1; };
    p.barPercente0 = QPoint(p.barBase.x(), above(now.barPercente0));
    p.barPercente100 =
        QPoint(p.barBase.x() + frameWidth - now.barPercente100.width(), above(now.barPercente100));
    const double centred = p.barBase.x() + (frameWidth - now.batteryLifePercent.width()) / 2.0;
    p.batteryLifePercent = QPoint(int(std::lround(centred)), above(now.batteryLifePercent));
    return p;
}
