/*
 * Connects the six stage pages of the settings dialog to the dialog's StageSettings container. The
 * pages can be read into a StageSettings, shown from it, loaded from the positioner through a job,
 * and written back by Apply. load runs a readStage job on the dialog's runner, and take copies the
 * result into the container and redraws every page. Apply is a pair of calls: prepareApply marks
 * and copies the records the pages changed into the job, and takeApply, once the job is back,
 * takes the written records and reports each one. A page that is not current is left out of
 * reading, and it makes the whole set not current, which stops any write.
 */
#include "settingsdlg/StagePages.h"

#include "device/DeviceInterface.h"
#include "device/LatestSample.h"
#include "device/UpdateThread.h"
#include "pages/PagePositionerNameWgt.h"
#include "pages/StagePageWgt.h"
#include "settings_model/StageSettings.h"
#include "settings_model/SettingsJob.h"
#include "settingsdlg/ApplyReport.h"
#include "settingsdlg/SettingsDlg.h"
#include "settingsdlg/SettingsJobRunner.h"

namespace {

using P = SettingsPage;

// Every loop here visits the pages in this order, so where two pages fill the same record, the
// later page's value stands.
const P pagePositions[] = {P::PositionerName, P::Stage,        P::StageDcMotor,
                           P::StageStepperMotor, P::StageEncoder, P::StageGear};

// The stage pages whose shown values differ from before in record index.
QList<P> pagesHoldingEdit(const SettingsDlg& dialog, const StageSettings& before, int index)
{
    // The positions of the current pages whose own fields alone make record index differ from
    // before.
    QList<P> holders;
    for (P position : pagePositions) {
        auto* found = qobject_cast<StagePageWgt*>(dialog.page(position));
        if (!found || !found->isCurrent())
            continue;
        // Each page gets a fresh copy of before, so the result reflects only this page's fields
        // and not those of the pages read ahead of it.
        StageSettings probe(before);
        found->FromUiToClass(&probe);
        // The name record is compared with sameRecord and every other record with sameBytes, the
        // same split prepareApply uses to decide what to write.
        const bool same = index == StageSettings::StageNameRecord ? probe.sameRecord(before, index)
                                                                  : probe.sameBytes(before, index);
        if (!same)
            holders.append(position);
    }
    return holders;
}

} // namespace

// Fills target from the current pages only, in pagePositions order; fields of missing or
// non-current pages leave target as it was.
void StagePages::fromUiToClass(StageSettings* target)
{
    // A disabled page may show emptied fields: its records stay the target's.
    for (P position : pagePositions) {
        auto* found = qobject_cast<StagePageWgt*>(dialog.page(position));
        if (found && found->isCurrent())
            found->FromUiToClass(target);
    }
}

// True only when all six pages exist and are current; one missing or not current page gives false,
// and prepareApply then writes nothing.
bool StagePages::current() const
{
    for (P position : pagePositions) {
        auto* found = qobject_cast<StagePageWgt*>(dialog.page(position));
        if (!found || !found->isCurrent())
            return false;
    }
    return true;
}

// Redraws every page that exists, current or not, from the container.
void StagePages::showRecords()
{
    for (P position : pagePositions) {
        if (auto* found = qobject_cast<StagePageWgt*>(dialog.page(position)))
            found->FromClassToUi();
    }
}

void StagePages::load()
{
    // The job carries copies of the dialog's records and asks only for the stage read.
    auto job = dialog.transfers.newJob();
    job->readStage();
    dialog.runner->start(job, tr("Reading the positioner memory"),
                         tr("Reading the positioner memory of %1").arg(dialog.axisText()),
                         [this](SettingsJob& read, AxisCourier::Outcome outcome) {
                             // Only a job that finished and was not dropped is taken; any other
                             // outcome leaves the container and the pages as they were.
                             if (outcome == AxisCourier::Outcome::Done && !read.wasDropped())
                                 take(read.stage);
                         });
}

void StagePages::take(const StageSettings& read)
{
    StageSettings* const own = dialog.stageSettings;
    // The valid flag is copied along with each record, so a record the read marked invalid becomes
    // invalid in the container too.
    for (int index = 0; index < StageSettings::RecordCount; ++index) {
        own->takeRecord(read, index);
        own->valid[index] = read.valid[index];
    }
    showRecords();
}

