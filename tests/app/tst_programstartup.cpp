/*
 * Runs runProgram from start to finish against simulated controllers and checks four things: what
 * the user is told, how many search windows appear, which control windows are made and destroyed,
 * and that every opened controller is closed once. DoubleMaker gives runProgram DoubleWindow
 * objects that count into a shared Made record. User is installed as an application-wide event
 * filter; it answers each search window by clicking its buttons and ends the event loop with code
 * 7 once a control window is shown. Before each run a RecordingPrompter is installed, so messages
 * collect in its texts list, and cleanup removes it. Further cases use the program's own window
 * maker, or block or fill the configuration folder to check the start-up message and the log.
 */
#include <QtTest>
#include "support/TestTime.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "support/FullDisk.h"
#include "support/RecordingPrompter.h"
#include "app/ControlWindow.h"
#include "app/ProgramStartup.h"
#include "app/ProgramWindowMaker.h"
#include "multiaxis/Multiaxis.h"
#include "app/StartWindow.h"
#include "device/StartupGlobals.h"
#include "common/MessagePrompter.h"
#include "common/Paths.h"
#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "log/MessageLog.h"
#include "trovsim.h"

namespace {

// Counters shared by every DoubleWindow one DoubleMaker builds: windows grows on construction and
// destroyed on deletion, so equal counts after a run mean no window was leaked.
struct Made
{
    int windows = 0;
    int destroyed = 0;
    // Copied from the window's logConnected when init runs, so it tells whether a non-null log was
    // connected before init.
    bool logBeforeInit = false;
    // True when init got a StartWindow as its message parent, meaning errors are shown over the
    // search window.
    bool warnsOverSearch = false;
};

// Stands in for a control window: its init reads the serial as the real one does, and deleting
// it closes its controllers.
class DoubleWindow : public ControlWindow
{
public:
    // Handles and gateways are paired by index; init reads only the first pair, while the
    // destructor closes every pair.
    DoubleWindow(Made& made, ControlWindow::Init result, QList<int> handles, QList<DeviceInterface*> gateways,
                 bool ownsGateways)
        : made(made), result(result), handles(handles), gateways(gateways), ownsGateways(ownsGateways)
    {
        ++made.windows;
        // User finds this widget by its object name when it is shown.
        widget_.setObjectName(QStringLiteral("doubleWindow"));
    }
    ~DoubleWindow() override
    {
        // Closes each handle through its own gateway, so the per-axis close_device counts match
        // the closes column.
        for (int i = 0; i < handles.size(); ++i)
            gateways[i]->close_device(handles[i]);
        // The multi-axis path hands over its gateways for deletion; a single-axis window leaves
        // its gateway alone.
        if (ownsGateways)
            qDeleteAll(gateways);
        ++made.destroyed;
    }
    QWidget* widget() override { return &widget_; }
    void connectLog(MessageLog* log) override { logConnected = log != nullptr; }
    // Reads the first controller's serial as a real window does. If the simulator forces that call
    // to fail, init marks itself not ready, names the function and returns Failed, whatever result
    // the maker chose. For example, the "serial read fails" row expects the message naming
    // get_serial_number.
    Init init(QWidget* messageParent) override
    {
        made.logBeforeInit = logConnected;
        made.warnsOverSearch = qobject_cast<StartWindow*>(messageParent) != nullptr;
        unsigned int serial = 0;
        if (gateways[0]->get_serial_number(handles[0], &serial) != 0) {
            deviceInitOk = false;
            lastFailedFunction = "get_serial_number";
            return Init::Failed;
        }
        return result;
    }

private:
    Made& made;
    Init result;
    QList<int> handles;
    QList<DeviceInterface*> gateways;
    bool ownsGateways;
    bool logConnected = false;
    QWidget widget_;
};

class DoubleMaker : public ControlWindowMaker
{
public:
    Made made;
    // The Init that every window made reports unless the serial read fails.
    ControlWindow::Init result = ControlWindow::Init::Ready;
    // When false, makeMultiAxis returns nullptr; the "two without a multi-axis window" row then
    // expects the one-controller message and a second search.
    bool multiAxisWindow = false;

