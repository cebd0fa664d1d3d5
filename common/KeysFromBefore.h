#ifndef KEYSFROMBEFORE_H
#define KEYSFROMBEFORE_H

#include <QElapsedTimer>
#include <QObject>

#include <map>

class QKeyEvent;

// The keys held down as a box comes up are no answer to it: their repeats and their release
// reach none of its buttons (Space held on a jog button would click the box's focused one).
// A key pressed while the box is up answers it. As the windows count a hold, a press of a key
// down, or one that follows its release within a repeat's gap, is a repeat: X may send repeats
// as releases and presses of their own, unmarked.
class KeysFromBefore : public QObject
{
    Q_OBJECT

public:
    // Follows the keyboard from now on; once is enough.
    static bool watch();
    // A box has come up: the keys down now are from before it.
    static void boxShown();
    // The key event, on its way to the box on top, is one of a key from before.
    static bool fromBefore(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key
    {
        bool down = false;
        bool before = false;
        QElapsedTimer released;
    };
    static KeysFromBefore& self();
    void note(const QKeyEvent* event);

    std::map<int, Key> keys;
};

#endif // KEYSFROMBEFORE_H
