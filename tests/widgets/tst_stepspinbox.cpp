/*
 * Tests for StepSpinBox, which holds a position as a whole step plus microsteps out of a step
 * factor (256 at first) and shows it as "step u/factor", as a whole count or in user units, and
 * for LongLongSpinBox, which holds a 64-bit integer. Boxes are driven by their setters, typed
 * keystrokes, Enter, focus events sent directly and validate(); refusals are read back with
 * TypedText::take. Only the typed-target test shows a window, since only it needs real focus moves
 * and the arrow keys.
 */
#include <QtTest>

#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>

#include "widgets/LongLongSpinBox.h"
#include "widgets/StepSpinBox.h"

#include <limits>

namespace {

// Selecting all first makes the typed text replace what is shown.
void typeText(QAbstractSpinBox& box, const QString& text)
{
    box.selectAll();
    QTest::keyClicks(&box, text);
}

// Sent straight to the box, so focus handling runs without a shown window.
void focusOut(QAbstractSpinBox& box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&box, &out);
}

void focusIn(QAbstractSpinBox& box)
{
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&box, &in);
}

// Puts a whole text, suffix included, into the editor and presses Enter.
void enterText(QAbstractSpinBox& box, const QString& text)
{
    box.findChild<QLineEdit*>()->setText(text);
    QTest::keyClick(&box, Qt::Key_Return);
}

// validate() takes the text and position by reference, so the text is copied in and the cursor put
// at its end.
QValidator::State check(const StepSpinBox& box, QString text)
{
    int pos = text.size();
    return box.validate(text, pos);
}

} // namespace

class TestStepSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void newBoxHoldsZeroPair();
    void setValueCarriesAndShowsPair();
    void setValueClampsToLimits();
    void mixedSignsAreNormalised();
    void typedPairIsCarried();
    void typedNegativeZeroStep();
    void rejectedKeystrokeKeepsPair();
    void unfinishedTextIsRestoredOnFocusOut();
    void overlongNumbersClamp();
    void suffixIsLiteral();
    void userUnitsKeepTheirDigits();
    void wholeNumberModeKeepsHiddenMicrosteps();
    void stepFactorRescales();
    void limitGettersChangeNothing();
    void arrowsMoveWholeSteps();
    void keysOrderLimits();
    void pairChangeWithSameKeyIsSignalled();
    void targetsTypedAreTakenOrRefused_data();
    void targetsTypedAreTakenOrRefused();

    void longLongTextStates();
    void longLongSteppingClamps();
    void longLongTypedValue();
};

// A new box is in steps mode showing 0 0/256, with a range of -99999 to 99999.
void TestStepSpinBox::newBoxHoldsZeroPair()
{
    StepSpinBox box;
    QCOMPARE(box.unitMode, 1);
    QCOMPARE(box.text(), QStringLiteral("0 0/256"));
    QCOMPARE(box.getStep(), 0);
    QCOMPARE(box.getUStep(), 0);
    QCOMPARE(box.minimum(), -99999.0);
    QCOMPARE(box.maximum(), 99999.0);
}

// Microsteps carry into steps: 1 step and 300 microsteps are 556 = 2 * 256 + 44.
void TestStepSpinBox::setValueCarriesAndShowsPair()
{
    StepSpinBox box;
    box.setValue(1, 300);
    QCOMPARE(box.getStep(), 2);
    QCOMPARE(box.getUStep(), 44);
    QCOMPARE(box.text(), QStringLiteral("2 44/256"));

    box.setValue(100, 7);
    QCOMPARE(box.text(), QStringLiteral("100 7/256"));
    QCOMPARE(box.value(), 100.7);

    // 0 and -300 carry the same way with one sign: -1 step and -44 microsteps.
    box.setValue(0, -300);
    QCOMPARE(box.getStep(), -1);
    QCOMPARE(box.getUStep(), -44);
    QCOMPARE(box.text(), QStringLiteral("-1 44/256"));

    box.setUStep(5);
    QCOMPARE(box.getStep(), 0);
    QCOMPARE(box.getUStep(), -251);   // -1 step + 5 microsteps, one sign for both parts
}

