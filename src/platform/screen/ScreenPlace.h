#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

// The arithmetic of the widget's place among the monitors, without a window.
//
// The place is kept in Qt's logical pixels: the unit of QWidget::move and pos(), and of the
// settings file at 15 twips each. The X server (and the compositors' IPC) count device
// pixels. Qt maps a monitor as it does in Qt 6: the monitor's origin O stays in device pixels
// and only the offset within it is scaled, so with the monitor's scale S
//     logical = O + (device - O) / S,    device = O + (logical - O) * S.
// A window belongs to the monitor that holds its centre (as Qt decides a window's screen),
// or else to the nearest one.
class ScreenPlace
{
public:
    struct Monitor {
        // In logical pixels, as QScreen::geometry() gives it: top left is the device origin.
        QRect logical;
        double scale = 1.0;
        // The same monitor in device pixels as the window system has it; empty when it does
        // not say (then it is the logical size scaled, which Qt's rounding of a fractional
        // scale can leave a pixel off).
        QRect native;
        QRect device() const;
    };
    using Monitors = QList<Monitor>;

    // The monitor a window of that rectangle belongs to: -1 when there is none at all.
    static int monitorOf(const Monitors &monitors, const QRect &logicalRect);
    static int monitorOfDevice(const Monitors &monitors, const QRect &deviceRect);

    // A window's top left corner from device pixels (what the X server says) to logical ones,
    // and back. size is the window's logical size.
    static QPoint toLogical(const Monitors &monitors, const QPoint &device, const QSize &size);
    static QPoint toDevice(const Monitors &monitors, const QPoint &logical, const QSize &size);
    // A point (the pointer) within monitor number index, unrounded; as it is without one.
    static QPointF pointToDevice(const Monitors &monitors, int index, const QPointF &logical);

    // The place (unrounded logical pixels, which hold a device pixel exactly at any scale)
    // from a window's top left corner in device pixels and back, converted once.
    static QPointF placeFromDevice(const Monitors &monitors, const QPoint &device,
                                   const QSize &size);
    static QPoint placeToDevice(const Monitors &monitors, const QPointF &place, const QSize &size);

    // Where a window of that rectangle is shown: where it is when the whole of it lies on the
    // monitors; otherwise brought wholly onto the nearest monitor (the one it overlaps most,
    // or the closest), as near its place as that allows.
    static QPoint shownPlace(const Monitors &monitors, const QRect &logicalRect);

    // The place an edge button gives a window of that rectangle, on the whole monitor the
    // window is on. across (horizontal): 0 right edge, 1 left edge, 2 centre; down: 0 top
    // edge, 1 bottom edge, 2 centre. Only that coordinate changes; any other index, or no
    // monitor, leaves the place as it is.
    static QPoint atEdge(const Monitors &monitors, const QRect &logicalRect, bool across,
                         int index);
    // The same in device pixels, for a window whose top left corner is at device and whose
    // logical size is size: flush on the monitor's edge to the device pixel.
    static QPoint atEdgeOnDevice(const Monitors &monitors, const QPoint &device, const QSize &size,
                                 bool across, int index);

    // A drag the window manager ran, which took over from where the pointer was when it got
    // the request: where the window belongs once the pointer went from pressAt to releasedAt,
    // all in device pixels.
    static QPoint afterDrag(const QPoint &windowAtPress, const QPointF &pressAt,
                            const QPoint &releasedAt);
};
