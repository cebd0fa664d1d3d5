/*
 * Tests the device search thread against the simulated controller library. Each case resets the
 * simulator, runs a DeviceThread with ENUMERATE_PROBE to the end and checks the four lists its
 * finished signal carries. The search helper builds a fresh thread, waits for it and returns that
 * signal's arguments. callsOf counts library calls in the simulator journal, which shows whether
 * enumerations were released and whether serials were read. init clears injected faults and routes
 * debug messages into debugLines so cases can assert that a search logs nothing; cleanup restores
 * the earlier handler.
 */
#include <QSignalSpy>
#include "support/TestTime.h"
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "device/DeviceInterface.h"
#include "device/DeviceThread.h"
#include "tests/device/PollingTestSupport.h"
#include "trovsim.h"

namespace {

// Debug-level messages caught by keepFoundLines since the last init; messages of other types are
// never stored here.
QStringList debugLines;
// The handler that was in place before init installed keepFoundLines; non-debug messages go on to
// it, and cleanup puts it back.
QtMessageHandler previousHandler = nullptr;

// A search writes nothing to the error output.
void keepFoundLines(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Debug messages are kept and swallowed, not passed on; every other type goes to the previous
    // handler, if there was one.
    if (type == QtDebugMsg)
        debugLines.append(text);
    else if (previousHandler)
        previousHandler(type, context, text);
}

// Number of journal entries for the named library function since the journal was last cleared.
int callsOf(const char* function)
{
    int n = 0;
    // isCall's boolean result is added as 0 or 1, so n ends as the count of matching calls.
    for (const trovsim_call_t& call : journal())
        n += isCall(call, function);
    return n;
}

} // namespace

// Receives the lists queued in the test's thread, as the search window does.
class ListReceiver : public QObject
{
    Q_OBJECT
public:
    // How many finished signals have been delivered; the queued case waits for this to reach
    // exactly 1.
    int received = 0;
    QList<uint32_t> serials;
    QList<Qt::ItemFlags> flags;
public slots:
    // Only the serial and flag lists are stored; the name and description lists are ignored.
    void onFinished(QStringList, QStringList, QList<uint32_t> s, QList<Qt::ItemFlags> f)
    {
        ++received;
        serials = s;
        flags = f;
    }
};

