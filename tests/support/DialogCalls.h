#ifndef DIALOGCALLS_H
#define DIALOGCALLS_H

// What a settings dialog test does and watches: a click on the button box, the set_ calls the
// simulator's journal holds.

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

#include "device/AxisCourier.h"
#include "device/DeviceInterface.h"
#include "settingsdlg/SettingsDlg.h"
#include "TestTime.h"
#include "trovsim.h"

// The axis' courier a settings dialog goes through, named as the windows name the axis
// ("SN 10001").
inline std::unique_ptr<AxisCourier> axisCourier(DeviceInterface& gateway, std::atomic<device_t>& handle)
{
    uint32_t serial = 0;
    gateway.get_serial_number(handle.load(), &serial);
    return std::make_unique<AxisCourier>(&gateway, &handle, QStringLiteral("SN %1").arg(serial));
}

inline QStringList setCalls()
{
    QStringList calls;
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call;
        if (trovsim_journal_entry(i, &call) == 0 && qstrncmp(call.function, "set_", 4) == 0)
            calls << QString::fromLatin1(call.function);
    }
    return calls;
}

// The library calls this thread has made, or had refused, through any gateway: a window whose
// count does not move left every call to other threads.
inline quint64 callsOnThisThread()
{
    const DeviceInterface::CallCounts counts = DeviceInterface::callCountsHere();
    return counts.made + counts.refused;
}

// Until the dialog's reads and writes on the axis' courier have replied, for at most ms (scaled).
inline bool settled(SettingsDlg& dialog, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    while (dialog.transferUnderWay() && clock.elapsed() < scaledMs(ms)) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return !dialog.transferUnderWay();
}

// A button of the box clicked, and what it sent to the controller replied.
inline void click(SettingsDlg& dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which)->click();
    settled(dialog);
}

// One of the dialog's own buttons ("saveFlashBtn") clicked, and its transfers replied.
inline void pressButton(SettingsDlg& dialog, const char* name)
{
    dialog.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    settled(dialog);
}

#endif // DIALOGCALLS_H
