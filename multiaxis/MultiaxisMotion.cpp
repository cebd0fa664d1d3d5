/*
 * Sends the multi-axis window's motion commands to each axis through that axis' courier: stop and
 * soft stop, zero, move-to and shift-on from the slot boxes, plot clicks, and jogs from keys and
 * buttons. Every command counts itself through commanded(), which ends the axis' shift carry and
 * bumps its entry in shifts, so a late shift reply can tell whether another command followed it.
 * reachable() gates most commands by the axis' use and logs only the first skip of a spell, while
 * stops and jog releases go wherever hasSomethingToStop allows. Jog actions come from jogTracker
 * and reach the controllers through sendJog; slots map to axes through window.axisOrder.
 */
#include "multiaxis/MultiaxisMotion.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "device/DeviceInterface.h"
#include "device/MotionRules.h"
#include "mainwindow/ZeroCommand.h"
#include "settingsdlg/SettingsDlg.h"
#include "widgets/ButtonPress.h"
#include "widgets/StepSpinBox.h"

// Every action the tracker produces for a slot reaches the controllers through sendJog.
MultiaxisMotion::MultiaxisMotion(Multiaxis& window)
    : jogTracker(window.axisCount(), [this](const JogTracker::Action& action) { sendJog(action); }), window(window)
{
}

void MultiaxisMotion::commanded(int axis)
{
    // Stored before the send, so a carry computed for an earlier shift is not added to whatever
    // follows this command.
    window.axes->shiftCarry[axis].store(0.0);
    // A shift's answer still on its way carries nothing over this command.
    ++shifts[axis];
}

void MultiaxisMotion::command(int axis, AxisCourier::Kind kind, const QString& what, AxisCourier::Command call,
                              AxisCourier::Reply reply)
{
    // Counted before the send: a failing shift reply that arrives later sees a newer number and
    // leaves the zeroed carry alone.
    commanded(axis);
    window.couriers[axis]->send(kind, what, std::move(call), &window, std::move(reply));
}

void MultiaxisMotion::command(int axis, AxisCourier::Kind kind, const QString& what,
                              result_t (DeviceInterface::*call)(device_t), AxisCourier::Reply reply)
{
    // Wraps the member pointer in a Command lambda, so both overloads reach the courier the same
    // way.
    command(
        axis, kind, what, [call](DeviceInterface& gateway, device_t id) { return (gateway.*call)(id); },
        std::move(reply));
}

void MultiaxisMotion::commandAll(AxisCourier::Kind kind, const QString& what, result_t (DeviceInterface::*call)(device_t))
{
    // Unreachable axes are skipped one by one; each logs at most once per spell through
    // reachable().
    for (int a = 0; a < window.axisCount(); ++a) {
        if (reachable(a, what))
            command(a, kind, what, call);
    }
}

bool MultiaxisMotion::reachable(int a, const QString& what)
{
    // Only Working passes; any other use both refuses the command and gives the reason for the log
    // line.
    const AxisUse use = MultiaxisAxes::commandUse(window.samples[a].use(), window.deviceHandle[a].load());
    if (use == AxisUse::Working)
        return true;
    // The flag stays set until axisWorking() clears it, so repeated commands to a lost axis log a
    // single line.
    if (!skipLogged[a]) {
        skipLogged[a] = true;
        window.logLine(MultiaxisAxes::skipText(window.axes->axisNamed(a), what, use));
    }
    return false;
}

void MultiaxisMotion::stopAll(AxisCourier::Kind kind, const QString& what, const AxisCourier::Command& command)
{
    // Handed to every courier at once: no axis waits for another's controller. One away gets
    // its stop once polling has opened it again.
    for (int a = 0; a < window.axisCount(); ++a) {
        // hasSomethingToStop decides here instead of reachable, so a lost axis still gets its stop
        // queued and nothing is logged as skipped.
        if (!window.hasSomethingToStop(a))
            continue;
        // Sent without a reply or window context: the stop's outcome is left to the courier.
        window.couriers[a]->send(kind, what, command);
        commanded(a);
    }
    // The keys still held go on as held: their repeats start nothing, their release stops nothing.
    jogTracker.releaseAll();
}

void MultiaxisMotion::stop()
{
    // The hard stop goes straight to the gateway's command_stop.
    stopAll(AxisCourier::Kind::Stop, Multiaxis::tr("Stop"), [](DeviceInterface& gateway, device_t id) { return gateway.command_stop(id); });
}

void MultiaxisMotion::softStop()
{
    // MotionRules::softStopNow picks the stop that applies on each axis; the Stop action is passed
    // for every axis.
    stopAll(AxisCourier::Kind::SoftStop, Multiaxis::tr("Soft stop"), [](DeviceInterface& gateway, device_t id) {
        return MotionRules::softStopNow(gateway, id, MotionRules::SoftStopAction::Stop);
    });
}

