/*
 * Shows a message box through OpenBoxes and turns its outcome into a standard button, while
 * letting the program close a box itself by topic. promptAbout stores the topic in asking, and
 * prompt takes it at once, so a topic applies only to the prompt that follows it. A prompt with a
 * topic lists its stack entry in asked while its box runs. dismiss marks the first live entry for
 * that topic and ends its box, which then answers NoButton.
 */
#include "common/MessagePrompter.h"

#include <QList>
#include <QPointer>

#include <utility>

#include "common/OpenBoxes.h"

namespace {

MessagePrompter* installed = nullptr;

struct AskedBox
{
    MessagePrompter::Topic topic;
    QPointer<QMessageBox> box;
    bool dismissed;
};
// The boxes on show that the program may end, innermost last.
QList<AskedBox*> asked;

} // namespace

QMessageBox::StandardButton MessagePrompter::prompt(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                    const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    // On the heap: a window closed while its box is up takes the box with it.
    const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    // takeTopic clears asking, so a plain prompt() gets a null topic and is never listed.
    AskedBox entry{takeTopic(), box, false};
    if (entry.topic)
        asked.append(&entry);
    OpenBoxes::run(box);
    // The entry lives on this stack frame, so it is unlisted before returning; dismiss never
    // reaches a stale one.
    asked.removeAll(&entry);
    // A box deleted meanwhile, for instance with its parent window, answers NoButton.
    if (!box)
        return QMessageBox::NoButton;
    // The escape button or the title bar's close answer as that button.
    const QMessageBox::StandardButton answer =
        entry.dismissed        ? QMessageBox::NoButton
        : box->clickedButton() ? box->standardButton(box->clickedButton())
                               : QMessageBox::StandardButton(box->result());
    delete box;
    return answer;
}

QMessageBox::StandardButton MessagePrompter::promptAbout(Topic topic, QWidget* parent, QMessageBox::Icon icon,
                                                         const QString& title, const QString& text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton)
{
    asking = topic;
    return prompt(parent, icon, title, text, buttons, defaultButton);
}

MessagePrompter::Topic MessagePrompter::takeTopic()
{
    return std::exchange(asking, nullptr);
}

void MessagePrompter::dismiss(Topic topic)
{
    // The search starts with the outermost box, so when two boxes share a topic the earlier one is
    // ended.
    for (AskedBox* entry : asked) {
        if (entry->topic != topic || !entry->box || entry->dismissed)
            continue;
        entry->dismissed = true;
        // done() emits finished, which quits the loop that OpenBoxes::run waits in.
        entry->box->done(QMessageBox::NoButton);
        return;
    }
}

MessagePrompter* MessagePrompter::current()
{
    static MessagePrompter standard;
    return installed ? installed : &standard;
}

void MessagePrompter::install(MessagePrompter* prompter)
{
    installed = prompter;
}
