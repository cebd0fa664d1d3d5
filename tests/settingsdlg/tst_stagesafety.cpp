/*
 * Tests a settings dialog on one simulated axis for three behaviours. Apply writes stage records
 * only after an edit on pages loaded from the positioner now present. A positioner name edit is
 * written once, or stays on the page with a box and a log line when it cannot be written.
 * settings.ini changes only on Ok or Apply. Each test gets a fresh simulator from init() and a
 * loaded, settled dialog from dialog(), edits widgets, clicks a button-box button and compares the
 * simulator journal's set_ calls. The globals deviceInitOk, deviceConnected and lastStatus stand
 * for what the control window knows about the axis.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <cstring>
#include <memory>

#include "common/IniSettings.h"
#include "common/Paths.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "log/MessageLog.h"
#include "device/LatestSample.h"
#include "settings_model/MotorSettings.h"
#include "pages/StagePageWgt.h"
#include "settings_model/StageSettings.h"
#include "settingsdlg/SettingsDlg.h"
#include "support/DialogCalls.h"
#include "support/LogAndBoxes.h"
#include "support/SimulatedAxis.h"
#include "../settings_model/SettingsTestSupport.h"

// The positioner's memory cannot be restored: an Apply writes a stage record only when the
// operator changed it on pages loaded from the positioner present now. And settings.ini is
// written only by Ok and Apply.

namespace {

// Simulator device name, used both for open_device and for every trovsim_ call that forces results
// or switches inputs.
const char* const axis = "sim:axis1";

// The pages the control window enables and disables together; path 3 also refreshes each of them
// from the held records.
const SettingsPage stagePages[] = {SettingsPage::PositionerName, SettingsPage::Stage, SettingsPage::StageDcMotor,
                                   SettingsPage::StageStepperMotor, SettingsPage::StageEncoder, SettingsPage::StageGear};

// What the control window does when the positioner's memory goes or comes.
void disableStagePages(SettingsDlg& dialog, bool set)
{
    // Zeroing the first byte leaves the held positioner name an empty C string, as a read of
    // absent memory leaves it.
    if (set)
        dialog.stageSettings->stageName.PositionerName[0] = 0;
    for (SettingsPage position : stagePages)
        qobject_cast<StagePageWgt*>(dialog.page(position))->SetDisabled(set);
}

// An edit of the Borders page through "Update borders".
void editBorders(SettingsDlg& dialog, int left, int right)
{
    // The Borders spin boxes and the Update borders button live on the ProgramConfiguration page.
    QWidget* slider = dialog.page(SettingsPage::ProgramConfiguration);
    slider->findChild<QSpinBox*>("leftPointValue")->setValue(left);
    slider->findChild<QSpinBox*>("rightPointValue")->setValue(right);
    // The click records an edit that Apply sends as set_edges_settings, the one write
    // noStageWriteWithoutAnEdit expects.
    slider->findChild<QPushButton*>("UpdateBtn")->click();
}

QLineEdit* nameEdit(SettingsDlg& dialog)
{
    return dialog.page(SettingsPage::PositionerName)->findChild<QLineEdit*>("positionerName");
}

// A record erased: all bytes 0xFF, as a fresh memory holds them.
template <typename Record>
void erase(Record& record)
{
    // A float whose four bytes are all 0xFF is a NaN, so every float field of the record reads as
    // NaN afterwards.
    std::memset(static_cast<void*>(&record), 0xFF, sizeof record);
}

QByteArray fileState(const QString& path)
{
    QFile file(path);
    // A file absent both before and after compares equal through this "missing" value.
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    // The modification time in ms is appended, so a rewrite with identical bytes still shows up as
    // a change.
    return file.readAll() + "@" + QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
}

} // namespace

class TestStageSafety : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeviceInterface> gateway;
    // -1 means closed; the poller and the courier get a pointer to this atomic, not a copy.
    std::atomic<device_t> handle{-1};
    std::unique_ptr<UpdateThread> poller;
    // The axis' own, which outlives the test's dialogs.
    std::unique_ptr<AxisCourier> courier;
    // HOME points here from initTestCase, so the settings file and profile.cfg land in this
    // folder.
    QTemporaryDir home;
    LogAndBoxes shared;
    MessageLog& log = shared.log;
    RecordingPrompter& prompter = shared.prompter;

    // With multiaxis true the dialog offers the positioner name read-only (see
    // multiAxisDialogOffersNoNameEdit).
    std::unique_ptr<SettingsDlg> dialog(bool multiaxis = false)
    {
        auto built = std::make_unique<SettingsDlg>(nullptr, poller.get(), gateway.get(), multiaxis, *courier);
        // Device pages load first, then the stage records; settled then waits until the courier's
        // replies are in, so each test starts with no transfer under way.
        built->AllPagesFromDeviceToClassToUi(true, true);
        built->StageSettingsFromDeviceToClassToUi();
        settled(*built);
        return built;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Set before any dialog exists, so every config path the dialog derives resolves into the
        // temporary folder.
        qputenv("HOME", QFile::encodeName(home.path()));
    }

    void init()
    {
        // The globals are set as the control window would set them for a connected axis whose
        // positioner memory is present.
        deviceInitOk = true;
        handle = openOnFreshSimulator(gateway, axis);
        QVERIFY(handle != -1);
        poller = std::make_unique<UpdateThread>(0, nullptr, &handle, axis, gateway.get());
        courier = axisCourier(*gateway, handle);
        lastStatus = status_t();
        // nameEdits clears this flag to stand for positioner memory that has gone.
        lastStatus.Flags = STATE_EEPROM_CONNECTED;
        deviceConnected = true;
        // Drains the log lines from opening, so later takeLogMessages calls see only what the test
        // caused.
        takeLogMessages(log);
    }

    void cleanup()
    {
        // The courier holds pointers to the gateway and the handle, so it is destroyed before they
        // are closed.
        courier.reset();
        closeAndRelease(poller, gateway, handle);
        // Each data row starts without settings.ini.
        QFile::remove(settingsIniPath());
    }

    // No Apply writes a stage record that the operator did not change, nor any to a positioner
    // the pages were not loaded from.
    void noStageWriteWithoutAnEdit_data()
    {
        QTest::addColumn<int>("path");
        QTest::newRow("swapped while its name read fails") << 0;
        QTest::newRow("enabled again without a load") << 1;
        QTest::newRow("memory present, pages disabled") << 2;
        QTest::newRow("erased memory, two Applies") << 3;
        QTest::newRow("loaded, untouched") << 4;
        QTest::newRow("another positioner read by a full reload") << 5;
    }

    void noStageWriteWithoutAnEdit()
    {
        QFETCH(int, path);
        auto shown = dialog();
        // Path 3 stands for a positioner with erased memory.
        if (path == 3) {
            // The simulated memory refuses NaN, so the erased records are read into the dialog
            // as the read would leave them.
            StageSettings& held = *shown->stageSettings;
            erase(held.stageInformation), erase(held.stageSettings), erase(held.dcInformation), erase(held.dcSettings);
            erase(held.stepInformation), erase(held.stepSettings), erase(held.encoderInformation);
            erase(held.encoderSettings), erase(held.gearInformation), erase(held.gearSettings);
            for (SettingsPage position : stagePages)
                qobject_cast<StagePageWgt*>(shown->page(position))->FromClassToUi();
            QVERIFY(std::isnan(held.stageSettings.LeadScrewPitch));
        }
        // Right after loading, the stage pages count as current in every row.
        QVERIFY(shown->stagePagesCurrent());
        // Paths 0 and 1 stand for a swap: the positioner input drops, the pages are disabled, and
        // the input returns.
        if (path <= 1) {
            QCOMPARE(trovsim_set_input(axis, TROVSIM_POSITIONER, 0), 0);
            disableStagePages(*shown, true);
            QCOMPARE(trovsim_set_input(axis, TROVSIM_POSITIONER, 1), 0);
            // The window reads the name again, fails, and keeps the positioner marked absent.
            QCOMPARE(trovsim_force_result(axis, "get_stage_name", -1, 1), 0);
            stage_name_t name;
            QVERIFY(gateway->get_stage_name(handle, &name) != result_ok);
            // Path 1 re-enables the pages without loading them from the new positioner.
            if (path == 1)
                disableStagePages(*shown, false);
        } else if (path == 2) {
            disableStagePages(*shown, true);
        } else if (path == 5) {
            // Swapped between two polls: the window saw the memory all along.
            stage_name_t other{};
            // The new name is written directly through the gateway, bypassing the dialog, so only
            // the full reload below shows it on the page.
            std::strcpy(other.PositionerName, "OTHER");
            QCOMPARE(gateway->set_stage_name(handle, &other), result_ok);
            shown->AllPagesFromDeviceToClassToUi(true, true);
            QVERIFY(settled(*shown));
            QCOMPARE(nameEdit(*shown)->text(), QStringLiteral("OTHER"));
        }
        // Every path makes the same borders edit, so the first Apply must send only
        // set_edges_settings, the second nothing, and neither may log.
        editBorders(*shown, 100, 200);
        trovsim_journal_clear();
        click(*shown, QDialogButtonBox::Apply);
        QCOMPARE(setCalls(), QStringList{"set_edges_settings"});
        trovsim_journal_clear();
        click(*shown, QDialogButtonBox::Apply);
        QCOMPARE(setCalls(), QStringList());
        QCOMPARE(takeLogMessages(log), QStringList());
    }

    // A name edit: written once; one that fails or cannot be written stays on the page, told in
    // a box and a log line.
    void nameEdits_data()
    {
        // Expected set_ calls, the name read back from the simulator, the text left in the edit,
        // and the log line without its suffix.
        QTest::addColumn<int>("failure");    // 0 none, 1 set_stage_name fails, 2 no memory
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        QTest::newRow("written") << 0 << QStringList{"set_stage_name"} << "Stage 2" << "Stage 2" << QString();
        // LS-100 is the positioner name before the edit, read back unchanged when no write took
        // effect.
        QTest::newRow("write fails") << 1 << QStringList{"set_stage_name"} << "LS-100" << "Stage 2"
                                     << "Stage configuration / Positioner name: the controller refused the settings "
                                        "(result -1)";
        QTest::newRow("no memory") << 2 << QStringList() << "LS-100" << "Stage 2"
                                   << "Stage configuration / Positioner name: no positioner memory was loaded and "
                                      "connected";
    }

    void nameEdits()
    {
        QFETCH(int, failure);
        QFETCH(QStringList, calls);
        QFETCH(QString, held);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        auto dialogShown = dialog();
        nameEdit(*dialogShown)->setText(QStringLiteral("Stage 2"));
        if (failure == 1)
            QCOMPARE(trovsim_force_result(axis, "set_stage_name", -1, 1), 0);
        // A zero Flags marks the positioner memory as not connected, so Apply has nowhere to write
        // the name.
        if (failure == 2)
            lastStatus.Flags = 0;
        trovsim_journal_clear();
        click(*dialogShown, QDialogButtonBox::Apply);
        QCOMPARE(setCalls(), calls);
        stage_name_t name;
        QCOMPARE(gateway->get_stage_name(handle, &name), result_ok);
        QCOMPARE(QString::fromUtf8(name.PositionerName), held);
        QCOMPARE(nameEdit(*dialogShown)->text(), shown);
        // The dialog appends "; not applied" to the line it logs.
        QCOMPARE(takeLogMessages(log), logged.isEmpty() ? QStringList() : QStringList{logged + "; not applied"});
        QCOMPARE(prompter.texts.size(), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty())
            QVERIFY2(prompter.texts[0].contains("\n" + logged + "\n"), qPrintable(prompter.texts[0]));
        prompter.texts.clear();
        // Only a successful write leaves nothing pending, so later Applies must neither write nor
        // log, even after the memory goes.
        if (failure == 0) {
            trovsim_journal_clear();
            click(*dialogShown, QDialogButtonBox::Apply);
            QCOMPARE(setCalls(), QStringList());
            // Applied, so nothing is pending once the memory goes.
            lastStatus.Flags = 0;
            click(*dialogShown, QDialogButtonBox::Apply);
            QCOMPARE(takeLogMessages(log), QStringList());
        }
    }

    void multiAxisDialogOffersNoNameEdit()
    {
        auto shown = dialog(true);
        QVERIFY(nameEdit(*shown)->isReadOnly());
    }

    // settings.ini: untouched by showing, Cancel, a profile save and the modified mark; Ok and
    // Apply write a changed option.
    void searchOptionsReachSettingsIniOnlyOnOkAndApply_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("written");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << false;
        QTest::newRow("Ok") << int(QDialogButtonBox::Ok) << true;
        QTest::newRow("Apply") << int(QDialogButtonBox::Apply) << true;
    }

    void searchOptionsReachSettingsIniOnlyOnOkAndApply()
    {
        QFETCH(int, button);
        QFETCH(bool, written);
        QVERIFY(createConfigDir());
        {
            IniSettings ini(settingsIniPath());
            ini.setValue("Device_search_options/Enumerate_probe", false);
            ini.setValue("Other/kept", "yes");
        }
        const QByteArray before = fileState(settingsIniPath());
        auto shown = dialog();
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QWidget* slider = shown->page(SettingsPage::ProgramConfiguration);
        // The unchecked box reflects the Enumerate_probe=false just written, showing the dialog
        // read settings.ini.
        QVERIFY(!slider->findChild<QCheckBox*>("probeChk")->isChecked());
        slider->findChild<QCheckBox*>("enumChk")->setChecked(true);
        {
            IniSettings profile(home.filePath("profile.cfg"));
            // The profile save writes to profile.cfg, not to settings.ini.
            shown->ProgramSettingsToFile(&profile);
        }
        shown->loadedConfigFile = home.filePath("profile.cfg");
        shown->updateModifiedMark();
        // Showing the dialog, the check-box edit, the profile save and the modified mark together
        // leave settings.ini untouched.
        QCOMPARE(fileState(settingsIniPath()), before);

        click(*shown, QDialogButtonBox::StandardButton(button));
        IniSettings ini(settingsIniPath());
        // The enumChk edit reaches the file as Enumerate_all_com only when Ok or Apply wrote it.
        QCOMPARE(ini.value("Device_search_options/Enumerate_all_com").toBool(), written);
        QCOMPARE(ini.value("Device_search_options/Enumerate_probe").toBool(), false);
        // Keys of other groups survive a write.
        QCOMPARE(ini.value("Other/kept").toString(), QStringLiteral("yes"));
        if (!written) {
            QCOMPARE(fileState(settingsIniPath()), before);
            // Cancel also puts the check box back as it was.
            QVERIFY(!slider->findChild<QCheckBox*>("enumChk")->isChecked());
        }
        // The bounds' suffix follows a change of engine type.
        QCOMPARE(slider->findChild<QSpinBox*>("leftPointValue")->suffix(), QStringLiteral(" steps"));
        // Engine type 1 switches the bound spin boxes from steps to counts.
        shown->motorTypeChanged(1);
        QCOMPARE(slider->findChild<QSpinBox*>("leftPointValue")->suffix(), QStringLiteral(" counts"));
    }
};

QTEST_MAIN(TestStageSafety)
#include "tst_stagesafety.moc"
