/*
 * Turns a user's close of a control window into the program's exit run, and asks Retry, Close or
 * Cancel through MessagePrompter when that exit fails or waits on a soft stop. closeGoesOn lets a
 * close made from code through, but defers a user's close to runExit. ask hands each answer to the
 * caller's Answers callbacks. Its Close logs why, then closes the window from code, which
 * closeGoesOn lets through. endQuestion withdraws a question still open for the window.
 */
#include "widgets/ExitOnClose.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "common/MessagePrompter.h"

namespace {

QString namesOr(const QString& stillMoving)
{
    // An empty list of names reads as "the controllers" in both the question and the log line.
    return stillMoving.isEmpty() ? QCoreApplication::translate("ExitOnClose", "the controllers") : stillMoving;
}

// The question of askWhileStopWaits is about its window; that of a failed exit the program never ends.
void ask(QWidget* window, MessagePrompter::Topic topic, const QString& text, const QString& stillMoving,
         const ExitOnClose::Answers& answers, ExitOnClose::Left left = ExitOnClose::Left::NotStopped)
{
    // The QPointer turns null if the window is deleted while the modal question is open.
    const QPointer<QWidget> alive(window);
    const QMessageBox::StandardButton answer = MessagePrompter::current()->promptAbout(
        topic, window, QMessageBox::Warning, QStringLiteral("Tolmo"), text,
        QMessageBox::Retry | QMessageBox::Close | QMessageBox::Cancel, QMessageBox::Cancel);
    // The window, and all the answers would act on, may have gone while it asked.
    if (!alive || (answers.over && answers.over()))
        return;
    switch (answer) {
    case QMessageBox::Retry:
        if (answers.retry)
            answers.retry();
        return;
    case QMessageBox::NoButton:
        // Ended from the program: the exit went on by itself.
        return;
    case QMessageBox::Close:
        // left picks the log line: Standing for no power-off, MayMove for possibly moving, and
        // otherwise, the default NotStopped, for not stopped.
        if (answers.log)
            answers.log((left == ExitOnClose::Left::Standing
                             ? QCoreApplication::translate("ExitOnClose",
                                                           "The operator closed the window without powering off %1.")
                         : left == ExitOnClose::Left::MayMove
                             ? QCoreApplication::translate("ExitOnClose",
                                                           "The operator closed the window; %1 may still be moving.")
                             : QCoreApplication::translate("ExitOnClose",
                                                           "The operator closed the window without stopping %1."))
                            .arg(namesOr(stillMoving)));
        // This close comes from code, so it is not spontaneous and closeGoesOn lets it through.
        window->close();
        return;
    // Cancel, the default button, and any other answer land here.
    default:
        if (answers.cancel)
            answers.cancel();
        return;
    }
}

} // namespace

bool ExitOnClose::closeGoesOn(QWidget* window, QCloseEvent* event, void (*runExit)(QWidget*))
{
    // Closes from code, such as the one ask makes, close at once.
    if (!event->spontaneous())
        return true;
    // Ignoring keeps the window open until runExit decides.
    event->ignore();
    // With the window as context, runExit runs after this close event returns, and is not run at
    // all if the window has gone first.
    QTimer::singleShot(0, window, [window, runExit] { runExit(window); });
    return false;
}

void ExitOnClose::askAfterFailedExit(QWidget* window, const QString& stillMoving, const QString& why,
                                     const Answers& answers, Left left)
{
    const QString question =
        left == Left::Standing
            ? QCoreApplication::translate("ExitOnClose",
                                          "Exit could not power off %1, which stands soft-stopped.\nRetry the "
                                          "exit, or close the window anyway?")
            : QCoreApplication::translate("ExitOnClose",
                                          "Exit could not stop %1, which may still be moving. STOP stops it "
                                          "while the window is open; once the window is closed, nothing here "
                                          "stops it.\nRetry the exit, or close the window anyway?");
    // An empty why adds no leading line; a why of "Timeout" gives "Timeout", a line break, then
    // the question.
    ask(window, nullptr, (why.isEmpty() ? QString() : why + QLatin1Char('\n')) + question.arg(namesOr(stillMoving)),
        stillMoving, answers, left);
}

void ExitOnClose::askWhileStopWaits(QWidget* window, const QString& stillMoving, const QString& why,
                                    const Answers& answers)
{
    // Here why is joined with a line break even when empty, and the window is the topic that
    // endQuestion dismisses by.
    ask(window, window,
        why + QLatin1Char('\n')
            + QCoreApplication::translate("ExitOnClose",
                                          "%1 may still be moving. STOP stops it while the window is "
                                          "open; once the window is closed, nothing here stops it.\n"
                                          "Retry waits on and the exit goes on by itself once the soft "
                                          "stop has gone; Close closes the window anyway.")
                  .arg(namesOr(stillMoving)),
        stillMoving, answers);
}

void ExitOnClose::endQuestion(QWidget* window)
{
    MessagePrompter::current()->dismiss(window);
}
