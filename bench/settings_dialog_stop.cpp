// The single-axis window on a simulated stepper whose every call takes 0, 100 and 800 ms: the
// settings dialog opened, an edit applied, and Save to flash, each with STOP pressed 1 s after
// (an Apply's halfway through its write), or once the transfer is in. For each, the largest gap of the window's
// event loop (a 10 ms heartbeat), the time from the STOP click to its command_stop's return, and
// the status reads a second of the two other controllers, polled meanwhile as another window's
// axes are, and of the window's own controller, from the start to the transfer's end (shown for
// transfers of half a second or more). A dialog opened and read whole, with no STOP, gives the
// cost of the transfer: its time over that of its own calls, the reads of its axis' polling
// between its records taken out.
// Goals: no gap over 50 ms; a STOP within the call under way plus its own; the others read ten
// times a second; a whole transfer at most 1.3 times its own calls.
// Usage: QT_QPA_PLATFORM=offscreen bench_settings_dialog_stop [ms a call ...] (0 100 800 if none)

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchStats.h"
#include "bench/WindowHome.h"
#include "device/DeviceInterface.h"
#include "device/UpdateThread.h"
#include "log/MessageLog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "settingsdlg/SettingsDlg.h"
#include "tests/support/DialogCalls.h"
#include "tests/support/PageEdits.h"
#include "tests/support/RecordingPrompter.h"
#include "trovsim.h"

namespace {

const char* const axis = "sim:axis1";
const char* const others[] = {"sim:axis2", "sim:axis3"};

// The two other controllers, each polled through a gateway and a thread of its own.
struct OtherAxes
{
    std::array<DeviceInterface, 2> gateways;
    std::array<std::atomic<device_t>, 2> handles{};
    std::array<std::unique_ptr<UpdateThread>, 2> polling;

    bool start()
    {
        for (int i = 0; i < 2; ++i) {
            handles[size_t(i)] = gateways[size_t(i)].open_device(others[i]);
            if (handles[size_t(i)] == -1)
                return false;
            polling[size_t(i)] =
                std::make_unique<UpdateThread>(unsigned(i + 1), nullptr, &handles[size_t(i)], others[i], &gateways[size_t(i)]);
            polling[size_t(i)]->start();
        }
        return true;
    }
    ~OtherAxes()
    {
        for (int i = 0; i < 2; ++i) {
            polling[size_t(i)].reset();
            if (handles[size_t(i)] != -1)
                gateways[size_t(i)].close_device(handles[size_t(i)]);
        }
    }
};

int statusReads(const char* device) { return trovsim_call_count(device, "get_status"); }

// Every call of the library the window and its dialog make.
std::vector<const char*> everyCall()
{
    std::vector<const char*> calls{"get_status",           "get_chart_data",         "get_analog_data",
                                   "get_firmware_version", "get_bootloader_version", "get_serial_number",
                                   "get_device_information"};
#define BENCH_RECORD(name) calls.push_back("get_" #name), calls.push_back("set_" #name);
    DEVICE_INTERFACE_RECORDS(BENCH_RECORD)
#undef BENCH_RECORD
#define BENCH_COMMAND(name) calls.push_back(#name);
    DEVICE_INTERFACE_COMMANDS(BENCH_COMMAND)
#undef BENCH_COMMAND
    return calls;
}

// The calls of the axis so far that are not its polling's (whose only reads are of the status
// here).
int ownCalls(const MainWindow& window)
{
    int calls = 0;
    for (const char* call : everyCall())
        calls += trovsim_call_count(axis, call);
    return calls - int(window.pollingThread()->statusReadsBegun());
}

void slowDown(int ms)
{
    trovsim_clear_faults();
    if (ms > 0) {
        for (const char* call : everyCall())
            trovsim_delay_call(axis, call, ms, 1000000);
    }
}

// The journal notes a call once it has returned.
bool stopReturned()
{
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call{};
        if (trovsim_journal_entry(i, &call) == 0 && std::strcmp(call.function, "command_stop") == 0)
            return true;
    }
    return false;
}

void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures
{
    double gap = 0;
    double stop = -1;
    // Status reads a second while the transfer ran: the fewer of the other two controllers', and
    // the window's own; -1 for a transfer too short to tell.
    double othersRead = -1;
    double ownRead = -1;
    // A transfer that ended before the STOP: its time over its own calls' at ms a call; -1 else.
    double cost = -1;
};

