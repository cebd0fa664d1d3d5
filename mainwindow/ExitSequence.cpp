/*
 * Walks the exit through its soft stop one sample at a time: begin arms the wait, onSample turns
 * each sample into an action, and powerOffResult counts failed power-offs up to the limit.
 */
#include "mainwindow/ExitSequence.h"

#include "device/MotionRules.h"

void ExitSequence::begin(quint64 readsBegun)
{
    waiting = true;
    readsBegunAtSoftStop = readsBegun;
    powerOffFailures = 0;
}

ExitSequence::Action ExitSequence::onSample(bool connected, int mode, quint64 statusReadNumber, uint32_t mvCmdSts,
                                            bool boxShown)
{
    if (!waiting)
        return Action::Wait;
    // Cancel hides the box: the axis goes on soft-stopping, the window stays.
    if (!boxShown) {
        waiting = false;
        return Action::Cancelled;
    }
    // Only later reads decide: begun at 7, a sample read 7 shows the old command, read 8 decides.
    const bool deciding = connected && mode == 2 && statusReadNumber > readsBegunAtSoftStop;
    mvCmdSts = MotionRules::exitCommandSeen(mvCmdSts, ownStop);
    if (!deciding || mvCmdSts == (MVCMD_SSTP | MVCMD_RUNNING))
        return Action::Wait;
    // The stop ended: waiting stays set, so a Retry powers off at the next deciding sample.
    if (mvCmdSts == MVCMD_SSTP)
        return Action::PowerOff;
    waiting = false;
    return Action::Aborted;
}

ExitSequence::PowerOff ExitSequence::powerOffResult(result_t result)
{
    if (result == result_ok) {
        waiting = false;
        return PowerOff::Done;
    }
    // With maxPowerOffTries 3, failures one and two retry; the third gives up.
    if (++powerOffFailures < maxPowerOffTries)
        return PowerOff::Retry;
    waiting = false;
    return PowerOff::GaveUp;
}
