#include "device/AxisCourier.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "device/ControllerPollingPause.h"
#include "device/DeviceInterface.h"
#include "log/MessageLog.h"

namespace {

// How often a stop waiting for a lost controller looks at the handle polling reopens.
constexpr auto reopenLookMs = std::chrono::milliseconds(10);

qint64 steadyMs()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The courier whose thread this is, for afterStops.
thread_local AxisCourier* deferringCourier = nullptr;

} // namespace

AxisCourier::AxisCourier(DeviceInterface* gatewayIn, const std::atomic<device_t>* handleIn, const QString& axisIn,
                         Clock clockIn)
    : gateway(gatewayIn), handle(handleIn), axisName(axisIn), clock(clockIn ? std::move(clockIn) : Clock(steadyMs))
{
    watch = new QTimer(this);
    watch->setInterval(watchMs);
    connect(watch, &QTimer::timeout, this, &AxisCourier::watchWaits);
}

AxisCourier::~AxisCourier()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropping.store(true);
        callBar.store(true);
        ending = true;
        wake.notify_all();
    }
    wakeBarred();
    wait();
    // The thread's last touch of this object was under the mutex: taking it once more shows the
    // join to ThreadSanitizer, which does not see QThread::wait.
    std::lock_guard<std::mutex> joined(mutex);
}

QString AxisCourier::secondsText(qint64 ms)
{
    // Tenths, a whole number without them: every line writes seconds one way.
    const qint64 tenths = (std::max<qint64>(0, ms) + 50) / 100;
    return tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(double(tenths) / 10.0, 'f', 1);
}

void AxisCourier::followReopenings(const std::atomic<uint64_t>* count)
{
    std::lock_guard<std::mutex> lock(mutex);
    reopenings = count;
}

void AxisCourier::setAxis(const QString& axis)
{
    std::lock_guard<std::mutex> lock(nameMutex);
    axisName = axis;
}

QString AxisCourier::axis() const
{
    std::lock_guard<std::mutex> lock(nameMutex);
    return axisName;
}

qint64 AxisCourier::now() const
{
    return clock();
}

uint64_t AxisCourier::reopened() const
{
    return reopenings ? reopenings->load() : 0;
}

void AxisCourier::log(const QString& text, int level) const
{
    MessageLog::insertProgramLine(text, level);
}

QString AxisCourier::notSentText(const QString& what, const QString& why) const
{
    return tr("%1: %2 was not sent: %3").arg(axis(), what, why);
}

QString AxisCourier::busyText() const
{
    return tr("the controller was busy for %1 s.").arg(secondsText(startLimitMs));
}

QString AxisCourier::stillWaitsText(const QString& what, qint64 waitedMs) const
{
    if (gateway->heldByMarkedThread())
        return tr("%1: %2 still waits: a script's call holds the controller.").arg(axis(), what);
    return tr("%1: %2 still waits: the controller has not answered for %3 s.").arg(axis(), what, secondsText(waitedMs));
}

QString AxisCourier::sentText(const Entry& entry, qint64 leftAt) const
{
    const QString after = secondsText(leftAt - entry.pressedAt);
    if (entry.kind == Kind::Release)
        return tr("%1: %2 sent, %3 s after the jog was let go.").arg(axis(), entry.what, after);
    // A soft stop finds the axis standing and powers it off instead: the line says what went.
    const char* const went = DeviceInterface::lastCommandTakenHere();
    if (entry.kind == Kind::SoftStop && went && std::strcmp(went, "command_power_off") == 0)
        return tr("%1: %2 on a standing axis: power off sent, %3 s after it was pressed.").arg(axis(), entry.what, after);
    return tr("%1: %2 sent, %3 s after it was pressed.").arg(axis(), entry.what, after);
}

bool AxisCourier::idle() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return queue.empty() && current.state == State::Idle;
}

bool AxisCourier::stopWaits() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return (!queue.empty() && isStop(queue.front().kind)) || (isStop(current.kind) && current.state != State::Idle);
}

bool AxisCourier::awaitsController() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current.state == State::AwaitingReopen;
}

QString AxisCourier::stopAwaitingController() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current.state == State::AwaitingReopen ? current.what : QString();
}