    // The gateway is borrowed (ownsGateways false), so deleting the window closes the handle but
    // keeps the gateway.
    std::unique_ptr<ControlWindow> makeSingleAxis(device_t handle, const QString&, DeviceInterface* gateway) override
    {
        return std::make_unique<DoubleWindow>(made, result, QList<int>{handle}, QList<DeviceInterface*>{gateway},
                                              false);
    }
    std::unique_ptr<ControlWindow> makeMultiAxis(const QList<int>& handles, const QStringList&,
                                                 const QList<DeviceInterface*>& gateways) override
    {
        if (!multiAxisWindow)
            return nullptr;
        return std::make_unique<DoubleWindow>(made, result, handles, gateways, true);
    }
};

// Plays the user: for each new search window the next choice ("auto": leave it to the window,
// "cancel", or the rows to select such as "0,1"), made when the window says its list is shown;
// a control window shown ends the event loop, unless it is gone before the loop runs.
class User : public QObject
{
public:
    // Installing the filter on qApp lets it see Show events of every widget, including windows
    // created deep inside runProgram; the destructor removes it again.
    explicit User(QStringList choices) : choices(choices) { qApp->installEventFilter(this); }
    ~User() override { qApp->removeEventFilter(this); }
    QStringList choices;
    int searches = 0;
    // Holds the global autoSelectSingleDevice as it was when each of the first four search windows
    // showed; later searches are counted but not recorded.
    bool autoSelectAtSearch[4] = {};

protected:
    // Always returns false, so no event is ever swallowed; it only watches Show events of widgets.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        auto* shown = static_cast<QWidget*>(object);
        if (shown->objectName() == QLatin1String("doubleWindow") || qobject_cast<Multiaxis*>(shown)) {
            // A zero timer defers the check, so a control window hidden again at once does not end
            // the loop. The shown widget is the timer's context, so the call is dropped if that
            // widget is deleted first. Exit code 7 tells a shown window apart from the 0 of a
            // cancelled search.
            QTimer::singleShot(0, shown, [shown] {
                if (shown->isVisible())
                    QApplication::exit(7);
            });
            return false;
        }
        auto* search = qobject_cast<StartWindow*>(shown);
        // QPointer entries turn null when a window is deleted, so a later window at the same
        // address is still treated as new.
        if (!search || seen.contains(search))
            return false;
        seen << search;
        if (searches < 4)
            autoSelectAtSearch[searches] = autoSelectSingleDevice;
        ++searches;
        // Once the choices run out, every further search is cancelled, so a run cannot loop over
        // search windows.
        const QString choice = choices.isEmpty() ? QStringLiteral("cancel") : choices.takeFirst();
        // "auto" makes no click and leaves the window to choose, for example a lone controller
        // when auto-selection is on.
        if (choice == QLatin1String("auto"))
            return false;
        // Queued: the window finishes showing the list before the click.
        connect(search, &StartWindow::deviceListShown, search, [this, search, choice] {
            // The acted list lets each window act only once, even if deviceListShown is emitted
            // again.
            if (acted.contains(search))
                return;
            acted << search;
            if (choice == QLatin1String("cancel")) {
                search->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
                return;
            }
            auto* list = search->findChild<QListWidget*>(QStringLiteral("deviceList"));
            // A choice of "0,1" selects rows 0 and 1 before the select button is clicked.
            for (const QString& row : choice.split(QLatin1Char(',')))
                list->item(row.toInt())->setSelected(true);
            search->findChild<QPushButton*>(QStringLiteral("selectBtn"))->click();
        }, Qt::QueuedConnection);
        return false;
    }

private:
    QList<QPointer<StartWindow>> seen;
    QList<QPointer<StartWindow>> acted;
};

} // namespace

class TestProgramStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void passes_data();
    void passes();
    void realWindow_data();
    void realWindow();
    void realMultiAxisWindow();
    void unusableConfigFolderIsSaidAtStart_data();
    void unusableConfigFolderIsSaidAtStart();
};

// Resets the auto-select global and the simulator's faults and journal before each test function,
// so nothing a previous test left behind changes the counts.
void TestProgramStartup::init()
{
    autoSelectSingleDevice = true;
    trovsim_clock_manual(1);
    trovsim_clear_faults();
    trovsim_journal_clear();
}

void TestProgramStartup::cleanup()
{
    // The prompter lives on the test function's stack, so it is uninstalled before it goes out of
    // scope.
    MessagePrompter::install(nullptr);
    trovsim_clear_faults();
}

