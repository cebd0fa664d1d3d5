#include <QtTest>

#include <QStyle>
#include <QWidget>

#include "common/WindowPlacement.h"

// The frame a window is placed with before the window manager has framed it: the style's title
// bar and border at first (without them a window shown low on the screen puts its title bar
// below the screen's edge), then the frame of the last window framed.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void frameOfAWindowNotFramedYet_data()
    {
        QTest::addColumn<bool>("framedBefore");
        QTest::newRow("none framed yet") << false;
        QTest::newRow("after a framed one") << true;
    }
    void frameOfAWindowNotFramedYet()
    {
        QFETCH(bool, framedBefore);
        QWidget shown, fresh;
        const int title = fresh.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &fresh);
        QMargins expected(0, title, 0, 0);
        if (framedBefore) {
            shown.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shown));
            const QRect outer = shown.frameGeometry(), inner = shown.geometry();
            expected = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                                outer.bottom() - inner.bottom());
            if (expected.isNull())
                QSKIP("This platform frames no window");
            QCOMPARE(windowFrame(shown), expected);  // learnt
            QCOMPARE(windowFrame(fresh), expected);
            return;
        }
        const QMargins guess = windowFrame(fresh);
        QVERIFY(guess.top() >= expected.top() && guess.top() > guess.bottom() && guess.left() == guess.right());
    }

    // A window opened from a main window is kept off its STOP and Soft stop: moved as little as
    // the screen allows, made shorter only when no move will do, over its window where it can
    // be; the three axes' settings dialogs moved together, each still a step over the one before.
    void clearOfWhatStaysInSight_data()
    {
        QTest::addColumn<QVector<QRect>>("frames");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<int>("minimumHeight");
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<int>("height");
        // The multi-axis window at 1366x768, its STOP and Soft stop as in the test below.
        const QRect w(0, 0, 1013, 761), wide(0, 0, 1366, 768), big(0, 0, 1920, 1080), d(120, 105, 772, 550);
        using Frames = QVector<QRect>;
        const Frames small{QRect(650, 100, 300, 200)};
        QTest::newRow("clear already") << Frames{QRect(120, 300, 400, 300)} << wide << w << 280 << QPoint() << 300;
        QTest::newRow("below them, whole") << Frames{QRect(120, 105, 772, 500)} << wide << w << 280 << QPoint(0, 128) << 500;
        QTest::newRow("only shorter will do") << Frames{d} << wide << w << 280 << QPoint(0, 128) << 535;
        QTest::newRow("three a step apart") << Frames{d, d.translated(32, 32), d.translated(64, 64)} << wide << w << 280
                                            << QPoint(0, 128) << 471;
        // Beside STOP is nearer, but off the window: below it it goes.
        QTest::newRow("over its window first") << small << big << QRect(500, 0, 330, 400) << 100 << QPoint(0, 133) << 200;
        QTest::newRow("beside, off no window") << small << big << QRect() << 100 << QPoint(53, 0) << 200;
        // No shorter than it can be, nowhere on the screen is it clear of them: it stays.
        QTest::newRow("no room") << Frames{QRect(0, 0, 1000, 700)} << QRect(0, 0, 1024, 728) << w << 700 << QPoint() << 700;
    }
    void clearOfWhatStaysInSight()
    {
        QFETCH(QVector<QRect>, frames);
        QFETCH(QRect, screen);
        QFETCH(QRect, over);
        QFETCH(int, minimumHeight);
        const FrameClearing clear = clearOf(frames, {QRect(593, 123, 110, 110), QRect(12, 208, 554, 25)}, screen, minimumHeight, over);
        QTEST(clear.shift, "shift");
        QTEST(clear.height, "height");
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
