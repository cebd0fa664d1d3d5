/*
 * Funnels the controller library's calls through one gateway lock of its own, taken in arrival
 * order, with the lock wait shaped by thread-local settings: a call bar, a goes-first line, a hold
 * mark, quiet failures and nested LockWait scopes. Nearly every wrapper takes lock(), calls the
 * library and hands the result to finish(), which stores it, unlocks and only then emits the
 * command and failure signals. The controller's mode is kept beside a generation counter in one
 * atomic word. open_device and close_device bump the generation, getMode fills the mode in, and
 * modeInformation hands out the record it was read from while the generation still matches.
 */
#include "device/DeviceInterface.h"

#include <QByteArray>
#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstring>


namespace {

// About a second: 51 slices of 20 ms, as the lock was always waited for.
constexpr auto lockSlice = std::chrono::milliseconds(20);
// Default wait: 51 × 20 ms = 1020 ms. It applies with no LockWait scope, and to every later call
// of a FirstCall scope that has already taken the lock once.
constexpr auto lockWaitLimit = 51 * lockSlice;
// The low byte holds the mode (0 unknown, 1 bootloader, 2 firmware); the rest is the generation,
// e.g. generation 3 in firmware mode is 0x302.
constexpr uint64_t modeMask = 0xff;

int modeOf(uint64_t state) { return int(state & modeMask); }
uint64_t generationOf(uint64_t state) { return state >> 8; }

// Per thread: once the flag it points to is true, lock() refuses and pending waits end.
thread_local const std::atomic<bool>* callBar = nullptr;
// The innermost live LockWait of this thread; scopes chain outward through outer.
thread_local DeviceInterface::LockWait* lockScope = nullptr;
// A goes-first thread waits in first, which is served entirely before others.
thread_local bool goesFirst = false;
// Set true while this thread holds the gateway lock and false when it unlocks.
thread_local std::atomic<bool>* holdMark = nullptr;
// While true, finish() emits no failure signal; QuietFailures scopes nest by restoring the outer
// value.
thread_local bool quietFailures = false;
thread_local DeviceInterface::CallCounts callCounts;
thread_local const char* lastCommandTaken = nullptr;

bool callsBarred() { return callBar && callBar->load(); }

} // namespace

DeviceInterface::DeviceInterface()
{
    // Queued signals of every gateway carry result_t; register before anything connects.
    registerTrovMetaTypes();
}

DeviceInterface::~DeviceInterface() = default;

void DeviceInterface::setThreadCallBar(const std::atomic<bool>* bar)
{
    callBar = bar;
}

const std::atomic<bool>* DeviceInterface::threadCallBar()
{
    return callBar;
}

// Only the innermost scope's refusal is looked at; an outer scope's refusal does not refuse calls
// here.
bool DeviceInterface::callsRefusedHere()
{
    return callsBarred() || (lockScope && lockScope->refusedLock);
}

void DeviceInterface::setThreadGoesFirst(bool first)
{
    goesFirst = first;
}

void DeviceInterface::setThreadHoldMark(std::atomic<bool>* mark)
{
    holdMark = mark;
}

DeviceInterface::CallCounts DeviceInterface::callCountsHere()
{
    return callCounts;
}

const char* DeviceInterface::lastCommandTakenHere()
{
    return lastCommandTaken;
}

// Saves the enclosing setting so nested QuietFailures scopes restore it in reverse order.
DeviceInterface::QuietFailures::QuietFailures() : outer(quietFailures)
{
    quietFailures = true;
}

DeviceInterface::QuietFailures::~QuietFailures()
{
    quietFailures = outer;
}

// Pushes itself as the thread's innermost scope, so scopes must end on the same thread in reverse
// order of construction.
DeviceInterface::LockWait::LockWait(QDeadlineTimer deadline, Until until, FirstLock firstLock)
    : deadline(deadline), until(until), firstLock(std::move(firstLock)), outer(lockScope)
{
    lockScope = this;
}

DeviceInterface::LockWait::~LockWait()
{
    lockScope = outer;
}

