#ifndef APPLYREPORT_H
#define APPLYREPORT_H

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include "settingsdlg/SettingsPageIndex.h"
#include "trov.h"

class QWidget;

// What one Apply of the settings dialog did not write, and the values the controller corrected.
// Each goes to the log; everything not applied goes into one message box, so that a refusal
// never looks like success.
class ApplyReport
{
    // The dialog's texts, translated as the dialog's.
    Q_DECLARE_TR_FUNCTIONS(SettingsDlg)

public:
    struct Unapplied
    {
        // The pages holding the edit that was not written; empty when none is known.
        QList<SettingsPage> pages;
        // The pages' names, or the library call when no page holds it.
        QString what;
        QString why;
        // The record's library call ("set_engine_settings"), empty when none is known.
        QString record;
    };

    // Why a write was not taken: "the controller refused the settings (result -1)".
    static QString refusal(result_t result);

    // Nothing was written because the controller takes no settings now (why: "the controller is
    // lost"): one log line after logPrefix and one box, ended by afterwards.
    static void tellNothingApplied(QWidget* parent, const QString& logPrefix, const QString& why,
                                   const QString& afterwards);
    // A command that the controller refused (Save to flash, Restore from flash): one log line
    // after logPrefix; returns the text of its box, saying what failed, why, and what the pages show.
    static QString tellRefusedCommand(const QString& logPrefix, const QString& what, result_t result,
                                      const QString& afterwards);
    // The title of the box that names what was not applied.
    static QString notAppliedTitle() { return tr("Settings not applied"); }

    // record: the record's library call. Where the report names records of the same pages, each
    // is named with its record too ("Stepper motor (move settings)"): one name never stands for
    // what was written and what was not.
    void notApplied(const QList<SettingsPage>& pages, const QString& what, const QString& why,
                    const QString& record = QString());
    // Not applied because the write was cut short (or did not start) before it: the box then
    // names what was written too.
    void notSent(const QList<SettingsPage>& pages, const QString& what, const QString& why,
                 const QString& record = QString());
    // The controller took the record with values of its own (result -3).
    void corrected(const QString& what, const QString& record = QString());
    // The controller took the record.
    void written(const QString& what, const QString& record = QString());

    bool allApplied() const { return unapplied.isEmpty(); }
    const QList<Unapplied>& notWritten() const { return unapplied; }
    // "Home position: the controller refused the settings (result -1)", one per record.
    QStringList lines() const;
    // The log lines (each after logPrefix), the warnings first; returns the text of the one box
    // naming everything not applied, ended by what the operator can do next: empty when all was.
    QString tell(const QString& logPrefix, const QString& afterwards) const;

private:
    struct Named
    {
        QString what;
        QString record;
    };
    // How the box and the log name it.
    QString named(const QString& what, const QString& record) const;
    QStringList namesOf(const QList<Named>& taken) const;

    QList<Unapplied> unapplied;
    QList<Named> correctedRecords;
    QList<Named> writtenRecords;
    bool cutShort = false;
};

#endif // APPLYREPORT_H
