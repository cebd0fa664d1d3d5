#include <QTest>
#include "support/TestTime.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "device/ControllerPollingPause.h"
#include "device/DeviceInterface.h"
#include "tests/device/PollingTestSupport.h"
#include "trovsim.h"

namespace {

const char* const axis = "sim:axis1";

using Pause = ControllerPollingPause;

} // namespace

class TestControllerPollingPause : public QObject
{
    Q_OBJECT

private slots:
    void overlappingPausesReleaseOnlyAtTheLastAndOnlyTheirController()
    {
        std::atomic<device_t> x{1}, y{2};
        QVERIFY(!Pause::paused(&x));
        auto first = std::make_unique<Pause>(&x);
        QVERIFY(Pause::paused(&x));
        QVERIFY(!Pause::beginTick(&x));
        // Another controller is polled on.
        QVERIFY(!Pause::paused(&y));
        QVERIFY(Pause::beginTick(&y));
        Pause::endTick(&y);
        {
            Pause second(&x);
            QVERIFY(Pause::paused(&x));
        }
        QVERIFY(Pause::paused(&x)); // the first still holds it
        first.reset();
        QVERIFY(!Pause::paused(&x));
        QVERIFY(Pause::beginTick(&x));
        Pause::endTick(&x);
    }

    void pausingWaitsForTheTickInFlight()
    {
        std::atomic<device_t> x{1};
        QVERIFY(Pause::beginTick(&x));
        bool tickEnded = false;
        std::promise<void> release;
        std::future<void> pausing;
        // A failure leaves early: end the tick and let the pause go, so nothing hangs.
        const Finally cleanUp([&] {
            if (!tickEnded)
                Pause::endTick(&x);
            release.set_value();
            if (pausing.valid())
                pausing.wait_for(std::chrono::milliseconds(scaledMs(5000)));
        });
        std::atomic<bool> returned{false};
        pausing = std::async(std::launch::async, [&] {
            Pause pause(&x);
            returned = true;
            release.get_future().wait_for(std::chrono::milliseconds(scaledMs(10000)));
        });
        // The pause has begun (the tick's next test would see it) but waits for the tick's end.
        QTRY_VERIFY_WITH_TIMEOUT(Pause::paused(&x), scaledMs(5000));
        QVERIFY(!returned);
        QVERIFY(!Pause(&x, std::chrono::milliseconds(20)).held()); // a bounded wait gives up, and knows it
        tickEnded = true;
        Pause::endTick(&x);
        QTRY_VERIFY_WITH_TIMEOUT(returned, scaledMs(5000));
        QVERIFY(!Pause::beginTick(&x));
    }

    // A tick a pause turned away is called for when the pause goes, once polling has had no turn
    // for a while and for longer than its last tick (on a stepped clock). A courier's pause that
    // gives turns (a transfer's) lets it read on, and ends at the courier's call bar.
    void aTickTurnedAwayRunsBeforeTheNextPause()
    {
        std::atomic<device_t> x{1};
        std::atomic<int> called{0};
        std::atomic<bool> bar{false};
        std::future<void> next;
        qint64 now = 0;
        Pause::setClock([&now] { return now; });
        Pause::setTickCaller(&x, [&called] { ++called; });
        // A failure leaves early: nothing is owed then, and the pause goes.
        const Finally unset([&x, &next] {
            Pause::setTickCaller(&x, {});
            if (next.valid())
                next.wait();
            Pause::setClock({});
        });
        QVERIFY(Pause::beginTick(&x));
        now += 1000;
        Pause::endTick(&x);
        { Pause untouched(&x); }
        QCOMPARE(called.load(), 0); // no tick came meanwhile: none is owed
        for (const int ms : {Pause::turnIntervalMs, 500}) { // owed 2.5 times the tick's 1 s after it
            auto first = std::make_unique<Pause>(&x);
            QVERIFY(!Pause::beginTick(&x));
            now += ms;
            first.reset();
            QCOMPARE(called.load(), ms == 500 ? 1 : 0);
        }

        QVERIFY(Pause::beginTick(&x));
        next = std::async(std::launch::async, [&] {
            DeviceInterface::setThreadCallBar(&bar);
            Pause::setGivesTurns(true);
            { Pause pause(&x); }
            Pause::setGivesTurns(false);
            DeviceInterface::setThreadCallBar(nullptr);
        });
        QTRY_VERIFY_WITH_TIMEOUT(Pause::paused(&x), scaledMs(5000));
        QVERIFY(!Pause::tickMustStop(&x));
        bar = true;
        Pause::wakeWaiting();
        QCOMPARE(next.wait_for(std::chrono::milliseconds(scaledMs(5000))), std::future_status::ready);
        Pause::endTick(&x);

        // A polling thread that stops is owed nothing: a pause then waits for no tick.
        auto first = std::make_unique<Pause>(&x);
        QVERIFY(!Pause::beginTick(&x));
        now += 5000;
        first.reset();
        Pause::setTickCaller(&x, {});
        { Pause last(&x); }
        QCOMPARE(called.load(), 2);
    }

    void manyTicksAndPausesNeverOverlap()
    {
        // The poller's tick makes a library call; every fiftieth round the test holds it, so a
        // pause is sure to arrive while a tick is in flight.
        QCOMPARE(trovsim_reset(nullptr, ""), 0);
        trovsim_clear_faults();
        std::atomic<device_t> id{open_device(axis)};
        QVERIFY(id != -1);
        std::atomic<bool> stop{false};
        std::atomic<int> ticking{0};
        std::atomic<int> overlaps{0};
        std::atomic<bool> silent{false};
        std::thread poller([&] {
            while (!stop) {
                if (!Pause::beginTick(&id))
                    continue;
                ++ticking;
                status_t status;
                get_status(id, &status);
                if (silent)
                    ++overlaps;
                --ticking;
                Pause::endTick(&id);
            }
        });
        const Finally cleanUp([&] {
            stop = true;
            trovsim_clear_faults();
            poller.join();
            device_t closing = id;
            close_device(&closing);
        });
        for (int i = 0; i < 500 && overlaps == 0; ++i) {
            const bool held = i % 50 == 0;
            if (held) {
                QCOMPARE(trovsim_hold_call(axis, "get_status"), 0);
                QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);
            }
            auto pausing = std::async(std::launch::async, [&] {
                Pause pause(&id);
                silent = true;
                if (ticking != 0)
                    ++overlaps;
                silent = false;
            });
            if (held) {
                // Paused, but still waiting for the held call's tick.
                QTRY_VERIFY_WITH_TIMEOUT(Pause::paused(&id), scaledMs(5000));
                QCOMPARE(pausing.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
                QCOMPARE(trovsim_release_call(axis, "get_status"), 0);
            }
            QCOMPARE(pausing.wait_for(std::chrono::milliseconds(scaledMs(5000))), std::future_status::ready);
        }
        QCOMPARE(overlaps.load(), 0);
        QVERIFY(!Pause::paused(&id));
    }
};

QTEST_GUILESS_MAIN(TestControllerPollingPause)
#include "tst_controllerpollingpause.moc"
