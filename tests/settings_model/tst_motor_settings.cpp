/*
 * Exercises MotorSettings against a simulated controller that is opened fresh for each test. It
 * covers full, partial and basic reads, whole and single-record writes, retries, failure codes,
 * polling pauses, reconnects and copying. Each test builds a MotorSettings from the fixture's
 * atomic handle and gateway and runs one transfer. It then checks the simulator's call journal and
 * counters, the record fields, and the toWrite, reRead and valid flag arrays. Failures are
 * injected by forcing results on named simulator calls, and threads hold single calls so the test
 * can look at the state while a transfer is under way.
 */
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <thread>

#include "device/AxisCourier.h"
#include "device/ControllerPollingPause.h"
#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "device/ControllerIdentity.h"
#include "settings_model/MotorSettings.h"
#include "settings_model/ReconnectRead.h"
#include "settings_model/SettingsJob.h"
#include "settings_model/StageSettings.h"
#include "tests/settings_model/SettingsTestSupport.h"
#include "support/SimulatedAxis.h"
#include "support/TestTime.h"
#include "trovsim.h"

namespace {

// Simulator address used by every open, forced result, call count and held call in this file.
const char* const axis = "sim:axis1";

// Expected full-read sequence, one getter per record; the controller name comes last, which the
// failure-reporting rows rely on when they count the name calls.
const QStringList readOrder = {
    "get_entype_settings",   "get_edges_settings",    "get_secure_settings", "get_engine_settings",
    "get_move_settings",     "get_feedback_settings", "get_power_settings",  "get_brake_settings",
    "get_control_settings",  "get_joystick_settings", "get_ctp_settings",    "get_home_settings",
    "get_pid_settings",      "get_sync_in_settings",  "get_sync_out_settings", "get_uart_settings",
    "get_extio_settings",    "get_controller_name"};

// Builds the setter list by replacing the four-character get_ prefix with set_, so
// get_move_settings becomes set_move_settings and the write order mirrors readOrder.
QStringList writeOrder()
{
    QStringList calls;
    for (const QString& get : readOrder)
        calls << QStringLiteral("set_") + get.mid(4);
    return calls;
}

// Byte-wise zero test used to prove a record was never filled or was reset to zeros; a size of 0
// gives true.
bool allZero(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

} // namespace

// The fixture shares one data directory, one gateway and one atomic handle across its tests;
// settings objects hold the handle's address, so reopening the device within a test reaches them
// without rebuilding them.
class TestMotorSettings : public QObject
{
    Q_OBJECT

private slots:
    // Requires mode 2 on the fresh device, then clears the journal so each test sees only its own
    // calls; deviceInitOk starts true so tests can show that a read never changes it.
    void init()
    {
        QVERIFY(dataDir.isValid());
        handle = openOnFreshSimulator(gateway, axis, dataDir.path().toUtf8().constData());
        QVERIFY(handle != -1);
        QCOMPARE(gateway->getMode(handle), 2);
        trovsim_journal_clear();
        deviceInitOk = true;
    }

    // Besides closing the device and unhooking the log, this requires that no transfer left
    // polling paused for this handle.
    void cleanup()
    {
        closeAndRelease(gateway, handle);
        messageLog = nullptr;
        QVERIFY(!ControllerPollingPause::paused(&handle));
    }

    // A new object has zeroed records and all flags false, and writeToDevice refuses records that
    // were never read: it returns result_error and no setter reaches the journal.
    void startsEmptyWithNothingToWrite()
    {
        MotorSettings settings(&handle, gateway.get());
        QVERIFY(allZero(&settings.engine, sizeof settings.engine));
        QVERIFY(allZero(&settings.control, sizeof settings.control));
        QCOMPARE(settings.controllerName.ControllerName[0], '\0');
        for (int i = 0; i < MotorSettings::RecordCount; ++i) {
            QVERIFY(!settings.toWrite[i]);
            QVERIFY(!settings.reRead[i]);
            QVERIFY(!settings.valid[i]);
        }
        QCOMPARE(settings.handle, &handle);
        QCOMPARE(settings.gateway, gateway.get());
        // Nothing was read, so nothing may be written, even when asked.
        for (bool& flag : settings.toWrite)
            flag = true;
        QCOMPARE(settings.writeToDevice(), result_error);
        QCOMPARE(journalCalls(), QStringList());
    }

