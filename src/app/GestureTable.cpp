/*
 * Matches a click exactly: the modifier sum must be zero or one single key, so a left click with
 * Shift and Ctrl (1 + 2 = 3) gives None.
 */
#include "app/GestureTable.h"

GestureCommand GestureTable::command(int button, int shift)
{
    if (button == kLeft) {
        switch (shift) {
        case kShift:
            return GestureCommand::ExitProgram;
        case kCtrl:
            return GestureCommand::ShowLog;
        case kAlt:
            return GestureCommand::ViewPomuConfig;
        case 0:
            return GestureCommand::HideWidget;
        default:
            return GestureCommand::None;
        }
    }
    if (button == kRight && shift == kAlt)
        return GestureCommand::Configure;
    return GestureCommand::None;
}
