#include "common/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace {

const QRect* screenHolding(QPoint point, const QVector<QRect>& screens)
{
    for (const QRect& screen : screens) {
        if (screen.contains(point))
            return &screen;
    }
    return nullptr;
}

const QRect* screenHoldingFrame(const QRect& frame, const QVector<QRect>& screens)
{
    if (const QRect* corner = screenHolding(frame.topLeft(), screens))
        return corner;
    const QRect* best = nullptr;
    qint64 most = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = &screen;
        }
    }
    return best ? best : (screens.isEmpty() ? nullptr : &screens.first());
}

// Frame margins the window manager gave the latest framed window: the best guess for a window
// not framed yet, whose own frame is unknown until it is on the screen.
QMargins& learnedFrame()
{
    static QMargins frame;
    return frame;
}

const char* const wantedSizeProperty = "tolmoWantedSize";
const char* const keeperName = "tolmoOnScreenKeeper";
const char* const cutSizeProperty = "tolmoCutSize";

// A screen half as wide again as the window has room to keep what it must leave in sight
// (1366x768 for a window of 800); on a smaller one the window may cover it.
bool roomBeside(const QRect& screen, const QRect& frame)
{
    return qint64(screen.width()) * 2 >= qint64(frame.width()) * 3;
}

bool framed(const QWidget& window)
{
    return window.frameGeometry() != window.geometry();
}

// How tall a frame kept clear of widgets stays: as tall as its contents need, or as it is when
// that is less, never below its minimum. Past that it is moved, not made shorter.
int heightKept(const QWidget& window, int needed, int frameHeight, int sides)
{
    const int minimum = window.minimumSize().expandedTo(window.minimumSizeHint()).height();
    return std::min(frameHeight, std::max(minimum, needed) + sides);
}

// Shown windows are put on their screen; lives as the window's child.
class OnScreenKeeper : public QObject
{
public:
    explicit OnScreenKeeper(QWidget* window) : QObject(window), window(window)
    {
        setObjectName(QLatin1String(keeperName));
        window->installEventFilter(this);
    }

    static OnScreenKeeper* of(const QWidget& window)
    {
        return dynamic_cast<OnScreenKeeper*>(
            window.findChild<QObject*>(QLatin1String(keeperName), Qt::FindDirectChildrenOnly));
    }

    // Where the widgets kept in sight are on the screen, those on show.
    QVector<QRect> areasInSight() const
    {
        QVector<QRect> areas;
        for (const QPointer<QWidget>& widget : inSight) {
            if (widget && widget->isVisible() && !widget->window()->isMinimized())
                areas.append(QRect(widget->mapToGlobal(QPoint()), widget->size()));
        }
        return areas;
    }

