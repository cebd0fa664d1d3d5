#ifndef AXISCOURIER_H
#define AXISCOURIER_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "trov.h"

class DeviceInterface;
class QTimer;

// Takes every command a window sends one axis to its controller, on a thread of its own, in the
// order given, so that a slow controller or a gateway held by another thread holds up neither
// the window nor the other axes.
//
// Stops come first: a Stop or Soft stop drops the commands still waiting (one line says which)
// and takes the place of every stop and jog release waiting, the strongest kind winning (a Stop
// is never weakened to a soft stop), and counts from the first press. It goes after the call
// under way: no call another thread begins after the press goes before it. A stop the
// controller answers "no device" while polling still has it is tried again at once and then
// every stopRetryMs; one that meets a lost controller (or is given while none is open) waits
// for polling to open it again and goes then, as a plain stop or soft stop, for as long as the
// courier lives; one the controller refuses is tried refusedStopRetries times more, then told
// in red. A later stop is always tried itself.
//
// A command that cannot start within startLimitMs is dropped and told; once started it runs to
// its end unless a stop cuts it. A settings transfer waits its turn as long as the controller
// takes, and is told waiting once. Replies tell done, cut short and not sent apart.
class AxisCourier : public QThread
{
    Q_OBJECT

public:
    // Release: the soft stop that ends a jog; it goes after what waits (the jog's start among
    // them) instead of dropping it, but is a stop otherwise. Motion: a command that sets the axis
    // moving; Command: any other; Transfer: a settings job (the operator's, or the program's own
    // read of a controller back), which has no start limit and whose every call waits for the
    // gateway as long as it takes; PowerOff: the exit's power off, which moves nothing when late:
    // no start limit, it goes once the call under way ends.
    enum class Kind { Stop, SoftStop, Release, Motion, Command, Transfer, PowerOff };
    enum class Outcome { Done, Cut, NotSent };
    using Command = std::function<result_t(DeviceInterface&, device_t)>;
    using Reply = std::function<void(result_t)>;
    using JobReply = std::function<void(result_t, Outcome)>;
    // Milliseconds on a steady clock; from any thread.
    using Clock = std::function<qint64()>;
    static constexpr int startLimitMs = 1000;
    // Commands waiting or answered but not yet replied, at most.
    static constexpr int queueLimit = 32;
    // How often the owner's thread looks at the waits.
    static constexpr int watchMs = 50;
    static constexpr int stopRetryMs = 100;
    static constexpr int refusedStopRetries = 3;
    // A Soft stop this soon after a motion command went (or while one waits) is a soft stop,
    // whatever a fresh status read makes of it: the controller may not show the motion yet.
    static constexpr int motionSettleMs = 500;

    // axis: how the log names the axis ("SN 10001"). The handle must outlive the courier.
    // clock: empty for the steady clock.
    AxisCourier(DeviceInterface* gateway, const std::atomic<device_t>* handle, const QString& axis, Clock clock = {});
    // Polling's count of the controller's reopenings (UpdateThread::reopenings), which must
    // outlive the courier: a controller opened again may have moved on meanwhile.
    void followReopenings(const std::atomic<uint64_t>* count);
    // The axis is shown under another name from now on.
    void setAxis(const QString& axis);
    // Ends the thread, dropping what still waits.
    ~AxisCourier() override;

    // From the owner's thread only; never waits for the controller. what: the command as the
    // log names it ("Move to"). reply, when given, gets the result on the owner's thread while
    // context lives (the courier when null); a command that was not sent gets result_error, a
    // stop given up for a lost controller result_nodevice.
    void send(Kind kind, const QString& what, Command command, QObject* context = nullptr, Reply reply = {});
    // The same, for a job whose reply needs to know whether it ran whole. waits, when given, runs
    // on the owner's thread once a Transfer has waited startLimitMs without starting. Returns
    // the job's ticket, for withdraw.
    quint64 sendJob(Kind kind, const QString& what, Command command, QObject* context, JobReply reply,
                    std::function<void()> waits = {});
    // From the owner's thread: the job of this ticket goes no further: dropped while it waits,
    // its next call barred while under way; its reply still comes, without a line.
    void withdraw(quint64 ticket);
    // From now on only stops go: the commands still waiting are dropped and told, the stops are
    // sent, then the thread ends; after ms, what still waits for the gateway is dropped and the
    // thread gets another ms. A stop waiting for a lost controller is given up. False when it has
    // not ended (it is inside a library call that does not return).
    bool finish(int ms);
    // Nothing waits and nothing is under way.
    bool idle() const;
    // A stop waits or goes now: a stop or an exit's soft stop given meanwhile goes with it.
    bool stopWaits() const;
    // A stop waits for polling to open the lost controller again.
    bool awaitsController() const;
    // The stop that waits for the controller ("Stop", "Soft stop", "Jog release"); empty if none.
    QString stopAwaitingController() const;
    // Tells and drops what has waited too long; the owner's timer runs it every watchMs.
    void watchWaits();

