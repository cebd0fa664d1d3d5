/*
 * Zeroes the axis' position counter and shifts the borders so they keep their physical place. The
 * instance run reads a fresh status, refuses unless the axis stands still, then either shifts the
 * slider's points in memory before the zero, or writes shifted controller borders before the zero
 * and puts the old ones back when that fails. The static run(Job&) does the same on the courier
 * thread with copies of the records. takeAnswer then carries the result into the dialog on the
 * window's thread, and message and messageLevel turn an outcome into a log line.
 */
#include "mainwindow/ZeroCommand.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

#include "device/AxisCourier.h"
#include "device/DeviceInterface.h"
#include "device/MotionRules.h"
#include "mainwindow/StatusDisplay.h"
#include "pages/ControllerPageWgt.h"
#include "settings_model/MotorSettings.h"
#include "settings_model/SliderSettings.h"
#include "settingsdlg/ProgramPageWgt.h"
#include "settingsdlg/SettingsDlg.h"

namespace {

// Puts the old borders back on the controller. A stop that bars it must not keep the undo out:
// the controller would keep borders shifted for a position never reset. It goes once that stop
// has gone, never before it, and before any later command of the axis; when it cannot, the log
// names the borders the controller was to get back.
void undoBorders(const std::shared_ptr<MotorSettings>& old)
{
    // Returns only when calls are allowed on this thread and the write succeeds; a refusal or a
    // failed write both fall through to the deferred write.
    if (!DeviceInterface::callsRefusedHere() && old->writeRecordToDevice(MotorSettings::EdgesRecord) == result_ok)
        return;
    const edges_settings_t& edges = old->edges;
    const int divisor = old->microstepDivisor();
    const QString notDone =
        QCoreApplication::translate("MainWindow", "Zero's borders were not put back to left %1, right %2")
            .arg(StatusDisplay::stepsText(edges.LeftBorder, edges.uLeftBorder, divisor, false),
                 StatusDisplay::stepsText(edges.RightBorder, edges.uRightBorder, divisor, false));
    // The lambda holds the shared_ptr by value, so the settings copy stays alive until the
    // deferred write runs.
    AxisCourier::afterStops(notDone, [old] { return old->writeRecordToDevice(MotorSettings::EdgesRecord); });
}

} // namespace

ZeroCommand::ZeroCommand(DeviceInterface* gateway, const std::atomic<device_t>* handle, MotorSettings* motor,
                         SliderSettings* slider)
    : gateway(gateway), handle(handle), motor(motor), slider(slider)
{
}

ZeroCommand::Outcome ZeroCommand::run(const QString& side, int sliderMin, int sliderMax,
                                      const std::function<void()>& beforeChange)
{
    status_t status;
    std::memset(&status, 0, sizeof status);
    if (gateway->get_status(handle->load(), &status) != result_ok)
        return Outcome::StatusUnread;
    // Refused before beforeChange runs, so a Moving outcome leaves Job::changed false.
    if (!MotionRules::axisStopped(status))
        return Outcome::Moving;
    if (beforeChange)
        beforeChange();

    const int32_t position = status.CurPosition;
    // The slider keeps its own points: nothing is written to the controller, and the in-memory
    // points are restored if the zero fails.
    if (!slider->loadFromDevice) {
        const SliderSettings old = *slider;
        const MotionRules::Borders shifted = MotionRules::zeroedBorders(
            {slider->leftPoint, slider->rightPoint}, position, sliderMin, sliderMax, side);
        slider->leftPoint = shifted.left;
        slider->rightPoint = shifted.right;
        if (gateway->command_zero(handle->load()) != result_ok) {
            *slider = old;
            return Outcome::ZeroFailed;
        }
        return Outcome::Zeroed;
    }

    // Borders go out before the zero, so a failed write leaves the position counter untouched.
    const edges_settings_t old = motor->edges;
    const MotionRules::Borders shifted = MotionRules::zeroedBorders({old.LeftBorder, old.RightBorder}, position,
                                                                    sliderMin, sliderMax, side);
    motor->edges.LeftBorder = shifted.left;
    motor->edges.RightBorder = shifted.right;
    const result_t written = motor->writeRecordToDevice(MotorSettings::EdgesRecord);
    if (written != result_ok) {
        motor->edges = old;
        // A corrected value (-3) did reach the controller: put the old borders back there too.
        if (written == result_value_error)
            undoBorders(std::make_shared<MotorSettings>(*motor));
        return Outcome::BordersUnsent;
    }
    if (gateway->command_zero(handle->load()) != result_ok) {
        motor->edges = old;
        // The shifted borders already reached the controller, so they are rolled back before
        // reporting.
        undoBorders(std::make_shared<MotorSettings>(*motor));
        return Outcome::ZeroFailed;
    }
    return Outcome::Zeroed;
}

