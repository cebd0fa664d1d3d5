// The acceptance run: the real program (the search passes and the program's windows) on three
// simulated controllers, driven by object name the way a user would, with a picture of every
// window and box at each checkpoint. The pictures go to $TOLMO_ACCEPTANCE_PICTURES, else to
// "acceptance" in the test's own home folder.
#include <QtTest>
#include "support/TestTime.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>

#include <functional>

#include "app/ProgramStartup.h"
#include "app/ProgramWindowMaker.h"
#include "app/StartWindow.h"
#include "chartdlg/ChartDlg.h"
#include "common/FileChooser.h"
#include "common/IniSettings.h"
#include "common/MessagePrompter.h"
#include "common/Paths.h"
#include "device/LatestSample.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scriptdlg/ScriptDlg.h"
#include "settings_model/CyclicSettings.h"
#include "settingsdlg/SettingsDlg.h"
#include "settingsdlg/SettingsPageIndex.h"
#include "settings_model/SliderSettings.h"
#include "trov.h"
#include "trovsim.h"

namespace {

// Answers every save dialog with path and shows nothing; initTestCase sets path to exported.csv in
// the temporary home, and checkpoint 09_log reads that file back.
class SavingChooser : public FileChooser
{
public:
    QString path;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return path; }
};

// Records the message boxes and takes a picture of each, as it would have stood.
class PictureTakingPrompter : public MessagePrompter
{
public:
    std::function<void(const QString&)> picture;
    QStringList texts;
    // Each box is shown only long enough to be pictured, and the answer is always Ok, whatever
    // buttons or default were asked for.
    QMessageBox::StandardButton prompt(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                       const QString& text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton) override
    {
        texts << text;
        QMessageBox box(icon, title, text, buttons, parent);
        box.show();
        // The name counts the boxes so far: the second box seen at checkpoint 07_unplug becomes
        // 07_unplug_box2. picture must be set before any prompt, which initTestCase does.
        picture(QStringLiteral("box%1").arg(texts.size()));
        return QMessageBox::Ok;
    }
};

// Reports the shows and hides of the objects it is installed on.
class ShowHideWatch : public QObject
{
public:
    std::function<void(QObject*, QEvent::Type)> seen;
    // Returns false, so every event still reaches the watched object.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (seen && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            seen(object, event->type());
        return false;
    }
};

} // namespace

// Runs the program twice through runProgram. The user's part of each run is queued with choose and
// whenShown before runProgram starts its event loop. The fields carry what the first run's exit
// showed into the checks run makes once that loop has ended.
class TestAcceptance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void run();

private:
    // The user's part of one run of the program; failures are collected, the program is left
    // by its Exit button.
    void firstRun();
    void secondRun();

    // Polls done, processing events in 10 ms slices with 5 ms sleeps, until it holds or
    // scaledMs(ms) has passed. Returns false on timeout; a condition already true returns at once,
    // with no events processed.
    bool waitFor(const std::function<bool()>& done, int ms = 10000);
    // Failures are collected instead of stopping the test, so each run keeps going and still
    // leaves by its Exit; run fails once at the end with all of them.
    void check(bool ok, const QString& what);
    void pictures(const QString& checkpoint);
    void choose(const std::function<void(StartWindow*)>& action);
    // Runs the user's part once the main window is shown, that is inside the event loop.
    void whenShown(const std::function<void()>& part);
    MainWindow* waitForMainWindow();
    QStringList logLines() const;
    // The controller commands in the journal without "command_", from the last call of `from` on
    // (everything when `from` is empty; "missing <from>" when it is not there).
    static QStringList journalCommands(const QByteArray& from = QByteArray());
    static int borderPage(SettingsDlg* dialog, const char* getter);
    static void apply(SettingsDlg* dialog);

    // The program's home for the whole test, so configuration, log files and simulator data stay
    // out of the real one.
    QTemporaryDir home;
    QDir pictureDir;
    QStringList failures;
    QString checkpoint;
    PictureTakingPrompter prompter;
    SavingChooser chooser;
    ShowHideWatch showHide;
    // The main window's place and size just before the first exit, compared after the restart.
    QRect firstGeometry;
    // Started as the exit begins; closedAtMs stays -1 until the main window's hide is seen.
    QElapsedTimer exitClock;
    bool stoppingSeen = false;
    bool exitRetried = false;
    qint64 closedAtMs = -1;
    // The commands since the last soft stop at the moment the window hid, checked in run after the
    // program ends.
    QStringList sentBeforeClose;
};

