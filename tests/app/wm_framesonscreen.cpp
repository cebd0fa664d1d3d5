// The program's windows on a real X screen under a window manager, which frames each window
// only once it is mapped: every frame, title bar included, lies on the screen. Run by
// under-window-manager.sh at 1024x768 and 1366x768.

#include <QtTest>
#include "support/TestTime.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include <cstdio>

#include "app/StartWindow.h"
#include "common/FileChooser.h"
#include "chartdlg/ChartDlg.h"
#include "common/IniSettings.h"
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
QString coveringStops(const QWidget& main, const QList<QWidget*>& stops, const QList<QPair<QString, QWidget*>>& opened)
{
    if (main.screen()->availableGeometry().width() < 1366)
        return QString();
    QStringList covering;
    for (const auto& window : opened) {
        for (const QWidget* stop : stops) {
            const QRect area(stop->mapToGlobal(QPoint()), stop->size());
            if (window.second->isVisible() && window.second->frameGeometry().intersects(area))
                covering << QStringLiteral("%1 covers %2").arg(window.first, stop->objectName());
        }
    }
    return covering.join(QStringLiteral(", "));
}

// Three axes' settings dialogs opened for the first time: each a step over the one before, the
// first over the window. Empty when so, else where they are.
QString misStepped(const QWidget& window, const QList<SettingsDlg*>& dialogs)
{
    QStringList places;
    for (const SettingsDlg* dialog : dialogs)
        places << QStringLiteral("%1,%2").arg(dialog->frameGeometry().x()).arg(dialog->frameGeometry().y());
    const QPoint step = dialogs[1]->frameGeometry().topLeft() - dialogs[0]->frameGeometry().topLeft();
    bool stepped = window.frameGeometry().contains(dialogs[0]->frameGeometry().center()) && step.x() == step.y()
                   && step.x() > 0 && step.x() < 64;
    for (int i = 1; i < dialogs.size(); ++i) {
        const QRect before = dialogs[i - 1]->frameGeometry(), now = dialogs[i]->frameGeometry();
        stepped = stepped && now.topLeft() - before.topLeft() == step && before.contains(now.center());
    }
    return stepped ? QString() : places.join(QLatin1Char(' '));
}

