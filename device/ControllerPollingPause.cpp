#include "device/ControllerPollingPause.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "device/DeviceInterface.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Polling
{
    int pauses = 0;
    int ticksInFlight = 0;
    // A tick found the controller paused since a tick last ran.
    bool turnedAway = false;
    // That tick runs before the next pause begins.
    bool owed = false;
    std::function<void()> callTick;
    // When the last tick that ran began and ended.
    Clock::time_point tickBegan;
    Clock::time_point tickEnded;

    bool unused() const { return pauses == 0 && ticksInFlight == 0 && !turnedAway && !owed && !callTick; }
    // Polling gets at most half the controller's time: a tick turned away is owed its turn once
    // the pauses have had as long since the last tick as that tick took.
    bool turnDue() const { return Clock::now() - tickEnded >= tickEnded - tickBegan; }
};

std::mutex stateMutex;
std::condition_variable changed;
// Guarded by stateMutex; an entry goes once nothing refers to it.
std::map<ControllerPollingPause::Controller, Polling> controllers;
constexpr auto courierWaitLimit = std::chrono::milliseconds(1000);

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
    // A thread with a call bar (an axis' courier) waits a second at most, and not once its calls
    // are barred: a stop must not wait for a poll. Its calls go ahead of polling's at the gateway
    // anyway. Looked up anew after each wait: an entry may go and come back meanwhile.
    const std::atomic<bool>* const bar = DeviceInterface::threadCallBar();
    const bool unbounded = !bar && limit == std::chrono::milliseconds::max();
    const auto giveUp = Clock::now() + (bar || unbounded ? courierWaitLimit : limit);
    const auto waitUntil = [&](auto done) {
        if (unbounded) {
            changed.wait(lock, done);
        } else if (!bar) {
            took = changed.wait_until(lock, giveUp, done) && took;
        } else {
            while (!done() && !bar->load() && Clock::now() < giveUp)
                changed.wait_for(lock, std::chrono::milliseconds(10));
        }
    };
    waitUntil([this] { return !controllers[this->controller].owed; });
    ++controllers[controller].pauses;
    waitUntil([this] { return controllers[this->controller].ticksInFlight == 0; });
}

ControllerPollingPause::~ControllerPollingPause()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    Polling& polling = controllers[controller];
    if (--polling.pauses == 0 && polling.turnedAway && (!polling.callTick || polling.turnDue())) {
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
    if (polling.pauses > 0) {
        polling.turnedAway = true;
        return false;
    }
    if (polling.ticksInFlight++ == 0)
        polling.tickBegan = Clock::now();
    return true;
}

void ControllerPollingPause::endTick(Controller controller)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    Polling& polling = controllers[controller];
    if (--polling.ticksInFlight == 0)
        polling.tickEnded = Clock::now();
    polling.turnedAway = false;
    polling.owed = false;
    changed.notify_all();
    forgetIfUnused(controller);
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