// Walks from innermost to outermost. A scope's firstLock test is asked before that scope's first
// lock, or before every lock with EveryCall; an unset test is skipped, and any false answer
// refuses the lock.
bool DeviceInterface::firstLockAllowed(const LockWait* scope)
{
    for (const LockWait* s = scope; s; s = s->outer) {
        if ((!s->started || s->until == LockWait::Until::EveryCall) && s->firstLock && !s->firstLock())
            return false;
    }
    return true;
}

bool DeviceInterface::lock()
{
    using Clock = std::chrono::steady_clock;
    LockWait* const scope = lockScope;
    // Once a scope has been refused, every later call in it is refused at once, without waiting.
    if (scope && scope->refusedLock) {
        ++callCounts.refused;
        return false;
    }
    const Clock::time_point start = Clock::now();
    // Deadline examples: a started FirstCall scope waits 1020 ms; a forever deadline never
    // expires; otherwise the scope's remaining time, clamped to zero so an expired deadline still
    // gets one try at a free lock.
    Clock::time_point deadline = start + lockWaitLimit;
    if (scope && scope->until == LockWait::Until::FirstCall && scope->started)
        deadline = start + lockWaitLimit;
    else if (scope && scope->deadline.isForever())
        deadline = Clock::time_point::max();
    else if (scope)
        deadline = start + std::chrono::nanoseconds(std::max<qint64>(0, scope->deadline.remainingTimeNSecs()));
    // After 20 ms of waiting, the wait is logged once.
    const Clock::time_point announceAt = start + lockSlice;
    bool announced = false;
    bool got = false;
    std::unique_lock<std::mutex> guard(lockState);
    // Served in the order they came: a caller that took the lock once does not take it again
    // before those already waiting.
    const quint64 turn = nextTurn++;
    // Turns only grow, so the lowest number in a line is its oldest waiter.
    std::set<quint64>& line = goesFirst ? first : others;
    line.insert(turn);
    for (;;) {
        // Read with the state held: a bar set before this call got the lock stops it here.
        if (callsBarred())
            break;
        // A turn held for a thread's stop gives it the lock before everyone else.
        const bool mine = (callBar && heldTurns.count(callBar) > 0)
                          || (heldTurns.empty()
                              && (goesFirst ? *first.begin() == turn : first.empty() && *others.begin() == turn));
        // An expired deadline still takes a free lock.
        if (!held && mine) {
            // A refusing firstLock test ends the wait without the lock, and the refusal then
            // sticks to the scope.
            if (!firstLockAllowed(scope))
                break;
            held = true;
            got = true;
            // Tells other code whether the current holder marks its holding.
            markedHolder.store(holdMark != nullptr);
            if (holdMark)
                holdMark->store(true);
            break;
        }
        const Clock::time_point now = Clock::now();
        if (!announced && (now >= announceAt || now >= deadline)) {
            // The state mutex is dropped while logging; the loop then re-checks from the top,
            // since the lock may have been freed meanwhile.
            guard.unlock();
            qDebug("DeviceInterface::lock() Mutex is already locked!");
            guard.lock();
            announced = true;
            continue;
        }
        if (now >= deadline)
            break;
        // Example: not yet announced, deadline 1020 ms away, so it wakes at 20 ms to announce;
        // with a call bar it wakes every 20 ms at most to look at the bar.
        Clock::time_point wake = announced ? deadline : std::min(deadline, announceAt);
        // Not every bar is set with a word to the gateway (a script's stop): looked at now and
        // then.
        if (callBar)
            wake = std::min(wake, now + lockSlice);
        // Reached only with a forever deadline, after the announcement and with no call bar: waits
        // for a notify alone.
        if (wake == Clock::time_point::max())
            lockFreed.wait(guard);
        else
            lockFreed.wait_until(guard, wake);
    }
    // The turn leaves its line whether or not the lock was taken, so the next turn becomes the
    // oldest.
    line.erase(turn);
    // The next in line may take a free lock now.
    if (!got)
        lockFreed.notify_all();
    guard.unlock();
    if (got) {
        ++callCounts.made;
        // Every enclosing scope counts as started, so a FirstCall scope's later calls use the
        // default limit and its firstLock test is not asked again.
        for (LockWait* s = scope; s; s = s->outer)
            s->started = true;
        return true;
    }
    ++callCounts.refused;
    // A refusal caused by the call bar leaves the scope unmarked; any other refusal marks it.
    if (scope && !callsBarred())
        scope->refusedLock = true;
    return false;
}

