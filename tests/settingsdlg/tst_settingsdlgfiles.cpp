/*
 * Tests SettingsDlg's file operations against a simulated controller: saving and restoring
 * profiles, flash save and restore, comparing two files and the hand-back after a firmware upload.
 * initTestCase installs a ScriptedChooser and a RecordingPrompter once, so file dialogs get
 * scripted answers and messages are recorded rather than shown; init clears both before each test.
 * open() opens a fresh simulator axis and builds a poller, a courier and the dialog on it, then
 * loads every page and waits for queued work. whenModal arms a callback that inspects the next
 * modal dialog and accepts it. The simulator's journal lists the controller functions called, so
 * tests can check which calls happen and in what order. HOME, TOLMO_SHARE_DIR and the working
 * directory point into temporary directories, so files land only there.
 */
#include <QtTest>

#include <QLineEdit>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <memory>

#include "common/FileChooser.h"
#include "common/IniSettings.h"
#include "common/MessagePrompter.h"
#include "common/OpenBoxes.h"
#include "common/Paths.h"
#include "device/FirmwareUpdateThread.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "settings_model/MotorSettings.h"
#include "settingsdlg/CompareSettingsDialog.h"
#include "settingsdlg/SettingsDlg.h"
#include "pages/ControllerPageWgt.h"
#include "device/ControllerSettings.h"
#include "support/DialogCalls.h"
#include "support/PageRender.h"
#include "support/RecordingPrompter.h"
#include "support/SimulatedAxis.h"

namespace {

// Answers in place of the user, in order; counts the questions.
class ScriptedChooser : public FileChooser
{
public:
    // Taken from the front, one per single-file call. Once they run out, each call returns an
    // empty name.
    QStringList answers;
    // Returned whole by every openFileNames call and never consumed.
    QStringList multiple;
    // Counts every call, including those that found no answer left.
    int asked = 0;
    // Runs while the chooser is "open", as the user's event loop would.
    std::function<void()> whileOpen;
    QString next()
    {
        if (whileOpen)
            whileOpen();
        // The comma operator counts the call first, then returns the next answer.
        return ++asked, answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return next(); }
    QString saveFileNameWithSuffix(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return next();
    }
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        if (whileOpen)
            whileOpen();
        return ++asked, multiple;
    }
};

// Tests compare a file's hash before and after an operation to prove its bytes did not change.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Lists the names of journalled simulator calls in journal order. Entries whose lookup does not
// return 0 are skipped.
QStringList journalFunctions()
{
    QStringList calls;
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call;
        if (trovsim_journal_entry(i, &call) == 0)
            calls << QString::fromLatin1(call.function);
    }
    return calls;
}

// Runs when the next modal dialog opens: hands it to inspect, then closes it.
void whenModal(std::function<void(QDialog*)> inspect)
{
    // A zero-delay timer fires only once an event loop runs, which is the modal dialog's own loop
    // started by the call under test. If the top box is not a QDialog, the callback does nothing.
    // Accepting the dialog ends its loop, so the tested call can return.
    QTimer::singleShot(0, [inspect] {
        auto* dialog = qobject_cast<QDialog*>(OpenBoxes::top());
        if (dialog) {
            inspect(dialog);
            dialog->accept();
        }
    });
}

} // namespace

class TestSettingsDlgFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir home, share, work;
    std::unique_ptr<DeviceInterface> gateway;
    // Its address goes to UpdateThread, while open() and the bootloader steps reassign it.
    std::atomic<device_t> handle{-1};
    std::unique_ptr<UpdateThread> poller;
    // The axis' own, which outlives the test's dialogs.
    std::unique_ptr<AxisCourier> courier;
    ScriptedChooser chooser;
    RecordingPrompter prompter;
    // The simulator name of the axis that is currently open. The bootloader calls use it.
    const char* axis = "sim:axis1";

    std::unique_ptr<SettingsDlg> open(const char* name, bool multiaxis = false, bool bootloader = false)
    {
        axis = name;
        // The old courier was built on the previous handle, so it is released before the handle is
        // replaced.
        courier.reset();
        handle = openOnFreshSimulator(gateway, axis);
        // The simulator enters the bootloader and the device is reopened before the dialog exists,
        // so the dialog is built against a controller that is already in its bootloader.
        if (bootloader) {
            trovsim_enter_bootloader(axis, 1);
            gateway->close_device(handle);
            handle = gateway->open_device(axis);
        }
        poller = std::make_unique<UpdateThread>(0, nullptr, &handle, axis, gateway.get());
        courier = axisCourier(*gateway, handle);
        auto built = std::make_unique<SettingsDlg>(nullptr, poller.get(), gateway.get(), multiaxis, *courier);
        built->AllPagesFromDeviceToClassToUi(true, true);
        settled(*built);
        return built;
    }
    // Shows the loaded profile's file name. A leading "*" marks it as modified, as
    // modifiedMarkFollowsTheLoadedFile checks.
    QLabel* label(SettingsDlg& d) { return d.findChild<QLabel*>("configLbl"); }
    // The click is followed by settled, so queued work has finished before the test looks.
    void click(SettingsDlg& d, QDialogButtonBox::StandardButton which)
    {
        d.findChild<QDialogButtonBox*>("buttonBox")->button(which)->click();
        settled(d);
    }
    // What the program pages show, as their profile groups.
    QStringList programState(SettingsDlg& d)
    {
        QTemporaryDir scratch;
        IniSettings file(scratch.filePath("p.ini"));
        d.ProgramSettingsToFile(&file);
        QStringList state;
        for (const QString& key : file.allKeys())
            state << key + '=' + settingsValueText(file.value(key));
        return state;
    }
    QString path(const QString& name) { return work.filePath(name); }