void TestAcceptance::initTestCase()
{
    QVERIFY(home.isValid());
    const QByteArray chosen = qgetenv("TOLMO_ACCEPTANCE_PICTURES");
    // The default picture folder is worked out before HOME is changed below, so it lies in the
    // real home and not in the temporary one.
    pictureDir.setPath(chosen.isEmpty() ? QDir::home().filePath(QStringLiteral("acceptance")) : QString::fromLocal8Bit(chosen));
    // Pictures from an earlier run are removed, so the folder holds only this run's.
    pictureDir.removeRecursively();
    QVERIFY(pictureDir.mkpath(QStringLiteral(".")));
    // The program run by runProgram reads these variables, so all of them are set before the first
    // run.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TOLMO_SHARE_DIR", QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
    qputenv("TROVSIM_NOISE", "0");
    qputenv("TROVSIM_TIME_SCALE", "10");
    qputenv("TROVSIM_DATA_DIR", QFile::encodeName(home.filePath(QStringLiteral("trovsim"))));
    // The simulator must reset cleanly before anything else; any non-zero result stops the test
    // here.
    QCOMPARE(trovsim_reset(nullptr, nullptr), 0);
    trovsim_clock_manual(0);
    trovsim_set_time_scale(10);
    // settings.ini with nothing but the log's group: everything at level 3, saved each day into
    // the configuration folder.
    QVERIFY(createConfigDir());
    // Written before the program's first start, so that start already logs at level 3 and saves
    // the daily file checked at the end of run.
    IniSettings ini(settingsIniPath());
    ini.beginGroup(QStringLiteral("Log_setup"));
    for (const char* key : {"Tolmo_loglevel", "script_loglevel", "library_loglevel"})
        ini.setValue(QLatin1String(key), 3);
    ini.setValue(QStringLiteral("Autosave_enabled"), true);
    ini.setValue(QStringLiteral("Autosave_path"), configDirPath());
    ini.endGroup();
    ini.sync();
    // A box is pictured under the checkpoint that is current when it appears.
    prompter.picture = [this](const QString& name) { pictures(checkpoint + QLatin1Char('_') + name); };
    MessagePrompter::install(&prompter);
    chooser.path = home.filePath(QStringLiteral("exported.csv"));
    FileChooser::install(&chooser);
}

bool TestAcceptance::waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > scaledMs(ms))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void TestAcceptance::check(bool ok, const QString& what)
{
    if (!ok)
        failures << checkpoint + QStringLiteral(": ") + what;
}

void TestAcceptance::pictures(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only visible windows with a width are pictured, each as name_ClassName.png, for example
        // 01_select_MainWindow.png.
        if (w->isVisible() && w->width() > 0)
            w->grab().save(pictureDir.filePath(name + QLatin1Char('_') + w->metaObject()->className() + ".png"));
    }
}

void TestAcceptance::choose(const std::function<void(StartWindow*)>& action)
{
    // The start window does not exist until runProgram builds it, so it is looked for every 20 ms
    // from inside the program's loop.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* search = qobject_cast<StartWindow*>(w);
            auto* list = search ? search->findChild<QListWidget*>(QStringLiteral("deviceList")) : nullptr;
            // The action waits until the visible list holds three devices, one for each simulated
            // controller.
            if (list && search->isVisible() && list->isVisibleTo(search) && list->count() == 3) {
                // The timer is stopped before the action runs, so it cannot fire again while the
                // action clicks through and the program goes on.
                timer->deleteLater();
                timer->stop();
                action(search);
                return;
            }
        }
    });
    timer->start(20);
}

void TestAcceptance::whenShown(const std::function<void()>& part)
{
    auto* timer = new QTimer;
    // The part runs from a timer inside the program's event loop, so its waitFor calls drive the
    // program's own events.
    QObject::connect(timer, &QTimer::timeout, [timer, part] {
        if (mainWindow && mainWindow->isVisible()) {
            timer->stop();
            timer->deleteLater();
            part();
        }
    });
    timer->start(20);
}

