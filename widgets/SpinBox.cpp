#include "widgets/SpinBox.h"

#include <QLineEdit>

SpinBox::SpinBox(QWidget* parent) : QSpinBox(parent)
{
    // Its value on show from the start: a box never shown is no empty text refused.
    lineEdit()->setText(textFromValue(value()));
    new TypedText(this, [this](const QString& text) { return read(text); },
                  [this] {
                      const QString kind = grain > 1 ? tr("a multiple of %1").arg(grain) : TypedText::numberKind(0);
                      return TypedText::Form{kind, textFromValue(minimum()), textFromValue(maximum()), prefix(), suffix()};
                  });
}

TypedText::Reading SpinBox::read(const QString& text) const
{
    // What the box shows of its value is that value, a value set off the grain too.
    if (text == prefix() + textFromValue(value()) + suffix())
        return TypedText::Reading::Shown;
    const QString number = TypedText::body(text, prefix(), suffix());
    if (!TypedText::isNumber(number, 0))
        return TypedText::Reading::NoNumber;
    bool fits = false;
    const qint64 value = number.toLongLong(&fits);
    if (!fits || value < minimum() || value > maximum())
        return TypedText::Reading::Beyond;
    return value % grain == 0 ? TypedText::Reading::Value : TypedText::Reading::NoNumber;
}

void SpinBox::setGrain(int multiple)
{
    grain = qMax(1, multiple);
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