int AxisCourier::strength(Kind kind)
{
    switch (kind) {
    case Kind::Stop: return 3;
    case Kind::SoftStop: return 2;
    case Kind::Release: return 1;
    case Kind::Motion:
    case Kind::Command:
    case Kind::Transfer:
    case Kind::PowerOff: break;
    }
    return 0;
}

void AxisCourier::merge(Entry& newer, Entry&& older)
{
    newer.retell = newer.retell || (older.told && strength(newer.kind) > strength(older.kind));
    if (strength(older.kind) > strength(newer.kind)) {
        newer.kind = older.kind;
        newer.what = std::move(older.what);
        newer.command = std::move(older.command);
        newer.pressedAt = older.pressedAt;
    } else if (strength(older.kind) == strength(newer.kind)) {
        newer.pressedAt = std::min(newer.pressedAt, older.pressedAt);
    }
    older.tickets.insert(older.tickets.end(), newer.tickets.begin(), newer.tickets.end());
    newer.tickets = std::move(older.tickets);
    // What waited since the first press is told so.
    newer.sentAt = std::min(newer.sentAt, older.sentAt);
    newer.heldTurns += older.heldTurns;
    newer.told = newer.told || older.told;
    newer.plain = newer.plain || older.plain;
    newer.followsMotion = newer.followsMotion || older.followsMotion;
}

void AxisCourier::answerLocked(const std::vector<quint64>& tickets, result_t result, Outcome outcome)
{
    for (quint64 ticket : tickets)
        answered.push_back(Answer{ticket, result, outcome});
    if (!tickets.empty())
        wakeOwner();
}

void AxisCourier::tellOwnerLocked(std::function<void()> news)
{
    owed.push_back(std::move(news));
    wakeOwner();
}

// The one place the courier's thread posts to the owner's: Qt's posted-event queue is handed
// over under Qt's own lock, which the thread sanitizer does not see. Two calls deep, neither
// inlined nor a tail call, so that its stacks show wakeOwner over Qt's (tests/tsan.supp).
Q_NEVER_INLINE void AxisCourier::wakeOwner()
{
    postDelivery();
}

Q_NEVER_INLINE __attribute__((optimize("no-optimize-sibling-calls"))) void AxisCourier::postDelivery()
{
    QMetaObject::invokeMethod(this, &AxisCourier::deliverReplies, Qt::QueuedConnection);
}

void AxisCourier::send(Kind kind, const QString& what, Command command, QObject* context, Reply reply)
{
    JobReply job;
    if (reply)
        job = [reply = std::move(reply)](result_t result, Outcome) { reply(result); };
    sendJob(kind, what, std::move(command), context, std::move(job));
}

quint64 AxisCourier::sendJob(Kind kind, const QString& what, Command command, QObject* context, JobReply reply,
                             std::function<void()> waits)
{
    Entry entry;
    entry.kind = kind;
    entry.what = what;
    entry.command = std::move(command);
    entry.sentAt = now();
    entry.pressedAt = entry.sentAt;
    return post(std::move(entry), context, std::move(reply), std::move(waits));
}

void AxisCourier::withdraw(quint64 ticket)
{
    const auto owns = [ticket](const std::vector<quint64>& tickets) {
        return std::find(tickets.begin(), tickets.end(), ticket) != tickets.end();
    };
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (!isStop(it->kind) && owns(it->tickets)) {
                answerLocked(it->tickets, result_error, Outcome::NotSent);
                queue.erase(it);
                return;
            }
        }
        if (ticket == 0 || current.ticket != ticket || !going(current.state))
            return;
        current.state = State::Withdrawn;
        callBar.store(true);
    }
    wakeBarred();
}

bool AxisCourier::motionPendingLocked(qint64 at) const
{
    if (current.state != State::Idle && current.kind == Kind::Motion)
        return true;
    for (const Entry& entry : queue) {
        if (entry.kind == Kind::Motion)
            return true;
    }
    return motionSentAt != 0 && at - motionSentAt < motionSettleMs;
}

