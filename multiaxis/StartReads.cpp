/*
 * Reads the identity and settings of every axis at start, each through its own courier, and waits
 * in a local event loop until every reply came. A busy box lists the axes still waited for; the
 * timer shows it only when replies take longer than boxAfterMs. Each reply records a failure in
 * deviceInitOk and lastFailedFunction, gives the read to its dialog and drops its name from the
 * list. The lists are indexed by the couriers' positions, so dialogs, handles and names must be at
 * least as long.
 */
#include "multiaxis/StartReads.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <vector>

#include "device/AxisCourier.h"
#include "device/ControllerSettings.h"
#include "device/SharedFlags.h"
#include "settings_model/ReconnectRead.h"
#include "settingsdlg/SettingsDlg.h"
#include "widgets/InfoBox.h"

void StartReads::run(const QList<AxisCourier*>& couriers, const QList<SettingsDlg*>& dialogs,
                     const QList<std::atomic<device_t>*>& handles, const QStringList& names)
{
    QEventLoop loop;
    InfoBox box;
    box.setIconType(0);
    box.setButtonsVisible(false);
    box.setMovieVisible(true);
    QStringList waiting = names;
    const auto showWaiting = [&] {
        box.setText(tr("Reading the identity and settings of %1").arg(waiting.join(QStringLiteral(", "))));
    };
    showWaiting();
    std::vector<std::shared_ptr<ReconnectRead>> reads;
    for (int i = 0; i < couriers.size(); ++i) {
        SettingsDlg* dialog = dialogs[i];
        // Copies: the courier's thread reads into them, this one hands them to the dialog.
        auto read = std::make_shared<ReconnectRead>(ReconnectRead::What::Both, *dialog->controllerSettings,
                                                    *dialog->motorSettings);
        reads.push_back(read);
        const QString name = names[i];
        ReconnectRead::send(
            *couriers[i], tr("Reading the controller identity"), read, handles[i], &loop,
            [&, dialog, read, name](result_t, AxisCourier::Outcome outcome) {
                const char* failed = read->identityOutcome.failed;
                if (outcome != AxisCourier::Outcome::Done || failed) {
                    deviceInitOk.store(false);
                    // A failure without a named function is recorded as get_serial_number.
                    lastFailedFunction.store(failed ? failed : "get_serial_number");
                }
                dialog->takeStartRead(*read);
                waiting.removeOne(name);
                // The loop ends only with the last reply, whatever order the couriers answer in.
                if (!waiting.isEmpty()) {
                    showWaiting();
                    return;
                }
                box.hide();
                loop.quit();
            });
    }
    // Parented to the loop, so the timer is dropped with it.
    QTimer::singleShot(boxAfterMs, &loop, [&] {
        if (!waiting.isEmpty())
            box.show();
    });
    // When every reply already came, the loop would never be quit, so it is not entered.
    if (!waiting.isEmpty())
        loop.exec();
    box.hide();
}
