/*
 * Shows the controller's identity and drives a firmware upload. The identity is the serial number,
 * the firmware and bootloader versions, and the manufacturer strings. The update button picks a
 * .cod file and asks for confirmation. It then starts the FirmwareUpdateThread and shows a wait
 * box. The thread's awaitingController signal adds a Cancel button to that box, and its
 * update_finished signal reports the outcome in the same box. The folder of the last file uploaded
 * is written through the shared firmwareFolder pointer. It becomes the chooser's start folder
 * unless the default location is selected. The friendly name is bound to the settings record and
 * sent through nameWriter.
 */
#include "pages/PageAboutDeviceWgt.h"

#include "common/FieldText.h"
#include "common/FileChooser.h"
#include "common/Formatting.h"
#include "common/MessagePrompter.h"
#include "device/ControllerSettings.h"
#include "device/DeviceInterface.h"
#include "device/FirmwareUpdateThread.h"
#include "settings_model/MotorSettings.h"
#include "ui_pageaboutdevicewgt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

PageAboutDeviceWgt::PageAboutDeviceWgt(QWidget* parent, MotorSettings* settings, ControllerSettings* identity,
                                       FirmwareUpdateThread* firmwareThread, QString* firmwareFolder)
    : ControllerPageWgt(parent, settings), infoBox(nullptr), form(new Ui::PageAboutDeviceWgtClass),
      identity(identity), firmwareThread(firmwareThread), firmwareFolder(firmwareFolder), useDefaultLocation(true)
{
    form->setupUi(this);
    connect(form->updateFirmwareBtn, &QPushButton::clicked, this, &PageAboutDeviceWgt::OnUpdateFirmwareBtnClicked);
    connect(form->setNameBtn, &QPushButton::clicked, this, &PageAboutDeviceWgt::OnSetNameBtnClicked);
    form->setNameBtn->hide();
    // Both signal hookups exist only when a thread was given; without one the update button also
    // returns at once.
    if (firmwareThread) {
        connect(firmwareThread, &FirmwareUpdateThread::update_finished, this,
                &PageAboutDeviceWgt::OnUpdateFirmwareFinished);
        connect(firmwareThread, &FirmwareUpdateThread::awaitingController, this, &PageAboutDeviceWgt::offerCancel);
        // Cancel only hides the box: the result shows it again.
        infoBox.closeOnCancel = false;
        // DirectConnection runs cancelWait at once in the thread that emits cancelled, whichever
        // thread the context object belongs to.
        connect(&infoBox, &InfoBox::cancelled, firmwareThread, [firmwareThread] { firmwareThread->cancelWait(); },
                Qt::DirectConnection);
    }
    // Binds the name box to the settings record's ControllerName field, so the binder handles it
    // with the page's other fields.
    binder.text(form->friendlyName, settings->controllerName.ControllerName);
}

PageAboutDeviceWgt::~PageAboutDeviceWgt()
{
    delete form;
}

void PageAboutDeviceWgt::FromClassToUi()
{
    if (identity) {
        form->snEdit->setText(toPaddedString(uint(identity->serialNumber), 0));
        form->majorEdit->setText(toPaddedString(uint(identity->firmwareMajor), 0));
        form->minorEdit->setText(toPaddedString(uint(identity->firmwareMinor), 0));
        form->releaseEdit->setText(toPaddedString(uint(identity->firmwareRelease), 0));
        form->majorEdit_b->setText(toPaddedString(uint(identity->bootloaderMajor), 0));
        form->minorEdit_b->setText(toPaddedString(uint(identity->bootloaderMinor), 0));
        form->releaseEdit_b->setText(toPaddedString(uint(identity->bootloaderRelease), 0));
        const device_information_t& info = identity->deviceInformation;
        form->manufacturerEdit->setText(readFieldText(info.Manufacturer));
        form->manidEdit->setText(readFieldText(info.ManufacturerId));
        form->descEdit->setText(readFieldText(info.ProductDescription));
    }
    // The identity fields above are filled by hand from identity; the base call then refreshes the
    // bound fields, including the friendly name.
    ControllerPageWgt::FromClassToUi();
}

// Only startFolder reads this flag.
void PageAboutDeviceWgt::defaultLocationChanged(bool isDefault)
{
    useDefaultLocation = isDefault;
}

