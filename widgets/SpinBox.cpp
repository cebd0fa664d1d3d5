#include "widgets/SpinBox.h"

SpinBox::SpinBox(QWidget* parent) : QSpinBox(parent)
{
    new TypedText(this, [this](const QString& text) { return read(text); },
                  [this] {
                      return TypedText::Form{TypedText::numberKind(0), textFromValue(minimum()),
                                             textFromValue(maximum()), prefix(), suffix()};
                  });
}

TypedText::Reading SpinBox::read(const QString& text) const
{
    const QString number = TypedText::body(text, prefix(), suffix());
    if (!TypedText::isNumber(number, 0))
        return TypedText::Reading::NoNumber;
    bool fits = false;
    const qint64 value = number.toLongLong(&fits);
    return fits && value >= minimum() && value <= maximum() ? TypedText::Reading::Value : TypedText::Reading::Beyond;
}

QValidator::State SpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos);
    return TypedText::stateOf(read(text));
}

void SpinBox::fixup(QString& text) const
{
    Q_UNUSED(text);
}

int SpinBox::valueFromText(const QString& text) const
{
    return TypedText::body(text, prefix(), suffix()).toInt();
}

QString SpinBox::textFromValue(int value) const
{
    return QString::number(value);
}

QAbstractSpinBox::StepEnabled SpinBox::stepEnabled() const
{
    // A refused text is no place to step from.
    return TypedText::showsRefused(this) ? StepNone : QSpinBox::stepEnabled();
}
