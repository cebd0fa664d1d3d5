#ifndef TYPEDTEXT_H
#define TYPEDTEXT_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QValidator>

#include <functional>

class QAbstractSpinBox;
class QLineEdit;

// How every number box of the program takes what the operator types: the whole text or none of
// it. A keystroke is never refused: a refused one is dropped by the line edit, which then shows,
// and the box takes, what is left ("12,5" as 125, "1e9" as 19). A text that is no value stays on
// show, untaken, through Enter, the focus and the box hidden and shown again, until the operator
// changes it or the owner shows a value; whatever reads the box then refuses it, naming it and
// what the box takes.
class TypedText : public QObject
{
    Q_OBJECT

public:
    // Shown: the text the box writes for the value it holds.
    enum class Reading { Value, Shown, Beyond, NoNumber };
    // What the box takes: "a whole number", its limits as it shows them, its prefix and suffix.
    struct Form
    {
        QString kind;
        QString low;
        QString high;
        QString prefix;
        QString suffix;
    };
    // Made by the box itself, which reads a text (prefix and suffix included) and says its form.
    TypedText(QAbstractSpinBox* box, std::function<Reading(const QString&)> read, std::function<Form()> form);

    // The number a text holds: without the prefix and unit shown, the unit typed along with the
    // number, and the blanks around.
    static QString body(const QString& text, const QString& prefix, const QString& suffix);
    // An optional minus and digits; with decimals, a point and at most that many digits after
    // it. Nothing else: no group separator, exponent or plus sign.
    static bool isNumber(const QString& body, int decimals);
    // What the box's validate answers: a value (shown or typed) is Acceptable, anything else
    // Intermediate.
    static QValidator::State stateOf(Reading reading);
    // "a number with up to 2 decimals", or "a whole number".
    static QString numberKind(int decimals);

    // Takes the text the box shows when it is a value, completed where the box completes it.
    // Else the text stays, and the answer says why, naming it and what the box takes. Empty:
    // taken, or the box shows its value.
    static QString take(QAbstractSpinBox* box);
    // The boxes below root whose text is no value, with why; the others take what they show.
    static QList<QPair<QAbstractSpinBox*, QString>> refusedBelow(QWidget* root);
    // The box shows a text that is no value.
    static bool showsRefused(const QAbstractSpinBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static TypedText* of(const QAbstractSpinBox* box);
    QString why(const QString& text) const;
    // The text the box shows with a completion it makes ("100 5" to "100 5/256"); false when
    // even that is no value.
    static bool completed(const QAbstractSpinBox* box, QString* text);

    QAbstractSpinBox* const box;
    QLineEdit* const edit;
    const QMetaObject* const boxClass;
    const std::function<Reading(const QString&)> read;
    const std::function<Form()> form;
};

#endif // TYPEDTEXT_H
