#include "common/OpenBoxes.h"

#include "common/KeysFromBefore.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "common/WindowPlacement.h"

#include <algorithm>

namespace {

const char* const boxMark = "tolmoOpenBox";

bool isUserPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// Whether o is the box or lies in it: a child, or a window opened with it as parent.
bool leadsTo(const QObject* o, const QObject* box)
{
    for (; o; o = o->parent()) {
        if (o == box)
            return true;
    }
    return false;
}

// Without handing the press that closes them on: the caller has its place.
void closePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->setAttribute(Qt::WA_NoMouseReplay);
        if (!popup->close())
            break;
    }
}

bool inPopup(const QObject* watched)
{
    if (!watched->isWidgetType())
        return false;
    const Qt::WindowType type = static_cast<const QWidget*>(watched)->window()->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

} // namespace

OpenBoxes& OpenBoxes::self()
{
    static OpenBoxes boxes;
    static const bool keysFollowed = KeysFromBefore::watch();
    Q_UNUSED(keysFollowed);
    return boxes;
}

void OpenBoxes::letThrough(QObject* control)
{
    OpenBoxes& boxes = self();
    if (!control || boxes.stopControls.contains(control))
        return;
    boxes.stopControls.append(control);
    connect(control, &QObject::destroyed, &boxes, [&boxes] { boxes.stopControls.removeAll(nullptr); });
}

void OpenBoxes::follow(QDialog* box)
{
    if (!box || box->property(boxMark).toBool())
        return;
    box->setProperty(boxMark, true);
    if (!box->isVisible())
        box->setWindowModality(Qt::NonModal);
    // Placed before the gate sees it shown: the gate names the stops it keeps clear of.
    keepOnScreen(box);
    OpenBoxes& boxes = self();
    box->installEventFilter(&boxes);
    connect(box, &QObject::destroyed, &boxes, [&boxes] { boxes.gone(nullptr); });
    if (box->isVisible())
        boxes.shown(box);
}

