#ifndef CONTROLLERPOLLINGPAUSE_H
#define CONTROLLERPOLLINGPAUSE_H

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>

#include "trov.h"

// Pauses the polling of one controller for as long as an instance lives; every other
// controller is polled on. A controller is named by its handle variable, the one its polling
// thread reads (UpdateThread::deviceHandle).
//
// The constructor returns only once no tick of that controller's polling is between its test of
// tickMustStop() and its signal, so the caller has the controller to itself. A tick tests it
// before each library call, so the constructor waits for at most one library call of the tick:
// the call's own time plus the gateway's lock wait. A tick whose last read was under way still
// hands out its sample: it comes before the constructor returns.
//
// A tick turned away by a pause is owed its turn once polling has had none for turnIntervalMs,
// and for two and a half times as long as its last tick took. On a thread that gives turns (a
// transfer's, which pauses polling one record at a time) the next pause lets that tick run
// first; on any other it begins at once and the tick comes after it. So the axis' display moves
// on during a transfer (every 3.2 s at 0.8 s a call) while its polling costs the transfer a
// third (a twentieth at 0.1 s a call). An owed tick that does not begin within a second (its
// thread is reconnecting) is not waited for.
// Pauses may overlap and nest; polling comes back when the last one is gone.
// Never construct one on a polling thread inside its tick. On a thread with a call bar (an
// axis' courier) every wait ends once the bar is set: whoever sets it calls wakeWaiting().
class ControllerPollingPause
{
public:
    using Controller = const std::atomic<device_t>*;
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;
    static constexpr int turnIntervalMs = 2000;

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
    // read: the tick called the controller; one cut short before that was no turn of polling's.
    static bool beginTick(Controller controller);
    static void endTick(Controller controller, bool read = true);
    // The tick under way makes no further call: a pause waits for it.
    static bool tickMustStop(Controller controller);
    // A pause of the controller lives now.
    static bool paused(Controller controller);
    // How the controller's polling thread runs a tick soon, from any thread (it posts to that
    // thread): the tick owed once the last pause is gone. Set while the thread polls; empty
    // when it stops, and then no tick is owed.
    static void setTickCaller(Controller controller, std::function<void()> callTick);
    // Whether the pauses the calling thread constructs from now on give polling the tick it is
    // owed first. Off at first.
    static void setGivesTurns(bool gives);
    // Wakes the pauses waiting, to look at their threads' call bars again.
    static void wakeWaiting();
    // The clock polling's turns are counted on; empty: the steady clock. For tests.
    static void setClock(Clock clock);

    // No tick of the controller's polling was under way or owed once the constructor returned.
    bool held() const { return took; }

private:
    const Controller controller;
    bool took = true;
};

#endif // CONTROLLERPOLLINGPAUSE_H
