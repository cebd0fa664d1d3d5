/*
 * Keeps a signed 64-bit value for a spin box whose line edit is the only input. Every text change
 * that parses as a whole number within minimumValue and maximumValue replaces currentValue at
 * once, and any other text leaves the last good value in place. read classifies a text for
 * validate and for the TypedText object, which gets read and a form built from the range. stepBy
 * and stepEnabled work from currentValue, not from the text on show.
 */
#include "widgets/LongLongSpinBox.h"

#include <QLineEdit>

#include <limits>

LongLongSpinBox::LongLongSpinBox(QWidget* parent)
    : QAbstractSpinBox(parent),
      currentValue(0),
      minimumValue(std::numeric_limits<qint64>::min()),
      maximumValue(std::numeric_limits<qint64>::max())
{
    // The box starts at 0 with the widest range, so the text and currentValue agree from the
    // start.
    lineEdit()->setText(QStringLiteral("0"));
    // A typed number takes effect as soon as it is a whole, in-range number.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        qint64 number = 0;
        if (parse(text, &number)) {
            currentValue = number;
        }
    });
    // A number taken is shown as the box writes it (" 42" as "42"); a text that is no number
    // stays on show (TypedText).
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        const QString text = QString::number(currentValue);
        // Only a text that parses is rewritten; a text read as Beyond or NoNumber keeps its
        // characters so that the entry can still be corrected.
        if (lineEdit()->text() != text && read(lineEdit()->text()) == TypedText::Reading::Value) {
            lineEdit()->setText(text);
        }
    });
    new TypedText(this, [this](const QString& text) { return read(text); },
                  [this] {
                      return TypedText::Form{TypedText::numberKind(0), QString::number(minimumValue),
                                             QString::number(maximumValue), QString(), QString()};
                  });
}

void LongLongSpinBox::setValue(qint64 value)
{
    // currentValue is set before the text, so value() is right at once; the textChanged handler
    // then parses the same number back.
    currentValue = value;
    lineEdit()->setText(QString::number(value));
}

qint64 LongLongSpinBox::value() const
{
    return currentValue;
}

bool LongLongSpinBox::parse(const QString& text, qint64* number) const
{
    const QString body = TypedText::body(text, QString(), QString());
    bool ok = false;
    // toLongLong fails on digits past the 64-bit range, so such a text never parses, and read
    // tells it apart as Beyond.
    const qint64 parsed = body.toLongLong(&ok, 10);
    // All checks must pass: a text may convert yet fail TypedText's number rule, or be a number
    // outside the range.
    if (!TypedText::isNumber(body, 0) || !ok || parsed < minimumValue || parsed > maximumValue) {
        return false;
    }
    *number = parsed;
    return true;
}

TypedText::Reading LongLongSpinBox::read(const QString& text) const
{
    qint64 number = 0;
    if (parse(text, &number))
        return TypedText::Reading::Value;
    // Digits that no 64 bits hold are beyond too.
    return TypedText::isNumber(TypedText::body(text, QString(), QString()), 0) ? TypedText::Reading::Beyond
                                                                              : TypedText::Reading::NoNumber;
}

QValidator::State LongLongSpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos);
    return TypedText::stateOf(read(text));
}

void LongLongSpinBox::stepBy(int steps)
{
    qint64 target = 0;
    // The sum is checked for overflow first: with currentValue at the qint64 maximum and steps 10,
    // the sum cannot be formed and counts as beyond.
    bool beyond = __builtin_add_overflow(currentValue, qint64(steps), &target);
    if (!beyond) {
        beyond = target > maximumValue || target < minimumValue;
    }
    if (beyond) {
        // Wrapping sends a step past either end to the opposite end, not by the leftover amount:
        // maximumValue plus 3 becomes minimumValue.
        if (wrapping()) {
            target = steps > 0 ? minimumValue : maximumValue;
        } else {
            // Without wrapping, the value stops at the end it ran into.
            target = steps > 0 ? maximumValue : minimumValue;
        }
    }
    setValue(target);
}

QAbstractSpinBox::StepEnabled LongLongSpinBox::stepEnabled() const
{
    // A refused text is no place to step from.
    if (isReadOnly() || TypedText::showsRefused(this)) {
        return StepNone;
    }
    // With wrapping, both directions always work, even at an end.
    if (wrapping()) {
        return StepUpEnabled | StepDownEnabled;
    }
    StepEnabled enabled = StepNone;
    // Without wrapping, an end disables only the step that would pass it: at maximumValue only
    // StepDownEnabled remains.
    if (currentValue > minimumValue) {
        enabled |= StepDownEnabled;
    }
    if (currentValue < maximumValue) {
        enabled |= StepUpEnabled;
    }
    return enabled;
}
