/*
 * Qt Test cases for the Multiaxis window, run against simulated controllers whose calls trovsim
 * counts, delays, fails, holds or unplugs. Most cases build a Rig with two or three axes, and many
 * call detachPolling, so the display changes only when the status, feed and UpdateState calls here
 * hand it a sample and ask for a refresh. The other cases keep polling live and wait with the QTRY
 * macros for update threads, couriers, settings dialogs and the message line, using HeldCall to
 * stall a single controller call while the event loop turns. init deletes settings.ini before
 * every case, so units and axis orders that one case saves never reach the next. capturedMessages
 * is shared state, filled by captureMessage only while shutDownEndsEveryThread has it installed as
 * the message handler.
 */
#include <QtTest>
#include "support/TestTime.h"

#include <QGroupBox>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <memory>
#include <thread>
#include <vector>

#include "support/HeldCall.h"
#include "support/MultiaxisWindowRig.h"
#include "support/SimulatedAxis.h"
#include "device/ControllerSettings.h"
#include "device/DeviceInterface.h"
#include "device/UpdateThread.h"
#include "device/SharedFlags.h"
#include "widgets/InfoBox.h"
#include "widgets/MessageLine.h"
#include "widgets/StepSpinBox.h"
#include "multiaxis/AxisSlotStatus.h"
#include "multiaxis/Multiaxis.h"
#include "multiaxis/MultiaxisConfig.h"
#include "multiaxis/PositionPlot.h"
#include "settings_model/MotorSettings.h"
#include "settings_model/StageSettings.h"
#include "settingsdlg/SettingsDlg.h"
#include "scriptdlg/ScriptDlg.h"
#include "support/CutTexts.h"
#include "support/DialogCalls.h"
#include "support/FullDisk.h"
#include "support/LogAndBoxes.h"
#include "support/PageEdits.h"
#include "support/RecordingPrompter.h"
#include "support/TypeInto.h"
#include "support/Screenshot.h"
#include "support/SlowController.h"
#include "tests/settings_model/SettingsTestSupport.h"
#include "common/IniSettings.h"
#include "common/Paths.h"
#include "device/FirmwareUpdateThread.h"
#include "multiaxis/DimensionalUnitsDlg.h"
#include "pages/StagePageWgt.h"
#include "trovsim.h"

namespace {

// Three steppers at 1/256: the Z slot then counts microsteps too.
const char* const threeSteppers = "axis1:10001:stepper:stage;axis2:10002:stepper:stage;axis3:10003:stepper";

// Builds a status record from a position pair, Flags, MvCmdSts and PWRSts. Upwr and Ipwr are fixed
// at 1234 and 56, which the display cases expect to see as "12.34 V" and "56 mA".
status_t status(int position, int uPosition, uint32_t flags = 0, uint32_t command = 0, uint32_t power = 3)
{
    // Brace initialization zeroes every field not set below, so GPIOFlags, CurSpeed and uCurSpeed
    // are 0 unless a case sets them afterwards.
    status_t st{};
    st.CurPosition = position;
    st.uCurPosition = uPosition;
    st.Flags = flags;
    st.MvCmdSts = command;
    st.PWRSts = power;
    st.Upwr = 1234;
    st.Ipwr = 56;
    return st;
}

// Passes a sample to UpdateVars in place of the update threads, which detachPolling disconnects.
// It uses a null time and empty chart and analog data. Passing connected as false marks the axis
// lost without unplugging anything.
void feed(Multiaxis& w, int axis, const status_t& st, bool connected = true)
{
    w.UpdateVars(axis, QDateTime(), st, chart_data_t{}, analog_data_t{}, connected, 2);
}

// The per-axis count that trovsim keeps for a function name, looked up by the name in axisNames.
// Cases read it before and after a step, so only the difference is asserted.
int calls(int axis, const char* function)
{
    return trovsim_call_count(axisNames[axis], function);
}

// Counts the enabled-state changes of a widget.
class EnabledChanges : public QObject
{
public:
    // Counting starts when the filter is installed here, so a case builds it before the step whose
    // changes it counts.
    explicit EnabledChanges(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            ++count;
        // Returning false passes every event on to the widget, so counting never changes what the
        // widget does.
        return false;
    }
};

// Cleared by shutDownEndsEveryThread before it installs captureMessage; it is read after the
// previous handler is back.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    // Only the text is kept. Type and context are dropped, and the message goes to no other
    // handler while this one is installed.
    capturedMessages.append(text);
}

// Adds detachPolling to MultiaxisWindowRig. Its constructor takes the axis count and, in some
// cases, a string describing each axis.
struct Rig : MultiaxisWindowRig
{
    using MultiaxisWindowRig::MultiaxisWindowRig;
    // The display then changes only through samples the test hands in.
    void detachPolling()
    {
        // Stopping refreshTimer ends the periodic refreshes, and cutting each thread's connections
        // to the window drops their samples. The threads go on calling the controllers, which is
        // why later counts of reads still move.
        window->refreshTimer->stop();
        for (UpdateThread* thread : window->updateThreads)
            QObject::disconnect(thread, nullptr, window.get(), nullptr);
    }
};

} // namespace

// Each private slot is one case. A slot ending in _data supplies the rows for the case of the same
// name, and init runs before every case.
class tst_multiaxis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void formHasEveryNameAndIcon();
    void rendersWithTwoAndThreeAxes_data();
    void rendersWithTwoAndThreeAxes();
    void lostAxisIsShownOnceAndReReadOnce_data();
    void lostAxisIsShownOnceAndReReadOnce();
    void displayRows();
    void everySlotShowsItsOwnAxis();
    void stageMemoryIsAnnouncedAndRetriedOnceASecond();
    void refreshFollowsInputsBesideTheSample_data();
    void refreshFollowsInputsBesideTheSample();
    void slotValuesShowWhole();
    void unitsInTheWindow();
    void unitsOnAndOffKeepWhatNobodyChanged_data();
    void unitsOnAndOffKeepWhatNobodyChanged();
    void unitDialog();
    void unitDialogTakesWhatIsTyped_data();
    void unitDialogTakesWhatIsTyped();
    void reorderingMovesTargetsAndIsSaved();
    void shutDownEndsEveryThread_data();
    void shutDownEndsEveryThread();
    void closeOnAFullDiskKeepsSettingsIni();
    void settingsPagesShowTextsWhole();
    void everyFailureReachesTheMessageLine_data();
    void everyFailureReachesTheMessageLine();
    void slowControllerNeverHoldsTheWindow_data();
    void slowControllerNeverHoldsTheWindow();
};

// Starting from no settings file gives every window the defaults. unitsInTheWindow expects units
// off, coeff1 1 and precision 2, and the reorder case expects the serials in their opening order.
void tst_multiaxis::init()
{
    QFile::remove(settingsIniPath());
}

void tst_multiaxis::formHasEveryNameAndIcon()
{
    // Empty handle, name and device lists: only the form is built, so names, arrays and icons can
    // be checked with no controller.
    Multiaxis w(nullptr, Qt::WindowFlags(), {}, {}, {});
    const char* const shared[] = {"label_curPos", "pushButton_moveTo", "pushButton_shiftOn", "pushButton_softStop",
                                  "pushButton_home", "pushButton_zero", "pushButton_STOP", "pushButton_calibration",
                                  "pushButton_scripting", "pushButton_exit", "groupBox_Joystick"};
    // QVERIFY2 prints the object name that is missing.
    for (const char* name : shared)
        QVERIFY2(w.findChild<QWidget*>(QLatin1String(name)), name);
    // Every per-slot array must be filled for all maxAxes slots, the third one too, even when
    // fewer axes are open.
    for (int k = 0; k < Multiaxis::maxAxes; ++k) {
        QVERIFY(w.curPos[k] && w.groupBox[k] && w.pushButton_joyDec[k] && w.pushButton_joyInc[k]);
        QVERIFY(w.spinBox_moveTo[k] && w.spinBox_shiftOn[k]);
        QVERIFY(w.voltageValue[k] && w.currentValue[k] && w.speedValue[k] && w.commandValue[k] && w.powerValue[k]);
        // The settings buttons are numbered from 1, so slot k is found as
        // pushButton_settings_(k+1).
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("pushButton_settings_%1").arg(k + 1)));
    }
    auto* stop = w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"));
    // STOP carries no label text. Its name is in the tooltip and its face is the icon checked
    // below.
    QCOMPARE(stop->toolTip(), QStringLiteral("STOP"));
    QVERIFY(stop->text().isEmpty());
    for (const char* icon : {"Stop_sign_light_red", "left", "right", "up", "down"}) {
        // Each SVG must load from the resource path and render to a 32x32 pixmap that is not null.
        // A missing file gives a null pixmap.
        const QString path = QStringLiteral(":/multiaxis/images/multiaxis/%1.svg").arg(QLatin1String(icon));
        QVERIFY2(!QIcon(path).pixmap(32, 32).isNull(), qPrintable(path));
    }
    QVERIFY(!stop->icon().isNull());
    QVERIFY(!w.pushButton_joyInc[2]->icon().isNull());
}