// With the default location off and an existing folder "/data/fw", the result is "/data/fw/". If
// that folder no longer exists, or the default is on, the result is the home path plus "/".
QString PageAboutDeviceWgt::startFolder() const
{
    QString folder;
    if (!useDefaultLocation && firmwareFolder) {
        folder = *firmwareFolder;
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    // An existing folder, ending in a slash: the chooser then fills in no file name.
    return QDir(folder).absolutePath() + QLatin1Char('/');
}

QString PageAboutDeviceWgt::resultText(int result)
{
    if (result == result_ok) {
        return QStringLiteral("Firmware updated succesfully.");
    }
    // Any failing code not listed below keeps this reason as its fallback.
    const char* reason = "microcode file not found";
    switch (result) {
    case result_not_implemented:
        reason = "function is not implemented";
        break;
    case result_error:
        reason = "generic error";
        break;
    case result_nodevice:
        reason = "device is lost";
        break;
    default:
        break;
    }
    return QStringLiteral("Firmware update error.\nReturned value: ") + QLatin1String(reason);
}

void PageAboutDeviceWgt::OnUpdateFirmwareBtnClicked()
{
    // One upload at a time.
    if (!firmwareThread || firmwareThread->isRunning()) {
        return;
    }
    // An empty path means the chooser was dismissed, and then nothing happens.
    const QString path = FileChooser::current()->openFileName(this, tr("Open firmware file"), startFolder(),
                                                              tr("Firmware files (*.cod)"));
    if (path.isEmpty()) {
        return;
    }
    // Handles pending events after the file dialog closes, before the warning prompt opens.
    QCoreApplication::processEvents();
    const QMessageBox::StandardButton answer = MessagePrompter::current()->prompt(
        window(), QMessageBox::Warning, tr("Firmware update"),
        tr("Until the firmware update ends, the axis cannot be stopped from this program. Update now?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Cancel is the default button, so anything but an explicit OK leaves the thread unstarted.
    if (answer != QMessageBox::Ok) {
        return;
    }
    // The file name is set before start, so the thread has it when it begins.
    firmwareThread->setFirmwareFileName(path);
    firmwareThread->start(QThread::InheritPriority);

    // The box starts without buttons; offerCancel adds Cancel once the thread is waiting for the
    // controller.
    infoBox.setIconType(1);
    infoBox.setButtonsVisible(false);
    infoBox.setMovieVisible(true);
    infoBox.setText(QStringLiteral("Please wait while firmware is updating"));
    // Over the window that asked for it, which it gates.
    infoBox.setParent(window(), infoBox.windowFlags());
    infoBox.showNow();
    // The folder is remembered only after the upload has started, so a dismissed chooser or prompt
    // leaves it unchanged.
    if (firmwareFolder) {
        *firmwareFolder = QFileInfo(path).absolutePath();
    }
}

void PageAboutDeviceWgt::offerCancel()
{
    infoBox.setButtons(QDialogButtonBox::Cancel);
    infoBox.setButtonsVisible(true);
}

void PageAboutDeviceWgt::OnUpdateFirmwareFinished(int result)
{
    if (result == result_ok) {
        // Only a successful upload refreshes the page from identity.
        FromClassToUi();
    }
    // What was wrong with the file, when that is known, rather than the bare result.
    const QString reason = result == result_ok || !firmwareThread ? QString() : firmwareThread->failureReason();
    // With no reason, result_error gives "Firmware update error.\nReturned value: generic error".
    // With a reason R, the text is "Firmware update error.\n" followed by R.
    QString text = reason.isEmpty() ? resultText(result) : QStringLiteral("Firmware update error.\n") + reason;
    // For axisMoving the reason alone is shown, even when it is empty.
    if (result == FirmwareUpdateThread::axisMoving) {
        text = reason;
    }
    infoBox.showResult(result == result_ok, text);
}

void PageAboutDeviceWgt::OnSetNameBtnClicked()
{
    // Needs a writer and an open handle; a handle of -1 means no controller is open.
    if (!nameWriter || !settings->handle || settings->handle->load() == -1) {
        return;
    }
    // The record as read, its reserved bytes kept, with the name typed.
    controller_name_t name = settings->controllerName;
    // Only the name field is replaced in the copy; the record's other bytes go out as they were
    // read.
    writeFieldText(form->friendlyName->text(), name.ControllerName);
    nameWriter(name);
}
