#pragma once

#include "FakePowerSource.h"
#include "ProgramFolderFixture.h"
#include "app/main_FORM.h"

// The widget over a fake power source and a program folder of the test's own. Ending the
// program only counts, so that the test goes on after it.
struct WidgetFixture {
    explicit WidgetFixture(PowerReadings readings = {1, 1, 100, 1}) : power(readings)
    {
        form.endProcess = [this] { ++ended; };
    }

    FakePowerSource power;
    ProgramFolderFixture dir;
    main_FORM form{power, dir.path()};
    int ended = 0;
};