MainWindow* TestAcceptance::waitForMainWindow()
{
    // Returns mainWindow even when the wait timed out; the callers treat only a null pointer as no
    // window.
    waitFor([] { return mainWindow && mainWindow->isVisible() && deviceConnected; });
    return mainWindow;
}

QStringList TestAcceptance::logLines() const
{
    QStringList lines;
    QTableWidget* table = mainWindow->form()->logEdit;
    for (int row = 0; row < table->rowCount(); ++row)
        lines << (table->item(row, 3) ? table->item(row, 3)->text() : QString());
    return lines;
}

// For example, a journal of set_x, command_move, command_stop, command_power_off read from
// "command_stop" gives {"stop", "power_off"}. Each later command_stop clears the list again, so
// only the last one counts. Entries that cannot be read are skipped.
QStringList TestAcceptance::journalCommands(const QByteArray& from)
{
    QStringList commands;
    bool found = from.isEmpty();
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call;
        if (trovsim_journal_entry(i, &call) != 0)
            continue;
        const QByteArray function(call.function);
        if (!from.isEmpty() && function == from) {
            commands.clear();
            found = true;
        }
        if (function.startsWith("command_"))
            commands << QString::fromLatin1(function.mid(8));
    }
    return found ? commands : QStringList{QStringLiteral("missing ") + QString::fromLatin1(from)};
}

int TestAcceptance::borderPage(SettingsDlg* dialog, const char* getter)
{
    // INT_MIN stays when the call fails, so a missing getter fails the border check instead of
    // matching a border.
    int value = INT_MIN;
    QMetaObject::invokeMethod(dialog->page(SettingsPage::Borders), getter, Qt::DirectConnection, Q_RETURN_ARG(int, value));
    return value;
}

void TestAcceptance::apply(SettingsDlg* dialog)
{
    // Apply is clicked on the dialog's own button box, the way a user applies.
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Apply)->click();
}

