/*
 * Checks how ControllerSettings reads a controller's identity (serial number, firmware and
 * bootloader versions, device information) through a DeviceInterface gateway backed by the trovsim
 * simulator. Before each test, init opens the axis on a fresh simulator, resets the shared flags
 * deviceInitOk and lastFailedFunction, and clears the journal so call counts start from zero.
 * After each test, cleanup closes the handle and checks that no polling pause was left behind. The
 * tests cover firmware and bootloader modes, how failures are reported, keeping old values when
 * reads fail, nested polling pauses, and waiting for a polling tick that is already running.
 */
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "device/ControllerPollingPause.h"
#include "device/ControllerSettings.h"
#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "tests/device/PollingTestSupport.h"
#include "support/TestTime.h"
#include "trovsim.h"

namespace {

const char* const axis = "sim:axis1";
const QString axisName = QString::fromLatin1(axis);

// Counts the journal's calls to the named function on the axis; each test relies on the journal
// clear in init, or its own clear, to start this count at zero.
int calls(const char* function) { return trovsim_call_count(axis, function); }

} // namespace

class TestControllerSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The tests assert on these process-wide flags after failures, so each test must start
        // from a passing verdict and no named failure.
        deviceInitOk = true;
        lastFailedFunction = "";
        handle = openOnFreshSimulator(gateway, axis);
        QVERIFY(handle != -1);
        trovsim_journal_clear();
    }

    void cleanup()
    {
        closeAndRelease(gateway, handle);
        // A ControllerSettings pauses polling only while it reads, so any pause still held here
        // would outlive the object that took it.
        QVERIFY(!ControllerPollingPause::paused(&handle));
    }

    void firmwareModeReadsTheWholeIdentity()
    {
        // The final true makes the constructor read the identity at once; with false (as in
        // nothingIsReadUntilAsked) the journal stays empty.
        ControllerSettings identity(&handle, gateway.get(), &axisName, true);
        QVERIFY(!identity.parent());
        // Pointer comparison: deviceName keeps the address it was given, so axisName must outlive
        // the object.
        QCOMPARE(identity.deviceName, &axisName);
        // These are the simulator's default identity values for the axis.
        QCOMPARE(identity.serialNumber, 10001u);
        QCOMPARE(identity.firmwareMajor, 4u);
        QCOMPARE(identity.firmwareMinor, 1u);
        QCOMPARE(identity.firmwareRelease, 0u);
        QCOMPARE(identity.bootloaderMajor, 1u);
        QCOMPARE(identity.bootloaderMinor, 2u);
        QCOMPARE(identity.bootloaderRelease, 0u);
        QVERIFY(identity.bootloaderVersionRead);
        QCOMPARE(QByteArray(identity.deviceInformation.Manufacturer), QByteArray("TROV"));
        QCOMPARE(QByteArray(identity.deviceInformation.ManufacturerId), QByteArray("SM"));
        QCOMPARE(QByteArray(identity.deviceInformation.ProductDescription), QByteArray("SIMSTEP"));
        QVERIFY(deviceInitOk);
        QVERIFY(!ControllerPollingPause::paused(&handle));

        // The bootloader version is read once per object.
        identity.readDeviceIdentity();
        // The second read asked for the serial number again but not for the bootloader version,
        // because bootloaderVersionRead stops a repeat within the same object.
        QCOMPARE(calls("get_bootloader_version"), 1);
        QCOMPARE(calls("get_serial_number"), 2);
    }

    void nothingIsReadUntilAsked()
    {
        ControllerSettings identity(&handle, gateway.get(), &axisName, false);
        QCOMPARE(journal().size(), 0);
        QCOMPARE(identity.serialNumber, 0u);
        QCOMPARE(identity.deviceInformation.Manufacturer[0], '\0');
        QVERIFY(!identity.bootloaderVersionRead);
    }

    void bootloaderModeKeepsTheFirmwareVersion()
    {
        // The axis enters its bootloader, and the handle is reopened so that the gateway sees the
        // new mode.
        QCOMPARE(trovsim_enter_bootloader(axis, 1), 0);
        gateway->close_device(handle);
        handle = gateway->open_device(axis);
        QVERIFY(handle != -1);
        trovsim_journal_clear();

        ControllerSettings identity(&handle, gateway.get(), &axisName, true);
        // In bootloader mode the firmware version is never asked for, and its fields stay at zero.
        QCOMPARE(calls("get_firmware_version"), 0);
        QCOMPARE(identity.firmwareMajor, 0u);
        QCOMPARE(identity.firmwareMinor, 0u);
        QCOMPARE(identity.firmwareRelease, 0u);
        QCOMPARE(identity.bootloaderMajor, 1u);
        QCOMPARE(identity.bootloaderMinor, 2u);
        QCOMPARE(identity.serialNumber, 10001u);
        QCOMPARE(QByteArray(identity.deviceInformation.ProductDescription), QByteArray("SIMBOOT"));
        QVERIFY(deviceInitOk);
    }

    // With handle -1 the firmware read is skipped and the other three reads are still tried.
    // lastFailedFunction names the last one attempted, get_device_information.
    void noDeviceTriesTheOtherThreeAndNamesTheLastFailure()
    {
        gateway->close_device(handle);
        handle = -1;
        ControllerSettings identity(&handle, gateway.get(), &axisName, true);
        QVERIFY(!deviceInitOk);
        QCOMPARE(QByteArray(lastFailedFunction.load()), QByteArray("get_device_information"));
        QVERIFY(!identity.bootloaderVersionRead);
        int firmware = 0, bootloader = 0, serial = 0, information = 0;
        for (const trovsim_call_t& call : journal()) {
            firmware += isCall(call, "get_firmware_version");
            bootloader += isCall(call, "get_bootloader_version");
            serial += isCall(call, "get_serial_number");
            information += isCall(call, "get_device_information");
        }
        QCOMPARE(firmware, 0);
        QCOMPARE(bootloader, 1);
        QCOMPARE(serial, 1);
        QCOMPARE(information, 1);
    }

    void failedReadsKeepThePreviousIdentity()
    {
        ControllerSettings identity(&handle, gateway.get(), &axisName, true);
        QVERIFY(deviceInitOk);
        // This snapshot is compared byte for byte below, to prove that failed reads wrote nothing
        // into the record.
        const device_information_t before = identity.deviceInformation;

        // Lost controller: every read fails, whatever the library leaves in the records.
        QCOMPARE(trovsim_unplug(axis), 0);
        // Read::StartUp lets a failure clear deviceInitOk. The return value names the last read
        // that failed.
        QCOMPARE(QByteArray(identity.readDeviceIdentity(ControllerSettings::Read::StartUp)),
                 QByteArray("get_device_information"));
        QVERIFY(!deviceInitOk);
        QCOMPARE(QByteArray(lastFailedFunction.load()), QByteArray("get_device_information"));
        QCOMPARE(identity.serialNumber, 10001u);
        QCOMPARE(identity.firmwareMajor, 4u);
        QCOMPARE(identity.firmwareMinor, 1u);
        QCOMPARE(std::memcmp(&identity.deviceInformation, &before, sizeof before), 0);

        // One failing read names itself and leaves the others fresh.
        QCOMPARE(trovsim_plug(axis, 0), 0);
        gateway->close_device(handle);
        handle = gateway->open_device(axis);
        QVERIFY(handle != -1);
        deviceInitOk = true;
        // Only the serial number read is made to fail, so the other reads can succeed and refresh
        // their fields.
        QCOMPARE(trovsim_force_result(axis, "get_serial_number", -1, 1), 0);
        lastFailedFunction = "";
        // A later read names the failure but leaves the start-up verdict alone.
        QCOMPARE(QByteArray(identity.readDeviceIdentity()), QByteArray("get_serial_number"));
        // A read without StartUp leaves both deviceInitOk and lastFailedFunction as they were,
        // even though it failed.
        QVERIFY(deviceInitOk);
        QCOMPARE(QByteArray(lastFailedFunction.load()), QByteArray(""));
        // The failed serial read kept the earlier value.
        QCOMPARE(identity.serialNumber, 10001u);
    }

    void pollingComesBackOnlyWhenNobodyElsePausesIt()
    {
        {
            // The outer pause is still held when the settings object's own pause ends, so polling
            // must stay paused until outer goes.
            ControllerPollingPause outer(&handle);
            ControllerSettings identity(&handle, gateway.get(), &axisName, true);
            QVERIFY(ControllerPollingPause::paused(&handle));
        }
        QVERIFY(!ControllerPollingPause::paused(&handle));
        ControllerSettings identity(&handle, gateway.get(), &axisName, true);
        QVERIFY(!ControllerPollingPause::paused(&handle));
    }

    void readsWaitForThePollingTickInFlight()
    {
        // update() is called directly on another thread to run exactly one polling tick, with no
        // thread loop.
        UpdateThread poller(0, nullptr, &handle, axis, gateway.get());
        ControllerSettings identity(&handle, gateway.get(), &axisName, false);
        // Holding get_status keeps that tick in flight, so the identity read below has to wait for
        // it.
        QCOMPARE(trovsim_hold_call(axis, "get_status"), 0);
        std::thread ticker([&] { poller.update(); });
        std::future<void> reading;
        // If a check fails early, this releases the held call and joins both workers so the test
        // cannot hang.
        const Finally release([&] {
            trovsim_release_call(axis, "get_status");
            ticker.join();
            if (reading.valid())
                reading.wait();
        });
        QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);

        reading = std::async(std::launch::async, [&] { identity.readDeviceIdentity(); });
        // A 50 ms timeout and no serial read yet show that the read is blocked behind the tick.
        QCOMPARE(reading.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        QCOMPARE(calls("get_serial_number"), 0);

        QCOMPARE(trovsim_release_call(axis, "get_status"), 0);
        reading.get();
        // Every identity read came after the status read had ended.
        const QVector<trovsim_call_t> calls = journal();
        // status ends at the index of the last get_status call, and firstIdentity at the index of
        // the first serial read. firstIdentity > status therefore proves that no identity read
        // overlapped the tick.
        int status = -1, firstIdentity = -1;
        for (int i = 0; i < calls.size(); ++i) {
            if (isCall(calls[i], "get_status"))
                status = i;
            else if (firstIdentity < 0 && isCall(calls[i], "get_serial_number"))
                firstIdentity = i;
        }
        QVERIFY(status >= 0);
        QVERIFY(firstIdentity > status);
        QCOMPARE(identity.serialNumber, 10001u);
    }

private:
    std::unique_ptr<DeviceInterface> gateway;
    // Atomic because polling pauses are keyed by its address and several threads read it.
    std::atomic<device_t> handle{-1};
};

QTEST_GUILESS_MAIN(TestControllerSettings)
#include "tst_controllersettings.moc"
