#include "platform/SystemPowerSource.h"

namespace {
class NoBatteryPowerSource : public PowerSource
{
public:
    PowerReadings readings() const override { return {1, 128, 255, 1}; }
};
} // namespace

std::unique_ptr<PowerSource> createSystemPowerSource()
{
    return std::make_unique<NoBatteryPowerSource>();
}
