/*
 * Qt Test cases for InfoBox, the wait-or-result dialog. Each slot builds a box, drives it through
 * its buttons, keys, the window's close or the owner's calls, and checks visibility, the movie's
 * state and the signals caught by Spies. Tests that call exec() queue their action with a
 * zero-delay QTimer::singleShot first: the action then runs inside exec's event loop, and without
 * it exec would wait forever. The keyboard test is data-driven: its rows are built from a table of
 * states, each crossed with five ways of answering.
 */
#include <QtTest>
#include "support/TestTime.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QWindow>

#include "widgets/InfoBox.h"
#include "support/Screenshot.h"

namespace {

// Relies on the box's QDialogButtonBox child carrying the object name "buttonBox";
// QDialogButtonBox::button gives null for a standard button that was never set.
QAbstractButton* button(InfoBox& box, QDialogButtonBox::StandardButton which)
{
    return box.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
}

// Finds a child label by its object name, or null when none has that name.
QLabel* label(InfoBox& box, const char* name)
{
    return box.findChild<QLabel*>(QLatin1String(name));
}

// Counting starts when the spies are built, so tests build them after setting the box up and count
// only what the answer itself emits.
struct Spies
{
    // The SIGNAL string macros connect by name at run time, so each of the four signatures must
    // match a signal InfoBox declares.
    explicit Spies(InfoBox& box)
        : accepted(&box, SIGNAL(accepted())),
          rejected(&box, SIGNAL(rejected())),
          cancelled(&box, SIGNAL(cancelled())),
          finished(&box, SIGNAL(finished(int)))
    {
    }
    QSignalSpy accepted;
    QSignalSpy rejected;
    QSignalSpy cancelled;
    QSignalSpy finished;
};

} // namespace

class TestInfoBox : public QObject
{
    Q_OBJECT

private slots:
    void newBoxShowsOnlyTheWaitPicture();
    void iconTypes();
    void okAcceptsOnce();
    void cancelRejectsOnce();
    void cancelWithoutClosingOnlyHides();
    void endStatesAnswerTheKeyboard_data();
    void endStatesAnswerTheKeyboard();
    void escapeAndWindowCloseActAsCancel();
    void ownerCloseEndsExec();
    void showNowPaintsOnceAndNeverNests();
    void rendersWithItsParts();
};

// Checks the defaults of a box that is built but not shown, then the visible parts once it is
// shown.
void TestInfoBox::newBoxShowsOnlyTheWaitPicture()
{
    InfoBox box;
    QVERIFY(box.closeOnCancel);
    QCOMPARE(box.windowTitle(), QStringLiteral("Tolmo"));
    // Not modal: the windows' STOP works over it.
    QCOMPARE(box.windowModality(), Qt::NonModal);
    QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));
    const QRect screen = QGuiApplication::screens().first()->geometry();
    // Horizontally centred, with the bottom edge on the screen's middle line: a 1920x1080 screen
    // and a 300x100 box give (810, 440).
    QCOMPARE(box.pos(), QPoint(screen.width() / 2 - box.width() / 2, screen.height() / 2 - box.height()));
    // Built ahead of its use, it decodes no frames until it is shown.
    QCOMPARE(label(box, "movieLabel")->movie()->state(), QMovie::Paused);

    // isVisible() is only true once the window is shown, so the checks on the parts come after
    // this.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(!label(box, "iconLabel")->isVisible());
    QVERIFY(label(box, "textLabel")->text().isEmpty());
    QVERIFY(!box.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->isVisible());
    QLabel* movie = label(box, "movieLabel");
    QVERIFY(movie->isVisible());
    QVERIFY(movie->movie());
    QVERIFY(movie->movie()->isValid());
    QVERIFY(movie->movie()->frameCount() > 1);
    QCOMPARE(movie->movie()->state(), QMovie::Running);
    // QMovie's speed is a percentage of the file's own rate, so 250 plays it at two and a half
    // times that rate.
    QCOMPARE(movie->movie()->speed(), 250);

    // Hiding pauses the movie again and showNow() restarts it, so the animation only runs while it
    // can be seen.
    box.hide();
    QCOMPARE(movie->movie()->state(), QMovie::Paused);
    box.showNow();
    QCOMPARE(movie->movie()->state(), QMovie::Running);
}

// Checks the icon by what it draws: types 2 and 7 give the same 32x32 picture, type 3 a different
// one, and type 0 hides the icon label.
void TestInfoBox::iconTypes()
{
    InfoBox box;
    // Shown first so the icon label's isVisible() can turn true.
    box.show();
    QLabel* icon = label(box, "iconLabel");
    box.setIconType(2);
    QVERIFY(icon->isVisible());
    const QImage warning = icon->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(32, 32));
    box.setIconType(7);
    QVERIFY(icon->isVisible());
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).toImage(), warning);
    box.setIconType(3);
    QVERIFY(icon->pixmap(Qt::ReturnByValue).toImage() != warning);
    box.setIconType(0);
    QVERIFY(!icon->isVisible());
}

