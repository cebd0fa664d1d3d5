/*
 * Tests UpdateThread, the polling thread for one axis, on a simulated controller. The cases check
 * what a tick reads given the shared chartRecording, joystickCalibrationOpen and analogDataWanted
 * flags, how busy and failing answers are handled, the cadence in firmware and bootloader modes,
 * and reconnection after an unplug. init opens the axis, builds thread number 3 on the shared
 * atomic handle with fastTiming and the shortest reconnect interval, and attaches a SampleLog.
 * Cases either call update() directly or start the thread and wait on the log. The concurrency
 * cases hold simulated calls to fix how ControllerPollingPause, closeDevice and commands from
 * other threads interleave with a read in flight.
 */
#include <QDeadlineTimer>
#include "support/TestTime.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "device/ControllerPollingPause.h"
#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "tests/device/PollingTestSupport.h"
#include "tests/support/GatewayWaits.h"
#include "trovsim.h"

namespace {

// The one simulated axis every case works on.
const char* const axis = "sim:axis1";

// Calls of a library function on that axis, as counted by the simulator.
int calls(const char* function) { return trovsim_call_count(axis, function); }

// A 10 ms firmware period, a 200 ms bootloader period and a 30 ms busy pause, which
// busyAnswerPausesWithoutSample measures.
UpdateThread::Timing fastTiming()
{
    UpdateThread::Timing timing;
    timing.firmwarePeriodMs = 10;
    timing.bootloaderPeriodMs = 200;
    timing.busyPauseMs = 30;
    return timing;
}

} // namespace

// Lives in the test's thread; proves that samples reach a GUI-thread receiver queued and whole.
class QueuedReceiver : public QObject
{
    Q_OBJECT
public:
    // Mode of every sample delivered, in order of arrival.
    QList<int> modes;
    // The thread each delivery ran on; the case expects the test's own thread.
    QList<Qt::HANDLE> threads;
public slots:
    void onSample(int, QDateTime time, status_t, chart_data_t, analog_data_t, bool, int mode)
    {
        // Sample timestamps must arrive in UTC.
        QCOMPARE(time.timeSpec(), Qt::UTC);
        modes.append(mode);
        threads.append(QThread::currentThreadId());
    }
};