// In a run of its own: the multi-axis window shown as start-up shows it, then X's settings; writes
// "window x y w h" and "settings x y w h" of their frames.
int freshRun()
{
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    MultiaxisWindowRig rig(3, "axis1:10001:stepper;axis2:10002:stepper;axis3:10003:stepper");
    Multiaxis& w = *rig.window;
    w.show();
    framedAndStill(w);
    w.OnSettings1BtnClicked();
    framedAndStill(*w.settingsDlgs[0]);
    const struct { const char* name; const QWidget* window; } shown[] = {{"window", &w}, {"settings", w.settingsDlgs[0]}};
    for (const auto& one : shown) {
        const QRect frame = one.window->frameGeometry();
        std::printf("%s %d %d %d %d\n", one.name, frame.x(), frame.y(), frame.width(), frame.height());
    }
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
    // program's own defaults), on their first show and again after a close.
    void singleAxisWindows_data()
    {
        QTest::addColumn<QPoint>("position");  // of every window; none: nothing stored
        QTest::newRow("nothing stored") << QPoint();
        QTest::newRow("at the top edge") << QPoint(100, 0);
        QTest::newRow("at the bottom right") << QPoint(1300, 700);
    }
    void singleAxisWindows()
    {
        QFETCH(QPoint, position);
        {
            IniSettings places(QDir::home().filePath(QStringLiteral("share/tolmodefault.cfg")));
            places.clear();
            if (!position.isNull()) {
                places.setValue(QStringLiteral("mainWindow_params/fullScreen"), false);
                for (const char* group : {"mainWindow_params", "settingsWindow_params", "scriptWindow_params", "graphWindow_params"}) {
                    places.setValue(QLatin1String(group) + QStringLiteral("/position"), position);
                    places.setValue(QLatin1String(group) + QStringLiteral("/size"), QSize(700, 920));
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
                             {{QStringLiteral("settings"), main->settingsDialog()},
                              {QStringLiteral("script"), main->scriptDialog()},
                              {QStringLiteral("chart"), main->chartDialog()}});
        keepScreen(QStringLiteral("single-axis-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        main->settingsDialog()->reject();
        QTest::qWait(50);
        main->form()->settingsBtn->click();
        off << whereOffTheScreen(QStringLiteral("settings again"), *main->settingsDialog());
        off.removeAll(QString());
        QCOMPARE(off.join(QStringLiteral("; ")), QString());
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
        const QList<QWidget*> stops{w.findChild<QWidget*>(QStringLiteral("pushButton_STOP")),
                                    w.findChild<QWidget*>(QStringLiteral("pushButton_softStop"))};
        off << coveringStops(w, stops, {{QStringLiteral("settings X"), w.settingsDlgs[0]},
                                        {QStringLiteral("settings Y"), w.settingsDlgs[1]},
                                        {QStringLiteral("settings Z"), w.settingsDlgs[2]}});
        keepScreen(QStringLiteral("multiaxis-settings"));
        for (SettingsDlg* dialog : w.settingsDlgs)
            dialog->hide();
        w.OnScriptingBtnPressed();
        off << whereOffTheScreen(QStringLiteral("multi-axis script"), *w.scriptDlg);
        off << coveringStops(w, stops, {{QStringLiteral("multi-axis script"), w.scriptDlg}});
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
        for (int run = 1; run <= 10; ++run) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TOLMO_FRESH_RUN"), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForFinished(scaledMs(30000)) && child.exitCode() == 0, qPrintable(child.readAllStandardError()));
            QMap<QString, QRect> frames;
            for (const QString& line : QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
                const QStringList part = line.split(QLatin1Char(' '));
                if (part.size() == 5)
                    frames[part[0]] = QRect(part[1].toInt(), part[2].toInt(), part[3].toInt(), part[4].toInt());
            }
            const QRect dialog = frames.value(QStringLiteral("settings"));
            if (!frames.value(QStringLiteral("window")).contains(dialog.center()))
                wrong << QStringLiteral("run %1: at %2,%3").arg(run).arg(dialog.x()).arg(dialog.y());
        }
        QCOMPARE(wrong.join(QStringLiteral("; ")), QString());
    }

    // Windows that nothing placed before, shown for the first time: the three axes' settings
    // opened at once land each a step over the one before, the first over the window, clear
    // of its STOP and Soft stop where the screen has room; the units dialog, the script window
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
            QCOMPARE(coveringStops(w, {w.findChild<QWidget*>(QStringLiteral("pushButton_STOP")),
                                       w.findChild<QWidget*>(QStringLiteral("pushButton_softStop"))},
                                   {{QStringLiteral("settings X"), w.settingsDlgs[0]},
                                    {QStringLiteral("settings Y"), w.settingsDlgs[1]},
                                    {QStringLiteral("settings Z"), w.settingsDlgs[2]}}),
                     QString());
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
        QTest::newRow("single-axis, Space on the focused Right button") << false << "space";
        QTest::newRow("multi-axis, the Left arrow") << true << "Left";
    }
    void aHeldKeyIsOneJog()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QSKIP("xdotool is not installed (scripts/install-deps.sh installs it)");
        QFETCH(bool, multiaxis);
        QFETCH(QString, key);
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
            int count = 0, marked = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                count += event->type() == QEvent::KeyPress;
                marked += event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat();
                return false;
            }
        } presses;
        const int from = motion_harness::journalSize();
        const QString jog = multiaxis ? QStringLiteral("left") : QStringLiteral("right");
        qApp->installEventFilter(&presses);
        QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("keydown"), key}), 0);
        // Past the server's first repeat, the key still down.
        QTest::qWait(1500);
        QCOMPARE(motion_harness::commandsSince(from), QStringList{jog});
        keepScreen(multiaxis ? QStringLiteral("multiaxis-key-held") : QStringLiteral("single-axis-key-held"));
        QTest::qWait(500);
        QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("keyup"), key}), 0);
        QVERIFY(QTest::qWaitFor([from] { return motion_harness::commandsSince(from).size() >= 2; }, scaledMs(5000)));
        QTest::qWait(300);
        qApp->removeEventFilter(&presses);
        // Qt marks a repeat only when the press is already there as it reads the release.
        qInfo("%d repeats, %d of them marked", presses.count - 1, presses.marked);
        QVERIFY(presses.count > 5);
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