    // Passing true reads every record in readOrder, marks each one valid and clears reRead flags
    // that were set beforehand, such as the PID one.
    void readsEveryRecordInDeviceOrder()
    {
        MotorSettings settings(&handle, gateway.get());
        settings.reRead[MotorSettings::PidRecord] = true;
        deviceInitOk = false;
        QCOMPARE(settings.readFromDevice(true), result_ok);
        QCOMPARE(journalCalls(), readOrder);
        // Only the set-up passes decide whether the controller set up well; a read leaves it.
        QVERIFY(!deviceInitOk);
        for (int i = 0; i < MotorSettings::RecordCount; ++i) {
            QVERIFY(settings.valid[i]);
            QVERIFY(!settings.reRead[i]);
        }
        QCOMPARE(settings.entype.EngineType, 3u);
        QCOMPARE(settings.engine.NomVoltage, 1200u);
        QCOMPARE(settings.engine.MicrostepMode, 9u);
        // MicrostepMode 9 maps to a divisor of 256, the same row as in the microstepDivisor table.
        QCOMPARE(settings.microstepDivisor(), 256);
        QCOMPARE(settings.uart.Speed, 115200u);
        QCOMPARE(settings.control.MaxSpeed[9], 51200u);
    }

    // Passing false reads only the records whose reRead flag is set: none at first, and then three
    // that go out in device order (entype, home, name) even though the name was flagged first.
    void partialReadTakesOnlyTheFlaggedRecords()
    {
        MotorSettings settings(&handle, gateway.get());
        deviceInitOk = false;
        QCOMPARE(settings.readFromDevice(false), result_ok);
        QCOMPARE(journalCalls(), QStringList());
        QVERIFY(!deviceInitOk);

        settings.reRead[MotorSettings::ControllerNameRecord] = true;
        settings.reRead[MotorSettings::EntypeRecord] = true;
        settings.reRead[MotorSettings::HomeRecord] = true;
        QCOMPARE(settings.readFromDevice(false), result_ok);
        QCOMPARE(journalCalls(),
                 QStringList({"get_entype_settings", "get_home_settings", "get_controller_name"}));
        for (bool flag : settings.reRead)
            QVERIFY(!flag);
        QVERIFY(settings.valid[MotorSettings::HomeRecord]);
        QVERIFY(!settings.valid[MotorSettings::EngineRecord]);
    }

    // Two forced failures on the engine getter show that a record gets up to three attempts: the
    // third call succeeds and the record is valid.
    void readsAreRetriedTwice()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(trovsim_force_result(axis, "get_engine_settings", -1, 2), 0);
        QCOMPARE(settings.readFromDevice(true), result_ok);
        QCOMPARE(trovsim_call_count(axis, "get_engine_settings"), 3);
        QCOMPARE(settings.engine.NomVoltage, 1200u);
        QVERIFY(settings.valid[MotorSettings::EngineRecord]);
    }

