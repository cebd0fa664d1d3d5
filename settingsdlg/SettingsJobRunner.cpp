#include "settingsdlg/SettingsJobRunner.h"

#include <QLabel>
#include <QPushButton>

#include "log/MessageLog.h"
#include "settings_model/SettingsJob.h"

QString SettingsJobRunner::waitsText(const QString& doing)
{
    return tr("%1 waits for the controller.").arg(doing);
}

SettingsJobRunner::SettingsJobRunner(QWidget* dialog, AxisCourier& courier)
    : QObject(dialog), courier(courier), label(new QLabel(dialog)), readAgain(new QPushButton(tr("Read again"), dialog))
{
    label->setObjectName(QStringLiteral("transferLbl"));
    label->setWordWrap(true);
    label->hide();
    readAgain->setObjectName(QStringLiteral("readAgainBtn"));
    readAgain->hide();
    connect(readAgain, &QPushButton::clicked, this, &SettingsJobRunner::readAgainClicked);
    progress.setInterval(progressMs);
    connect(&progress, &QTimer::timeout, this, &SettingsJobRunner::showProgress);
}

SettingsJobRunner::~SettingsJobRunner()
{
    // A job of this dialog still under way goes no further.
    dropAll();
}

void SettingsJobRunner::start(std::shared_ptr<SettingsJob> job, const QString& what, const QString& doing, Reply reply)
{
    const bool wasBusy = busy();
    running.push_back(Running{job, doing});
    tell(QString(), false);
    ticks = 0;
    progress.start();
    // The operator's jobs wait their turn however slow the controller is: Cancel, the close or a
    // stop ends them.
    running.back().ticket = courier.sendJob(
        AxisCourier::Kind::Transfer, what, [job](DeviceInterface& device, device_t) { return job->run(device); }, this,
        [this, job, doing, reply](result_t, AxisCourier::Outcome outcome) {
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (it->job == job) {
                    running.erase(it);
                    break;
                }
            }
            if (running.empty()) {
                progress.stop();
                label->hide();
            }
            // The controls come back before the reply runs: it may show a box, or start the next job.
            if (running.empty())
                emit busyChanged(false);
            reply(*job, outcome);
            // Said once, whatever the job was: polling tells the loss and the return.
            if (job->controllerLost() && !job->wasDropped()) {
                const QString text = tr("%1 was cut short: the controller is lost.").arg(doing);
                MessageLog::insertProgramLine(text, 2);
                tell(text, true);
            }
        },
        [this, job] { tellWaiting(job); });
    if (!wasBusy)
        emit busyChanged(true);
}

void SettingsJobRunner::dropAll()
{
    for (const Running& entry : running) {
        entry.job->drop();
        courier.withdraw(entry.ticket);
    }
}

void SettingsJobRunner::tell(const QString& text, bool offerRead)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    readAgain->setVisible(offerRead);
}

void SettingsJobRunner::tellWaiting(const std::shared_ptr<SettingsJob>& job)
{
    for (Running& entry : running) {
        if (entry.job != job || entry.waits)
            continue;
        entry.waits = true;
        MessageLog::insertProgramLine(waitsText(entry.doing), 2);
    }
    showProgress();
}

void SettingsJobRunner::showProgress()
{
    if (running.empty())
        return;
    const Running& shown = running.front();
    // Until its first record is in, a job that waits says so at once.
    if (shown.waits && shown.job->done() == 0) {
        label->setText(waitsText(shown.doing));
        label->show();
        return;
    }
    label->setText(tr("%1: %2 of %3").arg(shown.doing).arg(shown.job->done()).arg(shown.job->total()));
    // A job of a normal controller is in before the line would show.
    if (++ticks >= 2)
        label->show();
}
