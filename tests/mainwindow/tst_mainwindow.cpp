/*
 * Exercises the main window against a simulated stepper axis, checking status display, notices,
 * typed targets, the log table, saving files and window geometry. One window is built in
 * initTestCase with its polling thread stopped, so most tests hand it samples themselves through
 * feed or post, and init brings it back to a plain connected firmware sample before each test. A
 * test that needs live polling builds its own window with open(false) and sets windowClosed, so
 * the next init rebuilds the quiet one. The file chooser, message prompter and message log are
 * installed globally, and every InsertLineSgn text is also collected in lines for counting. Qt
 * Test runs the slots in declaration order, and the last three tests rely on it: after
 * transientIdentityFailuresKeepTheSetUp destroys the window, each later test opens its own.
 */
#include <QtTest>
#include "support/TestTime.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

#include "support/RecordingPrompter.h"
#include "chartdlg/ChartDlg.h"
#include "common/FileChooser.h"
#include "common/MessagePrompter.h"
#include "common/Paths.h"
#include "common/SettingsWriteReport.h"
#include "device/AxisCourier.h"
#include "device/ControllerPollingPause.h"
#include "device/ControllerSettings.h"
#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "log/MessageLog.h"
#include "device/LatestSample.h"
#include "mainwindow/ConfigurationFiles.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "settings_model/MotorSettings.h"
#include "settings_model/StageSettings.h"
#include "scriptdlg/ScriptDlg.h"
#include "settingsdlg/SettingsDlg.h"
#include "settings_model/SliderSettings.h"
#include "settingsdlg/SettingsPageIndex.h"
#include "support/CutTexts.h"
#include "support/DialogCalls.h"
#include "support/FullDisk.h"
#include "support/HeldCall.h"
#include "support/Screenshot.h"
#include "support/SlowController.h"
#include "tests/settings_model/SettingsTestSupport.h"
#include "support/SimulatedAxis.h"

namespace {

// The simulated axis's name is used to open the simulator, to address its per-call hooks (held
// calls, call counts, forced results) and inside the "Device found" lines the tests count.
const char* const axis = "sim:axis1";

// Answers every save dialog with the preset answer without showing anything, and remembers the
// widget the dialog was asked over so a test can check that a later warning box has the same
// parent.
class FixedChooser : public FileChooser
{
public:
    QString answer;
    QWidget* parent = nullptr;
    // The comma operator stores the asking widget first and then yields answer as the chosen file
    // name.
    QString saveFileName(QWidget* over, const QString&, const QString&, const QString&) override { return parent = over, answer; }
    QString saveFileNameWithSuffix(QWidget* over, const QString&, const QString&, const QString&, const QString&) override
    {
        return parent = over, answer;
    }
};

// Builds a zero-initialised status with only the position, the flags, the move command state and
// normal power filled in, so a test sets just what it checks; by default it is a connected,
// stopped controller.
status_t sample(int position, unsigned int flags = STATE_EEPROM_CONNECTED, unsigned int mvCmdSts = MVCMD_STOP)
{
    status_t state{};
    state.CurPosition = position;
    state.Flags = flags;
    state.MvCmdSts = mvCmdSts;
    state.PWRSts = PWR_STATE_NORM;
    return state;
}

// Gives "<missing>" when the file cannot be opened, so an absent file never compares equal to
// either the expected contents or an empty export.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // The temporary home; HOME points here, so every configuration file the window writes lands
    // inside it.
    std::unique_ptr<QTemporaryDir> home;
    // Filled by openOnFreshSimulator and shared by every window the tests build; it is closed only
    // in cleanupTestCase.
    std::unique_ptr<DeviceInterface> gateway;
    // Installed as the global messageLog so the window's lines and the library's lines reach the
    // same log the tests read.
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<MainWindow> window;
    // The texts of every InsertLineSgn since the last clear; count() matches whole lines only.
    QStringList lines;
    bool windowClosed = false;  // by a test: the next one gets a new window, passed or not
    FixedChooser chooser;
    RecordingPrompter prompter;

    // A window on a fresh simulated stepper, set up; with quiet set its polling thread is stopped
    // so that the test alone hands it samples.
    bool open(bool quiet)
    {
        // The previous window goes first, so its threads have stopped before the simulator is
        // opened afresh for the new one.
        window.reset();
        const device_t handle = openOnFreshSimulator(gateway, axis);
        // -1 is the only failure value openOnFreshSimulator reports here; no window is built then.
        if (handle == -1)
            return false;
        window = std::make_unique<MainWindow>(nullptr, handle, QString::fromLatin1(axis), gateway.get());
        // The unique_ptr owns the window, so a close() in a test must not delete it as well; with
        // delete-on-close the later reset would free it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // A direct connection puts each line into the log before the signal returns, so a test can
        // read the log right after the call that logged.
        connect(window.get(), &MainWindow::InsertLineSgn, log.get(),
                qOverload<const QDateTime&, const QString&, const QString&, int, const LogSettings&>(
                    &MessageLog::InsertLine),
                Qt::DirectConnection);
        connect(window.get(), &MainWindow::InsertLineSgn, this,
                [this](const QDateTime&, const QString& text) { lines << text; });
        // On a failed init the window is kept, so a caller can still inspect it
        // (missingConfigurationStopsTheSetUp checks its polling thread afterwards).
        if (window->init() != MainWindow::InitStatus::Ready)
            return false;
        if (quiet) {
            // The stop request is set, then the thread is waited for, then queued events are
            // delivered, so samples polling posted before it stopped are shown now and not in the
            // middle of a test.
            window->pollingThread()->stopRequest = true;
            window->pollingThread()->wait();
            QCoreApplication::processEvents();
        }
        // Lines logged while setting up would otherwise be counted by the first test.
        lines.clear();
        return true;
    }

    // A sample as polling sends it; a read it makes the window hand to the axis' courier is in
    // once this returns.
    void feed(const status_t& state, bool connect = true, int mode = 2)
    {
        // Mode 2 is the firmware mode and mode 1 the bootloader, as notices_data uses them;
        // connect false makes the sample a lost controller.
        window->UpdateVars(0, QDateTime::currentDateTimeUtc(), state, chart_data_t{}, analog_data_t{}, connect, mode);
        // A timeout only warns, so the caller's own checks still run and report what went wrong.
        if (!QTest::qWaitFor([this] { return window->courier()->idle(); }, scaledMs(5000)))
            qWarning("the courier has not handed over the read");
        QCoreApplication::processEvents();
    }

    int count(const QString& text) const { return lines.count(text); }

    // A sample as polling posts it, nothing waited for.
    void post(int position)
    {
        // Nothing is waited for because this is used while a controller call is held, where
        // waiting for the courier to go idle would last until the release.
        window->UpdateVars(0, QDateTime::currentDateTimeUtc(), sample(position), chart_data_t{}, analog_data_t{}, true, 2);
    }

    // act, then the window's loop turns while `read` is held, no call made on the window's thread.
    static bool goesOnWhileHeld(const HeldCall& read, const std::function<void()>& act)
    {
        // Any call made on the test thread, which is also the window's, while the read is held
        // makes the later comparison fail.
        const quint64 windowCalls = callsOnThisThread();
        return read.loopTurnsWhileHeld(act) && callsOnThisThread() == windowCalls;
    }
    QTableWidget* table() const { return window->form()->logEdit; }

private slots:
    void initTestCase()
    {
        home = std::make_unique<QTemporaryDir>();
        // Without a valid temporary folder HOME could not be redirected, and every later write
        // would reach the real home.
        QVERIFY(home->isValid());
        // The pictures of the window stay in the home folder to be looked at.
        home->setAutoRemove(!qEnvironmentVariableIsSet("TOLMO_KEEP_SCREENSHOTS"));
        // The share folder holds an empty default configuration file, so a controller with no
        // saved file still finds a default one during init.
        qputenv("HOME", QFile::encodeName(home->path()));
        qputenv("TOLMO_SHARE_DIR", QFile::encodeName(home->filePath(QStringLiteral("share"))));
        QVERIFY(QDir().mkpath(home->filePath(QStringLiteral("share"))));
        QFile defaults(home->filePath(QStringLiteral("share/tolmodefault.cfg")));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.close();
        log = std::make_unique<MessageLog>();
        // The window and the library write through this global; cleanupTestCase clears it before
        // the log itself is destroyed.
        messageLog = log.get();
        FileChooser::install(&chooser);
        MessagePrompter::install(&prompter);
        // One window serves the tests that hand it samples themselves: building one takes seconds.
        QVERIFY(open(true));
    }