void TestAcceptance::firstRun()
{
    checkpoint = QStringLiteral("01_select");
    MainWindow* window = waitForMainWindow();
    // Without a window the failure is recorded and the program ends with 1, which fails the
    // QCOMPARE in run.
    if (!window) {
        check(false, QStringLiteral("no main window"));
        QApplication::exit(1);
        return;
    }
    Ui::MainWindowClass* form = window->form();
    check(waitFor([&] { return window->windowTitle() == QLatin1String("Tolmo - [LS-100]"); }),
          QStringLiteral("title ") + window->windowTitle());
    check(waitFor([&] { return logLines().contains(QStringLiteral("Device found [sim:axis1].")); }),
          QStringLiteral("Device found line"));
    // The position reads as whole steps followed by microsteps out of 256: 0 000/256 is step 0
    // exactly.
    check(form->positionValue->text() == QLatin1String("0 000/256"), QStringLiteral("position ") + form->positionValue->text());
    check(form->pwrVoltageValue->text().startsWith(QLatin1String("12")), QStringLiteral("voltage ") + form->pwrVoltageValue->text());
    check(form->temperatureValue->text().contains(QLatin1String("25.0")), QStringLiteral("temperature ") + form->temperatureValue->text());
    pictures(checkpoint);

    // The axis counts as idle when the running bit of the last move command is clear.
    const auto idle = [] { return !(lastStatus.MvCmdSts & MVCMD_RUNNING); };
    checkpoint = QStringLiteral("02_move");
    window->moveToSpinBox()->setValue(1000, 0);
    // At real speed the move outlasts several status refreshes, so its running state is seen
    // however loaded the machine is.
    trovsim_set_time_scale(1);
    form->moveBtn->click();
    check(waitFor([&] { return form->deviceValue->text() == QLatin1String("Move to position") && form->deviceValue->font().bold(); }),
          QStringLiteral("bold Move to position, not ") + form->deviceValue->text());
    pictures(checkpoint);
    // Back to ten times speed once the running state has been pictured, so the move then ends
    // quickly.
    trovsim_set_time_scale(10);
    check(waitFor([&] { return idle() && form->positionValue->text() == QLatin1String("1000 000/256"); }),
          QStringLiteral("ends on 1000, not ") + form->positionValue->text());

    checkpoint = QStringLiteral("03_shift_stop");
    window->shiftOnSpinBox()->setValue(-500, 0);
    form->shiftBtn->click();
    check(waitFor([&] { return idle() && form->positionValue->text() == QLatin1String("500 000/256"); }),
          QStringLiteral("ends on 500, not ") + form->positionValue->text());
    form->leftBtn->click();
    // The Stop is pressed only once the axis moves, so it stops a running move; this wait's result
    // is not checked.
    waitFor([] { return lastStatus.CurSpeed != 0; });
    form->stopBtn->click();
    check(waitFor([&] { return idle() && form->deviceValue->text() == QLatin1String("Stop"); }), QStringLiteral("Stop"));
    form->rightBtn->click();
    waitFor([] { return lastStatus.CurSpeed != 0; });
    form->sstpBtn->click();
    check(waitFor([&] { return idle() && form->deviceValue->text() == QLatin1String("Soft stop"); }),
          QStringLiteral("Soft stop, not ") + form->deviceValue->text());
    check(form->pwrValue->text() != QLatin1String("Off"), QStringLiteral("power stays on"));
    pictures(checkpoint);

    checkpoint = QStringLiteral("04_home");
    form->homeBtn->click();
    check(waitFor([&] { return window->homingWaitBox()->isVisible(); }), QStringLiteral("homing box opens"));
    pictures(checkpoint);
    check(waitFor([&] { return !window->homingWaitBox()->isVisible() && idle(); }, 30000), QStringLiteral("homing box closes"));

    checkpoint = QStringLiteral("05_zero");
    // The journal is cleared, so only the writes caused by the zero are listed below.
    trovsim_journal_clear();
    form->zeroBtn->click();
    check(waitFor([&] { return form->positionValue->text() == QLatin1String("0 000/256"); }),
          QStringLiteral("zero, not ") + form->positionValue->text());
    QStringList writes;
    for (int i = 0; i < trovsim_journal_size(); ++i) {
        trovsim_call_t call;
        if (trovsim_journal_entry(i, &call) == 0
            && (QByteArray(call.function).startsWith("set_") || QByteArray(call.function).startsWith("command_")))
            writes << QString::fromLatin1(call.function);
    }
    // The slider follows the controller's borders ("LoadFromDevice_enable"): they move with the zero.
    check(writes == QStringList({"set_edges_settings", "command_zero"}), QStringLiteral("zero writes ") + writes.join(','));
    SettingsDlg* dialog = window->settingsDialog();
    form->settingsBtn->click();
    check(waitFor([&] { return dialog->isVisible(); }), QStringLiteral("settings shown"));
    // Homing leaves the axis left of the left border -9500: the borders become 0 and 19000.
    const int left = borderPage(dialog, "leftBorderSteps"), right = borderPage(dialog, "rightBorderSteps");
    check(left == 0 && right == 19000, QStringLiteral("borders %1..%2").arg(left).arg(right));
    pictures(checkpoint);
    dialog->hide();

    checkpoint = QStringLiteral("06_cyclic");
    // Border to border (the defaults' type), three cycles: six border changes.
    uint32_t edge = lastStatus.GPIOFlags & (STATE_LEFT_EDGE | STATE_RIGHT_EDGE);
    int edgeChanges = 0;
    form->cyclicBtn->click();
    check(window->cyclicIndicator()->toolTip() == QLatin1String("Cyclic mode on"), QStringLiteral("indicator on"));
    check(waitFor([&] {
              const uint32_t now = lastStatus.GPIOFlags & (STATE_LEFT_EDGE | STATE_RIGHT_EDGE);
              if (now && now != edge) {
                  edge = now;
                  ++edgeChanges;
              }
              return edgeChanges == 6;
          }, 40000),
          QStringLiteral("three cycles, border changes %1").arg(edgeChanges));
    pictures(checkpoint);
    form->homeBtn->click();
    // The indicator is read right after the click, with no wait: Home must switch cyclic mode off
    // at once.
    check(window->cyclicIndicator()->toolTip() == QLatin1String("Cyclic off"), QStringLiteral("Home switches cyclic off"));
    check(waitFor([&] { return !window->homingWaitBox()->isVisible() && idle(); }, 30000), QStringLiteral("homed"));
    // Point to point 0 <-> 2000, chosen on the cyclic page.
    QWidget* cyclicPage = dialog->page(SettingsPage::Cyclic);
    cyclicPage->findChild<QRadioButton*>(QStringLiteral("ptpFineBtn"))->click();
    cyclicPage->findChild<QSpinBox*>(QStringLiteral("leftPointValue"))->setValue(0);
    cyclicPage->findChild<QSpinBox*>(QStringLiteral("rightPointValue"))->setValue(2000);
    apply(dialog);
    // The check reads type 1 as point to point.
    check(dialog->cyclicSettings->type == 1, QStringLiteral("point to point applied"));
    form->cyclicBtn->click();
    // A turning point shown with no microsteps is a stop exactly on it.
    QStringList stops;
    for (const char* point : {"2000 000/256", "0 000/256", "2000 000/256"}) {
        // Each turning point waits up to 15 s; a missed one is left out of stops, and the next is
        // still waited for.
        if (waitFor([&] { return form->positionValue->text() == QLatin1String(point) && lastStatus.CurSpeed == 0; }, 15000))
            stops << QLatin1String(point);
    }
    check(stops.size() == 3, QStringLiteral("stops on the points: ") + stops.join(';'));
    pictures(checkpoint + QStringLiteral("_ptp"));
    waitFor([] { return lastStatus.CurSpeed != 0; });
    form->stopBtn->click();
    check(waitFor(idle), QStringLiteral("Stop ends point to point"));
    // A condition that is never true makes a plain 300 ms wait that keeps events running, so late
    // commands can reach the journal.
    waitFor([] { return false; }, 300);
    check(window->cyclicIndicator()->toolTip() == QLatin1String("Cyclic off"), QStringLiteral("Stop switches cyclic off"));
    // Nothing but the stop follows the last command_stop: no later move was sent.
    check(journalCommands("command_stop") == QStringList{"stop"},
          QStringLiteral("after Stop: ") + journalCommands("command_stop").join(','));

    checkpoint = QStringLiteral("07_unplug");
    // The controller is unplugged while the axis moves right.
    form->rightBtn->click();
    trovsim_unplug("sim:axis1");
    check(waitFor([&] { return window->windowTitle().endsWith(QLatin1String(" (disconnected)")); }), QStringLiteral("disconnected title"));
    check(waitFor([&] { return !form->moveBtn->isEnabled(); }), QStringLiteral("greyed buttons"));
    pictures(checkpoint);
    trovsim_plug("sim:axis1", 0);
    check(waitFor([&] { return form->moveBtn->isEnabled(); }, 20000), QStringLiteral("back"));
    // The loss must be logged once only, even with the reconnect.
    check(logLines().count(QStringLiteral("Device lost.")) == 1, QStringLiteral("Device lost once"));
    check(waitFor([&] { return logLines().count(QStringLiteral("Device found [sim:axis1].")) == 2; }),
          QStringLiteral("Device found again: %1").arg(logLines().count(QStringLiteral("Device found [sim:axis1]."))));
    form->stopBtn->click();
    waitFor(idle);

    checkpoint = QStringLiteral("08_alarm");
    // The alarm is raised through the simulated temperature input; the second set_input call below
    // takes it back.
    trovsim_set_input("sim:axis1", TROVSIM_TEMPERATURE, 900);
    check(waitFor([&] { return logLines().count(QStringLiteral("ALARM signal from device.")) == 1; }), QStringLiteral("alarm line"));
    pictures(checkpoint);
    trovsim_set_input("sim:axis1", TROVSIM_TEMPERATURE, INT64_MIN);
    form->stopBtn->click();
    check(waitFor([] { return !(lastStatus.Flags & STATE_ALARM); }), QStringLiteral("Stop clears the alarm"));
    check(logLines().count(QStringLiteral("ALARM signal from device.")) == 1, QStringLiteral("alarm once"));

    checkpoint = QStringLiteral("09_log");
    form->saveLogBtn->click();
    QFile exported(chooser.path);
    check(exported.open(QIODevice::ReadOnly), QStringLiteral("log export"));
    const QByteArray csv = exported.readAll();
    // The first line splits into four quoted fields, and the lines end with CR LF.
    check(csv.contains("\r\n") && csv.split('\n').first().count("\",\"") == 3, QStringLiteral("CSV lines"));
    form->clearLogBtn->click();
    check(form->logEdit->rowCount() == 0, QStringLiteral("cleared table"));
    pictures(checkpoint);

    checkpoint = QStringLiteral("10_windows");
    form->settingsBtn->click();
    form->chartBtn->click();
    form->scriptBtn->click();
    // Each of the three windows must show, carry the device's name in its title, and be a tool
    // window.
    for (QWidget* w : {static_cast<QWidget*>(window->settingsDialog()), static_cast<QWidget*>(window->chartDialog()),
                       static_cast<QWidget*>(window->scriptDialog())}) {
        check(waitFor([w] { return w->isVisible(); }), QStringLiteral("shown ") + w->objectName());
        check(w->windowTitle().contains(QLatin1String("[LS-100]")), QStringLiteral("title ") + w->windowTitle());
        check(w->windowFlags().testFlag(Qt::Tool), QStringLiteral("tool window ") + w->objectName());
    }
    pictures(checkpoint);
    window->chartDialog()->hide();

    // One line, marked while its move is held in the controller.
    ScriptDlg* script = window->scriptDialog();
    auto* startScript = script->findChild<QPushButton*>(QStringLiteral("startBtn"));
    script->editor()->setPlainText(QStringLiteral("move(300)"));
    // The simulator holds command_move, so the marked line can be seen while the move is still in
    // the controller.
    trovsim_hold_call("sim:axis1", "command_move");
    startScript->click();
    check(trovsim_wait_held("sim:axis1", "command_move", scaledMs(5000)) == 0, QStringLiteral("script move sent"));
    check(waitFor([&] {
              const QList<QTextEdit::ExtraSelection> marks = script->editor()->extraSelections();
              return marks.size() == 1 && marks.first().cursor.blockNumber() == 0;
          }),
          QStringLiteral("line marked: %1 marks, line %2")
              .arg(script->editor()->extraSelections().size())
              .arg(script->editor()->extraSelections().value(0).cursor.blockNumber()));
    pictures(checkpoint + QStringLiteral("_script"));
    // Once released, the script ends with the axis at 300.
    trovsim_release_call("sim:axis1", "command_move");
    check(waitFor([&] { return startScript->isEnabled() && idle() && form->positionValue->text() == QLatin1String("300 000/256"); }),
          QStringLiteral("script ends on 300, not ") + form->positionValue->text());
    // A looping script ends with the main Stop, and nothing of it moves the axis afterwards.
    script->editor()->setPlainText(QStringLiteral("while (true) {\n  move(2000);\n  msleep(200);\n  move(0);\n  msleep(200);\n}"));
    startScript->click();
    check(waitFor([] { return lastStatus.CurSpeed != 0; }), QStringLiteral("looping script moves"));
    form->stopBtn->click();
    check(waitFor([&] { return startScript->isEnabled(); }), QStringLiteral("Stop ends the script"));
    // Half a second for any command a late script line might still send, before checking that the
    // stop came last.
    waitFor([] { return false; }, 500);
    check(journalCommands("command_stop") == QStringList{"stop"},
          QStringLiteral("after Stop: ") + journalCommands("command_stop").join(','));
    script->hide();

    // Applied cyclic and slider settings, then edits left unapplied in the open dialog at exit.
    cyclicPage->findChild<QSpinBox*>(QStringLiteral("rightPointValue"))->setValue(3000);
    QWidget* sliderPage = dialog->page(SettingsPage::ProgramConfiguration);
    sliderPage->findChild<QSpinBox*>(QStringLiteral("leftPointValue"))->setValue(-7000);
    sliderPage->findChild<QSpinBox*>(QStringLiteral("rightPointValue"))->setValue(7000);
    apply(dialog);
    check(dialog->cyclicSettings->rightPoint == 3000, QStringLiteral("applied right point"));
    check(dialog->sliderSettings->leftPoint == -7000, QStringLiteral("applied slider bound"));
    // These two edits stay unapplied; secondRun expects the applied 0..3000 and -7000..7000, not
    // 777 or 4444.
    cyclicPage->findChild<QSpinBox*>(QStringLiteral("leftPointValue"))->setValue(777);
    sliderPage->findChild<QSpinBox*>(QStringLiteral("rightPointValue"))->setValue(4444);

    checkpoint = QStringLiteral("11_exit");
    // Taken before the exit, for comparison with the window the restart shows.
    firstGeometry = QRect(window->pos(), window->size());
    // From the middle of the borders 0..19000: a soft stop that ran into a border would end with
    // an error, and that keeps the window open.
    window->moveToSpinBox()->setValue(9500, 0);
    form->moveBtn->click();
    check(waitFor([&] { return idle() && form->positionValue->text() == QLatin1String("9500 000/256"); }),
          QStringLiteral("ends on 9500, not ") + form->positionValue->text());
    // The exit begins while the axis runs left, so it has to soft stop and power off first.
    form->leftBtn->click();
    waitFor([] { return lastStatus.CurSpeed != 0; });
    exitClock.start();
    // The wait box stands while the soft stop runs. Seen by their events: on a loaded machine a
    // polling timer can miss both the box and the window's close.
    showHide.seen = [this, window](QObject* object, QEvent::Type type) {
        if (object == window && type == QEvent::Hide && closedAtMs < 0) {
            closedAtMs = exitClock.elapsed();
            sentBeforeClose = journalCommands("command_sstp");
        }
        if (object != window && type == QEvent::Show && !stoppingSeen) {
            stoppingSeen = true;
            QTimer::singleShot(0, this, [this] {
                if (mainWindow && mainWindow->stoppingWaitBox()->isVisible())
                    pictures(checkpoint);
            });
        }
    };
    window->installEventFilter(&showHide);
    window->stoppingWaitBox()->installEventFilter(&showHide);
    // Every 5 ms while the program lives; it deletes itself once mainWindow is gone.
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this, watch] {
        if (!mainWindow) {
            watch->deleteLater();
        } else if (stoppingSeen && !exitRetried && mainWindow->isVisible()
                   && !mainWindow->stoppingWaitBox()->isVisible()) {
            // The exit gave up: say why, and leave by a second Exit rather than hang.
            exitRetried = true;
            const QStringList lines = logLines();
            check(false, QStringLiteral("exit aborted: ") + lines.value(lines.size() - 1));
            // The second Exit comes half a second later, and only once.
            QTimer::singleShot(500, mainWindow, [] { mainWindow->form()->exitBtn->click(); });
        }
    });
    watch->start(5);
    // Cleared just before Exit, so run's checks see only the commands of the exit.
    trovsim_journal_clear();
    form->exitBtn->click();
}