int OpenBoxes::run(QDialog* box)
{
    follow(box);
    const QPointer<QDialog> alive(box);
    QEventLoop loop;
    connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(&self(), &OpenBoxes::hidden, &loop, [&loop, box](QWidget* hiddenBox) {
        if (hiddenBox == box)
            loop.quit();
    });
    // As QDialog::exec: a box that goes when closed is deleted once its answer is taken.
    const bool deleteOnClose = box->testAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setResult(0);
    box->show();
    if (alive && box->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return QDialog::Rejected;
    const int result = box->result();
    if (deleteOnClose)
        delete box;
    return result;
}

QWidget* OpenBoxes::top()
{
    const QList<QPointer<QWidget>>& up = self().onShow;
    for (int i = up.size() - 1; i >= 0; --i) {
        if (up[i])
            return up[i];
    }
    return nullptr;
}

void OpenBoxes::shown(QWidget* box)
{
    onShow.removeAll(box);
    onShow.append(box);
    KeysFromBefore::boxShown();
    // Moved off the stop controls where the screen has room, made shorter only down to its minimum.
    QList<QWidget*> stops;
    for (const QPointer<QObject>& control : stopControls) {
        if (auto* widget = qobject_cast<QWidget*>(control.data()))
            stops.append(widget);
    }
    keepInSight(box, stops);
    // A popup open under the box would take the input the box holds.
    closePopups();
    // Installed anew, the filter goes ahead of the windows' own (the multi-axis jog keys).
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void OpenBoxes::gone(QWidget* box)
{
    const bool wasUp = box && onShow.contains(box);
    onShow.removeAll(box);
    onShow.removeAll(nullptr);
    if (onShow.isEmpty())
        qApp->removeEventFilter(this);
    if (wasUp)
        emit hidden(box);
}

void OpenBoxes::endGrabs()
{
    // Ended as its Escape ends it (the colour box's screen pick), the key going no further: the
    // box would take it as its own Escape.
    if (QWidget* grabber = QWidget::keyboardGrabber() ? QWidget::keyboardGrabber() : QWidget::mouseGrabber()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        endingGrab = grabber;
        QApplication::sendEvent(grabber, &escape);
        endingGrab = nullptr;
    }
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
}

void OpenBoxes::bringUp()
{
    if (bringing)
        return;
    bringing = true;
    // After the press or the activation has been handled, and the window manager's raise with it.
    QTimer::singleShot(0, this, [this] {
        bringing = false;
        QWidget* box = top();
        if (!box || !box->isVisible())
            return;
        box->raise();
        box->activateWindow();
    });
}

bool OpenBoxes::reaches(QObject* watched, QEvent* event) const
{
    const QWidget* box = top();
    if (!box)
        return true;
    if (isStopControl(watched)) {
        // Return and Enter answer the box, which takes the keyboard back as soon as a stop is
        // pressed; until it has, a focused stop button takes only Space.
        if (event->type() == QEvent::Shortcut)
            return false;
        return event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    }
    // Events for the window system's windows reach their widgets, where they are judged; a
    // shortcut reaches only the box's own actions.
    if (!watched->isWidgetType() && event->type() != QEvent::Shortcut)
        return true;
    // Qt gives an open popup every press and key until a press outside or Escape closes it:
    // dropped, they would leave it open for good with the input in it.
    return inPopup(watched) || leadsTo(watched, box);
}

bool OpenBoxes::isStopControl(const QObject* watched) const
{
    return std::any_of(stopControls.begin(), stopControls.end(), [watched](const QPointer<QObject>& c) {
        auto* button = qobject_cast<QWidget*>(c.data());
        return c == watched || (button && watched->isWidgetType() && button->isAncestorOf(static_cast<const QWidget*>(watched)));
    });
}

bool OpenBoxes::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The ...ToParent events too: a filter that comes before this one may take the others.
    const bool showing = type == QEvent::Show || type == QEvent::ShowToParent;
    if ((showing || type == QEvent::Hide || type == QEvent::HideToParent) && watched->isWidgetType()
        && watched->property(boxMark).toBool()) {
        auto* box = static_cast<QWidget*>(watched);
        if (showing)
            shown(box);
        else
            gone(box);
        return false;
    }
    if (onShow.isEmpty())
        return false;
    if (endingGrab && type == QEvent::KeyPress)
        return watched != endingGrab;
    // A dialog a box opens (the file dialog's own questions) is a box too: without modality,
    // which would block STOP, and on top until it goes.
    if (type == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && std::any_of(onShow.begin(), onShow.end(), [dialog](const QPointer<QWidget>& box) {
                return box && leadsTo(dialog, box);
            })) {
            dialog->setWindowModality(Qt::NonModal);
            follow(dialog);
        }
        return false;
    }
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    // A press on STOP goes to an open popup, which only closes at it, or to a widget that grabs
    // the mouse: STOP takes it at once.
    if (press && (inPopup(watched) || (watched->isWidgetType() && watched == QWidget::mouseGrabber()))) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* under = QApplication::widgetAt(mouse->globalPos());
        if (under && isStopControl(under)) {
            endGrabs();
            closePopups();
            QMouseEvent stopPress(QEvent::MouseButtonPress, under->mapFromGlobal(mouse->globalPos()), mouse->globalPos(),
                                  mouse->button(), mouse->buttons(), mouse->modifiers());
            QApplication::sendEvent(under, &stopPress);
            bringUp();
            return true;
        }
    }
    // The window manager's close of a window under a box waits, as the box's owner does.
    if (type == QEvent::Close) {
        if (!event->spontaneous() || reaches(watched, event))
            return false;
        event->ignore();
        bringUp();
        return true;
    }
    // A window under the box that becomes active (a press on its title bar or on STOP) hands
    // the keyboard back to the box.
    if (type == QEvent::WindowActivate && watched->isWidgetType() && !reaches(watched, event)) {
        bringUp();
        return false;
    }
    // A key held as the box came up answers nothing in it.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && leadsTo(watched, top())
        && KeysFromBefore::fromBefore(static_cast<QKeyEvent*>(event)))
        return true;
    if (!isUserPress(type))
        return false;
    const bool reached = reaches(watched, event);
    if (press && watched->isWidgetType() && (!reached || isStopControl(watched)))
        bringUp();
    return !reached;
}
