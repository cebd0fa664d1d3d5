/*
 * Carries out the settings dialog's profile-file actions: saving program and controller settings
 * to a .cfg file, restoring from one, comparing two, and marking the file label with '*' when the
 * program pages no longer match the restored file. Each works directly on the dialog's widgets and
 * fields. A restore fills the pages from the file but then puts motorSettings back to its old
 * values, so the file's values reach the controller only through Ok or Apply. Save and load
 * folders are remembered separately, and only while the default-location box is unchecked.
 */
#include "settingsdlg/ProfileFileOperations.h"

#include "ui_settingsdlg.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QTemporaryFile>

#include "common/FileChooser.h"
#include "common/IniSaver.h"
#include "common/IniSettings.h"
#include "common/MessagePrompter.h"
#include "common/OpenBoxes.h"
#include "common/Paths.h"
#include "common/WindowPlacement.h"
#include "settings_model/MotorSettings.h"
#include "settingsdlg/CompareSettingsDialog.h"
#include "settingsdlg/RestoreErrorsDialog.h"
#include "settingsdlg/SettingsDlg.h"

namespace {

QString profileFilter()
{
    // "*.*" would hide names without a dot.
    return QCoreApplication::translate("SettingsDlg", "Config files (*.cfg);;All files (*)");
}

} // namespace

void ProfileFileOperations::showLabel(const QString& text, bool restored)
{
    QPalette palette = dialog.ui->configLbl->palette();
    // Only the Active colour group changes; restored names are grey and saved names black.
    palette.setColor(QPalette::Active, QPalette::WindowText,
                     restored ? QColor(127, 127, 127) : QColor(0, 0, 0, 255));
    dialog.ui->configLbl->setPalette(palette);
    dialog.ui->configLbl->setText(text);
    if (restored)
        dialog.ui->configLbl->setToolTip(
            tr("Settings will be saved into the device when you click OK or Apply button"));
}

QString ProfileFileOperations::profileFolder(const QString& remembered, const QString& fallback) const
{
    return !remembered.isEmpty() && !dialog.ui->defaultLocationChk->isChecked() ? remembered : fallback;
}

void ProfileFileOperations::rememberFolder(QString* remembered, const QString& file) const
{
    // While the default-location box is checked, the remembered folder is neither used nor
    // updated, so unchecking the box brings back the earlier folder.
    if (!dialog.ui->defaultLocationChk->isChecked())
        *remembered = QFileInfo(file).absolutePath();
}