// Starts the transfer, presses STOP stopAfterMs later (or when the transfer is in), and waits
// for both.
Figures run(MainWindow& window, SettingsDlg& dialog, int ms, int stopAfterMs, const std::function<void()>& start)
{
    double gap = 0;
    QElapsedTimer sinceBeat;
    sinceBeat.start();
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        gap = std::max(gap, bench::elapsedMs(sinceBeat));
        sinceBeat.restart();
    });
    heartbeat.start(10);
    const int readsBefore[] = {statusReads(others[0]), statusReads(others[1]), statusReads(axis)};
    const int callsBefore = ownCalls(window);
    start();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < stopAfterMs && dialog.transferUnderWay())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Figures figures;
    const int calls = ownCalls(window) - callsBefore;
    if (!dialog.transferUnderWay() && ms > 0 && calls > 0)
        figures.cost = bench::elapsedMs(clock) / (double(calls) * ms);
    trovsim_journal_clear();
    QElapsedTimer stopClock;
    stopClock.start();
    window.form()->stopBtn->click();
    while (stopClock.elapsed() < 10000) {
        if (figures.stop < 0 && stopReturned())
            figures.stop = bench::elapsedMs(stopClock);
        if (figures.stop >= 0 && !dialog.transferUnderWay())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    heartbeat.stop();
    figures.gap = std::max(gap, bench::elapsedMs(sinceBeat));
    const double seconds = bench::elapsedMs(clock) / 1000.0;
    if (seconds >= 0.5) {
        figures.othersRead =
            std::min(statusReads(others[0]) - readsBefore[0], statusReads(others[1]) - readsBefore[1]) / seconds;
        figures.ownRead = (statusReads(axis) - readsBefore[2]) / seconds;
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const WindowHome home;

    QApplication app(argc, argv);
    if (trovsim_reset(nullptr, "") != 0)
        return 1;
    MessageLog log;
    messageLog = &log;
    // A box of a transfer cut short is answered at once.
    RecordingPrompter prompter;
    MessagePrompter::install(&prompter);
    DeviceInterface gateway;
    const device_t handle = gateway.open_device(axis);
    if (handle == -1)
        return 1;
    MainWindow window(nullptr, handle, QString::fromLatin1(axis), &gateway);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    if (window.init() != MainWindow::InitStatus::Ready)
        return 1;
    OtherAxes otherAxes;
    if (!otherAxes.start())
        return 1;
    window.show();
    wait(500);
    SettingsDlg& dialog = *window.settingsDialog();

    std::printf("settings dialog with STOP 1 s after each transfer (goals: no gap over 50 ms, STOP within the "
                "call under way plus its own, the other controllers read ten times a second)\n");
    std::printf("%-10s %-16s %14s %16s %16s %14s %12s %8s\n", "call", "transfer", "largest gap",
                "STOP to its call", "others' reads/s", "own reads/s", "time/calls", "goal");
    std::vector<int> speeds;
    for (int i = 1; i < argc; ++i)
        speeds.push_back(std::atoi(argv[i]));
    if (speeds.empty())
        speeds = {0, 100, 800};
    bool met = true;
    for (int ms : speeds) {
        for (const char* transfer : {"open", "open whole", "apply", "save to flash"}) {
            const bool whole = std::strcmp(transfer, "open whole") == 0;
            if (whole && ms == 0)
                continue;
            // Each starts from a dialog read whole at normal speed.
            slowDown(0);
            dialog.hide();
            window.form()->settingsBtn->click();
            settled(dialog);
            if (std::strcmp(transfer, "apply") == 0)
                editPage(dialog, SettingsPage::HomePosition);
            if (std::strncmp(transfer, "open", 4) == 0)
                dialog.hide();
            slowDown(ms);
            // The write of one edit is in before 1 s: its STOP comes halfway through its call.
            const bool apply = std::strcmp(transfer, "apply") == 0;
            const Figures figures = run(window, dialog, ms, apply ? ms / 2 : whole ? 600000 : 1000, [&] {
                if (std::strncmp(transfer, "open", 4) == 0)
                    window.form()->settingsBtn->click();
                else if (std::strcmp(transfer, "apply") == 0)
                    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
                else
                    dialog.findChild<QPushButton*>(QStringLiteral("saveFlashBtn"))->click();
            });
            const bool rated = figures.othersRead >= 0;
            const bool ok = figures.gap <= 50 && figures.stop >= 0 && figures.stop <= 2 * ms + 50
                            && (!rated || figures.othersRead >= 9) && (!whole || (figures.cost >= 0 && figures.cost <= 1.3));
            met = met && ok;
            char cost[16] = "-";
            if (figures.cost >= 0)
                std::snprintf(cost, sizeof cost, "%.2f", figures.cost);
            if (rated)
                std::printf("%4d ms    %-16s %11.1f ms %13.1f ms %16.1f %14.1f %12s %8s\n", ms, transfer, figures.gap,
                            figures.stop, figures.othersRead, figures.ownRead, cost, ok ? "met" : "missed");
            else
                std::printf("%4d ms    %-16s %11.1f ms %13.1f ms %16s %14s %12s %8s\n", ms, transfer, figures.gap,
                            figures.stop, "-", "-", cost, ok ? "met" : "missed");
            std::fflush(stdout);
            slowDown(0);
            settled(dialog, 60000);
        }
    }
    std::printf("%s\n", met ? "target met" : "target missed");
    trovsim_clear_faults();
    dialog.hide();
    window.close();
    MessagePrompter::install(nullptr);
    return 0;
}
