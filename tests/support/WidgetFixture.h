#pragma once

#include "FakePowerSource.h"
#include "ProgramFolderFixture.h"
#include "SpokenScripts.h"
#include "app/Program.h"
#include "log/debug_FORM.h"
#include "power/PowerTracker.h"
#include "support/FormLabel.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRect>

#include <memory>

// The program and its widget over a fake power source and a program folder of the test's own.
// Ending the program only counts, so that the test goes on after it. Every script the power state
// hands over is recorded in order.
struct WidgetFixture {
    // windows: a window system of the test's, which outlives the fixture; else the display's.
    explicit WidgetFixture(PowerReadings readings = {1, 1, 100, 1}, bool withShippedFiles = false,
                           WindowSystem *windows = nullptr)
        : power(readings), dir(withShippedFiles), givenWindows(windows)
    {
        program.endProcess = [this] { ++ended; };
        QObject::connect(&program.powerTracker(), &PowerTracker::speak,
                         [this](const QString &script) { scripts.record(script); });
    }

    // The message table holds "<Key>" under every key, in the widget and in the folder, and
    // no sampling tick comes but the test's own.
    void useKeyedMessages()
    {
        form.batteryCheck_TMR().setEnabled(false);
        program.messageTable = SpokenScripts::keyedTable();
        dir.write(QStringLiteral("pomu_sstp.txt"), SpokenScripts::keyedFile());
    }

    QString spoken() { return scripts.spoken(); }
    QString log() { return program.debugForm()->logText(); }

    FakePowerSource power;
    ProgramFolderFixture dir;
    WindowSystem *givenWindows = nullptr;
    std::unique_ptr<Program> ownProgram{
        givenWindows ? std::make_unique<Program>(power, *givenWindows, dir.path())
                     : std::make_unique<Program>(power, dir.path())};
    Program &program = *ownProgram;
    main_FORM &form = program.widget();
    int ended = 0;

    // ---- Skins ----

    // What start-up sets before a skin can be applied: the skin folder and the built-in bar.
    void readyForSkins()
    {
        program.skinPath = dir.file(QStringLiteral("skin"));
        findLabel(form, "bakBar_PCT")->setPixmap(findLabel(form, "bar_PCT")->pixmap());
    }

    void writePicture(const QString &file, QSize size, QColor color) const
    {
        QImage image(size, QImage::Format_RGB888);
        image.fill(color);
        dir.write(file, QByteArray());
        image.save(dir.file(file), "BMP");
    }

    // A complete skin unless the caller spoils a part of it afterwards.
    void writeSkin(const QString &name, const QByteArray &position, QSize face = QSize(200, 120),
                   bool ownBar = false) const
    {
        writePicture(QStringLiteral("skin/%1/face.bmp").arg(name), face, Qt::darkCyan);
        dir.write(QStringLiteral("skin/%1/position.txt").arg(name), position);
        if (ownBar)
            writePicture(QStringLiteral("skin/%1/progressbar.bmp").arg(name), QSize(140, 20),
                         Qt::magenta);
    }

    // The nine labels a skin's font colour reaches.
    QList<QLabel *> colouredLabels() const
    {
        return {findLabel(form, "powerSourceCAP_LBL"),   findLabel(form, "powerSource_LBL"),
                findLabel(form, "batteryStatusCAP_LBL"), findLabel(form, "batteryStatus_LBL"),
                findLabel(form, "batteryTimeCAP_LBL"),   findLabel(form, "batteryTime_LBL"),
                findLabel(form, "barPercente0_LBL"),     findLabel(form, "batteryLifePercent_LBL"),
                findLabel(form, "barPercente100_LBL")};
    }

    // Everything a skin may change on the widget, to tell whether anything did.
    struct SkinState {
        QSize window;
        QList<QRect> places;
        qint64 face = 0;
        qint64 bar = 0;
        QList<QColor> colors;

        bool operator==(const SkinState &o) const
        {
            return window == o.window && places == o.places && face == o.face && bar == o.bar &&
                   colors == o.colors;
        }
    };

    SkinState skinState() const
    {
        SkinState s;
        s.window = form.size();
        for (QWidget *w : findLabel(form, "base_PCT")->findChildren<QWidget *>())
            s.places.append(w->geometry());
        s.places.append(findLabel(form, "base_PCT")->geometry());
        s.face = findLabel(form, "base_PCT")->pixmap().cacheKey();
        s.bar = findLabel(form, "bar_PCT")->pixmap().cacheKey();
        for (QLabel *label : colouredLabels())
            s.colors.append(label->palette().color(label->foregroundRole()));
        return s;
    }
    SpokenScripts scripts;
};