void tst_multiaxis::rendersWithTwoAndThreeAxes_data()
{
    QTest::addColumn<int>("axes");
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

// With two axes the third slot still exists: its position label is hidden, its controls are
// disabled, and its plot objects are absent or hidden.
void tst_multiaxis::rendersWithTwoAndThreeAxes()
{
    QFETCH(int, axes);
    Rig rig(axes);
    Multiaxis& w = *rig.window;
    QCOMPARE(w.axisCount(), axes);
    const bool three = axes == 3;
    QCOMPARE(w.curPos[2]->isHidden(), !three);
    for (QWidget* z : std::initializer_list<QWidget*>{w.spinBox_moveTo[2], w.spinBox_shiftOn[2], w.pushButton_joyDec[2],
                                                      w.pushButton_joyInc[2], w.groupBox[2]})
        QCOMPARE(z->isEnabled(), three);
    // positionLine[2] and pickerZ are null in the two-axis form, so any code that uses them has to
    // check for null first.
    QCOMPARE(w.plot->positionLine[2] != nullptr, three);
    QCOMPARE(w.plot->pickerZ != nullptr, three);
    QCOMPARE(w.plot->leftLimit[2]->isVisible(), three);
    QCOMPARE(w.scriptDlg->windowTitle(), QStringLiteral("Scripting"));

    // Every stage page starts disabled; one axis' signal reaches only its own dialog.
    auto stageFieldsEnabled = [&w](int axis) {
        int enabled = 0;
        for (SettingsPage page : {SettingsPage::PositionerName, SettingsPage::Stage, SettingsPage::StageDcMotor,
                                  SettingsPage::StageStepperMotor, SettingsPage::StageEncoder, SettingsPage::StageGear}) {
            auto* stagePage = qobject_cast<StagePageWgt*>(w.settingsDlgs[axis]->page(page));
            if (!stagePage || stagePage->metaObject()->indexOfSlot("SetDisabled(bool)") < 0)
                return -1;
            for (QWidget* field : stagePage->fieldBinder().widgets())
                enabled += field->isEnabled() ? 1 : 0;
        }
        return enabled;
    };
    for (int a = 0; a < axes; ++a)
        QCOMPARE(stageFieldsEnabled(a), 0);
    // Sent with false for index 1. Axis 0's count must still be 0 afterwards; axis 1's pages are
    // not asserted either way.
    emit w.SgnDisableStagePages(false, 1);
    QCOMPARE(stageFieldsEnabled(0), 0);

    w.show();
    // Polling is live here. The first and the last axis must report connected before the title and
    // the screenshot are checked.
    QTRY_VERIFY_WITH_TIMEOUT(w.samples[0].connected && w.samples[axes - 1].connected, scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(w.windowTitle().startsWith(QStringLiteral("Tolmo multiaxis ")), scaledMs(5000));
    // A short wait lets pending paints finish before the window is grabbed.
    QTest::qWait(100);
    QVERIFY(keepScreenshot(w, QStringLiteral("multiaxis_%1.png").arg(axes)));
}

void tst_multiaxis::lostAxisIsShownOnceAndReReadOnce_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("read at once") << false;
    // The read goes on the axis' own thread: the window goes on meanwhile.
    QTest::newRow("read held") << true;
    // Its right border typed while it is lost: the edit stays, marked, and Ok writes it.
    QTest::newRow("read at once, a border typed while lost") << false;
}

void tst_multiaxis::lostAxisIsShownOnceAndReReadOnce()
{
    QFETCH(bool, held);
    // held is the only column, so the third row is told apart by the word "typed" in its tag.
    const bool typed = QByteArray(QTest::currentDataTag()).contains("typed");
    Rig rig(2);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    EnabledChanges changes(w.spinBox_moveTo[0]);
    // The baseline, so that only reads started from here on are counted.
    int reads = calls(0, "get_engine_settings");
    feed(w, 0, status(1, 0));
    feed(w, 1, status(2, 0));
    w.UpdateState();
    // The first connected samples start one engine-settings read for axis 0 away from the test's
    // thread. settle waits for it before the count is taken.
    QVERIFY(rig.settle());
    QCOMPARE(calls(0, "get_engine_settings"), reads + 1);
    SettingsDlg& dialog = *w.settingsDlgs[0];
    auto* rightBorder = dialog.page(SettingsPage::Borders)->findChild<StepSpinBox*>(QStringLiteral("rightBorderBox"));
    // Opening the dialog reads the engine settings once more. reads is raised so that the later
    // expectation of reads + 3 holds in every row.
    if (typed) {
        w.findChild<QPushButton*>(QStringLiteral("pushButton_settings_1"))->click();
        QVERIFY(settled(dialog));
        ++reads;  // the dialog's own
    }
    QVERIFY(w.groupBox[0]->isEnabled());
    QCOMPARE(w.plot->positionLine[0]->linePen().style(), Qt::SolidLine);

    // Same position, but connected is false: axis 0 is now lost.
    feed(w, 0, status(1, 0), false);
    const int before = changes.count;
    // Three refreshes of the same lost state must change the enabled state exactly once. The
    // controls are switched off when the axis is lost, not set again on each refresh.
    for (int i = 0; i < 3; ++i)
        w.UpdateState();
    QCOMPARE(changes.count, before + 1);
    QVERIFY(!w.spinBox_moveTo[0]->isEnabled() && !w.groupBox[0]->isEnabled() && !w.pushButton_joyInc[0]->isEnabled());
    // A lost axis' position line is drawn dashed; a connected one is solid, as checked before and
    // after.
    QCOMPARE(w.plot->positionLine[0]->linePen().style(), Qt::DashLine);
    QVERIFY(!w.windowTitle().contains(QStringLiteral("10001")));
    if (typed) {
        // Selecting Borders shows that page for the first time. processEvents lets it lay out
        // before the scroll bar is checked.
        dialog.findChild<QTreeWidget*>()->setCurrentItem(dialog.treeItem(SettingsPage::Borders));
        QCoreApplication::processEvents();  // measured as first shown, its records read: whole
        QVERIFY(!dialog.findChild<QScrollArea*>()->horizontalScrollBar()->isVisible());
        // 9050 typed and Tab pressed while the axis is lost. The value must survive the re-read
        // that follows the return.
        typeInto(rightBorder, QStringLiteral("9050"));
        QTest::keyClick(rightBorder, Qt::Key_Tab);
    }

    // Back with another divisor: the boxes take it, so typed targets go out in the new unit.
    w.spinBox_moveTo[0]->setValue(5, 128);
    engine_settings_t engine{};
    // The get and set go through the rig's gateway from the test's own thread. This get is the
    // extra read in the count asserted later.
    QCOMPARE(rig.gateways[0]->get_engine_settings(w.deviceHandle[0], &engine), 0);
    engine.MicrostepMode = 8;  // 1/128
    QCOMPARE(rig.gateways[0]->set_engine_settings(w.deviceHandle[0], &engine), 0);
    // HeldCall stalls the next engine-settings read of axis 0. loopTurnsWhileHeld runs the lambda
    // while that read waits, so the refresh and the re-enable have to happen without it.
    if (held) {
        HeldCall read(axisNames[0], "get_engine_settings", scaledMs(2000));
        const quint64 windowCalls = callsOnThisThread();
        QVERIFY(read.loopTurnsWhileHeld([&] {
            feed(w, 0, status(1, 0));
            w.UpdateState();
        }));
        // The count from callsOnThisThread must be the same after the held section as before it.
        QCOMPARE(callsOnThisThread(), windowCalls);
        // The controls come back while the read is still held; they do not wait for the new
        // divisor.
        QVERIFY(w.spinBox_moveTo[0]->isEnabled());
        read.release();
    } else {
        feed(w, 0, status(1, 0));
        w.UpdateState();
    }
    QVERIFY(rig.settle());
    w.UpdateState();
    // reads + 3: the opening read or the dialog's, this case's own get, and exactly one re-read
    // for the return, whether held or not.
    QCOMPARE(calls(0, "get_engine_settings"), reads + 3);  // our get above, and one re-read
    QVERIFY(w.spinBox_moveTo[0]->isEnabled() && w.groupBox[0]->isEnabled());
    QCOMPARE(w.plot->positionLine[0]->linePen().style(), Qt::SolidLine);
    // The target was set as 5 steps and 128 microsteps in 1/256. Read as 5 steps and 64 in 1/128
    // it is the same position, because 128/256 = 64/128.
    QCOMPARE(w.spinBox_moveTo[0]->getStepFactor(), 128);
    QCOMPARE(w.spinBox_moveTo[0]->getUStep(), 64);
    if (!typed)
        return;
    // The value typed while the axis was lost is still in the box after the re-read, and its page
    // is still marked.
    QCOMPARE(rightBorder->getStep(), 9050);
    QVERIFY(marked(dialog, SettingsPage::Borders));
    QCOMPARE(editedRecord(dialog, SettingsPage::StepperMotor), -1);
    // Emptying the journal leaves only Ok's calls for setCalls to list.
    trovsim_journal_clear();
    click(dialog, QDialogButtonBox::Ok);
    // Only the edges record was edited. The StepperMotor page, though it was re-read, counts as
    // unedited, so set_edges_settings is the one write.
    QCOMPARE(setCalls(), QStringList{"set_edges_settings"});
    edges_settings_t edges{};
    QCOMPARE(rig.gateways[0]->get_edges_settings(w.deviceHandle[0], &edges), 0);
    QCOMPARE(edges.RightBorder, 9050);
}

void tst_multiaxis::displayRows()
{
    // threeSteppers makes every axis a 1/256 stepper, so the Z slot also has a divisor of 256.
    Rig rig(3, threeSteppers);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    for (int a = 0; a < 3; ++a) {
        QCOMPARE(w.divisor(a), 256);
        feed(w, a, status(0, 0));
    }
    w.UpdateState();  // the first connected sample re-reads the borders
    // X's borders are written straight into the dialog's record, -5 -128/256 to 100 0/256. The
    // plot is expected to use only whole steps here: the scale and the left limit both sit at -5.
    edges_settings_t& edgesX = w.settingsDlgs[0]->motorSettings->edges;
    edgesX.LeftBorder = -5;
    edgesX.uLeftBorder = -128;
    edgesX.RightBorder = 100;
    edgesX.uRightBorder = 0;
    edges_settings_t& edgesY = w.settingsDlgs[1]->motorSettings->edges;
    // With a zeroed Y record the y axis is left on autoscale while x is fixed, as the next checks
    // assert.
    edgesY = edges_settings_t{};  // a zeroed record: the scale follows the data
    // Every axis gets 10 steps 128/256, command 0x88 and power 2.
    for (int a = 0; a < 3; ++a)
        feed(w, a, status(10, 128, 0, 0x88, 2));
    w.UpdateState();

    // X and Y each plot at 10 + 128/256 = 10.5. Z plots at 10 and its position line sits at 10, so
    // the Z plot drops the microsteps.
    QCOMPARE(w.plot->curveXY->sample(0), QPointF(10.5, 10.5));
    QCOMPARE(w.plot->curveZ->sample(0).y(), 10.0);
    QCOMPARE(w.plot->positionLine[2]->yValue(), 10.0);
    QCOMPARE(w.plot->leftLimit[0]->xValue(), -5.0);
    QCOMPARE(w.plot->plotXY->axisScaleDiv(QwtPlot::xBottom).lowerBound(), -5.0);
    QCOMPARE(w.plot->plotXY->axisScaleDiv(QwtPlot::xBottom).upperBound(), 100.0);
    QVERIFY(w.plot->plotXY->axisAutoScale(QwtPlot::yLeft));
    QVERIFY(!w.plot->plotXY->axisAutoScale(QwtPlot::xBottom));
    // Position text is the step count, a space, then the microsteps over the divisor.
    QCOMPARE(w.curPos[0]->text(), QStringLiteral("10 128/256"));
    // Upwr 1234 is shown as 12.34 V and Ipwr 56 as 56 mA.
    QCOMPARE(w.voltageValue[0]->text(), QStringLiteral("12.34 V"));
    QCOMPARE(w.currentValue[0]->text(), QStringLiteral("56 mA"));
    QCOMPARE(w.groupBox[1]->title(), QStringLiteral("Motor Y, SN 10002"));

    // A command code and power code fed to X, with the text, boldness and power text expected.
    // Among these rows only 0x88 and 0x89 are bold, though 0x89 reads Unknown; power 0, 3 and 5
    // give Uknwn, Norm and Max, and 2 gives Unknown.
    const struct { uint32_t command, power; const char* commandText; bool bold; const char* powerText; } rows[] = {
        {0x88, 2, "Soft stop", true, "Unknown"},
        {0x05, 0, "Stop", false, "Uknwn"},
        {0x00, 3, "Unknown", false, "Norm"},
        {0x89, 5, "Unknown", true, "Max"},
    };
    for (const auto& row : rows) {
        feed(w, 0, status(10, 128, 0, row.command, row.power));
        w.UpdateState();
        QCOMPARE(w.commandValue[0]->text(), QLatin1String(row.commandText));
        QCOMPARE(w.commandValue[0]->font().bold(), row.bold);
        QCOMPARE(w.powerValue[0]->text(), QLatin1String(row.powerText));
    }

    // The alarm background is set on a change only.
    feed(w, 1, status(0, 0, STATE_ALARM));
    // An alarm on Y puts alarmColor into its group box style sheet.
    w.UpdateState();
    QVERIFY(w.groupBox[1]->styleSheet().contains(w.slotStatus->alarmColor.name()));
    // The sheet is overwritten by hand, and a refresh with the same alarm state must leave it
    // alone. Only a change of state writes it again, and the sample without the alarm restores
    // normalColor.
    w.groupBox[1]->setStyleSheet(QStringLiteral("QGroupBox { }"));
    w.UpdateState();
    QCOMPARE(w.groupBox[1]->styleSheet(), QStringLiteral("QGroupBox { }"));
    feed(w, 1, status(0, 0));
    w.UpdateState();
    QVERIFY(w.groupBox[1]->styleSheet().contains(w.slotStatus->normalColor.name()));

    // Limit lines follow the switches.
    status_t atLeft = status(0, 0);
    // GPIOFlags carries the limit switches. Only the left one is set, so only X's left limit line
    // may show.
    atLeft.GPIOFlags = STATE_LEFT_EDGE;
    feed(w, 0, atLeft);
    w.UpdateState();
    QVERIFY(w.plot->leftLimit[0]->isVisible());
    QVERIFY(!w.plot->rightLimit[0]->isVisible());
}

// Three axes whose every field differs, through the window's own refresh: each slot shows its
// own axis in every label, mark and line.
void tst_multiaxis::everySlotShowsItsOwnAxis()
{
    Rig rig(3, threeSteppers);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    // A different command for each axis, so each slot's command text must come from its own axis.
    const uint32_t commands[] = {MVCMD_MOVE | MVCMD_RUNNING, MVCMD_MOVR, MVCMD_STOP};
    for (int a = 0; a < 3; ++a) {
        // Axis a is at 11(a+1) steps and 128>>a microsteps, which gives 11 128, 22 64 and 33 32,
        // with power 3, 4 and 5. Only Y has the alarm flag.
        status_t st = status(11 * (a + 1), 128 >> a, a == 1 ? STATE_ALARM : 0, commands[a], 3 + a);
        // Voltages 1200, 1300 and 1400 must read 12 V, 13 V and 14 V with no decimals. Currents
        // are 51 to 53 and speeds 7 1/256 to 9 3/256.
        st.Upwr = 1200 + 100 * a, st.Ipwr = 51 + a, st.CurSpeed = 7 + a, st.uCurSpeed = 1 + a;
        // X is at its left switch and Z at its right switch; Y is at neither.
        st.GPIOFlags = a == 0 ? STATE_LEFT_EDGE : a == 2 ? STATE_RIGHT_EDGE : 0;
        feed(w, a, st);
    }
    w.UpdateState();
    QStringList shown;
    for (int s = 0; s < 3; ++s) {
        // Each slot's labels are joined into one line, with tags for bold, alarm and limit lines,
        // so one failure shows every field of every slot.
        shown << QStringList{w.groupBox[s]->title(), w.curPos[s]->text(), w.voltageValue[s]->text(),
                             w.currentValue[s]->text(), w.speedValue[s]->text(), w.commandValue[s]->text(),
                             w.powerValue[s]->text()}.join(", ")
                     + (w.commandValue[s]->font().bold() ? " bold" : "")
                     + (w.groupBox[s]->styleSheet().contains(w.slotStatus->alarmColor.name()) ? " alarm" : "")
                     + (w.plot->leftLimit[s]->isVisible() ? " L" : "") + (w.plot->rightLimit[s]->isVisible() ? " R" : "");
    }
    // Microsteps are padded to three digits in the position (064, 032) but not in the speed
    // (2/256). Power 4 reads Reduc and 5 reads Max.
    QCOMPARE(shown, (QStringList{
        "Motor X, SN 10001, 11 128/256, 12 V, 51 mA, 7 1/256 steps/s, Move to, Norm bold L",
        "Motor Y, SN 10002, 22 064/256, 13 V, 52 mA, 8 2/256 steps/s, Shift on, Reduc alarm",
        "Motor Z, SN 10003, 33 032/256, 14 V, 53 mA, 9 3/256 steps/s, Stop, Max R"}));
    // The XY point is (11 + 128/256, 22 + 64/256) = (11.5, 22.25). Z plots at 33 without its
    // microsteps.
    QCOMPARE(w.plot->curveXY->sample(0), QPointF(11.5, 22.25));
    QCOMPARE(w.plot->curveZ->sample(0).y(), 33.0);
}

void tst_multiaxis::stageMemoryIsAnnouncedAndRetriedOnceASecond()
{
    Rig rig(2);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    // slotStatus reads time through clockMs, so time advances only when the case adds to now, and
    // the retry limit is tested without waiting.
    qint64 now = 5000;
    w.slotStatus->clockMs = [&now] { return now; };
    StageSettings* stage = w.settingsDlgs[0]->stageSettings;
    // The name is read on the axis' courier; its reply is taken on a later refresh's turn.
    const auto refresh = [&w] {
        // The second UpdateState after the courier is idle is where the reply is taken. A single
        // call would leave the state one refresh behind.
        w.UpdateState();
        QTRY_VERIFY_WITH_TIMEOUT(w.couriers[0]->idle(), scaledMs(5000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        w.UpdateState();
    };

    // Dialog hidden: only the mark.
    const int informationReads = calls(0, "get_stage_information");
    feed(w, 0, status(0, 0, STATE_EEPROM_CONNECTED));
    feed(w, 1, status(0, 0));
    refresh();
    QVERIFY(stage->stageReloadPending);
    // The stage name the simulator reports appears in brackets in the window title.
    QVERIFY(w.windowTitle().contains(QStringLiteral("[LS-100]")));
    QCOMPARE(calls(0, "get_stage_information"), informationReads);

    // Unplugged and plugged again while the dialog is shown: the pages are reloaded once.
    feed(w, 0, status(0, 0));
    // With the memory gone, the pending reload is dropped.
    refresh();
    QVERIFY(!stage->stageReloadPending);
    w.settingsDlgs[0]->show();
    feed(w, 0, status(0, 0, STATE_EEPROM_CONNECTED));
    // Two refreshes after the flag returns while the dialog is shown must cause exactly one
    // information read.
    refresh();
    refresh();
    QCOMPARE(calls(0, "get_stage_information"), informationReads + 1);
    w.settingsDlgs[0]->hide();

    // A failing read is retried at most once a second.
    feed(w, 0, status(0, 0));
    refresh();
    // The next name reads of X fail until trovsim_clear_faults is called.
    QCOMPARE(trovsim_force_result(axisNames[0], "get_stage_name", -1, -1), 0);
    feed(w, 0, status(0, 0, STATE_EEPROM_CONNECTED));
    const int nameReads = calls(0, "get_stage_name");
    // Thirty refreshes at the same clock time make exactly one name read. It failed, so nothing is
    // pending.
    for (int i = 0; i < 30; ++i)
        refresh();
    QCOMPARE(calls(0, "get_stage_name"), nameReads + 1);
    QVERIFY(!stage->stageReloadPending);
    // At 999 ms after the failure there is still no retry. At 1000 ms, with the faults cleared,
    // the second read runs and succeeds, so the limit is at least 1000 ms on clockMs.
    now += 999;
    refresh();
    QCOMPARE(calls(0, "get_stage_name"), nameReads + 1);
    now += 1;
    trovsim_clear_faults();
    refresh();
    QCOMPARE(calls(0, "get_stage_name"), nameReads + 2);
    QVERIFY(stage->stageReloadPending);

    // A held read holds up no refresh, and a memory gone meanwhile is not taken.
    feed(w, 0, status(0, 0));
    refresh();
    // The next name read of X is stalled, and the clock is moved past the retry limit, so the
    // memory appearing starts a read.
    HeldCall read(axisNames[0], "get_stage_name", scaledMs(2000));
    now += 2000;
    feed(w, 0, status(0, 0, STATE_EEPROM_CONNECTED));
    // Taken here and checked again after the dialog's held read, covering both held sections.
    const quint64 windowCalls = callsOnThisThread();
    QVERIFY(read.loopTurnsWhileHeld([&w] { w.UpdateState(); }));
    // The memory disappears while the name read is held, so the reply that arrives after release
    // must be thrown away.
    feed(w, 0, status(0, 0));
    w.UpdateState();
    read.release();
    refresh();
    // The name is still empty and nothing is pending: the late reply was dropped.
    QCOMPARE(stage->stageName.PositionerName[0], '\0');
    QVERIFY(!stage->stageReloadPending);

    // The dialog on show: its records are read on the courier too, and shown once all are in.
    w.settingsDlgs[0]->show();
    // With the dialog shown, its record reads go through X's courier, and the gear settings read
    // is held.
    HeldCall records(axisNames[0], "get_gear_settings", scaledMs(2000));
    now += 2000;
    feed(w, 0, status(0, 0, STATE_EEPROM_CONNECTED));
    QVERIFY(records.loopTurnsWhileHeld([&w] { w.UpdateState(); }));
    QCOMPARE(callsOnThisThread(), windowCalls);
    // Nothing from the stage is shown while one record is still outstanding.
    QCOMPARE(stage->stageName.PositionerName[0], '\0');
    records.release();
    refresh();
    // After release and a refresh the name is taken and the pages are current together.
    QCOMPARE(QByteArray(stage->stageName.PositionerName), QByteArray("LS-100"));
    QVERIFY(w.settingsDlgs[0]->stagePagesCurrent());
    w.settingsDlgs[0]->hide();
}

void tst_multiaxis::refreshFollowsInputsBesideTheSample_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("curPos");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("title");
    // Expected texts for slot X after each change, with no new sample except in the alarm row.
    QTest::newRow("nothing") << 0 << "10 128/256" << "3 64/256 steps/s" << "Motor X, SN 10001";
    // Units switched on with the default coefficients turn 10 + 128/256 steps into 10.50 mm at two
    // decimals. The speed stays in steps.
    QTest::newRow("units") << 1 << "10.50 mm" << "3 64/256 steps/s" << "Motor X, SN 10001";
    // With 1/128 set, the same raw microstep counts are shown over 128, as 128/128 and 64/128.
    QTest::newRow("divisor") << 2 << "10 128/128" << "3 64/128 steps/s" << "Motor X, SN 10001";
    // With the order swapped, slot X shows 10002, whose sample is -4 steps and 0 microsteps and no
    // speed.
    QTest::newRow("order") << 3 << "-4 -000/256" << "0 0/256 steps/s" << "Motor X, SN 10002";
    QTest::newRow("alarm") << 4 << "10 128/256" << "3 64/256 steps/s" << "Motor X, SN 10001";
}

// The slot texts are set again only when what they show changed: a refresh between samples
// must still follow the units, the divisor, the slot order and the alarm bit.
void tst_multiaxis::refreshFollowsInputsBesideTheSample()
{
    QFETCH(int, change);
    Rig rig(3, threeSteppers);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    // X moves at 3 64/256 steps per second, and Y sits at -4 for the swapped-order row.
    status_t first = status(10, 128);
    first.CurSpeed = 3;
    first.uCurSpeed = 64;
    feed(w, 0, first);
    feed(w, 1, status(-4, 0));
    feed(w, 2, status(0, 0));
    w.UpdateState();
    // A second refresh with identical input leaves the texts as they were, so the final refresh
    // has to notice the one input that changed.
    w.UpdateState();
    switch (change) {
    case 1:
        // The coefficients stay as they were: only the switch and the unit text change.
        w.receiveUnits(true, QStringLiteral("mm"), w.units.coeff1, w.units.coeff2, w.units.precision);
        break;
    case 2:
        // Written straight into the dialog's record, with no device write: the slot's divisor is
        // taken from there.
        w.settingsDlgs[0]->motorSettings->engine.MicrostepMode = MICROSTEP_MODE_FRAC_128;
        break;
    case 3:
        w.receiveSerials({QStringLiteral("10002"), QStringLiteral("10001"), QStringLiteral("10003")});
        break;
    case 4:
        // Only Flags differs from the earlier sample, so the texts stay and only the style sheet
        // may change.
        first.Flags = STATE_ALARM;
        feed(w, 0, first);
        break;
    }
    w.UpdateState();
    QTEST(w.curPos[0]->text(), "curPos");
    QTEST(w.speedValue[0]->text(), "speed");
    QTEST(w.groupBox[0]->title(), "title");
    QCOMPARE(w.groupBox[0]->styleSheet().contains(w.slotStatus->alarmColor.name()), change == 4);
}

// A slot's values show whole and the next ones still show; the label paints the box's own
// background, the alarm's too.
void tst_multiaxis::slotValuesShowWhole()
{
    Rig rig(3, threeSteppers);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    w.show();
    w.resize(w.sizeHint());  // as on a screen that has room for it
    // Extreme values give the widest texts: position -2147483647 -255, and voltage, current and
    // speed at -2147483647.
    status_t wide = status(-2147483647, -255, 0, 0x81);
    wide.Upwr = wide.Ipwr = wide.CurSpeed = -2147483647;
    QLabel* voltage = w.voltageValue[0];
    // Three samples are checked in turn: the widest, an alarm, then a normal one that follows it.
    for (const status_t& st : {wide, status(12, 3, STATE_ALARM, 0x81), status(12, 3, 0, 0x81)}) {
        feed(w, 0, st);
        w.UpdateState();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        for (QLabel* label : {w.curPos[0], voltage, w.currentValue[0], w.speedValue[0], w.commandValue[0]})
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        const QImage shot = w.grab().toImage();
        // A pixel 2 px inside the voltage label's right edge must match one 12 px further right,
        // outside the label, so the label's background is the box's own, in alarm too.
        const QPoint inside = voltage->mapTo(&w, QPoint(voltage->width() - 2, 2));
        QCOMPARE(shot.pixel(inside), shot.pixel(inside + QPoint(12, 0)));
    }
    // 3 microsteps are padded to 003, and the voltage is back to the fixed 12.34 V.
    QCOMPARE(w.curPos[0]->text(), QStringLiteral("12 003/256"));
    QCOMPARE(voltage->text(), QStringLiteral("12.34 V"));
}

// Y's boxes at 3 steps per mm, 2 decimals: user units switched on and off again give back the
// target nobody changed to the microstep, a text typed and not entered too; one changed in
// units is converted.
void tst_multiaxis::unitsOnAndOffKeepWhatNobodyChanged_data()
{
    // Each row picks the box, how the target is set, the text expected in mm, and the text
    // expected after units go off.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("set");      // "step uStep" set, or typed and not entered
    QTest::addColumn<QString>("inUnits");  // shown in mm; after it "| typed" is typed and entered
    QTest::addColumn<QString>("back");
    // 20000 steps at 3 steps per mm is 6666.67 mm. Off again, the box holds 20000 0 exactly, not
    // 6666.67 × 3.
    QTest::newRow("Move to") << "moveTo" << "20000 0" << "6666.67 mm" << "20000 0/256 steps";
    // -3000 -128/256 is -3000.5 steps, and -3000.5 / 3 = -1000.1667, shown as -1000.17 mm. It
    // comes back as -3000 with 128/256, the microsteps written without the sign.
    QTest::newRow("Shift on") << "shiftOn" << "-3000 -128" << "-1000.17 mm" << "-3000 128/256 steps";
    // 1/256 of a step shows as 0.00 mm, yet the single microstep is not lost.
    QTest::newRow("a microstep") << "moveTo" << "0 1" << "0.00 mm" << "0 1/256 steps";
    // Typed 100 5 is 100 + 5/256 steps, and / 3 = 33.34 mm. Off again, the typed text itself is
    // shown.
    QTest::newRow("typed, not entered") << "moveTo" << "typed 100 5" << "33.34 mm" << "100 5 steps";
    // 1000 typed in mm over 6666.67 is converted: 1000 × 3 = 3000 steps.
    QTest::newRow("typed in mm over it") << "shiftOn" << "20000 0" << "6666.67 mm|1000" << "3000 0/256 steps";
}

void tst_multiaxis::unitsOnAndOffKeepWhatNobodyChanged()
{
    QFETCH(QString, box);
    QFETCH(QString, set);
    QFETCH(QString, inUnits);
    QFETCH(QString, back);
    Rig rig(2);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Y's boxes, so slot 1 is tested; only the coefficients in receiveUnits set 3 steps per mm.
    StepSpinBox* target = box == "moveTo" ? w.spinBox_moveTo[1] : w.spinBox_shiftOn[1];
    if (set.startsWith("typed "))
        typeInto(target, set.mid(6));
    else
        target->setValue(set.section(' ', 0, 0).toInt(), set.section(' ', 1, 1).toInt());
    w.receiveUnits(true, QStringLiteral("mm"), 3, 1, 2);
    QCOMPARE(target->text(), inUnits.section('|', 0, 0));
    if (inUnits.contains('|')) {
        typeInto(target, inUnits.section('|', 1));
        // Nothing typed is left pending after it was entered.
        QCOMPARE(TypedText::take(target), QString());
    }
    w.receiveUnits(false, QStringLiteral("mm"), 3, 1, 2);
    QCOMPARE(target->text(), back);
}

void tst_multiaxis::unitsInTheWindow()
{
    {
        Rig rig(2);
        rig.detachPolling();
        Multiaxis& w = *rig.window;
        // A fresh settings file gives units off, coeff1 1 and precision 2.
        QVERIFY(!w.units.recalcEnabled);
        QCOMPARE(w.units.coeff1, 1u);
        QCOMPARE(w.units.precision, 2u);
        StepSpinBox* box = w.spinBox_moveTo[0];
        // 100 128/256 = 100.5 steps, and at 200 steps a unit that is 0.5025. value() compares
        // equal to 0.5, the two-decimal figure.
        box->setValue(100, 128);
        w.receiveUnits(true, QStringLiteral("mm"), 200, 1, 2);
        QCOMPARE(box->unitMode, 2);
        QCOMPARE(box->value(), 0.5);
        QVERIFY(box->text().endsWith(QStringLiteral(" mm")));
        // Other coefficients while the units stay on: the number stays.
        w.receiveUnits(true, QStringLiteral("mm"), 3, 7, 2);
        // The box keeps 0.5 although the coefficients changed.
        QCOMPARE(box->value(), 0.5);
        // Off at 0.5 units a step: 1.5 units are 3 steps.
        box->setValue(1.5);
        // The conversion back uses the coefficients passed with the off call.
        w.receiveUnits(false, QStringLiteral("mm"), 2, 1, 2);
        QCOMPARE(box->getStep(), 3);
        QCOMPARE(box->getUStep(), 0);
        // A value far beyond the int range ends at its top, never at INT_MIN.
        w.receiveUnits(true, QStringLiteral("mm"), 1, 1000000, 2);
        // Switching on at 1000000 units a step and off at 1000000 steps a unit takes the box's
        // maximum far past INT_MAX steps.
        box->setValue(box->maximum());
        w.receiveUnits(false, QStringLiteral("mm"), 1000000, 1, 2);
        QCOMPARE(box->getStep(), INT_MAX);

        // 1 step and -1 step at 3 steps a unit read 0.33 mm and -0.33 mm.
        feed(w, 0, status(1, 0));
        feed(w, 1, status(-1, 0));
        w.receiveUnits(true, QStringLiteral("mm"), 3, 1, 2);
        w.UpdateState();
        QCOMPARE(w.curPos[0]->text(), QStringLiteral("0.33 mm"));
        QCOMPARE(w.curPos[1]->text(), QStringLiteral("-0.33 mm"));
        // Closing writes the units group that is read back from settings.ini below.
        w.close();
    }
    // The stored values are those of the last receiveUnits call, 3, 1 and 2, with units on.
    IniSettings file(settingsIniPath());
    file.beginGroup(QStringLiteral("Multiaxis"));
    QCOMPARE(file.value(QStringLiteral("Recalc_enabled")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("Units")).toString(), QStringLiteral("mm"));
    QCOMPARE(file.value(QStringLiteral("Coeff_1")).toUInt(), 3u);
    QCOMPARE(file.value(QStringLiteral("Coeff_2")).toUInt(), 1u);
    QCOMPARE(file.value(QStringLiteral("Precision")).toUInt(), 2u);

    // Opened again in those units, the window keeps its width as they go off and on, also at
    // the widest value.
    Rig rig(3);
    rig.detachPolling();
    Multiaxis& w = *rig.window;
    // The new window starts with units on, read from the file just written.
    QVERIFY(w.units.recalcEnabled);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Feeds every axis, switches units at 100 steps a unit, refreshes and returns the window's
    // width after layout.
    const auto widthWith = [&](bool on, int steps, int uSteps) {
        for (int a = 0; a < 3; ++a)
            feed(w, a, status(steps, uSteps));
        w.receiveUnits(on, QStringLiteral("mm"), 100, 1, 2);
        w.UpdateState();
        QCoreApplication::processEvents();
        return w.width();
    };
    const int width = widthWith(true, 250, 0);
    QCOMPARE(widthWith(false, 250, 0), width);
    // INT_MIN -255/256 steps is -2147483648.996, and / 100 = -21474836.48996, shown as
    // -21474836.49 mm. That is the widest text, yet the width must not change.
    QCOMPARE(widthWith(true, INT_MIN, -255), width);
    QCOMPARE(w.curPos[0]->text(), QStringLiteral("-21474836.49 mm"));
    QCOMPARE(widthWith(false, INT_MIN, -255), width);
}

void tst_multiaxis::unitDialog()
{
    // Units off, "mm", coefficients 0 and 5, precision 12, and three serials for the order list.
    DimensionalUnitsDlg dialog(nullptr, QStringLiteral("Units"), false, QStringLiteral("mm"), 0, 5, 12,
                               {QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10003")});
    QWidget* const dependent[] = {dialog.findChild<QWidget*>(QStringLiteral("label")), dialog.findChild<QWidget*>(QStringLiteral("stepSpin")),
                                  dialog.findChild<QWidget*>(QStringLiteral("stepname")), dialog.findChild<QWidget*>(QStringLiteral("label_0")),
                                  dialog.findChild<QWidget*>(QStringLiteral("unitSpin")), dialog.findChild<QWidget*>(QStringLiteral("unitname")),
                                  dialog.findChild<QWidget*>(QStringLiteral("precSpin")), dialog.findChild<QWidget*>(QStringLiteral("label_2"))};
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"));
    // Every field that depends on the check box is off while units are off; a null pointer also
    // fails here.
    for (QWidget* widget : dependent)
        QVERIFY(widget && !widget->isEnabled());
    check->setChecked(true);
    for (QWidget* widget : dependent)
        QVERIFY(widget->isEnabled());
    // Coefficient 0 is shown as 1 and precision 12 as 9. The boxes clamp to 1 to 1000000 and 0 to
    // 9, the ranges named in the refusal texts.
    QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("stepSpin"))->value(), 1);
    QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("precSpin"))->value(), 9);
    // A fixed size makes the screenshot the dialog's own size hint.
    dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
    dialog.show();
    QVERIFY(keepScreenshot(dialog, QStringLiteral("dimensional_units.png")));

    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget"));
    // The list's texts in row order, joined with commas, for one comparison.
    auto rows = [list] {
        QStringList texts;
        for (int r = 0; r < list->count(); ++r)
            texts.append(list->item(r)->text());
        return texts.join(QLatin1Char(','));
    };
    // Up on the first row and Down on the last row change nothing. Up on the last row swaps it
    // with the row above, and the selection follows it to row 1.
    list->setCurrentRow(0);
    dialog.onBtnUpPressed();
    QCOMPARE(rows(), QStringLiteral("10001,10002,10003"));
    list->setCurrentRow(2);
    dialog.onBtnDownPressed();
    QCOMPARE(rows(), QStringLiteral("10001,10002,10003"));
    dialog.onBtnUpPressed();
    QCOMPARE(rows(), QStringLiteral("10001,10003,10002"));
    QCOMPARE(list->currentRow(), 1);

    QStringList order;
    // Both signals are appended to one list, so the order in which they are sent is checked too.
    connect(&dialog, &DimensionalUnitsDlg::sendUnits, this, [&order](bool on, QString unit, uint c1, uint c2, uint p) {
        order.append(QStringLiteral("units %1 %2 %3 %4 %5").arg(on).arg(unit).arg(c1).arg(c2).arg(p));
    });
    connect(&dialog, &DimensionalUnitsDlg::sendSerials, this,
            [&order](QStringList serials) { order.append(serials.join(QLatin1Char(','))); });
    // Cancel sends nothing at all.
    dialog.onCancelPressed();
    QVERIFY(order.isEmpty());
    // Ok sends sendUnits first, then sendSerials, with the clamped 1 and 9 and the changed order.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(order, QStringList({QStringLiteral("units 1 mm 1 5 9"), QStringLiteral("10001,10003,10002")}));
}

