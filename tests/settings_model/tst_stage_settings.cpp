/*
 * Exercises StageSettings against a freshly opened simulated controller. The tests cover loading
 * the eleven stage records and saving only the flagged records that were read. They also check
 * that loaded texts end inside their fields, that no device traffic happens outside mode 2, that
 * polling is paused during a load, and that copies are whole. Checks compare the simulator's
 * journal with readOrder, along with the record fields and the toWrite and valid arrays;
 * saveToDevice reports success as a bool.
 */
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <thread>

#include "device/ControllerPollingPause.h"
#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "settings_model/StageSettings.h"
#include "tests/settings_model/SettingsTestSupport.h"
#include "support/SimulatedAxis.h"
#include "support/TestTime.h"
#include "trovsim.h"

namespace {

// Simulator address used by every open, forced result, call count and held call here.
const char* const axis = "sim:axis1";

// Expected load order of the eleven stage records; the write test derives its setter list from it.
const QStringList readOrder = {"get_stage_name",          "get_stage_information",   "get_stage_settings",
                               "get_dc_information",      "get_dc_settings",         "get_step_information",
                               "get_step_settings",       "get_encoder_information", "get_encoder_settings",
                               "get_gear_information",    "get_gear_settings"};

// True when a NUL falls within the array's N bytes; strnlen stops at N, so a field filled entirely
// with 'x' gives N and false, without reading past the end.
template <size_t N>
bool endsInside(const char (&text)[N])
{
    return strnlen(text, N) < N;
}

} // namespace

class TestStageSettings : public QObject
{
    Q_OBJECT

private slots:
    // Requires mode 2 on the fresh device and clears the journal so each test sees only its own
    // calls.
    void init()
    {
        QVERIFY(dataDir.isValid());
        handle = openOnFreshSimulator(gateway, axis, dataDir.path().toUtf8().constData());
        QVERIFY(handle != -1);
        QCOMPARE(gateway->getMode(handle), 2);
        trovsim_journal_clear();
    }

    // Besides closing the device and unhooking the log, this requires that no load left polling
    // paused.
    void cleanup()
    {
        closeAndRelease(gateway, handle);
        messageLog = nullptr;
        QVERIFY(!ControllerPollingPause::paused(&handle));
    }

    // A new object is empty and flags nothing, so saving succeeds without any call.
    void startsEmpty()
    {
        StageSettings stage(&handle, gateway.get());
        QCOMPARE(stage.stageName.PositionerName[0], '\0');
        QCOMPARE(stage.stageInformation.Description[0], '\0');
        QCOMPARE(stage.stageSettings.TravelRange, 0.0f);
        QCOMPARE(stage.gearSettings.Reduction1, 0u);
        QCOMPARE(stage.encoderSettings.OutputType[0], '\0');
        QVERIFY(!stage.stageReloadPending);
        for (int i = 0; i < StageSettings::RecordCount; ++i) {
            QVERIFY(!stage.toWrite[i]);
            QVERIFY(!stage.valid[i]);
        }
        QVERIFY(stage.saveToDevice());
        QCOMPARE(journalCalls(), QStringList());
    }

    void loadsTheElevenRecordsOnce()
    {
        StageSettings stage(&handle, gateway.get());
        QCOMPARE(stage.loadFromDevice(), result_ok);
        QCOMPARE(journalCalls(), readOrder);
        QCOMPARE(QByteArray(stage.stageName.PositionerName), QByteArray("LS-100"));
        QCOMPARE(QByteArray(stage.stageInformation.ArticleNumber), QByteArray("LS-100-01"));
        QCOMPARE(QByteArray(stage.stageSettings.Units), QByteArray("mm"));
        QCOMPARE(stage.stageSettings.TravelRange, 100.0f);
        for (bool valid : stage.valid)
            QVERIFY(valid);
        for (bool flag : stage.toWrite)
            QVERIFY(!flag);
    }

    // Fields are filled with non-NUL bytes first. A -1 on the information getter and -4 on the
    // settings getter make the load return result_nodevice. The failed records are still
    // terminated, and the name read before them is intact.
    void textsEndInsideTheirFieldsWhateverTheReadAnswered()
    {
        StageSettings stage(&handle, gateway.get());
        std::memset(&stage.stageInformation, 'x', sizeof stage.stageInformation);
        std::memset(&stage.stageSettings, 'y', sizeof stage.stageSettings);
        std::memset(stage.stageName.PositionerName, 'z', sizeof stage.stageName.PositionerName);
        QCOMPARE(trovsim_force_result(axis, "get_stage_information", -1, 1), 0);
        QCOMPARE(trovsim_force_result(axis, "get_stage_settings", -4, 1), 0);
        QCOMPARE(stage.loadFromDevice(), result_nodevice);
        QCOMPARE(trovsim_call_count(axis, "get_stage_information"), 1);  // no retry
        QVERIFY(endsInside(stage.stageInformation.Manufacturer));
        QVERIFY(endsInside(stage.stageInformation.Series));
        QVERIFY(endsInside(stage.stageInformation.ArticleNumber));
        QVERIFY(endsInside(stage.stageInformation.Description));
        QVERIFY(endsInside(stage.stageSettings.Units));
        QCOMPARE(QByteArray(stage.stageName.PositionerName), QByteArray("LS-100"));
        QVERIFY(!stage.valid[StageSettings::StageInformationRecord]);
        QVERIFY(!stage.valid[StageSettings::StageSettingsRecord]);
        // A record after a refusal is read all the same; nothing after the loss is.
        QCOMPARE(journalCalls(), QStringList({"get_stage_name", "get_stage_information", "get_stage_settings"}));
        QVERIFY(!stage.valid[StageSettings::DcInformationRecord]);
    }