    // Back to a plain firmware sample with every notice armed.
    void init()
    {
        // A hook left by a test that closed the window would otherwise run on the next prompt.
        prompter.whileOpen = nullptr;
        if (windowClosed) {
            windowClosed = false;
            QVERIFY(open(true));
        }
        // After transientIdentityFailuresKeepTheSetUp no window exists, and the remaining tests
        // open their own.
        if (!window)
            return;
        // Faults a previous test forced on the simulator are removed, then a plain connected
        // sample sets the window back to firmware with no alarm.
        trovsim_clear_faults();
        feed(sample(0));
        // Both "logged once" markers are reset so each test sees its first alarm and first loss
        // logged again.
        window->statusView()->alarmLogged = false;
        window->deviceLostLogged = false;
        window->OnClearLogBtnPressed();
        lines.clear();
        prompter.texts.clear();
    }

    void cleanupTestCase()
    {
        // The window is destroyed before the gateway is closed, so none of its threads still calls
        // the controller.
        window.reset();
        std::atomic<device_t> none{-1};
        closeAndRelease(gateway, none);
        // The global hooks are taken out before the objects they point at go away.
        FileChooser::install(nullptr);
        MessagePrompter::install(nullptr);
        messageLog = nullptr;
        log.reset();
    }

    void samplesNeverRefreshInsideARefresh()
    {
        // Owns the test's connections, so they end with the test and do not fire in later ones.
        QObject scope;
        // Whatever lets events in during a refresh (a wait box painting itself, a page): the
        // samples queued meanwhile must wait for the refresh under way.
        auto letEventsIn = [] { QCoreApplication::processEvents(); };
        connect(window->settingsDialog(), &SettingsDlg::SgnChangeSettings, &scope, letEventsIn);
        // Delivers pending events whenever the homing wait box is shown, a second way events can
        // get in during a refresh.
        struct Filter : QObject
        {
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Show)
                    QCoreApplication::processEvents();
                return false;
            }
        } filter;
        window->homingWaitBox()->installEventFilter(&filter);
        QList<int> shown, depths;
        // Records the position of the sample last shown and the refresh depth reported for it; a
        // depth above 1 would mean a refresh began inside another.
        connect(window.get(), &MainWindow::SgnSampleShown, &scope, [&](int depth) {
            shown << lastStatus.CurPosition;
            depths << depth;
        });
        // Starting from a lost controller makes the first queued sample a reconnect, which is what
        // starts the controller read counted below.
        feed(sample(0), false);
        const unsigned int flags[] = {STATE_EEPROM_CONNECTED, STATE_ALARM, 0, 0, 0};
        for (int i = 0; i < 5; ++i) {
            // Five samples are queued at once, positions 1 to 5; the second has the alarm flag,
            // the rest none, so exactly one alarm line is expected.
            QVERIFY(QMetaObject::invokeMethod(window.get(), "UpdateVars", Qt::QueuedConnection, Q_ARG(int, 0),
                                              Q_ARG(QDateTime, QDateTime::currentDateTimeUtc()),
                                              Q_ARG(status_t, sample(i + 1, flags[i], i == 0 ? 0x86 : MVCMD_STOP)),
                                              Q_ARG(chart_data_t, chart_data_t{}),
                                              Q_ARG(analog_data_t, analog_data_t{}), Q_ARG(bool, true),
                                              Q_ARG(int, 2)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 6, scaledMs(5000));
        // The initial sample 0 plus the five queued ones, shown in posting order and each at depth
        // 1.
        QCOMPARE(shown, QList<int>({0, 1, 2, 3, 4, 5}));
        QCOMPARE(depths, QList<int>({1, 1, 1, 1, 1, 1}));
        QCOMPARE(window->deepestRefresh(), 1);
        QCOMPARE(count(QStringLiteral("ALARM signal from device.")), 1);
        // Told once the controller's read is in, on its courier.
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Device found [sim:axis1].")), 1, scaledMs(5000));
        QVERIFY(!window->homingWaitBox()->isVisible());
        window->homingWaitBox()->removeEventFilter(&filter);
    }

    // Each row is a sequence of samples and the expected counts of alarm, loss and found lines;
    // for example "aafa" logs the alarm for the first "a" only, clears it on "f" and logs it again
    // on the last "a", giving 2.
    void notices_data()
    {
        // f firmware, a alarm, l lost, p paused poll, b bootloader, h firmware with the reads it makes held
        QTest::addColumn<QString>("samples");
        QTest::addColumn<int>("alarms");
        QTest::addColumn<int>("losses");
        QTest::addColumn<int>("found");
        QTest::newRow("alarm, alarm, none, alarm") << "aafa" << 2 << 0 << 0;
        // "fllfl": each "l" after a connected sample logs a loss (2), and the "f" between them
        // brings the controller back (1 found).
        QTest::newRow("lost twice, back, lost") << "fllfl" << 0 << 2 << 1;
        QTest::newRow("paused poll") << "fpff" << 0 << 0 << 0;
        QTest::newRow("bootloader between") << "fbbf" << 0 << 0 << 0;
        // The alarm seen again after the controller is back is not logged a second time, so only 1
        // alarm is expected.
        QTest::newRow("alarm while lost") << "ala" << 1 << 1 << 1;
        // The window goes on while the controller back is read; the controls come with what was read.
        QTest::newRow("back, its identity read held") << "flh" << 0 << 1 << 1;
        QTest::newRow("back, its settings read held") << "flH" << 0 << 1 << 1;
        QTest::newRow("back, lost while read") << "flHl" << 0 << 1 << 0;
    }

    // Feeds the row's samples in order; an "h" or "H" ends the loop with break, so in "flHl" the
    // trailing "l" is handled inside that branch.
    void notices()
    {
        QFETCH(QString, samples);
        QFETCH(int, alarms);
        QFETCH(int, losses);
        QFETCH(int, found);
        for (const QChar kind : samples) {
            if (kind == QLatin1Char('p')) {
                // The pause lasts only for this one sample, so polling is paused while it is fed.
                const ControllerPollingPause pause(&window->deviceHandle);
                feed(sample(0));
            } else if (kind.toLower() == QLatin1Char('h')) {
                MotorSettings* motor = window->settingsDialog()->motorSettings;
                engine_settings_t engine{};
                QCOMPARE(gateway->get_engine_settings(window->deviceHandle, &engine), 0);
                // Setting one less than the controller's value makes it visible afterwards whether
                // the read was taken: an equal value means the read replaced the local one.
                motor->engine.MicrostepMode = engine.MicrostepMode - 1; // what is read replaces it
                // "h" holds the identity read and "H" the engine-settings read, the two steps of
                // reading a controller that is back.
                HeldCall read(axis, kind == QLatin1Char('h') ? "get_serial_number" : "get_engine_settings",
                              scaledMs(2000));
                QVERIFY(goesOnWhileHeld(read, [this] { post(0); }));
                // While the read is held the controller is not yet usable, so Move must be off.
                QVERIFY(!window->form()->moveBtn->isEnabled());
                // It may be stopped meanwhile.
                QVERIFY(window->form()->stopBtn->isEnabled() && window->form()->sstpBtn->isEnabled());
                // For "flHl" a lost sample arrives while the read is still held, which must make
                // the window drop that read.
                if (samples.endsWith(QLatin1String("Hl"))) // lost again before the read is in
                    window->UpdateVars(0, QDateTime::currentDateTimeUtc(), sample(0), chart_data_t{}, analog_data_t{},
                                       false, 2);
                read.release();
                QVERIFY(QTest::qWaitFor([this] { return window->courier()->idle(); }, scaledMs(5000)));
                QCoreApplication::processEvents();
                // The read's value is taken only if the controller was not lost meanwhile; the
                // local value is then set back so later tests see the controller's own.
                QCOMPARE(motor->engine.MicrostepMode == engine.MicrostepMode, !samples.endsWith(QLatin1Char('l')));
                motor->engine.MicrostepMode = engine.MicrostepMode;
                break;
            } else {
                feed(sample(0, kind == QLatin1Char('a') ? STATE_ALARM : 0), kind != QLatin1Char('l'),
                     kind == QLatin1Char('b') ? 1 : 2);
            }
        }
        QCOMPARE(count(QStringLiteral("ALARM signal from device.")), alarms);
        QCOMPARE(count(QStringLiteral("Device lost.")), losses);
        QCOMPARE(count(QStringLiteral("Device found [sim:axis1].")), found);
        // Move is disabled exactly when the sequence ends with a lost sample.
        QVERIFY(!window->form()->moveBtn->isEnabled() == samples.endsWith(QLatin1Char('l')));
    }

    // A controller back is taken only from a whole read: a STOP that cuts the read leaves the
    // controls off, said once, and the next sample reads it again.
    void reconnectReadIsTakenOnlyWhole_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("identity call held, STOP") << QByteArray("get_serial_number");
        QTest::newRow("settings record held, STOP") << QByteArray("get_engine_settings");
    }

    void reconnectReadIsTakenOnlyWhole()
    {
        QFETCH(QByteArray, held);
        const QString cut = QStringLiteral("The controller is back, but reading it was cut short: it is read again, "
                                           "and the controls stay off until then.");
        // Begins lost, so the next connected sample makes the window read the controller.
        feed(sample(0), false);
        lines.clear();
        {
            HeldCall read(axis, held.constData(), scaledMs(2000));
            window->UpdateVars(0, QDateTime::currentDateTimeUtc(), sample(0), chart_data_t{}, analog_data_t{}, true, 2);
            // The window has started the read and is blocked on the held call before Stop is
            // clicked.
            QCOMPARE(trovsim_wait_held(axis, held.constData(), scaledMs(5000)), 0);
            QVERIFY(!window->form()->moveBtn->isEnabled() && window->form()->stopBtn->isEnabled());
            // Stop is clicked while the read is held, which cuts that read.
            window->form()->stopBtn->click();
            read.release();
        }
        QVERIFY(QTest::qWaitFor([this] { return window->courier()->idle(); }, scaledMs(5000)));
        QCoreApplication::processEvents();
        QVERIFY(!window->form()->moveBtn->isEnabled());
        QCOMPARE(count(cut), 1);
        // The cut read is reported only with the "cut short" line, never as an identity read
        // failure.
        QCOMPARE(lines.filter(QStringLiteral("Reading the controller identity failed")), QStringList());
        QCOMPARE(count(QStringLiteral("Device found [sim:axis1].")), 0);
        // The next connected sample starts a fresh read, which completes, so Move comes on and
        // "found" is logged once; the "cut short" line is not repeated.
        feed(sample(0));
        QVERIFY(window->form()->moveBtn->isEnabled());
        QCOMPARE(count(QStringLiteral("Device found [sim:axis1].")), 1);
        QCOMPARE(count(cut), 1);
    }

    // The settings dialog never holds the window: no call of it on the window's thread, whose loop
    // turns while one is held; a STOP cuts its read; Save to flash goes however slow the controller.
    void settingsDialogNeverHoldsTheWindow_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("opened, STOP during its read") << "open";
        QTest::newRow("Save to flash while polling reads slowly") << "flash";
        QTest::newRow("Save to flash behind a held read, then 0.8-2.5 s a call") << "slow";
        QTest::newRow("opened, a record's read held 2 s: the axis stays shown") << "shown";
        QTest::newRow("lost in a read at 0.8 s a call, plugged: the controls come back") << "plug";
        QTest::newRow("opened at 0.8 s a call, the axis moving: each position read shown") << "moving";
    }

    void settingsDialogNeverHoldsTheWindow()
    {
        QFETCH(QString, act);
        // Hidden first, so a click on the settings button opens it afresh.
        window->settingsDialog()->hide();
        if (act != "open") {
            // Every case but "open" needs live polling, so it builds its own window, and setting
            // windowClosed makes the next init rebuild the quiet one.
            QVERIFY(open(false));
            windowClosed = true;
        }
        SettingsDlg* dialog = window->settingsDialog();
        Ui::MainWindowClass* form = window->form();
        // The journal is emptied so that journalCalls counts only calls made from here on.
        trovsim_journal_clear();
        // Compared at the end: none of the settings dialog's controller calls may be made on this
        // thread.
        const quint64 windowCalls = callsOnThisThread();
        if (act == "open") {
            const int stops = trovsim_call_count(axis, "command_stop");
            HeldCall read(axis, "get_move_settings", scaledMs(2000));
            QVERIFY(read.loopTurnsWhileHeld([form] { form->settingsBtn->click(); }));
            // Clicking Settings while the dialog is minimised must bring it back up, not leave it
            // minimised.
            dialog->showMinimized(); // and brought back from there
            form->settingsBtn->click();
            QVERIFY(dialog->isVisible() && !dialog->isMinimized());
            form->stopBtn->click();
            read.release();
            // Exactly one stop command reaches the controller.
            QTRY_COMPARE_WITH_TIMEOUT(trovsim_call_count(axis, "command_stop"), stops + 1, scaledMs(5000));
            QVERIFY(settled(*dialog));
            // The dialog's transfer label tells that its read was cut short.
            auto* line = dialog->findChild<QLabel*>(QStringLiteral("transferLbl"));
            QVERIFY2(line->isVisible() && line->text().startsWith("Reading the settings of SN 10001 was cut short"),
                     qPrintable(line->text()));
        } else if (act == "plug") {
            // Polling holds the controller longer than a command may wait to start.
            window->pollingThread()->setReconnectInterval(UpdateThread::minReconnectIntervalMs);
            // Every simulated call is slowed, so polling's calls outlast the limit a command waits
            // to start.
            slowEveryCall(axis, 800, 1500);
            const int reads = trovsim_call_count(axis, "get_stage_name");
            form->settingsBtn->click();
            // The unplug is timed to land during the dialog's read of the positioner records.
            QTRY_VERIFY_WITH_TIMEOUT(trovsim_call_count(axis, "get_stage_name") > reads, scaledMs(30000));
            QCOMPARE(trovsim_unplug(axis), 0);
            QVERIFY(settled(*dialog, 30000));
            trovsim_journal_clear();
            QCOMPARE(trovsim_plug(axis, 0), 0);
            // Move coming back on shows the window took the controller again after the plug.
            QTRY_VERIFY_WITH_TIMEOUT(form->moveBtn->isEnabled(), scaledMs(90000));
            // Within 15 s, polling's reads aside, and no line blames the controller for the read.
            QVERIFY(journalCalls(axis, "get_status") <= 18);
            QCOMPARE(takeLogMessages(*log).filter("busy"), QStringList());
            trovsim_clear_faults();
        } else if (act == "flash" || act == "slow") {
            form->settingsBtn->click();
            QVERIFY(settled(*dialog));
            // Lines logged while opening are taken away, so later checks see only the save's
            // lines.
            takeLogMessages(*log);
            // slow: polling's read held past the start limit, then calls as slow as on USB retries.
            const bool slow = act == "slow";
            std::optional<HeldCall> read;
            if (slow) {
                // Polling's status read is held until released, so the save has to wait behind it
                // past the start limit.
                read.emplace(axis, "get_status", 30000);
                QCOMPARE(trovsim_wait_held(axis, "get_status", scaledMs(5000)), 0);
                QCOMPARE(trovsim_delay_call(axis, "get_chart_data", 800, 1000000), 0);
                QCOMPARE(trovsim_delay_call(axis, "command_save_settings", 1500, 1000000), 0);
            }
            // In the "flash" case polling reads slowly; in the "slow" case each status read after
            // the release is slower still.
            QCOMPARE(trovsim_delay_call(axis, "get_status", slow ? 2500 : 800, 1000000), 0);
            const int saves = trovsim_call_count(axis, "command_save_settings");
            auto* save = dialog->findChild<QPushButton*>(QStringLiteral("saveFlashBtn"));
            if (slow) {
                save->click();
                const QString waits = "Saving the settings of SN 10001 to flash waits for the controller.";
                QStringList said;
                // The waiting line may come late, so everything taken from the log is accumulated
                // until it appears.
                QTRY_VERIFY_WITH_TIMEOUT((said += takeLogMessages(*log)).contains(waits), scaledMs(5000));
                QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("transferLbl"))->text(), waits);
                read->release();
            } else {
                HeldCall saving(axis, "command_save_settings", scaledMs(30000));
                // The loop keeps turning while the save command itself is held.
                QVERIFY(saving.loopTurnsWhileHeld([save] { save->click(); }, 30000));
            }
            // Exactly one save command reaches the controller once the holds are released.
            QTRY_COMPARE_WITH_TIMEOUT(trovsim_call_count(axis, "command_save_settings"), saves + 1, scaledMs(30000));
            QVERIFY(settled(*dialog, scaledMs(30000)));
            trovsim_clear_faults();
            // No message box came up while saving.
            QCOMPARE(prompter.texts, QStringList());
            QVERIFY(takeLogMessages(*log).contains(QStringLiteral("Settings saved to flash.")));
        } else if (act == "moving") {
            // Returns an empty text when every position read while the dialog is reading appears
            // in the position label.
            QCOMPARE(positionsUnshownWhileRead(axis, form->positionValue, [form] { form->settingsBtn->click(); }), QString());
            QVERIFY(settled(*dialog));
        } else {
            QStringList seen;
            QObject scope;
            // Records the position text of each sample shown, marked when Move is off at that
            // moment.
            const auto look = [&] {
                seen << form->positionValue->text() + (form->moveBtn->isEnabled() ? "" : " (Move off)");
            };
            connect(window.get(), &MainWindow::SgnSampleShown, &scope, look);
            QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && form->moveBtn->isEnabled(), scaledMs(5000));
            const int moves = trovsim_call_count(axis, "command_move");
            // The dialog's read of the home settings is held, so the samples posted meanwhile must
            // still be shown.
            HeldCall read(axis, "get_home_settings", scaledMs(2000));
            QVERIFY(read.loopTurnsWhileHeld([&] {
                form->settingsBtn->click();
                // The sample is posted only once the read is really held, and seen is emptied just
                // before it so only later shows are checked.
                QVERIFY(QTest::qWaitFor([&read] { return read.isHeld(); }, scaledMs(5000)));
                seen.clear();
                post(5);
            }));
            // Position 5 with no microsteps appears while the read is held, so the axis stays
            // shown.
            QVERIFY2(seen.contains(QStringLiteral("5 000/256")), qPrintable(seen.join(", ")));
            read.release();
            QVERIFY(settled(*dialog));
            // Polled on after the read, and Move goes.
            QTRY_VERIFY_WITH_TIMEOUT(seen.size() > 2, scaledMs(5000));
            look();
            // No sample shown after the read reported a lost controller or Move off.
            QCOMPARE(seen.filter(QRegularExpression("No device|Move off")), QStringList());
            form->moveBtn->click();
            QTRY_COMPARE_WITH_TIMEOUT(trovsim_call_count(axis, "command_move"), moves + 1, scaledMs(5000));
        }
        // Not one controller call was made on this thread during the whole case.
        QCOMPARE(callsOnThisThread(), windowCalls);
        dialog->hide();
    }

    // Each row loses the controller in one way and then brings it back, optionally holding one of
    // the positioner record reads.
    void stagePagesComeBack_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("lost") << 0 << QByteArray();
        QTest::newRow("bootloader") << 1 << QByteArray();
        // The window goes on while the positioner's records are read for the dialog on show.
        QTest::newRow("lost, the name read held") << 0 << QByteArray("get_stage_name");
        QTest::newRow("lost, the last record's read held") << 0 << QByteArray("get_gear_settings");
        // Another thread holds the gateway past a command's start limit: the read waits its turn.
        QTest::newRow("lost, the gateway held past the start limit") << 0 << QByteArray("get_status");
    }

    void stagePagesComeBack()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, held);
        QObject scope;
        QList<bool> locks;
        // Every lock or unlock of the stage pages is recorded; the last one is what the dialog
        // shows now.
        connect(window.get(), &MainWindow::SgnDisableStagePages, &scope, [&](bool lock) { locks << lock; });
        window->OnSettingsBtnPressed();
        QVERIFY(window->settingsDialog()->isVisible());
        feed(sample(0));
        // Mode 0 feeds lost samples; mode 1 feeds connected samples in bootloader mode. Either way
        // the stage pages must end locked.
        for (int i = 0; i < 3; ++i)
            feed(sample(0), mode != 0, mode == 0 ? 2 : mode);
        QVERIFY(!locks.isEmpty());
        QCOMPARE(locks.last(), true);
        StageSettings* stage = window->settingsDialog()->stageSettings;
        // The positioner name is cleared so that its reappearance proves the records were read
        // again.
        std::memset(stage->stageName.PositionerName, 0, sizeof stage->stageName.PositionerName);
        trovsim_journal_clear();
        feed(sample(0)); // the controls' read first; the positioner's records after it
        if (held == "get_status") {
            HeldCall read(axis, held.constData(), scaledMs(5000));
            // Another thread calls get_status and blocks on the held call, keeping the gateway
            // busy.
            std::thread other([this] { status_t state{}; gateway->get_status(window->deviceHandle, &state); });
            QTRY_VERIFY_WITH_TIMEOUT(read.isHeld(), scaledMs(5000));
            post(0);
            QElapsedTimer waited;
            waited.start();
            // Waits longer than the courier's start limit, so the window's read has had to wait
            // beyond it.
            QVERIFY(QTest::qWaitFor([&waited] { return waited.elapsed() > AxisCourier::startLimitMs; }, scaledMs(5000)));
            read.release();
            // The thread must be joined before it goes out of scope; destroying a joinable
            // std::thread ends the program.
            other.join();
            QTRY_VERIFY_WITH_TIMEOUT(window->courier()->idle(), scaledMs(5000));
            // Waiting for the gateway is not reported as the controller being busy.
            QCOMPARE(takeLogMessages(*log).filter("busy"), QStringList());
        } else if (!held.isEmpty()) {
            HeldCall read(axis, held.constData(), scaledMs(2000));
            // While the record read is held the name is still empty and the pages stay locked.
            QVERIFY(goesOnWhileHeld(read, [this] { post(0); }));
            QCOMPARE(QByteArray(stage->stageName.PositionerName), QByteArray());
            QCOMPARE(locks.last(), true);
        }
        // Two more samples give the window time to finish the records and unlock the pages.
        feed(sample(0));
        feed(sample(0));
        QCOMPARE(locks.last(), false);
        // The name comes back from the simulator's positioner.
        QCOMPARE(QByteArray(stage->stageName.PositionerName), QByteArray("LS-100"));
        QVERIFY(window->settingsDialog()->stagePagesCurrent());
        auto* buttons = window->settingsDialog()->findChild<QDialogButtonBox*>();
        // The pages show what was just read, so closing with OK writes none of the stage records
        // back.
        buttons->button(QDialogButtonBox::Ok)->click();
        for (const char* call : {"set_stage_name", "set_stage_information", "set_stage_settings"})
            QCOMPARE(trovsim_call_count(axis, call), 0);
    }

    // A status whose every field differs, through the window's own slot: each label its own.
    void statusFieldsEachShowTheirOwn()
    {
        // Every field has a value no other field has, so a label showing a neighbour's value would
        // be caught.
        status_t state{};
        state.CurPosition = 1111, state.uCurPosition = 22, state.CurSpeed = 333, state.uCurSpeed = 44;
        state.EncPosition = 5555, state.Upwr = 6666, state.Ipwr = 777, state.Uusb = 888, state.Iusb = 999;
        state.curT = 321, state.MvCmdSts = MVCMD_MOVR, state.PWRSts = PWR_STATE_REDUCT;
        feed(state);
        QStringList shown;
        Ui::MainWindowClass* f = window->form();
        for (QLabel* label : {f->positionValue, f->speedValue, f->encoderValue, f->pwrVoltageValue, f->pwrCurrentValue,
                              f->usbVoltageValue, f->usbCurrentValue, f->temperatureValue, f->deviceValue, f->pwrValue})
            shown << label->text().section(QLatin1Char(' '), 0, 1);
        // The expected texts show the scaling: Upwr 6666 is shown as 66.66 V, Uusb 888 as 8.88 V
        // and curT 321 as 32.1; microsteps 22 show as 022/256.
        QCOMPARE(shown, (QStringList{"1111 022/256", "333 44/256", "5555", "66.66 V", "777 mA", "8.88 V", "999 mA",
                                     "32.1 <span", "Shift on", "Reduc"}));
    }

    // One flag or state at a time lights exactly its own lamp or icon.
    void statusFlagsEachLightTheirOwn_data()
    {
        // Indexes the fields array in the test: 0 Flags, 1 GPIOFlags, 2 MoveSts, 3 EncSts, 4
        // WindSts.
        QTest::addColumn<int>("field");    // Flags, GPIOFlags, MoveSts, EncSts, WindSts
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("lit");
        // Each row sets one flag or state and names what must light; the last row, with every
        // field zero, lights nothing.
        const struct { int field; uint value; const char* lit; } rows[] = {
            {0, STATE_ERRC, "ErrC"}, {0, STATE_ERRD, "ErrD"}, {0, STATE_ERRV, "ErrV"}, {0, STATE_CTP_ERROR, "SLIP"},
            {0, STATE_POWER_OVERHEAT, "PWHT"}, {0, STATE_EEPROM_CONNECTED, "EEPR"}, {1, STATE_BUTTON_LEFT, "L btn"},
            {1, STATE_BUTTON_RIGHT, "R btn"}, {1, STATE_LEFT_EDGE, "lBdrInd"}, {1, STATE_RIGHT_EDGE, "rBdrInd"},
            {2, MOVE_STATE_MOVING, "movingStateLbl"}, {2, MOVE_STATE_TARGET_SPEED, "targetSpeedLbl"},
            {2, MOVE_STATE_ANTIPLAY, "antiplayLbl"}, {3, ENC_STATE_MALFUNC, "ENCD #ff0000"},
            {3, ENC_STATE_REVERS, "ENCD #ffd400"}, {3, ENC_STATE_OK, "ENCD #00d000"},
            {4, WIND_A_STATE_MALFUNC, "WndA #ff0000"}, {4, WIND_A_STATE_OK, "WndA #00d000"},
            {4, WIND_B_STATE_MALFUNC, "WndB #ff0000"}, {4, WIND_B_STATE_OK, "WndB #00d000"}, {0, 0, ""}};
        for (const auto& row : rows)
            QTest::addRow("%d: 0x%x", row.field, row.value) << row.field << row.value << row.lit;
    }

    void statusFlagsEachLightTheirOwn()
    {
        QFETCH(int, field);
        QFETCH(uint, value);
        status_t state{};
        // The row's field index picks which status word receives the value; all the others stay
        // zero.
        uint32_t* fields[] = {&state.Flags, &state.GPIOFlags, &state.MoveSts, &state.EncSts, &state.WindSts};
        *fields[field] = value;
        feed(state);
        QStringList lit;
        for (const char* lamp : {"ErrC", "ErrD", "ErrV", "SLIP", "PWHT", "EEPR", "L btn", "R btn"})
            lit << (window->indicator(lamp)->isEnabled() ? lamp : "");
        Ui::MainWindowClass* f = window->form();
        for (QLabel* icon : {f->movingStateLbl, f->targetSpeedLbl, f->antiplayLbl})
            lit << (icon->isEnabled() ? icon->objectName() : "");
        const QImage on = QPixmap(":/mainwindow/images/mainwindow/ind_on.svg").toImage();
        for (QLabel* edge : {f->lBdrInd, f->rBdrInd})
            lit << (edge->pixmap(Qt::ReturnByValue).toImage() == on ? edge->objectName() : "");
        for (const char* lamp : {"ENCD", "WndA", "WndB"}) {
            const QColor colour = window->indicator(lamp)->palette().color(QPalette::Active, QPalette::WindowText);
            // The colour lamps count as lit only when their text colour is fully opaque, and the
            // colour name then tells which state is shown.
            lit << (colour.alpha() == 255 ? QStringLiteral("%1 %2").arg(lamp, colour.name()) : "");
        }
        // Unlit entries are dropped, so the joined text lists exactly what is lit.
        lit.removeAll(QString());
        QTEST(lit.join(", "), "lit");
    }

    // A number typed over the selected target, then the button clicked: the axis goes there.
    // A text that is no target sends nothing, is named with what the box takes, and stays for
    // the operator to mend, whatever happens next ("then"), until the button refuses it again.
    void typedTargets_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("typed");
        // NaN marks rows where the window must refuse the text and send nothing.
        QTest::addColumn<double>("at");    // NaN: nothing sent
        QTest::addColumn<QString>("then"); // "settings", "arrows"
        QTest::newRow("plain steps") << false << "2000" << 2000.0 << "";
        QTest::newRow("a minus") << false << "-9000" << -9000.0 << "";
        // A number after the steps is taken as 256ths: "300 64" is 300 + 64/256 = 300.25.
        QTest::newRow("no divisor typed") << false << "300 64" << 300.25 << "";
        // "-150 128/256" is -150.5, the fraction keeping the sign of the steps.
        QTest::newRow("shift, pair") << true << "-150 128/256" << -150.5 << "";
        QTest::newRow("a blank before the pair") << false << " 7 128/256" << 7.5 << "";
        QTest::newRow("shift, the unit typed too") << true << "-3 64/256 steps" << -3.25 << "";
        QTest::newRow("a sign only") << false << "-" << qQNaN() << "";
        QTest::newRow("shift, emptied") << true << "" << qQNaN() << "";
        QTest::newRow("shift, a letter inside") << true << "-3x0" << qQNaN() << "";
        QTest::newRow("a decimal comma") << false << "12,5" << qQNaN() << "";
        QTest::newRow("an exponent") << false << "1e9" << qQNaN() << "";
        // The value exceeds the int range, and the window must refuse it rather than clamp it.
        QTest::newRow("beyond the box, not clamped") << false << "99999999999" << qQNaN() << "";
        QTest::newRow("shift beyond the box") << true << "-2147483648 1/256" << qQNaN() << "";
        QTest::newRow("beyond, then Settings closed with Cancel") << false << "99999999999" << qQNaN() << "settings";
        QTest::newRow("shift beyond, then Settings closed") << true << "-30000000000" << qQNaN() << "settings";
        QTest::newRow("beyond, then the arrows") << false << "99999999999" << qQNaN() << "arrows";
        QTest::newRow("shift beyond, then the arrows") << true << "-30000000000" << qQNaN() << "arrows";
        QTest::newRow("a sign only, then Settings closed") << false << "-" << qQNaN() << "settings";
        QTest::newRow("a letter inside, then the arrows") << true << "-3x0" << qQNaN() << "arrows";
    }

    void typedTargets()
    {
        QFETCH(bool, shift);
        QFETCH(QString, typed);
        QFETCH(double, at);
        // The axis is set to zero, so a refused text leaves the position at 0.
        QCOMPARE(gateway->command_zero(window->deviceHandle), 0);
        window->show();
        window->activateWindow();
        // The window must be active for the key clicks to reach the box.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        StepSpinBox* box = shift ? window->shiftOnSpinBox() : window->moveToSpinBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // The line edit's own selectAll also covers the " steps" unit, so the typed text replaces
        // everything.
        box->findChild<QLineEdit*>()->selectAll(); // typed over the unit too, as after a triple click
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), typed + " steps"); // every character typed is on show
        const char* call = shift ? "command_movr" : "command_move";
        const int sent = trovsim_call_count(axis, call);
        QTest::mouseClick(shift ? window->form()->shiftBtn : window->form()->moveBtn, Qt::LeftButton);
        // The click's command goes through the courier, so the test waits until the courier is
        // idle.
        QVERIFY(QTest::qWaitFor([this] { return window->courier()->idle(); }, scaledMs(2000)));
        // Simulated time is advanced far enough for the move to finish before the position is
        // read.
        trovsim_advance_ms(30000);
        status_t state{};
        QCOMPARE(gateway->get_status(window->deviceHandle, &state), 0);
        // The whole position is steps plus microsteps over 256, compared with the row's target, or
        // with 0 when nothing was sent.
        QCOMPARE(state.CurPosition + state.uCurPosition / 256.0, qIsNaN(at) ? 0.0 : at);
        QCOMPARE(trovsim_call_count(axis, call), sent + (qIsNaN(at) ? 0 : 1));
        if (qIsNaN(at)) {
            QCOMPARE(box->text(), typed + " steps");
            // A whole number the box cannot hold, or no number at all.
            const QString why = QRegularExpression("^-?[0-9]+( [0-9]+/256)?$").match(typed).hasMatch()
                                    ? "is beyond what the box can hold, -2147483648 to 2147483647 steps"
                                    : "is not steps and microsteps (7 or 7 128/256) from -2147483648 to "
                                      "2147483647 steps";
            // The refusal names the box's caption and the trimmed text, so the leading blank of "
            // 7 128/256" does not appear in it.
            const QString refusal = QStringLiteral("SN 10001: %1: \"%2\" %3; nothing was sent.")
                                        .arg(shift ? "Shift on" : "Move to", typed.trimmed(), why);
            QCOMPARE(count(refusal), 1);
            QFETCH(QString, then);
            if (then == "settings") { // the dialog shows the controller's settings again, the window too
                // Opening Settings and cancelling makes the dialog and the window show the
                // controller's settings again, which must not replace the refused text.
                window->OnSettingsBtnPressed();
                click(*window->settingsDialog(), QDialogButtonBox::Cancel);
            } else if (then == "arrows") {
                QTest::keyClick(box, Qt::Key_Up);
                QTest::keyClick(box, Qt::Key_PageDown);
            }
            if (!then.isEmpty()) {
                // The refused text survives what happened meanwhile, and a second click refuses it
                // again without sending.
                QCOMPARE(box->text(), typed + " steps");
                QTest::mouseClick(shift ? window->form()->shiftBtn : window->form()->moveBtn, Qt::LeftButton);
                trovsim_advance_ms(30000);
                QCOMPARE(trovsim_call_count(axis, call), sent);
                QCOMPARE(count(refusal), 2);
                QCOMPARE(box->text(), typed + " steps");
            }
            // Typed over, the box takes what is typed now.
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, "5");
            QTest::keyClick(box, Qt::Key_Return);
            // A fresh number typed over the refused text is taken and shown with its microsteps.
            QCOMPARE(box->text(), QStringLiteral("5 0/256 steps"));
        }
    }

    void appliedDivisorRescalesTheTargets()
    {
        StepSpinBox* target = window->moveToSpinBox();
        // 100 128/256 is the target before the divisor changes.
        target->setValue(100, 128);
        QVERIFY(target->text().contains(QLatin1String("/256")));
        window->settingsDialog()->motorSettings->engine.MicrostepMode = 5;
        emit window->settingsDialog()->SgnChangeSettings();
        // With mode 5 the box shows sixteenths: 128/256 becomes 8/16 and the 100 whole steps stay.
        QCOMPARE(target->getStep(), 100);
        QCOMPARE(target->getUStep(), 8);
        QVERIFY2(target->text().contains(QLatin1String("/16")), qPrintable(target->text()));
        // A type or mode only shown on the pages, not applied, changes nothing.
        auto* dc = window->settingsDialog()->page(SettingsPage::MotorType)->findChild<QRadioButton*>(
            QStringLiteral("dcMotorBtn"));
        QVERIFY(dc);
        // The DC radio button is checked only on the page and never applied, so the steps display
        // stays.
        dc->setChecked(true);
        QVERIFY(target->text().contains(QLatin1String("/16")));
        feed(sample(7));
        // The speed label still carries the stepper unit after a sample, showing the checked DC
        // type was not taken.
        QVERIFY(window->form()->speedValue->text().endsWith(QLatin1String(" steps/s")));
    }

    void logTableFiltersAndColours_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("level");
        // Each shown level has its own colour in the message column; an empty colour means the
        // line is filtered out.
        QTest::addColumn<QString>("colour"); // empty: not shown
        QTest::newRow("program warning") << 2 << "Tolmo" << 2 << "#b0a000";
        QTest::newRow("program info above") << 2 << "Tolmo" << 3 << "";
        // A line is shown only when its level is at or below its source's threshold: level 1 above
        // threshold 0 is hidden, level 0 at threshold 0 is shown.
        QTest::newRow("threshold 0") << 0 << "Tolmo" << 1 << "";
        QTest::newRow("script info") << 3 << "Script" << 3 << "#008000";
        QTest::newRow("library error") << 3 << "libtrov" << 1 << "#ff0000";
        QTest::newRow("detail at 4") << 4 << "Tolmo" << 4 << "#0000ff";
        QTest::newRow("detail at 3") << 3 << "Tolmo" << 4 << "";
        QTest::newRow("level 0") << 0 << "Script" << 0 << "#000000";
        // A source other than the three with a threshold is never shown.
        QTest::newRow("other source") << 4 << "main" << 0 << "";
    }

    void logTableFiltersAndColours()
    {
        QFETCH(int, threshold);
        QFETCH(QString, source);
        QFETCH(int, level);
        QFETCH(QString, colour);
        LogSettings* settings = window->settingsDialog()->logSettings;
        // All three thresholds are set alike, so only the row's source and level decide.
        settings->programLevel = settings->scriptLevel = settings->libraryLevel = threshold;
        log->InsertLine(QDateTime::currentDateTime(), QStringLiteral("line"), source, level);
        // UpdateState moves new log lines into the table; init emptied it before each row, so the
        // count is 0 or 1.
        window->UpdateState();
        QCOMPARE(table()->rowCount(), colour.isEmpty() ? 0 : 1);
        if (!colour.isEmpty())
            QCOMPARE(table()->item(0, 3)->foreground().color().name(), colour);
    }

    void logDrainIsBoundedAndKeepsOrder()
    {
        LogSettings* settings = window->settingsDialog()->logSettings;
        settings->programLevel = settings->scriptLevel = settings->libraryLevel = 3;
        // 200 lines wait to be moved into the table at once.
        for (int i = 0; i < 200; ++i)
            log->InsertLine(QDateTime::currentDateTime(), QString::number(i), QStringLiteral("Tolmo"), 3);
        // Every line takes 1 ms.
        window->logTable()->setLogClock([ms = 0]() mutable { return double(ms++); });
        for (int refresh = 1; refresh <= 4; ++refresh) {
            window->UpdateState();
            // Each refresh adds exactly 50 rows, so four refreshes move all 200.
            QCOMPARE(table()->rowCount(), 50 * refresh);
        }
        // The rows keep the order the lines were logged in.
        for (int row = 0; row < 200; ++row)
            QCOMPARE(table()->item(row, 3)->text(), QString::number(row));
        // The real clock is restored, so later tests are not limited by the counting one.
        window->logTable()->setLogClock(nullptr);

        // Past the limit the oldest rows go, a block at a time.
        window->logTable()->logRowLimit = 205;
        window->logTable()->logRowDropBlock = 10;
        for (int i = 200; i < 206; ++i)
            log->InsertLine(QDateTime::currentDateTime(), QString::number(i), QStringLiteral("Tolmo"), 3);
        window->UpdateState();
        // Six more lines make 206 rows, one past the limit of 205; the oldest block of 10 is
        // dropped, leaving 196 rows, from "10" to "205".
        QCOMPARE(table()->rowCount(), 196);
        QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("10"));
        QCOMPARE(table()->item(195, 3)->text(), QStringLiteral("205"));
        // Set back high so later tests never drop rows.
        window->logTable()->logRowLimit = 100000;
    }

    void logExport()
    {
        const QDateTime when(QDate(2026, 1, 31), QTime(14, 5, 9, 7));
        log->InsertLine(when, QStringLiteral("25 °C, \"hot\""), QStringLiteral("Tolmo"), 1);
        log->InsertLine(when, QStringLiteral("second"), QStringLiteral("Script"), 3);
        window->UpdateState();
        chooser.answer = home->filePath(QStringLiteral("export.csv"));
        window->OnSaveLogBtnPressed();
        // Every field is quoted, inner quotes are doubled, lines end with CRLF and the time keeps
        // its milliseconds as three digits.
        QCOMPARE(readAll(chooser.answer),
                 QByteArray("\"2026.01.31\",\"14:05:09.007\",\"Tolmo\",\"25 \xc2\xb0" "C, \"\"hot\"\"\"\r\n"
                            "\"2026.01.31\",\"14:05:09.007\",\"Script\",\"second\"\r\n"));
        window->OnClearLogBtnPressed();
        // Saving an empty log overwrites the earlier export with an empty file, without a warning.
        window->OnSaveLogBtnPressed();
        QCOMPARE(readAll(chooser.answer), QByteArray());
        QVERIFY(prompter.texts.isEmpty());

        // A folder that is missing, or one that cannot be written: a warning, nothing changed.
        chooser.answer = home->filePath(QStringLiteral("missing/export.csv"));
        window->OnSaveLogBtnPressed();
        // One warning that names the path, and no file is created.
        QCOMPARE(prompter.texts.size(), 1);
        QVERIFY(prompter.texts.last().contains(chooser.answer));
        QVERIFY(!QFileInfo::exists(chooser.answer));
        // The superuser can write into a read-only folder, so this case runs only for other users.
        if (geteuid() != 0) {
            const QString folder = home->filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(folder));
            chooser.answer = folder + QStringLiteral("/export.csv");
            QFile existing(chooser.answer);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("kept");
            existing.close();
            // The folder is made read-only, so the file in it cannot be replaced.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            log->InsertLine(when, QStringLiteral("new"), QStringLiteral("Tolmo"), 1);
            window->UpdateState();
            window->OnSaveLogBtnPressed();
            // Write permission is restored before the checks, so a failed check still leaves a
            // folder the temporary directory can remove.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QCOMPARE(prompter.texts.size(), 2);
            // The earlier contents stay as they were.
            QCOMPARE(readAll(chooser.answer), QByteArray("kept"));
        }
    }

    // Every save over an existing file, on a disk that refuses the new bytes: the old file stays
    // as it was and the user is told why.
    void failedSaveKeepsTheFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");    // under the home folder; "config/" stands for the configuration folder
        QTest::addColumn<QString>("told");    // the start of what the user sees
        // The number of message boxes after the two failed attempts; repeated failures of the
        // settings files are reported once.
        QTest::addColumn<int>("prompts");     // message boxes after two attempts
        QTest::newRow("script Save") << "script Save" << "old.js" << "The script could not be written to " << 2;
        QTest::newRow("scratch autosave") << "scratch" << "config/scratch.txt" << "Saving failed: " << 0;
        QTest::newRow("chart Save") << "chart Save" << "old.grf" << "Could not save " << 2;
        QTest::newRow("log Save") << "log Save" << "old.csv" << "The log could not be saved to " << 2;
        QTest::newRow("profile Save to file") << "profile" << "old.cfg" << "The settings could not be written to " << 2;
        // The settings files are written over and over: said once a session.
        QTest::newRow("search options") << "search options" << "config/settings.ini"
                                        << "The configuration could not be written to " << 1;
        QTest::newRow("settings window state") << "settings window" << "config/SM10001.cfg"
                                               << "The configuration could not be written to " << 1;
        // Even the copy of the old file is cut short there: the system's reason all the same.
        QTest::newRow("settings window state, cut short") << "settings window" << "config/SM10001.cfg"
                                                          << "The configuration could not be written to " << 1;
        QTest::newRow("profile Save to file, cut short") << "profile" << "old.cfg"
                                                         << "The settings could not be written to " << 2;
    }

    void failedSaveKeepsTheFile()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QString, told);
        QFETCH(int, prompts);
        // Something to save in every window, more than the old file holds.
        window->OnSettingsBtnPressed();
        QVERIFY(settled(*window->settingsDialog()));
        ScriptDlg* script = window->scriptDialog();
        // The script, chart and log each get more content than the old file holds, so a save must
        // write past its old size.
        script->editor()->setPlainText(QString(3000, QLatin1Char('x')));
        ChartDlg* chart = window->chartDialog();
        chart->OnStartBtnClicked();
        status_t moving{};
        moving.MoveSts = MOVE_STATE_MOVING;
        for (int i = 0; i < 20; ++i)
            chart->InsertMeasure(0, QDateTime::currentDateTime().addMSecs(100 * i), moving, {}, {}, true);
        for (int i = 0; i < 100; ++i)
            log->InsertLine(QDateTime::currentDateTime(), QStringLiteral("a line of the log"), QStringLiteral("Tolmo"), 1);
        window->UpdateState();
        SettingsDlg* settings = window->settingsDialog();
        auto* probe = settings->page(SettingsPage::ProgramConfiguration)->findChild<QCheckBox*>("probeChk");
        // Clicks the child push button with that object name.
        auto press = [](QWidget* in, const char* name) { in->findChild<QPushButton*>(name)->click(); };
        const QMap<QString, std::function<void()>> acts{
            {"script Save", [&] { press(script, "saveBtn"); }},
            {"scratch", [&] { script->saveScratch(); }},
            {"chart Save", [&] { press(chart, "saveBtn"); }},
            {"log Save", [&] { press(window.get(), "saveLogBtn"); }},
            {"profile", [&] { press(settings, "saveFileBtn"); }},
            {"search options", [&] { probe->toggle(), click(*settings, QDialogButtonBox::Apply); }},
            {"settings window", [&] { window->OnSettingsBtnPressed(), click(*settings, QDialogButtonBox::Cancel); }}};
        // "config/" is replaced by the configuration folder; mid(6) keeps the slash, so
        // "config/scratch.txt" becomes the folder path plus "/scratch.txt".
        const QString path = file.startsWith("config/") ? configDirPath() + file.mid(6) : home->filePath(file);
        QVERIFY(createConfigDir());
        const QByteArray old = putOldFile(path);
        QVERIFY(!old.isEmpty());
        // The chooser answers with the old file, so every save through a dialog goes over it.
        chooser.answer = path;
        chooser.parent = nullptr;
        // The folder listing is kept so that any temporary file left behind shows up.
        const QStringList before = QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden);
        prompter.texts.clear();
        // Forgets earlier reports, so the once-a-session message is expected again for this row.
        SettingsWriteReport::forget();
        { // two attempts
            // For most rows the limit is 16 bytes more than the old file, so the old file fits but
            // the larger new content does not; the "cut short" rows use 1000 bytes.
            FullDisk disk(QByteArray(QTest::currentDataTag()).endsWith("cut short") ? 1000 : old.size() + 16);
            acts[action]();
            acts[action]();
        }
        // After both failures the old file is byte for byte as before, and no extra file is in its
        // folder.
        QCOMPARE(readAll(path), old);
        QCOMPARE(QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(prompter.texts.size(), prompts);
        // The scratch save shows no box, so its message is read from the script dialog's status
        // line instead.
        const QString seen = prompts ? prompter.texts.value(0) : script->statusMessage();
        QVERIFY2(seen.startsWith(told) && seen.contains("File too large"), qPrintable(seen));
        // A message box comes up over the same widget the save dialog was asked over;
        // configuration files use no chooser.
        QVERIFY(file.startsWith("config/") || (chooser.parent && prompter.parents.last() == chooser.parent)); // over the asker
        // Outside the FullDisk scope the same action writes the new content.
        acts[action]();  // with room the same save goes through
        QVERIFY(readAll(path) != old);
    }

    // Closing the window on a full disk: the script the scratch file cannot take is named in one
    // box and one log line while the window is still there; the close goes on.
    void closeOnAFullDiskTellsOfTheScript()
    {
        QVERIFY(createConfigDir());
        window->scriptDialog()->editor()->setPlainText(QString(5000, QLatin1Char('s')));
        QStringList shownWhenTold;
        // Records whether the window was still visible each time a box came up.
        prompter.whileOpen = [&] { shownWhenTold << QString::number(window->isVisible()); };
        window->show();
        // The window is closed, so the next test must get a new one.
        windowClosed = true;
        {
            FullDisk disk(1000);
            QVERIFY(window->close());
        }
        prompter.whileOpen = nullptr;
        const QString told = "The script could not be written to " + configDirPath() + "/scratch.txt.\nFile too large";
        // Exactly one box names the scratch file and the system's reason.
        QCOMPARE(prompter.texts, QStringList{told});
        QCOMPARE(shownWhenTold, QStringList{"1"});
        // The log has the same text on one line, since simplified() turns the newline into a
        // space.
        QCOMPARE(takeLogMessages(*log).filter("script"), QStringList{told.simplified()});
    }

    // Every page of the settings dialog, at the size it opens with, shows its texts whole.
    void settingsPagesShowTextsWhole()
    {
        window->show();
        window->OnSettingsBtnPressed();
        SettingsDlg& dialog = *window->settingsDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Lists each text on any page that is cut off at the dialog's opening size.
        const QStringList cut = cutTextsOfEveryPage(dialog);
        dialog.hide();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Readings up to the widest show whole and the next ones still show; the window keeps its
    // width, so the buttons stay under the mouse.
    void readingsShowWholeInAWindowOfFixedWidth()
    {
        const auto settle = [] {  // the layouts and the painting catch up
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
        };
        window->show();
        settle();
        // The width after the first layout is the one the window must keep.
        const int width = window->width();
        Ui::MainWindowClass* f = window->form();
        // The widest values the labels may meet: INT_MIN position and speed, the largest voltages
        // and the negative currents and temperature, with both overload flags.
        status_t wide = sample(INT_MIN, STATE_OVERLOAD_POWER_VOLTAGE | STATE_OVERLOAD_POWER_CURRENT);
        wide.uCurPosition = -255, wide.Upwr = wide.Uusb = 99999, wide.Ipwr = wide.Iusb = -7654321;
        wide.curT = -12345, wide.CurSpeed = INT_MIN;
        // INT_MAX with 255 microsteps is the largest position.
        status_t widest = sample(INT_MAX);
        widest.uCurPosition = 255;
        status_t normal = sample(1234567);
        normal.Upwr = 2345;
        for (const status_t& state : {sample(1234567), wide, widest, normal}) {
            feed(state);
            settle();
            // The position label uses the window's own formatter, so its text is compared as the
            // window builds it.
            QCOMPARE(f->positionValue->text(), window->stepsText(state.CurPosition, state.uCurPosition, true));
            for (QLabel* label : {f->positionValue, f->pwrVoltageValue, f->pwrCurrentValue, f->usbVoltageValue,
                                  f->usbCurrentValue, f->temperatureValue, f->speedValue})
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            QCOMPARE(window->width(), width);
        }
        // The last sample fed is the normal one, so its power voltage of 2345 shows as 23.45 V.
        QCOMPARE(f->pwrVoltageValue->text(), QStringLiteral("23.45 V"));
        window->hide();
    }

    void geometryFromTheFiles_data()
    {
        QTest::addColumn<QString>("file");     // mainWindow_params of the controller's file
        QTest::addColumn<QString>("defaults"); // and of the defaults file
        QTest::addColumn<QRect>("geometry");
        // A full group placed inside the 800 by 600 screen; the "no fullScreen" row takes it from
        // the defaults file.
        const QString small = QStringLiteral("fullScreen=false\nposition=@Point(10 20)\nsize=@Size(700 500)");
        QTest::newRow("no position") << "fullScreen=false\nsize=@Size(700 380)" << "" << QRect(100, 200, 700, 380);
        // 5000 by 5000 does not fit the 800 by 600 screen, so it is cut to the screen and placed
        // at its origin.
        QTest::newRow("cut to the screen") << "fullScreen=false\nposition=@Point(50 60)\nsize=@Size(5000 5000)" << ""
                                           << QRect(0, 0, 800, 600);
        // 300 + 700 exceeds 800 and 200 + 500 exceeds 600, so both coordinates move back to 100
        // and the window ends on the screen.
        QTest::newRow("moved onto the screen") << "fullScreen=false\nposition=@Point(300 200)\nsize=@Size(700 500)" << ""
                                               << QRect(100, 100, 700, 500);
        // The controller's file lacks the fullScreen key, so its position and size are ignored and
        // the whole group comes from the defaults.
        QTest::newRow("no fullScreen: all from defaults") << "position=@Point(0 0)\nsize=@Size(750 400)" << small
                                                          << QRect(10, 20, 700, 500);
        QTest::newRow("broken values") << "fullScreen=false\nposition=abc\nsize=x" << "" << QRect(100, 200, 633, 355);
        QTest::newRow("off every screen") << "fullScreen=false\nposition=@Point(9000 9000)\nsize=@Size(700 380)" << ""
                                          << QRect(100, 200, 700, 380);
    }

    void geometryFromTheFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, defaults);
        QFETCH(QRect, geometry);
        QTemporaryDir folder;
        // Writes the group under the mainWindow_params section and returns the file's path for
        // QSettings.
        const auto write = [&](const QString& name, const QString& group) {
            QFile out(folder.filePath(name));
            out.open(QIODevice::WriteOnly);
            out.write("[mainWindow_params]\n" + group.toUtf8() + "\n");
            return folder.filePath(name);
        };
        QSettings fileSettings(write(QStringLiteral("a.cfg"), file), QSettings::IniFormat);
        QSettings defaultSettings(write(QStringLiteral("b.cfg"), defaults), QSettings::IniFormat);
        QRect placed;
        // Starts as true, so the check proves storedGeometry sets it to false.
        bool maximised = true;
        // The only screen is 800 by 600 at the origin.
        QVERIFY(ConfigurationFiles::storedGeometry(&fileSettings, &defaultSettings, {QRect(0, 0, 800, 600)}, &placed,
                                                   &maximised));
        QVERIFY(!maximised);
        QCOMPARE(placed, geometry);
    }

    void transientIdentityFailuresKeepTheSetUp()
    {
        window->settingsDialog()->hide();
        // Every identity read fails from here until the faults are cleared.
        trovsim_force_result(axis, "get_serial_number", -1, -1);
        feed(sample(0), false);
        // Back from a lost sample, the identity is read again and fails.
        feed(sample(0)); // back: the identity is read again
        // A bootloader sample, then Settings is opened, whose identity read fails too.
        feed(sample(0), true, 1);
        window->OnSettingsBtnPressed();
        QVERIFY(settled(*window->settingsDialog()));
        // The set-up done at the start is kept despite the failed reads.
        QVERIFY(deviceInitOk);
        QCOMPARE(count(QStringLiteral("Reading the controller identity failed: function get_serial_number failed.")),
                 1);
        QCOMPARE(count(QStringLiteral("Failed to open Settings dialog because function get_serial_number failed.")),
                 1);
        trovsim_clear_faults();
        const QString file = window->configFileName();
        QVERIFY(file.endsWith(QLatin1String("10001.cfg")));
        // The configuration file is removed, so its existence after the reset shows the window
        // writes it when destroyed.
        QFile::remove(file);
        window.reset();
        QVERIFY(QFileInfo::exists(file));
    }

    void missingConfigurationStopsTheSetUp()
    {
        // The defaults file and every saved controller file are removed, so init finds no
        // configuration.
        QFile::remove(home->filePath(QStringLiteral("share/tolmodefault.cfg")));
        QDir config(home->filePath(QStringLiteral(".config/Tolmo.conf")));
        for (const QString& name : config.entryList({QStringLiteral("*.cfg")}))
            QVERIFY(config.remove(name));
        // A window with polling running, so the check below can see the thread left running after
        // the failed set-up.
        QVERIFY(!open(false));
        QCOMPARE(prompter.texts, QStringList({"Couldn't find either saved or default configuration file."}));
        QVERIFY(window->pollingThread()->isRunning());
        const QString settingsIni = home->filePath(QStringLiteral(".config/Tolmo.conf/settings.ini"));
        QFile::remove(settingsIni);
        // settings.ini was removed just before, so its absence afterwards shows the destruction
        // saved nothing.
        window.reset(); // stops both threads and saves nothing
        QVERIFY(!QFileInfo::exists(settingsIni));
        QFile defaults(home->filePath(QStringLiteral("share/tolmodefault.cfg")));
        // The defaults file is recreated empty, so the next test's window finds a configuration
        // again.
        QVERIFY(defaults.open(QIODevice::WriteOnly));
    }

    void looksOnTheSimulator()
    {
        // Library lines that come before the window is set up are shown after it.
        for (int i = 0; i < 10; ++i)
            MessageLog::insertLibraryLine(QDateTime::currentDateTime(), 3, QStringLiteral("early %1").arg(i));
        QVERIFY(open(false));
        Ui::MainWindowClass* form = window->form();
        window->settingsDialog()->sliderSettings->leftPoint = -2000000;
        window->settingsDialog()->sliderSettings->rightPoint = 2000000;
        // With loading from the device off, the slider uses the points set above.
        window->settingsDialog()->sliderSettings->loadFromDevice = false;  // the points above, not the borders
        window->show();
        QCOMPARE(window->objectName(), QStringLiteral("MainWindowClass"));
        // Live polling turns Move on once the controller is read.
        QTRY_VERIFY_WITH_TIMEOUT(form->moveBtn->isEnabled(), scaledMs(5000));
        QVERIFY(form->positionValue->text().contains(QLatin1String("/256")));
        QVERIFY(form->pwrValue->text() != QLatin1String("-"));
        QStringList early;
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, 3)->text().startsWith(QLatin1String("early")))
                early << table()->item(row, 3)->text();
        }
        QCOMPARE(early.size(), 10);
        // The last early line shown is the last one logged.
        QCOMPARE(early.last(), QStringLiteral("early 9"));
        QVERIFY(!form->speedValue->text().contains(QLatin1String("15000")));
        QCOMPARE(table()->horizontalHeaderItem(3)->text(), QStringLiteral("Message"));
        QVERIFY(form->divisorLbl->isVisible());
        QVERIFY(form->divisorLbl->text().contains(QLatin1String(">4</sup>&nbsp; steps")));
        QVERIFY(keepScreenshot(*window, QStringLiteral("mainwindow-firmware.png")));

        const QColor normal = form->centralWidget->palette().color(QPalette::Window);
        // A high temperature input puts the controller in alarm, which changes the window's
        // background.
        trovsim_set_input(axis, TROVSIM_TEMPERATURE, 900);
        QTRY_VERIFY_WITH_TIMEOUT(form->centralWidget->palette().color(QPalette::Window) != normal, scaledMs(5000));
        QVERIFY(form->temperatureValue->font().bold());
        QVERIFY(keepScreenshot(*window, QStringLiteral("mainwindow-alarm.png")));
        trovsim_set_input(axis, TROVSIM_TEMPERATURE, INT64_MIN);
        gateway->command_stop(window->deviceHandle); // the alarm stays until a stop
        // After the stop the background returns to the colour it had before the alarm.
        QTRY_COMPARE_WITH_TIMEOUT(form->centralWidget->palette().color(QPalette::Window), normal, scaledMs(5000));
        // The alarm was logged once while it lasted.
        QCOMPARE(count(QStringLiteral("ALARM signal from device.")), 1);

        trovsim_unplug(axis);
        // The title shows the controller as disconnected and the readings are cleared.
        QTRY_VERIFY_WITH_TIMEOUT(window->windowTitle().endsWith(QLatin1String(" (disconnected)")), scaledMs(5000));
        QCOMPARE(form->positionValue->text(), QStringLiteral("No device"));
        QCOMPARE(form->deviceValue->text(), QStringLiteral("-"));
        QVERIFY(!form->divisorLbl->isVisible() || form->divisorLbl->text().isEmpty()
                || !form->divisorLbl->text().contains(QLatin1String("123")));
        QVERIFY(keepScreenshot(*window, QStringLiteral("mainwindow-nostatus.png")));
        trovsim_plug(axis, 0);
        QTRY_VERIFY_WITH_TIMEOUT(form->moveBtn->isEnabled(), scaledMs(10000));
        // The unplug was logged as one loss.
        QCOMPARE(count(QStringLiteral("Device lost.")), 1);
        // At the start and when it is back.
        QCOMPARE(count(QStringLiteral("Device found [sim:axis1].")), 2);

        // Switching into the bootloader drops the controller for a moment before it is back.
        trovsim_enter_bootloader(axis, 1);
        QTRY_VERIFY_WITH_TIMEOUT(form->positionValue->text().startsWith(QLatin1String("Bootloader v")), scaledMs(10000));
        QVERIFY(window->windowTitle().contains(QLatin1String(" (bootloader v")));
        // Move stays off in the bootloader.
        QVERIFY(!form->moveBtn->isEnabled());
        // Dropped off to switch: the log's last word is that it is back, in its bootloader.
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Device found [sim:axis1].")), count(QStringLiteral("Device lost.")) + 1,
                                  scaledMs(5000));
        QVERIFY(keepScreenshot(*window, QStringLiteral("mainwindow-bootloader.png")));
        // The set-up is still kept after the loss and the bootloader.
        QVERIFY(deviceInitOk);
    }
};

// The test's main, with the moc output included for the Q_OBJECT class in this file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
