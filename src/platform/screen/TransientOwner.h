#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives every dialog of the program, as it is shown, a transient parent the window manager
// manages: the owner window while it is on the screen, none while it is hidden. Without one Qt
// makes a dialog transient for its hidden group-leader window, which some window managers
// (mutter) reject with a warning for each dialog. Install it on the application.
class TransientOwner : public QObject
{
    Q_OBJECT
public:
    explicit TransientOwner(QWidget *owner, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_owner;
};