void TestAcceptance::secondRun()
{
    checkpoint = QStringLiteral("12_restart");
    MainWindow* window = waitForMainWindow();
    if (!window) {
        check(false, QStringLiteral("no main window"));
        QApplication::exit(1);
        return;
    }
    // The same place and height; the width may differ by what the form's texts need.
    check(waitFor([&] { return window->pos() == firstGeometry.topLeft() && window->height() == firstGeometry.height()
                               && qAbs(window->width() - firstGeometry.width()) <= firstGeometry.width() / 20; }, 2000),
          QStringLiteral("same geometry: %1,%2 %3x%4 after %5,%6 %7x%8")
                                                 .arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height())
                                                 .arg(firstGeometry.x()).arg(firstGeometry.y())
                                                 .arg(firstGeometry.width()).arg(firstGeometry.height()));
    const CyclicSettings* cyclic = window->settingsDialog()->cyclicSettings;
    // The left point 0 and type 1 come from the point-to-point Apply, and the right point 3000
    // from the later one; the unapplied 777 is not kept.
    check(cyclic->rightPoint == 3000 && cyclic->leftPoint == 0 && cyclic->type == 1,
          QStringLiteral("applied cyclic points, not %1..%2").arg(cyclic->leftPoint).arg(cyclic->rightPoint));
    const SliderSettings* slider = window->settingsDialog()->sliderSettings;
    check(slider->leftPoint == -7000 && slider->rightPoint == 7000 && slider->loadFromDevice,
          QStringLiteral("applied slider bounds, not %1..%2").arg(slider->leftPoint).arg(slider->rightPoint));
    pictures(checkpoint);
    window->form()->exitBtn->click();
}