    // Saving with nothing flagged sends nothing, and a flag stays set after a successful save;
    // with every flag set, setters go in load order.
    void writesOnlyTheFlaggedRecordsThatWereRead()
    {
        StageSettings stage(&handle, gateway.get());
        QCOMPARE(stage.loadFromDevice(), result_ok);
        trovsim_journal_clear();
        QVERIFY(stage.saveToDevice());
        QCOMPARE(journalCalls(), QStringList());

        stage.toWrite[StageSettings::DcSettingsRecord] = true;
        stage.dcSettings.NominalVoltage = 24.0f;
        QVERIFY(stage.saveToDevice());
        QCOMPARE(journalCalls(), QStringList({"set_dc_settings"}));
        QVERIFY(stage.toWrite[StageSettings::DcSettingsRecord]);

        trovsim_journal_clear();
        for (bool& flag : stage.toWrite)
            flag = true;
        QVERIFY(stage.saveToDevice());
        QStringList writes;
        for (const QString& get : readOrder)
            writes << "set_" + get.mid(4);
        QCOMPARE(journalCalls(), writes);

        // A failed write is not a success.
        QCOMPARE(trovsim_force_result(axis, "set_gear_settings", -1, 1), 0);
        QVERIFY(!stage.saveToDevice());
    }

    // A failed stage-settings read leaves that record invalid, so saving skips it with one logged
    // line and returns false, while the flagged name still goes out.
    void aRecordNeverReadIsNotWritten()
    {
        MessageLog log;
        messageLog = &log;
        StageSettings stage(&handle, gateway.get());
        QCOMPARE(trovsim_force_result(axis, "get_stage_settings", -1, 1), 0);
        QCOMPARE(stage.loadFromDevice(), result_error);
        // Drains what the failed load logged, so only the save's lines are counted.
        takeLogMessages(log);
        trovsim_journal_clear();
        stage.toWrite[StageSettings::StageNameRecord] = true;
        stage.toWrite[StageSettings::StageSettingsRecord] = true;
        QVERIFY(!stage.saveToDevice());
        QCOMPARE(journalCalls(), QStringList({"set_stage_name"}));
        const QStringList lines = takeLogMessages(log);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith("set_stage_settings skipped"));
    }

    void nothingHappensOutsideTheFirmware()
    {
        StageSettings stage(&handle, gateway.get());
        QCOMPARE(stage.loadFromDevice(), result_ok);
        for (bool& flag : stage.toWrite)
            flag = true;
        QCOMPARE(trovsim_enter_bootloader(axis, 1), 0);
        gateway->close_device(handle);
        handle = gateway->open_device(axis);
        QVERIFY(handle != -1);
        QCOMPARE(gateway->getMode(handle), 1);
        trovsim_journal_clear();
        // This local edit must survive the refused load in bootloader mode.
        std::strcpy(stage.stageName.PositionerName, "mine");

        QCOMPARE(stage.loadFromDevice(), result_error);
        QVERIFY(!stage.saveToDevice());
        QCOMPARE(journalCalls(true), QStringList());
        QCOMPARE(QByteArray(stage.stageName.PositionerName), QByteArray("mine"));

        gateway->close_device(handle);
        handle = -1;
        trovsim_journal_clear();
        QCOMPARE(stage.loadFromDevice(), result_error);
        QVERIFY(!stage.saveToDevice());
        QCOMPARE(journalCalls(true), QStringList());
    }

    // The last getter is held so the pause can be sampled in the middle of the load; afterwards
    // the load returns result_ok.
    void pollingIsPausedWhileLoading()
    {
        StageSettings stage(&handle, gateway.get());
        QCOMPARE(trovsim_hold_call(axis, "get_gear_settings"), 0);
        result_t result = result_error;
        std::thread reader([&] { result = stage.loadFromDevice(); });
        const int held = trovsim_wait_held(axis, "get_gear_settings", scaledMs(10000));
        const bool paused = ControllerPollingPause::paused(&handle);
        trovsim_release_call(axis, "get_gear_settings");
        reader.join();
        QCOMPARE(held, 0);
        QVERIFY(paused);
        QCOMPARE(result, result_ok);
    }

    // The copy keeps the pending reload, toWrite and valid flags and the same handle and gateway
    // pointers, while a name edit on it leaves the original's LS-100.
    void copiesAreWhole()
    {
        StageSettings stage(&handle, gateway.get());
        QCOMPARE(stage.loadFromDevice(), result_ok);
        stage.stageReloadPending = true;
        stage.toWrite[3] = true;
        StageSettings copy = stage;
        std::strcpy(copy.stageName.PositionerName, "other");
        QCOMPARE(QByteArray(stage.stageName.PositionerName), QByteArray("LS-100"));
        QVERIFY(copy.stageReloadPending);
        QVERIFY(copy.toWrite[3]);
        QVERIFY(copy.valid[10]);
        QCOMPARE(copy.handle, &handle);
        QCOMPARE(copy.gateway, gateway.get());
    }

private:
    // Directory handed to the simulator on every init.
    QTemporaryDir dataDir;
    std::unique_ptr<DeviceInterface> gateway;
    // Atomic because the loading thread reads it while the test thread may reopen the device; -1
    // is the value used when no device is open.
    std::atomic<device_t> handle{-1};
};

QTEST_GUILESS_MAIN(TestStageSettings)
#include "tst_stage_settings.moc"
