#include "widgets/TypedText.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace {

// The line edit's validator of a number box, around the spin box's own: a deletion or paste that
// cuts into the prefix or the unit is refused unless what is left is a value (the spin box would
// put the unit back after what is left of it); anything else is kept as typed.
class KeepsUnit : public QValidator
{
public:
    KeepsUnit(QObject* parent, const QValidator* inner, std::function<TypedText::Form()> form)
        : QValidator(parent), inner(inner), form(std::move(form))
    {
    }
    State validate(QString& input, int& pos) const override
    {
        QString fixed = input;
        int at = pos;
        const State state = inner->validate(fixed, at);
        const TypedText::Form shape = form();
        if (state == Intermediate && !(input.startsWith(shape.prefix) && input.endsWith(shape.suffix)))
            return Invalid;
        input = fixed;
        pos = at;
        return state;
    }
    void fixup(QString& input) const override { inner->fixup(input); }

private:
    const QValidator* const inner;
    const std::function<TypedText::Form()> form;
};

} // namespace

TypedText::TypedText(QAbstractSpinBox* box, std::function<Reading(const QString&)> read, std::function<Form()> form)
    : QObject(box),
      box(box),
      edit(box->findChild<QLineEdit*>()),
      boxClass(box->metaObject()),
      read(std::move(read)),
      form(std::move(form))
{
    box->installEventFilter(this);
    if (const QValidator* own = edit->validator())
        edit->setValidator(new KeepsUnit(this, own, this->form));
}

QString TypedText::body(const QString& text, const QString& prefix, const QString& suffix)
{
    QString rest = text;
    if (!prefix.isEmpty() && rest.startsWith(prefix))
        rest.remove(0, prefix.size());
    if (!suffix.isEmpty() && rest.endsWith(suffix))
        rest.chop(suffix.size());
    rest = rest.trimmed();
    const QString unit = suffix.trimmed();
    if (!unit.isEmpty() && rest.endsWith(unit))
        rest = rest.left(rest.size() - unit.size()).trimmed();
    return rest;
}

bool TypedText::isNumber(const QString& body, int decimals)
{
    // '0' to '9' only: a digit of another script is no number to the conversions either.
    const auto digit = [&body](int i) { return body.at(i) >= QLatin1Char('0') && body.at(i) <= QLatin1Char('9'); };
    const int size = body.size();
    int i = size > 0 && body.at(0) == QLatin1Char('-') ? 1 : 0;
    int whole = 0;
    for (; i < size && digit(i); ++i)
        ++whole;
    int fraction = 0;
    if (decimals > 0 && i < size && body.at(i) == QLatin1Char('.')) {
        for (++i; i < size && digit(i); ++i)
            ++fraction;
    }
    return i == size && whole + fraction > 0 && fraction <= decimals;
}

QValidator::State TypedText::stateOf(Reading reading)
{
    return reading == Reading::Value || reading == Reading::Shown ? QValidator::Acceptable : QValidator::Intermediate;
}

QString TypedText::numberKind(int decimals)
{
    if (decimals <= 0)
        return tr("a whole number");
    return decimals == 1 ? tr("a number with up to 1 decimal") : tr("a number with up to %1 decimals").arg(decimals);
}

TypedText* TypedText::of(const QAbstractSpinBox* box)
{
    return box->findChild<TypedText*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TypedText::completed(const QAbstractSpinBox* box, QString* text)
{
    QString attempt = *text;
    int pos = attempt.size();
    if (box->validate(attempt, pos) != QValidator::Acceptable) {
        attempt = *text;
        box->fixup(attempt);
        pos = attempt.size();
        if (box->validate(attempt, pos) != QValidator::Acceptable)
            return false;
    }
    *text = attempt;
    return true;
}

QString TypedText::why(const QString& text) const
{
    const Form shape = form();
    QString named = text;
    if (!shape.prefix.isEmpty() && named.startsWith(shape.prefix))
        named.remove(0, shape.prefix.size());
    if (!shape.suffix.isEmpty() && named.endsWith(shape.suffix))
        named.chop(shape.suffix.size());
    named = named.trimmed();
    // No blank before a unit that has no name.
    const QString unit = shape.suffix.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + shape.suffix.trimmed();
    QString attempt = text;
    box->fixup(attempt);
    if (read(attempt) == Reading::Beyond)
        return tr("\"%1\" is beyond what the box can hold, %2 to %3%4").arg(named, shape.low, shape.high, unit);
    return tr("\"%1\" is not %2 from %3 to %4%5").arg(named, shape.kind, shape.low, shape.high, unit);
}

QString TypedText::take(QAbstractSpinBox* box)
{
    QString text = box->text();
    const TypedText* typed = of(box);
    // Most boxes show their values: nothing to take, and none to write again.
    if (typed && typed->read(text) == Reading::Shown)
        return QString();
    if (!completed(box, &text))
        return typed ? typed->why(text) : tr("\"%1\" is no number the box takes").arg(text);
    if (text != box->text())
        box->findChild<QLineEdit*>()->setText(text);
    box->interpretText();
    return QString();
}

QList<QPair<QAbstractSpinBox*, QString>> TypedText::refusedBelow(QWidget* root)
{
    QList<QPair<QAbstractSpinBox*, QString>> refused;
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>()) {
        if (box->isReadOnly())
            continue;
        const QString why = take(box);
        if (!why.isEmpty())
            refused.append(qMakePair(box, why));
    }
    return refused;
}

bool TypedText::showsRefused(const QAbstractSpinBox* box)
{
    QString text = box->text();
    return !completed(box, &text);
}

bool TypedText::eventFilter(QObject* watched, QEvent* event)
{
    // A box being destroyed (its own class gone) loses the focus as a plain widget.
    if (watched != box || watched->metaObject() != boxClass)
        return QObject::eventFilter(watched, event);
    // Events after which the spin box shows its value again; Enter and the focus leaving take
    // a value typed, which the box does its own way.
    bool takes = false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::Show:
    case QEvent::Hide:
        break;
    case QEvent::FocusOut:
        takes = true;
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Form shape = form();
        const QString text = edit->text();
        const int at = edit->cursorPosition();
        const int unitFrom = text.endsWith(shape.suffix) ? text.size() - shape.suffix.size() : text.size();
        const int prefixTo = text.startsWith(shape.prefix) ? shape.prefix.size() : 0;
        // A character typed goes to the number: after the unit (End puts the cursor there), or
        // over a selection that takes in the unit or the prefix (a triple click), which stay.
        // Else the validator would refuse the text for the unit it lacks.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            const int start = edit->hasSelectedText() ? edit->selectionStart() : at;
            const int end = edit->hasSelectedText() ? edit->selectionEnd() : at;
            const int from = qBound(prefixTo, start, unitFrom);
            const int to = qBound(prefixTo, end, unitFrom);
            if (from < to && (from != start || to != end))
                edit->setSelection(from, to - from);
            else if (from == to && (start != from || end != to))
                edit->setCursorPosition(from);
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        takes = true;
        break;
    }
    default:
        return false;
    }
    const QString shown = edit->displayText();
    QString text = shown;
    if (takes && completed(box, &text))
        return false;
    if (event->type() == QEvent::KeyPress) {
        // Nothing to take: the Enter goes on to the dialog's default button, as any Enter the
        // box leaves.
        event->ignore();
        return true;
    }
    // Handled here, so that the text goes back once the box has shown its value over it.
    static_cast<QObject*>(box)->event(event);
    if (edit->displayText() != shown)
        edit->setText(shown);
    return true;
}