// Beyond the limits, the pair is set to the limit with no microsteps, even at the int limits,
// where the carry of 255 microsteps must not overflow.
void TestStepSpinBox::setValueClampsToLimits()
{
    StepSpinBox box;
    box.setValue(-100000, 0);
    QCOMPARE(box.getStep(), -99999);
    QCOMPARE(box.getUStep(), 0);
    box.setValue(99999, 5);
    QCOMPARE(box.getStep(), 99999);
    QCOMPARE(box.getUStep(), 0);

    box.setMinimumStep(std::numeric_limits<int>::min(), 0);
    box.setMaximumStep(std::numeric_limits<int>::max(), 0);
    box.setValue(std::numeric_limits<int>::max(), 255);
    QCOMPARE(box.getStep(), std::numeric_limits<int>::max());
    QCOMPARE(box.getUStep(), 0);
    box.setValue(std::numeric_limits<int>::min(), -1000);
    QCOMPARE(box.getStep(), std::numeric_limits<int>::min());
    QCOMPARE(box.getUStep(), 0);

    // Narrowing the range pulls the held pair in.
    box.setValue(500, 3);
    box.setMaximumStep(100, 0);
    QCOMPARE(box.getStep(), 100);
    QCOMPARE(box.getUStep(), 0);
    QCOMPARE(box.text(), QStringLiteral("100 0/256"));
}

// Mixed signs are brought to one sign: -3 * 256 + 5 = -763 = -2 * 256 - 251, and 2 * 256 - 5 = 507
// = 1 * 256 + 251.
void TestStepSpinBox::mixedSignsAreNormalised()
{
    StepSpinBox box;
    box.setValue(-3, 5);
    QCOMPARE(box.getStep(), -2);
    QCOMPARE(box.getUStep(), -251);
    QCOMPARE(box.text(), QStringLiteral("-2 251/256"));

    // Shown and read back (focus, Enter) the position is the same: -3 * 256 + 5 microsteps.
    focusIn(box);
    QTest::keyClick(&box, Qt::Key_Return);
    focusOut(box);
    QCOMPARE(box.getStep() * 256 + box.getUStep(), -3 * 256 + 5);

    box.setValue(2, -5);
    QCOMPARE(box.getStep(), 1);
    QCOMPARE(box.getUStep(), 251);
}