    // Three forced failures use up all attempts, so the engine record is zeroed and marked invalid
    // and the whole read returns result_error, yet the read goes on to the next record.
    void threeFailuresZeroOneRecordAndTheReadGoesOn()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readFromDevice(true), result_ok);
        trovsim_journal_clear();
        // These counts are taken after the first full read, so the later increments measure the
        // second read only.
        const int engineReads = trovsim_call_count(axis, "get_engine_settings");
        const int moveReads = trovsim_call_count(axis, "get_move_settings");
        QCOMPARE(trovsim_force_result(axis, "get_engine_settings", -1, 3), 0);
        QCOMPARE(settings.readFromDevice(true), result_error);
        QCOMPARE(trovsim_call_count(axis, "get_engine_settings"), engineReads + 3);
        QVERIFY(allZero(&settings.engine, sizeof settings.engine));
        QVERIFY(!settings.valid[MotorSettings::EngineRecord]);
        // The next record is read once, as usual.
        QCOMPARE(trovsim_call_count(axis, "get_move_settings"), moveReads + 1);
        QCOMPARE(settings.move.Accel, 2000u);
        QVERIFY(settings.valid[MotorSettings::MoveRecord]);

        // A zeroed record is never written back over the controller's.
        MessageLog log;
        messageLog = &log;
        takeLogMessages(log);
        trovsim_journal_clear();
        settings.toWrite[MotorSettings::EngineRecord] = true;
        settings.toWrite[MotorSettings::MoveRecord] = true;
        // The engine record is invalid, so it is skipped with one logged line and the result is
        // result_error, while the valid move record is still sent.
        QCOMPARE(settings.writeToDevice(), result_error);
        QCOMPARE(journalCalls(), QStringList({"set_move_settings"}));
        const QStringList lines = takeLogMessages(log);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith("set_engine_settings skipped"));
    }

    // With nothing flagged no setter runs, and with every flag set each setter runs in writeOrder
    // and toWrite stays set after success. Three flags set out of order still go out in device
    // order.
    void writesTheFlaggedRecordsInDeviceOrder()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readFromDevice(true), result_ok);
        trovsim_journal_clear();
        QCOMPARE(settings.writeToDevice(), result_ok);
        QCOMPARE(journalCalls(), QStringList());

        for (bool& flag : settings.toWrite)
            flag = true;
        QCOMPARE(settings.writeToDevice(), result_ok);
        QCOMPARE(journalCalls(), writeOrder());
        for (bool flag : settings.toWrite)
            QVERIFY(flag);

        trovsim_journal_clear();
        for (bool& flag : settings.toWrite)
            flag = false;
        settings.toWrite[MotorSettings::ControllerNameRecord] = true;
        settings.toWrite[MotorSettings::EdgesRecord] = true;
        settings.toWrite[MotorSettings::EntypeRecord] = true;
        QCOMPARE(settings.writeToDevice(), result_ok);
        QCOMPARE(journalCalls(),
                 QStringList({"set_entype_settings", "set_edges_settings", "set_controller_name"}));
    }

    // Writing Accel 0 returns result_value_error and marks the record for re-reading without
    // changing the local 0; the next partial read fetches only that record and finds the
    // controller holding 1.
    void aCorrectedWriteIsMarkedForReading()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readFromDevice(true), result_ok);
        settings.move.Accel = 0;
        settings.toWrite[MotorSettings::MoveRecord] = true;
        trovsim_journal_clear();
        QCOMPARE(settings.writeToDevice(), result_value_error);
        QVERIFY(settings.reRead[MotorSettings::MoveRecord]);
        QCOMPARE(settings.move.Accel, 0u);

        trovsim_journal_clear();
        QCOMPARE(settings.readFromDevice(false), result_ok);
        QCOMPARE(journalCalls(), QStringList({"get_move_settings"}));
        QVERIFY(!settings.reRead[MotorSettings::MoveRecord]);
        QCOMPARE(settings.move.Accel, 1u);

        // Other failures mark nothing.
        QCOMPARE(trovsim_force_result(axis, "set_move_settings", -1, 1), 0);
        QCOMPARE(settings.writeToDevice(), result_error);
        QVERIFY(!settings.reRead[MotorSettings::MoveRecord]);
    }

    // A basic read gives LeftBorder -9500 and RightBorder 9500, so subtracting 100 gives -9600 and
    // 9400. With every toWrite flag set, only the named record is sent, and reading it back
    // through the gateway confirms the stored values.
    void oneRecordIsWrittenAlone()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readBasicFromDevice(), result_ok);
        for (bool& flag : settings.toWrite)
            flag = true;
        settings.edges.LeftBorder -= 100;
        settings.edges.RightBorder -= 100;
        trovsim_journal_clear();
        QCOMPARE(settings.writeRecordToDevice(MotorSettings::EdgesRecord), result_ok);
        QCOMPARE(journalCalls(), QStringList({"set_edges_settings"}));

        edges_settings_t stored;
        QCOMPARE(gateway->get_edges_settings(handle, &stored), result_ok);
        QCOMPARE(stored.LeftBorder, -9600);
        QCOMPARE(stored.RightBorder, 9400);

        trovsim_journal_clear();
        // The move record is not part of a basic read, so it is invalid and refused; -1 and
        // RecordCount lie outside the index range, and none of the three reaches the device.
        QCOMPARE(settings.writeRecordToDevice(MotorSettings::MoveRecord), result_error);  // never read
        QCOMPARE(settings.writeRecordToDevice(-1), result_error);
        QCOMPARE(settings.writeRecordToDevice(MotorSettings::RecordCount), result_error);
        QCOMPARE(journalCalls(), QStringList());
    }

    // A basic read fetches five records in its own order, starting with engine, rather than
    // following readOrder.
    void basicReadTakesFiveRecordsAndTellsFailures()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readBasicFromDevice(), result_ok);
        QCOMPARE(journalCalls(), QStringList({"get_engine_settings", "get_entype_settings", "get_edges_settings",
                                              "get_feedback_settings", "get_controller_name"}));
        QCOMPARE(settings.edges.LeftBorder, -9500);
        QVERIFY(settings.valid[MotorSettings::FeedbackRecord]);

        // A failure in the middle is not hidden by the name read after it.
        QCOMPARE(trovsim_force_result(axis, "get_feedback_settings", -1, 3), 0);
        QCOMPARE(settings.readBasicFromDevice(), result_error);
        QVERIFY(!settings.valid[MotorSettings::FeedbackRecord]);
        QVERIFY(settings.valid[MotorSettings::ControllerNameRecord]);
    }

    // Each row gives a transfer (0 basic read, 1 full read, 2 writeToDevice, 3 SettingsJob::run),
    // the first failing call, the answer forced on it, and the expected calls of that call and of
    // the name call.
    void everyTransferReportsTheFirstFailure_data()
    {
        QTest::addColumn<int>("transfer");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("answer");
        // Calls of the first failing record, and of the name, the last record.
        QTest::addColumn<int>("firstCalls");
        QTest::addColumn<int>("lastCalls");
        // For reads with -2, the name count of 4 is one call from the set-up full read plus three
        // attempts; a write makes one attempt on each setter.
        QTest::newRow("basic read") << 0 << QByteArray("get_engine_settings") << -2 << 3 << 4;
        QTest::newRow("full read") << 1 << QByteArray("get_entype_settings") << -2 << 3 << 4;
        QTest::newRow("write") << 2 << QByteArray("set_entype_settings") << -2 << 1 << 1;
        // A controller gone ends the transfer at once: nothing is tried again or after it.
        QTest::newRow("basic read, controller gone") << 0 << QByteArray("get_engine_settings") << -4 << 1 << 1;
        QTest::newRow("full read, controller gone") << 1 << QByteArray("get_entype_settings") << -4 << 1 << 1;
        QTest::newRow("write, controller gone") << 2 << QByteArray("set_entype_settings") << -4 << 1 << 0;
        // The dialog's write: what never went is told unsent, not written.
        QTest::newRow("settings job's write, controller gone") << 3 << QByteArray("set_entype_settings") << -4 << 1 << 0;
    }

    // Every row reads once and flags every record for writing. It then forces the row's answer
    // three times on the first call and result_error on the name, so the returned code shows which
    // failure is reported.
    void everyTransferReportsTheFirstFailure()
    {
        QFETCH(int, transfer);
        QFETCH(QByteArray, first);
        QFETCH(int, answer);
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readFromDevice(true), result_ok);
        for (bool& flag : settings.toWrite)
            flag = true;
        // left(4) keeps the get_ or set_ prefix, giving get_controller_name or
        // set_controller_name.
        const QByteArray last = first.left(4) + "controller_name";
        const int firstBefore = trovsim_call_count(axis, first.constData());
        QCOMPARE(trovsim_force_result(axis, first.constData(), answer, 3), 0);
        QCOMPARE(trovsim_force_result(axis, last.constData(), result_error, 3), 0);
        // The job is built and given the motor write in every row, so its unsent name flag can be
        // checked whichever transfer ran.
        SettingsJob job(settings, StageSettings(&handle, gateway.get()), ControllerIdentity(), &handle);
        job.writeMotor();
        const result_t result = transfer == 0   ? settings.readBasicFromDevice()
                                : transfer == 1 ? settings.readFromDevice(true)
                                : transfer == 2 ? settings.writeToDevice()
                                                : job.run(*gateway);
        // The first failure's code is returned, not the name call's result_error.
        QCOMPARE(result, result_t(answer));
        QVERIFY(job.motorUnsent[MotorSettings::ControllerNameRecord]); // before it ran too
        QTEST(trovsim_call_count(axis, first.constData()) - firstBefore, "firstCalls");
        QTEST(trovsim_call_count(axis, last.constData()), "lastCalls");
    }

    // After reopening in bootloader mode (mode 1), each transfer returns result_error with an
    // empty journal. Records and the toWrite and reRead flags stay as they were, deviceInitOk
    // stays false and no pause remains.
    void nothingHappensOutsideTheFirmware()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readFromDevice(true), result_ok);
        settings.toWrite[MotorSettings::MoveRecord] = true;
        settings.reRead[MotorSettings::PidRecord] = true;
        const MotorSettings before = settings;

        QCOMPARE(trovsim_enter_bootloader(axis, 1), 0);
        gateway->close_device(handle);
        handle = gateway->open_device(axis);
        QVERIFY(handle != -1);
        QCOMPARE(gateway->getMode(handle), 1);
        trovsim_journal_clear();
        deviceInitOk = false;

        QCOMPARE(settings.readFromDevice(true), result_error);
        QCOMPARE(settings.readBasicFromDevice(), result_error);
        QCOMPARE(settings.writeToDevice(), result_error);
        QCOMPARE(settings.writeRecordToDevice(MotorSettings::EdgesRecord), result_error);
        QCOMPARE(journalCalls(true), QStringList());
        QVERIFY(!deviceInitOk);
        QVERIFY(!ControllerPollingPause::paused(&handle));
        // This length is the offset of controllerName plus its size, so the byte comparison
        // starting at engine ends with the name record.
        QVERIFY(std::memcmp(&settings.engine, &before.engine,
                            offsetof(MotorSettings, controllerName) + sizeof(controller_name_t)) == 0);
        QVERIFY(settings.toWrite[MotorSettings::MoveRecord]);
        QVERIFY(settings.reRead[MotorSettings::PidRecord]);

        // No device at all: not even the mode is asked.
        gateway->close_device(handle);
        handle = -1;
        trovsim_journal_clear();
        QCOMPARE(settings.readFromDevice(true), result_error);
        QCOMPARE(settings.writeToDevice(), result_error);
        QCOMPARE(journalCalls(true), QStringList());

        // Null handle and gateway pointers also give result_error.
        MotorSettings orphan(nullptr, nullptr);
        QCOMPARE(orphan.readFromDevice(true), result_error);
        QCOMPARE(orphan.readBasicFromDevice(), result_error);
    }

    // The program's read of a controller back waits its turn however long another thread holds
    // the gateway, and asks each record once: the device information polling read the mode from too.
    void followsTheHandleAfterAReconnect()
    {
        // The settings hold the handle's address, so the handle from each reopen is used without
        // rebuilding the object.
        MotorSettings settings(&handle, gateway.get());
        gateway->close_device(handle);
        handle = gateway->open_device(axis);
        QVERIFY(handle != -1);
        QCOMPARE(settings.readBasicFromDevice(), result_ok);
        QCOMPARE(settings.entype.EngineType, 3u);

        gateway->close_device(handle);
        handle = gateway->open_device(axis);
        trovsim_journal_clear();
        QCOMPARE(gateway->getMode(handle), 2);
        // Holding get_status inside a polling thread keeps the gateway busy; the scope guard
        // releases the call and joins the thread even if a check fails early.
        QCOMPARE(trovsim_hold_call(axis, "get_status"), 0);
        std::thread polling([this] { status_t state{}; gateway->get_status(handle.load(), &state); });
        const auto joined = qScopeGuard([&polling] { trovsim_release_call(axis, "get_status"); polling.join(); });
        QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);
        std::atomic<qint64> clock{0};
        AxisCourier courier(gateway.get(), &handle, QStringLiteral("SN 1"), [&clock] { return clock.load(); });
        auto read = std::make_shared<ReconnectRead>(ReconnectRead::What::Both, ControllerIdentity(), settings);
        QList<AxisCourier::Outcome> outcomes;
        ReconnectRead::send(courier, QStringLiteral("Reading the settings"), read, &handle, &courier,
                            [&outcomes](result_t, AxisCourier::Outcome outcome) { outcomes << outcome; });
        // The fake clock moves past startLimitMs before the gateway is freed, and the read must
        // still end with Done.
        clock += AxisCourier::startLimitMs;
        courier.watchWaits();
        QCOMPARE(trovsim_release_call(axis, "get_status"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes, QList<AxisCourier::Outcome>{AxisCourier::Outcome::Done}, scaledMs(5000));
        // Removing duplicates must change nothing, so every call, including device information and
        // the name, ran once.
        QStringList calls = journalCalls(true);
        calls.removeDuplicates();
        QCOMPARE(calls, journalCalls(true));
        QVERIFY(calls.contains("get_device_information") && calls.contains("get_controller_name"));
    }

    // The axis' polling waits for one record at a time: its display moves on between records.
    void pollingIsPausedRecordByRecord()
    {
        MotorSettings settings(&handle, gateway.get());
        int pausedBetween = 0;
        // This runs after each record and counts the records during which polling was still
        // paused; the count must stay 0.
        const MotorSettings::EachRecord each = [&](int, result_t) {
            pausedBetween += ControllerPollingPause::paused(&handle);
            return true;
        };
        // One pass reads while the PID getter is held, and the other writes while the UART setter
        // is held; the uart and extio flags are set only for the write pass.
        for (const char* call : {"get_pid_settings", "set_uart_settings"}) {
            const bool write = call[0] == 's';
            settings.toWrite[MotorSettings::UartRecord] = settings.toWrite[MotorSettings::ExtioRecord] = write;
            QCOMPARE(trovsim_hold_call(axis, call), 0);
            result_t result = result_error;
            std::thread transfer([&] { result = write ? settings.writeToDevice(nullptr, each) : settings.readFromDevice(true, each); });
            const int held = trovsim_wait_held(axis, call, scaledMs(10000));
            // The pause state is sampled while the call is held, before release, so it reflects
            // the pause during that record.
            const bool paused = ControllerPollingPause::paused(&handle);
            trovsim_release_call(axis, call);
            transfer.join();
            QCOMPARE(held, 0);
            QVERIFY(paused);
            QCOMPARE(result, result_ok);
            QCOMPARE(pausedBetween, 0);
            QVERIFY(!ControllerPollingPause::paused(&handle));
        }
    }

    // Copying and assignment duplicate records and flags by value but keep the same handle and
    // gateway pointers; edits to the copy leave the original at 1200 with an empty name.
    void copiesAreIndependentSnapshots()
    {
        MotorSettings settings(&handle, gateway.get());
        QCOMPARE(settings.readFromDevice(true), result_ok);
        settings.toWrite[MotorSettings::BrakeRecord] = true;
        MotorSettings copy(settings);
        copy.engine.NomVoltage = 1;
        std::strcpy(copy.controllerName.ControllerName, "copy");
        QCOMPARE(settings.engine.NomVoltage, 1200u);
        QCOMPARE(settings.controllerName.ControllerName[0], '\0');
        QVERIFY(copy.toWrite[MotorSettings::BrakeRecord]);
        QVERIFY(copy.valid[MotorSettings::EngineRecord]);
        QCOMPARE(copy.handle, &handle);
        QCOMPARE(copy.gateway, gateway.get());

        // Assigning into an object built separately takes over the copy's edited values.
        MotorSettings scratch(&handle, gateway.get());
        scratch = copy;
        QCOMPARE(scratch.engine.NomVoltage, 1u);
        QCOMPARE(QByteArray(scratch.controllerName.ControllerName), QByteArray("copy"));
    }

    // Modes 2, 5 and 9 give 2, 16 and 256, while 0, 1, 10 and the largest uint give 1.
    void microstepDivisor_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<int>("divisor");
        QTest::newRow("zero") << 0u << 1;
        QTest::newRow("full") << 1u << 1;
        QTest::newRow("half") << 2u << 2;
        QTest::newRow("1/16") << 5u << 16;
        QTest::newRow("1/256") << 9u << 256;
        QTest::newRow("ten") << 10u << 1;
        QTest::newRow("huge") << 0xFFFFFFFFu << 1;
    }

    void microstepDivisor()
    {
        QFETCH(uint, mode);
        QFETCH(int, divisor);
        // The computation needs no device, so null pointers are enough here.
        MotorSettings settings(nullptr, nullptr);
        settings.engine.MicrostepMode = mode;
        QCOMPARE(settings.microstepDivisor(), divisor);
    }

private:
    // Directory handed to the simulator on every init.
    QTemporaryDir dataDir;
    // Filled in by openOnFreshSimulator and handed back in cleanup through closeAndRelease.
    std::unique_ptr<DeviceInterface> gateway;
    // Atomic because polling and transfer threads read it while the test thread reopens the
    // device; -1 is the value used when no device is open.
    std::atomic<device_t> handle{-1};
};

QTEST_GUILESS_MAIN(TestMotorSettings)
#include "tst_motor_settings.moc"