    QList<QPointer<QWidget>> inSight;
    // Inside the frame; 0: its minimum.
    int heightNeeded = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window->windowHandle() && event->type() == QEvent::Show) {
            holdFramePosition();
            return false;
        }
        if (watched != window || !window->isWindow())
            return false;
        if (event->type() == QEvent::Show) {
            // The window's own show handling first: a window may settle its size there.
            const bool handled = static_cast<QObject*>(window)->event(event);
            if (QWindow* handle = window->windowHandle()) {
                if (handle != watchedHandle) {
                    handle->installEventFilter(this);
                    watchedHandle = handle;
                }
            }
            awaitingFrame = !framed(*window);
            if (!maximised())
                place();
            // Where it goes: openbox at times maps the first window a program shows at the
            // screen's corner instead, and the window is put back once its frame is known.
            asked.reset();
            if (awaitingFrame && window->testAttribute(Qt::WA_Moved))
                asked = window->pos();
            return handled;
        }
        // Framed at last: the real frame may be larger than the guess the first placement had.
        if (awaitingFrame && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            && framed(*window)) {
            awaitingFrame = false;
            QMetaObject::invokeMethod(
                this, [this] {
                    if (window->isVisible() && !maximised())
                        place();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

    bool maximised() const { return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen); }

    void place()
    {
        if (QLayout* layout = window->layout())
            layout->activate();
        const QMargins frame = windowFrame(*window);
        const QSize sides(frame.left() + frame.right(), frame.top() + frame.bottom());
        // A top-level window's position is that of its frame.
        const QRect outer(window->pos(), window->size() + sides);
        QRect wanted = outer;
        if (asked && framed(*window)) {
            wanted.moveTopLeft(*asked);
            asked.reset();
        }
        const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint()) + sides;
        const QVector<QRect> screens = screenGeometries();
        QRect placed = frameOnScreen(wanted, minimum, screens);
        if (const QRect* screen = screenHoldingFrame(placed, screens); screen && roomBeside(*screen, placed)) {
            const int kept = heightKept(*window, heightNeeded, placed.height(), sides.height());
            const FrameClearing clear = clearOf({placed}, areasInSight(), *screen, kept);
            placed = QRect(placed.topLeft() + clear.shift, QSize(placed.width(), clear.height));
        }
        if (placed == outer)
            return;
        applyPlace(*window, QRect(placed.topLeft(), placed.size() - sides), window->size());
    }

private:
    // Until the window manager frames a window, Qt takes a position it is given as that of the
    // window's inside, and the title bar would land above it: the frame's place is asked for
    // as the window is mapped.
    void holdFramePosition()
    {
        QWindow* handle = window->windowHandle();
        if (!handle || framed(*window) || maximised() || !window->testAttribute(Qt::WA_Moved))
            return;
        handle->setFramePosition(window->pos());
    }

    QWidget* const window;
    QPointer<QWindow> watchedHandle;
    bool awaitingFrame = false;
    std::optional<QPoint> asked;
};

} // namespace

QRect frameOnScreen(const QRect& frame, QSize minimum, const QVector<QRect>& screens)
{
    const QRect* screen = screenHoldingFrame(frame, screens);
    if (!screen || screen->contains(frame))
        return frame;
    QRect placed(frame.topLeft(), frame.size().boundedTo(screen->size()).expandedTo(minimum));
    // The right and bottom edges onto the screen, then the top left corner, which wins.
    if (placed.right() > screen->right())
        placed.moveRight(screen->right());
    if (placed.bottom() > screen->bottom())
        placed.moveBottom(screen->bottom());
    if (placed.left() < screen->left())
        placed.moveLeft(screen->left());
    if (placed.top() < screen->top())
        placed.moveTop(screen->top());
    return placed;
}

FrameClearing clearOf(const QVector<QRect>& frames, const QVector<QRect>& areas, const QRect& screen,
                      int minimumHeight, const QRect& over)
{
    const int height = frames.isEmpty() ? 0 : frames.first().height();
    const auto covers = [&](QPoint shift, int tall) {
        for (const QRect& frame : frames) {
            const QRect moved(frame.topLeft() + shift, QSize(frame.width(), tall));
            for (const QRect& area : areas) {
                if (moved.intersects(area))
                    return true;
            }
        }
        return false;
    };
    FrameClearing kept{QPoint(), height};
    if (!covers(QPoint(), height))
        return kept;
    // Each edge of a frame just beside an area, or against the screen's edge.
    QVector<int> xs{0}, ys{0};
    for (const QRect& frame : frames) {
        xs << screen.left() - frame.left() << screen.right() - frame.right();
        ys << screen.top() - frame.top() << screen.bottom() - frame.bottom();
        for (const QRect& area : areas) {
            xs << area.right() + 1 - frame.left() << area.left() - 1 - frame.right();
            ys << area.bottom() + 1 - frame.top() << area.top() - 1 - frame.bottom();
        }
    }
    // Over the window first, then whole, then the least move and cut.
    const auto rank = [](bool isOver, bool whole, qint64 cost) { return std::make_tuple(!isOver, !whole, cost); };
    bool found = false;
    std::tuple<bool, bool, qint64> least;
    FrameClearing best = kept;
    for (int dx : xs) {
        for (int dy : ys) {
            const QPoint shift(dx, dy);
            // The tallest that ends on the screen, or just above an area.
            int room = height;
            bool across = true;
            for (const QRect& frame : frames) {
                across = across && frame.left() + dx >= screen.left() && frame.right() + dx <= screen.right()
                         && frame.top() + dy >= screen.top();
                room = std::min(room, screen.bottom() - (frame.top() + dy) + 1);
            }
            if (!across)
                continue;
            QVector<int> heights{room};
            for (const QRect& frame : frames) {
                for (const QRect& area : areas)
                    heights << area.top() - (frame.top() + dy);
            }
            for (int tall : heights) {
                if (tall > room || tall < minimumHeight || covers(shift, tall))
                    continue;
                const QRect first(frames.first().topLeft() + shift, QSize(frames.first().width(), tall));
                const auto ranked = rank(over.isNull() || over.contains(first.center()), tall == height,
                                         qint64(std::abs(dx)) + std::abs(dy) + (height - tall));
                if (!found || ranked < least) {
                    found = true;
                    least = ranked;
                    best = FrameClearing{shift, tall};
                }
            }
        }
    }
    return best;
}

