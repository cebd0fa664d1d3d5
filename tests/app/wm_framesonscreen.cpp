// The program's windows on a real X screen under a window manager, which frames each window
// only once it is mapped: every frame, title bar included, lies on the screen. Run by
// under-window-manager.sh at 1024x768, 1366x768 and 1920x1080.

#include <QtTest>
#include "support/TestTime.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>

#include <cstdio>

#include "app/StartWindow.h"
#include "common/FileChooser.h"
#include "chartdlg/ChartDlg.h"
#include "common/IniSettings.h"
#include "common/MessagePrompter.h"
#include "common/OpenBoxes.h"
#include "mainwindow/MainWindow.h"
#include "multiaxis/Multiaxis.h"
#include "scriptdlg/ScriptDlg.h"
#include "settingsdlg/SettingsDlg.h"
#include "support/MotionWindowHarness.h"
#include "support/MultiaxisWindowRig.h"

namespace {

// Waits until the window manager has framed the window (unless it has no frame) and the frame
// stays still. A window still unframed after 5 s counts as framed as it stands: openbox at
// times leaves a window of a busy program undecorated, and its place is checked all the same.
bool framedAndStill(const QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    QRect last;
    int still = 0;
    while (waited.elapsed() < scaledMs(5000)) {
        QTest::qWait(20);
        const QRect frame = window.frameGeometry();
        const bool framed = frame != window.geometry() || (window.windowFlags() & Qt::FramelessWindowHint);
        still = framed && window.isVisible() && frame == last ? still + 1 : 0;
        if (still >= 5)
            return true;
        last = frame;
    }
    return window.isVisible() && window.frameGeometry() == window.geometry();
}

// Empty when the window's frame lies wholly on the screen, else where it is.
QString whereOffTheScreen(const QString& name, const QWidget& window)
{
    if (!framedAndStill(window))
        return name + QStringLiteral(" never framed");
    const QRect screen = window.screen()->availableGeometry(), frame = window.frameGeometry();
    if (screen.contains(frame))
        return QString();
    return QStringLiteral("%1 frame %2,%3 %4x%5 on %6x%7").arg(name).arg(frame.x()).arg(frame.y()).arg(frame.width())
        .arg(frame.height()).arg(screen.width()).arg(screen.height());
}

// Where the screen has room beside a main window (1366x768 and wider), the windows it opened
// leave its STOP and Soft stop uncovered: empty when they do, else which covers what.
QString coveringStops(const QWidget& main, const QList<QWidget*>& stops, const QList<QWidget*>& opened)
{
    QStringList covering;
    for (const QWidget* window : opened)
        for (const QWidget* stop : stops)
            if (main.screen()->availableGeometry().width() >= 1366 && window && window->isVisible()
                && window->frameGeometry().intersects(QRect(stop->mapToGlobal(QPoint()), stop->size())))
                covering << window->windowTitle() + QStringLiteral(" covers ") + stop->objectName();
    return covering.join(QStringLiteral(", "));
}

QString coveringStops(const Multiaxis& w, const QList<QWidget*>& opened)
{
    return coveringStops(w, {w.findChild<QWidget*>(QStringLiteral("pushButton_STOP")),
                             w.findChild<QWidget*>(QStringLiteral("pushButton_softStop"))}, opened);
}

// Empty when each settings dialog shows its tallest page whole, or is as tall as the screen has
// room for (less room: what dialogs stepped together keep); else which scroll it.
QString pagesCut(const QList<SettingsDlg*>& dialogs, int room = 0)
{
    QStringList cut;
    for (SettingsDlg* dialog : dialogs) {
        dialog->OnCurItemChanged(dialog->treeItem(SettingsPage::StepperMotor), nullptr);
        QCoreApplication::processEvents();
        if (dialog->findChild<QScrollArea*>()->verticalScrollBar()->isVisible()
            && dialog->frameGeometry().height() + room < dialog->screen()->availableGeometry().height())
            cut << dialog->windowTitle() + QStringLiteral(" scrolls its page");
    }
    return cut.join(QStringLiteral(", "));
}

// Three axes' settings dialogs opened for the first time: each a step over the one before, the
// first over the window. Empty when so, else where they are.
QString misStepped(const QWidget& window, const QList<SettingsDlg*>& dialogs)
{
    const QPoint step = dialogs[1]->frameGeometry().topLeft() - dialogs[0]->frameGeometry().topLeft();
    bool stepped = step.x() == step.y() && step.x() > 0 && step.x() < 64;
    QString places;
    for (int i = 0; i < dialogs.size(); ++i) {
        const QRect before = i ? dialogs[i - 1]->frameGeometry() : window.frameGeometry(), now = dialogs[i]->frameGeometry();
        stepped = stepped && (!i || now.topLeft() - before.topLeft() == step) && before.contains(now.center());
        places += QStringLiteral("%1,%2 ").arg(now.x()).arg(now.y());
    }
    return stepped ? QString() : places;
}

// In a run of its own: the multi-axis window shown as start-up shows it, then X's settings;
// writes where that dialog is unless it is over the window.
int freshRun()
{
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    MultiaxisWindowRig rig(3, "axis1:10001:stepper;axis2:10002:stepper;axis3:10003:stepper");
    Multiaxis& w = *rig.window;
    w.show();
    framedAndStill(w);
    w.OnSettings1BtnClicked();
    framedAndStill(*w.settingsDlgs[0]);
    const QRect dialog = w.settingsDlgs[0]->frameGeometry();
    if (!w.frameGeometry().contains(dialog.center()))
        std::printf("at %d,%d", dialog.x(), dialog.y());
    return 0;
}

void keepScreen(const QString& name)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir::home().filePath(QStringLiteral("%1-%2.png").arg(name, qEnvironmentVariable("TOLMO_SCREEN_SIZE"))));
}

} // namespace