// Typed microsteps carry too: 12 * 256 + 300 = 3372 = 13 * 256 + 44.
void TestStepSpinBox::typedPairIsCarried()
{
    StepSpinBox box;
    typeText(box, QStringLiteral("12 300/256"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.getStep(), 13);
    QCOMPARE(box.getUStep(), 44);
    QCOMPARE(box.text(), QStringLiteral("13 44/256"));
}

// A minus on a zero step still makes the microsteps negative; on -3 the sign covers both parts.
void TestStepSpinBox::typedNegativeZeroStep()
{
    StepSpinBox box;
    typeText(box, QStringLiteral("-0 5/256"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.getStep(), 0);
    QCOMPARE(box.getUStep(), -5);
    QCOMPARE(box.value(), -0.05);
    QCOMPARE(box.text(), QStringLiteral("-0 5/256"));

    typeText(box, QStringLiteral("-3 5/256"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.getStep(), -3);
    QCOMPARE(box.getUStep(), -5);
}

// Keystrokes that cannot make a value stay on show, but the pair is kept and valueChanged is never
// emitted, through Enter and focus out alike.
void TestStepSpinBox::rejectedKeystrokeKeepsPair()
{
    StepSpinBox box;
    box.setValue(5, 10);
    QSignalSpy changed(&box, SIGNAL(valueChanged(double)));
    focusIn(box);
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClick(&box, Qt::Key_7);          // "5 10/2567" cannot become a value
    QTest::keyClick(&box, Qt::Key_X);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.text(), QStringLiteral("5 10/2567x"));
    QCOMPARE(box.getStep(), 5);
    QCOMPARE(box.getUStep(), 10);
    focusOut(box);
    QCOMPARE(box.text(), QStringLiteral("5 10/2567x"));
    QCOMPARE(box.getStep(), 5);
    QCOMPARE(box.getUStep(), 10);
    QCOMPARE(changed.count(), 0);

    // A rejected text is never a value, however the box is asked.
    QCOMPARE(check(box, QStringLiteral("abc")), QValidator::Intermediate);
    QCOMPARE(box.getStep(), 5);
    QCOMPARE(box.getUStep(), 10);
}

// A lone "-" is Intermediate and stays through focus out; the "3" typed after it makes "-3",
// finished on focus out as -3 0/256.
void TestStepSpinBox::unfinishedTextIsRestoredOnFocusOut()
{
    // Kept for the operator to finish, never put back to the value behind it.
    StepSpinBox box;
    box.setValue(5, 10);
    focusIn(box);
    typeText(box, QStringLiteral("-"));
    QCOMPARE(check(box, box.text()), QValidator::Intermediate);
    QCOMPARE(box.getStep(), 5);
    focusOut(box);
    QCOMPARE(box.text(), QStringLiteral("-"));
    QCOMPARE(box.getStep(), 5);
    QCOMPARE(box.getUStep(), 10);
    focusIn(box);
    QTest::keyClicks(&box, QStringLiteral("3"));
    focusOut(box);
    QCOMPARE(box.text(), QStringLiteral("-3 0/256"));
}

// The last text is a count, so the box is switched to counts mode first; the empty suffix keeps
// the current one.
void TestStepSpinBox::overlongNumbersClamp()
{
    // Never clamped, never wrapped (in 32 bits to 0 or 1): refused as typed.
    StepSpinBox box;
    for (const QString typed : {"99999999999999999999 5/256", "-4294967296 0/256", "4294967297"}) {
        if (!typed.contains('/'))
            box.setUnitMode(0, QString(), 0);
        typeText(box, typed);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.text(), typed);
        QCOMPARE(TypedText::take(&box), "\"" + typed + "\" is beyond what the box can hold, -99999 to 99999");
    }
}

// In user units with two decimals, a third decimal or any change to the suffix is Intermediate;
// the suffix is compared as plain text, so "^" is an ordinary character.
void TestStepSpinBox::suffixIsLiteral()
{
    StepSpinBox box;
    box.setUnitMode(2, QStringLiteral(" (mm)"), 2);
    box.setValue(12.5);
    QCOMPARE(box.text(), QStringLiteral("12.50 (mm)"));
    QCOMPARE(check(box, QStringLiteral("12.34 (mm)")), QValidator::Acceptable);
    QCOMPARE(check(box, QStringLiteral("12.345 (mm)")), QValidator::Intermediate);
    QCOMPARE(check(box, QStringLiteral("12.34 (mm")), QValidator::Intermediate);
    QCOMPARE(check(box, QStringLiteral("12.34 mm")), QValidator::Intermediate);

    // An empty suffix keeps the current one.
    box.setUnitMode(1, QString(), 0);
    QCOMPARE(box.suffix(), QStringLiteral(" (mm)"));

    box.setUnitMode(1, QStringLiteral(" steps/s^2"), 0);
    QCOMPARE(check(box, QStringLiteral("3 4/256 steps/s^2")), QValidator::Acceptable);
    QCOMPARE(check(box, QStringLiteral("3 4/256 steps/ss2")), QValidator::Intermediate);
    enterText(box, QStringLiteral("3 4/256 steps/s^2"));
    QCOMPARE(box.getStep(), 3);
    QCOMPARE(box.getUStep(), 4);
}

// With the full int range, user units keep two decimals through an Enter round trip, never show an
// exponent, and round -0.001 to 0.00.
void TestStepSpinBox::userUnitsKeepTheirDigits()
{
    StepSpinBox box;
    box.setMinimumStep(std::numeric_limits<int>::min(), 0);
    box.setMaximumStep(std::numeric_limits<int>::max(), 0);
    box.setUnitMode(2, QStringLiteral(" mm"), 2);
    box.setValue(12345.67);
    QCOMPARE(box.text(), QStringLiteral("12345.67 mm"));
    focusIn(box);
    QTest::keyClick(&box, Qt::Key_Return);
    focusOut(box);
    QCOMPARE(box.value(), 12345.67);
    QCOMPARE(box.text(), QStringLiteral("12345.67 mm"));

    box.setValue(1000000.25);
    QCOMPARE(box.text(), QStringLiteral("1000000.25 mm"));   // no exponent
    box.setValue(-0.001);
    QCOMPARE(box.text(), QStringLiteral("0.00 mm"));   // every decimal, as the positions show them
    box.setValue(-1000);
    QCOMPARE(box.text(), QStringLiteral("-1000.00 mm"));

    enterText(box, QStringLiteral("2500000.5 mm"));
    QCOMPARE(box.value(), 2500000.5);

    // Back to steps: the whole part stays.
    box.setUnitMode(1, QStringLiteral(" steps"), 0);
    QCOMPARE(box.getStep(), 2500000);
    QCOMPARE(box.getUStep(), 0);
    QCOMPARE(box.text(), QStringLiteral("2500000 0/256 steps"));
}

// Counts mode shows only the step, yet an Enter round trip keeps the hidden 100 microsteps; a
// typed count sets them to 0.
void TestStepSpinBox::wholeNumberModeKeepsHiddenMicrosteps()
{
    StepSpinBox box;
    box.setUnitMode(0, QStringLiteral(" counts"), 0);
    box.setValue(5, 100);
    QCOMPARE(box.text(), QStringLiteral("5 counts"));
    focusIn(box);
    QTest::keyClick(&box, Qt::Key_Return);
    focusOut(box);
    QCOMPARE(box.getStep(), 5);
    QCOMPARE(box.getUStep(), 100);

    enterText(box, QStringLiteral("42 counts"));
    QCOMPARE(box.getStep(), 42);
    QCOMPARE(box.getUStep(), 0);
}

// Changing the factor rescales the microsteps: 128 of 256 become 128 * 8 / 256 = 4 of 8.
void TestStepSpinBox::stepFactorRescales()
{
    StepSpinBox box;
    box.setValue(10, 128);
    box.setStepFactor(8);
    QCOMPARE(box.getStep(), 10);
    QCOMPARE(box.getUStep(), 4);
    QCOMPARE(box.text(), QStringLiteral("10 4/8"));

    // With factor 1 there are no microsteps left, so 3 steps and 7 microsteps become 10 steps.
    box.setStepFactor(0);   // counts as 1
    QCOMPARE(box.getStepFactor(), 1);
    QCOMPARE(box.getUStep(), 0);
    QCOMPARE(box.text(), QStringLiteral("10 0/1"));
    box.setValue(3, 7);     // every microstep is a whole step
    QCOMPARE(box.getStep(), 10);
    QCOMPARE(box.getUStep(), 0);

    box.setStepFactor(-5);
    QCOMPARE(box.getStepFactor(), 1);
}

// The limit getters report keys, (20, 5) as 20.5, and leave the held pair and text untouched.
void TestStepSpinBox::limitGettersChangeNothing()
{
    StepSpinBox box;
    box.setMinimumStep(-10, 0);
    box.setMaximumStep(20, 5);
    box.setValue(3, 7);
    QCOMPARE(box.minimumStep(), -10.0);
    QCOMPARE(box.maximumStep(), 20.5);
    QCOMPARE(box.getStep(), 3);
    QCOMPARE(box.getUStep(), 7);
    QCOMPARE(box.text(), QStringLiteral("3 7/256"));
}

// stepBy moves whole steps and keeps the microsteps: -5 microsteps plus 256 gives 0 and 251. It
// clamps at the limit: 99998 + 10 gives 99999 and 0.
void TestStepSpinBox::arrowsMoveWholeSteps()
{
    StepSpinBox box;
    box.setValue(10, 7);
    box.stepBy(1);
    QCOMPARE(box.getStep(), 11);
    QCOMPARE(box.getUStep(), 7);
    QCOMPARE(box.text(), QStringLiteral("11 7/256"));

    box.setValue(0, -5);
    box.stepBy(1);   // one whole step up from -5/256
    QCOMPARE(box.getStep(), 0);
    QCOMPARE(box.getUStep(), 251);

    box.setValue(99998, 0);
    box.stepBy(10);
    QCOMPARE(box.getStep(), 99999);
    QCOMPARE(box.getUStep(), 0);
    QCOMPARE(box.text(), QStringLiteral("99999 0/256"));
}

void TestStepSpinBox::keysOrderLimits()
{
    // The limits compare keys: (100, 9) has the key 100.9, above the key 100.5 of (100, 50).
    StepSpinBox box;
    // (100, 10) has the key 100.1, under the limit, so its microsteps are kept.
    box.setMaximumStep(100, 50);
    box.setValue(100, 9);
    QCOMPARE(box.getUStep(), 50);
    box.setValue(100, 10);
    QCOMPARE(box.getUStep(), 10);
}

// (100, 5) and (100, 50) give the same double value, yet changing between them still emits
// valueChanged.
void TestStepSpinBox::pairChangeWithSameKeyIsSignalled()
{
    StepSpinBox box;
    box.setValue(100, 5);
    QSignalSpy changed(&box, SIGNAL(valueChanged(double)));
    box.setValue(100, 50);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.text(), QStringLiteral("100 50/256"));
}

