#include "widgets/DoubleSpinBox.h"

#include <QLineEdit>

DoubleSpinBox::DoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Its value on show from the start: a box never shown is no empty text refused.
    lineEdit()->setText(textFromValue(value()));
    new TypedText(this, [this](const QString& text) { return read(text); },
                  [this] {
                      return TypedText::Form{TypedText::numberKind(decimals()), textFromValue(minimum()),
                                             textFromValue(maximum()), prefix(), suffix()};
                  });
}

TypedText::Reading DoubleSpinBox::read(const QString& text) const
{
    // What the box shows of its value is that value.
    if (text == prefix() + textFromValue(value()) + suffix())
        return TypedText::Reading::Shown;
    const QString number = TypedText::body(text, prefix(), suffix());
    if (!TypedText::isNumber(number, decimals()))
        return TypedText::Reading::NoNumber;
    const double value = number.toDouble();
    return value >= minimum() && value <= maximum() ? TypedText::Reading::Value : TypedText::Reading::Beyond;
}

QValidator::State DoubleSpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos);
    return TypedText::stateOf(read(text));
}

void DoubleSpinBox::fixup(QString& text) const
{
    Q_UNUSED(text);
}

double DoubleSpinBox::valueFromText(const QString& text) const
{
    return TypedText::body(text, prefix(), suffix()).toDouble();
}

QString DoubleSpinBox::textFromValue(double value) const
{
    const QString text = QString::number(value, 'f', decimals());
    return text.toDouble() == 0.0 ? QString::number(0.0, 'f', decimals()) : text; // no "-0.0"
}

QAbstractSpinBox::StepEnabled DoubleSpinBox::stepEnabled() const
{
    // A refused text is no place to step from.
    return TypedText::showsRefused(this) ? StepNone : QDoubleSpinBox::stepEnabled();
}