void AxisCourier::placeStop(Entry entry, QStringList& dropped)
{
    entry.followsMotion = motionPendingLocked(entry.sentAt);
    // The commands still waiting would follow the stop: they go no more. The stops and releases
    // waiting become this one. Rebuilt whole: nothing points into the queue across the change.
    std::deque<Entry> waiting;
    waiting.swap(queue);
    for (Entry& e : waiting) {
        if (isStop(e.kind)) {
            merge(entry, std::move(e));
        } else {
            dropped << e.what;
            answerLocked(e.tickets, result_error, Outcome::NotSent);
        }
    }
    const QString what = entry.what;
    queue.push_back(std::move(entry));
    Entry& stop = queue.front();
    if (current.state == State::PuttingRight) {
        // The stop goes first; what was put right is asked for again after it.
        callBar.store(true);
    } else if (!isStop(current.kind)) {
        // A command under way ends at its next call.
        if (going(current.state)) {
            current.state = State::Cut;
            current.cutBy = what;
            callBar.store(true);
        }
    } else if (current.state == State::AwaitingReopen || current.state == State::Retrying) {
        // A stop that failed, or waits for the controller, gives way: the new one is tried itself,
        // as strong as the stronger of the two.
        takeOverLocked(stop);
    } else if (strength(stop.kind) > strength(current.kind) && going(current.state)) {
        // A soft stop under way gives way to the Stop.
        current.state = State::GivenWay;
        current.cutBy = what;
        callBar.store(true);
    }
}

void AxisCourier::placeRelease(Entry entry, QStringList& dropped)
{
    // At most one release waits: the newest, behind every command.
    bool commandsWait = false;
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->kind == Kind::Release) {
            Entry older = std::move(*it);
            it = queue.erase(it);
            merge(entry, std::move(older));
            continue;
        }
        commandsWait = commandsWait || !isStop(it->kind);
        ++it;
    }
    if (!commandsWait && !queue.empty()) {
        // A stop waiting with nothing behind it ends the jog too.
        Entry& stop = queue.front();
        stop.tickets.insert(stop.tickets.end(), entry.tickets.begin(), entry.tickets.end());
        return;
    }
    if (!commandsWait && isStop(current.kind)
        && (current.state == State::AwaitingReopen || current.state == State::Retrying)) {
        current.tickets.insert(current.tickets.end(), entry.tickets.begin(), entry.tickets.end());
        return;
    }
    if (waitingLocked() >= queueLimit && !queue.empty() && !isStop(queue.back().kind)) {
        // Room for the release: the newest command waiting goes instead.
        dropped << queue.back().what;
        answerLocked(queue.back().tickets, result_error, Outcome::NotSent);
        queue.pop_back();
    }
    queue.push_back(std::move(entry));
}

quint64 AxisCourier::post(Entry entry, QObject* context, JobReply reply, std::function<void()> waits)
{
    quint64 ticket = 0;
    if (reply) {
        ticket = nextTicket++;
        entry.tickets.push_back(ticket);
        pending[ticket] = Pending{context ? context : this, std::move(reply), std::move(waits)};
    }
    const Kind kind = entry.kind;
    const QString what = entry.what;
    QStringList dropped;
    QString refused;
    // A Stop or Soft stop is the next call the gateway gives the controller, wherever the thread
    // is now; held before it is placed, so that nothing begins in between.
    if ((kind == Kind::Stop || kind == Kind::SoftStop) && handle->load() != -1) {
        gateway->holdTurn(&callBar);
        entry.heldTurns = 1;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (ended || (ending && !isStop(kind))) {
            refused = notSentText(what, tr("the window is closing."));
        } else if (kind == Kind::Release) {
            placeRelease(std::move(entry), dropped);
        } else if (isStop(kind)) {
            placeStop(std::move(entry), dropped);
        } else if (waitingLocked() >= queueLimit) {
            refused = notSentText(what, tr("too many commands wait for the controller."));
        } else {
            queue.push_back(std::move(entry));
        }
        if (!refused.isEmpty())
            answerLocked(entry.tickets, result_error, Outcome::NotSent);
        wake.notify_all();
    }
    if (!refused.isEmpty()) {
        releaseTurns(entry);
        log(refused, 1);
        return ticket;
    }
    if (isStop(kind))
        wakeBarred();
    if (!dropped.isEmpty())
        log(tr("%1: %2 not sent: %3 came first.").arg(axis(), dropped.join(QStringLiteral(", ")), what), 2);
    if (!isRunning())
        start();
    startWatch();
    return ticket;
}