// Ok ends exec() with Accepted, emits accepted and finished once each and no cancel, and hides the
// box.
void TestInfoBox::okAcceptsOnce()
{
    InfoBox box;
    box.setText(QStringLiteral("Done"));
    box.setButtons(QDialogButtonBox::Ok);
    Spies spies(box);
    // Using &box as the timer's context drops the click if the box is gone before the timer fires.
    QTimer::singleShot(0, &box, [&box] { button(box, QDialogButtonBox::Ok)->click(); });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(spies.accepted.count(), 1);
    QCOMPARE(spies.rejected.count(), 0);
    QCOMPARE(spies.cancelled.count(), 0);
    QCOMPARE(spies.finished.count(), 1);
    QVERIFY(!box.isVisible());
}

// Cancel ends exec() with Rejected and emits both rejected and cancelled exactly once.
void TestInfoBox::cancelRejectsOnce()
{
    InfoBox box;
    box.setButtons(QDialogButtonBox::Cancel);
    Spies spies(box);
    QTimer::singleShot(0, &box, [&box] { button(box, QDialogButtonBox::Cancel)->click(); });
    QCOMPARE(box.exec(), int(QDialog::Rejected));
    QCOMPARE(spies.rejected.count(), 1);
    QCOMPARE(spies.cancelled.count(), 1);
    QCOMPARE(spies.accepted.count(), 0);
    QVERIFY(!box.isVisible());
}

// With closeOnCancel false, Cancel still ends exec() with Rejected and hides the box; rejected is
// emitted before cancelled.
void TestInfoBox::cancelWithoutClosingOnlyHides()
{
    InfoBox box;
    box.closeOnCancel = false;
    box.setButtons(QDialogButtonBox::Cancel);
    Spies spies(box);
    QList<int> order;
    connect(&box, &QDialog::rejected, &box, [&order] { order << 1; });
    connect(&box, &InfoBox::cancelled, &box, [&order] { order << 2; });
    QTimer::singleShot(0, &box, [&box] { button(box, QDialogButtonBox::Cancel)->click(); });
    QCOMPARE(box.exec(), int(QDialog::Rejected));
    QCOMPARE(order, QList<int>({1, 2}));
    QCOMPARE(spies.rejected.count(), 1);
    QCOMPARE(spies.cancelled.count(), 1);
    QVERIFY(!box.isVisible());

    // Outside exec(), a shown box answers Cancel the same way: cancelled again, and the box
    // hidden.
    box.showNow();
    QVERIFY(box.isVisible());
    button(box, QDialogButtonBox::Cancel)->click();
    QCOMPARE(spies.cancelled.count(), 2);
    QVERIFY(!box.isVisible());
}

// Every row gives a state, a key and the outcome expected: "accepted", "cancelled" or "stays"
// (still visible, nothing emitted).
void TestInfoBox::endStatesAnswerTheKeyboard_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("key");    // 0: the window manager's close (its button, Alt+F4)
    QTest::addColumn<QString>("outcome");
    // What Return, Enter and Space give, then what Escape and the close give. A Cancel there when
    // the box shows becomes Qt's default button: Return presses it.
    const char* const states[][3] = {
        {"result on the wait box", "accepted", "accepted"},
        {"result after Cancel was offered", "accepted", "accepted"},
        {"result shown at once", "accepted", "accepted"},
        {"waiting, Cancel from the start", "cancelled", "cancelled"},
        {"waiting, Cancel offered while shown", "stays", "cancelled"},
        {"waiting without buttons", "stays", "stays"},
        {"waiting, last result's Ok hidden", "stays", "stays"},
    };
    // Each state gets five rows; Escape and the close take the table's third column, the other
    // keys its second. For "waiting, Cancel offered while shown", Return gives "stays" and Escape
    // gives "cancelled".
    for (const auto& row : states) {
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space), int(Qt::Key_Escape), 0})
            QTest::addRow("%s, %s", row[0], key ? qPrintable(QKeySequence(key).toString()) : "close")
                << row[0] << key << (key == Qt::Key_Escape || key == 0 ? row[2] : row[1]);
    }
}

