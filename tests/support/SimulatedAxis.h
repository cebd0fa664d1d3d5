#ifndef SIMULATEDAXIS_H
#define SIMULATEDAXIS_H

// Opening and closing one simulated controller around a test.

#include <atomic>
#include <memory>
#include <vector>

#include "device/DeviceInterface.h"
#include "device/UpdateThread.h"
#include "trovsim.h"

// A fresh simulator (data folder dataDir, "" = in memory) on the stepped clock with no faults
// and an empty journal, and the axis opened through a new gateway; returns the handle, -1 when
// it did not open.
inline device_t openOnFreshSimulator(std::unique_ptr<DeviceInterface>& gateway, const char* axis,
                                     const char* dataDir = "")
{
    if (trovsim_reset(nullptr, dataDir) != 0)
        return -1;
    trovsim_clock_manual(1);
    trovsim_clear_faults();
    trovsim_journal_clear();
    gateway = std::make_unique<DeviceInterface>();
    return gateway->open_device(axis);
}

// Clears the faults, closes the handle if it is open and lets the gateway go.
inline void closeAndRelease(std::unique_ptr<DeviceInterface>& gateway, std::atomic<device_t>& handle)
{
    trovsim_clear_faults();
    if (gateway && handle != -1)
        gateway->close_device(handle);
    handle = -1;
    gateway.reset();
}

// The same, after the axis' polling thread (not started, or stopped here) has gone.
inline void closeAndRelease(std::unique_ptr<UpdateThread>& poller, std::unique_ptr<DeviceInterface>& gateway,
                            std::atomic<device_t>& handle)
{
    if (poller)
        poller->stopRequest = true;
    poller.reset();
    closeAndRelease(gateway, handle);
}

// Every library call of the axis but its commands takes ms from now on, as on a slow controller,
// and a status read statusMs.
inline void slowEveryCall(const char* axis, int ms, int statusMs)
{
    std::vector<const char*> calls{"get_status", "get_chart_data", "get_analog_data", "get_firmware_version",
                                   "get_bootloader_version", "get_serial_number", "get_device_information"};
#define SLOW_RECORD(name) calls.push_back("get_" #name), calls.push_back("set_" #name);
    DEVICE_INTERFACE_RECORDS(SLOW_RECORD)
#undef SLOW_RECORD
    for (const char* call : calls)
        trovsim_delay_call(axis, call, call == calls.front() ? statusMs : ms, -1);
}

// The calls of the axis the simulator's journal holds, but those of function `except`.
inline int journalCalls(const char* axis, const char* except)
{
    int count = 0;
    trovsim_call_t call{};
    for (int i = 0; i < trovsim_journal_size(); ++i)
        count += trovsim_journal_entry(i, &call) == 0 && !qstrcmp(call.device, axis) && qstrcmp(call.function, except);
    return count;
}

// The command the controller says it runs (MVCMD_LEFT, ...), 0 while it stands.
inline uint32_t commandRunning(DeviceInterface& gateway, device_t id)
{
    status_t state{};
    const bool running = gateway.get_status(id, &state) == result_ok && (state.MvCmdSts & MVCMD_RUNNING);
    return running ? state.MvCmdSts & MVCMD_NAME_BITS : 0;
}

#endif // SIMULATEDAXIS_H