void AxisCourier::releaseTurns(Entry& entry)
{
    for (; entry.heldTurns > 0; --entry.heldTurns)
        gateway->releaseTurn(&callBar);
}

void AxisCourier::wakeBarred()
{
    gateway->wakeWaiting();
    ControllerPollingPause::wakeWaiting();
}

void AxisCourier::startWatch()
{
    if (!watch->isActive())
        watch->start();
}

void AxisCourier::watchWaits()
{
    const qint64 at = now();
    QStringList lines;
    QStringList late;
    std::vector<quint64> waiting;
    bool barred = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A stop overdue is told; a transfer is told once and waits on; any other command is
        // dropped, so that it never reaches the controller late.
        const auto overdueHere = [&](Kind kind, const QString& what, qint64 sentAt, bool& told,
                                     const std::vector<quint64>& tickets) {
            if (told || !overdue(sentAt, at))
                return false;
            if (tooLate(kind, sentAt, at))
                return true;
            if (isStop(kind))
                lines << stillWaitsText(what, at - sentAt);
            else
                waiting.insert(waiting.end(), tickets.begin(), tickets.end());
            told = true;
            return false;
        };
        for (auto it = queue.begin(); it != queue.end();) {
            if (!overdueHere(it->kind, it->what, it->sentAt, it->told, it->tickets)) {
                ++it;
                continue;
            }
            late << it->what;
            answerLocked(it->tickets, result_error, Outcome::NotSent);
            it = queue.erase(it);
        }
        // Only what has not started: a call under way keeps the gateway's own limits. The thread
        // tells the one barred here.
        if (current.state == State::Waiting
            && overdueHere(current.kind, current.what, current.sentAt, current.told, {current.ticket})) {
            current.state = State::Late;
            callBar.store(true);
            barred = true;
        }
        if (queue.empty() && current.state == State::Idle && answered.empty())
            watch->stop();
    }
    if (barred)
        wakeBarred();
    for (const QString& what : late)
        log(notSentText(what, busyText()), 1);
    for (const QString& line : lines)
        log(line, 2);
    for (quint64 ticket : waiting) {
        const auto it = pending.find(ticket);
        if (it != pending.end() && it->second.context && it->second.waits)
            it->second.waits();
    }
}

void AxisCourier::deliverReplies()
{
    std::vector<Answer> taken;
    std::vector<std::function<void()>> news;
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(answered);
        news.swap(owed);
    }
    for (const auto& told : news)
        told();
    for (const Answer& answer : taken) {
        const auto it = pending.find(answer.ticket);
        if (it == pending.end())
            continue;
        const Pending replying = std::move(it->second);
        pending.erase(it);
        if (replying.context)
            replying.reply(answer.result, answer.outcome);
    }
}

bool AxisCourier::finish(int ms)
{
    QStringList dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
        // Only stops go now: a command still waiting would go out as the window disappears.
        for (auto it = queue.begin(); it != queue.end();) {
            if (isStop(it->kind)) {
                ++it;
                continue;
            }
            dropped << it->what;
            answerLocked(it->tickets, result_error, Outcome::NotSent);
            it = queue.erase(it);
        }
        if (!isStop(current.kind) && going(current.state))
            current.state = State::Closing;
        // What a cut command left to put right goes no more either.
        if (current.state == State::Closing || current.state == State::PuttingRight)
            callBar.store(true);
        wake.notify_all();
    }
    wakeBarred();
    for (const QString& what : dropped)
        log(notSentText(what, tr("the window closed.")), 1);
    if (wait(ms))
        return true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropping.store(true);
        callBar.store(true);
        wake.notify_all();
    }
    wakeBarred();
    return wait(ms);
}

void AxisCourier::afterStops(const QString& notDone, std::function<result_t()> then)
{
    if (deferringCourier)
        deferringCourier->deferred.push_back(PutRight{notDone, std::move(then)});
    else
        then();
}

void AxisCourier::tellNotPutRight(const std::vector<PutRight>& left, const QString& why) const
{
    for (const PutRight& item : left)
        log(tr("%1: %2: %3").arg(axis(), item.notDone, why), 1);
}

