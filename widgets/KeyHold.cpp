#include "widgets/KeyHold.h"

#include <QTimer>

KeyHold::KeyHold(QObject* parent) : QObject(parent) {}

bool KeyHold::press(int key, bool markedRepeat)
{
    const auto it = held.find(key);
    if (it != held.end()) {
        it->second->stop();
        return false;
    }
    // A repeat of a press that went elsewhere starts nothing either.
    if (markedRepeat)
        return false;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may end the wait early, inside a repeat's gap.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(repeatGapMs);
    connect(timer, &QTimer::timeout, this, [this, key] {
        // Late, the thread was busy: a repeat read meanwhile may wait behind this timeout. The
        // key is let go once a gap has passed in which its repeats could be read.
        if (waitFrom[key].elapsed() >= 2 * repeatGapMs)
            wait(key);
        else
            end(key);
    });
    held.emplace(key, timer);
    return true;
}

void KeyHold::release(int key, bool markedRepeat)
{
    const auto it = held.find(key);
    if (!markedRepeat && it != held.end())
        wait(key);
}

void KeyHold::wait(int key)
{
    held.at(key)->start();
    waitFrom[key].start();
}

void KeyHold::end(int key)
{
    const auto it = held.find(key);
    if (it == held.end())
        return;
    it->second->deleteLater();
    held.erase(it);
    waitFrom.erase(key);
    if (dropped.erase(key) == 0)
        emit letGo(key);
}

void KeyHold::dropAll()
{
    for (auto& hold : held)
        dropped.insert(hold.first);
}

void KeyHold::keyboardLost()
{
    dropAll();
    for (auto& hold : held)
        hold.second->stop();
}

void KeyHold::keyboardBack()
{
    for (int key : dropped) {
        const auto it = held.find(key);
        if (it != held.end() && !it->second->isActive())
            wait(key);
    }
}

bool KeyHold::holds(int key) const
{
    return held.count(key) != 0;
}

bool KeyHold::releaseWaits() const
{
    for (const auto& hold : held) {
        if (hold.second->isActive())
            return true;
    }
    return false;
}