// A number typed into the units dialog, then Ok: taken whole, or refused by name, nothing changed.
void tst_multiaxis::unitDialogTakesWhatIsTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result"); // the units sent, or the box's text
    // Text shown in a box when a typed value is refused; the first argument is the typed text, the
    // second the reason.
    const QString refused = QStringLiteral("Nothing was changed: \"%1\" is %2.");
    const QString whole = QStringLiteral("not a whole number from 1 to 1000000");
    // The suffix typed along with the number is still taken, and precision 3 is sent.
    QTest::newRow("precision, the unit typed too") << "precSpin" << "3 decimals" << "units 1 mm 1 5 3";
    QTest::newRow("a decimal comma") << "stepSpin" << "12,5" << refused.arg("12,5", whole);
    QTest::newRow("an exponent") << "unitSpin" << "1e9" << refused.arg("1e9", whole);
    // Too many digits for any int are refused with the box's range instead of the whole-number
    // text.
    QTest::newRow("beyond") << "unitSpin" << "99999999999"
                            << refused.arg("99999999999", "beyond what the box can hold, 1 to 1000000");
    QTest::newRow("precision beyond") << "precSpin" << "10"
                                      << refused.arg("10", "beyond what the box can hold, 0 to 9 decimals");
}

void tst_multiaxis::unitDialogTakesWhatIsTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    LogAndBoxes logged;
    // Units on, coefficients 1 and 5, precision 9, and no serials, so only sendUnits is watched.
    DimensionalUnitsDlg dialog(nullptr, QStringLiteral("Units"), true, QStringLiteral("mm"), 1, 5, 9, {});
    QStringList sent;
    connect(&dialog, &DimensionalUnitsDlg::sendUnits, this, [&sent](bool on, QString unit, uint c1, uint c2, uint p) {
        sent.append(QStringLiteral("units %1 %2 %3 %4 %5").arg(on).arg(unit).arg(c1).arg(c2).arg(p));
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* spin = dialog.findChild<QSpinBox*>(box);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, typed);
    // Each typed character must still be in the box; none is dropped by validation while typing.
    QCOMPARE(spin->text(), typed + spin->suffix()); // every character typed is on show
    QTest::keyClick(spin, Qt::Key_Return);       // Ok is the default button
    // A taken row sends exactly one units line and shows no box. A refused row sends nothing,
    // shows one box with the result text, and the dialog stays open with the text still typed.
    const bool taken = result.startsWith("units");
    QCOMPARE(sent, taken ? QStringList{result} : QStringList());
    QCOMPARE(logged.prompter.texts, taken ? QStringList() : QStringList{result});
    QVERIFY(taken || (dialog.isVisible() && spin->text() == typed + spin->suffix()));
}