class TestUpdateThread : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The shared flags are cleared, so every case starts with only the status read wanted.
        chartRecording = false;
        joystickCalibrationOpen = false;
        analogDataWanted = false;
        handle = openOnFreshSimulator(gateway, axis);
        QVERIFY(handle != -1);
        // Built as axis number 3, which the samples carry back as their number.
        thread = std::make_unique<UpdateThread>(3, nullptr, &handle, axis, gateway.get());
        thread->setTiming(fastTiming());
        thread->setReconnectInterval(UpdateThread::minReconnectIntervalMs);
        samples = std::make_unique<SampleLog>();
        samples->attach(thread.get());
    }

    void cleanup()
    {
        thread.reset(); // stops and waits
        closeAndRelease(gateway, handle);
        QVERIFY(!ControllerPollingPause::paused(&handle));
    }

    void ticksReadOnlyWhatIsWanted()
    {
        // Paused: the mode is still asked, nothing else is read and nothing is emitted.
        {
            ControllerPollingPause pause(&handle);
            thread->update();
        }
        // The first tick read the device information even though it was paused.
        QCOMPARE(calls("get_device_information"), 1);
        QCOMPARE(calls("get_status"), 0);
        QCOMPARE(samples->size(), 0);

        thread->update();
        QCOMPARE(calls("get_status"), 1);
        QCOMPARE(calls("get_chart_data"), 0);
        QCOMPARE(calls("get_analog_data"), 0);
        QCOMPARE(calls("get_device_information"), 1); // the mode is cached
        QVector<Sample> s = samples->snapshot();
        QCOMPARE(s.size(), 1);
        QCOMPARE(s[0].number, 3);
        QVERIFY(s[0].connect);
        QCOMPARE(s[0].mode, 2);

        // An open joystick calibration alone is enough to make the tick read chart data.
        joystickCalibrationOpen = true;
        thread->update();
        QCOMPARE(calls("get_chart_data"), 1);
        joystickCalibrationOpen = false;
        chartRecording = true;
        analogDataWanted = true;
        // Chart recording brings another chart read, and the analog flag brings the first analog
        // read.
        thread->update();
        QCOMPARE(calls("get_chart_data"), 2);
        QCOMPARE(calls("get_analog_data"), 1);
        QCOMPARE(samples->size(), 3);

        // Results other than busy and lost still make a sample.
        QCOMPARE(trovsim_force_result(axis, "get_status", -2, 1), 0);
        thread->update();
        s = samples->snapshot();
        QCOMPARE(s.size(), 4);
        QVERIFY(s.last().connect);
    }

    void busyAnswerPausesWithoutSample_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::newRow("status") << QByteArray("get_status");
        QTest::newRow("chart") << QByteArray("get_chart_data");
        QTest::newRow("analog") << QByteArray("get_analog_data");
    }

    void busyAnswerPausesWithoutSample()
    {
        QFETCH(QByteArray, function);
        chartRecording = true;
        analogDataWanted = true;
        // Forces the busy answer -1 on the next call of one of the three reads.
        QCOMPARE(trovsim_force_result(axis, function.constData(), -1, 1), 0);
        QElapsedTimer paused;
        paused.start();
        thread->update();
        // The tick lasted at least the 30 ms busy pause and made no sample.
        QVERIFY(paused.elapsed() >= 30);
        QCOMPARE(samples->size(), 0);
        // The next tick succeeds again and gives a connected sample.
        thread->update();
        QCOMPARE(samples->size(), 1);
        QVERIFY(samples->snapshot().at(0).connect);
    }

    void bootloaderReadsOnlyTheStatusAtTheSlowCadence()
    {
        // Puts the axis into its bootloader, then reopens it so the next tick sees the new mode
        // rather than the cached one.
        QCOMPARE(trovsim_enter_bootloader(axis, 1), 0);
        reopen();
        chartRecording = true;
        analogDataWanted = true;
        thread->update();
        QVector<Sample> s = samples->snapshot();
        QCOMPARE(s.size(), 1);
        QVERIFY(s[0].connect);
        QCOMPARE(s[0].mode, 1);
        QCOMPARE(calls("get_status"), 1);
        QCOMPARE(calls("get_chart_data"), 0);
        QCOMPARE(calls("get_analog_data"), 0);
        // The tick switched the thread to the bootloader period.
        QCOMPARE(thread->pollPeriod(), fastTiming().bootloaderPeriodMs);
        // Chart and analog records never read are sent as zeros.
        QCOMPARE(s[0].chart.Joy, 0u);
        QCOMPARE(s[0].analog.SupVoltage, 0);

        // Back in the firmware: the first tick brings back the fast cadence.
        QCOMPARE(trovsim_unplug(axis), 0);
        // Unplugging and plugging back returns the axis to its firmware, and the reopen clears the
        // cached mode.
        QCOMPARE(trovsim_plug(axis, 1), 0);
        reopen();
        thread->update();
        QCOMPARE(samples->snapshot().last().mode, 2);
        QCOMPARE(thread->pollPeriod(), fastTiming().firmwarePeriodMs);
    }

    void timerFollowsTheMode()
    {
        QCOMPARE(trovsim_enter_bootloader(axis, 1), 0);
        reopen();
        thread->start(QThread::HighestPriority);
        QVERIFY(samples->waitForCount(6));
        // Bootloader samples come the slow period apart: four gaps take at least three periods
        // however long a busy machine held the first sample back (the fast cadence takes 40 ms).
        QVector<Sample> s = samples->snapshot();
        // Time from sample 1 to sample 5, skipping sample 0, whose timing depends on when the
        // thread started.
        const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(s[5].at - s[1].at).count();
        QVERIFY2(span >= fastTiming().bootloaderPeriodMs * 3, qPrintable(QString::number(span)));

        // A power cycle boots the valid firmware again; the handle is lost meanwhile.
        QCOMPARE(trovsim_unplug(axis), 0);
        QCOMPARE(trovsim_plug(axis, 1), 0);
        // Waits for 25 firmware samples after the power cycle, so that enough gaps exist for the
        // median below.
        QVERIFY(samples->waitFor([](const QVector<Sample>& all) {
            int firmware = 0;
            for (const Sample& one : all)
                firmware += one.connect && one.mode == 2;
            return firmware >= 25;
        }));
        // The fast cadence is back once most gaps between firmware samples lie well under the slow
        // period: a late slow tick shortens only the gap after the one it stretched, never most.
        s = samples->snapshot();
        int first = -1;
        for (int i = 0; i < s.size() && first < 0; ++i)
            first = s[i].connect && s[i].mode == 2 ? i : -1;
        std::vector<qint64> gaps;
        for (int i = first + 1; i < s.size(); ++i)
            gaps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(s[i].at - s[i - 1].at).count());
        // Partial sort that puts the median gap at the middle index.
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        const qint64 median = gaps[gaps.size() / 2];
        // With the 200 ms slow period the median must be below 150 ms.
        QVERIFY2(median < fastTiming().bootloaderPeriodMs * 3 / 4, qPrintable(QString::number(median)));
    }

    void unplugAnnouncesLossThenReconnectsWithNewHandle()
    {
        // The counter is reset so that the reconnection line is counted from this case only.
        ReconnectLineCounter lines;
        ReconnectLineCounter::reset();
        QueuedReceiver receiver;
        // A string-based connection to a receiver in the test's thread, so every sample crosses
        // threads queued.
        QVERIFY(connect(thread.get(),
                        SIGNAL(finished(int, QDateTime, status_t, chart_data_t, analog_data_t, bool, int)),
                        &receiver, SLOT(onSample(int, QDateTime, status_t, chart_data_t, analog_data_t, bool, int))));
        const device_t first = handle;
        thread->start(QThread::HighestPriority);
        QVERIFY(samples->waitForCount(2));

        QCOMPARE(trovsim_unplug(axis), 0);
        // Three lost samples with mode -1 prove that at least three reconnection attempts were
        // made.
        QVERIFY(samples->waitFor([](const QVector<Sample>& s) { return SampleLog::countOf(s, false, -1) >= 3; }));
        QCOMPARE(trovsim_plug(axis, 0), 0);
        // Done once a loss was seen and the last three samples are connected and in firmware mode.
        QVERIFY(samples->waitFor([](const QVector<Sample>& s) {
            return s.size() >= 3 && SampleLog::countOf(s, false, -1) > 0
                && SampleLog::countOf(s, true, 2, s.size() - 3) == 3;
        }));
        thread->stopRequest = true;
        QVERIFY(thread->wait(scaledMs(10000)));

        // Normal samples, exactly one loss in firmware mode, one -1 per attempt, then normal again.
        const QVector<Sample> s = samples->snapshot();
        int i = 0;
        while (i < s.size() && s[i].connect)
            QCOMPARE(s[i++].mode, 2);
        QVERIFY(i >= 2);
        // The first loss is reported in the firmware mode the axis was last seen in.
        QVERIFY(!s[i].connect);
        QCOMPARE(s[i++].mode, 2);
        int attempts = 0;
        while (i < s.size() && !s[i].connect) {
            QCOMPARE(s[i++].mode, -1);
            ++attempts;
        }
        QVERIFY(attempts >= 3);
        QCOMPARE(ReconnectLineCounter::count(), 1);   // said once, not once an attempt
        for (; i < s.size(); ++i) {
            QVERIFY(s[i].connect);
            QCOMPARE(s[i].mode, 2);
        }
        QVERIFY(handle != -1);
        QVERIFY(handle != first);
        QCOMPARE(openHandles(axis), 1);

        // Every sample the log kept must also reach the queued receiver.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.modes.size(), s.size(), scaledMs(5000));
        QVERIFY(receiver.modes.contains(-1));
        // Delivered on the thread that owns the receiver, not on the polling thread.
        QCOMPARE(receiver.threads.first(), QThread::currentThreadId());
    }

    void tickWithoutDeviceReconnectsBeforeItsSample()
    {
        // The device is closed and the handle cleared behind the thread's back, as if it were
        // already lost.
        QCOMPARE(gateway->close_device(handle), 0);
        handle = -1;
        thread->update();
        const QVector<Sample> s = samples->snapshot();
        // The tick first reports the missing device with mode -1, reconnects, and its own sample
        // still reports no connection with mode 0.
        QCOMPARE(s.size(), 2);
        QVERIFY(!s[0].connect);
        QCOMPARE(s[0].mode, -1);
        QVERIFY(!s[1].connect);
        QCOMPARE(s[1].mode, 0);
        QVERIFY(handle != -1);
        QCOMPARE(openHandles(axis), 1);
    }

    // A command that waited for the gateway while a status read held it must not take that
    // read's sample for its answer: the read was counted before the command went out.
    void aReadCountedBeforeACommandStaysOlderThanIt()
    {
        // Read numbers of connected samples, in emission order; written from other threads, so
        // guarded by numbersLock.
        QVector<quint64> readNumbers;
        std::mutex numbersLock;
        connect(thread.get(), &UpdateThread::sampleRead, thread.get(),
                [&](int, QDateTime, status_t, chart_data_t, analog_data_t, bool connect, int, quint64 number) {
                    std::lock_guard<std::mutex> lock(numbersLock);
                    if (connect)
                        readNumbers.append(number);
                },
                Qt::DirectConnection);
        // The first read, numbered before anything is held.
        thread->update();
        QCOMPARE(trovsim_hold_call(axis, "get_status"), 0);
        // The second tick blocks inside get_status and holds the gateway.
        std::thread ticker([&] { thread->update(); });
        std::future<quint64> command;
        // Runs at scope exit, even when a check returns early: it frees every held call, then
        // joins the ticker and waits for the command.
        const Finally release([&] {
            trovsim_clear_faults();
            if (ticker.joinable())
                ticker.join();
            if (command.valid())
                command.wait();
        });
        QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);
        // Counts threads waiting for the gateway, so the test knows when the command has started
        // waiting.
        const GatewayWaits waits;
        command = std::async(std::launch::async, [&] {
            // Takes the read count when the command succeeds, or 0 on failure, which fails the
            // check below.
            return gateway->command_sstp(handle) == result_ok ? thread->statusReadsBegun() : 0;
        });
        // The command waits for the gateway now; it gives up after about a second.
        QVERIFY(QTest::qWaitFor([] { return GatewayWaits::count() > 0; }, scaledMs(5000)));
        QCOMPARE(trovsim_release_call(axis, "get_status"), 0);
        ticker.join();
        const quint64 readsAtCommand = command.get();
        QVERIFY(readsAtCommand > 0);
        thread->update();
        std::lock_guard<std::mutex> lock(numbersLock);
        // Three reads: one before the hold, the held one, and one after the command.
        QCOMPARE(readNumbers.size(), 3);
        QVERIFY(readNumbers[0] < readNumbers[1]);
        QVERIFY2(readNumbers[1] <= readsAtCommand, "the held read passed for one after the command");
        // A read that started after the command must be numbered above it.
        QVERIFY(readNumbers[2] > readsAtCommand);
    }

    void pausingWaitsForTheReadInFlight()
    {
        chartRecording = true;
        analogDataWanted = true;
        QCOMPARE(trovsim_hold_call(axis, "get_status"), 0);
        std::thread ticker([&] { thread->update(); });
        std::atomic<bool> pausedNow{false};
        std::promise<void> letGo;
        // Shared, so the pausing thread can wait on it while the Finally block can still set the
        // promise.
        std::shared_future<void> letGoSeen = letGo.get_future().share();
        std::future<void> pausing;
        bool letGoSet = false;
        // Runs at scope exit: frees held calls, lets the pause go if the test has not already done
        // so, then joins both threads.
        const Finally release([&] {
            trovsim_clear_faults();
            if (!letGoSet)
                letGo.set_value();
            if (ticker.joinable())
                ticker.join();
            if (pausing.valid())
                pausing.wait();
        });
        QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);

        // Takes the pause on another thread and keeps it until letGo is set.
        pausing = std::async(std::launch::async, [&] {
            ControllerPollingPause pause(&handle);
            pausedNow = true;
            letGoSeen.wait();
        });
        // Begun, so the tick's next test sees it, but waiting for the tick's call.
        QTRY_VERIFY_WITH_TIMEOUT(ControllerPollingPause::paused(&handle), scaledMs(5000));
        // The pause is already visible, but its constructor has not returned yet, because it waits
        // for the held read.
        QVERIFY(!pausedNow);

        // The pause waits for this one call only: a further read would stay held.
        QCOMPARE(trovsim_hold_call(axis, "get_chart_data"), 0);
        QCOMPARE(trovsim_release_call(axis, "get_status"), 0);
        // Releasing the status read lets the pause's constructor return.
        QTRY_VERIFY_WITH_TIMEOUT(pausedNow, scaledMs(2000));
        ticker.join();
        // The tick that was under way saw the pause: no further reads, no sample.
        QCOMPARE(calls("get_status"), 1);
        QCOMPARE(calls("get_chart_data"), 0);
        QCOMPARE(calls("get_analog_data"), 0);
        QCOMPARE(samples->size(), 0);

        // Nor does any later tick while the pause lives.
        thread->update();
        thread->update();
        QCOMPARE(calls("get_status"), 1);
        QCOMPARE(samples->size(), 0);

        // The chart hold is released; the chart read was never reached.
        QCOMPARE(trovsim_release_call(axis, "get_chart_data"), 0);
        letGoSet = true;
        // Lets the pause's destructor run, which ends the pause.
        letGo.set_value();
        pausing.get();
        thread->update();
        // With no pause left, the next tick reads again and makes one sample.
        QCOMPARE(samples->size(), 1);
    }

    void closeDuringAReadNeverReadsTheClosedHandle()
    {
        chartRecording = true;
        QCOMPARE(trovsim_hold_call(axis, "get_status"), 0);
        std::thread ticker([&] { thread->update(); });
        std::future<void> closer;
        const Finally release([&] {
            trovsim_clear_faults();
            if (ticker.joinable())
                ticker.join();
            if (closer.valid())
                closer.wait();
        });
        QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);
        // Closes from another thread while the tick is held in its status read.
        closer = std::async(std::launch::async, [&] { thread->closeDevice(); });
        // The close waits for the read under way, not for the whole tick.
        QCOMPARE(closer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        QCOMPARE(trovsim_hold_call(axis, "get_chart_data"), 0);
        QCOMPARE(trovsim_release_call(axis, "get_status"), 0);
        // Either the tick reads the chart before the close, on the handle still in place, or it
        // sees the change and reads nothing more.
        QDeadlineTimer deadline(scaledMs(5000));
        // Until the close finishes, any chart read that still comes must find the handle in place,
        // and it is released so the tick can end.
        while (closer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired()) {
            if (trovsim_wait_held(axis, "get_chart_data", 10) == 0) {
                QVERIFY(handle != -1);
                QCOMPARE(trovsim_release_call(axis, "get_chart_data"), 0);
            }
        }
        ticker.join();
        QCOMPARE(closer.wait_for(std::chrono::milliseconds(scaledMs(5000))), std::future_status::ready);
        bool closed = false;
        // Once close_device appears in the journal, no chart read may follow it.
        for (const trovsim_call_t& call : journal()) {
            closed = closed || isCall(call, "close_device");
            QVERIFY2(!closed || !isCall(call, "get_chart_data"), "chart read on a closed handle");
        }
        QVERIFY(closed);
        // closeDevice leaves the shared handle at -1.
        QCOMPARE(handle.load(), -1);
    }

    void closeFromAnErrorSlotOnTheSameThread_data()
    {
        QTest::addColumn<QByteArray>("failing");
        QTest::newRow("tick's read") << QByteArray("get_status");
        QTest::newRow("close itself") << QByteArray("close_device");
    }

    // A slot connected directly to the gateway's error runs on the thread that made the call,
    // while that thread may be inside a tick's read or inside closeDevice itself.
    void closeFromAnErrorSlotOnTheSameThread()
    {
        QFETCH(QByteArray, failing);
        chartRecording = true;
        // The chosen call fails once with -2, which makes the gateway emit its error.
        QCOMPARE(trovsim_force_result(axis, failing.constData(), -2, 1), 0);
        connect(gateway.get(), &DeviceInterface::errorSignal, this,
                [this](const char*, result_t) { thread->closeDevice(); }, Qt::DirectConnection);
        std::future<void> call = std::async(std::launch::async, [&] {
            if (failing == "close_device")
                thread->closeDevice();
            else
                thread->update();
        });
        // Aborts instead of failing, because the destructor of a std::async future would block on
        // a deadlocked call forever.
        if (call.wait_for(std::chrono::milliseconds(scaledMs(5000))) != std::future_status::ready)
            qFatal("closeDevice from an error slot deadlocked");
        // Disconnected so that this slot does not outlive the case.
        disconnect(gateway.get(), &DeviceInterface::errorSignal, this, nullptr);
        QCOMPARE(handle.load(), -1);
        bool closed = false;
        for (const trovsim_call_t& c : journal()) {
            closed = closed || isCall(c, "close_device");
            QVERIFY2(!closed || !isCall(c, "get_chart_data"), "chart read on a closed handle");
        }
        QVERIFY(closed);
    }

    void stopWhileAbsentEndsTheReconnectWait()
    {
        // The longest reconnect interval, so the stop below has to cut the wait short.
        thread->setReconnectInterval(UpdateThread::maxReconnectIntervalMs);
        thread->start(QThread::HighestPriority);
        QVERIFY(samples->waitForCount(1));
        QCOMPARE(trovsim_unplug(axis), 0);
        // The lost sample comes right before the wait for the next attempt.
        QVERIFY(samples->waitFor([](const QVector<Sample>& s) { return SampleLog::countOf(s, false, -1) >= 1; }));

        // Requested while the thread waits for its next reconnection attempt.
        thread->stopRequest = true;
        // A stop that waited out the interval would keep the thread a minute more.
        if (!thread->wait(scaledMs(10000)))
            qFatal("the polling thread did not stop within 10 s of a %d ms reconnect wait",
                   UpdateThread::maxReconnectIntervalMs);
        // The thread ends with no handle set and none open on the axis.
        QCOMPARE(handle.load(), -1);
        QCOMPARE(openHandles(axis), 0);
    }

    void reconnectIntervalStaysInBounds_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("kept");
        // Zero and negative values are raised to the minimum.
        QTest::newRow("negative") << -5 << UpdateThread::minReconnectIntervalMs;
        QTest::newRow("zero") << 0 << UpdateThread::minReconnectIntervalMs;
        QTest::newRow("250") << 250 << 250;
        // The largest int is cut down to the maximum.
        QTest::newRow("huge") << 2147483647 << UpdateThread::maxReconnectIntervalMs;
    }

    void reconnectIntervalStaysInBounds()
    {
        QFETCH(int, asked);
        QFETCH(int, kept);
        thread->setReconnectInterval(asked);
        QCOMPARE(thread->reconnectInterval(), kept);
    }

    void constructorCopiesAndBoundsTheName()
    {
        QByteArray longName(400, 'n');
        std::atomic<device_t> none{-1};
        // A parent is passed but not kept, and the 400-byte name is cut to deviceNameSize - 1
        // characters.
        UpdateThread copy(0, this, &none, longName.constData(), gateway.get());
        QVERIFY(!copy.parent());
        QCOMPARE(qstrlen(copy.deviceName), uint(UpdateThread::deviceNameSize - 1));
        QCOMPARE(copy.deviceNameText.size(), UpdateThread::deviceNameSize - 1);
        // A new thread starts with a 1000 ms reconnect interval.
        QCOMPARE(copy.reconnectInterval(), 1000);
        UpdateThread named(0, nullptr, &none, axis, gateway.get());
        QCOMPARE(QByteArray(named.deviceName), QByteArray(axis));
        QCOMPARE(named.deviceNameText, QString(axis));
    }

private:
    void reopen()
    {
        // Closes and reopens the axis so the thread reads the mode anew; clearing the journal
        // makes call counts start from the new handle.
        gateway->close_device(handle);
        trovsim_journal_clear();
        handle = gateway->open_device(axis);
        QVERIFY(handle != -1);
    }

    std::unique_ptr<DeviceInterface> gateway;
    // Shared with the thread under test; -1 when no device is open.
    std::atomic<device_t> handle{-1};
    std::unique_ptr<UpdateThread> thread;
    std::unique_ptr<SampleLog> samples;
};

QTEST_GUILESS_MAIN(TestUpdateThread)
#include "tst_updatethread.moc"
