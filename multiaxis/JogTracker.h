#ifndef JOGTRACKER_H
#define JOGTRACKER_H

#include <QVector>

#include <functional>

#include "widgets/KeyHold.h"

// Which key or jog button started the jog of each slot (X, Y, Z), so that only the release of
// that key or button soft-stops it, and a loss of focus soft-stops every jog still held.
// It decides; the window sends.
class JogTracker
{
public:
    enum class Command { None, Left, Right, SoftStop };
    struct Action
    {
        int slot = -1;
        Command command = Command::None;
    };
    using Sink = std::function<void(const Action&)>;

    // letGo: gets the soft stop of a jog key let go, once the time for a repeat has passed.
    JogTracker(int slotCount, Sink letGo);

    // The slot and direction of a jog key: the arrows for X and Y, the page keys for Z with three
    // axes. False for every other key.
    bool keyJog(int key, int* slot, Command* direction) const;

    // A press of a jog key. While a target box has the focus (editing) the arrows are the box's own
    // and jog nothing. One held key is one jog, whether or not the platform marks its repeats
    // (autoRepeat; KeyHold): they neither start nor end it.
    Action keyPressed(int key, bool editing, bool autoRepeat = false);
    // Soft-stops the slot, through letGo, only when this key started its jog and no repeat follows.
    void keyReleased(int key, bool autoRepeat = false);
    // A disabled button sends nothing.
    Action buttonPressed(const void* button, int slot, bool increase, bool enabled);
    Action buttonReleased(const void* button);
    // The slots to soft-stop at once; nothing is tracked afterwards. A stop ends the jogs and
    // leaves the keys held as they are; a loss of focus (keyboardLost) drops their holds too (the
    // releases go elsewhere): a key still down starts nothing until let go and pressed again.
    QVector<int> releaseAll(bool keyboardLost = false);
    // The window has the keyboard again (after releaseAll(true)).
    void keyboardBack() { keys.keyboardBack(); }

    bool jogging(int slot) const;
    // A jog key's release waits to be told a repeat or the end of its hold.
    bool releaseWaits() const { return keys.releaseWaits(); }

private:
    struct Origin
    {
        bool active = false;
        int key = 0;
        const void* button = nullptr;
    };

    Action start(int slot, Command direction, int key, const void* button);
    Action keyLetGo(int key);

    const int slotTotal;
    Origin origins[3];
    KeyHold keys;
};

#endif // JOGTRACKER_H
