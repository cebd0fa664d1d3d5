#ifndef CONTROLLERPOLLINGPAUSE_H
#define CONTROLLERPOLLINGPAUSE_H

#include <atomic>
#include <chrono>
#include <functional>

#include "trov.h"

// Pauses the polling of one controller for as long as an instance lives; every other
// controller is polled on. A controller is named by its handle variable, the one its polling
// thread reads (UpdateThread::deviceHandle).
//
// The constructor returns only once no tick of that controller's polling is between its test of
// paused() and its signal, so the caller has the controller to itself. A tick tests paused()
// before each library call and before its signal, so the constructor waits for at most one
// library call of the tick: the call's own time plus the gateway's lock wait. A tick turned
// away by a pause is owed its turn, once the pauses have had as long since the last tick as that
// tick took: the next pause of that controller then begins only once that tick has run. So a
// transfer that pauses polling one record at a time lets the axis' display move on between
// records, and polling takes at most half the controller's time from it. Pauses may overlap and
// nest; polling comes back when the last one is gone.
// Never construct one on a polling thread inside its tick. On a thread with a call bar (an
// axis' courier) the wait ends once the bar is set, or after a second.
class ControllerPollingPause
{
public:
    using Controller = const std::atomic<device_t>*;

    explicit ControllerPollingPause(Controller controller);
    // The same, waiting for polling's tick at most limit (a window's thread, which must never wait
    // without bound); held() then says whether it had the controller to itself in time. The
    // pause lives either way.
    ControllerPollingPause(Controller controller, std::chrono::milliseconds limit);
    ~ControllerPollingPause();
    ControllerPollingPause(const ControllerPollingPause&) = delete;
    ControllerPollingPause& operator=(const ControllerPollingPause&) = delete;

    // The polling side: a tick that may read and emit brackets that work with these.
    // beginTick returns false (and the tick must do nothing) while the controller is paused.
    static bool beginTick(Controller controller);
    static void endTick(Controller controller);
    // A pause of the controller lives now.
    static bool paused(Controller controller);
    // How the controller's polling thread runs a tick soon, from any thread (it posts to that
    // thread): the tick owed once the last pause is gone. Set while the thread polls; empty
    // when it stops, and then no tick is owed.
    static void setTickCaller(Controller controller, std::function<void()> callTick);

    // No tick of the controller's polling was under way or owed once the constructor returned.
    bool held() const { return took; }

private:
    const Controller controller;
    bool took = true;
};

#endif // CONTROLLERPOLLINGPAUSE_H