// A target box as the control windows have it, holding 7 3/256 (7.5 mm): a text typed over it
// is taken whole or refused with the reason, never clamped, and a refused one stays on show,
// the value untouched, through the owners' changes, the arrows and the focus, until typed over.
void TestStepSpinBox::targetsTypedAreTakenOrRefused_data()
{
    // Mode 0 is counts, 1 steps, 2 mm and 3 units with no name; a refused row expects 7 3 (or
    // 7.50) still held and the reason as TypedText::take gives it.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("holds");   // "step uStep", or the value in mm
    QTest::addColumn<QString>("why");     // empty: taken
    const QString steps = "is beyond what the box can hold, -2147483648 to 2147483647 steps";
    const QString noPair = "is not steps and microsteps (7 or 7 128/256) from "
                           "-2147483648 to 2147483647 steps";
    const QString noCount = "is not a whole number from -2147483648 to 2147483647 counts";
    const QString noMm = "is not a number with up to 2 decimals from -2147483.64 to 2147483.64 mm";
    // "5 3/25" is the divisor 256 cut short, completed and taken; "5 3/7" names another divisor
    // and is refused.
    QTest::newRow("steps") << 1 << "2000" << "2000 0" << "";
    QTest::newRow("the divisor completed") << 1 << "300 64" << "300 64" << "";
    QTest::newRow("a divisor cut short completed") << 1 << "5 3/25" << "5 3" << "";
    QTest::newRow("microsteps carried") << 1 << "12 300/256" << "13 44" << "";
    QTest::newRow("minus zero steps") << 1 << "-0 5/256" << "0 -5" << "";
    QTest::newRow("a blank before") << 1 << " 7 100/256" << "7 100" << "";
    QTest::newRow("the unit typed too") << 1 << "-7 100/256 steps" << "-7 -100" << "";
    QTest::newRow("the top limit itself") << 1 << "2147483647" << "2147483647 0" << "";
    QTest::newRow("the bottom limit itself") << 1 << "-2147483648" << "-2147483648 0" << "";
    QTest::newRow("one above") << 1 << "2147483648" << "7 3" << "\"2147483648\" " + steps;
    QTest::newRow("a microstep below") << 1 << "-2147483648 1/256" << "7 3" << "\"-2147483648 1/256\" " + steps;
    QTest::newRow("carried beyond") << 1 << "2147483647 256/256" << "7 3" << "\"2147483647 256/256\" " + steps;
    QTest::newRow("too long to hold") << 1 << "99999999999999999999" << "7 3" << "\"99999999999999999999\" " + steps;
    QTest::newRow("would wrap in 32 bits") << 1 << "-4294967296" << "7 3" << "\"-4294967296\" " + steps;
    QTest::newRow("a sign only") << 1 << "-" << "7 3" << "\"-\" " + noPair;
    QTest::newRow("nothing") << 1 << "" << "7 3" << "\"\" " + noPair;
    QTest::newRow("a comma") << 1 << "12,5" << "7 3" << "\"12,5\" " + noPair;
    QTest::newRow("another divisor") << 1 << "5 3/7" << "7 3" << "\"5 3/7\" " + noPair;
    QTest::newRow("counts") << 0 << "42" << "42 0" << "";
    QTest::newRow("no blank in counts") << 0 << "12 5" << "7 3" << "\"12 5\" " + noCount;
    QTest::newRow("counts beyond") << 0 << "123456789012" << "7 3"
                                   << "\"123456789012\" is beyond what the box can hold, -2147483648 to 2147483647 counts";
    QTest::newRow("mm") << 2 << "-1.5" << "-1.50" << "";
    QTest::newRow("mm with the unit and blanks") << 2 << " -1.5 mm " << "-1.50" << "";
    QTest::newRow("the top in mm") << 2 << "2147483.64" << "2147483.64" << "";
    QTest::newRow("a hundredth beyond in mm")
        << 2 << "-2147483.65" << "7.50" << "\"-2147483.65\" is beyond what the box can hold, -2147483.64 to 2147483.64 mm";
    QTest::newRow("a point only") << 2 << "." << "7.50" << "\".\" " + noMm;
    QTest::newRow("a decimal comma in mm") << 2 << "12,5" << "7.50" << "\"12,5\" " + noMm;
    QTest::newRow("a decimal too many") << 2 << "1.255" << "7.50" << "\"1.255\" " + noMm;
    QTest::newRow("beyond in units with no name")
        << 3 << "2147483.65" << "7.50" << "\"2147483.65\" is beyond what the box can hold, -2147483.64 to 2147483.64";
}