void MultiaxisMotion::zeroAll()
{
    const QString what = Multiaxis::tr("Zero");
    for (int a = 0; a < window.axisCount(); ++a) {
        SettingsDlg* dialog = window.settingsDlgs[a];
        // A zero still waiting for its reply blocks another on the same axis; the dialog pointer
        // is read first but used only past this check.
        if (zeroWaits[a] || !reachable(a, what))
            continue;
        // The job is shared by the command and its reply, so it outlives both; it holds the
        // dialog's motor and slider settings and a pointer to the axis' handle.
        auto job = std::make_shared<ZeroCommand::Job>(*dialog->motorSettings, *dialog->sliderSettings,
                                                      &window.deviceHandle[a]);
        // The plot shows the controller's borders, and no slider's range bounds them here.
        job->slider.loadFromDevice = true;
        job->sliderMin = INT_MIN;
        job->sliderMax = INT_MAX;
        // Set before the send and cleared by the reply whatever the outcome, so one failed zero
        // never blocks the next.
        zeroWaits[a] = true;
        command(
            a, AxisCourier::Kind::Command, what,
            [job](DeviceInterface& gateway, device_t) { return ZeroCommand::run(*job, gateway); },
            [this, a, job, dialog](result_t) {
                // Cleared first: even a job that never ran, or a reply after shutdown, frees the
                // axis for the next zero.
                zeroWaits[a] = false;
                // Not sent: the courier has said why.
                if (!job->ran || window.isShutDown())
                    return;
                // Only outcomes other than Zeroed are logged here, and only when the courier does
                // not report them itself.
                if (job->outcome != ZeroCommand::Outcome::Zeroed && !job->courierTells)
                    window.logLine(window.axes->axisNamed(a) + QStringLiteral(": ") + ZeroCommand::message(job->outcome),
                                   ZeroCommand::messageLevel(job->outcome));
                // Hands the job's answer to the axis' dialog.
                ZeroCommand::takeAnswer(*job, *dialog);
            });
    }
}

bool MultiaxisMotion::slotTarget(int slot, double value, bool plotClick, UserUnits::StepPair* target,
                                 long double carried, long double* wanted) const
{
    // A slot past the axis count gives nothing to send.
    if (slot < 0 || slot >= window.axisCount())
        return false;
    // Adds the carried full steps before the non-finite check, so an infinite carry fails as well.
    const long double steps = window.units.displayToSteps(value) + carried;
    if (!std::isfinite(steps))
        return false;
    // wanted gets the full steps before rounding; moveAll subtracts the sent pair from it to find
    // the next carry.
    if (wanted)
        *wanted = steps;
    const int d = window.targetDivisor(window.axisOrder[slot]);
    *target = plotClick ? UserUnits::clickStepPair(steps, d) : UserUnits::nearestStepPair(steps, d);
    return true;
}

