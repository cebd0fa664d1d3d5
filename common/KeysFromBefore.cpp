/*
 * Follows every key press and release through an application-wide event filter, so that OpenBoxes
 * can ask whether a key event reaching a box belongs to a key held before that box came up.
 * boxShown marks each key that is down at that moment as being from before. fromBefore lifts that
 * mark on a fresh press that comes once the key has been up for the repeat gap.
 */
#include "common/KeysFromBefore.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// As the windows' own holds take it.
constexpr qint64 repeatGapMs = 50;

bool isKey(const QEvent* event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

} // namespace

KeysFromBefore& KeysFromBefore::self()
{
    static KeysFromBefore keys;
    return keys;
}

bool KeysFromBefore::watch()
{
    qApp->installEventFilter(&self());
    return true;
}

void KeysFromBefore::boxShown()
{
    for (auto& key : self().keys)
        key.second.before = key.second.down;
}

bool KeysFromBefore::fromBefore(const QKeyEvent* event)
{
    const auto it = self().keys.find(event->key());
    if (it == self().keys.end() || !it->second.before)
        return false;
    Key& key = it->second;
    // A press of its own, once the key has been let go a repeat's gap.
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat() && !key.down
        && key.released.elapsed() >= repeatGapMs)
        key.before = false;
    // Noted before answering, so down and the release timer already reflect this event.
    self().note(event);
    return key.before;
}

void KeysFromBefore::note(const QKeyEvent* event)
{
    Key& key = keys[event->key()];
    if (event->type() == QEvent::KeyPress) {
        key.down = true;
    } else if (!event->isAutoRepeat()) {
        key.down = false;
        key.released.start();
    }
}

bool KeysFromBefore::eventFilter(QObject*, QEvent* event)
{
    if (isKey(event))
        note(static_cast<QKeyEvent*>(event));
    return false;
}
