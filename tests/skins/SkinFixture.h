/*
 * Puts small generated skins on disk for the tests and takes snapshots of the widget, to compare
 * it before and after a skin is applied. writeSkin leaves a face, a position file and, on request,
 * a bar picture in a named folder under skin. state reads back the window size, geometries, pixmap
 * identities and label colours that WidgetState compares.
 */
#pragma once

#include "support/ProgramFolderFixture.h"

#include "app/main_FORM.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRect>

// Writes skin folders into a test's program folder.
namespace SkinFixture {

inline void writePicture(const ProgramFolderFixture &dir, const QString &file, QSize size,
                         QColor color)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(color);
    // QImage::save creates no folders, so the file is first written empty through the fixture and
    // then overwritten by the picture.
    dir.write(file, QByteArray());
    image.save(dir.file(file), "BMP");
}

// A complete skin unless the caller spoils a part of it afterwards.
inline void writeSkin(const ProgramFolderFixture &dir, const QString &name,
                      const QByteArray &position, QSize face = QSize(200, 120), bool ownBar = false)
{
    writePicture(dir, QStringLiteral("skin/%1/face.bmp").arg(name), face, Qt::darkCyan);
    dir.write(QStringLiteral("skin/%1/position.txt").arg(name), position);
    if (ownBar)
        writePicture(dir, QStringLiteral("skin/%1/progressbar.bmp").arg(name), QSize(140, 20),
                     Qt::magenta);
}

// Everything a skin may change on the widget, to tell whether anything did.
struct WidgetState {
    QSize window;
    QList<QRect> places;
    qint64 face = 0;
    qint64 bar = 0;
    QList<QColor> colors;

    bool operator==(const WidgetState &o) const
    {
        return window == o.window && places == o.places && face == o.face && bar == o.bar &&
               colors == o.colors;
    }
};

inline QList<QLabel *> colouredLabels(const main_FORM &f)
{
    return {f.powerSourceCAP_LBL, f.powerSource_LBL,        f.batteryStatusCAP_LBL,
            f.batteryStatus_LBL,  f.batteryTimeCAP_LBL,     f.batteryTime_LBL,
            f.barPercente0_LBL,   f.batteryLifePercent_LBL, f.barPercente100_LBL};
}

inline WidgetState state(const main_FORM &f)
{
    WidgetState s;
    s.window = f.size();
    for (QWidget *w : f.base_PCT->findChildren<QWidget *>())
        s.places.append(w->geometry());
    // findChildren does not return base_PCT itself.
    s.places.append(f.base_PCT->geometry());
    // A cache key identifies the pixmap, not its look: copies share it, while loading the same
    // file again gives another key. So even a reload of an identical face counts as a change.
    s.face = f.base_PCT->pixmap().cacheKey();
    s.bar = f.bar_PCT->pixmap().cacheKey();
    for (QLabel *label : colouredLabels(f)) {
        s.colors.append(label->palette().color(label->foregroundRole()));
    }
    return s;
}

} // namespace SkinFixture