void keepInSight(QWidget* window, const QList<QWidget*>& widgets)
{
    OnScreenKeeper* keeper = window ? OnScreenKeeper::of(*window) : nullptr;
    if (!keeper)
        return;
    keeper->inSight.clear();
    for (QWidget* widget : widgets)
        keeper->inSight.append(widget);
}

void setHeightNeeded(QWidget& window, int height)
{
    if (OnScreenKeeper* keeper = OnScreenKeeper::of(window))
        keeper->heightNeeded = height;
}

void placeInSight(QWidget& window)
{
    if (OnScreenKeeper* keeper = OnScreenKeeper::of(window); keeper && !keeper->maximised())
        keeper->place();
}

void keepOnScreen(QWidget* window)
{
    static const char* const kept = "tolmoKeptOnScreen";
    if (!window || window->property(kept).toBool())
        return;
    window->setProperty(kept, true);
    new OnScreenKeeper(window);
}

QRect placeWindow(QPoint position, QSize size, QSize minimum, const QVector<QRect>& screens, QPoint fallback,
                  QMargins frame)
{
    const QRect* screen = screenHolding(position, screens);
    if (!screen) {
        position = fallback;
        screen = screenHolding(position, screens);
    }
    QSize placed = size;
    // In 64 bits: a stored size near the int limit must not wrap.
    const qint64 frame_w = qint64(frame.left()) + frame.right(), frame_h = qint64(frame.top()) + frame.bottom();
    if (screen) {
        // Only what the whole screen has no room for is cut.
        placed.setWidth(int(std::max<qint64>(std::min<qint64>(size.width(), screen->width() - frame_w), 0)));
        placed.setHeight(int(std::max<qint64>(std::min<qint64>(size.height(), screen->height() - frame_h), 0)));
    }
    placed = placed.expandedTo(minimum);
    if (screen) {
        // A window that would end beyond the screen moves back onto it, as far as the screen's
        // top left corner.
        const qint64 over_x = position.x() + frame_w + placed.width() - (qint64(screen->x()) + screen->width());
        const qint64 over_y = position.y() + frame_h + placed.height() - (qint64(screen->y()) + screen->height());
        if (over_x > 0)
            position.setX(int(std::max<qint64>(screen->x(), position.x() - over_x)));
        if (over_y > 0)
            position.setY(int(std::max<qint64>(screen->y(), position.y() - over_y)));
    }
    return QRect(position, placed);
}