private slots:
    void initTestCase()
    {
        // Pointing home, the share directory and the working directory at temporary directories
        // keeps settings.ini and every profile inside them.
        qputenv("HOME", home.path().toUtf8());
        qputenv("TOLMO_SHARE_DIR", share.path().toUtf8());
        QDir::setCurrent(work.path());
        // Installed once for the whole run. Each test changes the same objects' contents, never
        // the objects themselves.
        FileChooser::install(&chooser);
        MessagePrompter::install(&prompter);
    }
    void init()
    {
        // A modal helper that the previous test left waiting goes off here, not at this test's dialog.
        QCoreApplication::processEvents();
        deviceInitOk = true;
        // Assigning a new object clears answers, multiple, the count and whileOpen, while the
        // installed address stays the same.
        chooser = ScriptedChooser();
        prompter.texts.clear();
        prompter.whileOpen = nullptr;
    }
    void cleanup()
    {
        // The courier is released first, since it was built on the handle that closeAndRelease
        // gives up.
        courier.reset();
        closeAndRelease(poller, gateway, handle);
    }

    void saveNamesTheFileAndRefusesProtectedOnes()
    {
        auto d = open("sim:axis1");
        // "setup" is saved as setup.cfg, and "KEEP.CFG" keeps its upper-case suffix as typed.
        chooser.answers = QStringList{path("setup"), path("KEEP.CFG")};
        d->OnSaveFileBtnClicked();
        d->OnSaveFileBtnClicked();
        QVERIFY(QFile::exists(path("setup.cfg")));
        QVERIFY(QFile::exists(path("KEEP.CFG")));
        QCOMPARE(label(*d)->text(), QString("KEEP.CFG"));

        {
            // A file with Protection/original set to true is treated as protected.
            IniSettings guarded(path("factory.cfg"));
            guarded.setValue("Protection/original", true);
        }
        const QByteArray before = hashOf(path("factory.cfg"));
        chooser = ScriptedChooser();
        chooser.answers = QStringList{path("factory.cfg")};
        d->OnSaveFileBtnClicked();
        // The refusal asks again. The second ask finds no answer left, which ends the save with
        // one message, parented to the dialog, and the file unchanged.
        QCOMPARE(chooser.asked, 2);
        QCOMPARE(prompter.texts.size(), 1);
        QCOMPARE(prompter.parents.last(), static_cast<QWidget*>(d.get()));
        QCOMPARE(hashOf(path("factory.cfg")), before);
        QCOMPARE(label(*d)->text(), QString("KEEP.CFG"));

        // A folder that cannot be written: a message, and nothing claims the save happened.
        d->saveConfigPath = "kept";
        // setup.cfg is a file, so no folder can exist under it and the write fails.
        // saveConfigPath, preset to "kept", must stay as it was.
        chooser.answers = QStringList{path("setup.cfg/x")};
        d->OnSaveFileBtnClicked();
        QCOMPARE(prompter.texts.size(), 2);
        QCOMPARE(label(*d)->text(), QString("KEEP.CFG"));
        QCOMPARE(d->saveConfigPath, QString("kept"));

        // A container never read from the controller is never saved.
        std::fill(std::begin(d->motorSettings->valid), std::end(d->motorSettings->valid), false);
        chooser = ScriptedChooser();
        chooser.answers = QStringList{path("unread.cfg")};
        d->OnSaveFileBtnClicked();
        QCOMPARE(chooser.asked, 0);
        QCOMPARE(prompter.texts.size(), 3);
        QVERIFY(!QFile::exists(path("unread.cfg")));

        // In the bootloader no file operation runs.
        QCOMPARE(trovsim_enter_bootloader(axis, 1), 0);
        gateway->close_device(handle);
        handle = gateway->open_device(axis);
        // As polling tells it.
        emit poller->finished(0, QDateTime(), status_t{}, chart_data_t{}, analog_data_t{}, true, 1);
        d->show();
        for (const char* name : {"saveFileBtn", "restoreFileBtn", "saveFlashBtn", "restoreFlashBtn"})
            QVERIFY2(!d->findChild<QPushButton*>(name)->isEnabled(), name);
        // Compare reads only files, so it stays enabled in the bootloader.
        QVERIFY(d->findChild<QPushButton*>("compareFileBtn")->isEnabled());
        // The slots are called directly, which skips the disabled buttons. They must still ask
        // nothing and send no command_ call.
        chooser = ScriptedChooser();
        d->OnSaveFileBtnClicked();
        d->OnRestoreFileBtnClicked();
        QCOMPARE(chooser.asked, 0);
        trovsim_journal_clear();
        d->OnSaveFlashBtnClicked();
        d->OnRestoreFlashBtnClicked();
        QCOMPARE(journalFunctions().filter("command_"), QStringList());
    }

    void restoreShowsTheFileButKeepsTheController()
    {
        QString dcProfile = path("dc.cfg");
        {
            auto dc = open("sim:axis3");
            chooser.answers = QStringList{dcProfile};
            dc->OnSaveFileBtnClicked();
            // Two controller keys go missing.
            QTemporaryDir scratch;
            IniSettings controllerOnly(scratch.filePath("c.cfg"));
            QVERIFY(dc->motorSettings->saveToFile(controllerOnly));
            IniSettings file(dcProfile);
            // The first two keys of a controller-only save are taken out of the profile. The
            // profile is opened here after the save, through a separate IniSettings.
            file.remove(controllerOnly.allKeys().at(0));
            file.remove(controllerOnly.allKeys().at(1));
        }
        // Releases the first simulator before the second axis opens. The first dialog was already
        // destroyed when its block ended.
        cleanup();
        auto d = open("sim:axis1");
        const MotorSettings before(*d->motorSettings);
        QList<unsigned int> observed;
        // Records the engine type each time the dialog announces changed settings.
        connect(d.get(), &SettingsDlg::SgnChangeSettings, [&] { observed << d->motorSettings->entype.EngineType; });
        int rows = -1;
        whenModal([&](QDialog* report) {
            rows = report->findChild<QListWidget*>("listWidget")->count();
            renderPage(report, "restoreerrorsdialog");
        });
        chooser.answers = QStringList{dcProfile};
        d->OnRestoreFileBtnClicked();
        // The report lists three rows for this file.
        QCOMPARE(rows, 3);
        QVERIFY(!observed.isEmpty());
        // The last announced engine type is the file's 3, yet every stored record below still
        // equals what was read from the controller.
        QCOMPARE(observed.last(), 3u);
        for (int i = 0; i < MotorSettings::RecordCount; ++i)
            QVERIFY2(d->motorSettings->sameRecord(before, i), MotorSettings::recordSetName(i));
        QCOMPARE(label(*d)->text(), QString("dc.cfg"));

        trovsim_journal_clear();
        // Ok sends the entype settings to the controller. Afterwards the stored engine type is 1.
        click(*d, QDialogButtonBox::Ok);
        QVERIFY(journalFunctions().contains("set_entype_settings"));
        QCOMPARE(d->motorSettings->entype.EngineType, 1u);
    }

    // A file holding no controller group is no profile: one report line, and nothing changes.
    void noControllerGroupChangesNothing()
    {
        auto d = open("sim:axis1");
        d->show();
        const QStringList program = programState(*d);
        label(*d)->setText("applied.cfg");
        QSignalSpy changed(d.get(), &SettingsDlg::SgnChangeSettings);
        // At 11 pt, shown twice: the box has room for its title, over the dialog each time.
        const QFont font = QApplication::font();
        // The application font changes for this test only and is put back after the loop, so later
        // tests are unaffected.
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 11));
        // One file has only non-controller groups and the other has no group at all. Both must
        // give the same report.
        for (const char* content : {"[Cyclic]\nLeft_point=-99\n[Log_setup]\n", "just some text\n"}) {
            QFile file(path("other.cfg"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) > 0);
            file.close();
            QStringList shown;
            whenModal([&](QDialog* report) {
                auto* list = report->findChild<QListWidget*>("listWidget");
                QFont bold = QApplication::font();
                bold.setBold(true);
                // The report must be at least as wide as its title in bold plus 60 pixels, and
                // centred within the settings dialog.
                QVERIFY(report->width() >= QFontMetrics(bold).horizontalAdvance(report->windowTitle()) + 60);
                QVERIFY(d->frameGeometry().contains(report->geometry().center()));
                shown << report->windowTitle();
                for (int i = 0; i < list->count(); ++i)
                    shown << list->item(i)->text();
            });
            chooser.answers = QStringList{path("other.cfg")};
            d->OnRestoreFileBtnClicked();
            // The title, then three list rows, the last of them empty.
            QCOMPARE(shown, (QStringList{"Restore from file: what was not restored", "other.cfg is not a settings file.",
                                         "No controller settings groups found in the file", ""}));
        }
        QApplication::setFont(font);
        QCOMPARE(label(*d)->text(), QString("applied.cfg"));
        QCOMPARE(programState(*d), program);
        QCOMPARE(changed.count(), 0);
    }

    void modifiedMarkFollowsTheLoadedFile()
    {
        auto d = open("sim:axis1");
        // The files expected afterwards: those already there plus mark.cfg, sorted so the
        // comparison does not depend on listing order.
        QStringList files = QDir(work.path()).entryList(QDir::Files) << "mark.cfg";
        files.sort();
        d->updateModifiedMark();
        QCOMPARE(label(*d)->text(), QString());
        label(*d)->setText("a.cfg");
        d->updateModifiedMark();
        QCOMPARE(label(*d)->text(), QString("*a.cfg"));

        // "mark" saves as mark.cfg, and the second answer is the restore's file. The empty
        // whenModal dismisses the restore report if one appears.
        chooser.answers = QStringList{path("mark"), path("mark.cfg")};
        d->OnSaveFileBtnClicked();
        whenModal([](QDialog*) {});
        d->OnRestoreFileBtnClicked();
        click(*d, QDialogButtonBox::Apply);
        // After Apply the label names the restored file without the "*" mark.
        QCOMPARE(label(*d)->text(), QString("mark.cfg"));
        // Nothing but the profile itself reached the working folder.
        QStringList after = QDir(work.path()).entryList(QDir::Files);
        after.sort();
        QCOMPARE(after, files);
    }

    void cancelAfterARestoreShowsTheProgramRecords()
    {
        auto d = open("sim:axis1");
        const QStringList before = programState(*d);
        // The same file is answered twice, once for the save and once for the restore. The cyclic
        // points are edited in between, so the restore changes the program pages.
        chooser.answers = QStringList{path("cyclic.cfg"), path("cyclic.cfg")};
        d->OnSaveFileBtnClicked();
        {
            IniSettings file(path("cyclic.cfg"));
            file.setValue("Cyclic/Left_point", -1234);
            file.setValue("Cyclic/Right_point", 4321);
        }
        d->OnRestoreFileBtnClicked();
        QVERIFY(programState(*d) != before);
        // Cancel puts the program pages back as they were before the restore, and clears the
        // label.
        click(*d, QDialogButtonBox::Cancel);
        QCOMPARE(programState(*d), before);
        QCOMPARE(label(*d)->text(), QString());
    }

    void multiaxisRestoreReportsOnlyControllerKeys()
    {
        auto d = open("sim:axis1", true);
        chooser.answers = QStringList{path("axis.cfg"), path("axis.cfg")};
        d->OnSaveFileBtnClicked();
        {
            IniSettings file(path("axis.cfg"));
            // In multiaxis mode the saved profile has no Cyclic group.
            QVERIFY(!file.childGroups().contains("Cyclic"));
            // Each removal re-reads the key list, so the first two keys in turn are removed.
            file.remove(file.allKeys().at(0));
            file.remove(file.allKeys().at(0));
        }
        int rows = -1;
        whenModal([&](QDialog* report) { rows = report->findChild<QListWidget*>("listWidget")->count(); });
        d->OnRestoreFileBtnClicked();
        QCOMPARE(rows, 3);
    }

    // Showing, Apply, Cancel and a profile save touch neither settings.ini nor the working folder.
    void onlyTheChosenProfileIsWritten()
    {
        // settings.ini gets known content and a fixed modification time. Any rewrite, even with
        // the same bytes, would then show in the time check.
        QVERIFY(QDir().mkpath(QFileInfo(settingsIniPath()).absolutePath()));
        {
            QFile ini(settingsIniPath());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write("[Log_setup]\nlog_level=2\n");
            QVERIFY(ini.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                    QFileDevice::FileModificationTime));
        }
        const QByteArray content = hashOf(settingsIniPath());
        const QDateTime time = QFileInfo(settingsIniPath()).lastModified();
        QStringList files = QDir(work.path()).entryList(QDir::Files) << "chosen.cfg";
        files.sort();

        auto d = open("sim:axis1");
        d->show();
        click(*d, QDialogButtonBox::Apply);
        click(*d, QDialogButtonBox::Cancel);
        d->show();
        chooser.answers = QStringList{path("chosen.cfg")};
        d->OnSaveFileBtnClicked();
        QCOMPARE(hashOf(settingsIniPath()), content);
        QCOMPARE(QFileInfo(settingsIniPath()).lastModified(), time);
        QStringList after = QDir(work.path()).entryList(QDir::Files);
        after.sort();
        QCOMPARE(after, files);
    }

    // A reload the owning window asks for while an operation waits for the user runs once,
    // after the operation.
    void reloadsWaitForTheOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("askIn");
        QTest::newRow("save chooser") << "save" << "chooser";
        QTest::newRow("refusal") << "refused save" << "prompter";
        QTest::newRow("restore chooser") << "restore" << "chooser";
        QTest::newRow("restore report") << "restore" << "report";
        QTest::newRow("compare chooser") << "compare" << "chooser";
    }
    void reloadsWaitForTheOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QString, askIn);
        auto d = open("sim:axis1");
        chooser.answers = QStringList{path("nested.cfg")};
        d->OnSaveFileBtnClicked();
        {
            IniSettings file(path("nested.cfg"));
            file.remove("Cyclic/Left_point");
            IniSettings guarded(path("guarded.cfg"));
            guarded.setValue("Protection/original", true);
        }
        QSignalSpy changed(d.get(), &SettingsDlg::SgnChangeSettings);
        int asked = 0;
        bool quietInside = false;
        // Runs the operation once. With askForReloads, the first wait for the user calls three
        // reload methods, and they must send no controller call and emit nothing at that moment.
        const auto run = [&](bool askForReloads) {
            chooser = ScriptedChooser();
            // A refused save answers with the protected file, so the prompter shows its message.
            // The report case restores nested.cfg, which lacks Cyclic/Left_point, so a report
            // opens.
            if (operation == "refused save")
                chooser.answers = QStringList{path("guarded.cfg")};
            if (askIn == "report")
                chooser.answers = QStringList{path("nested.cfg")};
            const auto ask = [&, askForReloads] {
                // asked++ lets only the first wait trigger the reloads.
                if (!askForReloads || asked++)
                    return;
                const int calls = trovsim_journal_size();
                const int emitted = changed.count();
                d->AllPagesFromDeviceToClassToUi(true, true);
                d->AllPagesFromDeviceToClassToUi(false, false);
                d->StageSettingsFromDeviceToClassToUi();
                quietInside = trovsim_journal_size() == calls && changed.count() == emitted;
            };
            if (askIn == "chooser")
                chooser.whileOpen = ask;
            else if (askIn == "prompter")
                prompter.whileOpen = ask;
            else
                whenModal([&](QDialog*) { ask(); });
            changed.clear();
            if (operation.endsWith("save"))
                d->OnSaveFileBtnClicked();
            else if (operation == "restore")
                d->OnRestoreFileBtnClicked();
            else
                d->OnCompareFileBtnClicked();
            // The prompter outlives this run, so its callback is cleared. The chooser is replaced
            // at the start of each run.
            prompter.whileOpen = nullptr;
            settled(*d);
            return changed.count();
        };
        const int alone = run(false);
        trovsim_journal_clear();
        // The reloads asked for during the wait add exactly one change signal compared with the
        // run without them.
        QCOMPARE(run(true), alone + 1);
        QCOMPARE(asked, 1);
        QVERIFY(quietInside);
        // The page reload and the stage reload read the positioner once each.
        QCOMPARE(journalFunctions().count("get_stage_name"), 2);
    }

    // An upload from the bootloader whose result arrives while a chooser is open: the hand-back
    // waits for the chooser, then leaves the dialog as if opened on the new firmware.
    void firmwareHandBackAfterARealUpload()
    {
        auto d = open("sim:axis3", false, true);
        // In the bootloader the dialog does not take settings.
        QVERIFY(!d->takesSettings());
        const QString image = QCoreApplication::applicationDirPath() + "/../firmware/trov-4.2.0.cod";
        QVERIFY2(QFile::exists(image), qPrintable(image));
        QSignalSpy results(d->firmwareThread, &FirmwareUpdateThread::update_finished);
        // Short reconnect and restart waits keep the upload loop brief.
        poller->setReconnectInterval(UpdateThread::minReconnectIntervalMs);
        d->firmwareThread->setRestartWait(0);
        d->firmwareThread->setFirmwareFileName(image);
        d->firmwareThread->start();
        // Advances the simulator clock by 50 ms per round while the thread runs, for at most 2000
        // rounds of 5 ms waits.
        for (int i = 0; i < 2000 && !d->firmwareThread->wait(5); ++i)
            trovsim_advance_ms(50);
        QVERIFY(d->firmwareThread->isFinished());
        // The first update_finished emission must carry 0 as its first argument.
        QCOMPARE(results.value(0).value(0).toInt(), 0);

        bool waited = false;
        // Events are processed while the chooser is open. The Borders item staying disabled shows
        // that the hand-back waits for the chooser.
        chooser.whileOpen = [&] {
            QCoreApplication::processEvents();
            waited = !(d->treeItem(SettingsPage::Borders)->flags() & Qt::ItemIsEnabled);
        };
        d->OnCompareFileBtnClicked();
        QVERIFY(waited);

        // A dialog freshly opened on the new firmware, through the same poller and courier. The
        // updated dialog's tree flags must match it item for item.
        SettingsDlg fresh(nullptr, poller.get(), gateway.get(), false, *courier);
        fresh.AllPagesFromDeviceToClassToUi(true, true);
        QVERIFY(settled(fresh));
        for (int i = 0; i < d->treeItems.size(); ++i)
            QVERIFY2(d->treeItems.at(i)->flags() == fresh.treeItems.at(i)->flags(), qPrintable(QString::number(i)));
        QCOMPARE(d->motorSettings->entype.EngineType, 1u);
        for (int i = 0; i < MotorSettings::RecordCount; ++i)
            QVERIFY2(d->motorSettings->valid[i], MotorSettings::recordSetName(i));
        trovsim_journal_clear();
        click(*d, QDialogButtonBox::Ok);
        // After the hand-back, Ok must send no set_ call.
        QCOMPARE(journalFunctions().filter(QRegularExpression("^set_")), QStringList());
    }

    // A rejected image leaves the controller in its bootloader: the About page no longer shows
    // the version of the firmware it ran.
    void rejectedImageLeavesNoFirmwareVersion()
    {
        auto d = open("sim:axis1", false, true);
        // A version is planted and shown before the rejection (-1), so the zeros checked
        // afterwards come from the hand-back.
        d->controllerSettings->firmwareMajor = 4;
        d->controllerSettings->firmwareMinor = 2;
        qobject_cast<ControllerPageWgt*>(d->page(SettingsPage::AboutDevice))->FromClassToUi();
        auto* major = d->page(SettingsPage::AboutDevice)->findChild<QLineEdit*>("majorEdit");
        QCOMPARE(major->text(), QString("4"));
        d->firmwareUploaded(-1);
        // The controller's mode is read on its courier before the pages follow it.
        QVERIFY(settled(*d));
        QCOMPARE(major->text(), QString("0"));
        QCOMPARE(d->page(SettingsPage::AboutDevice)->findChild<QLineEdit*>("minorEdit")->text(), QString("0"));
    }

    void flashCommandsComeInOrder()
    {
        auto d = open("sim:axis1");
        trovsim_journal_clear();
        d->OnRestoreFlashBtnClicked();
        QVERIFY(settled(*d));
        QStringList calls = journalFunctions();
        // Restoring from flash sends command_read_settings first and then reads the settings back.
        // The label becomes a bare "*".
        QCOMPARE(calls.value(0), QString("command_read_settings"));
        QVERIFY(calls.contains("get_entype_settings"));
        QCOMPARE(label(*d)->text(), QString("*"));

        trovsim_journal_clear();
        d->OnSaveFlashBtnClicked();
        QVERIFY(settled(*d));
        calls = journalFunctions();
        // Saving to flash reads the settings first, and command_save_settings is the last call.
        QCOMPARE(calls.value(calls.size() - 1), QString("command_save_settings"));
        QVERIFY(calls.indexOf("get_entype_settings") < calls.indexOf("command_save_settings"));

        QSignalSpy changed(d.get(), &SettingsDlg::SgnChangeSettings);
        // -1 here must emit no change signal.
        d->firmwareUploaded(-1);
        QVERIFY(settled(*d));
        QCOMPARE(changed.count(), 0);
    }

    void compareTablesDifferences_data()
    {
        // Expected rows read key|first|second. A key absent from one file shows "<NO KEY>", and
        // the mainWindow_params group is left out.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("same") << "[A]\nx=1\n" << "[A]\nx=1\n" << QStringList();
        QTest::newRow("window only") << "[mainWindow_params]\nsize=1\n" << "[mainWindow_params]\nsize=2\n"
                                     << QStringList();
        QTest::newRow("second only") << "[A]\nx=1\n" << "[A]\nx=1\ny=2\n" << QStringList{"A/y|<NO KEY>|2"};
        // Keys sort by code unit, so "Zeta" comes before "alpha". The second file is empty, so
        // every key is missing from it.
        QTest::newRow("code-unit order") << "[alpha]\na=1\n[Zeta]\na=1\n" << ""
                                         << QStringList{"Zeta/a|1|<NO KEY>", "alpha/a|1|<NO KEY>"};
        QTest::newRow("list") << "[A]\nl=1, 2\n" << "[A]\nl=1\n" << QStringList{"A/l|1, 2|1"};
        // Values are compared as written, so 1.0 and 1 differ. A list value is shown joined with
        // ", ".
        QTest::newRow("text") << "[A]\nx=1.0\n" << "[A]\nx=1\n" << QStringList{"A/x|1.0|1"};
    }
    void compareTablesDifferences()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, rows);
        for (const auto& [name, text] : {std::pair{QString("1.cfg"), first}, std::pair{QString("2.cfg"), second}}) {
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
        }
        QStringList found;
        for (const auto& row : CompareSettingsDialog::differences(path("1.cfg"), path("2.cfg")))
            found << row.key + '|' + row.first + '|' + row.second;
        QCOMPARE(found, rows);

        auto* shown = new CompareSettingsDialog(nullptr, {path("1.cfg"), path("2.cfg")});
        // The identical label exists only when there are no differences.
        QCOMPARE(shown->findChild<QLabel*>("identicalLbl") != nullptr, rows.isEmpty());
        if (!rows.isEmpty())
            QCOMPARE(shown->findChild<QTableWidget*>("compareTable")->item(0, 0)->flags(), Qt::ItemIsEnabled);
        if (QTest::currentDataTag() == QByteArray("code-unit order"))
            QVERIFY(!renderPage(shown, "comparesettingsdialog").isEmpty());
        shown->close();
    }

    // The compare window is modal over the settings dialog: Escape closes it alone.
    void escapeClosesOnlyTheCompareWindow()
    {
        auto d = open("sim:axis1");
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        for (const char* name : {"1.cfg", "2.cfg"}) {
            // Each file is removed first, so both get only the current settings and are identical.
            QFile::remove(path(name));
            IniSettings file(path(name));
            QVERIFY(d->motorSettings->saveToFile(file));
        }
        chooser.multiple = QStringList{path("1.cfg"), path("2.cfg")};
        bool closed = false;
        // Fires inside the compare window's modal loop. The QPointer becomes null if that window
        // is deleted.
        QTimer::singleShot(0, [&] {
            QPointer<QWidget> compare = dynamic_cast<CompareSettingsDialog*>(OpenBoxes::top());
            // As the window system delivers keys: first to the dialog beneath, then to Compare.
            QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
            if (compare)
                QTest::keyClick(compare->windowHandle(), Qt::Key_Escape);
            closed = compare && !compare->isVisible();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* open = dynamic_cast<CompareSettingsDialog*>(top))
                    open->reject();    // whatever the keys did, the compare loop ends
            }
        });
        d->OnCompareFileBtnClicked();
        // Escape closed the compare window while the settings dialog stayed visible.
        QVERIFY(closed && d->isVisible());
    }

    void compareSurvivesJunkAndWrongCounts()
    {
        QFile junk(path("junk.cfg"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A fixed seed makes the 64 KiB of random bytes the same on every run. A group with a 1
        // MiB value follows.
        QRandomGenerator rng(5);
        for (int i = 0; i < 65536; ++i)
            junk.putChar(char(rng.bounded(256)));
        junk.write("\n[A]\nlong=" + QByteArray(1 << 20, 'x') + "\n");
        junk.close();
        // Comparing the junk with itself must return without crashing. Its result is not checked.
        CompareSettingsDialog::differences(path("junk.cfg"), path("junk.cfg"));

        auto d = open("sim:axis1");
        bool tableShown = false;
        for (int count : {0, 1, 3, 2}) {
            chooser.multiple.clear();
            for (int i = 0; i < count; ++i)
                chooser.multiple << path("junk.cfg");
            if (count == 2)
                whenModal([&](QDialog* shown) { tableShown = shown->findChild<QTableWidget*>() != nullptr; });
            d->OnCompareFileBtnClicked();
        }
        // Two files, neither a settings file: said as Restore says it, and no table.
        const QString warning = "Please select exactly two settings files to compare.";
        // Counts 0, 1 and 3 produce only two warnings. The junk message comes as one text with its
        // two lines joined by a newline.
        QCOMPARE(prompter.texts, QStringList({warning, warning,
                                              "junk.cfg is not a settings file.\nNo controller settings groups found in the file"}));
        QVERIFY(!tableShown);
    }
};

QTEST_MAIN(TestSettingsDlgFiles)
#include "tst_settingsdlgfiles.moc"