void MultiaxisMotion::moveAll(bool shift)
{
    const int n = window.axisCount();
    const QString what = shift ? Multiaxis::tr("Shift on") : Multiaxis::tr("Move to");
    // Every box is read before the first command goes out; one that holds no target stops all.
    for (int s = 0; s < n; ++s) {
        StepSpinBox* box = shift ? window.spinBox_shiftOn[s] : window.spinBox_moveTo[s];
        // A non-empty reason means the box holds text it did not accept; the first such box ends
        // the whole command before anything is sent.
        const QString why = TypedText::take(box);
        if (!why.isEmpty()) {
            window.logLine(Multiaxis::tr("%1: %2: %3; nothing was sent.")
                               .arg(window.axes->axisNamed(window.axisOrder[s]), what, why));
            box->setFocus();
            return;
        }
    }
    UserUnits::StepPair targets[Multiaxis::maxAxes];
    bool valid[Multiaxis::maxAxes] = {false, false, false};
    // A shift in units goes to the nearest microstep; what that leaves out goes with the next.
    const bool carries = shift && window.units.recalcEnabled;
    long double wanted[Multiaxis::maxAxes] = {0, 0, 0};
    for (int s = 0; s < n; ++s) {
        const StepSpinBox* box = shift ? window.spinBox_shiftOn[s] : window.spinBox_moveTo[s];
        const int a = window.axisOrder[s];
        // The carry belongs to the axis, not the slot, so a reordered slot keeps its axis'
        // remainder.
        const long double carried = carries ? window.axes->shiftCarry[a].load() : 0.0;
        // A target in units that nobody touched goes as it was given, to the microstep.
        const std::optional<StepSpinBox::UnitsOrigin> origin = box->unitsOrigin();
        // Units origin: the box still holds the step pair it was given. With carry 0 that pair
        // goes unchanged; with carry 0.25 and {2, 8} at 16, wanted is 2.75 and {2, 12} goes.
        if (origin) {
            const int d = window.targetDivisor(a);
            wanted[s] = (long double)(UserUnits::fullSteps(origin->step, origin->uStep, d)) + carried;
            targets[s] = carried == 0 ? UserUnits::StepPair{origin->step, origin->uStep}
                                      : UserUnits::nearestStepPair(wanted[s], d);
            valid[s] = true;
        } else if (window.units.recalcEnabled) {
            // Units typed or recalculated: converted through slotTarget, which can fail on a
            // non-finite value and leave the slot invalid.
            valid[s] = slotTarget(s, box->value(), false, &targets[s], carried, &wanted[s]);
        } else {
            // No units: the box's own step and microstep go as they stand.
            targets[s] = {box->getStep(), box->getUStep()};
            valid[s] = true;
        }
    }
    for (int s = 0; s < n; ++s) {
        const int a = window.axisOrder[s];
        // An invalid target is skipped without a word; an unreachable axis logs once through
        // reachable().
        if (!valid[s] || !reachable(a, what))
            continue;
        // A move counts again inside command(); a shift without carry is sent directly below, so
        // this call is what ends its carry and counts it.
        if (!carries)
            commanded(a);
        const UserUnits::StepPair target = targets[s];
        if (!shift) {
            command(a, AxisCourier::Kind::Motion, Multiaxis::tr("Move to"), [target](DeviceInterface& gateway, device_t id) {
                return gateway.command_move(id, target.step, target.uStep);
            });
            continue;
        }
        const auto movr = [target](DeviceInterface& gateway, device_t id) {
            return gateway.command_movr(id, target.step, target.uStep);
        };
        AxisCourier::Reply carry;
        if (carries) {
            // What the move falls short of goes with the next shift, typed before this one's
            // answer came; a shift that failed carries what came before it, unless another
            // command came since.
            const double before = window.axes->shiftCarry[a].load();
            // New carry = wanted minus what is sent: wanted 2.53 at 16 sends {2, 8}, 2.5 full
            // steps, and 0.03 waits for the next shift.
            window.axes->shiftCarry[a].store(double(wanted[s])
                                             - UserUnits::fullSteps(target.step, target.uStep, window.targetDivisor(a)));
            // Counted here instead of in commanded(), which would zero the carry just stored.
            const quint64 shiftNumber = ++shifts[a];
            // Restores only on failure and only while shiftNumber is still the latest; a later
            // command leaves its own carry.
            carry = [this, a, before, shiftNumber](result_t result) {
                if (result != result_ok && shiftNumber == shifts[a])
                    window.axes->shiftCarry[a].store(before);
            };
        }
        // carry is empty when no carry is kept, so no reply runs.
        window.couriers[a]->send(AxisCourier::Kind::Motion, Multiaxis::tr("Shift on"), movr, &window, carry);
    }
}

void MultiaxisMotion::pickXY(const QPointF& point)
{
    const double coordinates[2] = {point.x(), point.y()};
    // The first two slots take the click's x and y; on a single-axis window only x is used.
    for (int s = 0; s < 2 && s < window.axisCount(); ++s) {
        UserUnits::StepPair target;
        const int a = window.axisOrder[s];
        if (!slotTarget(s, coordinates[s], true, &target) || !reachable(a, Multiaxis::tr("Move to")))
            continue;
        moveTo(a, target);
    }
}

void MultiaxisMotion::pickZ(const QPointF& point)
{
    UserUnits::StepPair target;
    // The third slot takes the click's y, and only on a window with at least three axes.
    if (window.axisCount() < 3 || !slotTarget(2, point.y(), true, &target)
        || !reachable(window.axisOrder[2], Multiaxis::tr("Move to")))
        return;
    moveTo(window.axisOrder[2], target);
}

void MultiaxisMotion::moveTo(int a, UserUnits::StepPair target)
{
    // Goes through command(), so the move ends the axis' shift carry like any other.
    command(a, AxisCourier::Kind::Motion, Multiaxis::tr("Move to"), [target](DeviceInterface& gateway, device_t id) {
        return gateway.command_move(id, target.step, target.uStep);
    });
}

// ---- jogging