// The second spin box gives the focus somewhere to go and come back from.
void TestStepSpinBox::targetsTypedAreTakenOrRefused()
{
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, holds);
    QFETCH(QString, why);
    // Mode 3: user units with no name, as the multi-axis window shows them.
    const char* const suffixes[] = {" counts", " steps", " mm", " "};
    const bool units = mode >= 2;
    QWidget window;
    StepSpinBox box(&window);
    QSpinBox other(&window);
    box.setMinimumStep(std::numeric_limits<int>::min(), 0);
    box.setMaximumStep(std::numeric_limits<int>::max(), 0);
    // Unfinished or refused text is kept on show instead of being put back to the value.
    box.setKeepsUnfinishedText(true);
    // Modes 2 and 3 both use unit mode 2 with two decimals and differ only in suffix; each call
    // puts back 7 3 or 7.5 as the windows do.
    const auto owner = [&box, mode, units, &suffixes] { // what the windows do when settings or units change, value too
        box.setUnitMode(units ? 2 : mode, QLatin1String(suffixes[mode]), 2, 0.001);
        box.setStepFactor(256);
        if (units)
            box.setValue(7.5);
        else
            box.setValue(7, 3);
    };
    owner();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box.setFocus();
    box.selectAll();
    // Delete clears the number; selecting all in the line edit then lets the typing replace the
    // suffix too.
    QTest::keyClick(&box, Qt::Key_Delete);
    box.findChild<QLineEdit*>()->selectAll(); // typed over the unit too, as after a triple click
    QTest::keyClicks(&box, typed);
    // Every character typed is on show, whatever the box makes of it.
    const QString shown = box.text();
    // The suffix is on show again after the typed text, whether the text is taken or refused.
    QCOMPARE(shown, typed + QLatin1String(suffixes[mode]));
    const auto held = [&box, mode, units] {
        return units ? QString::number(box.value(), 'f', 2) : QStringLiteral("%1 %2").arg(box.getStep()).arg(box.getUStep());
    };
    // take() gives the refusal reason, empty when the text was taken.
    QCOMPARE(TypedText::take(&box), why);
    QCOMPARE(held(), holds);
    if (why.isEmpty()) {
        // A taken text leaves no untaken text behind.
        QVERIFY(!box.untakenText());
        return;
    }
    QCOMPARE(box.untakenText().value_or("<none>"), shown);
    // The owners' setters, a hide and show, the Up key, stepBy and a focus round trip must all
    // leave the refused text and the held value as they are.
    owner();
    window.hide();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&box, Qt::Key_Up);
    box.stepBy(10);
    other.setFocus();
    box.setFocus();
    QCOMPARE(box.text(), shown);
    QCOMPARE(TypedText::take(&box), why);
    QCOMPARE(held(), holds);
    // Typed over, it goes.
    typeText(box, QStringLiteral("8"));
    QVERIFY(TypedText::take(&box).isEmpty());
    QCOMPARE(held(), units ? QStringLiteral("8.00") : QStringLiteral("8 0"));
}

