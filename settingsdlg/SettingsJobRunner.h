#ifndef SETTINGSJOBRUNNER_H
#define SETTINGSJOBRUNNER_H

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

#include "device/AxisCourier.h"

class QLabel;
class QPushButton;
class QWidget;
class SettingsJob;

// Takes the settings dialog's transfers to the axis' courier, one job with its reply at a time
// in the courier's order, and says on the dialog's line what goes on: while a job runs, what it
// does and how far it is ("Reading the settings of SN 10001: 12 of 30"), or that it waits for a
// busy controller; after one that was cut short, that, with a button to read again. A job that
// found the controller gone is told so, on the line and in the log, after its reply.
class SettingsJobRunner : public QObject
{
    Q_OBJECT

public:
    using Reply = std::function<void(SettingsJob& job, AxisCourier::Outcome outcome)>;
    // How often the line shows the progress, and how long a job runs before the line shows it.
    static constexpr int progressMs = 100;

    // courier: the axis' own (not owned), which every job of the dialog goes through, so that
    // the axis' stops go first.
    SettingsJobRunner(QWidget* dialog, AxisCourier& courier);
    ~SettingsJobRunner() override;

    QLabel* line() const { return label; }
    QPushButton* readAgainButton() const { return readAgain; }

    // doing: what the line and the log say while it runs or waits; what: how the courier's lines
    // name it.
    void start(std::shared_ptr<SettingsJob> job, const QString& what, const QString& doing, Reply reply);
    bool busy() const { return !running.empty(); }
    // Cancel and the close: the jobs under way send nothing more, those waiting for the
    // controller go no further; their replies still come.
    void dropAll();
    // The line after a job: the text (empty: none), with the read offered again or not.
    void tell(const QString& text, bool offerRead);
    // What the line and the log say of a job that waits for a busy controller.
    static QString waitsText(const QString& doing);

signals:
    void busyChanged(bool busy);
    void readAgainClicked();

private:
    struct Running
    {
        std::shared_ptr<SettingsJob> job;
        QString doing;
        quint64 ticket = 0;
        bool waits = false;
    };
    void showProgress();
    // The courier found the job waiting for a busy controller: said once, in the log and on the line.
    void tellWaiting(const std::shared_ptr<SettingsJob>& job);

    AxisCourier& courier;
    QLabel* label;
    QPushButton* readAgain;
    QTimer progress;
    std::deque<Running> running;
    int ticks = 0;
};

#endif // SETTINGSJOBRUNNER_H
