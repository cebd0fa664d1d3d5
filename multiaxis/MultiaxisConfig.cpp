/*
 * Moves the multi-axis window's user units and its axis group between the settings file and the
 * window, and reorders which slot shows which axis. Slot s shows axis window.axisOrder[s], so the
 * serial lists and the ini group follow the on-screen order. Unit changes rewrite each slot's
 * move-to and shift boxes in place. A reorder carries each axis' box contents with the axis. Every
 * write goes through commitOrReport, so a failed save is shown and logged rather than lost.
 */
#include "multiaxis/MultiaxisConfig.h"

#include <QGroupBox>
#include <QLayout>

#include <algorithm>
#include <optional>

#include "common/IniSaver.h"
#include "common/IniSettings.h"
#include "common/OpenBoxes.h"
#include "common/Paths.h"
#include "common/ProgramSettingsFile.h"
#include "common/SettingsWriteReport.h"
#include "common/WindowPlacement.h"
#include "device/ControllerSettings.h"
#include "log/MessageLog.h"
#include "multiaxis/AxisSlotStatus.h"
#include "multiaxis/DimensionalUnitsDlg.h"
#include "multiaxis/PositionPlot.h"
#include "settings_model/UnitTexts.h"
#include "settingsdlg/SettingsDlg.h"
#include "widgets/StepSpinBox.h"

MultiaxisConfig::MultiaxisConfig(Multiaxis& window) : window(window) {}

void MultiaxisConfig::loadUnitSettings()
{
    // Values go in as read: unlike applyUnits, nothing here clamps the coefficients or the
    // precision.
    IniSettings file(settingsIniPath());
    const ProgramSettingsFile::UnitOptions options = ProgramSettingsFile::readUnitOptions(file);
    UserUnits& units = window.units;
    units.recalcEnabled = options.recalcEnabled;
    units.units = options.units;
    units.coeff1 = options.coeff1;
    units.coeff2 = options.coeff2;
    units.precision = options.precision;
}

void MultiaxisConfig::saveUnitSettings()
{
    const UserUnits& units = window.units;
    ProgramSettingsFile::UnitOptions options;
    options.recalcEnabled = units.recalcEnabled;
    options.units = units.units;
    options.coeff1 = units.coeff1;
    options.coeff2 = units.coeff2;
    options.precision = units.precision;
    IniSaver file(settingsIniPath());
    ProgramSettingsFile::writeUnitOptions(file.settings(), options);
    commitOrReport(file);
}

QStringList MultiaxisConfig::serialList() const
{
    QStringList serials;
    // In slot order, so the dialog lists the axes as they appear on screen.
    for (int s = 0; s < window.axisCount(); ++s)
        serials.append(QString::number(window.settingsDlgs[window.axisOrder[s]]->controllerSettings->serialNumber));
    return serials;
}

void MultiaxisConfig::saveLastGroup()
{
    QVector<unsigned int> serials;
    for (int s = 0; s < window.axisCount(); ++s)
        serials.append(window.settingsDlgs[window.axisOrder[s]]->controllerSettings->serialNumber);
    // With no open axis, nothing is written, and the group last saved stays in the file.
    if (serials.isEmpty())
        return;
    IniSaver file(settingsIniPath());
    ProgramSettingsFile::writeControllerSet(file.settings(), serials);
    commitOrReport(file);
}

void MultiaxisConfig::commitOrReport(IniSaver& file)
{
    QString reason;
    if (file.commit(&reason))
        return;
    // The report is parented to the window, and each of its lines also goes to the program log at
    // level 1.
    SettingsWriteReport::fileFailed(&window, file.path(), reason, [](const QString& line) { MessageLog::insertProgramLine(line, 1); });
}

