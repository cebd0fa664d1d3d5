#include <QRegularExpression>
#include <QScopeGuard>
#include <QVector>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "device/AxisCourier.h"
#include "device/ControllerPollingPause.h"
#include "device/MotionRules.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "settings_model/ReconnectRead.h"
#include "support/GatewayWaits.h"
#include "support/SimulatedAxis.h"
#include "support/TestTime.h"
#include "tests/settings_model/SettingsTestSupport.h"

static const char* const axis = "sim:axis1";

// The commands and records the controller took, in order: "stop", "sstp", "set_edges_settings", ...
static QStringList taken()
{
    QStringList out;
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call{};
        const QString function = trovsim_journal_entry(i, &call) == 0 && call.result == result_ok ? call.function : "";
        if (function.startsWith("command_") || function.startsWith("set_"))
            out << function.mid(function.startsWith("command_") ? 8 : 0);
    }
    return out;
}

// A command reached the controller, taken or not.
static bool attempted()
{
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call{};
        if (trovsim_journal_entry(i, &call) == 0 && QByteArray(call.function).startsWith("command_"))
            return true;
    }
    return false;
}

// Every call the controller answered, in the order they ended: "get_status", "command_stop", ...
static QStringList calls()
{
    QStringList out;
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call{};
        if (trovsim_journal_entry(i, &call) == 0)
            out << QString::fromLatin1(call.function);
    }
    return out;
}

// What a cut Zero puts right once the stops have gone, as its undo does: the borders read and
// written back, asked for again when a newer stop bars it.
static void putBordersBackAfterStops(DeviceInterface& device, device_t id)
{
    if (DeviceInterface::callsRefusedHere())
        AxisCourier::afterStops(QStringLiteral("Zero's borders were not put back"), [&device, id] {
            edges_settings_t edges{};
            const result_t read = device.get_edges_settings(id, &edges);
            return read == result_ok ? device.set_edges_settings(id, &edges) : read;
        });
}

// A fresh controller whose status read another thread holds in the simulator, as polling's
// does; after it that thread makes the calls of then.
struct HeldStatusRead
{
    MessageLog log;
    std::unique_ptr<DeviceInterface> gateway;
    std::atomic<device_t> handle{-1};
    std::thread poller;
    bool held = false;

    bool start(const std::function<void()>& then = {})
    {
        messageLog = &log;
        handle = openOnFreshSimulator(gateway, axis);
        if (handle == -1 || trovsim_hold_call(axis, "get_status") != 0)
            return false;
        held = true;
        poller = std::thread([this, then] {
            status_t state{};
            gateway->get_status(handle.load(), &state);
            if (then)
                then();
        });
        if (trovsim_wait_held(axis, "get_status", scaledMs(5000)) != 0)
            return false;
        trovsim_journal_clear();
        return true;
    }
    // Ends the read and waits for that thread; false when the simulator held no read to end.
    bool release()
    {
        const bool released = !held || trovsim_release_call(axis, "get_status") == 0;
        held = false;
        if (poller.joinable())
            poller.join();
        return released;
    }
    ~HeldStatusRead() // a failed row too
    {
        messageLog = nullptr;
        trovsim_clear_faults();
        if (poller.joinable())
            poller.join();
    }
};

