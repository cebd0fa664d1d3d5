/*
 * Shows one line chosen from the message log's queue. takeLogLines drains the queue through offer,
 * which records each subject's newest error, drops lines about held subjects and passes warnings,
 * errors and matching settling lines to show. hold and release keep a list of errors, newest last,
 * that show appends to whatever it shows and that emptyLine falls back to. settle empties the line
 * when it is about a subject that works again. show builds the text and colour, and showCut elides
 * it to the width after every change and resize.
 */
#include "widgets/MessageLine.h"

#include <QPalette>

#include <algorithm>

#include "log/LogItem.h"
#include "log/MessageLog.h"

MessageLine::MessageLine(QWidget* parent) : QLabel(parent)
{
    // As wide as the window makes it: a long message is cut, never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(fontMetrics().height() + 6);
    setIndent(6);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setTextFormat(Qt::PlainText);
    // Queued: the line is drawn from the GUI thread, whatever thread logged.
    if (messageLog)
        following = connect(messageLog, &MessageLog::itemsWaiting, this, &MessageLine::takeLogLines,
                            Qt::QueuedConnection);
    // Lines already queued before this line existed are taken now, rather than waiting for the
    // next signal.
    takeLogLines();
}

void MessageLine::takeLogLines()
{
    if (!messageLog)
        return;
    // The queue is bounded; whatever waits in it now is taken in one go.
    LogItem item;
    while (messageLog->takeItem(&item))
        offer(item);
}

void MessageLine::settleWith(const QString& settlingMessage, const QStringList& prefixes)
{
    settling.insert(settlingMessage, prefixes);
}

void MessageLine::nameSubject(const QString& key, const QStringList& names, const QString& libraryPrefix)
{
    subjects.insert(key, Subject{names, libraryPrefix});
}

void MessageLine::settle(const QString& key, const QStringList& kinds)
{
    if (following)
        takeLogLines();
    const auto found = subjects.constFind(key);
    const int level = current.loglevel;
    // Only a shown warning or error about a known subject that is not held is settled; a held
    // subject's line stays until release.
    if ((level != 1 && level != 2) || found == subjects.constEnd() || !isAbout(found.value()) || isHeld(key))
        return;
    // The shown message must contain one of kinds; with none matching, the line stays as it is.
    if (std::none_of(kinds.begin(), kinds.end(), [this](const QString& kind) { return current.message.contains(kind); }))
        return;
    emptyLine();
}

void MessageLine::hold(const QString& key)
{
    if (following)
        takeLogLines();
    // Its newest error, whether shown or covered since by another subject's.
    const auto newest = newestErrors.constFind(key);
    if (newest == newestErrors.constEnd())
        return;
    const LogItem item = newest.value();
    // The subject's newer failure takes the place of its older one.
    release(key, false);
    held.append(Held{key, item});
    // A shown line is redrawn so that the new held error is appended to it; an empty line shows
    // the held error itself.
    if (current.loglevel != 0)
        show(current);
    else
        emptyLine();
}

void MessageLine::release(const QString& key)
{
    release(key, true);
}

void MessageLine::release(const QString& key, bool showRest)
{
    const auto it = std::find_if(held.begin(), held.end(), [&key](const Held& h) { return h.key == key; });
    // An empty key, or one not held, changes nothing, so a second release does nothing.
    if (key.isEmpty() || it == held.end())
        return;
    if (showRest && following)
        takeLogLines();
    held.erase(it);
    const auto found = subjects.constFind(key);
    // A line about the released subject gives way to the newest remaining held error or to
    // nothing; any other line is redrawn without the released error appended.
    if (showRest && found != subjects.constEnd() && isAbout(found.value()))
        emptyLine();
    else if (showRest && current.loglevel != 0)
        show(current);
}

bool MessageLine::isHeld(const QString& key) const
{
    return std::any_of(held.begin(), held.end(), [&key](const Held& h) { return h.key == key; });
}

bool MessageLine::keptOut(const LogItem& item) const
{
    // Errors are never kept out, so a newer error about a held subject still shows.
    if (item.loglevel == 1)
        return false;
    for (const Held& h : held) {
        const auto found = subjects.constFind(h.key);
        if (found == subjects.constEnd())
            continue;
        // A line matches a held subject by any of its names anywhere in the text, or by its
        // library prefix at the start.
        if (mentions(found.value(), item.message) ||
            (!found.value().libraryPrefix.isEmpty() && item.message.startsWith(found.value().libraryPrefix)))
            return true;
    }
    return false;
}

