/*
 * Builds the Control page from the settings model. It covers the control-mode combo, the two
 * button polarities, ten speed boxes and nine timeout boxes created in code and laid into a grid,
 * and the joystick range fields. All of them are bound to settings->control and settings->joystick
 * through the binder. The mode combo enables and disables the groups that apply to the chosen
 * mode. The calibration button opens a JoystickCalibrationDlg, which is refreshed each time the
 * update thread finishes a round while a scoped flag keeps the joystick being read. The dialog
 * sends its results back through receiveJoySettings into the spin boxes.
 */
#include "pages/PageCTLWgt.h"
#include "common/OpenBoxes.h"

#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "pages/JoystickCalibrationDlg.h"
#include "settings_model/MotorSettings.h"
#include "settings_model/UnitTexts.h"
#include "ui_pagectlwgt.h"

#include <QLayout>

#include <memory>

namespace {

// The polling thread reads the joystick while the flag is up; it comes down on every way out.
struct CalibrationFlag
{
    CalibrationFlag() { joystickCalibrationOpen = true; }
    ~CalibrationFlag() { joystickCalibrationOpen = false; }
    CalibrationFlag(const CalibrationFlag&) = delete;
    CalibrationFlag& operator=(const CalibrationFlag&) = delete;
};

} // namespace

PageCTLWgt::PageCTLWgt(QWidget* parent, MotorSettings* settings, UpdateThread* thread)
    : ControllerPageWgt(parent, settings), form(new Ui::PageCTLWgtClass), thread(thread)
{
    form->setupUi(this);
    control_settings_t& control = settings->control;
    joystick_settings_t& joystick = settings->joystick;

    binder.flagWord(&control.Flags, FieldBinder::Rebuild);
    binder.bitFieldCombo(form->modeCombo, &control.Flags, CONTROL_MODE_BITS);
    binder.bitCombo(form->leftCombo, &control.Flags, CONTROL_BTN_LEFT_PUSHED_OPEN, 1);
    binder.bitCombo(form->rightCombo, &control.Flags, CONTROL_BTN_RIGHT_PUSHED_OPEN, 1);
    // Each timeout stands level between the two speeds it separates.
    for (int i = 0; i < speedCount; ++i) {
        StepSpinBox& box = speedBoxes[i];
        box.setObjectName(QStringLiteral("speedBox%1").arg(i));
        box.setUnitMode(0, dcSpeedUnit, 0);
        box.setMinimumStep(0, 0);
        box.setMaximumStep(1000000, 0);
        // Speed i spans grid rows 2i+1 and 2i+2, so speed 0 takes rows 1–2 and speed 1 takes rows
        // 3–4.
        form->speedGrid->addWidget(&box, 2 * i + 1, 0, 2, 1);
        // Binds the box to both the full and micro parts of MaxSpeed[i] as one speed value.
        binder.stepPair(&box, &control.MaxSpeed[i], &control.uMaxSpeed[i], FieldBinder::SpeedUnit, true);
    }
    for (int i = 0; i < timeoutCount; ++i) {
        SpinBox& box = timeoutBoxes[i];
        box.setObjectName(QStringLiteral("timeoutBox%1").arg(i));
        box.setRange(0, 65535);
        box.setSuffix(tr(" ms"));
        // Timeout i spans rows 2i+2 and 2i+3, so timeout 0 sits on rows 2–3, halfway between speed
        // 0 and speed 1.
        form->speedGrid->addWidget(&box, 2 * i + 2, 1, 2, 1);
        binder.plain(&box, &control.Timeout[i]);
    }
    binder.plain(form->lowEndSpin, &joystick.JoyLowEnd);
    binder.plain(form->centerSpin, &joystick.JoyCenter);
    binder.plain(form->highEndSpin, &joystick.JoyHighEnd);
    binder.plain(form->expFactorSpin, &joystick.ExpFactor);
    binder.tenth(form->deadZoneSpin, &joystick.DeadZone);
    binder.flag(form->reverseChk, &joystick.JoyFlags, JOY_REVERSE);

    connect(form->modeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PageCTLWgt::modeChanged);
    connect(form->joyCalibBtn, &QPushButton::clicked, this, &PageCTLWgt::OnJoyCalibBtnPressed);
    // Called once so the enabled groups match the loaded mode before any change signal arrives.
    modeChanged(form->modeCombo->currentIndex());
}

PageCTLWgt::~PageCTLWgt()
{
    delete form;
}

void PageCTLWgt::setEngineType(unsigned int engineType)
{
    applyEngineType(engineType);
}

void PageCTLWgt::retranslate()
{
    // retranslateUi redoes only the form's own texts, so the suffixes set in code are applied
    // again below.
    form->retranslateUi(this);
    for (QSpinBox& box : timeoutBoxes) {
        box.setSuffix(tr(" ms"));
    }
}

void PageCTLWgt::modeChanged(int index)
{
    // Index 0 disables everything. Index 1 enables the joystick with the button and speed groups.
    // Index 2 enables the timeouts instead of the joystick.
    form->leftGroup->setEnabled(index > 0);
    form->rightGroup->setEnabled(index > 0);
    form->speedGroup->setEnabled(index > 0);
    form->joyGroup->setEnabled(index == 1);
    for (QSpinBox& box : timeoutBoxes) {
        box.setEnabled(index == 2);
    }
}

void PageCTLWgt::OnJoyCalibBtnPressed()
{
    // The dialog is deleted when this handler returns, so both connections are also cut by hand
    // below.
    std::unique_ptr<JoystickCalibrationDlg> dialog(new JoystickCalibrationDlg(this, settings, QString()));
    const QMetaObject::Connection result =
        connect(dialog.get(), &JoystickCalibrationDlg::sendJoySettings, this, &PageCTLWgt::receiveJoySettings);
    QMetaObject::Connection samples;
    if (thread) {
        // Each finished polling round refreshes the dialog with fresh joystick samples.
        samples = connect(thread, &UpdateThread::finished, dialog.get(), &JoystickCalibrationDlg::RefreshWindow);
    }
    dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
    {
        // The flag drops as soon as the dialog's run returns, even by an exception, before the
        // connections are cut.
        CalibrationFlag open;
        OpenBoxes::run(dialog.get());
    }
    disconnect(result);
    // When no thread was given, samples is an empty connection, and disconnecting it just returns
    // false.
    disconnect(samples);
}

void PageCTLWgt::receiveJoySettings(int low, int center, int high, double deadZone, bool centerKnown)
{
    form->lowEndSpin->setValue(low);
    form->highEndSpin->setValue(high);
    // An uncalibrated center leaves the center and dead-zone boxes as they were.
    if (centerKnown) {
        form->centerSpin->setValue(center);
        form->deadZoneSpin->setValue(deadZone);
    }
}