// Waits without a deadline and looks at no call bar, scope or held turn, only at the lock and the
// order of the lines.
void DeviceInterface::lockRegardless()
{
    std::unique_lock<std::mutex> guard(lockState);
    const quint64 turn = nextTurn++;
    std::set<quint64>& line = goesFirst ? first : others;
    line.insert(turn);
    lockFreed.wait(guard, [&] {
        return !held && (goesFirst ? *first.begin() == turn : first.empty() && *others.begin() == turn);
    });
    line.erase(turn);
    held = true;
    markedHolder.store(holdMark != nullptr);
    if (holdMark)
        holdMark->store(true);
    ++callCounts.made;
}

// Counted per bar: each holdTurn needs its own releaseTurn. While any turn is held, lock() gives
// the lock only to threads whose call bar holds a turn.
void DeviceInterface::holdTurn(const std::atomic<bool>* bar)
{
    std::lock_guard<std::mutex> guard(lockState);
    ++heldTurns[bar];
}

void DeviceInterface::releaseTurn(const std::atomic<bool>* bar)
{
    std::lock_guard<std::mutex> guard(lockState);
    const auto found = heldTurns.find(bar);
    if (found != heldTurns.end() && --found->second <= 0)
        heldTurns.erase(found);
    // Waiters re-check, since freed turns may let the lines take the lock again.
    lockFreed.notify_all();
}

void DeviceInterface::wakeWaiting()
{
    std::lock_guard<std::mutex> guard(lockState);
    lockFreed.notify_all();
}

// Clears the calling thread's hold mark, so the thread that took the lock must be the one that
// unlocks it.
void DeviceInterface::unlock()
{
    std::lock_guard<std::mutex> guard(lockState);
    held = false;
    markedHolder.store(false);
    if (holdMark)
        holdMark->store(false);
    lockFreed.notify_all();
}

result_t DeviceInterface::finish(const char* name, OnValueError onValueError, result_t result)
{
    lastResultValue.store(result);
    // Unlocked before the signal: a slot connected directly may call the gateway again.
    unlock();
    // Only names beginning "command_" count, e.g. command_move, and also set_position and
    // get_position, which report as command_setposition and command_getposition.
    if (result == result_ok && std::strncmp(name, "command_", 8) == 0) {
        lastCommandTaken = name;
        emit commandTaken();
    }
    if (result != result_ok && !quietFailures) {
        // Record writes use Warning, so a value error on a set_ call raises a warning, not an
        // error.
        if (result == result_value_error && onValueError == OnValueError::Warning)
            emit warningSignal(name, result);
        else
            emit errorSignal(name, result);
    }
    return result;
}

template <typename Call>
result_t DeviceInterface::locked(const char* name, OnValueError onValueError, Call&& call)
{
    // A refused lock returns result_error without calling the library, storing the result or
    // emitting a signal.
    if (!lock())
        return result_error;
    return finish(name, onValueError, call());
}

// Bumps the generation and clears the mode, e.g. 0x302 becomes 0x400; a getMode read begun before
// this no longer matches, so its answer is not kept.
void DeviceInterface::forgetMode()
{
    uint64_t state = modeState.load();
    while (!modeState.compare_exchange_weak(state, (generationOf(state) + 1) << 8)) {
    }
}

// Returns -1 when the lock is refused. The mode is forgotten after unlocking, so the next getMode
// asks the new handle.
device_t DeviceInterface::open_device(const char* name)
{
    if (!lock())
        return -1;
    const device_t id = ::open_device(name);
    openedHandle.store(id);
    unlock();
    forgetMode();
    return id;
}

result_t DeviceInterface::close_device(device_t id)
{
    // Closing goes ahead even when this thread's calls are refused: it then waits for the lock
    // with no limit.
    if (!lock())
        lockRegardless();
    // The library takes the handle by pointer, so it writes only to this local copy.
    device_t copy = id;
    const result_t result = ::close_device(&copy);
    // Forgotten before the signal, so that its slots see no mode of the closed handle.
    forgetMode();
    return finish("close_device", OnValueError::Error, result);
}

result_t DeviceInterface::probe_device(const char* name)
{
    return locked("probe_device", OnValueError::Error, [&] { return ::probe_device(name); });
}

