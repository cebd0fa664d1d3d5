#ifndef SIMULATEDAXIS_H
#define SIMULATEDAXIS_H

// Opening and closing one simulated controller around a test.

#include <atomic>
#include <memory>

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

// The command the controller says it runs (MVCMD_LEFT, ...), 0 while it stands.
inline uint32_t commandRunning(DeviceInterface& gateway, device_t id)
{
    status_t state{};
    const bool running = gateway.get_status(id, &state) == result_ok && (state.MvCmdSts & MVCMD_RUNNING);
    return running ? state.MvCmdSts & MVCMD_NAME_BITS : 0;
}

#endif // SIMULATEDAXIS_H