void AxisCourier::runDeferred()
{
    std::vector<PutRight> now;
    now.swap(deferred);
    for (PutRight& item : now) {
        result_t result = result_error;
        bool lockRefused = false;
        {
            // Its calls wait their turn a while at most: a stop posted meanwhile must not wait long,
            // nor may a later command go before it.
            const DeviceInterface::LockWait bounded{QDeadlineTimer(startLimitMs)};
            result = item.then();
            lockRefused = bounded.refused();
        }
        if (result == result_ok)
            continue;
        bool stopWaits = false;
        bool closing = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopWaits = !queue.empty() && isStop(queue.front().kind);
            closing = ending || dropping.load();
        }
        QString why;
        if (closing)
            why = tr("the window closed.");
        else if (stopWaits)
            deferred.push_back(std::move(item)); // again, once that stop has gone
        else if (lockRefused || DeviceInterface::callsRefusedHere())
            why = busyText();
        else if (result == result_nodevice)
            why = tr("the controller is lost.");
        else
            why = tr("the controller answered with result %1.").arg(result);
        if (!why.isEmpty())
            tellNotPutRight({item}, why);
    }
    std::lock_guard<std::mutex> lock(mutex);
    current = UnderWay{};
}

void AxisCourier::run()
{
    DeviceInterface::setThreadCallBar(&callBar);
    // A stop waiting behind a slow status read goes the moment it ends, not after polling's next.
    DeviceInterface::setThreadGoesFirst(true);
    deferringCourier = this;
    DeviceInterface::LockWait patient{QDeadlineTimer(QDeadlineTimer::Forever)};
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return !queue.empty() || ending; });
            if (queue.empty())
                break;
            entry = std::move(queue.front());
            queue.pop_front();
            current = UnderWay{};
            current.state = State::Waiting;
            current.kind = entry.kind;
            current.what = entry.what;
            current.sentAt = entry.sentAt;
            current.pressedAt = entry.pressedAt;
            current.ticket = isStop(entry.kind) || entry.tickets.empty() ? 0 : entry.tickets.front();
            current.told = entry.told;
            current.plain = entry.plain;
            callBar.store(dropping.load());
        }
        // A transfer lets polling in between its records; a command's start limit holds whatever
        // it waits in.
        ControllerPollingPause::setGivesTurns(entry.kind == Kind::Transfer);
        const Delivery delivery = deliver(entry);
        releaseTurns(entry);
        bool putRight = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::vector<quint64> tickets = std::move(entry.tickets);
            tickets.insert(tickets.end(), current.tickets.begin(), current.tickets.end());
            if (current.state == State::GivenWay && !queue.empty() && isStop(queue.front().kind)) {
                // The stop that took over answers for this one too.
                std::vector<quint64>& next = queue.front().tickets;
                next.insert(next.begin(), tickets.begin(), tickets.end());
            } else {
                answerLocked(tickets, delivery.result, delivery.outcome);
            }
            if (entry.kind == Kind::Motion && delivery.outcome != Outcome::NotSent)
                motionSentAt = std::max<qint64>(1, now());
            else if (isStop(entry.kind) && delivery.result == result_ok)
                motionSentAt = 0;
            current = UnderWay{};
            // Put right once the stops waiting have gone; at the close, not at all.
            putRight = !deferred.empty() && !ending && (queue.empty() || !isStop(queue.front().kind));
            if (putRight) {
                current.state = State::PuttingRight;
                callBar.store(dropping.load());
            }
        }
        if (putRight)
            runDeferred();
    }
    tellNotPutRight(deferred, tr("the window closed."));
    deferred.clear();
    deferringCourier = nullptr;
    ControllerPollingPause::setGivesTurns(false);
    DeviceInterface::setThreadGoesFirst(false);
    DeviceInterface::setThreadCallBar(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
}

