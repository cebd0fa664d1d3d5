#include "device/ControllerPollingPause.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "device/DeviceInterface.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Polling
{
    int pauses = 0;
    int ticksInFlight = 0;
    // A tick found the controller paused since a tick last ran.
    bool turnedAway = false;
    // That tick has been called for, and a pause that gives turns lets it run first.
    bool owed = false;
    // The tick under way is the owed one: it reads on while such a pause waits.
    bool owedRunning = false;
    std::function<void()> callTick;
    // When the last tick that read the controller began and ended; ticked once one has.
    bool ticked = false;
    qint64 tickBegan = 0;
    qint64 tickEnded = 0;
    qint64 tickUnderWayBegan = 0;

    bool unused() const { return pauses == 0 && ticksInFlight == 0 && !turnedAway && !owed && !callTick; }
    // Polling gets its turn after turnIntervalMs without one, and after two and a half times
    // its last tick's length: a slow controller's transfer loses little to it.
    bool turnDue(qint64 now) const
    {
        const qint64 since = now - tickEnded;
        return !ticked
               || (since >= ControllerPollingPause::turnIntervalMs && 2 * since >= 5 * (tickEnded - tickBegan));
    }
};

std::mutex stateMutex;
std::condition_variable changed;
// Guarded by stateMutex; an entry goes once nothing refers to it.
std::map<ControllerPollingPause::Controller, Polling> controllers;
ControllerPollingPause::Clock turnClock;
thread_local bool givesTurns = false;
// An owed tick whose thread has not begun it by then is not waited for.
constexpr auto owedStartLimit = std::chrono::milliseconds(1000);

qint64 nowLocked()
{
    if (turnClock)
        return turnClock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

void forgetIfUnused(ControllerPollingPause::Controller controller)
{
    const auto found = controllers.find(controller);
    if (found != controllers.end() && found->second.unused())
        controllers.erase(found);
}

} // namespace

ControllerPollingPause::ControllerPollingPause(Controller controller)
    : ControllerPollingPause(controller, std::chrono::milliseconds::max())
{
}

ControllerPollingPause::ControllerPollingPause(Controller controller, std::chrono::milliseconds limit)
    : controller(controller)
{
    std::unique_lock<std::mutex> lock(stateMutex);
    // A stop must not wait for a poll: a courier's waits end once its calls are barred.
    const std::atomic<bool>* const bar = DeviceInterface::threadCallBar();
    const auto barred = [bar] { return bar && bar->load(); };
    // Stays while this pause counts in it.
    Polling& polling = controllers[controller];
    ++polling.pauses;
    if (givesTurns && polling.owed) {
        changed.wait_until(lock, SteadyClock::now() + owedStartLimit,
                           [&] { return !polling.owed || polling.ticksInFlight > 0 || barred(); });
    } else {
        // An owed tick under way ends at its next call.
        polling.owedRunning = false;
    }
    const auto tickEnded = [&] { return polling.ticksInFlight == 0 || barred(); };
    if (limit == std::chrono::milliseconds::max())
        changed.wait(lock, tickEnded);
    else
        took = changed.wait_for(lock, limit, tickEnded);
    if (polling.owed && polling.ticksInFlight == 0) {
        // It has not run: it comes after this pause.
        polling.owed = false;
        polling.turnedAway = true;
    }
}

ControllerPollingPause::~ControllerPollingPause()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    Polling& polling = controllers[controller];
    if (--polling.pauses == 0 && polling.turnedAway && !polling.owed
        && (!polling.callTick || polling.turnDue(nowLocked()))) {
        polling.turnedAway = false;
        if (polling.callTick) {
            polling.owed = true;
            polling.callTick();
        }
    }
    changed.notify_all();
    forgetIfUnused(controller);
}

bool ControllerPollingPause::beginTick(Controller controller)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    Polling& polling = controllers[controller];
    if (polling.pauses > 0 && !polling.owed) {
        polling.turnedAway = true;
        return false;
    }
    if (polling.ticksInFlight++ == 0)
        polling.tickUnderWayBegan = nowLocked();
    polling.owedRunning = polling.owed;
    changed.notify_all();
    return true;
}

void ControllerPollingPause::endTick(Controller controller, bool read)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    Polling& polling = controllers[controller];
    if (--polling.ticksInFlight == 0 && read) {
        polling.ticked = true;
        polling.tickBegan = polling.tickUnderWayBegan;
        polling.tickEnded = nowLocked();
    }
    if (read || polling.owedRunning)
        polling.owed = false;
    polling.owedRunning = false;
    if (read)
        polling.turnedAway = false;
    else if (polling.pauses > 0)
        polling.turnedAway = true;
    changed.notify_all();
    forgetIfUnused(controller);
}

bool ControllerPollingPause::tickMustStop(Controller controller)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = controllers.find(controller);
    return found != controllers.end() && found->second.pauses > 0 && !found->second.owedRunning;
}

bool ControllerPollingPause::paused(Controller controller)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = controllers.find(controller);
    return found != controllers.end() && found->second.pauses > 0;
}

void ControllerPollingPause::setTickCaller(Controller controller, std::function<void()> callTick)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    Polling& polling = controllers[controller];
    polling.callTick = std::move(callTick);
    if (!polling.callTick) {
        polling.owed = false;
        polling.turnedAway = false;
        changed.notify_all();
    }
    forgetIfUnused(controller);
}

void ControllerPollingPause::setGivesTurns(bool gives)
{
    givesTurns = gives;
}

void ControllerPollingPause::wakeWaiting()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    changed.notify_all();
}

void ControllerPollingPause::setClock(Clock stepped)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    turnClock = std::move(stepped);
}
