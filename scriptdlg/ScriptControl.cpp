/*
 * Forwards the window's Start, Stop and close to the engine and its own requests back to the
 * window. The constructor queues the agent's and thread's signals into the GUI thread, starts the
 * engine thread, then shows the idle state. After every request and every finished run, showState
 * reads isBusy to set the buttons and the editor. The window is held through a guarded pointer, so
 * each step that touches it checks it first.
 */
#include "scriptdlg/ScriptControl.h"

#include <QPushButton>
#include <QTextEdit>

#include "scriptdlg/ScriptDlg.h"
#include "scriptdlg/ScriptEngineThread.h"
#include "scriptdlg/scriptAgent.h"

ScriptControl::ScriptControl(ScriptDlg* scriptDialog, std::unique_ptr<ScriptEngineThread> engine, LineMarks marks,
                             QObject* parent)
    : QObject(parent), dialog(scriptDialog), engineThread(std::move(engine))
{
    // The agent and the thread emit in the script thread: queued into the GUI thread.
    if (marks == LineMarks::Running)
        connect(engineThread->agent(), &scriptAgent::positionChanged, scriptDialog,
                &ScriptDlg::OnScriptExecPositionChanged, Qt::QueuedConnection);
    // The exception link is made for both LineMarks values; only the running-line marks depend on
    // marks.
    connect(engineThread->agent(), &scriptAgent::exceptionThrown, scriptDialog, &ScriptDlg::OnExceptionThrown,
            Qt::QueuedConnection);
    connect(engineThread.get(), &ScriptEngineThread::logLine, this, &ScriptControl::logLine, Qt::QueuedConnection);
    // The buttons follow the end of a run, not the polling: a lost controller stops the polling's
    // refresh, not the engine.
    connect(engineThread.get(), &ScriptEngineThread::runFinished, this, &ScriptControl::showState,
            Qt::QueuedConnection);
    connect(scriptDialog, &ScriptDlg::start, this, &ScriptControl::startScript);
    connect(scriptDialog, &ScriptDlg::stop, this, &ScriptControl::stopScript);
    // Closing the window, by any path, stops the run, as Stop does.
    connect(scriptDialog, &QDialog::finished, this, &ScriptControl::stopScript);
    engineThread->startThread();
    showState();
}

ScriptControl::~ScriptControl() = default;

bool ScriptControl::isBusy() const
{
    return engineThread->isBusy();
}

bool ScriptControl::holdsController() const
{
    return engineThread->holdsController();
}

bool ScriptControl::quit(int ms)
{
    engineThread->requestQuit();
    return engineThread->waitFinished(ms);
}

void ScriptControl::barCalls()
{
    engineThread->barCalls();
}

bool ScriptControl::startScript()
{
    if (!dialog)
        return false;
    const bool started = engineThread->requestRun(dialog->editor()->toPlainText());
    // Refreshed at once: isBusy already counts a requested run, so the buttons flip before the
    // tick starts the evaluation.
    showState();
    return started;
}

void ScriptControl::stopScript()
{
    engineThread->requestStop();
    showState();
}

void ScriptControl::showState()
{
    if (!dialog)
        return;
    const bool busy = isBusy();
    // Buttons are found by object name; a window without one of them is simply skipped.
    for (const char* name : {"startBtn", "loadBtn", "saveBtn"}) {
        if (auto* button = dialog->findChild<QPushButton*>(QLatin1String(name)))
            button->setEnabled(!busy);
    }
    if (auto* button = dialog->findChild<QPushButton*>(QStringLiteral("stopBtn")))
        button->setEnabled(busy);
    const Qt::TextInteractionFlags interaction = busy ? Qt::NoTextInteraction : Qt::TextEditorInteraction;
    if (dialog->editor()->textInteractionFlags() != interaction)
        dialog->editor()->setTextInteractionFlags(interaction);
}