void placeFirstShow(QWidget& window, const QWidget* over, int offset, const QVector<int>& cascade)
{
    if (window.testAttribute(Qt::WA_Moved) || window.isVisible())
        return;
    // A window settles its size as it is polished: placed at the size it shows with.
    window.ensurePolished();
    if (QLayout* layout = window.layout())
        layout->activate();
    const QMargins frame = windowFrame(window);
    const QSize sides(frame.left() + frame.right(), frame.top() + frame.bottom());
    // Not sized yet, it shows at its size hint.
    const QSize inner = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
    const QSize size = inner.expandedTo(window.minimumSizeHint()) + sides;
    const QVector<QRect> screens = screenGeometries();
    const bool overShown = over && over->isVisible();
    QPoint centre = overShown ? over->frameGeometry().center() : QPoint();
    if (!overShown) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        centre = screen ? screen->availableGeometry().center() : QPoint(size.width() / 2, size.height() / 2);
    }
    // Its own frame first, then those placed with it, all moved alike: each stays a step over
    // the one before wherever they go.
    const QRect base(centre - QPoint(size.width() / 2, size.height() / 2), size);
    QVector<QRect> frames{base.translated(offset, offset)};
    QRect span = frames.first();
    for (int other : cascade) {
        if (other == offset)
            continue;
        frames << base.translated(other, other);
        span |= frames.last();
    }
    const QPoint onScreen = frameOnScreen(span, span.size(), screens).topLeft() - span.topLeft();
    for (QRect& placed : frames)
        placed.translate(onScreen);
    QRect placed = frames.first();
    const OnScreenKeeper* keeper = OnScreenKeeper::of(window);
    if (const QRect* screen = screenHoldingFrame(placed, screens);
        keeper && overShown && screen && roomBeside(*screen, placed)) {
        const int kept = heightKept(window, keeper->heightNeeded, placed.height(), sides.height());
        const FrameClearing clear = clearOf(frames, keeper->areasInSight(), *screen, kept, over->frameGeometry());
        placed = QRect(placed.topLeft() + clear.shift, QSize(placed.width(), clear.height));
    }
    placed = frameOnScreen(placed, placed.size(), screens);
    if (placed.height() < size.height())
        applyPlace(window, QRect(placed.topLeft(), placed.size() - sides), size - sides);
    else
        window.move(placed.topLeft());
}

void applyPlace(QWidget& window, const QRect& placed, QSize wanted)
{
    // A cut of a cut keeps the size first given.
    if (window.property(cutSizeProperty).toSize() == window.size() && window.property(wantedSizeProperty).isValid())
        wanted = window.property(wantedSizeProperty).toSize();
    window.move(placed.topLeft());
    window.resize(placed.size());
    const bool cut = window.width() < wanted.width() || window.height() < wanted.height();
    window.setProperty(wantedSizeProperty, cut ? QVariant(wanted) : QVariant());
    window.setProperty(cutSizeProperty, cut ? QVariant(window.size()) : QVariant());
}

QSize sizeToStore(const QWidget& window)
{
    const QVariant wanted = window.property(wantedSizeProperty);
    if (wanted.isValid() && window.property(cutSizeProperty).toSize() == window.size())
        return wanted.toSize();
    return window.size();
}

QVector<QRect> screenGeometries()
{
    QVector<QRect> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.append(screen->availableGeometry());
    return result;
}

QMargins windowFrame(const QWidget& window)
{
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // A window never shown has no frame of its own yet, whatever its geometry says.
    const bool real = window.testAttribute(Qt::WA_WState_Created) && known.left() >= 0 && known.top() >= 0
                      && known.right() >= 0 && known.bottom() >= 0;
    if (real && !known.isNull()) {
        learnedFrame() = known;
        return known;
    }
    // Not framed yet (the window manager frames a window once shown): the frame the last
    // framed window had, else the style's guess.
    if (!learnedFrame().isNull())
        return learnedFrame();
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QMargins(border, title + border, border, border);
}

int widthForTitle(const QWidget& window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + 5 * bar;
}
