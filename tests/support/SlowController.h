#ifndef SLOWCONTROLLER_H
#define SLOWCONTROLLER_H

// A simulated controller that answers its reads slowly, and how many of its settings records
// have been read.

#include "device/DeviceInterface.h"
#include "trovsim.h"

// Every status and settings read of the device takes ms (real time) from now on.
inline void slowReads(const char* device, int ms)
{
#define SLOW_READ(name) trovsim_delay_call(device, "get_" #name, ms, -1);
    DEVICE_INTERFACE_RECORDS(SLOW_READ)
#undef SLOW_READ
    trovsim_delay_call(device, "get_status", ms, -1);
}

inline int recordsRead(const char* device)
{
    int read = 0;
#define COUNT_READ(name) read += trovsim_call_count(device, "get_" #name);
    DEVICE_INTERFACE_RECORDS(COUNT_READ)
#undef COUNT_READ
    return read;
}

#endif // SLOWCONTROLLER_H
