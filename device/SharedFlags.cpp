/*
 * Definitions of the shared flags; deviceInitOk starts true, so setup counts as working until a
 * library call fails.
 */
#include "device/SharedFlags.h"

std::atomic<bool> chartRecording{false};
std::atomic<bool> joystickCalibrationOpen{false};
std::atomic<bool> analogDataWanted{false};
std::atomic<bool> deviceInitOk{true};
std::atomic<const char*> lastFailedFunction{""};
