#ifndef KEYHOLD_H
#define KEYHOLD_H

#include <QElapsedTimer>
#include <QObject>

#include <map>
#include <set>

class QTimer;

// One hold of a key, however the platform repeats it. Some mark a held key's repeats
// (isAutoRepeat); X under a window manager may send each repeat as a release and a press of
// their own, unmarked. Either way a press of a key held is a repeat, and so is a press that
// follows the key's own release within repeatGapMs: the key is let go only once that time has
// passed with no press, the program free to read it.
class KeyHold : public QObject
{
    Q_OBJECT

public:
    static constexpr int repeatGapMs = 50;

    explicit KeyHold(QObject* parent = nullptr);

    // True when the press starts a hold; false for a repeat.
    bool press(int key, bool markedRepeat);
    // letGo(key) follows repeatGapMs later unless the key is pressed again first. A release
    // marked as a repeat, or of a key not held, ends nothing.
    void release(int key, bool markedRepeat);
    // Every hold ends now, without letGo: the keyboard went elsewhere, or a stop ended what the
    // keys did. A key still down starts nothing more, whatever its repeats look like, until it is
    // let go and pressed again; its release then ends nothing either.
    void dropAll();
    // dropAll, as the keyboard goes elsewhere: the repeats that would end a release's wait go
    // there too, so no wait ends before keyboardBack.
    void keyboardLost();
    // The keyboard is back after a drop: a dropped key that sends no repeat within repeatGapMs
    // was let go elsewhere, and its next press starts a hold again.
    void keyboardBack();
    bool holds(int key) const;
    // A release waits to be told a repeat or the end of its hold.
    bool releaseWaits() const;

signals:
    void letGo(int key);

private:
    // Starts the wait for a repeat of a key held.
    void wait(int key);
    void end(int key);

    // Per key held: the timer of its release, running while the release waits.
    std::map<int, QTimer*> held;
    // The keys held whose hold was dropped: let go, they end silently.
    std::set<int> dropped;
    // When each wait started.
    std::map<int, QElapsedTimer> waitFrom;
};

#endif // KEYHOLD_H
