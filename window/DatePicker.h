#pragma once

#include <QDate>
#include <QDateEdit>
#include <QLocale>
#include <QString>

namespace window {

// What a date typed into a picker reads as: the date, or why it cannot be read.
struct TypedDate
{
    QDate date;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads a date as a user types it: day, month and year in that order, apart or run together
// ("31/mar/26", "31mar26", "31 mar. 2026", "31.03.26", "310326"). The month is a number or a name
// of the locale, short or long, with or without its dot, or the first three letters or more of
// one. A missing year is the previous date's, and a missing month too. The date must lie between
// the two bounds.
TypedDate readTypedDate(const QString &text, const QLocale &locale, QDate previous, QDate minimum,
                        QDate maximum);

// The window's date picker. Typing replaces the whole date with the text typed, which is read
// when the user leaves the field or presses Enter; text that cannot be read is never dropped in
// silence: the field shows why in red and keeps the text, and leaving it with the mouse brings the
// focus back. The arrows, the calendar and the mouse work as in any date picker.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    // True while the field holds typed text not yet read.
    bool isTyping() const { return m_typing; }
    // Reads the typed text into the date; false, with the reason shown on the field, when it
    // cannot be read. True at once when nothing was typed.
    bool commit();
    // Why the typed text was refused, while the field shows it; empty otherwise.
    const QString &refusal() const { return m_refusal; }
    // Shows on the field why its date cannot be used, as for unreadable text.
    void showRefusal(const QString &reason);

    QValidator::State validate(QString &input, int &pos) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void startTyping(const QString &text);
    void editTyped(QKeyEvent *event);
    void clearRefusal();
    void showDate();

    bool m_typing = false;
    QString m_refusal;
};

} // namespace window