// Validation and read() only report on a text: one past the int64 maximum is Beyond, "12a" is
// NoNumber, and the value stays 0.
void TestStepSpinBox::longLongTextStates()
{
    LongLongSpinBox box;
    QCOMPARE(box.value(), qint64(0));
    QCOMPARE(box.text(), QStringLiteral("0"));
    auto state = [&box](QString text) {
        int pos = text.size();
        return box.validate(text, pos);
    };
    QCOMPARE(state(QString()), QValidator::Intermediate);
    QCOMPARE(state(QStringLiteral("-")), QValidator::Intermediate);
    QCOMPARE(state(QStringLiteral("9223372036854775807")), QValidator::Acceptable);
    QCOMPARE(state(QStringLiteral("-9223372036854775808")), QValidator::Acceptable);
    QCOMPARE(state(QStringLiteral("9223372036854775808")), QValidator::Intermediate);
    QCOMPARE(state(QStringLiteral("12a")), QValidator::Intermediate);
    QCOMPARE(box.read(QStringLiteral("9223372036854775808")), TypedText::Reading::Beyond);
    QCOMPARE(box.read(QStringLiteral("12a")), TypedText::Reading::NoNumber);
    // Asking changes nothing.
    QCOMPARE(box.value(), qint64(0));
}

void TestStepSpinBox::longLongSteppingClamps()
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    LongLongSpinBox box;
    box.setValue(max - 5);
    // PageUp moves ten steps, clamped at the int64 maximum, where stepping up is disabled and a
    // further stepBy(1) changes nothing.
    QTest::keyClick(&box, Qt::Key_PageUp);   // ten steps
    QCOMPARE(box.value(), max);
    QCOMPARE(box.text(), QString::number(max));
    QCOMPARE(int(box.stepEnabled() & QAbstractSpinBox::StepUpEnabled), 0);
    QVERIFY(box.stepEnabled() & QAbstractSpinBox::StepDownEnabled);
    box.stepBy(1);
    QCOMPARE(box.value(), max);

    box.setValue(min + 3);
    box.stepBy(-10);
    QCOMPARE(box.value(), min);
    QCOMPARE(int(box.stepEnabled() & QAbstractSpinBox::StepDownEnabled), 0);
    QVERIFY(box.stepEnabled() & QAbstractSpinBox::StepUpEnabled);

    // With wrapping on, one step down from the minimum lands on the maximum.
    box.setWrapping(true);
    box.stepBy(-1);
    QCOMPARE(box.value(), max);

    box.setWrapping(false);
    box.setValue(41);
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.value(), qint64(42));
}

// A typed number is taken at once; a lone "-" keeps the last value, stays on show through focus
// out, and its refusal names the full int64 range.
void TestStepSpinBox::longLongTypedValue()
{
    LongLongSpinBox box;
    typeText(box, QStringLiteral("-1234567890123"));
    QCOMPARE(box.value(), Q_INT64_C(-1234567890123));

    typeText(box, QStringLiteral("-"));
    QCOMPARE(box.value(), Q_INT64_C(-1234567890123));
    focusIn(box);
    focusOut(box);
    QCOMPARE(box.text(), QStringLiteral("-"));
    QCOMPARE(box.value(), Q_INT64_C(-1234567890123));
    QCOMPARE(TypedText::take(&box),
             QStringLiteral("\"-\" is not a whole number from -9223372036854775808 to 9223372036854775807"));
}

// QTEST_MAIN writes main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestStepSpinBox)
#include "tst_stepspinbox.moc"
