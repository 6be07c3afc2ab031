#pragma once

// What a click on the widget's face (a press and a release without a move between them)
// asks for, by the button released and the modifier keys held at the release.
enum class GestureCommand { None, ExitProgram, ShowLog, ViewPomuConfig, HideWidget, Configure };

class GestureTable
{
public:
    // Buttons: 1 left, 2 right, 4 middle. Modifier keys: the sum of 1 Shift, 2 Ctrl, 4 Alt.
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kMiddle = 4;
    static constexpr int kShift = 1;
    static constexpr int kCtrl = 2;
    static constexpr int kAlt = 4;

    static GestureCommand command(int button, int shift);
};