void TestProgramStartup::passes_data()
{
    QTest::addColumn<QByteArray>("controllers");
    QTest::addColumn<QByteArray>("faultDevice");   // its function forced to -1 for good
    QTest::addColumn<QByteArray>("faultFunction");
    QTest::addColumn<int>("initResult");           // ControlWindow::Init of the double
    QTest::addColumn<bool>("multiAxisWindow");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("windows");              // made, and all deleted in the end
    // "two without a multi-axis window" expects {2, 1}: both controllers are opened for the pair
    // and closed, then axis1 is opened again after row 0 is chosen.
    QTest::addColumn<QList<int>>("closes");        // close_device per axis1, axis2
    QTest::addColumn<int>("searches");

    const int ready = int(ControlWindow::Init::Ready);
    const QByteArray two = "axis1:10001:stepper;axis2:10002:stepper";
    const QByteArray one = "axis1:10001:stepper";
    // Cancelling the first search opens nothing, makes no window and ends with code 0.
    QTest::newRow("cancel") << two << QByteArray() << QByteArray() << ready << false << QStringList{"cancel"} << 0
                            << QStringList() << 0 << QList<int>{0, 0} << 1;
    QTest::newRow("single ready") << one << QByteArray() << QByteArray() << ready << false << QStringList{"auto"}
                                  << 7 << QStringList() << 1 << QList<int>{1, 0} << 1;
    QTest::newRow("no configuration file")
        << one << QByteArray() << QByteArray() << int(ControlWindow::Init::NoConfigurationFile) << false
        << QStringList{"auto"} << 0 << QStringList() << 1 << QList<int>{1, 0} << 1;
    // A window is made, fails its init and is destroyed; the second search is then cancelled, so
    // searches is 2.
    QTest::newRow("serial read fails")
        << one << QByteArray("sim:axis1") << QByteArray("get_serial_number") << ready << false
        << QStringList{"auto", "cancel"} << 0
        << QStringList{"Error initializing controller: function <b>get_serial_number</b> failed."} << 1
        << QList<int>{1, 0} << 2;
    // No window is made; the message names the device that would not open, and the second search
    // is cancelled.
    QTest::newRow("single does not open")
        << one << QByteArray("sim:axis1") << QByteArray("open_device") << ready << false
        << QStringList{"auto", "cancel"} << 0 << QStringList{"Could not open controller sim:axis1."} << 0
        << QList<int>{0, 0} << 2;
    // axis1 opened and was closed once; axis2 never opened, so it has no close.
    QTest::newRow("second of two does not open")
        << two << QByteArray("sim:axis2") << QByteArray("open_device") << ready << true
        << QStringList{"0,1", "cancel"} << 0 << QStringList{"Could not open controller sim:axis2."} << 0
        << QList<int>{1, 0} << 2;
    QTest::newRow("two without a multi-axis window")
        << two << QByteArray() << QByteArray() << ready << false << QStringList{"0,1", "0"} << 7
        << QStringList{"This version controls one controller at a time. Choose one controller."} << 1
        << QList<int>{2, 1} << 2;
    QTest::newRow("two ready") << two << QByteArray() << QByteArray() << ready << true << QStringList{"0,1"} << 7
                               << QStringList() << 1 << QList<int>{1, 1} << 1;
    // The pair's multi-axis window fails on the first serial read; each of the two controllers is
    // still closed once.
    QTest::newRow("two, set-up fails")
        << two << QByteArray("sim:axis1") << QByteArray("get_serial_number") << ready << true
        << QStringList{"0,1", "cancel"} << 0
        << QStringList{"Error initializing controller: function <b>get_serial_number</b> failed."} << 1
        << QList<int>{1, 1} << 2;
}

