/*
 * Tests the log settings page widget against its own LogSettings record and against settings
 * files. Each test builds a Page, which ties one widget to one record and finds the three level
 * combo boxes, the autosave box and the folder field by object name. The tests move data record to
 * UI with FromClassToUi, UI to record with FromUiToClass, and to and from files with SaveToFile
 * and RestoreFromFile, which returns a report text. init gives every test a fresh temporary
 * directory, so no file carries over from one test to the next.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include "common/IniSettings.h"
#include "common/Paths.h"
#include "log/LogSettings.h"
#include "settingsdlg/PageLogSettingsWgt.h"
#include "support/Screenshot.h"

#include <memory>

namespace {

struct Page
{
    LogSettings record;
    // The widget gets the record's address here. Members are built in declaration order, so record
    // must stay declared above page, or the widget would get the address of an unbuilt record.
    PageLogSettingsWgt page{nullptr, &record};

    // Every call searches the widget's children by object name again. findChild returns null when
    // no child has that name.
    QComboBox* program() { return page.findChild<QComboBox*>(QStringLiteral("comboBoxXLL")); }
    QComboBox* library() { return page.findChild<QComboBox*>(QStringLiteral("comboBoxLLL")); }
    QComboBox* script() { return page.findChild<QComboBox*>(QStringLiteral("comboBoxSLL")); }
    QCheckBox* autosave() { return page.findChild<QCheckBox*>(QStringLiteral("AutosaveChk")); }
    QLineEdit* folder() { return page.findChild<QLineEdit*>(QStringLiteral("AutosavePath")); }
};

// The widget that Tab moves to from this one.
QWidget* nextTabStop(QWidget* widget)
{
    // Follows the focus chain and skips widgets without Qt::TabFocus. If the chain comes back to
    // the start, the widget itself is returned.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) {
        next = next->nextInFocusChain();
    }
    return next;
}

// The exact report RestoreFromFile gives when none of the five Log_setup keys exist: one line per
// key, in this order, each ending in a newline.
const QString allMissing = QStringLiteral("\"Tolmo_loglevel\" key is not found\n"
                                          "\"script_loglevel\" key is not found\n"
                                          "\"library_loglevel\" key is not found\n"
                                          "\"Autosave_enabled\" key is not found\n"
                                          "\"Autosave_path\" key is not found\n");

} // namespace

class TestPageLogSettingsWgt : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void form();
    void startsFromTheDefaultRecord();
    void recordTransfers();
    void fileRoundTrip();
    void wrongValuesAreReportedAndKept_data();
    void wrongValuesAreReportedAndKept();
    void noLevelIsNeverStored();
    void folderShownIsWhereTheFilesGo_data();
    void folderShownIsWhereTheFilesGo();

private:
    // Held by pointer so that init can replace it for each test. Replacing it destroys the old
    // QTemporaryDir, which by default deletes its directory.
    std::unique_ptr<QTemporaryDir> folder;
    QString path(const QString& name) const { return folder->filePath(name); }
};

void TestPageLogSettingsWgt::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestPageLogSettingsWgt::form()
{
    Page p;
    QCOMPARE(p.page.windowTitle(), QStringLiteral("PageLogSettingsWgt"));
    QCOMPARE(p.page.findChild<QGroupBox*>(QStringLiteral("loglevelBox"))->title(),
             QStringLiteral("Display messages by loglevel"));
    // Item i stands for level i. The other tests compare currentIndex directly with the record's
    // level numbers, so the order of these texts matters.
    const QStringList entries = {"None", "Error", "Warning, error", "Info, warning, error"};
    for (QComboBox* box : {p.program(), p.library(), p.script()}) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        QCOMPARE(texts, entries);
    }
    QCOMPARE(p.autosave()->text(), QStringLiteral("Enable log autosave"));
    // The folder field is enabled only while autosave is ticked.
    QVERIFY(!p.folder()->isEnabled());
    p.autosave()->setChecked(true);
    QVERIFY(p.folder()->isEnabled());
    // Focus order.
    QCOMPARE(nextTabStop(p.program()), p.library());
    QCOMPARE(nextTabStop(p.library()), p.script());
    QCOMPARE(nextTabStop(p.script()), p.autosave());
    QCOMPARE(nextTabStop(p.autosave()), p.folder());
    // A fixed size before showing gives the screenshot stable dimensions. Waiting for exposure
    // keeps the grab from being taken before the window is mapped.
    p.page.resize(400, 240);
    p.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    QVERIFY(keepScreenshot(p.page, QStringLiteral("pagelogsettings.png")));
}

void TestPageLogSettingsWgt::startsFromTheDefaultRecord()
{
    // Start-up: settings.ini exists but has no "Log_setup"; the record must keep 3, 3, 3.
    Page p;
    for (QComboBox* box : {p.program(), p.library(), p.script()}) {
        QCOMPARE(box->currentIndex(), 3);
    }
    // The file exists but holds only another group's key, so every Log_setup key is absent.
    IniSettings settingsIni(path("settings.ini"));
    settingsIni.setValue("Multiaxis/last_group", "SN_1");
    QCOMPARE(p.page.RestoreFromFile(&settingsIni), allMissing);
    // After reading, RestoreFromFile must leave the settings at the root group, so later callers
    // that use full keys are not nested under Log_setup.
    QCOMPARE(settingsIni.group(), QString());
    // The failed restore left every combo box at index 3, so reading the UI back gives the record
    // 3, 3, 3.
    p.page.FromUiToClass();
    QCOMPARE(p.record.programLevel, 3);
    QCOMPARE(p.record.scriptLevel, 3);
    QCOMPARE(p.record.libraryLevel, 3);
    QVERIFY(!p.record.autosave);
    QCOMPARE(p.record.autosaveFolder, QDir(QString()));   // the working directory
}

void TestPageLogSettingsWgt::recordTransfers()
{
    Page p;
    // The levels go in as program 0, script 1, library 2, which is the order the checks below use.
    p.record = LogSettings(0, 1, 2, true, QDir(QStringLiteral("/var/tmp/logs")));
    p.page.FromClassToUi();
    QCOMPARE(p.program()->currentIndex(), 0);
    QCOMPARE(p.script()->currentIndex(), 1);
    QCOMPARE(p.library()->currentIndex(), 2);
    QVERIFY(p.autosave()->isChecked());
    QVERIFY(p.folder()->isEnabled());
    QCOMPARE(p.folder()->text(), QStringLiteral("/var/tmp/logs"));

    LogSettings before = p.record;
    // The record is reset before reading back, so any matching value can only have come from the
    // UI.
    p.record = LogSettings();
    p.page.FromUiToClass();
    QCOMPARE(p.record.programLevel, before.programLevel);
    QCOMPARE(p.record.scriptLevel, before.scriptLevel);
    QCOMPARE(p.record.libraryLevel, before.libraryLevel);
    QCOMPARE(p.record.autosave, true);
    QCOMPARE(p.record.autosaveFolder, before.autosaveFolder);

    // A level the list does not have leaves the combo box as it was.
    p.record.programLevel = 9;
    p.record.scriptLevel = -1;
    p.page.FromClassToUi();
    QCOMPARE(p.program()->currentIndex(), 0);
    QCOMPARE(p.script()->currentIndex(), 1);
}

void TestPageLogSettingsWgt::fileRoundTrip()
{
    {
        // The first Page and IniSettings live only inside this block. The second reader opens the
        // file after both are destroyed.
        Page p;
        p.program()->setCurrentIndex(1);
        p.script()->setCurrentIndex(0);
        p.library()->setCurrentIndex(2);
        p.autosave()->setChecked(true);
        p.folder()->setText(QStringLiteral("/home/user/tolmo logs"));
        IniSettings file(path("profile.cfg"));
        p.page.SaveToFile(&file);
        QCOMPARE(file.group(), QString());
        QCOMPARE(file.value("Log_setup/Tolmo_loglevel").toInt(), 1);
        QCOMPARE(file.value("Log_setup/script_loglevel").toInt(), 0);
        QCOMPARE(file.value("Log_setup/library_loglevel").toInt(), 2);
        // The flag is stored as the text "true", not as a number.
        QCOMPARE(file.value("Log_setup/Autosave_enabled").toString(), QStringLiteral("true"));
    }
    IniSettings file(path("profile.cfg"));
    Page q;
    // An empty report means all five keys were found and valid.
    QCOMPARE(q.page.RestoreFromFile(&file), QString());
    QCOMPARE(q.program()->currentIndex(), 1);
    QCOMPARE(q.script()->currentIndex(), 0);
    QCOMPARE(q.library()->currentIndex(), 2);
    QVERIFY(q.autosave()->isChecked());
    QVERIFY(q.folder()->isEnabled());   // ticked by the file
    QCOMPARE(q.folder()->text(), QStringLiteral("/home/user/tolmo logs"));
    q.page.FromUiToClass();
    QCOMPARE(q.record.programLevel, 1);
    QCOMPARE(q.record.scriptLevel, 0);
    QCOMPARE(q.record.autosaveFolder, QDir(QStringLiteral("/home/user/tolmo logs")));
}

// Each row sets Tolmo_loglevel and Autosave_enabled in a hand-written file. Levels outside 0 to 3
// and non-numbers are reported. Flags "false" and "1" pass, and "maybe" is reported.
void TestPageLogSettingsWgt::wrongValuesAreReportedAndKept_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("report");
    QTest::newRow("above") << "4" << "true" << "\"Tolmo_loglevel\" value is wrong\n";
    QTest::newRow("negative") << "-1" << "false" << "\"Tolmo_loglevel\" value is wrong\n";
    QTest::newRow("text") << "info" << "1" << "\"Tolmo_loglevel\" value is wrong\n";
    QTest::newRow("bad flag") << "2" << "maybe" << "\"Autosave_enabled\" value is wrong\n";
    QTest::newRow("good") << "0" << "true" << "";
}

void TestPageLogSettingsWgt::wrongValuesAreReportedAndKept()
{
    QFETCH(QString, level);
    QFETCH(QString, flag);
    QFETCH(QString, report);
    {
        QFile raw(path("hand.ini"));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        // The inner scope closes the QFile, which finishes writing, before IniSettings opens the
        // same path.
        raw.write(QStringLiteral("[Log_setup]\nTolmo_loglevel=%1\nscript_loglevel=2\nlibrary_loglevel=1\n"
                                 "Autosave_enabled=%2\nAutosave_path=/logs\n")
                      .arg(level, flag)
                      .toUtf8());
    }
    IniSettings file(path("hand.ini"));
    Page p;
    QCOMPARE(p.page.RestoreFromFile(&file), report);
    // A reported level leaves the program box at its default 3. Otherwise the index equals the
    // level, for example "good" gives 0 and "bad flag" gives 2.
    QCOMPARE(p.program()->currentIndex(), report.startsWith(QLatin1String("\"Tolmo")) ? 3 : level.toInt());
    QCOMPARE(p.script()->currentIndex(), 2);
    QCOMPARE(p.library()->currentIndex(), 1);
    QCOMPARE(p.folder()->text(), QStringLiteral("/logs"));
    p.page.FromUiToClass();
    // Whatever the file held, the record's program level ends up between 0 and 3.
    QVERIFY(p.record.programLevel >= 0 && p.record.programLevel <= 3);
}

void TestPageLogSettingsWgt::noLevelIsNeverStored()
{
    Page p;
    p.record.programLevel = 2;
    // Index -1 means no item is selected. FromUiToClass must then keep the record's 2 rather than
    // store -1.
    p.program()->setCurrentIndex(-1);
    p.page.FromUiToClass();
    QCOMPARE(p.record.programLevel, 2);
}

// The folder field shows the folder the daily files go to: the configuration folder when none
// was chosen, never ".".
void TestPageLogSettingsWgt::folderShownIsWhereTheFilesGo_data()
{
    // fromFile chooses the route: through RestoreFromFile from settings.ini, or through the record
    // and FromClassToUi.
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QString>("folder");
    QTest::newRow("none in the record") << false << "";
    QTest::newRow("none in the file") << true << "";
    QTest::newRow("the working folder's dot in the file") << true << ".";
}

void TestPageLogSettingsWgt::folderShownIsWhereTheFilesGo()
{
    QFETCH(bool, fromFile);
    QFETCH(QString, folder);
    Page p;
    if (fromFile) {
        IniSettings file(path("settings.ini"));
        file.setValue("Log_setup/Autosave_path", folder);
        p.page.RestoreFromFile(&file);
    } else {
        p.record.autosaveFolder = QDir(folder);
        p.page.FromClassToUi();
    }
    // For an empty folder and for ".", by either route, the field must show configDirPath().
    QCOMPARE(p.folder()->text(), configDirPath());
}

QTEST_MAIN(TestPageLogSettingsWgt)
#include "tst_pagelogsettingswgt.moc"
