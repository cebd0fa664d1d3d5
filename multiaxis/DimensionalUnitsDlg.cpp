/*
 * Edits one user unit (enabled flag, unit name, steps, units and precision) and lets the user
 * reorder a list of serials. The constructor fills the widgets from its arguments; OK first checks
 * every spin box for text it refused, and only when none did does it emit sendUnits, then
 * sendSerials, then accept. The up and down buttons both go through moveCurrentRow, which moves
 * the single selected serial one row.
 */
#include "multiaxis/DimensionalUnitsDlg.h"

#include <QPushButton>

#include "common/MessagePrompter.h"
#include "common/WindowPlacement.h"
#include "ui_dimensionalunitsdlg.h"
#include "widgets/TypedText.h"

DimensionalUnitsDlg::DimensionalUnitsDlg(QWidget* parent, const QString& title, bool enabled,
                                         const QString& unitName, uint steps, uint units, uint precision,
                                         const QStringList& serials)
    : QDialog(parent), ui(new Ui::DimensionalUnitsDlgClass)
{
    ui->setupUi(this);
    keepOnScreen(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &DimensionalUnitsDlg::onOKPressed);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &DimensionalUnitsDlg::onCancelPressed);
    connect(ui->pushButton_up, &QPushButton::clicked, this, &DimensionalUnitsDlg::onBtnUpPressed);
    connect(ui->pushButton_down, &QPushButton::clicked, this, &DimensionalUnitsDlg::onBtnDownPressed);
    // The axis letters are shown whole beside the serials.
    ui->letterWidget->setMinimumWidth(ui->letterWidget->sizeHintForColumn(0) + 2 * ui->letterWidget->frameWidth() + 8);
    setWindowTitle(title);
    ui->checkBox->setChecked(enabled);
    // Twice, so that the dependent widgets follow the box even when its state did not change.
    ui->checkBox->toggle();
    ui->checkBox->toggle();
    // The spin boxes clamp what a hand-edited settings.ini held.
    ui->stepSpin->setValue(int(qMin(steps, uint(ui->stepSpin->maximum()))));
    ui->unitSpin->setValue(int(qMin(units, uint(ui->unitSpin->maximum()))));
    ui->precSpin->setValue(int(qMin(precision, uint(ui->precSpin->maximum()))));
    ui->unitname->setText(unitName);
    ui->listWidget->addItems(serials);
}

DimensionalUnitsDlg::~DimensionalUnitsDlg()
{
    delete ui;
}

void DimensionalUnitsDlg::onOKPressed()
{
    // A text no box takes is named, and nothing changes until it is mended.
    const QList<QPair<QAbstractSpinBox*, QString>> refused = TypedText::refusedBelow(this);
    // Each refused box's text is joined with "; " into one warning, and focus goes to the first
    // refused box; no signal is emitted and the dialog stays open.
    if (!refused.isEmpty()) {
        QStringList lines;
        for (const auto& box : refused)
            lines << box.second;
        MessagePrompter::current()->prompt(this, QMessageBox::Warning, windowTitle(),
                                           tr("Nothing was changed: %1.").arg(lines.join(QStringLiteral("; "))),
                                           QMessageBox::Ok, QMessageBox::Ok);
        refused.first().first->setFocus();
        return;
    }
    // sendUnits goes out before sendSerials, and both go before accept() closes the dialog.
    emit sendUnits(ui->checkBox->isChecked(), ui->unitname->text(), uint(ui->stepSpin->value()),
                   uint(ui->unitSpin->value()), uint(ui->precSpin->value()));
    QStringList serials;
    // Serials are read in the list's current row order, which is what the up and down buttons
    // change.
    for (int row = 0; row < ui->listWidget->count(); ++row)
        serials.append(ui->listWidget->item(row)->text());
    emit sendSerials(serials);
    accept();
}

void DimensionalUnitsDlg::onCancelPressed()
{
    reject();
}

void DimensionalUnitsDlg::onBtnUpPressed()
{
    moveCurrentRow(-1);
}

void DimensionalUnitsDlg::onBtnDownPressed()
{
    moveCurrentRow(1);
}

void DimensionalUnitsDlg::moveCurrentRow(int by)
{
    QListWidget* list = ui->listWidget;
    // Nothing moves with no selection or with several selected items.
    if (list->selectedItems().size() != 1)
        return;
    const int row = list->currentRow();
    const int target = row + by;
    // A move past either end is ignored: for example, row 0 with by = -1 gives target -1, and the
    // last row with by = 1 gives target == count.
    if (row < 0 || target < 0 || target >= list->count())
        return;
    // takeItem only detaches the item, and insertItem puts that same item back; setCurrentRow
    // keeps it current, so repeated presses keep moving it.
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(target, item);
    list->setCurrentRow(target);
}
