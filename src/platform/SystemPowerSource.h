#pragma once

#include "platform/PowerSource.h"

#include <memory>

// The machine's power source: UPower on the system bus while it is there, otherwise
// /sys/class/power_supply. Its readings are true once this returns.
std::unique_ptr<PowerSource> createSystemPowerSource();