void TestProgramStartup::passes()
{
    QFETCH(QByteArray, controllers);
    QFETCH(QByteArray, faultDevice);
    QFETCH(QByteArray, faultFunction);
    QFETCH(int, initResult);
    QFETCH(bool, multiAxisWindow);
    QFETCH(QStringList, choices);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(int, windows);
    QFETCH(QList<int>, closes);
    QFETCH(int, searches);

    QTemporaryDir data;
    // The simulator is rebuilt with this row's controllers and a temporary data folder, and must
    // report 0.
    QCOMPARE(trovsim_reset(controllers.constData(), data.path().toUtf8().constData()), 0);
    trovsim_clock_manual(1);
    if (!faultDevice.isEmpty())
        QCOMPARE(trovsim_force_result(faultDevice.constData(), faultFunction.constData(), -1, -1), 0);
    RecordingPrompter prompter;
    MessagePrompter::install(&prompter);
    DoubleMaker maker;
    maker.result = ControlWindow::Init(initResult);
    maker.multiAxisWindow = multiAxisWindow;
    User user(choices);

    // The result is the event loop's exit code: 7 when User saw a control window come up,
    // otherwise 0.
    QCOMPARE(runProgram(maker), exitCode);

    QCOMPARE(prompter.texts, messages);
    QCOMPARE(user.searches, searches);
    QCOMPARE(maker.made.windows, windows);
    QCOMPARE(maker.made.destroyed, windows);
    if (windows > 0) {
        QVERIFY(maker.made.logBeforeInit);
        QVERIFY(maker.made.warnsOverSearch);
    }
    // Every controller opened was closed once; a second search never chooses by itself.
    QCOMPARE(trovsim_call_count("sim:axis1", "close_device"), closes.value(0));
    // Clamped at zero, so rows with only axis1 compare against 0 whatever the count call gives for
    // an axis2 that was never set up.
    QCOMPARE(qMax(0, trovsim_call_count("sim:axis2", "close_device")), closes.value(1));
    if (searches > 1)
        QVERIFY(!user.autoSelectAtSearch[1]);
    // Checked only for the single-controller row, so the count comes from one device retrying
    // alone.
    if (faultFunction == "open_device" && controllers == "axis1:10001:stepper") {
        // About 400 ms of attempts, 100 ms apart.
        QVERIFY(trovsim_call_count("sim:axis1", "open_device") >= 4);
        QVERIFY(trovsim_call_count("sim:axis1", "open_device") <= 6);
    }
    // The log and its thread ended on this way out too; no window or gateway is left.
    QCOMPARE(messageLog, nullptr);
    QCOMPARE(deviceInterface, nullptr);
    // Windows removed later by the event loop are waited for, up to scaledMs(5000), rather than
    // checked once.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::topLevelWidgets().size(), 0, scaledMs(5000));
}

// The program's own window: a failed identity read and a missing defaults file.
void TestProgramStartup::realWindow_data()
{
    QTest::addColumn<bool>("serialFails");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("searches");
    QTest::newRow("serial read fails")
        << true
        << QStringList{"Error initializing controller: function <b>get_serial_number</b> failed."} << 2;
    QTest::newRow("no configuration file")
        << false << QStringList{"Couldn't find either saved or default configuration file."} << 1;
}

void TestProgramStartup::realWindow()
{
    QFETCH(bool, serialFails);
    QFETCH(QStringList, messages);
    QFETCH(int, searches);
    QTemporaryDir home;
    // Pointing HOME at a temporary directory puts the configuration folder there, so the check for
    // .cfg files and settings.ini sees only this run.
    qputenv("HOME", QFile::encodeName(home.path()));
    // The defaults file beside the program, or an empty folder.
    qputenv("TOLMO_SHARE_DIR", QFile::encodeName(serialFails ? QCoreApplication::applicationDirPath() + "/.."
                                                             : home.path()));
    QCOMPARE(trovsim_reset("axis1:10001:stepper:stage", home.filePath("trovsim").toUtf8().constData()), 0);
    trovsim_clock_manual(1);
    trovsim_journal_clear();
    if (serialFails)
        QCOMPARE(trovsim_force_result("sim:axis1", "get_serial_number", -1, -1), 0);
    RecordingPrompter prompter;
    MessagePrompter::install(&prompter);
    ProgramWindowMaker maker;
    User user({"auto", "cancel"});
    // Both rows end with code 0: the window never stays up, and the last search is either
    // cancelled or, when only one search runs, ends without a window.
    QCOMPARE(runProgram(maker), 0);
    // Unset right after the run so later tests do not find this folder.
    qunsetenv("TOLMO_SHARE_DIR");
    QCOMPARE(prompter.texts, messages);
    QCOMPARE(user.searches, searches);
    QCOMPARE(trovsim_call_count("sim:axis1", "close_device"), 1);
    // A window that did not set up writes no configuration.
    QCOMPARE(QDir(configDirPath()).entryList({"*.cfg", "settings.ini"}, QDir::Files), QStringList());
    QCOMPARE(messageLog, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::topLevelWidgets().size(), 0, scaledMs(5000));
}

