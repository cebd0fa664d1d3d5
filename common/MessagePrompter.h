#ifndef MESSAGEPROMPTER_H
#define MESSAGEPROMPTER_H

#include <QMessageBox>
#include <QString>

// Shows a message and returns the button pressed; the caller waits for the answer while the
// program goes on (OpenBoxes: STOP works over the box). Pages, dialogs and the chart window ask
// through current(), so that tests can answer in place of the user.
class MessagePrompter
{
public:
    // What a box asks about, when the program may end it itself; null for none.
    using Topic = const void*;

    virtual ~MessagePrompter() = default;

    virtual QMessageBox::StandardButton prompt(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton);
    // The same for a box about `topic`: dismiss(topic) ends it.
    QMessageBox::StandardButton promptAbout(Topic topic, QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);
    // Ends the box on show about `topic`, which then answers QMessageBox::NoButton: what it asked
    // about has settled itself. A box opened over it stays. Nothing when none is on show.
    virtual void dismiss(Topic topic);

    // The prompter in use: QMessageBox unless one was installed.
    static MessagePrompter* current();
    // Installs a prompter (not owned); null puts QMessageBox back.
    static void install(MessagePrompter* prompter);

protected:
    // The topic of the prompt being asked, for prompt() to take as it begins.
    Topic takeTopic();

private:
    Topic asking = nullptr;
};

#endif // MESSAGEPROMPTER_H