void TestAcceptance::run()
{
    ProgramWindowMaker maker;
    // The first run picks the first of the three devices in the search list.
    choose([](StartWindow* search) {
        search->findChild<QListWidget*>(QStringLiteral("deviceList"))->item(0)->setSelected(true);
        search->findChild<QPushButton*>(QStringLiteral("selectBtn"))->click();
    });
    whenShown([this] { firstRun(); });
    // runProgram returns only once the program has ended, after the first run's Exit.
    QCOMPARE(runProgram(maker), 0);
    checkpoint = QStringLiteral("11_exit");
    // The exit sends the soft stop, then the power off, and nothing after them.
    check(journalCommands("command_sstp") == QStringList({"sstp", "power_off"}),
          QStringLiteral("after the soft stop: ") + journalCommands("command_sstp").join(','));
    {
        // The window closes on the power-off answer: the controller itself shows the power off.
        device_t axis = open_device("sim:axis1");
        status_t status{};
        check(axis >= 0 && get_status(axis, &status) == result_ok && status.PWRSts == PWR_STATE_OFF,
              QStringLiteral("power Off: state %1").arg(status.PWRSts));
        // The two start different, so the check also fails if a position read does not fill them.
        double before = 0, after = 1;
        trovsim_physical_position("sim:axis1", &before);
        waitFor([] { return false; }, 200);
        trovsim_physical_position("sim:axis1", &after);
        check(before == after, QStringLiteral("stands after the exit"));
        close_device(&axis);
    }
    // The window closes once the power-off has gone, and no sooner. How long it took is told,
    // not bounded: under the sanitizers on a loaded machine the teardown alone can take seconds.
    qInfo("exit while moving: window closed after %lld ms, program ended after %lld ms", closedAtMs,
          exitClock.elapsed());
    // The window must not hide before the power off was sent.
    check(closedAtMs >= 0 && sentBeforeClose == QStringList({"sstp", "power_off"}),
          QStringLiteral("closed after the power-off, not after ") + sentBeforeClose.join(','));
    check(stoppingSeen, QStringLiteral("Stopping, please wait..."));
    // The first run leaves a configuration file and the last group, which the second run's Open
    // last needs.
    check(QFileInfo::exists(configDirPath() + QStringLiteral("/SM10001.cfg")), QStringLiteral("SM10001.cfg"));
    {
        IniSettings ini(settingsIniPath());
        check(ini.value(QStringLiteral("Multiaxis/last_group")).toString() == QLatin1String("SN_10001"),
              QStringLiteral("last_group"));
    }

    bool openLast = false;
    choose([&openLast](StartWindow* search) {
        auto* button = search->findChild<QPushButton*>(QStringLiteral("openLastConfigBtn"));
        // Whether the button was enabled is recorded before the click, and checked after the
        // second run.
        openLast = button->isEnabled();
        button->click();
    });
    whenShown([this] { secondRun(); });
    QCOMPARE(runProgram(maker), 0);
    check(openLast, QStringLiteral("Open last offered"));

    // The day's log file holds the run from its first line.
    const QStringList logs = QDir(configDirPath()).entryList({QStringLiteral("tolmo_log_*.csv")}, QDir::Files);
    QString text;
    for (const QString& name : logs) {
        QFile file(QDir(configDirPath()).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    checkpoint = QStringLiteral("log file");
    check(text.contains(QLatin1String("Starting")), QStringLiteral("Starting in the daily file"));
    check(text.contains(QLatin1String("Device found [sim:axis1].")), QStringLiteral("Device found in the daily file"));
    // All collected failures are reported in one QFAIL.
    if (!failures.isEmpty())
        QFAIL(qPrintable(failures.join(QLatin1Char('\n'))));
    qInfo("pictures in %s", qPrintable(pictureDir.path()));
}

QTEST_MAIN(TestAcceptance)
#include "tst_acceptance.moc"
