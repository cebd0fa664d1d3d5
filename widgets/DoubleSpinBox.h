#ifndef DOUBLESPINBOX_H
#define DOUBLESPINBOX_H

#include <QDoubleSpinBox>

#include "widgets/TypedText.h"

// A decimal box that takes a typed text whole or refuses it (TypedText): a point and at most the
// box's decimals, nothing else.
class DoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit DoubleSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    // Nothing is dropped from a text to make it a number.
    void fixup(QString& text) const override;
    double valueFromText(const QString& text) const override;
    // A point whatever the locale, no group separators: the text it reads back.
    QString textFromValue(double value) const override;
    TypedText::Reading read(const QString& text) const;

protected:
    StepEnabled stepEnabled() const override;
};

#endif // DOUBLESPINBOX_H