enumeration_handle_t DeviceInterface::enumerate_devices(int flags)
{
    // A refused lock gives nullptr, with no signal.
    if (!lock())
        return nullptr;
    const enumeration_handle_t handle = ::enumerate_devices(flags);
    unlock();
    return handle;
}

result_t DeviceInterface::free_enumerate_devices(enumeration_handle_t handle)
{
    return locked("free_enumerate_devices", OnValueError::Error, [&] { return ::free_enumerate_devices(handle); });
}

result_t DeviceInterface::get_enumerate_device_serial(enumeration_handle_t handle, int index, uint32_t* serial)
{
    return locked("get_enumerate_device_serial", OnValueError::Error,
                  [&] { return ::get_enumerate_device_serial(handle, index, serial); });
}

result_t DeviceInterface::get_enumerate_device_information(enumeration_handle_t handle, int index,
                                                           device_information_t* info)
{
    return locked("get_enumerate_device_information", OnValueError::Error,
                  [&] { return ::get_enumerate_device_information(handle, index, info); });
}

// Each record name in DEVICE_INTERFACE_RECORDS gets a get_ and set_ pair.
#define DEVICE_INTERFACE_DEFINE_RECORD(name)                                                              \
    result_t DeviceInterface::get_##name(device_t id, name##_t* record)                                   \
    {                                                                                                     \
        return locked("get_" #name, OnValueError::Error, [&] { return ::get_##name(id, record); });       \
    }                                                                                                     \
    result_t DeviceInterface::set_##name(device_t id, const name##_t* record)                             \
    {                                                                                                     \
        return locked("set_" #name, OnValueError::Warning, [&] { return ::set_##name(id, record); });     \
    }
DEVICE_INTERFACE_RECORDS(DEVICE_INTERFACE_DEFINE_RECORD)
#undef DEVICE_INTERFACE_DEFINE_RECORD

#define DEVICE_INTERFACE_DEFINE_COMMAND(name)                                                   \
    result_t DeviceInterface::name(device_t id)                                                 \
    {                                                                                           \
        return locked(#name, OnValueError::Error, [&] { return ::name(id); });                  \
    }
DEVICE_INTERFACE_COMMANDS(DEVICE_INTERFACE_DEFINE_COMMAND)
#undef DEVICE_INTERFACE_DEFINE_COMMAND

result_t DeviceInterface::command_move(device_t id, int position, int uposition)
{
    return locked("command_move", OnValueError::Error, [&] { return ::command_move(id, position, uposition); });
}

result_t DeviceInterface::command_movr(device_t id, int delta, int udelta)
{
    return locked("command_movr", OnValueError::Error, [&] { return ::command_movr(id, delta, udelta); });
}

// The position is taken by value and the library gets the address of this copy.
result_t DeviceInterface::set_position(device_t id, set_position_t position)
{
    return locked("command_setposition", OnValueError::Error, [&] { return ::set_position(id, &position); });
}

result_t DeviceInterface::get_position(device_t id, get_position_t* position)
{
    return locked("command_getposition", OnValueError::Error, [&] { return ::get_position(id, position); });
}

result_t DeviceInterface::get_status(device_t id, status_t* status)
{
    return locked("get_status", OnValueError::Error, [&] { return ::get_status(id, status); });
}

result_t DeviceInterface::get_chart_data(device_t id, chart_data_t* data)
{
    return locked("get_chart_data", OnValueError::Error, [&] { return ::get_chart_data(id, data); });
}

result_t DeviceInterface::get_analog_data(device_t id, analog_data_t* data)
{
    return locked("get_analog_data", OnValueError::Error, [&] { return ::get_analog_data(id, data); });
}

result_t DeviceInterface::get_device_information(device_t id, device_information_t* info)
{
    return locked("get_device_information", OnValueError::Error, [&] { return ::get_device_information(id, info); });
}

result_t DeviceInterface::get_serial_number(device_t id, uint32_t* serial)
{
    return locked("get_serial_number", OnValueError::Error, [&] { return ::get_serial_number(id, serial); });
}

result_t DeviceInterface::get_firmware_version(device_t id, uint32_t* major, uint32_t* minor, uint32_t* release)
{
    return locked("get_firmware_version", OnValueError::Error,
                  [&] { return ::get_firmware_version(id, major, minor, release); });
}

result_t DeviceInterface::get_bootloader_version(device_t id, uint32_t* major, uint32_t* minor, uint32_t* release)
{
    return locked("get_bootloader_version", OnValueError::Error,
                  [&] { return ::get_bootloader_version(id, major, minor, release); });
}

result_t DeviceInterface::get_debug_read(device_t id, debug_read_t* data)
{
    return locked("get_debug_read", OnValueError::Error, [&] { return ::get_debug_read(id, data); });
}

result_t DeviceInterface::command_update_firmware(const char* name, const uint8_t* data, uint32_t size)
{
    return locked("command_update_firmware", OnValueError::Error,
                  [&] { return ::command_update_firmware(name, data, size); });
}

result_t DeviceInterface::service_command_updf(device_t id)
{
    return locked("command_updf", OnValueError::Error, [&] { return ::service_command_updf(id); });
}

// key must point to at least 32 bytes; the rest of the record stays zero.
result_t DeviceInterface::set_serial_number(device_t id, uint32_t serial, const uint8_t* key)
{
    serial_number_t record;
    std::memset(&record, 0, sizeof record);
    record.SN = serial;
    for (int i = 0; i < 32; ++i)
        record.Key[i] = key[i];
    return locked("set_serial_number", OnValueError::Error, [&] { return ::set_serial_number(id, &record); });
}

result_t DeviceInterface::write_key(const char* name, const uint8_t* key)
{
    return locked("write_key", OnValueError::Error, [&] { return ::write_key(name, key); });
}

result_t DeviceInterface::goto_firmware(device_t id, uint8_t* ret)
{
    return locked("goto_firmware", OnValueError::Error, [&] { return ::goto_firmware(id, ret); });
}

result_t DeviceInterface::has_firmware(const char* name, uint8_t* ret)
{
    return locked("has_firmware", OnValueError::Error, [&] { return ::has_firmware(name, ret); });
}

// Example: name get_status with result 3 gives "Function get_status() failed, result = 3".
QString DeviceInterface::failureText(const char* name, result_t result)
{
    return QStringLiteral("Function %1() failed, result = %2").arg(QLatin1String(name)).arg(result);
}

// Handle -1 answers 0 with no call. A known mode is answered from modeState; otherwise a product
// description containing "BOOT" in any case gives 1, and anything else 2. A failed read answers 0
// and keeps nothing.
int DeviceInterface::getMode(device_t id)
{
    if (id == -1)
        return 0;
    uint64_t state = modeState.load();
    if (modeOf(state) != 0)
        return modeOf(state);

    // A record of this call's own: several threads ask at once.
    device_information_t info;
    std::memset(&info, 0, sizeof info);
    if (get_device_information(id, &info) != result_ok)
        return 0;
    // Bounded by the field size, since the library's text may not end with a NUL.
    const QByteArray description(info.ProductDescription,
                                 int(qstrnlen(info.ProductDescription, sizeof info.ProductDescription)));
    const int mode = description.toUpper().contains("BOOT") ? 1 : 2;
    modeAnswered(mode);

    // Keep the answer only if no open or close came in between (state still holds the
    // generation this read started in); another reader's answer for it is as good as ours.
    const uint64_t unread = state;
    uint64_t expected = unread;
    // A weak exchange can fail spuriously with expected still equal to unread, so that case
    // retries; any other value means the word changed since the read, and the answer is returned
    // without being kept.
    while (!modeState.compare_exchange_weak(expected, unread | uint64_t(mode))) {
        if (expected != unread)
            return mode;
    }
    // The record is stamped with the state it belongs to.
    std::lock_guard<std::mutex> lock(modeRecordMutex);
    modeRecord = info;
    modeRecordState = unread | uint64_t(mode);
    return mode;
}

// The record is handed out only if its stamp equals the current state; an open or close since then
// has moved the generation on and the record is refused.
bool DeviceInterface::modeInformation(device_information_t& information) const
{
    std::lock_guard<std::mutex> lock(modeRecordMutex);
    const uint64_t state = modeState.load();
    if (modeOf(state) == 0 || modeRecordState != state)
        return false;
    information = modeRecord;
    return true;
}