class tst_framesonscreen : public QObject
{
    Q_OBJECT

    MotionWindowHarness harness;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X screen under a window manager: run through under-window-manager.sh");
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
        QVERIFY(harness.setUpHome());
        harness.home->setAutoRemove(!qEnvironmentVariableIsSet("TOLMO_KEEP_SCREENSHOTS"));
    }
    void cleanupTestCase() { harness.tearDownHome(); }

    // The main, settings, script and chart windows, each from its stored place (none: the
    // program's own defaults), on their first show and again after a close; the settings
    // dialog's page whole, clear of STOP where moving it clears it (the main window at the right).
    void singleAxisWindows_data()
    {
        QTest::addColumn<QPoint>("position");  // of every window; none: nothing stored
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("stopsClear");  // by the settings dialog
        QTest::newRow("nothing stored") << QPoint() << 9 << false;
        QTest::newRow("at the top edge, 11 pt") << QPoint(100, 0) << 11 << false;
        QTest::newRow("at the bottom right, 11 pt") << QPoint(1300, 700) << 11 << true;
    }
    void singleAxisWindows()
    {
        QFETCH(QPoint, position);
        QFETCH(int, points);
        QFETCH(bool, stopsClear);
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), points));
        const auto font = qScopeGuard([] { QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9)); });
        QFile::remove(QDir::home().filePath(QStringLiteral(".config/Tolmo.conf/SM10001.cfg")));  // stored at the close
        {
            IniSettings places(QDir::home().filePath(QStringLiteral("share/tolmodefault.cfg")));
            places.clear();
            if (!position.isNull()) {
                places.setValue(QStringLiteral("mainWindow_params/fullScreen"), false);
                for (const char* group : {"mainWindow_params", "settingsWindow_params", "scriptWindow_params", "graphWindow_params"}) {
                    places.setValue(QLatin1String(group) + QStringLiteral("/position"), position);
                    places.setValue(QLatin1String(group) + QStringLiteral("/size"), QSize(600, 700)); // as shipped
                }
            }
        }
        QVERIFY(harness.openWindow());
        const std::unique_ptr<MotionWindowHarness, void (*)(MotionWindowHarness*)> closer(
            &harness, [](MotionWindowHarness* h) { h->closeWindow(); });
        MainWindow* main = harness.window;
        QStringList off;
        off << whereOffTheScreen(QStringLiteral("main"), *main);
        main->form()->settingsBtn->click();
        off << whereOffTheScreen(QStringLiteral("settings"), *main->settingsDialog());
        main->form()->scriptBtn->click();
        off << whereOffTheScreen(QStringLiteral("script"), *main->scriptDialog());
        main->form()->chartBtn->click();
        off << whereOffTheScreen(QStringLiteral("chart"), *main->chartDialog());
        off << coveringStops(*main, {main->form()->stopBtn, main->form()->sstpBtn},
                             {main->scriptDialog(), main->chartDialog(), stopsClear ? main->settingsDialog() : nullptr});
        off << pagesCut({main->settingsDialog()});
        keepScreen(QStringLiteral("single-axis-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        main->settingsDialog()->reject();
        QTest::qWait(50);
        main->form()->settingsBtn->click();
        off << whereOffTheScreen(QStringLiteral("settings again"), *main->settingsDialog());
        off.removeAll(QString());
        QCOMPARE(off.join(QStringLiteral("; ")), QString());
    }

    // The single-axis window's question and "Save log file" box leave its stops uncovered; STOP clicked over the
    // script window's file box goes, the box staying above the window (as X finds it) with the keys: Escape closes it.
    void boxesOverTheSingleAxisWindow()
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty() || QGuiApplication::primaryScreen()->availableGeometry().width() < 1366)
            QSKIP("Needs xdotool, and room beside the window");
        QVERIFY(harness.openWindow());
        const std::unique_ptr<MotionWindowHarness, void (*)(MotionWindowHarness*)> closer(
            &harness, [](MotionWindowHarness* h) { h->closeWindow(); });
        MainWindow* main = harness.window;
        QWidget* stop = main->form()->stopBtn;
        const int from = motion_harness::journalSize();
        QStringList wrong;
        QTimer user; // each box as it waits for its answer
        connect(&user, &QTimer::timeout, [&] {
            QWidget* box = OpenBoxes::top();
            if (!box || !framedAndStill(*box))
                return;
            wrong << coveringStops(*main, {stop, main->form()->sstpBtn}, {box});
            const QPoint at = stop->mapToGlobal(stop->rect().center()), over = (box->geometry() & main->geometry()).center();
            const bool script = box->windowTitle() == QLatin1String("Open script file");
            if (!script || QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"})
                || !QTest::qWaitFor([&] { return motion_harness::commandsSince(from).size() == 1 && QApplication::activeWindow() == box
                                                 && QApplication::topLevelAt(over) == box; }, scaledMs(5000))
                || QProcess::execute("xdotool", {"key", "Escape"}))
                wrong << (script ? "the file box under the window or without the keys" : ""), box->close();
        });
        user.start(50);
        MessagePrompter::current()->prompt(main, QMessageBox::Question, "Tolmo", "Sure?", QMessageBox::Yes, QMessageBox::Yes);
        main->form()->saveLogBtn->click();
        main->form()->scriptBtn->click();
        main->scriptDialog()->OnLoadBtnClicked();
        QCOMPARE(motion_harness::commandsSince(from), QStringList{"stop"});
        QCOMPARE(wrong.join("").isEmpty(), true);
    }

    // Settings X, Z, then Y from one stored place low on the screen, each stepped off the
    // others, lie on the screen; the window itself and the search window too. (Where each lands
    // is the window manager's to choose: openbox at times puts a window at its own place.)
    void multiaxisWindows()
    {
        MultiaxisWindowRig rig(3, "axis1:10001:stepper;axis2:10002:dc;axis3:10003:bldc");
        Multiaxis& w = *rig.window;
        w.refreshTimer->stop();
        QStringList off;
        w.move(200, 300);
        w.show();
        off << whereOffTheScreen(QStringLiteral("multi-axis"), w);
        const QRect screen = w.screen()->availableGeometry();
        for (SettingsDlg* dialog : w.settingsDlgs)
            dialog->move(screen.width() - 900, screen.height() - 700);
        w.OnSettings1BtnClicked();
        off << whereOffTheScreen(QStringLiteral("settings X"), *w.settingsDlgs[0]);
        w.OnSettings3BtnClicked();
        off << whereOffTheScreen(QStringLiteral("settings Z"), *w.settingsDlgs[2]);
        w.OnSettings2BtnClicked();
        off << whereOffTheScreen(QStringLiteral("settings Y"), *w.settingsDlgs[1]);
        off << pagesCut(w.settingsDlgs);
        keepScreen(QStringLiteral("multiaxis-settings"));
        for (SettingsDlg* dialog : w.settingsDlgs)
            dialog->hide();
        w.OnScriptingBtnPressed();
        off << whereOffTheScreen(QStringLiteral("multi-axis script"), *w.scriptDlg);
        off << coveringStops(w, {w.scriptDlg});
        StartWindow search(0);
        search.show();
        off << whereOffTheScreen(QStringLiteral("search"), search);
        keepScreen(QStringLiteral("multiaxis-script-search"));
        off.removeAll(QString());
        QCOMPARE(off.join(QStringLiteral("; ")), QString());
    }

    // The first settings dialog of a fresh run lands over the window that opened it, every
    // run: openbox at times mapped it at the screen's corner.
    void firstDialogOfAFreshRun()
    {
        QStringList wrong;
        qputenv("TOLMO_FRESH_RUN", "1");
        const auto unset = qScopeGuard([] { qunsetenv("TOLMO_FRESH_RUN"); });
        for (int run = 1; run <= 10; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForFinished(scaledMs(30000)) && child.exitCode() == 0, qPrintable(child.readAllStandardError()));
            const QString at = QString::fromLocal8Bit(child.readAllStandardOutput());
            if (!at.isEmpty())
                wrong << QStringLiteral("run %1: %2").arg(run).arg(at);
        }
        QCOMPARE(wrong.join(QStringLiteral("; ")), QString());
    }

    // Windows that nothing placed before, shown for the first time: the three axes' settings
    // opened at once land each a step over the one before, the first over the window, showing
    // their pages whole; the units dialog, the script window
    // and the restore report (twice) over the window that opened them, never in the screen's
    // corner.
    void firstShowsOverTheirWindow()
    {
        QStringList wrong;
        const auto over = [&wrong](const QString& name, const QWidget& window, const QWidget& owner) {
            if (!framedAndStill(window))
                wrong << name + QStringLiteral(" never framed");
            else if (!owner.frameGeometry().contains(window.frameGeometry().center()))
                wrong << QStringLiteral("%1 at %2,%3").arg(name).arg(window.frameGeometry().x()).arg(window.frameGeometry().y());
        };
        {
            MultiaxisWindowRig rig(3, "axis1:10001:stepper;axis2:10002:stepper;axis3:10003:stepper");
            Multiaxis& w = *rig.window;
            w.refreshTimer->stop();
            w.show();
            QVERIFY(framedAndStill(w));
            w.OnSettings1BtnClicked();
            w.OnSettings2BtnClicked();
            w.OnSettings3BtnClicked();
            for (SettingsDlg* dialog : w.settingsDlgs)
                QVERIFY(framedAndStill(*dialog));
            keepScreen(QStringLiteral("multiaxis-three-settings"));
            QCOMPARE(misStepped(w, w.settingsDlgs), QString());
            QCOMPARE(pagesCut(w.settingsDlgs, 2 * (w.settingsDlgs[1]->y() - w.settingsDlgs[0]->y())), QString());
            for (SettingsDlg* dialog : w.settingsDlgs)
                dialog->hide();
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY_WITH_TIMEOUT(OpenBoxes::top(), scaledMs(5000));
                QWidget* units = OpenBoxes::top();
                over(QStringLiteral("units"), *units, w);
                units->close();
            });
            w.OnCalibrationBtnPressed();
            w.OnScriptingBtnPressed();
            over(QStringLiteral("script"), *w.scriptDlg, w);
        }
        QVERIFY(harness.openWindow());
        const std::unique_ptr<MotionWindowHarness, void (*)(MotionWindowHarness*)> closer(
            &harness, [](MotionWindowHarness* h) { h->closeWindow(); });
        SettingsDlg* settings = harness.window->settingsDialog();
        harness.window->form()->settingsBtn->click();
        QVERIFY(framedAndStill(*settings));
        QFile junk(QDir::home().filePath(QStringLiteral("junk.cfg")));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("just some text\n") > 0);
        junk.close();
        struct Junk : FileChooser
        {
            QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
            {
                return QDir::home().filePath(QStringLiteral("junk.cfg"));
            }
        } chooser;
        FileChooser::install(&chooser);
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY_WITH_TIMEOUT(OpenBoxes::top(), scaledMs(5000));
                QWidget* report = OpenBoxes::top();
                over(QStringLiteral("restore report %1").arg(i + 1), *report, *settings);
                report->close();
            });
            settings->OnRestoreFileBtnClicked();
        }
        FileChooser::install(nullptr);
        QCOMPARE(wrong.join(QStringLiteral("; ")), QString());
    }

    // A key held 2 s on the X server, with the server's own auto-repeat, which Qt may hand on as
    // releases and presses of their own: one jog and one soft stop, in each window; the jog
    // still runs while the key is down.
    void aHeldKeyIsOneJog_data()
    {
        QTest::addColumn<bool>("multiaxis");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("jog");
        QTest::newRow("single-axis, Space on the focused Right button") << false << "space" << "right";
        QTest::newRow("multi-axis, the Left arrow") << true << "Left" << "left";
    }
    void aHeldKeyIsOneJog()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QSKIP("xdotool is not installed (scripts/install-deps.sh installs it)");
        QFETCH(bool, multiaxis);
        QFETCH(QString, key);
        QFETCH(QString, jog);
        std::unique_ptr<MultiaxisWindowRig> rig;
        if (multiaxis)
            rig = std::make_unique<MultiaxisWindowRig>(2, "axis1:10001:stepper;axis2:10002:stepper");
        else
            QVERIFY(harness.openWindow());
        const std::unique_ptr<MotionWindowHarness, void (*)(MotionWindowHarness*)> closer(
            &harness, [](MotionWindowHarness* h) { h->closeWindow(); });
        QWidget* window = multiaxis ? static_cast<QWidget*>(rig->window.get()) : harness.window;
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (!multiaxis)
            harness.window->form()->rightBtn->setFocus();
        struct Presses : QObject
        {
            int count = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                count += event->type() == QEvent::KeyPress;
                return false;
            }
        } presses;
        const int from = motion_harness::journalSize();
        qApp->installEventFilter(&presses);
        QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("keydown"), key}), 0);
        // Past the server's first repeat, the key still down.
        QTest::qWait(1500);
        QCOMPARE(motion_harness::commandsSince(from), QStringList{jog});
        keepScreen(QLatin1String(multiaxis ? "multiaxis-key-held" : "single-axis-key-held"));
        QTest::qWait(500);
        QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("keyup"), key}), 0);
        QVERIFY(QTest::qWaitFor([from] { return motion_harness::commandsSince(from).size() >= 2; }, scaledMs(5000)));
        QTest::qWait(300);
        qApp->removeEventFilter(&presses);
        QVERIFY(presses.count > 5); // the server did repeat
        QCOMPARE(motion_harness::commandsSince(from), (QStringList{jog, QStringLiteral("sstp")}));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet("TOLMO_FRESH_RUN"))
        return freshRun();
    tst_framesonscreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "wm_framesonscreen.moc"
