/*
 * Works out where a window belongs from plain rectangles and scales, holding no state between
 * calls. A conversion first picks a monitor, by the window's centre or else by distance, then
 * scales the offset from that monitor's origin. The corrected and edge places pick their monitor
 * in a similar way and then move the corner within its rectangle. With an empty monitor list
 * places come back unconverted, apart from rounding.
 */
#include "platform/screen/ScreenPlace.h"

#include <QSize>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far apart two rectangles are, squared; 0 when they touch or overlap.
qint64 distanceSquared(const QRect &a, const QRect &b)
{
    // QRect's right() is its last pixel, hence the -1: a ending at 99 and b starting at 100 touch,
    // 100 - 99 - 1 = 0.
    const qint64 dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const qint64 dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return dx * dx + dy * dy;
}

qint64 area(const QRect &r)
{
    // Widened before the multiplication, so a large rectangle does not overflow int.
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// The monitor that holds point, else the one nearest to rect.
template <typename Geometry>
int holderOrNearest(const ScreenPlace::Monitors &monitors, const QPoint &point, const QRect &rect,
                    Geometry geometry)
{
    // The first match wins, so where monitors overlap the earlier one in the list is taken.
    for (int i = 0; i < monitors.size(); ++i) {
        if (geometry(monitors[i]).contains(point))
            return i;
    }
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 d = distanceSquared(rect, geometry(monitors[i]));
        // Strictly less keeps the earlier monitor on a tie; -1 is left for an empty list.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The parts of rect that no monitor covers.
QList<QRect> uncovered(const ScreenPlace::Monitors &monitors, const QRect &rect)
{
    // Each monitor in turn cuts what is still left, so a window spanning two adjoining monitors
    // ends with no pieces although neither holds it alone.
    QList<QRect> left{rect};
    for (const ScreenPlace::Monitor &monitor : monitors) {
        const QRect m = monitor.logical;
        QList<QRect> next;
        for (const QRect &r : left) {
            const QRect common = r & m;
            if (common.isEmpty()) {
                next << r;
                continue;
            }
            // Above, below, then left and right of the common part.
            if (r.top() < common.top())
                next << QRect(r.left(), r.top(), r.width(), common.top() - r.top());
            if (common.bottom() < r.bottom())
                next << QRect(r.left(), common.bottom() + 1, r.width(),
                              r.bottom() - common.bottom());
            // The side pieces take only the common part's height, since the strips above and below
            // already span the full width; the pieces never overlap.
            if (r.left() < common.left())
                next << QRect(r.left(), common.top(), common.left() - r.left(), common.height());
            if (common.right() < r.right())
                next << QRect(common.right() + 1, common.top(), r.right() - common.right(),
                              common.height());
        }
        left = next;
    }
    return left;
}

// A window's size in a monitor's device pixels.
QSize scaled(const QSize &size, double scale)
{
    return QSize(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
}

int clampInto(int place, int length, int start, int span)
{
    // Larger than the monitor: its top or left edge stays on it.
    if (length >= span)
        return start;
    // The upper bound cannot fall below start here, as std::clamp requires. A length of 200 at
    // 1900 on a span of 1920 from 0 moves to 1720.
    return std::clamp(place, start, start + span - length);
}

} // namespace

QRect ScreenPlace::Monitor::device() const
{
    if (!native.isEmpty())
        return native;
    return QRect(logical.topLeft(), scaled(logical.size(), scale));
}

int ScreenPlace::monitorOf(const Monitors &monitors, const QRect &logicalRect)
{
    return holderOrNearest(monitors, logicalRect.center(), logicalRect,
                           [](const Monitor &m) { return m.logical; });
}

int ScreenPlace::monitorOfDevice(const Monitors &monitors, const QRect &deviceRect)
{
    return holderOrNearest(monitors, deviceRect.center(), deviceRect,
                           [](const Monitor &m) { return m.device(); });
}

namespace {

// The monitor of a window at device whose logical size is size: each monitor is asked whether
// it holds the centre of the window as large as it would be there.
int monitorAtDevice(const ScreenPlace::Monitors &monitors, const QPoint &device, const QSize &size)
{
    // The window's device size depends on the scale of the monitor being looked for, so each is
    // tried with its own. A 100 wide window at 1900 has its centre at 1949 under scale 1, off a
    // monitor ending at 1919, but at 1999 under scale 2, on one starting at 1920.
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect rect(device, scaled(size, monitors[i].scale));
        if (monitors[i].device().contains(rect.center()))
            return i;
    }
    return ScreenPlace::monitorOfDevice(monitors, QRect(device, size));
}

} // namespace

QPointF ScreenPlace::placeFromDevice(const Monitors &monitors, const QPoint &device,
                                     const QSize &size)
{
    const int index = monitorAtDevice(monitors, device, size);
    if (index < 0)
        return device;
    const Monitor &m = monitors[index];
    const QPointF origin = m.logical.topLeft();
    // Left unrounded so that the way back finds the same pixel: at scale 2 a device offset of 81
    // stays 40.5 and becomes 81 again.
    return origin + (QPointF(device) - origin) / m.scale;
}

QPoint ScreenPlace::placeToDevice(const Monitors &monitors, const QPointF &place, const QSize &size)
{
    // Rounding serves only to choose the monitor; the conversion itself uses the exact place.
    const int index = monitorOf(monitors, QRect(place.toPoint(), size));
    const QPointF device = pointToDevice(monitors, index, place);
    return QPoint(int(std::lround(device.x())), int(std::lround(device.y())));
}

QPoint ScreenPlace::toLogical(const Monitors &monitors, const QPoint &device, const QSize &size)
{
    const int index = monitorAtDevice(monitors, device, size);
    if (index < 0)
        return device;
    const Monitor &m = monitors[index];
    const QPoint origin = m.logical.topLeft();
    // Rounding loses device pixels at scales above 1: at scale 2 an offset of 81 gives 41, which
    // toDevice turns into 82.
    return origin + QPoint(int(std::lround((device.x() - origin.x()) / m.scale)),
                           int(std::lround((device.y() - origin.y()) / m.scale)));
}

QPoint ScreenPlace::toDevice(const Monitors &monitors, const QPoint &logical, const QSize &size)
{
    return placeToDevice(monitors, QPointF(logical), size);
}

QPointF ScreenPlace::pointToDevice(const Monitors &monitors, int index, const QPointF &logical)
{
    // Also takes the -1 that monitorOf gives for an empty list, so callers need not check it.
    if (index < 0 || index >= monitors.size())
        return logical;
    const Monitor &m = monitors[index];
    const QPointF origin = m.logical.topLeft();
    return origin + (logical - origin) * m.scale;
}

QPoint ScreenPlace::shownPlace(const Monitors &monitors, const QRect &logicalRect)
{
    if (monitors.isEmpty() || uncovered(monitors, logicalRect).isEmpty())
        return logicalRect.topLeft();
    // The monitor it overlaps most; without any overlap, the closest one.
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 a = area(logicalRect & monitors[i].logical);
        // Starting from 0 with a strict comparison, a monitor without overlap is never chosen
        // here.
        if (a > bestArea) {
            best = i;
            bestArea = a;
        }
    }
    // The lowest int as x lies off ordinary monitor coordinates, so the containment test fails and
    // distance alone decides. The list is not empty at this point.
    if (best < 0)
        best = holderOrNearest(monitors, QPoint(std::numeric_limits<int>::min(), 0), logicalRect,
                               [](const Monitor &m) { return m.logical; });
    const QRect m = monitors[best].logical;
    return QPoint(clampInto(logicalRect.x(), logicalRect.width(), m.x(), m.width()),
                  clampInto(logicalRect.y(), logicalRect.height(), m.y(), m.height()));
}

