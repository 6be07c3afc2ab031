#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs a click's command with the modifier keys that were held, also where the button events
// carry none: an X server in a Wayland session learns the keys only while one of its windows
// has the keyboard focus (kwin_wayland tells Xwayland the held keys when it hands it the
// focus). A click whose window asked for the focus at its press and has not got it yet waits
// for the focus, for a short while at most; the keys are those of the release together with
// those the server reports held when the command is decided.
class ClickDecision : public QObject
{
    Q_OBJECT
public:
    // decide(button, shift) runs the command; heldNow() is the keys the server holds now (1
    // Shift, 2 Ctrl, 4 Alt).
    ClickDecision(std::function<void(int, int)> decide, std::function<int()> heldNow,
                  QObject *parent = nullptr);

    // How long a click waits for the focus, and how long after the focus the server is given
    // to take in the keys that come with it.
    static constexpr int kFocusBoundMs = 400;
    static constexpr int kAfterFocusMs = 40;

    // The release of a click: decided now, or once the focus comes when focusAsked.
    void released(int button, int shift, bool focusAsked);
    // The window got the keyboard focus.
    void focusArrived();
    // A new press: a click still waiting is decided first.
    void flush();
    bool waiting() const { return m_waiting; }

private:
    void decideNow();

    std::function<void(int, int)> m_decide;
    std::function<int()> m_heldNow;
    QTimer m_bound;
    bool m_waiting = false;
    int m_button = 0;
    int m_shift = 0;
};
