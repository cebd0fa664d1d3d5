#include <QtTest>
#include "support/TestTime.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <cstring>

#include "common/FileChooser.h"
#include "common/Paths.h"
#include "device/ControllerPollingPause.h"
#include "device/ControllerSettings.h"
#include "device/FirmwareUpdateThread.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "log/LibraryLog.h"
#include "pages/PageAboutDeviceWgt.h"
#include "settings_model/MotorSettings.h"
#include "support/PageRender.h"
#include "support/RecordingPrompter.h"
#include "support/SimulatedAxis.h"

namespace {

// Simulator address of the one axis every test opens, unplugs and counts calls on.
const char* const axis = "sim:axis1";

// Answers the file dialog with a fixed path and notes the folder it was opened in.
class FixedChooser : public FileChooser
{
public:
    QString openFileName(QWidget*, const QString&, const QString& folder, const QString&) override
    {
        // Kept in call order, so a test can check both how many dialogs opened and where the last
        // one started.
        folders << folder;
        // An empty answer reads as a cancelled dialog; init never resets it, so each test that
        // needs a file sets it itself.
        return answer;
    }
    QString answer;
    QStringList folders;
};

} // namespace

class TestPageAboutDeviceWgt : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The recorders are installed before the page exists, so any dialog or prompt the page
        // raises goes to them.
        FileChooser::install(&chooser);
        prompter.texts.clear();
        MessagePrompter::install(&prompter);
        chooser.folders.clear();
        folder.clear();
        // A fresh simulator per test, so call counts and plug state start clean; -1 means the open
        // failed.
        handle = openOnFreshSimulator(gateway, axis);
        QVERIFY(handle != -1);
        poller = std::make_unique<UpdateThread>(0, nullptr, &handle, axis, gateway.get());
        // The shortest reconnect interval lets a replugged controller be found quickly within the
        // test timeouts.
        poller->setReconnectInterval(UpdateThread::minReconnectIntervalMs);
        firmware = std::make_unique<FirmwareUpdateThread>(nullptr, poller.get(), gateway.get());
        // No wait after a restart, so updates finish within the short test timeouts.
        firmware->setRestartWait(0);
        settings = std::make_unique<MotorSettings>(&handle, gateway.get());
        // ControllerSettings takes a pointer to the name, so a static keeps it valid for as long
        // as the object lives.
        static const QString name = QString::fromLatin1(axis);
        identity = std::make_unique<ControllerSettings>(&handle, gateway.get(), &name, false);
        // The page gets the address of the test's folder string; startFolder and
        // unusableFileNeverClosesTheDevice read back what the page leaves in it.
        page = std::make_unique<PageAboutDeviceWgt>(nullptr, settings.get(), identity.get(), firmware.get(), &folder);
    }

    void cleanup()
    {
        // A run still waiting for the controller (a failed test) ends instead of hanging the next.
        if (firmware)
            firmware->cancelWait();
        // Asking the polling thread to stop before it is destroyed lets its destructor end the
        // thread.
        if (poller)
            poller->stopRequest = true;
        // Objects go in reverse of creation: the page points at the firmware thread, which points
        // at the poller and gateway, so none outlives what it uses.
        page.reset();
        firmware.reset();
        poller.reset();
        // The handle is closed only after every thread that reads it is gone.
        closeAndRelease(gateway, handle);
        FileChooser::install(nullptr);
        MessagePrompter::install(nullptr);
    }

    // Each row pairs a result code with the exact text the page shows; -123 is not a known code
    // and gets the same text as -3.
    void resultTexts_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        const QString error = QStringLiteral("Firmware update error.\nReturned value: ");
        QTest::newRow("0") << 0 << "Firmware updated succesfully.";
        QTest::newRow("-1") << -1 << error + "generic error";
        QTest::newRow("-2") << -2 << error + "function is not implemented";
        QTest::newRow("-4") << -4 << error + "device is lost";
        QTest::newRow("-3") << -3 << error + "microcode file not found";
        QTest::newRow("-123") << -123 << error + "microcode file not found";
    }

    void resultTexts()
    {
        QFETCH(int, result);
        QFETCH(QString, text);
        QCOMPARE(PageAboutDeviceWgt::resultText(result), text);
    }

    // Never the configuration folder, never a file name filled in: a folder ending in a slash.
    void startFolder_data()
    {
        QTest::addColumn<bool>("useDefault");
        QTest::addColumn<QString>("remembered");    // "files": the test's folder
        QTest::addColumn<bool>("inHome");
        // With the default location chosen, home is used even when a folder is remembered.
        QTest::newRow("default, folder remembered") << true << "files" << true;
        QTest::newRow("not default, none remembered") << false << "" << true;
        QTest::newRow("not default, remembered") << false << "files" << false;
        // A remembered folder that no longer exists also falls back to home.
        QTest::newRow("not default, remembered folder gone") << false << "/no/such/folder" << true;
    }

    void startFolder()
    {
        QFETCH(bool, useDefault);
        QFETCH(QString, remembered);
        QFETCH(bool, inHome);
        // The temporary folder's path is only known at run time, so the row holds a marker that is
        // swapped here.
        if (remembered == "files")
            remembered = files.path();
        folder = remembered;
        page->defaultLocationChanged(useDefault);
        page->OnUpdateFirmwareBtnClicked();    // cancelled: nothing starts
        // The dialog gets a folder with a trailing slash and no file name, so no file is
        // preselected.
        QCOMPARE(chooser.folders, QStringList{(inHome ? QDir::homePath() : remembered) + "/"});
        QVERIFY(!firmware->isRunning());
        // A cancelled dialog leaves the remembered folder as it was.
        QCOMPARE(folder, remembered);
    }

    void friendlyName_data()
    {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<QString>("typed");    // null: not edited
        QTest::addColumn<QByteArray>("stored");
        // Sixteen bytes fit with the seventeenth still NUL in the stored name.
        QTest::newRow("16 ASCII") << QByteArray("ABCDEFGHIJKLMNOP") << QString() << QByteArray("ABCDEFGHIJKLMNOP");
        // Bytes that are not valid UTF-8 survive a load and store when the field is not edited.
        QTest::newRow("not UTF-8, untouched") << QByteArray("Caf\xE9 X") << QString() << QByteArray("Caf\xE9 X");
        // Typed text is stored as UTF-8: é becomes the two bytes C3 A9.
        QTest::newRow("Cafe typed") << QByteArray("x") << QStringLiteral("Caf\u00E9") << QByteArray("Caf\xC3\xA9");
        QTest::newRow("emptied") << QByteArray("x") << QStringLiteral("") << QByteArray("");
    }

    void friendlyName()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        // The whole record is zeroed first, so a loaded name shorter than the field ends in NUL.
        std::memset(&settings->controllerName, 0, sizeof settings->controllerName);
        std::memcpy(settings->controllerName.ControllerName, loaded.constData(), size_t(loaded.size()));
        page->FromClassToUi();
        if (!typed.isNull())
            page->findChild<QLineEdit*>("friendlyName")->setText(typed);
        MotorSettings target = *settings;
        // Filling the target with 0x55 shows any byte the page leaves unwritten, since the
        // expected bytes are NUL-padded.
        std::memset(target.controllerName.ControllerName, 0x55, sizeof target.controllerName.ControllerName);
        page->FromUiToClass(&target);
        // Seventeen bytes are compared, so the byte after a full sixteen-character name is checked
        // as well.
        QCOMPARE(QByteArray(target.controllerName.ControllerName, 17), stored.leftJustified(17, '\0'));
    }

    void identityWithoutNul()
    {
        // The largest 32-bit value must show in full, with no sign or overflow.
        identity->serialNumber = 4294967295u;
        identity->firmwareMajor = 2;
        // Fields are filled with no terminating NUL, to check the page stops at each field's end.
        std::memcpy(identity->deviceInformation.Manufacturer, "ABCDE", 5);
        std::memcpy(identity->deviceInformation.ManufacturerId, "XYZ", 3);
        std::memcpy(identity->deviceInformation.ProductDescription, "123456789", 9);
        page->FromClassToUi();
        QStringList shown;
        for (const char* name : {"snEdit", "majorEdit", "manufacturerEdit", "manidEdit", "descEdit"})
            shown << page->findChild<QLineEdit*>(name)->text();
        // XY out of the three copied bytes shows that the page shows only the first two bytes of
        // that field.
        QCOMPARE(shown, (QStringList{"4294967295", "2", "ABCDE", "XY", "123456789"}));
    }

    void unusableFileNeverClosesTheDevice_data()
    {
        QTest::addColumn<QByteArray>("content");    // null: no file at all
        QTest::addColumn<QString>("told");
        QTest::newRow("empty") << QByteArray("") << "The file image.cod is empty.";
        QTest::newRow("missing") << QByteArray() << "The file image.cod does not exist.";
    }

    void unusableFileNeverClosesTheDevice()
    {
        QFETCH(QByteArray, content);
        // The file sits in a subfolder, so the second dialog's start folder shows that the page
        // remembered where it came from.
        QDir(files.path()).mkpath("sub");
        chooser.answer = files.filePath("sub/image.cod");
        // Removed first in case an earlier row left the file behind; the missing row then really
        // has no file.
        QFile::remove(chooser.answer);
        if (!content.isNull()) {
            QFile file(chooser.answer);
            // Opening for writing and closing with no writes gives the empty row its zero-byte
            // file.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        page->defaultLocationChanged(false);
        const device_t before = handle;
        QSignalSpy done(firmware.get(), &FirmwareUpdateThread::update_finished);
        page->OnUpdateFirmwareBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, scaledMs(5000));
        QCOMPARE(done.at(0).at(0).toInt(), FirmwareUpdateThread::fileError);
        // The file is checked before the device is touched: the handle is the same and
        // close_device never ran.
        QCOMPARE(handle.load(), before);
        QCOMPARE(trovsim_call_count(axis, "close_device"), 0);
        QCOMPARE(chooser.folders.size(), 1);
        // The box tells why over the window that asked, and the next dialog opens where that file was.
        QCOMPARE(page->waitBox().parentWidget(), page.get());
        auto* buttons = page->waitBox().findChild<QDialogButtonBox*>();
        // The Ok button appears once the box shows the final result, so waiting for it waits for
        // the message.
        QTRY_VERIFY_WITH_TIMEOUT(buttons->button(QDialogButtonBox::Ok), scaledMs(2000));
        QFETCH(QString, told);
        QCOMPARE(page->waitBox().findChild<QLabel*>("textLabel")->text(), "Firmware update error.\n" + told);
        page->waitBox().hide();
        chooser.answer.clear();
        // The dialog is answered with an empty path and so cancelled; only its start folder
        // matters here.
        page->OnUpdateFirmwareBtnClicked();
        QCOMPARE(chooser.folders.last(), files.filePath("sub/"));
    }

    // The controller refuses a damaged image: the box gives the library's reason. One that is
    // not there at all is said to be lost.
    void refusedImageSaysWhy_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("told");
        QTest::newRow("damaged image") << false << "sim:axis1: firmware image rejected: not a firmware image";
        QTest::newRow("controller unplugged") << true << "Returned value: device is lost";
        // Told as soon as the upload failed, while the run still waits for the controller.
        QTest::newRow("controller unplugged, back after the box") << true << "Returned value: device is lost";
        QTest::newRow("axis moving") << false << "Firmware update refused: the axis is moving. Stop it first.";
    }

    void refusedImageSaysWhy()
    {
        QFETCH(bool, unplugged);
        QFETCH(QString, told);
        // Library log lines are routed to the page, so a refusal's reason can reach the box.
        set_logging_callback(libraryLogCallback);
        chooser.answer = files.filePath("damaged.cod");
        QFile file(chooser.answer);
        // Sixty-four bytes of x are not a firmware image, so the controller refuses the upload.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(64, 'x')) == 64);
        file.close();
        const bool backLater = QByteArray(QTest::currentDataTag()).endsWith("after the box");
        const bool moving = told.endsWith("Stop it first.");
        if (moving)
            QCOMPARE(gateway->command_move(handle, 9000, 0), result_ok);
        if (unplugged) {
            QCOMPARE(trovsim_unplug(axis), 0);
            // Back while the run waits for it.
            if (!backLater)
                connect(firmware.get(), &FirmwareUpdateThread::awaitingController, firmware.get(),
                        [] { trovsim_plug(axis, 0); }, Qt::DirectConnection);
        }
        page->OnUpdateFirmwareBtnClicked();
        auto* buttons = page->waitBox().findChild<QDialogButtonBox*>();
        QTRY_VERIFY_WITH_TIMEOUT(buttons->button(QDialogButtonBox::Ok), scaledMs(10000));
        // Unhooked once the result is shown, so later tests are not logged through the page.
        set_logging_callback(nullptr);
        QCOMPARE(page->waitBox().findChild<QLabel*>("textLabel")->text(), moving ? told : "Firmware update error.\n" + told);
        if (moving)
            QCOMPARE(trovsim_call_count(axis, "command_update_firmware"), 0);
        // Asked before it started.
        QVERIFY(prompter.texts.value(0).contains("the axis cannot be stopped from this program"));
        if (backLater) {
            // The box already shows the error while the run still waits for the controller;
            // plugging it back lets the thread finish.
            QVERIFY(firmware->isRunning());
            QCOMPARE(trovsim_plug(axis, 0), 0);
            QVERIFY(firmware->wait(scaledMs(10000)));
        }
        // Closing the window as the title bar does must still count as accepting the box.
        page->waitBox().windowHandle()->close();  // as the window manager's close does
        QCOMPARE(page->waitBox().result(), int(QDialog::Accepted));
    }

    void controllerThatNeverReturns()
    {
        QByteArray image(4096, '\0');
        const QByteArray payload(1000, 'p');
        // The simulator builds a valid image into the buffer and returns its length, which trims
        // the buffer.
        image.resize(int(trovsim_make_firmware_image(1, 2, 3, reinterpret_cast<const uint8_t*>(payload.constData()),
                                                     uint32_t(payload.size()), reinterpret_cast<uint8_t*>(image.data()),
                                                     size_t(image.size()))));
        chooser.answer = files.filePath("good.cod");
        QFile file(chooser.answer);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
        file.close();
        // The controller goes away as soon as the image is out.
        connect(firmware.get(), &FirmwareUpdateThread::awaitingController, firmware.get(), [] { trovsim_unplug(axis); },
                Qt::DirectConnection);
        QSignalSpy done(firmware.get(), &FirmwareUpdateThread::update_finished);
        page->OnUpdateFirmwareBtnClicked();
        auto* buttons = page->waitBox().findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        // A Cancel button while the box is visible marks the wait for the controller to return.
        QTRY_VERIFY_WITH_TIMEOUT(buttons->button(QDialogButtonBox::Cancel) && buttons->isVisible(), scaledMs(5000));
        QVERIFY(!ControllerPollingPause::paused(&handle));    // polled on while it is awaited
        page->OnUpdateFirmwareBtnClicked();    // while it runs: nothing
        // The second click opens no dialog, so only the first folder is recorded.
        QCOMPARE(chooser.folders.size(), 1);
        buttons->button(QDialogButtonBox::Cancel)->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, scaledMs(5000));
        // Cancelling the wait ends the run as no device, polling is not left paused and the handle
        // is released to -1.
        QCOMPARE(done.at(0).at(0).toInt(), int(result_nodevice));
        QVERIFY(!ControllerPollingPause::paused(&handle));
        QCOMPARE(handle.load(), device_t(-1));
        QTRY_VERIFY_WITH_TIMEOUT(page->waitBox().isVisible(), scaledMs(2000));
        QVERIFY(buttons->button(QDialogButtonBox::Ok));
        // Return presses the default button, now the Ok that accepts the box.
        QTest::keyClick(page->waitBox().windowHandle(), Qt::Key_Return);  // the Ok that replaced Cancel
        QVERIFY(!page->waitBox().isVisible());
        QCOMPARE(page->waitBox().result(), int(QDialog::Accepted));
        // Plugged back so the simulator's state does not carry into cleanup.
        trovsim_plug(axis, 0);
    }

    void setNameKeepsTheRecord()
    {
        controller_name_t name;
        std::memset(&name, 0, sizeof name);
        std::memcpy(name.ControllerName, "old", 3);
        // Reserved bytes get a pattern that the stored record must keep after the name changes.
        std::memset(name.Reserved, 0x5A, sizeof name.Reserved);
        QCOMPARE(gateway->set_controller_name(handle, &name), result_ok);
        settings->controllerName = name;
        page->FromClassToUi();
        page->findChild<QLineEdit*>("friendlyName")->setText(QStringLiteral("Caf\u00E9"));
        // As the dialog's courier writes it.
        page->setNameWriter([this](const controller_name_t& record) { gateway->set_controller_name(handle, &record); });
        page->OnSetNameBtnClicked();
        controller_name_t back;
        QCOMPARE(gateway->get_controller_name(handle, &back), result_ok);
        QCOMPARE(QByteArray(back.ControllerName), QByteArray("Caf\xC3\xA9"));
        // Reading back only seven Reserved bytes is enough to see the pattern kept.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(back.Reserved), 7), QByteArray(7, 0x5A));
        // Without a controller there is no call.
        const int calls = trovsim_call_count(axis, "set_controller_name");
        // With no open handle the button must not reach the writer, so the call count stays the
        // same.
        handle = -1;
        page->OnSetNameBtnClicked();
        QCOMPARE(trovsim_call_count(axis, "set_controller_name"), calls);
    }

    void form()
    {
        // Each helper returns an empty string when all is well, else a text naming what is wrong,
        // so a failure shows the cause.
        QCOMPARE(missingObjectNames(page.get(), {"PageAboutDeviceWgtClass", "snEdit", "majorEdit_b", "minorEdit_b",
                                                 "releaseEdit_b", "majorEdit", "minorEdit", "releaseEdit",
                                                 "updateFirmwareBtn", "friendlyName", "setNameBtn", "manufacturerEdit",
                                                 "manidEdit", "descEdit"}),
                 QString());
        // The expected tab order starts at the serial number and ends at the description.
        QCOMPARE(focusOrderMismatch(page.get(), {"snEdit", "majorEdit", "minorEdit", "releaseEdit", "updateFirmwareBtn",
                                                 "manufacturerEdit", "manidEdit", "descEdit"}),
                 QString());
        identity->serialNumber = 12345;
        page->FromClassToUi();
        // A non-empty result shows that rendering the filled page worked.
        QVERIFY(!renderPage(page.get(), "pageaboutdevicewgt").isEmpty());
        QVERIFY(!page->findChild<QPushButton*>("setNameBtn")->isVisible());
    }

private:
    // Holds the image files the tests write; it and its contents are removed when the test object
    // goes.
    QTemporaryDir files;
    FixedChooser chooser;
    RecordingPrompter prompter;
    std::unique_ptr<DeviceInterface> gateway;
    // Atomic because the poller and firmware threads read it while tests set it to -1.
    std::atomic<device_t> handle{-1};
    std::unique_ptr<UpdateThread> poller;
    std::unique_ptr<FirmwareUpdateThread> firmware;
    std::unique_ptr<MotorSettings> settings;
    std::unique_ptr<ControllerSettings> identity;
    // The remembered firmware folder, shared with the page by pointer.
    QString folder;
    std::unique_ptr<PageAboutDeviceWgt> page;
};

QTEST_MAIN(TestPageAboutDeviceWgt)
#include "tst_pageaboutdevicewgt.moc"
