/*
 * Checks how the main window reads and writes the per-controller configuration file and the shared
 * settings ini: it restores window geometry from them, wires polled samples and applied settings
 * into the chart, and saves on close. Each test runs against a simulated axis under a temporary
 * HOME, with a recording prompter catching every message box. Before each test, init resets the
 * controller file, the settings ini and the shipped defaults file. Rows therefore write only the
 * keys they test: the controller file from scratch, and the defaults merged over the fresh copy.
 */
#include <QtTest>

#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>

#include <qwt_plot_curve.h>

#include <memory>

#include "support/RecordingPrompter.h"
#include "chartdlg/ChartDlg.h"
#include "chartdlg/GraphPlot.h"
#include "chartdlg/GraphPlotMulti.h"
#include "common/IniSettings.h"
#include "common/MessagePrompter.h"
#include "common/Paths.h"
#include "device/ControllerPollingPause.h"
#include "device/DeviceInterface.h"
#include "device/UpdateThread.h"
#include "mainwindow/MainWindow.h"
#include "scriptdlg/ScriptDlg.h"
#include "settings_model/MotorSettings.h"
#include "settingsdlg/SettingsDlg.h"
#include "settingsdlg/SettingsPageIndex.h"
#include "support/DialogCalls.h"
#include "support/SimulatedAxis.h"

namespace {

using Entries = QList<QPair<QString, QVariant>>;

// With fresh set, the file is removed first so only the given entries remain. Otherwise the
// entries are merged into what the file already holds, and an empty list leaves it as it was, as
// the first geometry row relies on.
void write(const QString& path, const Entries& entries, bool fresh)
{
    if (fresh)
        QFile::remove(path);
    IniSettings file(path);
    for (const auto& entry : entries)
        file.setValue(entry.first, entry.second);
}

QString controllerFile()
{
    return configDirPath() + QStringLiteral("/SM10001.cfg");
}

// True when the widget's top-left corner lies on the primary screen and its size is at least its
// minimum and at most the screen size, or the minimum where that is larger. Example: on a
// 1920x1080 screen, a 5000x5000 request passes only once it is cut to 1920x1080 or less.
bool onAScreen(const QWidget& w, QSize minimum)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Cut to the screen, but never below the form's minimum.
    return screen.contains(w.geometry().topLeft()) && w.width() <= std::max(screen.width(), minimum.width())
           && w.height() <= std::max(screen.height(), minimum.height()) && w.width() >= minimum.width()
           && w.height() >= minimum.height();
}

} // namespace