    // Seconds as the courier's lines write them: "1", "2.5".
    static QString secondsText(qint64 ms);
    // What a command on a courier's thread left to put right: `then` runs on that thread once the
    // stop that cut the command has gone (at once when none waits), before any later command, its
    // calls waiting startLimitMs at most. A newer stop that bars them has it run again after that
    // stop; a busy gateway, a failure or the close ends it, told as "<axis>: <notDone>: <why>".
    // Elsewhere it runs at once.
    static void afterStops(const QString& notDone, std::function<result_t()> then);

signals:
    // On the owner's thread. A stop the controller refused, its red line: the axis may still move.
    void stopFailed(const QString& line);
    // A stop that was told waiting has gone: its call left waitedMs after it was pressed.
    void stopWent(const QString& what, qint64 waitedMs);

protected:
    void run() override;

private:
    struct PutRight
    {
        QString notDone;
        std::function<result_t()> then;
    };
    struct Entry
    {
        Kind kind = Kind::Command;
        QString what;
        Command command;
        qint64 sentAt = 0;
        // The first press of the kind it goes as: what its sent line counts from.
        qint64 pressedAt = 0;
        // Its replies: those of the stops it took the place of too.
        std::vector<quint64> tickets;
        bool told = false;
        // A stronger stop took the place of a told one: its own wait is told anew.
        bool retell = false;
        // A stop after a loss: the controller gets the stop itself, never what a fresh read would
        // make of a soft stop (a power-off).
        bool plain = false;
        bool followsMotion = false;
        // The gateway's turns held for it (DeviceInterface::holdTurn) until its first try.
        int heldTurns = 0;
    };
    // What became of the entry the thread has taken.
    enum class State {
        Idle,           // none taken
        Waiting,        // no call of it has had the gateway yet
        Sending,        // a call of it has had the gateway
        AwaitingReopen, // a stop for a lost controller: polling is to open it again
        Retrying,       // a stop that failed: paused before its next try, or tried again
        GivenWay,       // a newer stop took its place: its replies go with that one
        Cut,            // a stop came first (cutBy): its calls are barred
        Late,           // it could not start within startLimitMs: barred
        Closing,        // the window closes: barred
        Withdrawn,      // its owner called it off: barred, told by no line
        PuttingRight,   // what afterStops asked for runs: barred by a newer stop or the close
    };
    // The entry the thread has taken, as the owner's thread sees it; guarded by mutex.
    struct UnderWay
    {
        State state = State::Idle;
        Kind kind = Kind::Command;
        QString what;
        qint64 sentAt = 0;
        qint64 pressedAt = 0;
        // When its last try had the gateway: the moment it left.
        qint64 leftAt = 0;
        // Its own reply's, for withdraw; 0 when none.
        quint64 ticket = 0;
        // Told waiting (a stop's "still waits", a transfer's waits).
        bool told = false;
        // A stronger stop took the place of a told one: its own wait is told anew.
        bool retell = false;
        // A stop after a loss goes as the stop itself (Entry::plain).
        bool plain = false;
        QString cutBy;
        // Replies of the releases merged into it.
        std::vector<quint64> tickets;
    };
    struct Delivery
    {
        result_t result = result_error;
        Outcome outcome = Outcome::NotSent;
    };
    struct Answer
    {
        quint64 ticket;
        result_t result;
        Outcome outcome;
    };