bool AxisCourier::claimStart()
{
    std::lock_guard<std::mutex> lock(mutex);
    const qint64 at = now();
    switch (current.state) {
    case State::Waiting:
        // The start limit is met here or by the watcher, whichever comes first: never both.
        if (tooLate(current.kind, current.sentAt, at)) {
            current.state = State::Late;
            callBar.store(true);
            return false;
        }
        current.state = State::Sending;
        current.leftAt = at;
        return true;
    case State::Retrying:
        current.leftAt = at;
        return true;
    case State::Sending:
        // A stop left with its last call: a Soft stop's command, after its status read.
        if (isStop(current.kind))
            current.leftAt = at;
        return true;
    case State::PuttingRight:
        return true;
    case State::Idle:
    case State::AwaitingReopen:
    case State::GivenWay:
    case State::Cut:
    case State::Late:
    case State::Closing:
    case State::Withdrawn:
        break;
    }
    return false;
}

AxisCourier::Delivery AxisCourier::deliver(Entry& entry)
{
    return isStop(entry.kind) ? deliverStop(entry) : deliverCommand(entry);
}

AxisCourier::Delivery AxisCourier::deliverCommand(Entry& entry)
{
    const device_t id = handle->load();
    if (id == -1) {
        log(notSentText(entry.what, tr("no controller is open.")), 1);
        return {};
    }
    const DeviceInterface::CallCounts before = DeviceInterface::callCountsHere();
    result_t result = result_error;
    {
        // The first call waits until it starts or is barred; each later one of a command keeps
        // the gateway's own limit, of a transfer waits its turn.
        const bool transfer = entry.kind == Kind::Transfer;
        DeviceInterface::LockWait start{QDeadlineTimer(QDeadlineTimer::Forever),
                                        transfer ? DeviceInterface::LockWait::Until::EveryCall
                                                 : DeviceInterface::LockWait::Until::FirstCall,
                                        [this] { return claimStart(); }};
        result = entry.command(*gateway, id);
    }
    const DeviceInterface::CallCounts after = DeviceInterface::callCountsHere();
    const bool began = after.made != before.made;
    const bool refused = after.refused != before.refused;
    State state = State::Idle;
    QString stop;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = current.state;
        stop = current.cutBy;
    }
    if (!refused)
        return {result, Outcome::Done};
    const Outcome outcome = began ? Outcome::Cut : Outcome::NotSent;
    if (state == State::Withdrawn && !dropping.load())
        return {result, outcome};
    const bool byStop = state == State::Cut && !dropping.load();
    QString why = busyText();
    if (dropping.load() || state == State::Closing)
        why = tr("the window closed.");
    else if (byStop)
        why = tr("%1 came first.").arg(stop);
    if (began)
        log(tr("%1: %2 was cut short: %3").arg(axis(), entry.what, why), byStop ? 2 : 1);
    else if (byStop)
        log(tr("%1: %2 not sent: %3").arg(axis(), entry.what, why), 2);
    else
        log(notSentText(entry.what, why), 1);
    return {result, outcome};
}

result_t AxisCourier::attemptStop(const Entry& entry, device_t id)
{
    if (entry.plain || (entry.kind == Kind::SoftStop && entry.followsMotion))
        return entry.kind == Kind::Stop ? gateway->command_stop(id) : gateway->command_sstp(id);
    return entry.command(*gateway, id);
}

bool AxisCourier::pauseStop(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ending || givesWayLocked(); });
}

device_t AxisCourier::awaitReopen(uint64_t seen)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!givesWayLocked())
        current.state = State::AwaitingReopen;
    for (;;) {
        if (givesWayLocked())
            return -1;
        if (ending) {
            current.state = State::Retrying;
            return -1;
        }
        const device_t id = handle->load();
        // Opened again, whatever number it has now; with no count to follow, any handle is.
        if (id != -1 && (!reopenings || reopenings->load() != seen)) {
            // Told, and as a stop that failed once: a newer stop takes its place.
            current.state = State::Retrying;
            current.plain = true;
            return id;
        }
        wake.wait_for(lock, reopenLookMs);
    }
}

bool AxisCourier::givesWayLocked()
{
    if (current.state != State::GivenWay && !queue.empty() && isStop(queue.front().kind))
        takeOverLocked(queue.front());
    return current.state == State::GivenWay;
}

