/*
 * Wires a button so that it acts as it goes down. Each wiring is a QObject child of its button and
 * filters that button's events. A counted key press sets the button down and runs pressed only for
 * the first key held, with keysDown counting the keys. KeyHold's letGo signal reaches keyLetGo,
 * which lifts the button and runs letGo once the last key is let go. Focus loss, hiding and
 * greying drop the held keys and run letGo; stopped drops them without it; unwire deletes the
 * wirings.
 */
#include "widgets/ButtonPress.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include <utility>

ButtonPress::ButtonPress(QAbstractButton* buttonIn, QList<int> keysIn, Action pressedIn, Action letGoIn)
    : QObject(buttonIn), button(buttonIn), keys(std::move(keysIn)), pressed(std::move(pressedIn)),
      letGo(std::move(letGoIn))
{
    button->installEventFilter(this);
    connect(&hold, &KeyHold::letGo, this, &ButtonPress::keyLetGo);
}

void ButtonPress::atPress(QAbstractButton* button, Action pressed)
{
    // The empty letGo means keyLetGo only lifts the button, and stopped passes this wiring by.
    auto* wiring = new ButtonPress(button, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}, std::move(pressed), {});
    // The mouse's press and click(): the button's own keys are taken by the filter.
    connect(button, &QAbstractButton::pressed, wiring, [wiring] { wiring->pressed(); });
}

void ButtonPress::heldBySpace(QAbstractButton* button, Action pressed, Action letGo)
{
    new ButtonPress(button, {Qt::Key_Space}, std::move(pressed), std::move(letGo));
}

void ButtonPress::unwire(QWidget* window)
{
    for (ButtonPress* wiring : window->findChildren<ButtonPress*>())
        delete wiring;
}

bool ButtonPress::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != button)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier and still counts, while Shift+Space goes to the
        // button as usual.
        if (!keys.contains(key->key()) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // The focused button's key, not the window's shortcut for it.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyRelease) {
            hold.release(key->key(), key->isAutoRepeat());
            return true;
        }
        // With Space then Return held, Space makes keysDown 1 and runs pressed; Return makes it 2
        // and runs nothing more.
        if (hold.press(key->key(), key->isAutoRepeat()) && keysDown++ == 0) {
            button->setDown(true);
            pressed();
        }
        return true;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        // No release's wait runs until the keyboard is back, a key dropped before included.
        hold.keyboardLost();
        dropKeys(true);
        return false;
    case QEvent::FocusIn:
        hold.keyboardBack();
        return false;
    case QEvent::EnabledChange:
        if (!button->isEnabled())
            dropKeys(true);
        return false;
    default:
        return false;
    }
}

void ButtonPress::keyLetGo(int)
{
    // With two keys held, letting one go leaves 1 and the button stays down.
    if (--keysDown > 0)
        return;
    button->setDown(false);
    if (letGo)
        letGo();
}

void ButtonPress::stopped(QWidget* window)
{
    for (ButtonPress* wiring : window->findChildren<ButtonPress*>()) {
        if (wiring->letGo)
            wiring->dropKeys(false);
    }
}

void ButtonPress::dropKeys(bool withLetGo)
{
    // With nothing held, greying or hiding an idle button runs no letGo.
    if (keysDown == 0)
        return;
    hold.dropAll();
    keysDown = 0;
    button->setDown(false);
    if (withLetGo && letGo)
        letGo();
}