void tst_multiaxis::reorderingMovesTargetsAndIsSaved()
{
    {
        Rig rig(2);
        rig.detachPolling();
        Multiaxis& w = *rig.window;
        // A fresh file gives the serials in their opening order.
        QCOMPARE(w.config->serialList(), QStringList({QStringLiteral("10001"), QStringLiteral("10002")}));
        w.spinBox_moveTo[0]->setValue(100, 5);
        w.spinBox_shiftOn[0]->setValue(-2, -7);
        // Slot Y counts in 1/128: its pair must come back whole in slot X.
        w.spinBox_moveTo[1]->setStepFactor(128);
        // Slot Y counts in 1/128, so -7 -100/128 has to come back with its own factor, not as
        // 1/256.
        w.spinBox_moveTo[1]->setValue(-7, -100);
        // A duplicate, an unknown serial, too few and too many are each refused, and the order
        // stays at 0, 1.
        for (const QStringList& bad : {QStringList{"10001", "10001"}, QStringList{"10001", "999"}, QStringList{"10002"},
                                       QStringList{"10002", "10001", "10003"}}) {
            w.receiveSerials(bad);
            QCOMPARE(w.axisOrder[0], 0);
            QCOMPARE(w.axisOrder[1], 1);
        }
        // A valid swap: slot X now shows axis 1 and slot Y axis 0.
        w.receiveSerials({QStringLiteral("10002"), QStringLiteral("10001")});
        QCOMPARE(w.axisOrder[0], 1);
        QCOMPARE(w.axisOrder[1], 0);
        // Targets move with their axis: slot X holds Y's -7 -100 in 1/128, and slot Y holds X's
        // 100 5 and -7 microsteps.
        QCOMPARE(w.spinBox_moveTo[0]->getStep(), -7);
        QCOMPARE(w.spinBox_moveTo[0]->getUStep(), -100);
        QCOMPARE(w.spinBox_moveTo[0]->getStepFactor(), 128);
        QCOMPARE(w.spinBox_moveTo[1]->getStep(), 100);
        QCOMPARE(w.spinBox_moveTo[1]->getUStep(), 5);
        QCOMPARE(w.spinBox_shiftOn[1]->getUStep(), -7);
        feed(w, 0, status(0, 0));
        feed(w, 1, status(0, 0));
        w.UpdateState();
        // With the order swapped, the title of slot X names 10002.
        QCOMPARE(w.groupBox[0]->title(), QStringLiteral("Motor X, SN 10002"));
        w.close();
    }
    IniSettings file(settingsIniPath());
    // The group name keeps the opening order of the serials, while its numbered entries hold the
    // slot order. No entry exists beyond the axis count.
    QCOMPARE(file.value(QStringLiteral("Multiaxis/last_group")).toString(), QStringLiteral("SN_10001-10002"));
    QCOMPARE(file.value(QStringLiteral("SN_10001-10002/0")).toString(), QStringLiteral("10002"));
    QCOMPARE(file.value(QStringLiteral("SN_10001-10002/1")).toString(), QStringLiteral("10001"));
    QVERIFY(!file.contains(QStringLiteral("SN_10001-10002/2")));
}

