#ifndef BUTTONPRESS_H
#define BUTTONPRESS_H

#include <QList>
#include <QObject>

#include <functional>

#include "widgets/KeyHold.h"

class QAbstractButton;
class QWidget;

// A button of a control window that acts as it goes down, not once it is clicked: a stop leaves
// at the press, and a press let go off the button has acted all the same. Space (and, for STOP
// and Soft stop, Return) on the focused button presses it as the mouse does; a key held down is
// one press however the platform repeats it (KeyHold).
class ButtonPress : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    // pressed runs at each press of the mouse, of Space or Return on the button, and at click().
    static void atPress(QAbstractButton* button, Action pressed);
    // A jog button, whose mouse the window handles itself: Space on it holds it, pressed at the
    // press and letGo once the key is let go, or the button loses the focus or is greyed.
    static void heldBySpace(QAbstractButton* button, Action pressed, Action letGo);
    // No button of the window acts from now on: for a window that goes.
    static void unwire(QWidget* window);
    // A stop has ended what the window's buttons held by Space do: they come up without letGo,
    // and a key still down starts nothing until let go and pressed again.
    static void stopped(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ButtonPress(QAbstractButton* button, QList<int> keys, Action pressed, Action letGo);
    void keyLetGo(int key);
    // The keys held go without their releases.
    void dropKeys(bool withLetGo);

    QAbstractButton* const button;
    const QList<int> keys;
    const Action pressed;
    const Action letGo;
    KeyHold hold;
    int keysDown = 0;
};

#endif // BUTTONPRESS_H