void ProfileFileOperations::saveToFile()
{
    // At least one element of valid must be set; with nothing read from the controller, the save
    // is refused.
    bool anyValid = false;
    for (bool read : dialog.motorSettings->valid)
        anyValid = anyValid || read;
    if (!anyValid) {
        MessagePrompter::current()->prompt(&dialog, QMessageBox::Warning, tr("Error"),
                                           tr("The settings were not read from the controller, so there is nothing to save."),
                                           QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // A manufacturer's profile is refused and the user asked again, until a name is taken or
    // the user cancels.
    for (;;) {
        QString name = FileChooser::current()->saveFileNameWithSuffix(
            &dialog, tr("Save config file"), profileFolder(dialog.saveConfigPath, profilesPath()), profileFilter(),
            QStringLiteral("cfg"));
        if (name.isEmpty())
            return;
        // The suffix check ignores letter case: "a.CFG" stays as it is, "a" becomes "a.cfg".
        if (!name.endsWith(QLatin1String(".cfg"), Qt::CaseInsensitive))
            name += QStringLiteral(".cfg");

        QString reason;
        {
            // The saver opens the existing contents of the chosen file, so a file with
            // Protection/original set to true is refused before anything is written to it.
            IniSaver saver(name);
            QSettings& file = saver.settings();
            if (file.value(QStringLiteral("Protection/original"), false).toBool()) {
                MessagePrompter::current()->prompt(
                    &dialog, QMessageBox::Information, tr("Tolmo"),
                    tr("Can not change manufacturer installation-specific settings file.\n"
                       "Please choose different name for your installation-specific settings file."),
                    QMessageBox::Ok, QMessageBox::Ok);
                // Leaves the block without commit, destroying the saver, and asks for a name
                // again.
                continue;
            }
            // Program settings first, then the controller's, both into the same file.
            dialog.ProgramSettingsToFile(&file);
            // A write that failed here fails the commit too, which gives the reason.
            dialog.motorSettings->saveToFile(file);
            // An empty reason after commit means the file was written; otherwise the reason goes
            // into the error box and the label is left as it is.
            saver.commit(&reason);
        }
        if (!reason.isEmpty()) {
            MessagePrompter::current()->prompt(&dialog, QMessageBox::Critical, tr("Error"),
                                               tr("The settings could not be written to %1.\n%2").arg(name, reason),
                                               QMessageBox::Ok, QMessageBox::Ok);
            return;
        }
        // Black label: the pages now match a saved file.
        showLabel(fileNameFromPath(name), false);
        rememberFolder(&dialog.saveConfigPath, name);
        return;
    }
}

void ProfileFileOperations::restoreFromFile()
{
    const QString name = FileChooser::current()->openFileName(
        &dialog, tr("Open config file"), profileFolder(dialog.loadConfigPath, profilesPath()), profileFilter());
    if (name.isEmpty())
        return;

    QString report;
    {
        IniSettings file(name);
        // Copy of the controller's settings, put back once the pages have been filled from the
        // file.
        const MotorSettings kept(*dialog.motorSettings);
        // report collects the loader's lines; on failure they follow the "not a settings file"
        // line, and the label, pages and remembered folder stay as they are.
        if (!dialog.motorSettings->loadFromFile(file, report)) {
            // Not a profile: said as Compare says it, and nothing changes.
            showRestoreReport(tr("%1 is not a settings file.\n").arg(fileNameFromPath(name)) + report);
            return;
        }
        dialog.loadedConfigFile = name;
        showLabel(fileNameFromPath(name), true);
        // Unapplied edits are dropped before the pages load, so they do not mix with the file's
        // values.
        dialog.dropUnappliedEdits();
        dialog.loadPages(false, false);
        // The restored values live in the pages until Ok or Apply; observers go back to what
        // the controller holds.
        *dialog.motorSettings = kept;
        // Observers get the controller's values that were just put back, not the file's.
        emit dialog.SgnChangeSettings();
        // The program settings' report lines follow the controller part's in the one report.
        report += dialog.ProgramSettingsFromFile(&file);
    }
    // Remembered only after a successful restore.
    rememberFolder(&dialog.loadConfigPath, name);
    showRestoreReport(report);
}

void ProfileFileOperations::showRestoreReport(const QString& report)
{
    if (report.isEmpty())
        return;
    // One dialog line per report line; a trailing newline gives an empty last entry, since split
    // keeps empty parts.
    auto* shown = new RestoreErrorsDialog(&dialog, report.split(QLatin1Char('\n')));
    placeFirstShow(*shown, &dialog);
    OpenBoxes::run(shown);
}

void ProfileFileOperations::compareFiles()
{
    // Compare starts in configDirPath, while Save and Restore start in profilesPath.
    const QStringList files = FileChooser::current()->openFileNames(
        &dialog, tr("Open two config files"), profileFolder(dialog.loadConfigPath, configDirPath()), profileFilter());
    if (files.isEmpty())
        return;
    // Any count other than two is refused with a box; an empty list means cancelled and is silent.
    if (files.size() != 2) {
        MessagePrompter::current()->prompt(&dialog, QMessageBox::Warning, tr("Error"),
                                           tr("Please select exactly two settings files to compare."),
                                           QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // As Restore does: a file holding no controller settings is named, and no table is shown.
    for (const QString& name : files) {
        QString report;
        IniSettings file(name);
        // A scratch MotorSettings, built with null arguments, only checks that the file loads; the
        // dialog's settings are untouched.
        MotorSettings probe(nullptr, nullptr);
        if (!probe.loadFromFile(file, report)) {
            MessagePrompter::current()->prompt(
                &dialog, QMessageBox::Warning, tr("Error"),
                tr("%1 is not a settings file.\n%2").arg(fileNameFromPath(name), report.trimmed()), QMessageBox::Ok,
                QMessageBox::Ok);
            return;
        }
    }
    auto* shown = new CompareSettingsDialog(&dialog, files);
    OpenBoxes::run(shown);
}

void ProfileFileOperations::updateModifiedMark()
{
    bool modified = false;
    // Multi-axis dialogs never get the mark: modified stays false and any leading '*' is removed.
    if (!dialog.multiaxis) {
        // Nothing restored yet: every program key counts as different, no file needs opening.
        modified = dialog.loadedConfigFile.isEmpty();
        if (!modified) {
            // The program keys are written to a temporary INI file so that both sides are compared
            // as text in the same form as the loaded file.
            QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/tolmo-mark-XXXXXX.ini"));
            if (scratch.open()) {
                scratch.close();
                {
                    IniSettings written(scratch.fileName());
                    dialog.ProgramSettingsToFile(&written);
                    written.sync();
                    // Unable to compare: the file is taken as changed.
                    modified = written.status() == QSettings::AccessError;
                }
                // Reopened, so both sides are read back as text from a file.
                const IniSettings shown(scratch.fileName());
                const IniSettings loaded(dialog.loadedConfigFile);
                // Only keys the pages write are checked; keys found only in the loaded file do not
                // mark the label.
                for (const QString& key : shown.allKeys()) {
                    if (!loaded.contains(key)
                        || settingsValueText(loaded.value(key)) != settingsValueText(shown.value(key))) {
                        modified = true;
                        break;
                    }
                }
            }
        }
    }
    // The mark is the label's first character, and none is added to an empty label.
    QString text = dialog.ui->configLbl->text();
    if (!modified && text.startsWith(QLatin1Char('*')))
        text.remove(0, 1);
    else if (modified && !text.isEmpty() && !text.startsWith(QLatin1Char('*')))
        text.prepend(QLatin1Char('*'));
    dialog.ui->configLbl->setText(text);
}
