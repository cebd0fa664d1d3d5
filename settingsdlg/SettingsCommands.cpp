/*
 * Runs the settings dialog's flash and profile-file commands. A flash command builds a job on the
 * dialog's transfers and hands it a completion lambda that decides what to log or show. Save to
 * flash first applies the pages and builds its job only when everything was applied. File commands
 * hold an OperationScope on the dialog for the whole profile-file operation.
 */
#include "settingsdlg/SettingsCommands.h"

#include "ui_settingsdlg.h"

#include "device/DeviceInterface.h"
#include "device/UpdateThread.h"
#include "log/MessageLog.h"
#include "settings_model/SettingsJob.h"
#include "settingsdlg/ApplyReport.h"
#include "settingsdlg/SettingsDlg.h"
#include "settingsdlg/SettingsTransfers.h"

void SettingsCommands::restoreFromFlash()
{
    if (!dialog.takesSettings())
        return;
    // The job carries both the flash command and a read of every setting.
    auto job = dialog.transfers.newJob();
    job->command(SettingsJob::Command::RestoreFromFlash);
    job->readAll();
    // Unapplied edits are dropped, since the read will replace what the pages show.
    dialog.dropUnappliedEdits();
    dialog.transfers.readWith(
        job, tr("Restore from flash"), tr("Restoring the settings of %1 from flash").arg(dialog.axisText()),
        SettingsTransfers::WhenCut::AskForRead, [this](SettingsJob& done, SettingsTransfers::ReadEnd) {
            // A dropped job reports nothing from here.
            if (done.wasDropped())
                return;
            const result_t result = done.commandResult;
            // The mark says the controller reloaded its flash: not when it refused to.
            QLabel* label = dialog.ui->configLbl;
            if (result == result_ok && !label->text().startsWith(QLatin1Char('*')))
                label->setText(QLatin1Char('*') + label->text());
            // Nothing is told on success, or when the command never went to the controller.
            if (result == result_ok || !done.commandWent)
                return;
            // The log line is written now by tellRefusedCommand; tellLater gets the box text.
            dialog.tellLater(tr("Not restored from flash"),
                             ApplyReport::tellRefusedCommand(dialog.logPrefix(), tr("Restore from flash"), result,
                                                             tr("The pages show the settings the controller holds now.")));
        });
}

void SettingsCommands::saveToFlash()
{
    // A true result from tellRefusedTexts ends the command before anything is applied.
    if (!dialog.takesSettings()
        || dialog.tellRefusedTexts(tr("Nothing was saved to flash. The boxes keep what was typed.")))
        return;
    // Flash holds what the pages show, or nothing: a refused edit stops the save.
    dialog.transfers.apply(
        tr("Nothing was saved to flash. The pages keep the values; Apply tries them again."), tr("Save to flash"),
        tr("Applying the settings of %1 before saving them to flash"), [this](bool allApplied) {
            // Any record not applied ends the command here, so flash is never saved after a
            // partial apply.
            if (!allApplied)
                return;
            auto job = dialog.transfers.newJob();
            job->readAll();
            job->command(SettingsJob::Command::SaveToFlash);
            const QString doing = tr("Saving the settings of %1 to flash").arg(dialog.axisText());
            dialog.transfers.readWith(
                job, tr("Save to flash"), doing, SettingsTransfers::WhenCut::KeepPages,
                [this, doing](SettingsJob& done, SettingsTransfers::ReadEnd end) {
                    // Cancelled before the command went: only a log line and no box. Otherwise the
                    // result is told when the read did not end as Cut, or when the job was dropped
                    // after the command went; a cut read with the command sent tells nothing here.
                    if (done.wasDropped() && !done.commandWent)
                        // The dialog may have gone: the log says what became of it.
                        MessageLog::insertProgramLine(tr("%1 was cancelled: nothing was saved to flash.").arg(doing), 2);
                    else if (end != SettingsTransfers::ReadEnd::Cut || done.wasDropped())
                        tellSaved(done.commandResult);
                });
        });
}

// Success only logs, at level 3; a refusal logs at level 1 and queues a box.
void SettingsCommands::tellSaved(result_t result)
{
    if (result == result_ok) {
        MessageLog::insertProgramLine(dialog.logPrefix() + tr("Settings saved to flash."), 3);
        return;
    }
    dialog.tellLater(tr("Not saved to flash"),
                     ApplyReport::tellRefusedCommand(
                         dialog.logPrefix(), tr("Save to flash"), result,
                         tr("The controller uses the settings the pages show; its flash keeps the ones it held.")));
}

void SettingsCommands::saveToFile()
{
    if (!dialog.takesSettings())
        return;
    // The scope lasts until the profile operation returns.
    const SettingsDlg::OperationScope operation(&dialog);
    dialog.profileFiles.saveToFile();
}

void SettingsCommands::restoreFromFile()
{
    if (!dialog.takesSettings())
        return;
    const SettingsDlg::OperationScope operation(&dialog);
    dialog.profileFiles.restoreFromFile();
}

// Comparing needs no controller, so the takesSettings check is skipped.
void SettingsCommands::compareFiles()
{
    const SettingsDlg::OperationScope operation(&dialog);
    dialog.profileFiles.compareFiles();
}
