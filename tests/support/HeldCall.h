#ifndef HELDCALL_H
#define HELDCALL_H

// A library call held in the simulator while the test looks at the window. The test lets it go
// (release); should the window itself wait for it, a thread of its own lets it go after boundMs,
// so that such a window fails the test in a bounded time instead of hanging it. What the test
// asserts is counted, never timed: the loop turns while the call is still held.

#include <QCoreApplication>
#include "TestTime.h"
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "trovsim.h"

class HeldCall
{
public:
    HeldCall(const char* device, const char* function, int boundMs = 300) : device(device), function(function)
    {
        armed = trovsim_hold_call(device, function) == 0;
        letter = std::thread([this, boundMs] {
            if (!armed || trovsim_wait_held(this->device.c_str(), this->function.c_str(), 5000) != 0)
                return;
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return letGo; });
            trovsim_release_call(this->device.c_str(), this->function.c_str());
        });
    }
    ~HeldCall() { release(); }
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    bool isArmed() const { return armed; }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            letGo = true;
        }
        wake.notify_one();
        if (letter.joinable())
            letter.join();
        trovsim_release_call(device.c_str(), function.c_str());
    }

    // The call is blocked in the library now.
    bool isHeld() const { return trovsim_wait_held(device.c_str(), function.c_str(), 0) == 0; }

    // Runs act(), then turns the event loop until the call is held and `beats` turns of it have
    // come while it still was, for at most withinMs (scaled). False when they did not: act, or
    // what it set going, waited for the call on this thread until the letter let it go.
    bool loopTurnsWhileHeld(const std::function<void()>& act, int withinMs = 5000, int beats = 3) const
    {
        int turns = 0;
        QObject scope;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, &scope, [&] { turns += isHeld() ? 1 : 0; });
        beat.start(1);
        act();
        QElapsedTimer clock;
        clock.start();
        while (turns < beats && clock.elapsed() < scaledMs(withinMs))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return turns >= beats && isHeld();
    }

private:
    const std::string device;
    const std::string function;
    bool armed = false;
    std::mutex mutex;
    std::condition_variable wake;
    bool letGo = false;
    std::thread letter;
};

#endif // HELDCALL_H