    static bool isStop(Kind kind) { return kind == Kind::Stop || kind == Kind::SoftStop || kind == Kind::Release; }
    // Waited startLimitMs by at.
    static bool overdue(qint64 sentAt, qint64 at) { return at - sentAt >= startLimitMs; }
    // The start limit: a command of this kind waiting since sentAt may not start at at.
    static bool tooLate(Kind kind, qint64 sentAt, qint64 at)
    {
        return !isStop(kind) && kind != Kind::Transfer && kind != Kind::PowerOff && overdue(sentAt, at);
    }
    // A stop or command whose calls have not been barred or given up.
    static bool going(State state) { return state == State::Waiting || state == State::Sending; }
    static int strength(Kind kind);
    // newer takes the place of older: the stronger kind with its first press, both's replies,
    // the first press of all for the waits.
    static void merge(Entry& newer, Entry&& older);
    void releaseTurns(Entry& entry);
    // From any thread but the courier's, not under mutex: the waits of a thread barred since
    // look at its bar.
    void wakeBarred();
    quint64 post(Entry entry, QObject* context, JobReply reply, std::function<void()> waits);
    // Under mutex; the commands dropped for it go into dropped.
    void placeStop(Entry entry, QStringList& dropped);
    void placeRelease(Entry entry, QStringList& dropped);
    bool motionPendingLocked(qint64 at) const;
    // Under mutex: the commands waiting and the one under way.
    int waitingLocked() const { return int(queue.size()) + (current.state == State::Idle ? 0 : 1); }
    // Under mutex, for the stop under way: a newer stop waits, and takes its place.
    bool givesWayLocked();
    void takeOverLocked(Entry& stop);
    // On the thread, as a try's first call is about to take the gateway: whether it may.
    bool claimStart();
    Delivery deliver(Entry& entry);
    Delivery deliverStop(Entry& entry);
    Delivery deliverCommand(Entry& entry);
    result_t attemptStop(const Entry& entry, device_t id);
    // Waits until polling has the controller open again; -1 once ending or taken over.
    device_t awaitReopen(uint64_t seen);
    // Waits ms unless ending or taken over; false then.
    bool pauseStop(int ms);
    uint64_t reopened() const;
    void runDeferred();
    // What was left to put right goes no more: told with why.
    void tellNotPutRight(const std::vector<PutRight>& left, const QString& why) const;
    // Under mutex: the replies of these tickets get result.
    void answerLocked(const std::vector<quint64>& tickets, result_t result, Outcome outcome);
    // Under mutex: runs on the owner's thread with the next replies.
    void tellOwnerLocked(std::function<void()> news);
    void wakeOwner();
    void postDelivery();
    void deliverReplies();
    void startWatch();
    qint64 now() const;
    QString axis() const;
    void log(const QString& text, int level) const;
    QString notSentText(const QString& what, const QString& why) const;
    QString busyText() const;
    QString stillWaitsText(const QString& what, qint64 waitedMs) const;
    QString sentText(const Entry& entry, qint64 leftAt) const;

    DeviceInterface* const gateway;
    const std::atomic<device_t>* const handle;
    const std::atomic<uint64_t>* reopenings = nullptr;
    mutable std::mutex nameMutex;
    QString axisName;
    const Clock clock;
    // The thread's call bar: set, its lock waits end and nothing more reaches the controller.
    // Set for good by dropping, or for the entry under way when it is barred.
    std::atomic<bool> callBar{false};
    std::atomic<bool> dropping{false};

    mutable std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex. A stop, when one waits, stands first.
    std::deque<Entry> queue;
    UnderWay current;
    std::vector<Answer> answered;
    // The signals the owner's thread emits for the courier's, at most one a stop.
    std::vector<std::function<void()>> owed;
    bool ending = false;
    bool ended = false;
    // When a motion command last went (0: none since the last stop).
    qint64 motionSentAt = 0;
    // The thread's alone: what waits for the stops that cut a command.
    std::vector<PutRight> deferred;

    // The owner's thread alone.
    struct Pending
    {
        QPointer<QObject> context;
        JobReply reply;
        std::function<void()> waits;
    };
    std::map<quint64, Pending> pending;
    quint64 nextTicket = 1;
    QTimer* watch = nullptr;
};

#endif // AXISCOURIER_H
