/*
 * Collects what one Apply did with each record (not applied, corrected by the controller, or
 * written) and turns that into log lines plus the text of one message box. notApplied and notSent
 * fill the unapplied list, with notSent also marking the write as cut short; corrected and written
 * fill the two named lists. tell reads all three lists and the cutShort flag. named checks all
 * three lists, so a name that several library calls share gets its call added. The static helpers
 * need no report and write to the log at once.
 */
#include "settingsdlg/ApplyReport.h"

#include <algorithm>

#include "common/MessagePrompter.h"
#include "log/MessageLog.h"

// Any result without its own wording falls to the default text, and every text carries the numeric
// result so the log keeps the code.
QString ApplyReport::refusal(result_t result)
{
    switch (result) {
    case result_error:
        return tr("the controller refused the settings (result %1)").arg(result);
    case result_not_implemented:
        return tr("the controller does not support these settings (result %1)").arg(result);
    case result_nodevice:
        return tr("the controller is lost (result %1)").arg(result);
    default:
        return tr("the controller answered with result %1").arg(result);
    }
}

void ApplyReport::notApplied(const QList<SettingsPage>& pages, const QString& what, const QString& why,
                             const QString& record)
{
    // Entries keep the order of the calls, repeats included; lines() and the box list them in that
    // order.
    unapplied.append(Unapplied{pages, what, why, record});
}

void ApplyReport::notSent(const QList<SettingsPage>& pages, const QString& what, const QString& why,
                          const QString& record)
{
    // Reuses notApplied for the entry and then marks the write as cut short, which makes tell list
    // the written records too.
    notApplied(pages, what, why, record);
    // The flag is never cleared, so one cut-short entry is enough for the whole report.
    cutShort = true;
}

void ApplyReport::corrected(const QString& what, const QString& record)
{
    correctedRecords.append(Named{what, record});
}

void ApplyReport::written(const QString& what, const QString& record)
{
    writtenRecords.append(Named{what, record});
}

// The record is added only when another entry in any of the three lists has the same what but a
// different record. Example: "Stepper motor" with "set_move_settings" and "Stepper motor" with
// "set_engine_settings" become "Stepper motor (move settings)" and "Stepper motor (engine
// settings)".
QString ApplyReport::named(const QString& what, const QString& record) const
{
    // Matches only an entry with the same name and another record; the entry itself, or a repeat
    // of the same record, does not count.
    const auto other = [&](const QString& otherWhat, const QString& otherRecord) {
        return otherWhat == what && otherRecord != record;
    };
    bool shared = std::any_of(unapplied.begin(), unapplied.end(),
                              [&](const Unapplied& entry) { return other(entry.what, entry.record); });
    for (const QList<Named>* list : {&writtenRecords, &correctedRecords})
        shared = shared || std::any_of(list->begin(), list->end(),
                                       [&](const Named& entry) { return other(entry.what, entry.record); });
    // An empty record tells nothing apart, so the bare name stays even when it is shared.
    if (!shared || record.isEmpty())
        return what;
    // "set_move_settings": the move settings.
    QString name = record.startsWith(QLatin1String("set_")) ? record.mid(4) : record;
    return tr("%1 (%2)").arg(what, name.replace(QLatin1Char('_'), QLatin1Char(' ')));
}

QStringList ApplyReport::namesOf(const QList<Named>& taken) const
{
    QStringList names;
    for (const Named& entry : taken)
        names << named(entry.what, entry.record);
    return names;
}

QStringList ApplyReport::lines() const
{
    QStringList all;
    for (const Unapplied& entry : unapplied)
        all << named(entry.what, entry.record) + QStringLiteral(": ") + entry.why;
    return all;
}

// Corrected records are logged at level 2 and refusals at level 1. When nothing was refused, the
// result is empty even if records were corrected, so only refusals lead to a box.
QString ApplyReport::tell(const QString& logPrefix, const QString& afterwards) const
{
    // Warnings first: a window that shows only the latest line then shows the refusal.
    for (const QString& what : namesOf(correctedRecords))
        MessageLog::insertProgramLine(logPrefix
                    + tr("%1: the controller corrected values it does not accept (result -3); the page shows what it "
                         "holds")
                          .arg(what),
                2);
    // Built once, so the log and the box carry the same lines.
    const QStringList refused = lines();
    for (const QString& line : refused)
        MessageLog::insertProgramLine(logPrefix + tr("%1; not applied").arg(line), 1);
    if (refused.isEmpty())
        return QString();
    // A write cut short: what did reach the controller is told too.
    QString applied;
    // The written records are named only after a cut-short write; after plain refusals the box
    // names only what failed.
    if (cutShort && !writtenRecords.isEmpty()) {
        applied = tr("These were applied: %1.").arg(namesOf(writtenRecords).join(QStringLiteral(", ")))
                  + QStringLiteral("\n\n");
        // trimmed drops the two newlines kept for the box layout.
        MessageLog::insertProgramLine(logPrefix + applied.trimmed(), 2);
    }
    // Layout: heading, blank line, one refusal per line, blank line, then the applied sentence
    // (which carries its own blank line) and afterwards.
    return tr("These settings were not applied:") + QStringLiteral("\n\n") + refused.join(QLatin1Char('\n'))
           + QStringLiteral("\n\n") + applied + afterwards;
}

void ApplyReport::tellNothingApplied(QWidget* parent, const QString& logPrefix, const QString& why,
                                     const QString& afterwards)
{
    // why is placed inside a sentence that ends with a full stop, so it is passed without one.
    const QString line = tr("Nothing was applied: %1.").arg(why);
    MessageLog::insertProgramLine(logPrefix + line, 1);
    // Shows the box at once, under the same title as the box that tell's text is for.
    MessagePrompter::current()->prompt(parent, QMessageBox::Warning, notAppliedTitle(),
                                       line + QStringLiteral("\n\n") + afterwards, QMessageBox::Ok, QMessageBox::Ok);
}

QString ApplyReport::tellRefusedCommand(const QString& logPrefix, const QString& what, result_t result,
                                        const QString& afterwards)
{
    // Unlike tellNothingApplied, no box is shown here; the caller shows the returned text, which
    // starts with the same line that was logged.
    const QString line = tr("%1: %2.").arg(what, refusal(result));
    MessageLog::insertProgramLine(logPrefix + line, 1);
    return line + QStringLiteral("\n\n") + afterwards;
}
