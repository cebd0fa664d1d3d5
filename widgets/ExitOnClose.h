#ifndef EXITONCLOSE_H
#define EXITONCLOSE_H

#include <QString>

#include <functional>

class QCloseEvent;
class QWidget;

// A control window's close from the title bar or the window manager runs the window's Exit, so
// that no controller is left moving where nothing in the program can stop it. The questions an
// exit asks, and what each answer does, are the same in every control window. Return answers
// each question with Cancel, which keeps the window and starts nothing: Return is the keyboard's
// STOP, and must never close the window over an axis that may move.
class ExitOnClose
{
public:
    // What a window does with the answers to its exit's questions.
    struct Answers
    {
        // The exit ended meanwhile (the window closes): the answer decides nothing.
        std::function<bool()> over;
        // Logs the line of a close that goes on (closedAnywayText).
        std::function<void(const QString&)> log;
        // Retry; none: the exit waits on by itself.
        std::function<void()> retry;
        // Cancel: the window stays.
        std::function<void()> cancel;
    };

    // From closeEvent. The program's own close (the end of its exit) goes on: true. Any other
    // close is ignored and runs runExit on the next turn of the event loop (Qt ignores a close
    // made inside a close).
    static bool closeGoesOn(QWidget* window, QCloseEvent* event, void (*runExit)(QWidget*));

    // What a failed exit left of the axes it names.
    enum class Left {
        NotStopped, // no stop of theirs went
        MayMove,    // a stop went, but they have not been seen standing since
        Standing    // seen standing since their stop: only the power off failed
    };
    // After an exit that could not stop the axes named in stillMoving (why, when given, says what
    // happened), or could not power them off: retry the exit, close all the same (logged), or
    // keep the window.
    static void askAfterFailedExit(QWidget* window, const QString& stillMoving, const QString& why,
                                   const Answers& answers, Left left = Left::NotStopped);
    // An exit whose soft stop for stillMoving has not gone yet (why says what it waits for): wait
    // on (Retry), close all the same (logged), or keep the window. When the soft stop goes
    // meanwhile, the window ends the question with endQuestion and goes on with the exit.
    static void askWhileStopWaits(QWidget* window, const QString& stillMoving, const QString& why,
                                  const Answers& answers);
    // Ends the window's question of askWhileStopWaits, if it is on show; a box over it stays.
    static void endQuestion(QWidget* window);
};

#endif // EXITONCLOSE_H