namespace {

// place with one coordinate moved to an edge of monitor (0 right or top, 1 left or bottom,
// 2 the centre) for a window of size own.
QPoint onEdge(const QRect &monitor, QPoint place, const QSize &own, bool across, int index)
{
    if (across) {
        // For a 400 wide window on a monitor 1920 wide starting at 1920 these are 3440, 1920 and
        // 2680. The index is not checked here, so callers must keep it within 0 to 2.
        const int edges[] = {monitor.x() + monitor.width() - own.width(), monitor.x(),
                             monitor.x() + (monitor.width() - own.width()) / 2};
        place.setX(edges[index]);
    } else {
        const int edges[] = {monitor.y(), monitor.y() + monitor.height() - own.height(),
                             monitor.y() + (monitor.height() - own.height()) / 2};
        place.setY(edges[index]);
    }
    return place;
}

} // namespace

QPoint ScreenPlace::atEdge(const Monitors &monitors, const QRect &logicalRect, bool across,
                           int index)
{
    const int at = monitorOf(monitors, logicalRect);
    if (at < 0 || index < 0 || index > 2)
        return logicalRect.topLeft();
    return onEdge(monitors[at].logical, logicalRect.topLeft(), logicalRect.size(), across, index);
}

QPoint ScreenPlace::atEdgeOnDevice(const Monitors &monitors, const QPoint &device,
                                   const QSize &size, bool across, int index)
{
    const int at = monitorAtDevice(monitors, device, size);
    if (at < 0 || index < 0 || index > 2)
        return device;
    // Monitor, corner and size must all be in device pixels for a flush edge: a logical width of
    // 101 at scale 1.5 counts as 152, giving a right-edge place of 1768 on a monitor from 0 to
    // 1919.
    return onEdge(monitors[at].device(), device, scaled(size, monitors[at].scale), across, index);
}

QPoint ScreenPlace::afterDrag(const QPoint &windowAtPress, const QPointF &pressAt,
                              const QPoint &releasedAt)
{
    // The difference is rounded once, after the subtraction: from 100.4 to 130 is 29.6, so the
    // window moves 30. No scale enters, as both points are already in device pixels.
    const QPointF moved = QPointF(releasedAt) - pressAt;
    return windowAtPress + QPoint(int(std::lround(moved.x())), int(std::lround(moved.y())));
}
