#ifndef SLOWCONTROLLER_H
#define SLOWCONTROLLER_H

#include <QLabel>
#include <QTest>
#include <QTimer>

#include "SimulatedAxis.h"
#include "TestTime.h"

// The device moving at half speed on the real clock, each of its calls taking 0.8 s; open()
// starts its settings read. Empty when label showed a new position at least three times, and for
// every status read polling made but two (the read's stage check, the one under way), while ten
// records were read; else how many. Quick again afterwards.
template <typename Open>
QString positionsUnshownWhileRead(const char* device, const QLabel* label, Open open)
{
    trovsim_clock_manual(0);
    trovsim_set_time_scale(0.5);
    trovsim_external_command(device, MVCMD_MOVE, 1000000, 0);
    slowEveryCall(device, 800, 800);
    const auto recordsRead = [device] {
        int read = 0;
#define COUNT_RECORD(name) read += trovsim_call_count(device, "get_" #name);
        DEVICE_INTERFACE_RECORDS(COUNT_RECORD)
#undef COUNT_RECORD
        return read;
    };
    const int before = recordsRead();
    QString shown = label->text();
    int changes = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        changes += label->text() != shown;
        shown = label->text();
    });
    look.start(5);
    const int reads = trovsim_call_count(device, "get_status");
    open();
    const bool read = QTest::qWaitFor([&] { return recordsRead() - before >= 10; }, scaledMs(30000));
    const int polled = trovsim_call_count(device, "get_status") - reads;
    trovsim_clear_faults();
    trovsim_set_time_scale(1);
    return read && changes >= 3 && changes >= polled - 2 ? QString() : QStringLiteral("%1 of %2").arg(changes).arg(polled);
}

#endif // SLOWCONTROLLER_H
