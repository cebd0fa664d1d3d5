/*
 * Holds per-axis state that the script side reads and writes across threads: handles, a shift
 * carry, the use last sampled by polling, and a flag that limits skip logging. sampled() records
 * what polling saw. scriptAxisMayCall combines that with the current handle through commandUse to
 * allow or refuse a call. A refused axis logs a single skip line until a Working sample clears the
 * flag again. The size of gateways bounds every axis index.
 */
#include "multiaxis/MultiaxisAxes.h"

#include <QCoreApplication>

#include "log/MessageLog.h"

MultiaxisAxes::MultiaxisAxes()
{
    for (int a = 0; a < maxAxes; ++a) {
        // -1 means no handle, and commandUse counts it as Lost.
        handles[a].store(-1);
        shiftCarry[a].store(0.0);
        sampledUse[a].store(AxisUse::Unknown);
        scriptSkipLogged[a].store(false);
    }
}

int MultiaxisAxes::scriptAxisCount() const
{
    return int(gateways.size());
}

DeviceInterface* MultiaxisAxes::scriptAxisGateway(int axis) const
{
    return axis >= 0 && axis < gateways.size() ? gateways[axis] : nullptr;
}

std::atomic<device_t>* MultiaxisAxes::scriptAxisHandle(int axis) const
{
    return axis >= 0 && axis < gateways.size() ? const_cast<std::atomic<device_t>*>(&handles[axis]) : nullptr;
}

AxisUse MultiaxisAxes::commandUse(AxisUse sampled, device_t handle)
{
    // Lost and Bootloader pass through unchanged. Working or Unknown is then decided by the
    // handle: Unknown with handle 5 gives Working, and Working with -1 gives Lost.
    if (sampled != AxisUse::Working && sampled != AxisUse::Unknown)
        return sampled;
    // Polling is reopening it: a call would carry no handle.
    return handle != -1 ? AxisUse::Working : AxisUse::Lost;
}

QString MultiaxisAxes::axisNamed(int axis) const
{
    // An axis index outside 0..maxAxes shows serial 0.
    return QCoreApplication::translate("Multiaxis", "SN %1").arg(axis >= 0 && axis < maxAxes ? serials[axis] : 0);
}

QString MultiaxisAxes::skipText(const QString& axis, const QString& what, AxisUse use)
{
    return use == AxisUse::Lost
               ? QCoreApplication::translate("Multiaxis", "%1: %2 skipped: the controller is lost; until it is back it "
                                                          "takes no command, and a stop waits for its return.")
                     .arg(axis, what)
               : QCoreApplication::translate("Multiaxis", "%1: %2 skipped: the controller is in its bootloader; nothing "
                                                          "is sent to it until it runs its firmware.")
                     .arg(axis, what);
}

void MultiaxisAxes::sampled(int axis, AxisUse use)
{
    sampledUse[axis].store(use);
    // Only a Working sample clears the flag, so the next refusal after it logs again.
    if (use == AxisUse::Working)
        scriptSkipLogged[axis].store(false);
}

bool MultiaxisAxes::scriptAxisMayCall(int axis, bool motion)
{
    if (axis < 0 || axis >= gateways.size())
        return false;
    const AxisUse use = commandUse(sampledUse[axis].load(), handles[axis].load());
    if (use == AxisUse::Working) {
        // Each allowed motion call resets the axis's shift carry to 0.
        if (motion)
            shiftCarry[axis].store(0.0);
        return true;
    }
    // exchange returns the previous value, so only the first refusal since the last Working sample
    // writes a line.
    if (!scriptSkipLogged[axis].exchange(true))
        MessageLog::insertProgramLine(skipText(axisNamed(axis), QCoreApplication::translate("Multiaxis", "Script call"), use), 2);
    return false;
}