void tst_multiaxis::shutDownEndsEveryThread_data()
{
    QTest::addColumn<bool>("uploadWaiting");
    QTest::newRow("idle") << false;
    QTest::newRow("upload awaiting an unplugged controller") << true;
}

void tst_multiaxis::shutDownEndsEveryThread()
{
    QFETCH(bool, uploadWaiting);
    // Holds the firmware file and removes it at the end of the case.
    QTemporaryDir files;
    capturedMessages.clear();
    // The previous handler is kept so that it can be restored after the window is gone.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        Rig rig(3);
        Multiaxis& w = *rig.window;
        w.show();
        // Polling is live, so the threads are really running when close is called.
        QTRY_VERIFY_WITH_TIMEOUT(w.samples[0].connected && w.samples[2].connected, scaledMs(5000));
        if (uploadWaiting) {
            // A firmware image of a 1000-byte payload is built into a 4096-byte buffer, which is
            // then cut to the length returned.
            const QByteArray payload(1000, 'p');
            QByteArray image(4096, '\0');
            image.resize(int(trovsim_make_firmware_image(4, 3, 1, reinterpret_cast<const uint8_t*>(payload.constData()),
                                                         uint32_t(payload.size()),
                                                         reinterpret_cast<uint8_t*>(image.data()), size_t(image.size()))));
            QFile file(files.filePath(QStringLiteral("image.cod")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
            file.close();
            // X is unplugged and the upload started on its dialog's thread. wait(100) returning
            // false shows the upload still waiting when close comes.
            QCOMPARE(trovsim_unplug(axisNames[0]), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!w.samples[0].connected, scaledMs(5000));
            FirmwareUpdateThread* upload = w.settingsDlgs[0]->firmwareThread;
            upload->setFirmwareFileName(file.fileName());
            upload->start();
            QVERIFY(!upload->wait(100));
        }
        // Emptying the journal leaves only the calls made by close to check.
        trovsim_journal_clear();
        // Every thread ended within its join, none was left to a timeout: each controller is
        // closed at once and nothing says a thread did not end.
        w.close();
        QVERIFY(w.isShutDown());
        QVERIFY(w.updateThreads.isEmpty() && w.settingsDlgs.isEmpty());
        // X is skipped when unplugged; each other axis is closed exactly once.
        for (int a = uploadWaiting ? 1 : 0; a < 3; ++a)
            QCOMPARE(calls(a, "close_device"), 1);
        // A closed controller's handle is set to -1.
        QCOMPARE(w.deviceHandle[1].load(), -1);
        // The title-bar close stops nothing and powers nothing off.
        for (int i = 0; i < trovsim_journal_size(); ++i) {
            trovsim_call_t call;
            QCOMPARE(trovsim_journal_entry(i, &call), 0);
            QVERIFY2(qstrncmp(call.function, "command_", 8) != 0 || qstrcmp(call.function, "command_update_firmware") == 0,
                     call.function);
        }
        // Time for late messages from ending threads to reach the captured list before the handler
        // is restored.
        QTest::qWait(150);
    }
    qInstallMessageHandler(previous);
    // No captured line may report a thread that was destroyed while running or did not end.
    for (const QString& message : capturedMessages)
        QVERIFY2(!message.contains(QStringLiteral("Destroyed while thread")) && !message.contains(QStringLiteral("did not end")),
                 qPrintable(message));
}

// The close writes the units and the controller set into settings.ini: on a full disk the file
// stays as it was, and the user hears of it once; the script the scratch file cannot take is
// told in a box and a log line while the window is still there.
void tst_multiaxis::closeOnAFullDiskKeepsSettingsIni()
{
    // The config directory must exist before the old settings file is put there.
    QVERIFY(createConfigDir());
    // The bytes of the existing file, to be compared after the failed write.
    const QByteArray old = putOldFile(settingsIniPath());
    LogAndBoxes logged;
    QStringList shownWhenTold;
    {
        Rig rig(2);
        // 5000 characters of script, which the scratch file fails to take on the full disk.
        rig.window->scriptDlg->editor()->setPlainText(QString(5000, QLatin1Char('s')));
        rig.window->show();
        // Called while each box is open, recording whether the window was still visible at that
        // moment.
        logged.prompter.whileOpen = [&] { shownWhenTold << QString::number(rig.window->isVisible()); };
        // The full disk lasts only for this scope, so the file is read back with normal writes
        // again.
        FullDisk disk(old.size() + 16);
        rig.window->close();
        logged.prompter.whileOpen = nullptr;
    }
    QFile file(settingsIniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The failed write left the old file byte for byte.
    QCOMPARE(file.readAll(), old);
    const QString script = "The script could not be written to " + ScriptDlg::defaultScratchPath() + ".\nFile too large";
    // Two boxes in order, first the configuration and then the script, each naming its path and
    // the error.
    QCOMPARE(logged.prompter.texts, (QStringList{"The configuration could not be written to " + settingsIniPath()
                                                     + ".\nFile too large", script}));
    QCOMPARE(shownWhenTold, (QStringList{"1", "1"}));
    // The log carries the script message once, with its line break collapsed by simplified.
    QCOMPARE(takeLogMessages(logged.log).filter("script"), QStringList{script.simplified()});
}

// Every page of each axis' settings dialog, at the size it opens with, shows its texts whole
// ("Right borde" was cut on the Borders page).
void tst_multiaxis::settingsPagesShowTextsWhole()
{
    // One axis of each kind, a stepper with a stage, a DC motor and a BLDC, so every kind of page
    // is opened.
    Rig rig(3, "axis1:10001:stepper:stage;axis2:10002:dc;axis3:10003:bldc");
    Multiaxis& w = *rig.window;
    w.show();
    QStringList cut;
    for (int slot = 0; slot < 3; ++slot) {
        w.findChild<QPushButton*>(QStringLiteral("pushButton_settings_%1").arg(slot + 1))->click();
        // The button of each slot opens the dialog of the axis shown there, found through
        // axisOrder.
        SettingsDlg& dialog = *w.settingsDlgs[w.axisOrder[slot]];
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        cut << cutTextsOfEveryPage(dialog);
        dialog.hide();
    }
    // Every cut text of every page is listed in the failure message.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Each failure the operator must not miss, made through the window's buttons, dialogs and
// polling, reaches the message line with its time, errors in red, whole on hover; a long one is
// cut to the window, which keeps its width.
void tst_multiaxis::everyFailureReachesTheMessageLine_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("level");
    // The level column: only level 1 must be drawn in red, and 0 means nothing is shown.
    QTest::newRow("refused Apply") << "SN 10002: Home position: the controller refused the settings (result -1); "
                                      "not applied" << 1;
    QTest::newRow("corrected Apply") << "SN 10002: Home position: the controller corrected values it does not accept "
                                        "(result -3); the page shows what it holds" << 2;
    const QString noTarget = ": \"-\" is not steps and microsteps (7 or 7 128/256) from "
                             "-2147483648 to 2147483647 steps; nothing was sent.";
    QTest::newRow("bad target") << "SN 10002: Move to" + noTarget << 2;
    // The log names the axis whose box it was, whatever slot shows it.
    QTest::newRow("bad target, slots swapped") << "SN 10002: Shift on" + noTarget << 2;
    // The refused command is forced on Y's home, and the log names the function and its result.
    QTest::newRow("refused command") << "SN 10002: Function command_home() failed, result = -1" << 1;
    // An error goes once the axis works again: a good read after failed reads, a command taken.
    QTest::newRow("failed reads, then a good one") << "" << 0;
    // STOP after a refused home must clear the error from the line.
    QTest::newRow("refused command, then STOP") << "" << 0;
    // The library's reopening lines keep coming; the loss line stays.
    QTest::newRow("lost") << "SN 10002 is lost; its motion controls are off until it is back." << 2;
    QTest::newRow("held by another program") << "SN 10002 is lost; its motion controls are off until it is back."
                                             << 2;
    QTest::newRow("bootloader") << "SN 10002 is in its bootloader; its motion controls are off until it runs "
                                   "its firmware." << 2;
    // Back, the axis' warning is over; another axis' stays.
    QTest::newRow("back") << "SN 10002 is back." << 3;
    QTest::newRow("back, another axis' warning") << "SN 10001: Move to" + noTarget << 2;
    // A refused STOP stays in red while the axis may move, whatever comes about it; seen
    // standing, it goes.
    QTest::newRow("STOP refused, the axis moving")
        << "SN 10002: STOP failed (result -1): the axis may still be moving. Press STOP again." << 1;
    // A refused STOP whose axis is then seen standing leaves the line empty.
    QTest::newRow("STOP refused, then the axis standing") << "" << 0;
    // Each axis' refused STOP is kept: the newer one's axis seen standing, the older is back.
    QTest::newRow("STOP refused on both axes, Y then standing")
        << "SN 10001: STOP failed (result -1): the axis may still be moving. Press STOP again." << 1;
    // Both refused before the window hears of either: both stay named, the newer first.
    QTest::newRow("STOP refused on both moving axes at once")
        << "SN 10002, SN 10001: STOP failed (result -1): the axis may still be moving. Press STOP again." << 1;
    // A STOP that waits for a lost axis is told with its loss, and its going with its return.
    QTest::newRow("lost, a STOP waiting") << "SN 10002 is lost; its Stop waits for it to come back." << 2;
    // The seconds are measured, so this row's expected text is replaced by what the line shows,
    // after the regular expression has matched it.
    QTest::newRow("back, the STOP that waited") << "SN 10002 is back; its Stop went N s after it was pressed." << 3;
    // A jog's release counts from the key let go.
    QTest::newRow("back, the jog release that waited")
        << "SN 10002 is back; its Jog release went N s after the jog was let go." << 3;
    // Two lines with the same timestamp: the one inserted second is shown, although the first has
    // level 1.
    QTest::newRow("same millisecond") << "the newer of two" << 2;
    // The long text is cut with an ellipsis; the tooltip still holds all of it.
    QTest::newRow("long warning") << "a warning that goes on " + QString(300, QLatin1Char('x')) << 2;
}

void tst_multiaxis::everyFailureReachesTheMessageLine()
{
    QFETCH(QString, shown);
    QFETCH(int, level);
    const QString failure = QString::fromLatin1(QTest::currentDataTag());
    const char* const y = axisNames[1];
    // Once the line has not followed the log, the other rows fail at once instead of waiting.
    static bool lineFollowsTheLog = true;
    // The flag is static, so it survives from one row to the next; once it is false, every later
    // row fails here at once.
    QVERIFY2(lineFollowsTheLog, "the message line does not follow the log (an earlier row)");
    // The log is connected to the window's message line.
    LogAndBoxes logged(true);
    Rig rig(2, "axis1:10001:stepper;axis2:10002:stepper");
    Multiaxis& w = *rig.window;
    auto* line = w.findChild<MessageLine*>(QStringLiteral("messageLine"));
    w.show();
    w.resize(w.sizeHint());  // as on a screen that has room for it
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Both axes must be connected before any failure is made.
    QTRY_VERIFY_WITH_TIMEOUT(w.samples[0].connected && w.samples[1].connected, scaledMs(5000));
    // Nothing else of the row can pass when the line does not follow the log: said at once.
    logged.log.InsertLine(QDateTime::currentDateTime(), QStringLiteral("probe"), QStringLiteral("Tolmo"), 2);
    // A probe line inserted into the log must appear at the end of the shown line within a second.
    lineFollowsTheLog = QTest::qWaitFor([&] { return line->shownLine().endsWith("probe"); }, scaledMs(1000));
    QVERIFY2(lineFollowsTheLog, "the message line does not follow the log");
    // The width before any message, compared at the end to check that no text widens the window.
    const int width = w.width();
    // Y's thread retries at the shortest interval, so losses and returns are seen quickly.
    w.updateThreads[w.axisOrder[1]]->setReconnectInterval(UpdateThread::minReconnectIntervalMs);
    const QString lostY = "SN 10002 is lost; its motion controls are off until it is back.";
    auto* settingsY = w.findChild<QPushButton*>(QStringLiteral("pushButton_settings_2"));
    SettingsDlg* dialog = w.settingsDlgs[w.axisOrder[1]];
    // Both Apply rows open Y's dialog, where the Home position page must be the one being edited.
    if (failure.endsWith("Apply")) {
        settingsY->click();
        QVERIFY(settled(*dialog));
        QCOMPARE(editPage(*dialog, SettingsPage::HomePosition), int(MotorSettings::HomeRecord));
        // A hard error yields the red refusal and one box; a value error yields the warning that
        // the page shows what the controller holds, and no box.
        QCOMPARE(trovsim_force_result(y, "set_home_settings", level == 1 ? result_error : result_value_error, 1), 0);
        click(*dialog, QDialogButtonBox::Apply);
        QCOMPARE(logged.prompter.texts.size(), level == 1 ? 1 : 0);
    } else if (failure == "bad target, slots swapped") {
        // The swap puts Y in slot X. The refused Shift on typed there must still be logged as SN
        // 10002.
        w.receiveSerials({QStringLiteral("10002"), QStringLiteral("10001")});
        QCOMPARE(w.axisOrder[0], 1);
        // A lone "-" is not a target, so the button logs the warning instead of sending anything.
        typeInto(w.spinBox_shiftOn[0], QStringLiteral("-"));
        w.findChild<QPushButton*>(QStringLiteral("pushButton_shiftOn"))->click();
    } else if (failure == "bad target") {
        typeInto(w.spinBox_moveTo[1], QStringLiteral("-"));
        w.findChild<QPushButton*>(QStringLiteral("pushButton_moveTo"))->click();
    } else if (failure.startsWith("refused command")) {
        // Y's home is refused once, so the home button logs Y's function error.
        QCOMPARE(trovsim_force_result(y, "command_home", result_error, 1), 0);
        w.findChild<QPushButton*>(QStringLiteral("pushButton_home"))->click();
        if (failure.endsWith("STOP")) {
            QTRY_VERIFY_WITH_TIMEOUT(line->shownLine().endsWith("SN 10002: Function command_home() failed, result = -1"), scaledMs(5000));
            // The other axes' homes are through too, whatever read their couriers had before.
            for (AxisCourier* courier : w.couriers)
                QTRY_VERIFY_WITH_TIMEOUT(courier->idle(), scaledMs(5000));
            // STOP is pressed only after every courier is idle, so it comes after every home.
            w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"))->click();
        }
    } else if (failure.startsWith("STOP refused on both")) {
        // At once: both refused before the window hears of either, no event turning meanwhile.
        const bool atOnce = failure.endsWith("at once");
        // Busy-waits until the courier of one axis is idle, without turning the event loop, so the
        // window hears of neither refusal in between.
        const auto refused = [&w](int axis) {
            for (QDeadlineTimer bound(scaledMs(5000)); !w.couriers[axis]->idle() && !bound.hasExpired();)
                std::this_thread::yield();
        };
        for (int axis = 0; axis < 2; ++axis) {
            // X always moves; Y moves only in the at-once row. In the other row Y stands, so its
            // refusal is later dropped when it is seen standing.
            if (axis == 0 || atOnce)
                QCOMPARE(w.devices[axis]->command_move(w.deviceHandle[axis].load(), 2000000, 0), 0);
            // The next four stops of each axis are refused.
            QCOMPARE(trovsim_force_result(axisNames[axis], "command_stop", result_error, 4), 0);
        }
        // Y's stop is held, so the two refusals arrive in a known order.
        QCOMPARE(trovsim_hold_call(y, "command_stop"), 0);
        QSignalSpy refusedY(w.couriers[1], &AxisCourier::stopFailed);
        w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"))->click();
        // Each release in this branch is followed by a wait on the courier alone, so both refusals
        // arrive before the window processes either one.
        if (atOnce) {
            refused(0);
            QCOMPARE(trovsim_release_call(y, "command_stop"), 0);
            refused(1);
        } else {
            // X's refusal is shown first; then Y's refusal arrives and, Y seen standing, its flag
            // goes while X's stays.
            QTRY_VERIFY_WITH_TIMEOUT(w.stopFailedShown[0], scaledMs(5000));
            QCOMPARE(trovsim_release_call(y, "command_stop"), 0);
            QTRY_COMPARE_WITH_TIMEOUT(refusedY.count(), 1, scaledMs(5000));
            QTRY_VERIFY_WITH_TIMEOUT(!w.stopFailedShown[1], scaledMs(5000));
        }
        // The line reads the log now, before it is checked.
        line->takeLogLines();
    } else if (failure.startsWith("STOP refused")) {
        // Y is moving when its stop is refused, so the warning about being busy inserted next must
        // not replace the red line.
        QCOMPARE(w.devices[1]->command_move(w.deviceHandle[1].load(), 2000000, 0), 0);
        QCOMPARE(trovsim_force_result(y, "command_stop", result_error, 4), 0);
        w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(line->shownLine().endsWith("SN 10002: STOP failed (result -1): the axis may still be moving. "
                                                            "Press STOP again."), scaledMs(5000));
        QTRY_VERIFY_WITH_TIMEOUT(w.stopFailedShown[1], scaledMs(5000));
        logged.log.InsertLine(QDateTime::currentDateTime(), QStringLiteral("SN 10002: Move to was not sent: the "
                                                                         "controller was busy for 1 s."),
                              QStringLiteral("Tolmo"), 2);
        // The line has read the warning before it is looked at.
        line->takeLogLines();
        // In the standing row a second STOP is refused too, yet Y is seen standing and the error
        // goes.
        if (failure.endsWith("standing")) {
            // A later STOP is tried itself, and the axis is seen standing.
            w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"))->click();
        }
    } else if (failure.endsWith("a STOP waiting") || failure.endsWith("waited")) {
        // The same branch covers a STOP and a jog release that wait for Y, lost and, in the back
        // rows, plugged in again.
        const bool jog = failure.endsWith("the jog release that waited");
        const QString stop = jog ? "Jog release" : "Stop";
        // 300 ms between reconnects keeps Y lost long enough for the wait to be told.
        w.updateThreads[w.axisOrder[1]]->setReconnectInterval(300);
        // Focus moves to the STOP button so that Key_Up goes to the window's jogging, which moves
        // Y with command_right.
        if (jog) { // Y jogged by its key, lost while the key is down, the key let go meanwhile
            w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"))->setFocus();
            QTest::keyPress(&w, Qt::Key_Up);
            QTRY_VERIFY_WITH_TIMEOUT(calls(1, "command_right") > 0, scaledMs(5000));
        }
        QCOMPARE(trovsim_unplug(y), 0);
        // The handle turning -1 shows that the window has seen the loss before the key is released
        // or STOP is pressed.
        QTRY_COMPARE_WITH_TIMEOUT(w.deviceHandle[1].load(), -1, scaledMs(5000));
        if (jog)
            QTest::keyRelease(&w, Qt::Key_Up);
        else
            w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"))->click();
        // The courier holds the command until Y returns.
        QTRY_VERIFY_WITH_TIMEOUT(w.couriers[1]->awaitsController(), scaledMs(5000));
        QTRY_VERIFY_WITH_TIMEOUT(line->shownLine().endsWith("SN 10002 is lost; its " + stop + " waits for it to come back."), scaledMs(10000));
        if (failure.startsWith("back")) {
            QCOMPARE(trovsim_plug(y, 0), 0);
            // The seconds vary, so they are matched as digits with an optional tenth, and the
            // shown text is taken from the line.
            const QRegularExpression went("SN 10002 is back; its " + stop + " went \\d+(\\.\\d)? s after "
                                          + (jog ? "the jog was let go" : "it was pressed") + "\\.$");
            QTRY_VERIFY2_WITH_TIMEOUT(went.match(line->shownLine()).hasMatch(), qPrintable(line->shownLine()), scaledMs(10000));
            shown = line->shownLine().mid(line->shownLine().indexOf("SN 10002"));
        }
    } else if (failure == "failed reads, then a good one") {
        // Two status reads of X fail, then reads succeed, and the error must leave the line.
        QCOMPARE(trovsim_force_result(axisNames[0], "get_status", result_error, 2), 0);
        QTRY_VERIFY_WITH_TIMEOUT(line->shownLine().endsWith("SN 10001: Function get_status() failed, result = -1"), scaledMs(5000));
    } else if (failure == "bootloader") {
        QVERIFY(createConfigDir());
        // Counts loss lines in today's log file after flushing the log. It returns -1 when the
        // file cannot be opened.
        const auto lossLines = [&] {
            logged.log.update();
            QFile file(logged.log.logFileName(QDir(configDirPath()), QDateTime::currentDateTime()));
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("SN 10002 is lost")) : -1;
        };
        const int lossesBefore = lossLines();
        // Entering the bootloader must show the bootloader line and add no loss line to the file.
        QCOMPARE(trovsim_enter_bootloader(y, 1), 0);
        QTRY_VERIFY_WITH_TIMEOUT(line->shownLine().endsWith(shown), scaledMs(5000));
        QCOMPARE(lossLines(), lossesBefore);
    } else if (failure == "long warning") {
        // A newer line at level 3 must not push the warning out of the line.
        logged.log.InsertLine(QDateTime::currentDateTime(), shown, QStringLiteral("Script"), 2);
        logged.log.InsertLine(QDateTime::currentDateTime(), QStringLiteral("information"), QStringLiteral("Tolmo"), 3);
    } else if (failure == "same millisecond") {
        const QDateTime now = QDateTime::currentDateTime();
        logged.log.InsertLine(now, QStringLiteral("the older of two"), QStringLiteral("Tolmo"), 1);
        logged.log.InsertLine(now, shown, QStringLiteral("Tolmo"), 2);
    } else {
        // Busy only in the row held by another program; either way Y is unplugged next.
        QCOMPARE(trovsim_set_busy(y, failure == "held by another program"), 0);
        QCOMPARE(trovsim_unplug(y), 0);
        if (failure.startsWith("back") || failure == "lost")
            QTRY_VERIFY_WITH_TIMEOUT(line->shownLine().endsWith(lostY), scaledMs(5000));
        if (failure == "lost") {
            const int opens = calls(1, "open_device");
            // Three more open_device calls show that reopening keeps going while the loss line
            // stays.
            QTRY_VERIFY_WITH_TIMEOUT(calls(1, "open_device") >= opens + 3, scaledMs(5000));
        }
        // Y's next open is held, so no line about Y comes after X's warning.
        if (failure == "back, another axis' warning") {
            // The next reopening waits, so that no line of axis Y comes after X's warning.
            QCOMPARE(trovsim_hold_call(y, "open_device"), 0);
            QCOMPARE(trovsim_wait_held(y, "open_device", 5000), 0);
            typeInto(w.spinBox_moveTo[0], QStringLiteral("-"));
            w.findChild<QPushButton*>(QStringLiteral("pushButton_moveTo"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(line->shownLine().endsWith(shown), scaledMs(5000));
        }
        // Every row but lost plugs Y back in.
        if (failure != "lost")
            QCOMPARE(trovsim_plug(y, 0), 0);
        if (failure == "back, another axis' warning")
            QCOMPARE(trovsim_release_call(y, "open_device"), 0);
        // The back rows wait for Y's controls to be enabled again before the line is checked.
        if (failure.startsWith("back"))
            QTRY_VERIFY_WITH_TIMEOUT(w.groupBox[1]->isEnabled(), scaledMs(5000));
    }
    // An empty expectation means the line, its level and its tooltip are all empty.
    if (shown.isEmpty()) {
        QTRY_VERIFY2_WITH_TIMEOUT(line->shownLine().isEmpty(), qPrintable(line->shownLine()), scaledMs(5000));
        QCOMPARE(line->shownLevel(), 0);
        QVERIFY(line->toolTip().isEmpty());
        return;
    }
    // The shown line is an hh:mm:ss time, two spaces, then the text.
    QTRY_VERIFY2_WITH_TIMEOUT(line->shownLine().endsWith("  " + shown), qPrintable(line->shownLine()), scaledMs(5000));
    QVERIFY(QTime::fromString(line->shownLine().left(8), QStringLiteral("hh:mm:ss")).isValid());
    QCOMPARE(line->shownLevel(), level);
    QVERIFY(line->toolTip().endsWith(shown));
    // Red only at level 1.
    QCOMPARE(line->palette().color(QPalette::WindowText) == QColor(Qt::red), level == 1);
    // U+2026 marks a cut text, and only the long warning is cut.
    QCOMPARE(line->text().endsWith(QChar(0x2026)), failure == "long warning");
    QCoreApplication::processEvents();
    QCOMPARE(w.width(), width);
    // The line sits at the bottom of the window, within 2 px.
    QVERIFY(line->geometry().bottom() >= w.height() - 2);
    if (failure == "long warning")
        QVERIFY(keepScreenshot(w, QStringLiteral("multiaxis_message_line.png")));
    if (failure == "refused Apply") {
        // The Settings button brings the dialog forward with the edit still on it, marked.
        const int reads = trovsim_call_count(y, "get_home_settings");
        // Pressing the button again brings the dialog forward without a new read, with the refused
        // edit still marked.
        settingsY->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(trovsim_call_count(y, "get_home_settings"), reads);
        QCOMPARE(editedRecord(*dialog, SettingsPage::HomePosition), int(MotorSettings::HomeRecord));
        QVERIFY(marked(*dialog, SettingsPage::HomePosition));
    }
}

// A slow controller holds neither the window nor the other axes: the window opens while its
// identity is read; its settings open at once, every axis polled on; a STOP reaches the others at
// once; its Save to flash waits its turn and goes; a loss ends its read and is told.
void tst_multiaxis::slowControllerNeverHoldsTheWindow_data()
{
    QTest::addColumn<QString>("act");
    QTest::newRow("opening, Y's identity read held") << "open";
    QTest::newRow("Y's settings opened, its read held, STOP") << "settings";
    QTest::newRow("Y's Save to flash behind a held read, then 0.8-2.5 s a call") << "flash";
    QTest::newRow("X's settings opened, its read held: Y and Z polled on") << "others";
    QTest::newRow("X at 0.8 s a call and moving, its settings read: each position read shown") << "own";
    QTest::newRow("X slow, unplugged during its read and plugged back at 0.8 s a call, STOP") << "lost";
}

void tst_multiaxis::slowControllerNeverHoldsTheWindow()
{
    QFETCH(QString, act);
    if (act == "open") {
        // As start-up opens them, Y's identity read then held while the loop turns ten times.
        trovsim_reset(nullptr, "");
        // Faults from earlier rows are cleared before the controllers are opened directly.
        trovsim_clear_faults();
        std::vector<std::unique_ptr<DeviceInterface>> gateways;
        QList<int> handles;
        QStringList names;
        QList<DeviceInterface*> list;
        for (int i = 0; i < 3; ++i) {
            gateways.push_back(std::make_unique<DeviceInterface>());
            handles.append(gateways.back()->open_device(axisNames[i]));
            names.append(QString::fromLatin1(axisNames[i]));
            list.append(gateways.back().get());
        }
        // Y's serial number read is stalled for at most 5 s while the window is built.
        HeldCall read(axisNames[1], "get_serial_number", scaledMs(5000));
        QString waitedFor;
        int beatsWhileHeld = 0;
        QTimer beat;
        // Every 10 ms the timer looks for a visible InfoBox while the read is held, takes its text
        // and releases the read after ten beats. Ten beats prove that construction keeps the event
        // loop turning.
        QObject::connect(&beat, &QTimer::timeout, [&] {
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<InfoBox*>(shown); box && box->isVisible() && read.isHeld()) {
                    waitedFor = box->findChild<QLabel*>(QStringLiteral("textLabel"))->text();
                    if (++beatsWhileHeld == 10)
                        read.release();
                }
            }
        });
        beat.start(10);
        const quint64 windowCalls = callsOnThisThread();
        // The constructor itself waits for the identity reads, so the timer's beats can only come
        // from inside it.
        auto w = std::make_unique<Multiaxis>(nullptr, Qt::WindowFlags(), handles, names, list);
        beat.stop();
        QVERIFY2(beatsWhileHeld >= 10, qPrintable(QString::number(beatsWhileHeld)));
        QCOMPARE(callsOnThisThread(), windowCalls);
        // The box names the axis whose read is waited for.
        QCOMPARE(waitedFor, QStringLiteral("Reading the identity and settings of sim:axis2"));
        QVERIFY(deviceInitOk);
        QCOMPARE(w->settingsDlgs[1]->controllerSettings->serialNumber, 10002u);
        QCOMPARE(w->couriers[1]->idle(), true);
        // The window is destroyed here, before the gateways it was given.
        w.reset();
        return;
    }
    // This case's own log, made the global messageLog and unset by the guard on every return.
    MessageLog log;
    messageLog = &log;
    const auto unset = qScopeGuard([] { messageLog = nullptr; });
    Rig rig(3);
    // Declared after the rig and therefore destroyed first, so delays and holds end before the
    // window closes.
    const auto unslowed = qScopeGuard(trovsim_clear_faults); // before the window closes
    Multiaxis& w = *rig.window;
    // With itemsWaiting disconnected, lines stay in the log for takeLogMessages.
    QObject::disconnect(&log, &MessageLog::itemsWaiting, nullptr, nullptr); // the lines stay for the test
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.samples[0].connected && w.samples[2].connected, scaledMs(5000));
    QVERIFY(rig.settle());
    // Y is the slow axis for settings and flash; X is slow otherwise.
    const int slow = act == "settings" || act == "flash" ? 1 : 0;
    auto* settingsButton = w.findChild<QPushButton*>(QStringLiteral("pushButton_settings_%1").arg(slow + 1));
    const auto openSettings = [settingsButton] { settingsButton->click(); };
    SettingsDlg& dialog = *w.settingsDlgs[slow];
    auto* transfer = dialog.findChild<QLabel*>(QStringLiteral("transferLbl"));
    // Delays every later call of each named function on one axis by ms.
    const auto delay = [](int axis, int ms, std::initializer_list<const char*> functions) {
        for (const char* function : functions)
            QVERIFY(trovsim_delay_call(axisNames[axis], function, ms, -1) == 0);
    };
    if (act == "flash") {
        openSettings();
        QVERIFY(settled(dialog));
        // Y's poll held past the start limit, then Y as slow as a controller on USB retries.
        HeldCall read(axisNames[1], "get_status", 30000);
        // Y's poll is held past its start before the slow delays are set up.
        QCOMPARE(trovsim_wait_held(axisNames[1], "get_status", scaledMs(5000)), 0);
        delay(1, 2500, {"get_status"});
        delay(1, 800, {"get_chart_data"});
        delay(1, 1500, {"command_save_settings"});
        // Baseline: the save must run exactly once after the held poll is released.
        const int saves = calls(1, "command_save_settings");
        dialog.findChild<QPushButton*>(QStringLiteral("saveFlashBtn"))->click();
        const QString waits = QStringLiteral("Saving the settings of SN 10002 to flash waits for the controller.");
        // The dialog's transfer label tells that the save waits, and the message line says the
        // same.
        QTRY_COMPARE_WITH_TIMEOUT(transfer->text(), waits, scaledMs(5000));
        auto* line = w.findChild<MessageLine*>(QStringLiteral("messageLine"));
        line->takeLogLines();
        QVERIFY(line->shownLine().endsWith(waits));
        read.release();
        // At up to 2.5 s a call, the save may take long; 30 s is allowed.
        QTRY_COMPARE_WITH_TIMEOUT(calls(1, "command_save_settings"), saves + 1, scaledMs(30000));
        QVERIFY(settled(dialog, scaledMs(30000)));
        line->takeLogLines(); // its wait is over: the line no longer says it
        QVERIFY(!line->shownLine().contains(waits));
        return;
    }
    // The two axes that are not slow.
    const int others[2] = {(slow + 1) % 3, (slow + 2) % 3};
    const int stops[3] = {calls(0, "command_stop"), calls(1, "command_stop"), calls(2, "command_stop")};
    const int statusReads[3] = {calls(0, "get_status"), calls(1, "get_status"), calls(2, "get_status")};
    auto* stop = w.findChild<QPushButton*>(QStringLiteral("pushButton_STOP"));
    // No device call may come from the test's thread in any of the remaining rows, checked at the
    // end.
    const quint64 windowCalls = callsOnThisThread();
    if (act == "own") {
        // An empty result: every position read of X while its settings are read is shown.
        QCOMPARE(positionsUnshownWhileRead(axisNames[0], w.curPos[0], openSettings), QString());
        QVERIFY(settled(dialog));
    } else if (act == "lost") {
        w.updateThreads[0]->setReconnectInterval(UpdateThread::minReconnectIntervalMs);
        // Small delays on X's earlier record reads, so that its move settings read comes while the
        // dialog reads.
        delay(0, 100, {"get_entype_settings", "get_edges_settings", "get_secure_settings", "get_engine_settings",
                       "get_feedback_settings"});
        // Drains older lines so that only this read's lines are counted.
        takeLogMessages(log);
        // X is unplugged while its move settings read is held, so the released read finds X gone.
        HeldCall read(axisNames[0], "get_move_settings", scaledMs(5000));
        QVERIFY(read.loopTurnsWhileHeld(openSettings));
        QCOMPARE(trovsim_unplug(axisNames[0]), 0);
        read.release();
        QVERIFY(settled(dialog));
        // The read ends at the first call that finds X gone, told once; at most that call is red.
        QStringList lines = takeLogMessages(log);
        const QString cut = QStringLiteral("Reading the settings of SN 10001 was cut short: the controller is lost.");
        QCOMPARE(transfer->text(), cut);
        // The cut is told once, and at most one call that failed is logged.
        QCOMPARE(lines.count(cut), 1);
        QVERIFY(lines.filter(QRegularExpression("_settings\\(\\) failed")).size() <= 1);
        // Waits up to 10 s for a line, adding each newly taken line to lines.
        const auto told = [&](const QString& line) {
            return QTest::qWaitFor([&] { return (lines += takeLogMessages(log)).contains(line); }, scaledMs(10000));
        };
        QVERIFY(told(QStringLiteral("SN 10001 is lost; its motion controls are off until it is back.")));
        // Back, its settings read once: within 15 s, polling's reads aside, and never told busy.
        slowEveryCall(axisNames[0], 800, 1500);
        trovsim_journal_clear();
        const int names = calls(0, "get_controller_name");
        QCOMPARE(trovsim_plug(axisNames[0], 0), 0);
        QVERIFY(told(QStringLiteral("SN 10001 is back.")));
        // After X returns, its name is read again and everything settles within 90 s at 0.8 to 1.5
        // s a call.
        QTRY_VERIFY_WITH_TIMEOUT(calls(0, "get_controller_name") > names && rig.settle(0), scaledMs(90000));
        // At most 18 status polls while the settings are read again, and X's controls are on.
        QVERIFY(w.spinBox_moveTo[0]->isEnabled() && journalCalls(axisNames[0], "get_status") <= 18);
        // Slowness is never reported as busy.
        QCOMPARE((lines += takeLogMessages(log)).filter("busy"), QStringList());
        stop->click();
        QTRY_VERIFY_WITH_TIMEOUT(calls(0, "command_stop") > stops[0], scaledMs(5000));
    } else {
        // Its read held: the others are polled on, and a STOP reaches them while the call is under way.
        HeldCall read(axisNames[slow], "get_move_settings", scaledMs(20000));
        QVERIFY(read.loopTurnsWhileHeld(openSettings));
        QVERIFY(dialog.isVisible());
        for (int a : others)
            QTRY_VERIFY_WITH_TIMEOUT(calls(a, "get_status") >= statusReads[a] + 10, scaledMs(10000));
        stop->click();
        for (int a : others)
            QTRY_VERIFY_WITH_TIMEOUT(calls(a, "command_stop") > stops[a], scaledMs(5000));
        // The slow axis' read is still held after the others have stopped, and its own stop has
        // not been sent yet.
        QVERIFY(read.isHeld());
        QCOMPARE(calls(slow, "command_stop"), stops[slow]);
        read.release();
        // Once the read is released, the STOP reaches the slow axis too, and the read is cut
        // short.
        QTRY_VERIFY_WITH_TIMEOUT(calls(slow, "command_stop") > stops[slow], scaledMs(5000));
        QVERIFY(settled(dialog));
        QVERIFY(transfer->text().contains("was cut short"));
    }
    // No device call from the test's thread in any row.
    QCOMPARE(callsOnThisThread(), windowCalls);
}

QTEST_MAIN(tst_multiaxis)
#include "tst_multiaxis.moc"