void MessageLine::emptyLine()
{
    // While errors are held, the line is never blank: the newest held one shows instead.
    if (!held.isEmpty()) {
        show(held.last().item);
        return;
    }
    current = LogItem();
    line.clear();
    setToolTip(QString());
    QPalette plain = palette();
    // The colour goes back to the default palette's text colour, undoing show's red.
    plain.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
    setPalette(plain);
    showCut();
}

bool MessageLine::mentions(const Subject& subject, const QString& text)
{
    return std::any_of(subject.names.begin(), subject.names.end(),
                       [&text](const QString& name) { return text.contains(name); });
}

bool MessageLine::heldAgainst(const LogItem& item) const
{
    // The library retries a lost controller every few seconds; the program's line about it says more.
    const int level = current.loglevel;
    // Only a library line is held back, and only against a shown program warning or error; a
    // library line may still replace another library line.
    if (item.source != QLatin1String("libtrov") || (level != 1 && level != 2) || current.source == QLatin1String("libtrov"))
        return false;
    for (const Subject& subject : subjects) {
        // The library line is held back only when the shown line is about the subject whose prefix
        // it starts with.
        if (!subject.libraryPrefix.isEmpty() && item.message.startsWith(subject.libraryPrefix) && isAbout(subject))
            return true;
    }
    return false;
}

void MessageLine::offer(const LogItem& item)
{
    if (item.loglevel == 1) {
        for (auto subject = subjects.constBegin(); subject != subjects.constEnd(); ++subject) {
            // Each subject an error mentions records it as its newest before any filtering, so
            // hold finds an error even when it was never shown.
            if (mentions(subject.value(), item.message))
                newestErrors.insert(subject.key(), item);
        }
    }
    if (keptOut(item))
        return;
    if (item.loglevel == 1 || item.loglevel == 2) {
        if (!heldAgainst(item))
            show(item);
        return;
    }
    // Other lines matter only while a warning or error is shown, and only when they are a
    // registered settling message.
    if (current.loglevel != 1 && current.loglevel != 2)
        return;
    const auto found = settling.constFind(item.message);
    if (found == settling.constEnd())
        return;
    for (const QString& prefix : found.value()) {
        // The first prefix the shown message starts with lets the settling line take its place.
        if (current.message.startsWith(prefix)) {
            show(item);
            return;
        }
    }
}

void MessageLine::show(const LogItem& item)
{
    current = item;
    // Every held error the line does not show itself is on it too, the newest first, so that each
    // axis that may still move stays named: one that says what another says ("SN 2: STOP
    // failed ...") adds its name to that one's ("SN 1, SN 2: STOP failed ..."), any other follows.
    QStringList names{item.message.section(QStringLiteral(": "), 0, 0)};
    // Each message splits at its first ": " into a name and a rest that starts with ": "; a
    // message without ": " is all name with an empty rest, which never merges.
    QStringList rests{item.message.mid(names[0].size())};
    for (auto h = held.crbegin(); h != held.crend(); ++h) {
        // The shown item, when it is also held, is skipped so that it is not appended twice.
        if (h->item.message == item.message && h->item.datetime == item.datetime)
            continue;
        const QString name = h->item.message.section(QStringLiteral(": "), 0, 0);
        const int same = rests.indexOf(h->item.message.mid(name.size()));
        if (same >= 0 && !rests[same].isEmpty()) {
            names[same] += QStringLiteral(", ") + name;
        } else {
            names << name;
            rests << h->item.message.mid(name.size());
        }
    }
    QString message;
    for (int i = 0; i < names.size(); ++i)
        message += (i ? QStringLiteral("  ") : QString()) + names[i] + rests[i];
    line = item.datetime.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + message;
    setToolTip(item.datetime.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz")) + QLatin1Char(' ') + item.source
               + QStringLiteral(": ") + message);
    QPalette shown = palette();
    // Red whenever an error is shown or any error is held, even over a warning.
    const bool red = item.loglevel == 1 || !held.isEmpty();
    shown.setColor(QPalette::WindowText, red ? QColor(QStringLiteral("#FF0000")) : QPalette().color(QPalette::WindowText));
    setPalette(shown);
    showCut();
}

void MessageLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Elision depends on the width, so it is redone after each resize.
    showCut();
}

void MessageLine::showCut()
{
    // The room is the width inside the frame less the indent on both sides, never negative.
    const int room = std::max(0, contentsRect().width() - 2 * indent());
    QString oneLine = line;
    // Newlines and tabs become spaces, so the message stays on one line before it is elided.
    for (QChar& c : oneLine) {
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    setText(fontMetrics().elidedText(oneLine, Qt::ElideRight, room));
}
