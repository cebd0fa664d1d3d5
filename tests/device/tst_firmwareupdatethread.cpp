/*
 * Tests FirmwareUpdateThread running alongside the UpdateThread that polls the same simulated
 * axis, both sharing one DeviceInterface and one atomic handle. init opens the axis on a fresh
 * simulator, gives the poller short periods and attaches a SampleLog to it. It also spies on
 * update_finished and records, in the emitting thread, how many samples existed and whether
 * polling was unpaused at that moment. Cases cover rejected files, which must leave the handle and
 * controller untouched, a good image that restarts the controller, a corrupt image, and an upload
 * racing the poller's own reconnection. runToTheEnd advances the simulated clock while an update
 * waits.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "device/ControllerPollingPause.h"
#include "device/DeviceInterface.h"
#include "device/FirmwareUpdateThread.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "tests/device/PollingTestSupport.h"
#include "support/TestTime.h"
#include "trovsim.h"

namespace {

// The one simulated axis every case works on.
const char* const axis = "sim:axis1";

// Calls of a library function on that axis, as counted by the simulator.
int calls(const char* function) { return trovsim_call_count(axis, function); }

// Builds an image in the simulator's format with a 1000-byte payload; the 4096-byte buffer is cut
// to the size the simulator reports writing.
QByteArray firmwareImage(uint32_t major, uint32_t minor, uint32_t release)
{
    const QByteArray payload(1000, 'p');
    QByteArray image(4096, '\0');
    const size_t size = trovsim_make_firmware_image(major, minor, release,
                                                    reinterpret_cast<const uint8_t*>(payload.constData()),
                                                    uint32_t(payload.size()), reinterpret_cast<uint8_t*>(image.data()),
                                                    size_t(image.size()));
    image.resize(int(size));
    return image;
}

} // namespace

class TestFirmwareUpdateThread : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every case writes its files into this temporary directory, so it must have been created.
        QVERIFY(files.isValid());
        handle = openOnFreshSimulator(gateway, axis);
        QVERIFY(handle != -1);
        // The poller gets the address of the shared handle, so a handle the firmware thread
        // reopens is the one the poller uses next.
        poller = std::make_unique<UpdateThread>(0, nullptr, &handle, axis, gateway.get());
        UpdateThread::Timing timing;
        timing.firmwarePeriodMs = 10;
        timing.bootloaderPeriodMs = 20;
        timing.busyPauseMs = 10;
        poller->setTiming(timing);
        // The shortest reconnect interval, so the poller's reconnection attempts follow each other
        // quickly.
        poller->setReconnectInterval(UpdateThread::minReconnectIntervalMs);
        samples = std::make_unique<SampleLog>();
        samples->attach(poller.get());
        firmware = std::make_unique<FirmwareUpdateThread>(nullptr, poller.get(), gateway.get());
        firmware->setRestartWait(0);
        // Recreated for every case; cleanup destroys it before the thread it watches.
        results = std::make_unique<QSignalSpy>(firmware.get(), &FirmwareUpdateThread::update_finished);
        {
            // Reset under the mutex because the lambda below writes these fields from the firmware
            // thread.
            std::lock_guard<std::mutex> lock(finishMutex);
            finishedAtSample = -1;
            pollingAtFinish = false;
        }
        // Where the samples stood, and whether polling was back, when the result went out.
        connect(
            firmware.get(), &FirmwareUpdateThread::update_finished, firmware.get(),
            [this](int) {
                // Read at the moment of emission on the firmware thread, so finishedAtSample marks
                // where the samples stood when the result went out.
                const int sampled = samples->size();
                std::lock_guard<std::mutex> lock(finishMutex);
                finishedAtSample = sampled;
                // True when no ControllerPollingPause was alive on the handle, meaning polling had
                // already been let go when the result was emitted.
                pollingAtFinish = !ControllerPollingPause::paused(&handle);
            },
            Qt::DirectConnection);
    }

    void cleanup()
    {
        // A run still waiting for the controller gives up once the polling thread is stopped.
        poller->stopRequest = true;
        // Torn down in this order: the spy before the thread it spies on, the firmware thread
        // before the poller it was given, and both before the handle is closed.
        results.reset();
        firmware.reset();
        poller.reset();
        closeAndRelease(gateway, handle);
        // Every run must end with no pause left on the handle.
        QVERIFY(!ControllerPollingPause::paused(&handle));
    }

    void unusableFileLeavesTheControllerAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("no name") << "no name";
        QTest::newRow("empty") << "empty";
        QTest::newRow("directory") << "directory";
        if (geteuid() != 0) // permissions do not bind the superuser; the directory row covers it there
            QTest::newRow("no read permission") << "no read permission";
        // One byte over the largest accepted image size.
        QTest::newRow("larger than 16 MiB") << "too large";
        // The file is a valid image, but the axis is moving, so the run must refuse to start the
        // upload.
        QTest::newRow("a good image, the axis moving") << "moving";
    }

    void unusableFileLeavesTheControllerAlone()
    {
        QFETCH(QString, kind);
        QString name = files.filePath(kind + ".cod");
        if (kind == "no name") {
            name.clear();
        } else if (kind == "empty") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "directory") {
            QVERIFY(QDir().mkpath(name));
        } else if (kind == "no read permission" || kind == "moving") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(firmwareImage(4, 2, 0)) > 0, true);
            file.close();
            // For the moving row the axis is sent moving to 9000; for the other row the file is
            // left writable by its owner only, so it cannot be read.
            QVERIFY(kind == "moving" ? gateway->command_move(handle, 9000, 0) == result_ok
                                     : file.setPermissions(QFileDevice::WriteOwner));
        } else if (kind == "too large") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file only needs the right size; its content is never read.
            QVERIFY(file.resize(FirmwareUpdateThread::maxImageSize + 1));
        }

        const device_t before = handle;
        firmware->setFirmwareFileName(name);
        QCOMPARE(firmware->firmwareFileName(), name);
        firmware->start();
        QVERIFY(firmware->wait(scaledMs(10000)));
        QCOMPARE(results->count(), 1);
        // Every unusable file gives -123, while the moving axis gives axisMoving.
        QCOMPARE(results->at(0).at(0).toInt(), kind == "moving" ? FirmwareUpdateThread::axisMoving : -123);
        // The handle is unchanged, nothing was closed or uploaded, and the only open is the one
        // from init.
        QCOMPARE(handle.load(), before);
        QCOMPARE(calls("close_device"), 0);
        QCOMPARE(calls("command_update_firmware"), 0);
        QCOMPARE(calls("open_device"), 1);
        // The poller was never started or ticked, so no samples exist yet.
        QCOMPARE(samples->size(), 0);
        QVERIFY(pollingAtFinish);

        // Polling goes on.
        poller->update();
        QCOMPARE(samples->size(), 1);
        QVERIFY(samples->snapshot().at(0).connect);
    }

    void ownerMayDeleteTheThreadWhileItRuns()
    {
        firmware->setFirmwareFileName(files.filePath("missing.cod"));
        // The spy is dropped first, so it never outlives the thread deleted below.
        results.reset();
        std::atomic<int> result{0};
        connect(
            firmware.get(), &FirmwareUpdateThread::update_finished, firmware.get(), [&](int r) { result = r; },
            Qt::DirectConnection);
        firmware->start();
        firmware.reset(); // waits for the run
        // The directly connected lambda ran on the worker thread before the deletion returned, so
        // the result is already set.
        QCOMPARE(result.load(), -123);
    }

    void goodImageRestartsIntoTheNewFirmware()
    {
        const QString name = writeImage("good.cod", firmwareImage(4, 2, 0));
        // The poller runs on its own thread from here on; two samples prove it is polling before
        // the upload starts.
        poller->start(QThread::HighestPriority);
        QVERIFY(samples->waitForCount(2));

        // A real upload takes a while: polls keep coming meanwhile and must not touch the closed handle.
        QCOMPARE(trovsim_delay_call(axis, "command_update_firmware", 100, 1), 0);
        // Kept to show that the run ends on a different, newly opened handle.
        const device_t before = handle;
        firmware->setFirmwareFileName(name);
        firmware->start();
        // The restarted controller is waited for on simulated time, which runToTheEnd advances.
        QVERIFY(runToTheEnd());
        QCOMPARE(results->at(0).at(0).toInt(), 0);
        QVERIFY(pollingAtFinish);
        QVERIFY(handle != -1);
        // The reopen after the restart yields a new handle value.
        QVERIFY(handle != before);

        // Polling resumes under the new firmware.
        QVERIFY(samples->waitFor([this](const QVector<Sample>& s) {
            // At least two connected firmware-mode samples, counted from the sample index at which
            // the result went out.
            return SampleLog::countOf(s, true, 2, finishedAt()) >= 2;
        }));
        poller->stopRequest = true;
        QVERIFY(poller->wait(scaledMs(10000)));

        // Until the result: announcements of a missing controller, from the reconnection (mode -1)
        // or, once the image is out and polling is back, from this axis' own tick (mode 0); and,
        // once the controller is back, samples of its firmware.
        const QVector<Sample> s = samples->snapshot();
        // Index of the first sample that reports no connection.
        int firstLoss = 0;
        while (firstLoss < s.size() && s[firstLoss].connect)
            ++firstLoss;
        // The loss must come before the result, because the upload closes the handle first.
        QVERIFY(firstLoss < finishedAt());
        for (int i = firstLoss; i < finishedAt(); ++i) {
            const bool expected = s[i].connect ? s[i].mode == 2 : (s[i].mode == -1 || s[i].mode == 0);
            QVERIFY2(expected, qPrintable(QStringLiteral("sample %1: %2 %3").arg(i).arg(s[i].connect).arg(s[i].mode)));
        }
        uint32_t major = 0, minor = 0, release = 0;
        QCOMPARE(gateway->get_firmware_version(handle, &major, &minor, &release), 0);
        QCOMPARE(major, 4u);
        QCOMPARE(minor, 2u);
        // Exactly one handle is open on the axis, so neither thread left an extra one behind.
        QCOMPARE(openHandles(axis), 1);
        noPollingCallWhileClosed();
    }

    void uploadErrorStillReopensInWhateverModeItRuns()
    {
        QByteArray image = firmwareImage(4, 2, 0);
        image[image.size() - 1] = char(image.at(image.size() - 1) ^ 0x5a); // a bad checksum
        const QString name = writeImage("bad.cod", image);
        QSignalSpy errors(gateway.get(), &DeviceInterface::errorSignal);
        firmware->setFirmwareFileName(name);
        firmware->start();
        QVERIFY(runToTheEnd());
        // A failed upload gives -1, yet polling is unpaused and a handle is open again.
        QCOMPARE(results->at(0).at(0).toInt(), -1);
        QVERIFY(pollingAtFinish);
        QVERIFY(handle != -1);
        // The gateway reports one error, and it names command_update_firmware.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(QByteArray(errors.at(0).at(0).value<const char*>()), QByteArray("command_update_firmware"));

        // The controller stayed in its bootloader: the next tick shows it.
        poller->update();
        QCOMPARE(samples->snapshot().last().mode, 1);
        QCOMPARE(openHandles(axis), 1);
    }

    void pollingAndFirmwareReconnectionsLeaveOneHandle()
    {
        const QString name = writeImage("good.cod", firmwareImage(4, 3, 1));
        poller->start(QThread::HighestPriority);
        QVERIFY(samples->waitForCount(1));
        // Unplugging while polling runs; the poller then reports the loss and keeps retrying with
        // mode -1 samples.
        QCOMPARE(trovsim_unplug(axis), 0);
        QVERIFY(samples->waitFor([](const QVector<Sample>& s) { return SampleLog::countOf(s, false, -1) >= 2; }));

        // The upload starts while the polling thread is still trying to reopen the controller.
        firmware->setFirmwareFileName(name);
        firmware->start();
        // Within 50 ms the run has not ended: it is waiting for the axis, which is still missing.
        QVERIFY(!firmware->wait(50));
        // Waiting for that reconnection must not keep the axis paused meanwhile.
        QVERIFY(!ControllerPollingPause::paused(&handle));
        // Plugging the axis back in lets one of the reconnections succeed.
        QCOMPARE(trovsim_plug(axis, 0), 0);
        QVERIFY(runToTheEnd());
        QCOMPARE(results->at(0).at(0).toInt(), 0);
        QVERIFY(samples->waitFor([this](const QVector<Sample>& s) {
            return SampleLog::countOf(s, true, 2, finishedAt()) >= 2;
        }));
        poller->stopRequest = true;
        QVERIFY(poller->wait(scaledMs(10000)));

        QVERIFY(handle != -1);
        QCOMPARE(openHandles(axis), 1);
        uint32_t major = 0, minor = 0, release = 0;
        QCOMPARE(gateway->get_firmware_version(handle, &major, &minor, &release), 0);
        // Minor version 3 comes from the 4.3.1 image written for this case.
        QCOMPARE(minor, 3u);
        noPollingCallWhileClosed();
    }

private:
    QString writeImage(const QString& fileName, const QByteArray& image)
    {
        const QString name = files.filePath(fileName);
        QFile file(name);
        // An empty name is returned when the file cannot be written in full.
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
            return QString();
        return name;
    }

    // Taken under the mutex because the value is written on the firmware thread.
    int finishedAt()
    {
        std::lock_guard<std::mutex> lock(finishMutex);
        return finishedAtSample;
    }

    // Moves the simulated clock on while the run waits for the restarted controller.
    bool runToTheEnd()
    {
        // At most 2000 rounds, each waiting 5 ms of real time and moving the simulated clock on by
        // 50 ms, which gives up to 100 simulated seconds.
        for (int i = 0; i < 2000 && !firmware->wait(5); ++i)
            trovsim_advance_ms(50);
        // True only when the run ended and emitted exactly one result.
        return firmware->isFinished() && results->count() == 1;
    }

    // Between the close before the upload and the reopen, no status read reached the library.
    void noPollingCallWhileClosed()
    {
        const QVector<trovsim_call_t> calls = journal();
        // Index of the first command_update_firmware call in the journal; the loop stops as soon
        // as one is found.
        int upload = -1;
        for (int i = 0; i < calls.size() && upload < 0; ++i)
            upload = isCall(calls[i], "command_update_firmware") ? i : -1;
        // Greater than zero, because a close must come before the upload.
        QVERIFY(upload > 0);
        int close = upload;
        // Walks back from the upload to the nearest close_device before it.
        while (close >= 0 && !isCall(calls[close], "close_device"))
            --close;
        int reopen = upload;
        // Walks forward to the first open_device that returned a valid handle, skipping failed
        // attempts while the controller restarts.
        while (reopen < calls.size() && !(isCall(calls[reopen], "open_device") && calls[reopen].result >= 0))
            ++reopen;
        QVERIFY(close >= 0);
        QVERIFY(reopen < calls.size());
        // Calls from the close up to the successful reopen must include no status read and no
        // device information read.
        for (int i = close; i < reopen; ++i) {
            QVERIFY2(!isCall(calls[i], "get_status"), calls[i].function);
            QVERIFY2(!isCall(calls[i], "get_device_information"), calls[i].function);
        }
    }

    QTemporaryDir files;
    std::unique_ptr<DeviceInterface> gateway;
    // Shared by the poller, the firmware thread and the test; -1 when no device is open.
    std::atomic<device_t> handle{-1};
    std::unique_ptr<UpdateThread> poller;
    std::unique_ptr<SampleLog> samples;
    std::unique_ptr<FirmwareUpdateThread> firmware;
    std::unique_ptr<QSignalSpy> results;
    std::mutex finishMutex;
    // Stays -1 until the result is emitted.
    int finishedAtSample = -1;
    bool pollingAtFinish = false;
};

QTEST_GUILESS_MAIN(TestFirmwareUpdateThread)
#include "tst_firmwareupdatethread.moc"