void MultiaxisMotion::sendJog(const JogTracker::Action& action)
{
    // Slots beyond the axis count are dropped without a log.
    if (action.slot < 0 || action.slot >= window.axisCount())
        return;
    const int a = window.axisOrder[action.slot];
    // A release follows the rule of the stops: one for a lost controller waits for its return.
    const bool release = action.command == JogTracker::Command::SoftStop;
    const QString what = action.command == JogTracker::Command::Left ? Multiaxis::tr("Jog left") : Multiaxis::tr("Jog right");
    // None sends nothing; a release needs something to stop, a jog needs a reachable axis, and
    // only the jog logs a skip.
    if (action.command == JogTracker::Command::None || (release ? !window.hasSomethingToStop(a) : !reachable(a, what)))
        return;
    switch (action.command) {
    case JogTracker::Command::Left:
        command(a, AxisCourier::Kind::Motion, what, &DeviceInterface::command_left);
        break;
    case JogTracker::Command::Right:
        command(a, AxisCourier::Kind::Motion, what, &DeviceInterface::command_right);
        break;
    case JogTracker::Command::SoftStop:
        // A stop that goes after the jog's start: it waits as long as it takes, a loss included.
        commanded(a);
        window.couriers[a]->send(AxisCourier::Kind::Release, Multiaxis::tr("Jog release"),
                                 [](DeviceInterface& gateway, device_t id) { return gateway.command_sstp(id); });
        break;
    case JogTracker::Command::None: break;
    }
}

void MultiaxisMotion::releaseJogs()
{
    // releaseAll(true) gives the slots still jogging; each gets its soft stop here.
    for (int slot : jogTracker.releaseAll(true))
        sendJog({slot, JogTracker::Command::SoftStop});
}

bool MultiaxisMotion::handleJogKey(QObject* object, QKeyEvent* event)
{
    const auto* widget = qobject_cast<QWidget*>(object);
    int slot = -1;
    JogTracker::Command direction = JogTracker::Command::None;
    // Only keys that keyJog maps to a slot and direction, sent to a widget of this window, are
    // handled.
    if (!widget || widget->window() != &window || !jogTracker.keyJog(event->key(), &slot, &direction))
        return false;
    // Arrows typed into a box edit it and move nothing.
    const QWidget* focus = QApplication::focusWidget();
    // A spin box or a child of one, such as its line edit, counts as editing.
    const bool editing = focus
                         && (qobject_cast<const QAbstractSpinBox*>(focus)
                             || qobject_cast<const QAbstractSpinBox*>(focus->parentWidget()));
    if (event->type() == QEvent::KeyPress) {
        // The tracker decides from editing and auto-repeat whether the press starts a jog.
        sendJog(jogTracker.keyPressed(event->key(), editing, event->isAutoRepeat()));
        // While editing the event goes on to the box, which uses the arrow itself.
        return !editing;
    }
    // The tracker learns of the release; the event is consumed on the same rule as the press.
    jogTracker.keyReleased(event->key(), event->isAutoRepeat());
    return !editing;
}

void MultiaxisMotion::holdJogButtonsBySpace()
{
    for (int s = 0; s < window.axisCount(); ++s) {
        for (QPushButton* button : {window.pushButton_joyDec[s], window.pushButton_joyInc[s]}) {
            // Each slot has a decrease and an increase button; which one is told by pointer.
            const bool increase = button == window.pushButton_joyInc[s];
            ButtonPress::heldBySpace(
                button, [this, button, s, increase] {
                    // The button's enabled state goes to the tracker, which decides whether a
                    // press of a disabled button jogs.
                    sendJog(jogTracker.buttonPressed(button, s, increase, button->isEnabled()));
                },
                [this, button] { sendJog(jogTracker.buttonReleased(button)); });
        }
    }
}

void MultiaxisMotion::handleJogButton(QObject* object, QEvent* event)
{
    for (int s = 0; s < window.axisCount(); ++s) {
        // The sender is matched by pointer against the jog buttons of each slot; any other object
        // falls through untouched.
        const bool decrease = object == window.pushButton_joyDec[s];
        if (!decrease && object != window.pushButton_joyInc[s])
            continue;
        auto* button = static_cast<QPushButton*>(object);
        // Press and double click both count as a press; only a release ends the jog.
        if (event->type() == QEvent::MouseButtonRelease)
            sendJog(jogTracker.buttonReleased(button));
        else
            sendJog(jogTracker.buttonPressed(button, s, !decrease, button->isEnabled()));
        // A button belongs to one slot, so the search ends at the first match.
        return;
    }
}

bool MultiaxisMotion::filterEvent(QObject* object, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Handled and consumed here whatever has the focus: a button would take the arrows.
        if (handleJogKey(object, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        handleJogButton(object, event);
        break;
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        // No release may ever come (a modal takes the mouse, the window is gone).
        if (object == &window)
            releaseJogs();
        break;
    case QEvent::WindowActivate:
        // Back in focus, the tracker takes keys again.
        if (object == &window)
            jogTracker.keyboardBack();
        break;
    case QEvent::ApplicationStateChange:
        // Any state but active, such as inactive or hidden, releases every held jog.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
            releaseJogs();
        else
            jogTracker.keyboardBack();
        break;
    default:
        break;
    }
    // Events other than the handled keys always go on to their receivers.
    return false;
}
