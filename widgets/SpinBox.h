#ifndef SPINBOX_H
#define SPINBOX_H

#include <QSpinBox>

#include "widgets/TypedText.h"

// A whole-number box that takes a typed text whole or refuses it (TypedText): "12,5", "1e9" and
// a number beyond the limits stay on show as typed, never cut to what the box can read.
class SpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit SpinBox(QWidget* parent = nullptr);

    // Only multiples of grain are values (a field that counts in tens); 1 by default.
    void setGrain(int grain);

    QValidator::State validate(QString& text, int& pos) const override;
    // Nothing is dropped from a text to make it a number.
    void fixup(QString& text) const override;
    TypedText::Reading read(const QString& text) const;

protected:
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override;

private:
    int grain = 1;
};

#endif // SPINBOX_H