void MultiaxisConfig::applyUnits(bool enabled, const QString& unitText, uint coeff1, uint coeff2, uint precision)
{
    UserUnits& units = window.units;
    units.recalcEnabled = enabled;
    units.units = unitText;
    // A coefficient of 0 becomes 1, and one above UserUnits::maxCoefficient becomes that maximum;
    // precision is only capped.
    units.coeff1 = std::clamp(coeff1, 1u, UserUnits::maxCoefficient);
    units.coeff2 = std::clamp(coeff2, 1u, UserUnits::maxCoefficient);
    units.precision = std::min(precision, UserUnits::maxPrecision);
    const double factor = units.ratio();

    for (int s = 0; s < window.axisCount(); ++s) {
        const int d = window.divisor(window.axisOrder[s]);
        for (StepSpinBox* box : {window.spinBox_moveTo[s], window.spinBox_shiftOn[s]}) {
            // The mode before the switch decides whether the value needs converting: a box already
            // in units keeps its number and only takes the new suffix, precision and factor.
            const int before = box->unitMode;
            if (enabled) {
                const int step = box->getStep();
                const int uStep = box->getUStep();
                box->setUnitMode(2, QLatin1Char(' ') + units.units, int(units.precision), factor);
                // Example: step 100, uStep 128 at divisor 256 is 100.5 full steps, and with a
                // factor of 2 the box shows 201, rounded to the precision.
                if (before != 2)
                    box->setValue(double(units.roundedToPrecision(UserUnits::fullSteps(step, uStep, d) * factor)));
            } else {
                // The value and the origin are read before setUnitMode, while the box still holds
                // them in units.
                const double value = box->value();
                // A target nobody touched in units goes back to the pair it was, not to one
                // rounded through them.
                const std::optional<StepSpinBox::UnitsOrigin> origin = box->unitsOrigin();
                box->setUnitMode(1, stepperPositionUnit, 0);
                if (before == 2) {
                    const UserUnits::StepPair pair =
                        origin ? UserUnits::StepPair{origin->step, origin->uStep}
                               : UserUnits::nearestStepPair(units.unitsToSteps(value), window.targetDivisor(window.axisOrder[s]));
                    box->setValue(pair.step, pair.uStep);
                    // The box's factor is restored to the axis' divisor after the pair is set.
                    box->setStepFactor(d);
                }
            }
        }
        window.showTargetUnit(s, window.axisOrder[s]);
    }
}

void MultiaxisConfig::openCalibration()
{
    const UserUnits& units = window.units;
    // The dialog starts from the window's current units and from the serials in slot order.
    auto* dialog = new DimensionalUnitsDlg(&window, Multiaxis::tr("Dimensional unit setup"), units.recalcEnabled,
                                           units.units, units.coeff1, units.coeff2, units.precision, serialList());
    const QMetaObject::Connection unitsLink =
        QObject::connect(dialog, &DimensionalUnitsDlg::sendUnits, &window, &Multiaxis::receiveUnits);
    const QMetaObject::Connection serialsLink =
        QObject::connect(dialog, &DimensionalUnitsDlg::sendSerials, &window, &Multiaxis::receiveSerials);
    dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
    placeFirstShow(*dialog, &window);
    // Runs the dialog's own loop, so its signals reach the window while it is open; the links are
    // cut before the delete so none arrives afterwards.
    OpenBoxes::run(dialog);
    QObject::disconnect(unitsLink);
    QObject::disconnect(serialsLink);
    delete dialog;
}