bool StagePages::prepareApply(StageSettings* job, ApplyReport* report)
{
    const StageSettings* const stageSettings = dialog.stageSettings;
    // The edit starts as the container, so records no current page fills compare equal and are not
    // written.
    StageSettings edited(*stageSettings);
    fromUiToClass(&edited);
    bool anyChanged = false;
    for (int index = 0; index < StageSettings::RecordCount; ++index) {
        // The name is the one edit; the read-only records go back only when their bytes moved.
        const bool changed = index == StageSettings::StageNameRecord ? !stageSettings->sameRecord(edited, index)
                                                                     : !stageSettings->sameBytes(edited, index);
        // The job's toWrite flag for index is set on every pass, so flags left from earlier use of
        // the job do not carry over.
        job->toWrite[index] = changed;
        anyChanged = anyChanged || changed;
    }
    auto* namePage = qobject_cast<PagePositionerNameWgt*>(dialog.page(P::PositionerName));
    // A name the page's binder marks as edited counts even when its bytes equal the container's,
    // so such an edit is still reported as not applied.
    const bool nameEdited =
        job->toWrite[StageSettings::StageNameRecord] || (namePage && namePage->fieldBinder().edited());

    // Written only to the positioner the pages were loaded from, while its memory is present.
    const bool writable =
        !dialog.multiaxis && (lastStatus.Flags & STATE_EEPROM_CONNECTED) && deviceConnected && current();
    // When nothing may be written, every flag is cleared, and only a name edit is reported;
    // changes to the other records are dropped silently; the result is false.
    if (!writable) {
        for (bool& flag : job->toWrite)
            flag = false;
        if (nameEdited)
            report->notApplied({P::PositionerName}, dialog.pageTitle(P::PositionerName),
                               tr("no positioner memory was loaded and connected"));
        return false;
    }
    // Only the marked records are copied into the job; the others keep the job's copies of the
    // dialog's records.
    for (int index = 0; index < StageSettings::RecordCount; ++index) {
        if (job->toWrite[index])
            job->takeRecord(edited, index);
    }
    return anyChanged;
}

void StagePages::takeApply(const SettingsJob& job, bool noneSent, const QString& unsentWhy, ApplyReport* report)
{
    StageSettings* const stageSettings = dialog.stageSettings;
    const StageSettings& written = job.stage;
    for (int index = 0; index < StageSettings::RecordCount; ++index)
        stageSettings->toWrite[index] = written.toWrite[index];
    for (int index = 0; index < StageSettings::RecordCount; ++index) {
        if (!written.toWrite[index])
            continue;
        const result_t result = job.stageWrites[size_t(index)];
        // noneSent overrides the per-record stageUnsent flag: when nothing went out, every marked
        // record is reported as not sent.
        const bool sent = !noneSent && !job.stageUnsent[size_t(index)];
        // The holders are worked out before the record is taken, while the container still holds
        // the old value, so they name the pages that carry the edit.
        const QList<P> holders = pagesHoldingEdit(dialog, *stageSettings, index);
        const char* record = StageSettings::recordSetName(index);
        const QString what = dialog.pageTitles(holders, record);
        const QString call = QString::fromLatin1(record);
        // result_value_error still takes the written record; it is reported as written and then as
        // corrected.
        if (sent && (result == result_ok || result == result_value_error)) {
            stageSettings->takeRecord(written, index);
            stageSettings->valid[index] = written.valid[index];
            report->written(what, call);
            if (result == result_value_error)
                report->corrected(what, call);
            continue;
        }
        // Not written: the record stays the positioner's, the edit the page's, for the next Apply.
        if (sent)
            report->notApplied(holders, what, ApplyReport::refusal(result), call);
        else
            report->notSent(holders, what, unsentWhy, call);
    }
    const int name = StageSettings::StageNameRecord;
    const result_t nameResult = job.stageWrites[size_t(name)];
    // The name page is redrawn only when the name record was marked, sent, and answered with
    // result_ok or result_value_error.
    if (!written.toWrite[name] || noneSent || job.stageUnsent[size_t(name)]
        || (nameResult != result_ok && nameResult != result_value_error))
        return;
    // The name applied (or held) is the page's new starting point: no edit is pending.
    if (auto* namePage = qobject_cast<PagePositionerNameWgt*>(dialog.page(P::PositionerName)))
        namePage->FromClassToUi();
}
