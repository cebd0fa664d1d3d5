#ifndef RECORDINGPROMPTER_H
#define RECORDINGPROMPTER_H

#include "common/MessagePrompter.h"

#include <QStringList>

#include <functional>
#include <utility>

// Answers every message box with Ok and keeps its text; a box the program ends while it is
// "open" (dismiss of its topic) answers NoButton.
class RecordingPrompter : public MessagePrompter
{
public:
    QStringList texts;
    QList<QWidget*> parents;
    // Runs while a box is "open", as the user's event loop would.
    std::function<void()> whileOpen;
    bool dismissed = false;
    QMessageBox::StandardButton prompt(QWidget* parent, QMessageBox::Icon, const QString&, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        texts << text;
        parents << parent;
        dismissed = false;
        const Topic outer = std::exchange(open, takeTopic());
        if (whileOpen)
            whileOpen();
        open = outer;
        return dismissed ? QMessageBox::NoButton : QMessageBox::Ok;
    }
    void dismiss(Topic topic) override { dismissed = dismissed || (topic && topic == open); }

private:
    Topic open = nullptr;
};

#endif // RECORDINGPROMPTER_H