// Two controllers chosen: the window for several axes opens; at the end it closes each
// controller once, and its gateways go with it.
void TestProgramStartup::realMultiAxisWindow()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QCOMPARE(trovsim_reset("axis1:10001:stepper;axis2:10002:stepper", home.filePath("trovsim").toUtf8().constData()), 0);
    trovsim_clock_manual(1);
    trovsim_journal_clear();
    RecordingPrompter prompter;
    MessagePrompter::install(&prompter);
    ProgramWindowMaker maker;
    User user({"0,1"});
    // Code 7 shows the multi-axis window was shown before the run ended.
    QCOMPARE(runProgram(maker), 7);
    QCOMPARE(prompter.texts, QStringList());
    QCOMPARE(trovsim_call_count("sim:axis1", "close_device"), 1);
    QCOMPARE(trovsim_call_count("sim:axis2", "close_device"), 1);
    QCOMPARE(messageLog, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::topLevelWidgets().size(), 0, scaledMs(5000));
}

// A file where the configuration folder should be: one message at the start, and the program
// runs on; the real windows' savers only log their failures there. On a full disk the message
// says so, and the daily log keeps what fits.
void TestProgramStartup::unusableConfigFolderIsSaidAtStart_data()
{
    QTest::addColumn<bool>("realWindow");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("window doubles") << false << false;
    QTest::newRow("multi-axis window") << true << false;
    QTest::newRow("full disk") << false << true;
}

void TestProgramStartup::unusableConfigFolderIsSaidAtStart()
{
    QFETCH(bool, realWindow);
    QFETCH(bool, fullDisk);
    QTemporaryDir home;
    // HOME is restored before the checks, because a failing QCOMPARE returns at once and would
    // otherwise leave HOME pointing at a removed temporary directory.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Opening this file for writing creates a plain file at the configuration folder's own path.
    QFile blocker(configDirPath());
    // The parent .config folder must exist before either the file or the real folder can be made.
    QVERIFY(QDir().mkpath(home.filePath(".config")));
    // The full-disk row makes the real folder instead, so only the lack of space can fail.
    QVERIFY(fullDisk ? QDir().mkpath(configDirPath()) : blocker.open(QIODevice::WriteOnly));
    QCOMPARE(trovsim_reset(realWindow ? "axis1:10001:stepper;axis2:10002:stepper" : "axis1:10001:stepper",
                           home.filePath("trovsim").toUtf8().constData()), 0);
    trovsim_clock_manual(1);
    RecordingPrompter prompter;
    MessagePrompter::install(&prompter);
    DoubleMaker maker;
    ProgramWindowMaker real;
    User user({realWindow ? QStringLiteral("0,1") : QStringLiteral("auto")});
    int code = 0;
    {
        // Room for a few lines in any one file, none for a block.
        std::unique_ptr<FullDisk> disk(fullDisk ? new FullDisk(3000) : nullptr);
        code = realWindow ? runProgram(real) : runProgram(maker);
    }
    const QString folder = configDirPath();
    const QStringList logs = QDir(folder).entryList({QStringLiteral("tolmo_log_*.csv")}, QDir::Files);
    // With no log file the name is empty, open fails and logKept stays false.
    QFile log(logs.isEmpty() ? QString() : folder + '/' + logs.first());
    // True only when a daily log file exists and holds a "Starting" entry.
    const bool logKept = log.open(QIODevice::ReadOnly) && log.readAll().contains("\"Starting\"");
    qputenv("HOME", savedHome);
    QCOMPARE(code, 7);  // the window came up
    if (fullDisk) {
        QCOMPARE(prompter.texts, QStringList{"The disk of the configuration folder " + folder
                                             + " is full: File too large.\n"
                                               "Settings and the log are kept only while it has room: free some "
                                               "space on it."});
    } else {
        QCOMPARE(prompter.texts, QStringList{"The configuration folder " + folder
                                             + " cannot be used: a file has its name.\n"
                                               "Settings and the log will not be kept this session."});
    }
    // A log is kept only on the full disk, where the folder exists; a file in its place leaves
    // none.
    QCOMPARE(logKept, fullDisk);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::topLevelWidgets().size(), 0, scaledMs(5000));
}

QTEST_MAIN(TestProgramStartup)
#include "tst_programstartup.moc"
