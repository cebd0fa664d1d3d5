/*
 * Runs service operations on the controller: writing a key, writing the serial number, and
 * restarting the controller into its bootloader. Each operation first pauses polling with a
 * ControllerPollingPause limited to waits.pollingPauseMs, and it stops with a message if the pause
 * is not obtained. The key write also holds the reconnection lock, closes the device, writes by
 * device name and waits for reconnection. The serial write uses the open handle and then checks
 * its effect by re-reading identity. The key and serial writes refuse to run until keyBox holds a
 * valid hex key.
 */
#include "pages/PageStep3Wgt.h"

#include "common/Formatting.h"
#include "common/MessagePrompter.h"
#include "common/Waits.h"
#include "device/ControllerPollingPause.h"
#include "device/ControllerSettings.h"
#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "ui_pagestep3wgt.h"

#include <QCoreApplication>
#include <QEvent>

#include <cctype>
#include <cmath>
#include <vector>

PageStep3Wgt::PageStep3Wgt(QWidget* parent, UpdateThread* thread, ControllerSettings* identity,
                           DeviceInterface* gateway)
    : QWidget(parent), infoBox(nullptr), form(new Ui::PageStep3WgtClass), thread(thread), identity(identity),
      gateway(gateway)
{
    form->setupUi(this);
    // The box holds a double, so its maximum is raised to the largest unsigned 32-bit value a
    // serial number can take.
    form->snBox->setMaximum(4294967295.0);
    if (identity) {
        form->snBox->setValue(identity->serialNumber);
    }
    key.fill(0);
    connect(form->setBtn, &QPushButton::clicked, this, &PageStep3Wgt::OnSetBtnPressed);
    connect(form->writeSnBtn, &QPushButton::clicked, this, &PageStep3Wgt::OnWriteSNBtnPressed);
    connect(form->rebootToBoot, &QPushButton::clicked, this, &PageStep3Wgt::OnRebootToBoot);
}

PageStep3Wgt::~PageStep3Wgt()
{
    delete form;
}

void PageStep3Wgt::setWaits(const Waits& w)
{
    // Every pause, delay and limit below is read from this copy.
    waits = w;
}

bool PageStep3Wgt::parseKey(const QString& text, std::array<uint8_t, keySize>* bytes)
{
    // The text must have exactly two characters per key byte.
    if (text.size() != 2 * keySize) {
        return false;
    }
    for (QChar c : text) {
        const char latin = c.toLatin1();
        // A character above 0x7F or anything that is not a hex digit rejects the whole text before
        // any byte is written, so a rejected text leaves the key as it was.
        if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(latin))) {
            return false;
        }
    }
    std::vector<uint8_t> converted(keySize, 0);
    hexToBytes(text, converted);
    // The target array is written only after every character has passed the check.
    std::copy(converted.begin(), converted.end(), bytes->begin());
    return true;
}

// The text is shown even when it fails to parse; the return value tells whether the key was taken.
bool PageStep3Wgt::setKey(const QString& text)
{
    form->keyBox->setText(text);
    return parseKey(text, &key);
}

QString PageStep3Wgt::keyText() const
{
    QString hex;
    bytesToHex(std::vector<uint8_t>(key.begin(), key.end()), hex);
    return hex;
}

QString PageStep3Wgt::resultText(int result)
{
    switch (result) {
    case result_error:
        return QStringLiteral("generic error");
    case result_not_implemented:
        return QStringLiteral("function is not implemented");
    case result_nodevice:
        return QStringLiteral("device is lost");
    default:
        return QStringLiteral("unknown error");
    }
}

