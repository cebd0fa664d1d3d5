#ifndef OPENBOXES_H
#define OPENBOXES_H

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// Every box of the program (questions, warnings, results, waits, the settings dialog's file and
// report dialogs) is shown without Qt's modality, which would drop a press on STOP in the window
// under it before any code sees it. While a box is up, this one application event filter is the
// gate, and its rule is:
// - the user's presses and keys reach the box on top, with what it holds and the windows opened
//   with it (or a window in it) as parent, and the presses the stop controls the control
//   windows name here (of keys, Space on a focused one: Return and Enter are the box's);
// - a press on a stop control, on a window under the box or on its title bar (the window made
//   active), and the window manager's close of such a window, raise the box over every window
//   and give it the keyboard back, as for a modal dialog;
// - an open popup or tooltip takes them as Qt hands them to it, whoever opened it (a completion
//   or combo list, a menu), so Escape and a press outside close it as under a modal dialog; a
//   press on a stop control outside it closes it and is the stop control's, and so with a
//   widget of a box that grabs the mouse (the colour box's screen pick), whose grab ends as
//   Escape ends it. A box that shows closes the popups open under it;
// - a box opens clear of the stop controls on show, where the screen has room;
// - a dialog shown from a box (the file dialog's own questions) becomes a box: without modality,
//   which would block STOP, and on top until it goes;
// - releases pass, so that whatever was held before the box (a jog) ends as usual; but a key
//   held as the box came up presses none of its buttons (KeysFromBefore).
class OpenBoxes : public QObject
{
    Q_OBJECT

public:
    // A stop button that works over every box; forgotten when destroyed.
    static void letThrough(QObject* control);
    // Shows the box and returns its result once it is done or hidden: an answer the caller waits
    // for, with the program's own events (and STOP) going on meanwhile.
    static int run(QDialog* box);
    // The box gates input whenever it is on show, by show() or run(); called once per box.
    static void follow(QDialog* box);
    // The box on top, null when none is up.
    static QWidget* top();

signals:
    void hidden(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static OpenBoxes& self();
    void shown(QWidget* box);
    void gone(QWidget* box);
    void endGrabs();
    // Raises the box on top and gives it the keyboard, once the event at hand is handled.
    void bringUp();
    // Whether the user's event reaches watched while a box is up.
    bool reaches(QObject* watched, QEvent* event) const;
    bool isStopControl(const QObject* watched) const;

    QList<QPointer<QWidget>> onShow;
    QList<QPointer<QObject>> stopControls;
    bool bringing = false;
    QObject* endingGrab = nullptr;
};

#endif // OPENBOXES_H