void AxisCourier::takeOverLocked(Entry& stop)
{
    stop.retell = stop.retell || (current.told && strength(stop.kind) > strength(current.kind));
    if (strength(current.kind) > strength(stop.kind)) {
        stop.kind = current.kind;
        stop.what = current.what;
        stop.pressedAt = current.pressedAt;
    } else if (strength(current.kind) == strength(stop.kind)) {
        stop.pressedAt = std::min(stop.pressedAt, current.pressedAt);
    }
    stop.plain = stop.plain || current.plain || current.state == State::AwaitingReopen;
    stop.told = stop.told || current.told;
    stop.sentAt = std::min(stop.sentAt, current.sentAt);
    current.state = State::GivenWay;
}

AxisCourier::Delivery AxisCourier::deliverStop(Entry& entry)
{
    // A failure here is told in the courier's words: a stop that waits is no red failure.
    const DeviceInterface::QuietFailures quiet;
    const auto ended = [this, &entry](result_t result) -> Delivery {
        bool closing = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = ending && current.state != State::GivenWay;
        }
        // Taken over by a newer stop, which answers for it; or the window closed.
        if (closing)
            log(notSentText(entry.what, result == result_nodevice
                                            ? tr("the window closed before the controller came back.")
                                            : tr("the window closed before the controller took it.")),
                1);
        return {result, Outcome::NotSent};
    };
    int refusals = 0;
    int noDevice = 0;
    for (;;) {
        const uint64_t seen = reopened();
        device_t id = handle->load();
        if (id == -1) {
            bool told = false;
            bool closing = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                told = current.told;
                closing = ending;
                current.told = true;
            }
            entry.told = true;
            if ((!told || std::exchange(entry.retell, false)) && !closing)
                log(tr("%1: %2 waits for the controller to come back.").arg(axis(), entry.what), 2);
            // Polling is to open it again meanwhile.
            releaseTurns(entry);
            id = awaitReopen(seen);
            if (id == -1)
                return ended(result_nodevice);
            entry.plain = true;
            continue;
        }
        result_t result = result_error;
        {
            // Each try leaves when its first call has the gateway, unless a newer stop took its place.
            const DeviceInterface::LockWait leaving{QDeadlineTimer(QDeadlineTimer::Forever),
                                                    DeviceInterface::LockWait::Until::EveryCall,
                                                    [this] { return claimStart(); }};
            result = attemptStop(entry, id);
        }
        // Tried: polling may find the controller lost or busy before another try.
        releaseTurns(entry);
        if (result == result_ok) {
            qint64 leftAt = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                entry.told = entry.told || current.told;
                leftAt = current.leftAt;
            }
            if (entry.told) {
                log(sentText(entry, leftAt), 2);
                const QString what = entry.what;
                const qint64 waited = leftAt - entry.pressedAt;
                std::lock_guard<std::mutex> lock(mutex);
                tellOwnerLocked([this, what, waited] { emit stopWent(what, waited); });
            }
            return {result, Outcome::Done};
        }
        if (dropping.load()) {
            log(notSentText(entry.what, tr("the window closed while the controller was busy.")), 1);
            return {result, Outcome::NotSent};
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A stop pressed since is tried itself.
            if (current.state != State::GivenWay)
                current.state = State::Retrying;
            if (givesWayLocked())
                return {result, Outcome::NotSent};
        }
        if (reopened() != seen || handle->load() != id) {
            // Polling let the controller go under it, or has opened it again: one back may still be
            // moving, and gets the stop itself.
            entry.plain = true;
            continue;
        }
        if (result == result_nodevice) {
            // Polling still has the controller: again at once, then every stopRetryMs until it
            // goes or polling finds it lost.
            if (noDevice++ > 0 && !pauseStop(stopRetryMs))
                return ended(result);
            continue;
        }
        if (++refusals <= refusedStopRetries) {
            if (!pauseStop(stopRetryMs))
                return ended(result);
            continue;
        }
        const QString line = tr("%1: %2 failed (result %3): the axis may still be moving. Press STOP again.")
                                 .arg(axis(), entry.kind == Kind::Stop ? tr("STOP") : entry.what)
                                 .arg(result);
        log(line, 1);
        std::lock_guard<std::mutex> lock(mutex);
        tellOwnerLocked([this, line] { emit stopFailed(line); });
        return {result, Outcome::Done};
    }
}