// An invalid box text shows a warning and stops the calling operation before anything reaches the
// controller.
bool PageStep3Wgt::takeKey()
{
    if (parseKey(form->keyBox->text(), &key)) {
        return true;
    }
    MessagePrompter::current()->prompt(this, QMessageBox::Warning, tr("Key"),
                                       tr("The key must be exactly 64 hexadecimal digits (0-9, A-F). "
                                          "Nothing was written."),
                                       QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

void PageStep3Wgt::readIdentity()
{
    if (!identity) {
        return;
    }
    // A service read must not mark the program's own set-up as failed.
    const bool initOk = deviceInitOk.load();
    const char* failed = lastFailedFunction.load();
    // The identity read can change both shared flags, so their earlier values are put back after
    // it.
    identity->readDeviceIdentity();
    deviceInitOk.store(initOk);
    lastFailedFunction.store(failed);
    form->snBox->setValue(identity->serialNumber);
}

void PageStep3Wgt::OnSetBtnPressed()
{
    if (!thread || !gateway || !takeKey()) {
        return;
    }
    infoBox.setIconType(1);
    infoBox.setButtonsVisible(false);
    infoBox.setMovieVisible(true);
    infoBox.setText(QStringLiteral("Prepare to key update"));
    // Over the window that asked for it, which it gates.
    infoBox.setParent(window(), infoBox.windowFlags());
    infoBox.showNow();

    int result = result_error;
    // Stays false unless the reconnection step below reports the controller back.
    bool back = false;
    {
        // Taken before polling is paused, as the firmware upload does.
        std::unique_lock<std::mutex> held = thread->holdReconnection();
        const ControllerPollingPause pause(thread->deviceHandle, std::chrono::milliseconds(waits.pollingPauseMs));
        if (!pause.held()) {
            tellPollingBusy(tr("the key was not written."));
            // Leaving the block releases the pause and the reconnection lock; the message replaces
            // the wait text.
            return;
        }
        // The order is prepare, close the device, wait, write the key by device name (no handle is
        // open then), wait for the restart, then reconnect.
        waitProcessingEvents(waits.prepareMs);
        thread->closeDevice();
        infoBox.setText(QStringLiteral("Please wait while key is updating"));
        waitProcessingEvents(waits.beforeWriteMs);
        result = gateway->write_key(thread->deviceName, key.data());
        waitProcessingEvents(waits.restartMs);
        // Reconnects while the lock taken above is still held, waiting at most reconnectLimitMs.
        back = thread->reconnectHeld(held, nullptr, waits.reconnectLimitMs);
    }
    QString text = result == result_ok ? QStringLiteral("Key was updated succesfully")
                                       : QStringLiteral("Key updating error.\nReturned value: ") + resultText(result);
    if (!back) {
        // Integer division turns a limit of 15500 ms into "15 s".
        text += QStringLiteral("\nThe controller did not come back within %1 s; it is reconnected when it does.")
                    .arg(waits.reconnectLimitMs / 1000);
    }
    // Success needs both the write and the return of the controller.
    infoBox.showResult(result == result_ok && back, text);
}

void PageStep3Wgt::OnWriteSNBtnPressed()
{
    if (!thread || !gateway || !takeKey()) {
        return;
    }
    // Rounds the box's double to the nearest whole number, so 12345.0 becomes 12345.
    const uint32_t target = uint32_t(std::llround(form->snBox->value()));
    const QString present = identity ? QString::number(identity->serialNumber) : QStringLiteral("?");
    if (MessagePrompter::current()->prompt(this, QMessageBox::Question, tr("Serial number"),
                                           tr("Change the serial number %1 to %2?").arg(present).arg(target),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes) {
        return;
    }
    infoBox.setIconType(1);
    infoBox.setButtonsVisible(false);
    infoBox.setMovieVisible(true);
    infoBox.setText(QStringLiteral("Please wait while serial number is updating"));
    // Over the window that asked for it, which it gates.
    infoBox.setParent(window(), infoBox.windowFlags());
    infoBox.showNow();
    QCoreApplication::processEvents();

    // Stays result_nodevice when no controller handle is open.
    int result = result_nodevice;
    {
        const ControllerPollingPause pause(thread->deviceHandle, std::chrono::milliseconds(waits.pollingPauseMs));
        if (!pause.held()) {
            tellPollingBusy(tr("the serial number was not written."));
            return;
        }
        // The handle is read once, while polling is paused.
        const device_t id = thread->deviceHandle->load();
        if (id != -1) {
            result = gateway->set_serial_number(id, target, key.data());
        }
    }
    if (result != result_ok) {
        infoBox.showResult(false,
                           QStringLiteral("Serial number updating error.\nReturned value: ") + resultText(result));
        return;
    }
    // Re-reads identity to check that the new serial number actually took effect.
    readIdentity();
    // Without identity there is nothing to compare, so now equals target and the check passes.
    const uint32_t now = identity ? identity->serialNumber : target;
    if (now != target) {
        infoBox.showResult(false, QStringLiteral("Command was executed succesfully, but SN doesn't changed.\n"
                                                 "Target serial: %1, current serial: %2")
                                      .arg(target)
                                      .arg(now));
        return;
    }
    infoBox.showResult(true, QStringLiteral("Serial number was updated succesfully"));
}

void PageStep3Wgt::OnRebootToBoot()
{
    if (!thread || !gateway) {
        return;
    }
    // The pause lasts until the function returns, so closeDevice also runs while polling is
    // paused.
    const ControllerPollingPause pause(thread->deviceHandle, std::chrono::milliseconds(waits.pollingPauseMs));
    if (!pause.held()) {
        tellPollingBusy(tr("the controller was not restarted into its bootloader."));
        return;
    }
    const device_t id = thread->deviceHandle->load();
    if (id != -1) {
        gateway->service_command_updf(id);
    }
    // The device is closed even when no handle was open.
    thread->closeDevice();
}

void PageStep3Wgt::tellPollingBusy(const QString& notDone)
{
    // A read of polling still under way holds the controller: the window does not wait for it.
    infoBox.showResult(false, tr("The controller's polling did not pause within %1 s: %2 Try again.")
                                  .arg(waits.pollingPauseMs / 1000.0)
                                  .arg(notDone));
}

void PageStep3Wgt::showEvent(QShowEvent* event)
{
    if (identity) {
        // Refreshes the serial number each time the page is shown, since identity may have been
        // read again since the last time.
        form->snBox->setValue(identity->serialNumber);
    }
    QWidget::showEvent(event);
}

void PageStep3Wgt::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The typed key stays: only the form's own texts change.
        const QString typed = form->keyBox->text();
        form->retranslateUi(this);
        form->keyBox->setText(typed);
    }
    QWidget::changeEvent(event);
}