class TestDeviceThread : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        trovsim_clock_manual(1);
        trovsim_clear_faults();
        debugLines.clear();
        // Installed for each case, so debugLines holds only lines from the current case; the
        // returned handler is kept for forwarding and for cleanup.
        previousHandler = qInstallMessageHandler(keepFoundLines);
    }

    void cleanup()
    {
        qInstallMessageHandler(previousHandler);
        trovsim_clear_faults();
    }

    void noControllerGivesFourEmptyLists()
    {
        // With no simulated controllers the search still emits once, with all four lists empty,
        // and logs nothing.
        QCOMPARE(trovsim_reset("none", ""), 0);
        QList<QVariant> result;
        QVERIFY(search(&result));
        QVERIFY(result.at(0).toStringList().isEmpty());
        QVERIFY(result.at(1).toStringList().isEmpty());
        QVERIFY(result.at(2).value<QList<uint32_t>>().isEmpty());
        QVERIFY(result.at(3).value<QList<Qt::ItemFlags>>().isEmpty());
        QCOMPARE(debugLines, QStringList());
    }

    void deviceHeldElsewhereIsListedUnreadable()
    {
        QCOMPARE(trovsim_reset(nullptr, ""), 0);
        // Marks the second axis as held elsewhere, so the search can list it only by its port
        // name, with serial 0 and no item flags.
        QCOMPARE(trovsim_set_busy("sim:axis2", 1), 0);
        QList<QVariant> result;
        QVERIFY(search(&result));
        const QStringList names = result.at(0).toStringList();
        const QStringList descriptions = result.at(1).toStringList();
        const auto serials = result.at(2).value<QList<uint32_t>>();
        const auto flags = result.at(3).value<QList<Qt::ItemFlags>>();
        QCOMPARE(names, QStringList() << "sim:axis1" << "sim:axis2" << "sim:axis3");
        QCOMPARE(descriptions.size(), 3);
        QCOMPARE(serials.size(), 3);
        QCOMPARE(flags.size(), 3);
        // Descriptions are numbered from 1 in port order; a readable device shows its serial and
        // port, and the busy one shows only its port.
        QCOMPARE(descriptions.at(0), QString("1. TROV s/n: SM10001 on sim:axis1"));
        QCOMPARE(serials.at(0), 10001u);
        QCOMPARE(int(flags.at(0)), 0x31);
        QCOMPARE(descriptions.at(1), QString("2. sim:axis2"));
        QCOMPARE(serials.at(1), 0u);
        QCOMPARE(int(flags.at(1)), 0);
        QCOMPARE(descriptions.at(2), QString("3. TROV s/n: SM10003 on sim:axis3"));
        QCOMPARE(debugLines, QStringList());
    }

    void listsArriveQueuedInTheReceiversThread()
    {
        QCOMPARE(trovsim_reset(nullptr, ""), 0);
        DeviceInterface gateway;
        // Constructed with this test as parent, yet the next check expects the thread to have no
        // QObject parent.
        DeviceThread thread(this, &gateway, ENUMERATE_PROBE);
        QVERIFY(!thread.parent());
        ListReceiver receiver;
        QVERIFY(connect(&thread, SIGNAL(finished(QStringList, QStringList, QList<uint32_t>, QList<Qt::ItemFlags>)),
                        &receiver, SLOT(onFinished(QStringList, QStringList, QList<uint32_t>, QList<Qt::ItemFlags>))));
        thread.start();
        // The run is over before any events are processed here; the finished signal reaches the
        // receiver only through the event processing inside the QTRY macro below.
        QVERIFY(thread.wait(scaledMs(10000)));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.received, 1, scaledMs(5000));
        QCOMPARE(receiver.serials, QList<uint32_t>() << 10001u << 10002u << 10003u);
        QCOMPARE(receiver.flags.size(), 3);
    }

    void stopBeforeTheFirstDeviceEmitsNothing()
    {
        QCOMPARE(trovsim_reset(nullptr, ""), 0);
        trovsim_journal_clear();
        DeviceInterface gateway;
        DeviceThread thread(nullptr, &gateway, ENUMERATE_PROBE);
        QSignalSpy spy(&thread, &DeviceThread::finished);
        // Stop is requested before the run starts: it must still free the enumeration it made, but
        // it must read no serial and emit nothing.
        thread.stopRequest = true;
        thread.start();
        QVERIFY(thread.wait(scaledMs(10000)));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(callsOf("get_enumerate_device_serial"), 0);
        QCOMPARE(callsOf("free_enumerate_devices"), 1);
    }

    void searchesReleaseTheirEnumerations()
    {
        QCOMPARE(trovsim_reset(nullptr, ""), 0);
        trovsim_journal_clear();
        DeviceInterface gateway;
        DeviceThread thread(nullptr, &gateway, ENUMERATE_PROBE);
        QSignalSpy spy(&thread, &DeviceThread::finished);
        // The same object runs again for every search.
        for (int i = 0; i < 50; ++i) {
            // Starting the same QThread fifty times in a row; each run must make one
            // enumerate_devices call matched by one free_enumerate_devices call.
            thread.start();
            QVERIFY(thread.wait(scaledMs(10000)));
        }
        QCOMPARE(spy.count(), 50);
        int enumerated = 0, released = 0;
        for (const trovsim_call_t& call : journal()) {
            enumerated += isCall(call, "enumerate_devices");
            // Only frees that returned 0 count as released.
            released += isCall(call, "free_enumerate_devices") && call.result == 0;
        }
        QCOMPARE(enumerated, 50);
        QCOMPARE(released, 50);
    }

    void busyGatewayCountsAsNoDevice()
    {
        // The gateway cannot be had for a second: the enumeration handle is null.
        QCOMPARE(trovsim_reset(nullptr, ""), 0);
        DeviceInterface gateway;
        // Opened here so that the get_status held below keeps the gateway locked for the whole
        // search.
        const device_t id = gateway.open_device("sim:axis1");
        QVERIFY(id != -1);
        QCOMPARE(trovsim_hold_call("sim:axis1", "get_status"), 0);
        // This thread blocks inside get_status until the hold is released, keeping the gateway's
        // lock taken.
        std::thread holder([&] {
            status_t status;
            gateway.get_status(id, &status);
        });
        QCOMPARE(trovsim_wait_held("sim:axis1", "get_status", scaledMs(5000)), 0);
        trovsim_journal_clear();
        QList<QVariant> result;
        // Searches through the same locked gateway: the test expects empty lists, no
        // enumerate_devices call and one debug line.
        const bool searched = search(&result, &gateway);
        // Released before the join, or the holder thread would never return from get_status.
        QCOMPARE(trovsim_release_call("sim:axis1", "get_status"), 0);
        holder.join();
        gateway.close_device(id);

        QVERIFY(searched);
        QVERIFY(result.at(0).toStringList().isEmpty());
        QVERIFY(result.at(1).toStringList().isEmpty());
        QCOMPARE(callsOf("enumerate_devices"), 0);
        // Only the gateway's one note of its lock held too long.
        QCOMPARE(debugLines, QStringList{"DeviceInterface::lock() Mutex is already locked!"});
    }

    void cleanPortNameDropsDotsAndBackslashes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << QByteArray("sim:axis1") << QString("sim:axis1");
        // The string is the Windows device path prefix followed by COM3; dropping every dot and
        // backslash leaves COM3.
        QTest::newRow("windows port") << QByteArray("\\\\.\\COM3") << QString("COM3");
        // Dots are removed wherever they appear, while slashes and colons are kept.
        QTest::newRow("dots inside") << QByteArray("xi-com:/dev/tty.usb.0") << QString("xi-com:/dev/ttyusb0");
        // A name made only of dots and backslashes cleans to an empty string.
        QTest::newRow("only dots") << QByteArray("..\\..") << QString();
        QTest::newRow("empty") << QByteArray("") << QString();
    }

    void cleanPortNameDropsDotsAndBackslashes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, clean);
        QCOMPARE(DeviceThread::cleanPortName(name.constData()), clean);
    }

    void cleanPortNameIsBounded()
    {
        QCOMPARE(DeviceThread::cleanPortName(nullptr), QString());
        // No terminating NUL within the first 256 characters: only those are read.
        char unterminated[300];
        std::memset(unterminated, 'x', sizeof unterminated);
        // 300 non-NUL bytes: the cleaned name stops at 256 characters.
        QCOMPARE(DeviceThread::cleanPortName(unterminated).size(), 256);
    }

private:
    // One search with a fresh thread; keeps the arguments of its one signal.
    static bool search(QList<QVariant>* result, DeviceInterface* gateway = nullptr)
    {
        // Owns a gateway only when the caller passed none; it is destroyed after the thread when
        // the function returns.
        std::unique_ptr<DeviceInterface> own;
        if (!gateway) {
            own = std::make_unique<DeviceInterface>();
            gateway = own.get();
        }
        DeviceThread thread(nullptr, gateway, ENUMERATE_PROBE);
        QSignalSpy spy(&thread, &DeviceThread::finished);
        thread.start();
        // Fails on a timeout, and also when finished fired any number of times other than one.
        if (!thread.wait(scaledMs(10000)) || spy.count() != 1)
            return false;
        *result = spy.at(0);
        // The four arguments are names, descriptions, serials and flags, in that order.
        return result->size() == 4;
    }
};

QTEST_GUILESS_MAIN(TestDeviceThread)
#include "tst_devicethread.moc"
