/*
 * Turns jog keys and jog buttons into slot jogs and remembers, per slot, which key or button
 * started each one, so that only the matching release yields a SoftStop. Key releases are passed
 * to KeyHold, which decides when a release is final; its letGo signal runs keyLetGo and hands any
 * non-None action to the sink given at construction. Buttons are matched by pointer identity, and
 * releaseAll clears every slot at once.
 */
#include "multiaxis/JogTracker.h"

#include <Qt>

// The slot count is clamped to 0..3, the size of origins; for example, 5 gives 3, so no slot index
// ever passes the array.
JogTracker::JogTracker(int slotCount, Sink letGo) : slotTotal(qBound(0, slotCount, 3))
{
    // keys is the connection's context, so the lambda lives as long as keys does; an empty sink is
    // checked for before it is called.
    QObject::connect(&keys, &KeyHold::letGo, &keys, [this, letGo](int key) {
        const Action action = keyLetGo(key);
        if (action.command != Command::None && letGo)
            letGo(action);
    });
}

bool JogTracker::keyJog(int key, int* slot, Command* direction) const
{
    int s = -1;
    Command d = Command::None;
    switch (key) {
    // Left, Down and PageDown give Command::Left; Right, Up and PageUp give Command::Right.
    case Qt::Key_Left: s = 0; d = Command::Left; break;
    case Qt::Key_Right: s = 0; d = Command::Right; break;
    case Qt::Key_Down: s = 1; d = Command::Left; break;
    case Qt::Key_Up: s = 1; d = Command::Right; break;
    case Qt::Key_PageDown: s = 2; d = Command::Left; break;
    case Qt::Key_PageUp: s = 2; d = Command::Right; break;
    default: return false;
    }
    // The page keys belong to Z, which only three axes have.
    if (s >= slotTotal)
        return false;
    *slot = s;
    *direction = d;
    return true;
}

JogTracker::Action JogTracker::start(int slot, Command direction, int key, const void* button)
{
    // A new start overwrites the slot's origin, so the last key or button to start a jog owns its
    // release.
    origins[slot] = Origin{true, key, button};
    return Action{slot, direction};
}

JogTracker::Action JogTracker::keyPressed(int key, bool editing, bool autoRepeat)
{
    int slot = -1;
    Command direction = Command::None;
    if (!keyJog(key, &slot, &direction))
        return {};
    // A repeat of the key that jogs the slot goes on with that jog; one of a key whose first
    // press went to a box starts nothing either.
    if (!keys.press(key, autoRepeat) || editing)
        return {};
    return start(slot, direction, key, nullptr);
}

void JogTracker::keyReleased(int key, bool autoRepeat)
{
    int slot = -1;
    Command direction = Command::None;
    if (keyJog(key, &slot, &direction))
        keys.release(key, autoRepeat);
}

JogTracker::Action JogTracker::keyLetGo(int key)
{
    int slot = -1;
    Command direction = Command::None;
    if (!keyJog(key, &slot, &direction))
        return {};
    Origin& origin = origins[slot];
    // The let-go of a key that does not own the slot stops nothing. For example, Left starts slot
    // 0 and Right is then let go: Right maps to slot 0 but its key differs, so nothing is
    // returned.
    if (!origin.active || origin.button || origin.key != key)
        return {};
    // The origin is cleared so that a second let-go of the same key finds nothing to stop.
    origin = Origin{};
    return Action{slot, Command::SoftStop};
}

JogTracker::Action JogTracker::buttonPressed(const void* button, int slot, bool increase, bool enabled)
{
    if (!button || !enabled || slot < 0 || slot >= slotTotal)
        return {};
    // Key 0 together with a set button marks the jog as button-owned, and keyLetGo refuses any
    // origin that has a button.
    return start(slot, increase ? Command::Right : Command::Left, 0, button);
}

JogTracker::Action JogTracker::buttonReleased(const void* button)
{
    // A null button matches no slot; otherwise the first slot that button owns is stopped.
    for (int slot = 0; button && slot < slotTotal; ++slot) {
        if (origins[slot].active && origins[slot].button == button) {
            origins[slot] = Origin{};
            return Action{slot, Command::SoftStop};
        }
    }
    return {};
}

QVector<int> JogTracker::releaseAll(bool keyboardLost)
{
    if (keyboardLost)
        keys.keyboardLost();
    QVector<int> held;
    // Only active slots are reported, but every slot is reset.
    for (int slot = 0; slot < slotTotal; ++slot) {
        if (origins[slot].active)
            held.append(slot);
        origins[slot] = Origin{};
    }
    return held;
}

bool JogTracker::jogging(int slot) const
{
    return slot >= 0 && slot < slotTotal && origins[slot].active;
}