// The per-controller configuration file at the window's start and end.
class TestMainWindowConfig : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    std::unique_ptr<DeviceInterface> gateway;
    RecordingPrompter prompter;

    // Returns a window the caller owns, or nullptr when the simulator cannot be opened or init
    // does not report Ready. In that case the half-built window is deleted here.
    MainWindow* openWindow()
    {
        const device_t handle = openOnFreshSimulator(gateway, "sim:axis1");
        if (handle == -1)
            return nullptr;
        auto* window = new MainWindow(nullptr, handle, QStringLiteral("sim:axis1"), gateway.get());
        if (window->init() != MainWindow::InitStatus::Ready) {
            delete window;
            return nullptr;
        }
        return window;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // HOME and the share directory point into the temporary directory, so the config dir,
        // settings ini and defaults file the window touches are all throwaway.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("TOLMO_SHARE_DIR", QFile::encodeName(home.filePath(QStringLiteral("share"))));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("share"))));
        QVERIFY(createConfigDir());
        // Every message box text goes to prompter.texts instead of a real dialog; cleanupTestCase
        // uninstalls it.
        MessagePrompter::install(&prompter);
    }

    void init()
    {
        prompter.texts.clear();
        // Each test starts with no controller file, no settings ini and a fresh copy of the
        // defaults file from the directory above the test binary, so one test's save cannot leak
        // into the next.
        QFile::remove(controllerFile());
        QFile::remove(settingsIniPath());
        QFile::remove(sharePath() + QStringLiteral("tolmodefault.cfg"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../tolmodefault.cfg"),
                            sharePath() + QStringLiteral("tolmodefault.cfg")));
    }

    void cleanupTestCase() { MessagePrompter::install(nullptr); }

    void geometry_data()
    {
        QTest::addColumn<Entries>("controller");
        QTest::addColumn<Entries>("defaults");
        QTest::addColumn<QPoint>("mainPosition");
        QTest::addColumn<QPoint>("toolPosition");  // chart and script windows
        const QPoint far(5000, 3000);
        // Off-screen positions from the controller file are pulled back: the main window lands at
        // (100, 150), and the 5000x5000 tool windows, cut to the screen, start at the origin.
        QTest::newRow("places on no screen")
            << Entries{{"mainWindow_params/fullScreen", false}, {"mainWindow_params/position", far},
                       {"mainWindow_params/size", QSize(700, 450)}, {"graphWindow_params/position", far},
                       {"graphWindow_params/size", QSize(5000, 5000)}, {"scriptWindow_params/position", far},
                       {"scriptWindow_params/size", QSize(5000, 5000)}}
            << Entries() << QPoint(100, 150) << QPoint(0, 0);  // moved up onto the screen; the others fill it
        // Without "fullScreen" the whole geometry of the main window comes from the defaults.
        QTest::newRow("no fullScreen")
            << Entries{{"mainWindow_params/position", QPoint(300, 300)}, {"mainWindow_params/size", QSize(700, 450)},
                       {"graphWindow_params/position", QPoint(10, 20)}, {"graphWindow_params/size", QSize(600, 400)},
                       {"scriptWindow_params/position", QPoint(10, 20)}, {"scriptWindow_params/size", QSize(600, 400)}}
            << Entries{{"mainWindow_params/fullScreen", false}, {"mainWindow_params/position", QPoint(20, 30)},
                       {"mainWindow_params/size", QSize(700, 450)}}
            << QPoint(20, 30) << QPoint(10, 20);
    }

    void geometry()
    {
        QFETCH(Entries, controller);
        QFETCH(Entries, defaults);
        QFETCH(QPoint, mainPosition);
        QFETCH(QPoint, toolPosition);
        write(controllerFile(), controller, true);
        // Not fresh: the row's default keys go on top of the shipped copy made in init.
        write(sharePath() + QStringLiteral("tolmodefault.cfg"), defaults, false);
        std::unique_ptr<MainWindow> window(openWindow());
        QVERIFY(window);
        QCOMPARE(window->pos(), mainPosition);
        QVERIFY(onAScreen(*window, window->minimumSize()));
        for (QWidget* tool : {static_cast<QWidget*>(window->chartDialog()), static_cast<QWidget*>(window->scriptDialog())}) {
            QCOMPARE(tool->pos(), toolPosition);
            QVERIFY2(onAScreen(*tool, tool->minimumSize()), qPrintable(tool->objectName()));
        }
        // Showing the chart adds its window frame; the whole frame, not just the client area, must
        // fit the available screen area.
        window->chartDialog()->show();  // frame and status bar on the screen
        QVERIFY(window->chartDialog()->screen()->availableGeometry().contains(window->chartDialog()->frameGeometry()));
    }

    // The chart as the main window wires it: every field of a polled sample reaches a curve of its
    // own, and what the settings dialog applies reaches the chart.
    void chartWiring()
    {
        std::unique_ptr<MainWindow> window(openWindow());
        QVERIFY(window);
        ChartDlg* chart = window->chartDialog();
        for (int i = 0; i < ChartDlg::plotCount; ++i)
            chart->checkBox(i)->setChecked(true);
        chart->OnStartBtnClicked();
        status_t s{};
        chart_data_t c{};
        analog_data_t a{};
        s.CurPosition = 1001, s.uCurPosition = 3, s.EncPosition = 2002, s.CurSpeed = 303, s.uCurSpeed = 5;
        s.Ipwr = 404, s.Upwr = 1205, s.Iusb = 506, s.Uusb = 507, s.curT = 258, s.MoveSts = MOVE_STATE_MOVING;
        c.WindingVoltageA = 609, c.WindingVoltageB = 710, c.WindingVoltageC = 811, c.WindingCurrentA = 912;
        c.WindingCurrentB = 1013, c.WindingCurrentC = 1114, c.Joy = 1215, c.Pot = 1316, a.DutyCycle = 4217;
        // Sub-step position and speed add the microstep count divided by this divisor, so 1001
        // steps and 3 microsteps plot as 1001 + 3/d.
        const double d = window->settingsDialog()->motorSettings->microstepDivisor();
        // Expected value per value plot in ChartDlg order: supply and winding voltages and
        // DutyCycle are divided by 100 (1205 gives 12.05, 4217 gives 42.17), and temperature by 10
        // (258 gives 25.8). Currents, encoder, Joy and Pot are plotted unchanged.
        const double plotted[ChartDlg::valuePlotCount] = {1001 + 3 / d, 303 + 5 / d, 2002, 12.05, 404, 12.05, 404,
                                                          5.07, 506, 6.09, 7.1, 8.11, 912, 1013, 1114, 42.17, 25.8,
                                                          1215, 1316};
        const unsigned flags[] = {0, STATE_RIGHT_EDGE, STATE_LEFT_EDGE, STATE_BUTTON_RIGHT, STATE_BUTTON_LEFT,
                                  STATE_GPIO_LEVEL, STATE_BRAKE, STATE_REV_SENSOR, STATE_SYNC_INPUT, STATE_SYNC_OUTPUT};
        // Only these samples, each with one flag set, reach the chart.
        const ControllerPollingPause pause(window->pollingThread()->deviceHandle);
        // Iteration 0 sends a sample with no flag and is not checked; each later iteration sets
        // flags[on], which the flag plot must show on curve on - 1.
        for (int on = 0; on < 10; ++on) {
            s.GPIOFlags = flags[on];
            // The polling thread's finished signal is emitted directly with the crafted sample,
            // and chart->update() is called before the curves are read.
            emit window->pollingThread()->finished(0, QDateTime::currentDateTimeUtc(), s, c, a, true, 2);
            chart->update();
            for (int i = 0; on > 0 && i < ChartDlg::valuePlotCount; ++i)
                QVERIFY2(qFuzzyCompare(chart->plot(i)->curve()->sample(0).y(), plotted[i]), ChartDlg::plotRows[i].text);
            for (int k = 0; on > 0 && k < GraphPlotMulti::flagCount; ++k)
                QCOMPARE(chart->flagPlot()->curve(k)->sample(0).y(), k + (k == on - 1 ? 1.9 : 1.0));
        }
        SettingsDlg* settings = window->settingsDialog();
        settings->page(SettingsPage::GraphSetup)->findChild<QSpinBox*>(QStringLiteral("datapointsValue"))->setValue(7);
        settings->page(SettingsPage::MotorType)->findChild<QRadioButton*>(QStringLiteral("dcMotorBtn"))->click();
        // Apply pushes both edits to the chart: 7 data points give a 70-sample window, and the DC
        // motor type disables box 9 while leaving box 15 enabled.
        click(*settings, QDialogButtonBox::Apply);
        QCOMPARE(chart->windowSamples(), 70);
        QVERIFY(!chart->checkBox(9)->isEnabled() && chart->checkBox(15)->isEnabled());  // winding A, PWM
    }

    // An edit left unapplied in the open dialog is not what the exit stores.
    void exitSavesTheAppliedValues()
    {
        MainWindow* window = openWindow();
        QVERIFY(window);
        window->OnSettingsBtnPressed();
        auto* left = window->settingsDialog()->page(SettingsPage::Cyclic)->findChild<QSpinBox*>(QStringLiteral("leftPointValue"));
        QVERIFY(left);
        QCOMPARE(left->value(), 0);
        // The edit stays in the spin box only. Deleting the window runs the exit save, which must
        // write the last applied value 0, not 1234.
        left->setValue(1234);
        delete window;
        IniSettings saved(controllerFile());
        QCOMPARE(saved.value(QStringLiteral("Cyclic/Left_point")).toInt(), 0);
        QCOMPARE(saved.value(QStringLiteral("Cyclic/Right_point")).toInt(), 2000);
        IniSettings ini(settingsIniPath());
        // The settings ini records the controller's group: last_group names SN_10001, and its
        // first entry is serial 10001.
        QCOMPARE(ini.value(QStringLiteral("Multiaxis/last_group")).toString(), QStringLiteral("SN_10001"));
        QCOMPARE(ini.value(QStringLiteral("SN_10001/0")).toUInt(), 10001u);
        QVERIFY(prompter.texts.isEmpty());
    }

    // Files that cannot be written (here a folder stands in their place) are reported, in the
    // log at level 1 and to the user, and the window still goes.
    void unwritableFilesAreReported()
    {
        MainWindow* window = openWindow();
        QVERIFY(window);
        // The spy must exist before the delete, since the error lines are emitted while the window
        // is torn down.
        QSignalSpy lines(window, &MainWindow::InsertLineSgn);
        // A directory at each file's path makes both saves fail with the "is a folder" reason.
        QVERIFY(QDir().mkpath(controllerFile()));
        QVERIFY(QDir().mkpath(settingsIniPath()));
        delete window;
        // Removed right away because the QFile::remove calls in init cannot delete a directory.
        QDir(controllerFile()).removeRecursively();
        QDir(settingsIniPath()).removeRecursively();
        QCOMPARE(prompter.texts,
                 QStringList({"The configuration could not be written to " + controllerFile() + ".\n"
                                  + controllerFile() + " is a folder",
                              "The configuration could not be written to " + settingsIniPath() + ".\n"
                                  + settingsIniPath() + " is a folder"}));
        int errors = 0;
        for (const QList<QVariant>& line : lines)
            errors += line.at(3).toInt() == 1 && line.at(1).toString().startsWith(QLatin1String("The configuration"));
        QCOMPARE(errors, 2);
    }
};

QTEST_MAIN(TestMainWindowConfig)
#include "tst_mainwindowconfig.moc"