// Built as their owners build them, then answered through the window like a user does.
void TestInfoBox::endStatesAnswerTheKeyboard()
{
    QFETCH(QString, state);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    InfoBox box;
    box.closeOnCancel = false;
    // These two states set their buttons before the box is shown, Ok for the result and Cancel for
    // waiting.
    if (state == "result shown at once" || state == "waiting, Cancel from the start") {
        box.setButtons(state.startsWith("result") ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    } else if (state == "waiting, last result's Ok hidden") {
        // A failed result is shown and hidden, then the buttons hidden and the movie put back, so
        // the box keeps an Ok that cannot be seen.
        box.showResult(false, QStringLiteral("Failed"));
        box.hide();
        box.setButtonsVisible(false);
        box.setMovieVisible(true);
    }
    box.showNow();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Cancel added after the box is on screen, where it does not become the default button that
    // Return presses.
    if (state.startsWith("result after") || state.endsWith("offered while shown"))
        box.setButtons(QDialogButtonBox::Cancel);
    const bool result = state.startsWith("result");
    // Each result state except "shown at once" calls showResult on a box that is already visible.
    if (result && state != "result shown at once")
        box.showResult(true, QStringLiteral("Done"));
    auto* ok = qobject_cast<QPushButton*>(button(box, QDialogButtonBox::Ok));
    // After any result, Ok must be the default button and hold the focus, so Return, Enter and
    // Space all press it.
    QVERIFY(!result || (ok->isDefault() && box.focusWidget() == ok));
    Spies spies(box);
    // The key goes to the window handle, as a real keystroke would; key 0 closes the window handle
    // like the window manager does.
    if (key)
        QTest::keyClick(box.windowHandle(), Qt::Key(key));
    else
        box.windowHandle()->close();
    QCOMPARE(box.isVisible(), outcome == "stays");
    QCOMPARE(spies.accepted.count(), outcome == "accepted" ? 1 : 0);
    QCOMPARE(spies.cancelled.count(), outcome == "cancelled" ? 1 : 0);
}

// Escape and the window's close each end exec() as Cancel does; the spy counts add up over the two
// runs, hence 2.
void TestInfoBox::escapeAndWindowCloseActAsCancel()
{
    InfoBox box;
    box.setButtons(QDialogButtonBox::Cancel);
    Spies spies(box);
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    QCOMPARE(box.exec(), int(QDialog::Rejected));
    QCOMPARE(spies.rejected.count(), 1);
    QCOMPARE(spies.cancelled.count(), 1);

    QTimer::singleShot(0, &box, [&box] { box.windowHandle()->close(); });
    QCOMPARE(box.exec(), int(QDialog::Rejected));
    QCOMPARE(spies.rejected.count(), 2);
    QCOMPARE(spies.cancelled.count(), 2);

    // A hidden Cancel button is no Cancel.
    box.setButtonsVisible(false);
    // With the buttons hidden, Escape neither hides the box nor emits cancelled.
    box.showNow();
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(box.isVisible());
    QCOMPARE(spies.cancelled.count(), 2);
}

// An owner's close() ends exec() and hides the box without emitting cancelled or accepted.
void TestInfoBox::ownerCloseEndsExec()
{
    InfoBox box;
    box.setButtons(QDialogButtonBox::Cancel);
    Spies spies(box);
    QTimer::singleShot(0, &box, [&box] { box.close(); });
    box.exec();
    QVERIFY(!box.isVisible());
    QCOMPARE(spies.cancelled.count(), 0);
    QCOMPARE(spies.accepted.count(), 0);

    // Deleting the box while it runs ends exec() too.
    QPointer<InfoBox> doomed = new InfoBox;
    // QPointer turns null once the box is destroyed, and the QTRY macro keeps processing events
    // until then or until the scaled timeout.
    QTimer::singleShot(0, doomed, [doomed] { doomed->deleteLater(); });
    doomed->exec();
    QTRY_VERIFY_WITH_TIMEOUT(doomed.isNull(), scaledMs(5000));
}

// showNow() processes pending events only when it makes a hidden box visible, and never inside a
// call of its own.
void TestInfoBox::showNowPaintsOnceAndNeverNests()
{
    InfoBox box;
    int first = 0;
    QTimer::singleShot(0, &box, [&first] { ++first; });
    // The zero-delay timer fires within the call, so the first showNow() processes the events that
    // are waiting.
    box.showNow();
    QVERIFY(box.isVisible());
    QCOMPARE(first, 1);

    // Already shown: no event is processed behind the caller's back.
    int second = 0;
    QTimer::singleShot(0, &box, [&second] { ++second; });
    box.showNow();
    QCOMPARE(second, 0);
    QCoreApplication::processEvents();
    QCOMPARE(second, 1);

    // A slot that runs inside showNow and calls it again does not process events again.
    box.hide();
    int inner = 0;
    int seenInside = -1;
    // The outer showNow() processes events, which runs this slot; the inner showNow() must not
    // process again, so the inner timer has not fired when seenInside is read.
    QTimer::singleShot(0, &box, [&] {
        box.hide();
        QTimer::singleShot(0, &box, [&inner] { ++inner; });
        box.showNow();
        seenInside = inner;
    });
    box.showNow();
    QCOMPARE(seenInside, 0);
}

// Builds a box with an icon, a text and Cancel, keeps a screenshot of it, and checks that all four
// named parts exist.
void TestInfoBox::rendersWithItsParts()
{
    InfoBox box;
    box.setIconType(1);
    box.setText(QStringLiteral("Stopping, please wait..."));
    box.setButtons(QDialogButtonBox::Cancel);
    box.showNow();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("textLabel"))->text(), QStringLiteral("Stopping, please wait..."));
    const QPixmap shot = box.grab();
    QVERIFY(!shot.isNull());
    QVERIFY(keepScreenshot(box, QStringLiteral("infobox.png")));
    // QVERIFY2 reports the missing part's name when it fails.
    for (const char* name : {"iconLabel", "textLabel", "movieLabel", "buttonBox"}) {
        QVERIFY2(box.findChild<QWidget*>(QLatin1String(name)), name);
    }
}

// QTEST_MAIN writes main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestInfoBox)
#include "tst_infobox.moc"