// One axis' courier against a gateway that another thread holds in a slow status read, as
// polling does: what goes out, when, in what order, and what the log and the replies are told.
class TestAxisCourier : public QObject
{
    Q_OBJECT

private slots:
    // Each step of "sent", while the read is held: STOP, Soft (the windows' soft stop: a
    // power-off for an axis standing still), key (a jog's release), move and jog (motion
    // commands), zero (a command); +ms moves the courier's clock on and looks at the waits, ~ms
    // only moves it; read: the settings read of a controller back, whose reply tells whether
    // the records read were taken into the model of this thread; undo: a Zero that, cut, puts
    // the borders back after the stops; lose unplugs the controller, release ends the read and
    // waits until the courier has tried its command, idle waits until it has done all, close
    // and reopen are polling's (reuse: the library hands the old handle number back);
    // force:<call>:<result>:<times> makes the controller answer so; hold:<call> holds the
    // controller's next such call (release then waits until it is held), free:<call> lets it
    // go; closing starts the window's close, which release lets end; N*step is the step N
    // times. "finish": the courier ends before the read does.
    void commandsWaitForTheGateway_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("finish");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("replies");
        const QString red = QStringLiteral("SN 1: STOP failed (result -1): the axis may still be moving. Press STOP again.");
        QTest::newRow("the newest of those waiting goes")
            << "STOP Soft STOP" << false << QStringList{"stop", "stop"} << QStringList{} << QStringList{"STOP 0", "Soft 0", "STOP 0"};
        QTest::newRow("held past the end") << "STOP" << true << QStringList{}
                                           << QStringList{"SN 1: Stop was not sent: the window closed while the controller was busy."}
                                           << QStringList{"STOP -1"};
        QTest::newRow("Soft stop, STOP, Soft stop: the Stop goes")
            << "hold:command_zero zero release Soft STOP Soft free:command_zero" << false << QStringList{"zero", "stop"}
            << QStringList{} << QStringList{"zero 0", "Soft 0", "STOP 0", "Soft 0"};
        QTest::newRow("commands go in the order given")
            << "move zero move" << false << QStringList{"move", "zero", "move"} << QStringList{}
            << QStringList{"move 0", "zero 0", "move 0"};
        QTest::newRow("a stop drops the commands waiting; after a move it soft-stops")
            << "move zero Soft" << false << QStringList{"sstp"}
            << QStringList{"SN 1: Zero not sent: Soft stop came first.", "SN 1: Move to not sent: Soft stop came first."}
            << QStringList{"zero -1", "move -1", "Soft 0"};
        QTest::newRow("a soft stop of an axis standing powers it off")
            << "zero Soft" << false << QStringList{"power_off"} << QStringList{"SN 1: Zero not sent: Soft stop came first."}
            << QStringList{"zero -1", "Soft 0"};
        QTest::newRow("a move held, then Soft stop, two moves and STOP")
            << "move Soft move move STOP" << false << QStringList{"stop"}
            << QStringList{"SN 1: Move to not sent: Soft stop came first.", "SN 1: Move to, Move to not sent: Stop came first."}
            << QStringList{"move -1", "move -1", "move -1", "Soft 0", "STOP 0"};
        QTest::newRow("commands behind a stop go after it")
            << "STOP move" << false << QStringList{"stop", "move"} << QStringList{} << QStringList{"STOP 0", "move 0"};
        QTest::newRow("a command waiting 1 s is dropped, never sent late")
            << "move zero off +1000" << false << QStringList{"power_off"}
            << QStringList{"SN 1: Move to was not sent: the controller was busy for 1 s.",
                           "SN 1: Zero was not sent: the controller was busy for 1 s."}
            << QStringList{"zero -1", "move -1", "off 0"};
        QTest::newRow("a command whose second passes before the watcher looks is not sent")
            << "move ~1000 release" << false << QStringList{}
            << QStringList{"SN 1: Move to was not sent: the controller was busy for 1 s."} << QStringList{"move -1"};
        QTest::newRow("a stop waiting 1 s is told, and when it goes")
            << "STOP +1000" << false << QStringList{"stop"}
            << QStringList{"SN 1: Stop still waits: the controller has not answered for 1 s.",
                           "SN 1: Stop sent, 1 s after it was pressed."}
            << QStringList{"STOP 0"};
        QTest::newRow("a STOP merged into a waiting one counts from the first press")
            << "hold:command_move move release STOP +600 STOP +600 free:command_move" << false
            << QStringList{"move", "stop"}
            << QStringList{"SN 1: Stop still waits: the controller has not answered for 1.2 s.",
                           "SN 1: Stop sent, 1.2 s after it was pressed."}
            << QStringList{"move 0", "STOP 0", "STOP 0"};
        QTest::newRow("a stop lost with its controller goes once it is open again")
            << "lose STOP release close +1800 reopen" << false << QStringList{"stop"}
            << QStringList{"SN 1: Stop waits for the controller to come back.", "SN 1: Stop sent, 1.8 s after it was pressed."}
            << QStringList{"STOP 0"};
        QTest::newRow("the controller opened again under its old number")
            << "reuse lose STOP release close +700 reopen" << false << QStringList{"stop"}
            << QStringList{"SN 1: Stop waits for the controller to come back.", "SN 1: Stop sent, 0.7 s after it was pressed."}
            << QStringList{"STOP 0"};
        QTest::newRow("a stop pressed while the controller is away")
            << "release close STOP +500 reopen" << false << QStringList{"stop"}
            << QStringList{"SN 1: Stop waits for the controller to come back.", "SN 1: Stop sent, 0.5 s after it was pressed."}
            << QStringList{"STOP 0"};
        QTest::newRow("a soft stop for a lost controller goes as a soft stop")
            << "release close Soft reopen" << false << QStringList{"sstp"}
            << QStringList{"SN 1: Soft stop waits for the controller to come back.", "SN 1: Soft stop sent, 0 s after it was pressed."}
            << QStringList{"Soft 0"};
        QTest::newRow("a Stop takes the place of a soft stop waiting for the controller")
            << "release close Soft ~3000 STOP ~500 Soft reopen" << false << QStringList{"stop"}
            << QStringList{"SN 1: Soft stop waits for the controller to come back.",
                           "SN 1: Stop waits for the controller to come back.", "SN 1: Stop sent, 0.5 s after it was pressed."}
            << QStringList{"Soft 0", "STOP 0", "Soft 0"};
        QTest::newRow("a jog released while the controller is away stops it once back")
            << "jog release close key reopen" << false << QStringList{"left", "sstp"}
            << QStringList{"SN 1: Jog release waits for the controller to come back.",
                           "SN 1: Jog release sent, 0 s after the jog was let go."}
            << QStringList{"jog 0", "key 0"};
        QTest::newRow("a key held: one release waits, and STOP takes its place")
            << "jog key jog key jog key STOP" << false << QStringList{"stop"}
            << QStringList{"SN 1: Jog left not sent: Stop came first.", "SN 1: Jog left, Jog left not sent: Stop came first."}
            << QStringList{"jog -1", "jog -1", "jog -1", "key 0", "key 0", "key 0", "STOP 0"};
        QTest::newRow("the window closes before the controller is back")
            << "release close STOP" << true << QStringList{}
            << QStringList{"SN 1: Stop waits for the controller to come back.",
                           "SN 1: Stop was not sent: the window closed before the controller came back."}
            << QStringList{"STOP -4"};
        QTest::newRow("at the close only stops go")
            << "STOP move closing" << false << QStringList{"stop"}
            << QStringList{"SN 1: Move to was not sent: the window closed."} << QStringList{"move -1", "STOP 0"};
        QTest::newRow("STOP answered no device once by a controller still there")
            << "force:command_stop:-4:1 STOP" << false << QStringList{"stop"} << QStringList{} << QStringList{"STOP 0"};
        QTest::newRow("STOP answered no device three times")
            << "force:command_stop:-4:3 STOP" << false << QStringList{"stop"} << QStringList{} << QStringList{"STOP 0"};
        QTest::newRow("STOP refused once is tried again")
            << "force:command_stop:-1:1 STOP" << false << QStringList{"stop"} << QStringList{} << QStringList{"STOP 0"};
        QTest::newRow("STOP refused four times is told in red; the next STOP is tried itself")
            << "force:command_stop:-1:4 STOP release idle STOP" << false << QStringList{"stop"} << QStringList{red}
            << QStringList{"STOP -1", "STOP 0"};
        QTest::newRow("a stop whose own call is under way is not told waiting")
            << "hold:command_stop STOP release +1000 free:command_stop" << false << QStringList{"stop"} << QStringList{}
            << QStringList{"STOP 0"};
        QTest::newRow("a stop's time runs to the moment its call left")
            << "hold:command_stop STOP +1000 release +500 free:command_stop" << false << QStringList{"stop"}
            << QStringList{"SN 1: Stop still waits: the controller has not answered for 1 s.",
                           "SN 1: Stop sent, 1 s after it was pressed."}
            << QStringList{"STOP 0"};
        QTest::newRow("a soft stop that powers a standing axis off says so, timed to its command")
            << "hold:command_zero zero release hold:get_status Soft +1000 free:command_zero +500 free:get_status" << false
            << QStringList{"zero", "power_off"}
            << QStringList{"SN 1: Soft stop still waits: the controller has not answered for 1 s.",
                           "SN 1: Soft stop on a standing axis: power off sent, 1.5 s after it was pressed."}
            << QStringList{"zero 0", "Soft 0"};
        QTest::newRow("a STOP while a cut Zero is put right goes before the rest of it")
            << "undo STOP hold:get_edges_settings release STOP free:get_edges_settings" << false
            << QStringList{"stop", "stop", "set_edges_settings"} << QStringList{"SN 1: Zero not sent: Stop came first."}
            << QStringList{"undo -1", "STOP 0", "STOP 0"};
        QTest::newRow("the close ends a cut Zero being put right")
            << "undo STOP hold:get_edges_settings release move closing free:get_edges_settings" << false
            << QStringList{"stop"}
            << QStringList{"SN 1: Zero not sent: Stop came first.", "SN 1: Move to was not sent: the window closed.",
                           "SN 1: Zero's borders were not put back: the window closed."}
            << QStringList{"undo -1", "STOP 0", "move -1"};
        QTest::newRow("a cut Zero put right meets a busy gateway: told, never left for a later command")
            << "undo +1000 idle release move" << false << QStringList{"move"}
            << QStringList{"SN 1: Zero was not sent: the controller was busy for 1 s.",
                           "SN 1: Zero's borders were not put back: the controller was busy for 1 s."}
            << QStringList{"undo -1", "move 0"};
        // The queue full, a jog's release takes the place of the newest command waiting.
        const QStringList moves = QVector<QString>(AxisCourier::queueLimit - 1, "move").toList();
        QTest::newRow("a release with the queue full")
            << QStringLiteral("%1*move key").arg(AxisCourier::queueLimit) << false << moves + QStringList{"sstp"}
            << QStringList{"SN 1: Move to not sent: Jog release came first."}
            << QStringList{"move -1"} + QStringList(moves).replaceInStrings("move", "move 0") + QStringList{"key 0"};
        QTest::newRow("a settings read waits its turn past 1 s, a move does not; what it read is taken in its reply")
            << "move read +1000" << false << QStringList{}
            << QStringList{"SN 1: Move to was not sent: the controller was busy for 1 s."}
            << QStringList{"move -1", "read 0 taken"};
        QTest::newRow("a stop ends a settings read; the model keeps what it held")
            << "read STOP" << false << QStringList{"stop"}
            << QStringList{"SN 1: Reading the settings not sent: Stop came first."} << QStringList{"read -1 kept", "STOP 0"};
    }
    void commandsWaitForTheGateway()
    {
        QFETCH(QString, sent);
        HeldStatusRead polling;
        QVERIFY(polling.start());
        std::unique_ptr<DeviceInterface>& gateway = polling.gateway;
        std::atomic<device_t>& handle = polling.handle;
        const bool& held = polling.held;
        const auto release = [&polling] { QVERIFY(polling.release()); };
        GatewayWaits waits;
        std::atomic<qint64> clock{0};
        std::atomic<uint64_t> reopenings{0};
        QStringList got;
        QStringList early;
        // The calls held by hold:, until free:.
        QStringList holds;
        const auto holding = [&holds] {
            return std::any_of(holds.begin(), holds.end(), [](const QString& call) {
                return trovsim_wait_held(axis, call.toLatin1().constData(), 0) == 0;
            });
        };
        std::thread closing;
        const auto closed = qScopeGuard([&closing] {
            if (closing.joinable())
                closing.join();
        });
        // This thread's model: only the replies touch it.
        MotorSettings model(&handle, gateway.get());
        model.engine.NomSpeed = 4321;
        {
            AxisCourier courier(gateway.get(), &handle, QStringLiteral("SN 1"), [&clock] { return clock.load(); });
            courier.followReopenings(&reopenings);
            std::atomic<bool> finished{false};
            QStringList steps;
            for (const QString& step : sent.split(' '))
                for (int i = step.contains('*') ? step.section('*', 0, 0).toInt() : 1; i > 0; --i)
                    steps << step.section('*', -1);
            for (const QString& step : steps) {
                const auto reply = [&got, step](result_t result) { got << QStringLiteral("%1 %2").arg(step).arg(result); };
                const auto stopCommand = [](DeviceInterface& device, device_t id) { return device.command_stop(id); };
                if (step.startsWith('+') || step.startsWith('~')) {
                    clock += step.mid(1).toLongLong();
                    if (step.startsWith('+'))
                        courier.watchWaits();
                } else if (step.startsWith("force:")) {
                    const QStringList force = step.split(':');
                    QCOMPARE(trovsim_force_result(axis, force[1].toLatin1().constData(), force[2].toInt(), force[3].toInt()), 0);
                } else if (step.startsWith("hold:")) {
                    holds << step.mid(5);
                    QCOMPARE(trovsim_hold_call(axis, qPrintable(holds.last())), 0);
                } else if (step.startsWith("free:")) {
                    holds.removeAll(step.mid(5));
                    QCOMPARE(trovsim_release_call(axis, qPrintable(step.mid(5))), 0);
                } else if (step == "undo") {
                    courier.send(AxisCourier::Kind::Command, QStringLiteral("Zero"),
                                 [](DeviceInterface& device, device_t id) {
                                     const result_t result = device.command_zero(id);
                                     putBordersBackAfterStops(device, id);
                                     return result;
                                 },
                                 nullptr, reply);
                } else if (step == "reuse") {
                    trovsim_reuse_handles(1);
                } else if (step == "lose") {
                    QCOMPARE(trovsim_unplug(axis), 0);
                } else if (step == "release") {
                    release();
                    // What was under way has gone, or has been tried; or the call held is.
                    QTRY_VERIFY_WITH_TIMEOUT(holds.isEmpty() ? courier.idle() || courier.awaitsController() || attempted()
                                                             : holding(),
                                             scaledMs(5000));
                } else if (step == "idle") {
                    QTRY_VERIFY_WITH_TIMEOUT(courier.idle(), scaledMs(5000));
                } else if (step == "closing") {
                    closing = std::thread([&courier, &finished] { finished = courier.finish(scaledMs(5000)); });
                    // What the close dropped is told before it waits for the stops.
                    QTRY_VERIFY_WITH_TIMEOUT(!(early += takeLogMessages(polling.log)).filter("the window closed.").isEmpty(),
                                             scaledMs(5000));
                } else if (step == "read") {
                    auto read = std::make_shared<ReconnectRead>(ReconnectRead::What::Settings, ControllerIdentity(), model);
                    ReconnectRead::send(
                        courier, QStringLiteral("Reading the settings"), read, &handle, &courier,
                        [&got, &model, read](result_t result, AxisCourier::Outcome) {
                            model.takeBasicRecordsRead(read->settings);
                            const bool valid = model.valid[MotorSettings::EngineRecord];
                            const bool changed = model.engine.NomSpeed != 4321;
                            got << QStringLiteral("read %1 %2").arg(result).arg(valid && changed ? "taken"
                                                                                : !valid && !changed ? "kept"
                                                                                                     : "mixed");
                        });
                } else if (step == "close") {
                    gateway->close_device(handle.exchange(-1));
                    // A stop under way finds the controller gone.
                    QTRY_VERIFY_WITH_TIMEOUT(courier.idle() || courier.awaitsController(), scaledMs(5000));
                } else if (step == "reopen") {
                    release();
                    QCOMPARE(trovsim_plug(axis, 0), 0);
                    const device_t id = gateway->open_device(axis);
                    QVERIFY(id != -1);
                    handle.store(id);
                    ++reopenings;
                } else if (step == "STOP") {
                    courier.send(AxisCourier::Kind::Stop, QStringLiteral("Stop"), stopCommand, nullptr, reply);
                } else if (step == "Soft") {
                    courier.send(AxisCourier::Kind::SoftStop, QStringLiteral("Soft stop"),
                                 [](DeviceInterface& device, device_t id) {
                                     return MotionRules::softStopNow(device, id, MotionRules::SoftStopAction::SoftStop);
                                 },
                                 nullptr, reply);
                } else if (step == "key") {
                    courier.send(AxisCourier::Kind::Release, QStringLiteral("Jog release"),
                                 [](DeviceInterface& device, device_t id) { return device.command_sstp(id); }, nullptr, reply);
                } else if (step == "off") {
                    courier.send(AxisCourier::Kind::PowerOff, QStringLiteral("Power off"),
                                 [](DeviceInterface& device, device_t id) { return device.command_power_off(id); }, nullptr, reply);
                } else if (step == "jog") {
                    courier.send(AxisCourier::Kind::Motion, QStringLiteral("Jog left"),
                                 [](DeviceInterface& device, device_t id) { return device.command_left(id); }, nullptr, reply);
                } else {
                    const bool move = step == "move";
                    courier.send(move ? AxisCourier::Kind::Motion : AxisCourier::Kind::Command,
                                 move ? QStringLiteral("Move to") : QStringLiteral("Zero"),
                                 [move](DeviceInterface& device, device_t id) {
                                     return move ? device.command_move(id, 100, 0) : device.command_zero(id);
                                 },
                                 nullptr, reply);
                }
                // The first command is under way, waiting for the gateway or the controller, or
                // tried again; with no controller open, a stop waits for it.
                QTRY_VERIFY_WITH_TIMEOUT(courier.idle() || courier.awaitsController() || courier.isFinished() || holding() ||
                                             (handle.load() != -1 && (held ? GatewayWaits::count() > 0 : attempted())),
                                         scaledMs(5000));
            }
            QFETCH(bool, finish);
            // The close's own wait: what it drops is told; the thread's end is looked at below.
            if (finish)
                courier.finish(50);
            release();
            if (closing.joinable()) {
                closing.join();
                QVERIFY(finished);
            }
            QTRY_VERIFY_WITH_TIMEOUT(courier.idle(), scaledMs(5000));
            QVERIFY(courier.finish(scaledMs(5000)));
            // Every command gets its reply on this thread.
            QFETCH(QStringList, replies);
            QTRY_COMPARE_WITH_TIMEOUT(got, replies, scaledMs(5000));
        }
        QTEST(taken(), "taken");
        QStringList lines = early + takeLogMessages(polling.log);
        // Every line of the courier names the axis first, then what it is about, and writes
        // seconds one way.
        for (const QString& line : lines) {
            QVERIFY2(QRegularExpression(QStringLiteral("^SN 1: [A-Z]")).match(line).hasMatch(), qPrintable(line));
            QVERIFY2(!QRegularExpression(QStringLiteral("\\d\\.0 s")).match(line).hasMatch(), qPrintable(line));
        }
        QFETCH(QStringList, logged);
        // The courier's thread and this one log in an order of their own.
        lines.sort();
        logged.sort();
        QCOMPARE(lines, logged);
        closeAndRelease(gateway, handle);
    }

    // Polling running, a status read of it held as a slow one is, its chart read after it: a STOP
    // pressed as the read ends is the next call, before polling's chart read and a call another
    // thread (enumeration, a script) queued earlier, whatever the courier was doing: a Move
    // waiting for the gateway, a transfer in its polling pause, polling's turn due. Forty presses.
    void stopGoesFirstWhenTheHeldCallEnds_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("before polling's next call") << "" << QStringList{"get_status", "command_stop", "get_chart_data"};
        QTest::newRow("before a call queued earlier")
            << "call" << QStringList{"get_status", "command_stop", "get_serial_number"};
        QTest::newRow("a Move waiting") << "move" << QStringList{"get_status", "command_stop"};
        QTest::newRow("a transfer in its polling pause") << "transfer" << QStringList{"get_status", "command_stop"};
    }
    void stopGoesFirstWhenTheHeldCallEnds()
    {
        QFETCH(QString, waiting);
        QFETCH(QStringList, order);
        std::unique_ptr<DeviceInterface> gateway;
        std::atomic<device_t> handle{openOnFreshSimulator(gateway, axis)};
        std::atomic<qint64> turns{0};
        ControllerPollingPause::setClock([&turns] { return turns += ControllerPollingPause::turnIntervalMs; });
        auto polling = std::make_unique<UpdateThread>(1, nullptr, &handle, axis, gateway.get());
        polling->setTiming(UpdateThread::Timing{20, 500, 1000});
        chartRecording = true;
        std::thread queued;
        const auto ended = qScopeGuard([&] {
            if (queued.joinable())
                queued.join();
            chartRecording = false;
            closeAndRelease(polling, gateway, handle);
            ControllerPollingPause::setClock({});
        });
        polling->start();
        GatewayWaits waits;
        QStringList late;
        // Its clock stands still: a loaded machine must not hold the Move past its start limit
        // before it waits for the gateway.
        AxisCourier courier(gateway.get(), &handle, QStringLiteral("SN 1"), [] { return qint64(0); });
        const bool transfer = waiting == "transfer";
        const auto command = [transfer, &handle](DeviceInterface& device, device_t id) {
            for (engine_settings_t engine{}; transfer && !DeviceInterface::callsRefusedHere();) {
                const ControllerPollingPause pause(&handle);
                device.get_engine_settings(id, &engine);
            }
            return transfer ? result_error : device.command_move(id, 100, 0);
        };
        for (int press = 0; press < 40; ++press) {
            QCOMPARE(trovsim_hold_call(axis, "get_status"), 0);
            if (transfer)
                courier.send(AxisCourier::Kind::Transfer, QStringLiteral("Reading the settings"), command);
            QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);
            const int waited = GatewayWaits::count();
            if (waiting == "move")
                courier.send(AxisCourier::Kind::Motion, QStringLiteral("Move to"), command);
            if (waiting == "call")
                queued = std::thread([&] {
                    const DeviceInterface::LockWait patient{QDeadlineTimer(QDeadlineTimer::Forever)};
                    uint32_t serial = 0;
                    gateway->get_serial_number(handle.load(), &serial);
                });
            QVERIFY(QTest::qWaitFor([&] { return transfer || waiting.isEmpty() || GatewayWaits::count() > waited; },
                                    scaledMs(5000)));
            trovsim_journal_clear();
            courier.send(AxisCourier::Kind::Stop, QStringLiteral("Stop"),
                         [](DeviceInterface& device, device_t id) { return device.command_stop(id); });
            for (volatile int spin = press * 2000; spin > 0; --spin) { // the read ends just after the press
            }
            QCOMPARE(trovsim_release_call(axis, "get_status"), 0);
            QVERIFY(QTest::qWaitFor([&] { return courier.idle() && calls().size() >= order.size(); }, scaledMs(5000)));
            if (queued.joinable())
                queued.join();
            if (calls().mid(0, order.size()) != order)
                late << calls().join(' ');
        }
        QCOMPARE(late, QStringList());
    }

    // A transfer pauses polling record by record, and the tick polling is owed reads between two
    // records: the axis' display moves on during a long transfer.
    void aTransferLetsPollingReadBetweenItsRecords()
    {
        std::unique_ptr<DeviceInterface> gateway;
        std::atomic<device_t> handle{openOnFreshSimulator(gateway, axis)};
        std::atomic<bool> owed{true}, ending{false};
        std::atomic<int> tries{0};
        ControllerPollingPause::setTickCaller(&handle, [&owed] { owed = true; });
        // Polling's stand-in tries its tick while a pause lives, whenever it is owed one.
        std::thread polling([&] {
            for (status_t state{}; !ending; std::this_thread::yield()) {
                if (!owed || !ControllerPollingPause::paused(&handle))
                    continue;
                owed = false;
                if (ControllerPollingPause::beginTick(&handle)) {
                    gateway->get_status(handle.load(), &state);
                    ControllerPollingPause::endTick(&handle);
                }
                ++tries;
            }
        });
        const auto ended = qScopeGuard([&] {
            ending = true;
            polling.join();
            ControllerPollingPause::setTickCaller(&handle, {});
            closeAndRelease(gateway, handle);
        });
        trovsim_journal_clear();
        AxisCourier courier(gateway.get(), &handle, QStringLiteral("SN 1"));
        courier.send(AxisCourier::Kind::Transfer, QStringLiteral("Reading the settings"),
                     [&handle, &tries](DeviceInterface& device, device_t id) {
                         for (int record = 0; record < 2; ++record) {
                             const ControllerPollingPause pause(&handle);
                             // The first record's pause turns polling away; the second's lets it read.
                             for (QDeadlineTimer bound(scaledMs(5000)); tries == 0 && !bound.hasExpired();)
                                 std::this_thread::yield();
                             edges_settings_t edges{};
                             device.get_edges_settings(id, &edges);
                         }
                         return result_ok;
                     });
        QTRY_VERIFY_WITH_TIMEOUT(courier.idle(), scaledMs(5000));
        QCOMPARE(calls().mid(0, 3), (QStringList{"get_edges_settings", "get_status", "get_edges_settings"}));
    }
};

QTEST_GUILESS_MAIN(TestAxisCourier)
#include "tst_axiscourier.moc"
