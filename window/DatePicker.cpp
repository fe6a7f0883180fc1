#include "window/DatePicker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace window {

namespace {

// How to write a date, with the month's names as the picker shows them.
QString hint(const QLocale &locale)
{
    QString shortName = locale.monthName(3, QLocale::ShortFormat);
    shortName.remove(u'.');
    return u"scrieti ziua, luna si anul, de exemplu 31/%1/26, 31 %2 2026 sau 31.03.26"_s.arg(
        shortName, locale.monthName(3, QLocale::LongFormat));
}

QString withoutDot(QString name)
{
    if (name.endsWith(u'.'))
        name.chop(1);
    return name.toLower();
}

// The month a word names: a name of the locale, short or long, with or without its dot, or the
// first three letters or more of exactly one month. 0 when it names none or more than one.
int monthNamed(const QString &word, const QLocale &locale)
{
    const QString typed = word.toLower();
    QSet<int> prefixOf;
    for (int month = 1; month <= 12; ++month) {
        const QString names[] = {
            withoutDot(locale.monthName(month, QLocale::ShortFormat)),
            withoutDot(locale.standaloneMonthName(month, QLocale::ShortFormat)),
            withoutDot(locale.monthName(month, QLocale::LongFormat)),
            withoutDot(locale.standaloneMonthName(month, QLocale::LongFormat))};
        for (const QString &name : names) {
            if (name == typed)
                return month;
            if (typed.size() >= 3 && name.startsWith(typed))
                prefixOf.insert(month);
        }
    }
    return prefixOf.size() == 1 ? *prefixOf.begin() : 0;
}

bool isSeparator(QChar c)
{
    return c == u' ' || c == u'.' || c == u'/' || c == u'-' || c == u',' || c == u'\\';
}

} // namespace

TypedDate readTypedDate(const QString &text, const QLocale &locale, QDate previous, QDate minimum,
                        QDate maximum)
{
    const QString unreadable =
        u"Data \"%1\" nu poate fi citita: %2."_s.arg(text.trimmed(), hint(locale));
    // Runs of digits and runs of letters; the separators between them only part them.
    QStringList tokens;
    QString run;
    auto close = [&] {
        if (!run.isEmpty())
            tokens << run;
        run.clear();
    };
    for (const QChar c : text) {
        if (isSeparator(c)) {
            close();
        } else if (c.isDigit() || c.isLetter()) {
            if (!run.isEmpty() && run.back().isDigit() != c.isDigit())
                close();
            run += c;
        } else {
            return {{}, unreadable};
        }
    }
    close();
    if (tokens.isEmpty() || !tokens.front().front().isDigit())
        return {{}, unreadable};
    // Day, month and year run together as digits alone: 310326 or 31032026.
    if (tokens.size() == 1 && (tokens.front().size() == 6 || tokens.front().size() == 8)) {
        const QString digits = tokens.front();
        tokens = {digits.left(2), digits.mid(2, 2), digits.mid(4)};
    }
    if (tokens.size() > 3 || tokens.front().size() > 2)
        return {{}, unreadable};

    const int day = tokens.front().toInt();
    int month = previous.month();
    int year = previous.year();
    if (tokens.size() >= 2) {
        const QString &m = tokens.at(1);
        if (m.front().isDigit()) {
            if (m.size() > 2)
                return {{}, unreadable};
            month = m.toInt();
        } else {
            month = monthNamed(m, locale);
            if (month == 0)
                return {{}, u"Luna \"%1\" nu este cunoscuta: %2."_s.arg(m, hint(locale))};
        }
    }
    if (tokens.size() == 3) {
        const QString &y = tokens.at(2);
        if (!y.front().isDigit() || (y.size() != 2 && y.size() != 4))
            return {{}, unreadable};
        year = y.size() == 2 ? 2000 + y.toInt() : y.toInt();
    }
    if (month < 1 || month > 12)
        return {{}, unreadable};
    const QDate date(year, month, day);
    if (!date.isValid())
        return {{},
                u"Luna %1 %2 nu are ziua %3."_s.arg(locale.monthName(month, QLocale::LongFormat))
                    .arg(year)
                    .arg(day)};
    if ((minimum.isValid() && date < minimum) || (maximum.isValid() && date > maximum))
        return {
            {},
            u"Data trebuie sa fie intre %1 si %2."_s.arg(locale.toString(minimum, u"dd/MMM/yy"_s),
                                                         locale.toString(maximum, u"dd/MMM/yy"_s))};
    return {date, {}};
}

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent) {}

bool DatePicker::commit()
{
    if (!m_typing)
        return true;
    const TypedDate typed =
        readTypedDate(lineEdit()->text(), locale(), date(), minimumDate(), maximumDate());
    if (!typed.ok()) {
        showRefusal(typed.error);
        return false;
    }
    m_typing = false;
    clearRefusal();
    setDate(typed.date);
    showDate();
    return true;
}

void DatePicker::showDate()
{
    // The date may be the one already held, which would leave the typed text standing.
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void DatePicker::showRefusal(const QString &reason)
{
    m_refusal = reason;
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(255, 205, 205));
    p.setColor(QPalette::Text, QColor(160, 0, 0));
    lineEdit()->setPalette(p);
    // What is wrong on the first line, how to write a date on the second.
    QString shown = reason;
    if (const qsizetype colon = shown.indexOf(u": "_s); colon > 0)
        shown.replace(colon, 2, u":\n"_s);
    setToolTip(shown);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), shown, this);
}

void DatePicker::clearRefusal()
{
    if (m_refusal.isEmpty())
        return;
    m_refusal.clear();
    lineEdit()->setPalette(palette());
    setToolTip(QString());
    QToolTip::hideText();
}

void DatePicker::startTyping(const QString &text)
{
    m_typing = true;
    QLineEdit *edit = lineEdit();
    const QSignalBlocker blocker(edit);
    edit->setText(text);
    edit->setCursorPosition(int(text.size()));
}

void DatePicker::editTyped(QKeyEvent *event)
{
    // The line edit edits the text as plain text; the picker's own reading of sections stays out.
    const QSignalBlocker blocker(lineEdit());
    QCoreApplication::sendEvent(lineEdit(), event);
    event->accept();
}

QValidator::State DatePicker::validate(QString &input, int &pos) const
{
    if (m_typing)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool character = !command && text.size() == 1 && text.front().isPrint();
    if (character && !m_typing && text.front().isLetterOrNumber()) {
        startTyping(text);
        event->accept();
        return;
    }
    if (character && m_typing) {
        editTyped(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Erasing turns the field into typed text, read like any other.
        m_typing = true;
        editTyped(event);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (m_typing) {
            editTyped(event);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_typing) {
            commit();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!commit()) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    if (!m_typing) {
        QDateEdit::focusInEvent(event);
        return;
    }
    // The picker's own focus handling would write the held date over the typed text.
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusInEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    if (!m_typing || commit()) {
        QDateEdit::focusOutEvent(event);
        return;
    }
    // The picker's own handling would put the held date back in silence; the text stays instead.
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
        reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (m_typing && isVisible() && isEnabled())
                setFocus(Qt::OtherFocusReason);
        });
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    // The arrows and the calendar start from a date, never from text that cannot be read.
    if (!commit()) {
        event->accept();
        return;
    }
    QDateEdit::mousePressEvent(event);
}

} // namespace window
