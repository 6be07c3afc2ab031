#pragma once

#include "platform/screen/WindowSystem.h"

// Where there is no window system to talk to (the offscreen platform): plain Qt only.
class NullWindowSystem : public WindowSystem
{
    Q_OBJECT
public:
    using WindowSystem::WindowSystem;

    void setSkipTaskbar(QWidget *window) override;
    void setTopMost(QWidget *window, bool onTop) override;
    QPoint position(const QWidget *window) override;
    bool managerMovesWindows() override { return false; }
    bool hasXEmbedTray() override { return false; }
    void flush() override {}
    void placeBeforeShow(QWidget *, const QPoint &) override {}
};