void MultiaxisConfig::applyOrder(const QStringList& serials)
{
    const int n = window.axisCount();
    // Only a permutation of the open axes' serials is taken; anything else keeps the order.
    int order[Multiaxis::maxAxes] = {0, 1, 2};
    // A list of the wrong length leaves the order untouched.
    if (serials.size() != n)
        return;
    bool used[Multiaxis::maxAxes] = {false, false, false};
    for (int k = 0; k < n; ++k) {
        bool ok = false;
        // Example: with axis 0 at 10001 and axis 1 at 10002, "10002, 10001" gives order {1, 0, 2}.
        // An unparsable entry or a serial that is not open ends the loop with found at -1.
        const unsigned int serial = serials[k].trimmed().toUInt(&ok);
        int found = -1;
        for (int j = 0; ok && j < n; ++j) {
            // used[] keeps a repeated serial from taking the same axis twice, so a list with
            // duplicates is refused.
            if (!used[j] && window.settingsDlgs[j]->controllerSettings->serialNumber == serial)
                found = j;
        }
        if (found < 0)
            return;
        used[found] = true;
        order[k] = found;
    }

    const QList<StepSpinBox*>& spinBox_moveTo = window.spinBox_moveTo;
    const QList<StepSpinBox*>& spinBox_shiftOn = window.spinBox_shiftOn;
    struct Kept
    {
        int moveStep, moveUStep, divisor, shiftStep, shiftUStep;
        double moveValue, shiftValue;
        // What the operator left in the boxes untaken goes with the axis too.
        std::optional<QString> moveTyped, shiftTyped;
        std::optional<StepSpinBox::UnitsOrigin> moveOrigin, shiftOrigin;
    } kept[Multiaxis::maxAxes];
    // Indexed by axis, not by slot, and read before axisOrder changes, so each axis finds its own
    // values in whichever slot it lands in.
    for (int s = 0; s < n; ++s) {
        const int a = window.axisOrder[s];
        // The move-to box's step factor serves as the divisor for both boxes.
        kept[a] = {spinBox_moveTo[s]->getStep(),       spinBox_moveTo[s]->getUStep(),
                   spinBox_moveTo[s]->getStepFactor(), spinBox_shiftOn[s]->getStep(),
                   spinBox_shiftOn[s]->getUStep(),     spinBox_moveTo[s]->value(),
                   spinBox_shiftOn[s]->value(),        spinBox_moveTo[s]->untakenText(),
                   spinBox_shiftOn[s]->untakenText(),  spinBox_moveTo[s]->unitsOrigin(),
                   spinBox_shiftOn[s]->unitsOrigin()};
    }
    // All maxAxes entries are copied, so slots past n get the defaults 1 and 2 back.
    std::copy(order, order + Multiaxis::maxAxes, window.axisOrder);
    AxisSlotStatus& status = *window.slotStatus;
    for (int s = 0; s < n; ++s) {
        // The slot's widgets take the use and alarm state of the axis they show now.
        const int a = window.axisOrder[s];
        status.showAxisUse(s);
        // A style sheet left on the group box by the axis shown there before is cleared in the
        // same way as a live alarm is drawn.
        if (status.alarmShown[a] || !window.groupBox[s]->styleSheet().isEmpty())
            status.showAlarm(s, status.alarmShown[a]);
        const Kept& k = kept[window.axisOrder[s]];
        // The divisor first, so that the recorded pair comes back exactly.
        const struct {
            StepSpinBox* box;
            int step, uStep;
            double value;
            const std::optional<QString>& typed;
            const std::optional<StepSpinBox::UnitsOrigin>& origin;
        } boxes[] = {
            {spinBox_moveTo[s], k.moveStep, k.moveUStep, k.moveValue, k.moveTyped, k.moveOrigin},
            {spinBox_shiftOn[s], k.shiftStep, k.shiftUStep, k.shiftValue, k.shiftTyped, k.shiftOrigin}};
        for (const auto& b : boxes) {
            // A box in units takes back its number and the pair it came from; a box in steps takes
            // back its divisor and its pair.
            if (b.box->unitMode == 2) {
                b.box->setValue(b.value);
                b.box->setUnitsOrigin(b.origin);
            } else {
                b.box->setStepFactor(k.divisor);
                b.box->setValue(b.step, b.uStep);
            }
            // Text the operator typed but never took follows the axis as well.
            b.box->showUntakenText(b.typed);
        }
        window.showTargetUnit(s, a);
    }
    // The plot is rescaled once all slots show their new axes.
    window.plot->rescale();
}