result_t ZeroCommand::run(Job& job, DeviceInterface& gateway)
{
    // Set first, so the reply can tell that the job reached the courier even if it did nothing.
    job.ran = true;
    ZeroCommand zero(&gateway, job.handle, &job.motor, &job.slider);
    // changed is recorded before the caller's own callback, and only once the axis is known to
    // stand still.
    job.outcome = zero.run(job.side, job.sliderMin, job.sliderMax, [&job] {
        job.changed = true;
        if (job.beforeChange)
            job.beforeChange();
    });
    // Only an unread status on a thread where calls are refused is left for the courier to
    // explain.
    job.courierTells = job.outcome == Outcome::StatusUnread && DeviceInterface::callsRefusedHere();
    // Moving maps to result_ok because the controller did answer; StatusUnread, BordersUnsent and
    // ZeroFailed give result_error.
    return job.outcome == Outcome::Zeroed || job.outcome == Outcome::Moving ? result_ok : result_error;
}

void ZeroCommand::takeAnswer(const Job& job, SettingsDlg& dialog)
{
    MotorSettings* motor = dialog.motorSettings;
    if (job.outcome == Outcome::Zeroed) {
        // The same loadFromDevice test as run picks which record the zero changed.
        if (job.slider.loadFromDevice) {
            motor->takeRecord(job.motor, MotorSettings::EdgesRecord);
        } else {
            dialog.sliderSettings->leftPoint = job.slider.leftPoint;
            dialog.sliderSettings->rightPoint = job.slider.rightPoint;
        }
    }
    // The re-read mark is only carried over when set, never cleared here.
    if (job.motor.reRead[MotorSettings::EdgesRecord])
        motor->reRead[MotorSettings::EdgesRecord] = true;
    // The slider page is what the configuration file is saved from.
    if (auto* borders = qobject_cast<ControllerPageWgt*>(dialog.page(SettingsPage::Borders)))
        borders->FromClassToUi();
    if (auto* sliderPage = qobject_cast<ProgramPageWgt*>(dialog.page(SettingsPage::ProgramConfiguration)))
        sliderPage->FromClassToUi();
}

QString ZeroCommand::message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Zeroed:
        // Zeroed has no log line and falls through to the empty string.
        break;
    case Outcome::StatusUnread:
        return QCoreApplication::translate("MainWindow", "Zero refused: the controller's state could not be read.");
    case Outcome::Moving:
        return QCoreApplication::translate("MainWindow", "Zero refused: the axis is moving. Stop it first.");
    case Outcome::BordersUnsent:
        return QCoreApplication::translate("MainWindow",
                                           "Zero failed: the shifted borders could not be written; position kept.");
    case Outcome::ZeroFailed:
        return QCoreApplication::translate("MainWindow", "Zero failed: the position was not reset; borders kept.");
    }
    return QString();
}

int ZeroCommand::messageLevel(Outcome outcome)
{
    // Moving is logged at level 2; every other outcome at level 1.
    return outcome == Outcome::Moving ? 2 : 1;
}
