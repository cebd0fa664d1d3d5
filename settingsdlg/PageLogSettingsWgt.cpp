/*
 * Shows and edits the log settings: three log levels in combo boxes, an autosave check box and its
 * folder field. FromClassToUi and FromUiToClass move values between the widgets and the
 * LogSettings record passed in. SaveToFile and RestoreFromFile move values between the widgets and
 * the group "Log_setup" of a settings file, without touching the record. Levels outside 0 to 3 are
 * neither shown nor taken, and a folder field that shows the default folder maps back to no folder
 * chosen.
 */
#include "settingsdlg/PageLogSettingsWgt.h"

#include "log/LogSettings.h"
#include "ui_pagelogsettingswgt.h"

#include "settingsdlg/PageReports.h"

#include <QSettings>
#include <QStringList>

namespace {

const QString groupName = QStringLiteral("Log_setup");
const QString programKey = QStringLiteral("Tolmo_loglevel");
const QString scriptKey = QStringLiteral("script_loglevel");
const QString libraryKey = QStringLiteral("library_loglevel");
const QString autosaveKey = QStringLiteral("Autosave_enabled");
const QString pathKey = QStringLiteral("Autosave_path");

// A string list is read back as comma-joined text, so a value the INI parser split at commas is
// judged as one word and fails the checks below.
QString valueText(const QSettings* file, const QString& key)
{
    const QVariant value = file->value(key);
    if (value.userType() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

bool isLevel(int level)
{
    // The four levels are combo indexes 0 to 3; -1, the index when no entry is chosen, is
    // excluded.
    return level >= 0 && level <= 3;
}

// Sets the combo box to the level when it is one of its entries; anything else leaves it.
void showLevel(QComboBox* box, int level)
{
    // The box must also hold that many entries, so a shorter list keeps its current entry.
    if (isLevel(level) && level < box->count()) {
        box->setCurrentIndex(level);
    }
}

// The record keeps its level when the combo box shows none.
void takeLevel(const QComboBox* box, int* level)
{
    if (isLevel(box->currentIndex())) {
        *level = box->currentIndex();
    }
}

} // namespace

PageLogSettingsWgt::PageLogSettingsWgt(QWidget* parent, LogSettings* settings)
    : ProgramPageWgt(parent), form(new Ui::PageLogSettingsWgtClass), settings(settings)
{
    form->setupUi(this);
    // Shows a default-constructed record, not *settings; the record's own values appear only after
    // FromClassToUi.
    showRecord(LogSettings());
    // The folder field starts editable only if autosave is checked at this point.
    form->AutosavePath->setEnabled(form->AutosaveChk->isChecked());
}

PageLogSettingsWgt::~PageLogSettingsWgt()
{
    delete form;
}

void PageLogSettingsWgt::showRecord(const LogSettings& record)
{
    showLevel(form->comboBoxXLL, record.programLevel);
    showLevel(form->comboBoxSLL, record.scriptLevel);
    showLevel(form->comboBoxLLL, record.libraryLevel);
    form->AutosaveChk->setChecked(record.autosave);
}

void PageLogSettingsWgt::FromClassToUi()
{
    showRecord(*settings);
    // The folder the files go to, also for none chosen.
    form->AutosavePath->setText(LogSettings::fileFolder(settings->autosaveFolder.path()));
}

void PageLogSettingsWgt::FromUiToClass()
{
    takeLevel(form->comboBoxXLL, &settings->programLevel);
    takeLevel(form->comboBoxSLL, &settings->scriptLevel);
    takeLevel(form->comboBoxLLL, &settings->libraryLevel);
    settings->autosave = form->AutosaveChk->isChecked();
    // folderText maps a shown default folder back to an empty path, so a folder never chosen stays
    // unchosen in the record.
    settings->autosaveFolder = QDir(folderText());
}

QString PageLogSettingsWgt::folderText() const
{
    // The configuration folder shown for none chosen stays none chosen.
    const QString shown = form->AutosavePath->text();
    const QString held = settings->autosaveFolder.path();
    // Example: the held folder is empty and the field shows the folder that fileFolder gives for
    // empty; the texts match and differ from the held one, so the empty path is returned. When the
    // held folder equals the shown text, the text is kept.
    return shown == LogSettings::fileFolder(held) && held != shown ? QString() : shown;
}

void PageLogSettingsWgt::SaveToFile(QSettings* settings)
{
    settings->beginGroup(groupName);
    // currentIndex is written unchecked, so -1 can be saved; RestoreFromFile then reports that
    // value as wrong.
    settings->setValue(programKey, form->comboBoxXLL->currentIndex());
    settings->setValue(scriptKey, form->comboBoxSLL->currentIndex());
    settings->setValue(libraryKey, form->comboBoxLLL->currentIndex());
    settings->setValue(autosaveKey, form->AutosaveChk->isChecked());
    // Same mapping as FromUiToClass: a shown default folder is saved as an empty path.
    settings->setValue(pathKey, folderText());
    settings->endGroup();
}

QString PageLogSettingsWgt::RestoreFromFile(QSettings* file, QSettings* defaults)
{
    Q_UNUSED(defaults);
    return RestoreFromFile(file);
}

QString PageLogSettingsWgt::RestoreFromFile(QSettings* file)
{
    QString report;
    file->beginGroup(groupName);

    // Each level key is paired with its combo box. A missing key and an unusable value get
    // different report lines, and in both cases the box keeps its entry.
    for (const auto& level : {std::make_pair(programKey, form->comboBoxXLL),
                              std::make_pair(scriptKey, form->comboBoxSLL),
                              std::make_pair(libraryKey, form->comboBoxLLL)}) {
        if (!file->contains(level.first)) {
            report += pageKeyNotFound(level.first);
            continue;
        }
        bool ok = false;
        // Base 10 on trimmed text: " 2" gives 2, while "2.0", "high" or 7 are reported.
        const int value = valueText(file, level.first).trimmed().toInt(&ok, 10);
        if (ok && isLevel(value)) {
            level.second->setCurrentIndex(value);
        } else {
            report += pageValueWrong(level.first);
        }
    }

    if (!file->contains(autosaveKey)) {
        report += pageKeyNotFound(autosaveKey);
    } else {
        const QString word = valueText(file, autosaveKey).trimmed();
        bool isNumber = false;
        // Accepted: "true" or "false" in any letter case, or any base-10 integer, where nonzero
        // means on; "yes" is reported as wrong.
        const qlonglong number = word.toLongLong(&isNumber, 10);
        if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            form->AutosaveChk->setChecked(true);
        } else if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            form->AutosaveChk->setChecked(false);
        } else if (isNumber) {
            form->AutosaveChk->setChecked(number != 0);
        } else {
            report += pageValueWrong(autosaveKey);
        }
    }

    if (!file->contains(pathKey)) {
        report += pageKeyNotFound(pathKey);
    } else {
        // The path is taken without checks; an empty one shows the default folder through
        // fileFolder.
        form->AutosavePath->setText(LogSettings::fileFolder(valueText(file, pathKey)));
    }

    // No path returns early after beginGroup, so the group is always closed before the report is
    // returned.
    file->endGroup();
    return report;
}
