// The two date pickers read a date as it is typed, with or without the month's dot, and refuse on
// the field itself what they cannot read, keeping the typed text and the focus.

#include "WindowDriver.h"
#include "WindowFixture.h"

#include "window/DatePicker.h"
#include "window/RptStoc.h"

#include <QLineEdit>

#include <memory>

using namespace Qt::StringLiterals;
using namespace windowtest;
using window::RptStoc;

class WindowDatesTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture m_fixture;

    RptStoc &w() { return m_fixture.window(); }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(w().windowHandle(), c.toLatin1());
    }
    QString shown(window::DatePicker *picker) { return picker->findChild<QLineEdit *>()->text(); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
        QVERIFY(m_fixture.openDatabase(u"dates.db"_s));
    }

    void init() { QVERIFY(m_fixture.openWindow(QDateTime(QDate(2026, 5, 31), QTime(9, 30)), {})); }

    void cleanup() { m_fixture.closeWindow(); }

    // What a typed text reads as, with 31 May 2026 shown and the accounting year 2026 (the
    // pickers accept 1 January 2026 to 31 January 2027). An empty date means refused, with the
    // reason holding the given words.
    void reading_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("reason");
        const QDate march31(2026, 3, 31);
        const QDate sept3(2026, 9, 3);
        auto row = [](const char *name, const QString &typed, QDate date, const QString &reason) {
            QTest::newRow(name) << typed << date << reason;
        };
        row("run together, no dot", u"31mar26"_s, march31, {});
        row("run together, dot", u"31mar.26"_s, march31, {});
        row("slashes, no dot", u"31/mar/26"_s, march31, {});
        row("slashes, dot, capitals", u"31/MAR./26"_s, march31, {});
        row("blanks, four-digit year", u"31 mar. 2026"_s, march31, {});
        row("long name", u"31 martie 2026"_s, march31, {});
        row("month as a number", u"31.03.26"_s, march31, {});
        row("six digits", u"310326"_s, march31, {});
        row("four-letter abbreviation without its dot", u"3sept26"_s, sept3, {});
        row("three letters of a four-letter abbreviation", u"3-sep-26"_s, sept3, {});
        row("June and July apart", u"15iun26"_s, QDate(2026, 6, 15), {});
        row("July", u"15 iul 26"_s, QDate(2026, 7, 15), {});
        row("May has no dot", u"1/mai/26"_s, QDate(2026, 5, 1), {});
        row("day alone keeps month and year", u"15"_s, QDate(2026, 5, 15), {});
        row("day and month keep the year", u"15 iun"_s, QDate(2026, 6, 15), {});
        row("January after the year", u"31ian27"_s, QDate(2027, 1, 31), {});
        row("unknown month", u"31/xyz/26"_s, {}, u"Luna \"xyz\" nu este cunoscuta"_s);
        row("two letters name two months", u"31/ma/26"_s, {}, u"Luna \"ma\""_s);
        row("no such day", u"31/feb/26"_s, {}, u"Luna februarie 2026 nu are ziua 31."_s);
        row("before the accounting year", u"31dec25"_s, {},
            u"Data trebuie sa fie intre 01/ian./26 si 31/ian./27."_s);
        row("after the January that follows", u"1feb27"_s, {}, u"intre 01/ian./26"_s);
        row("month number 13", u"1.13.26"_s, {}, u"nu poate fi citita"_s);
        row("three-digit year", u"1/mai/202"_s, {}, u"nu poate fi citita"_s);
        row("month first", u"mai 1 26"_s, {}, u"nu poate fi citita"_s);
        row("stray sign", u"31#03#26"_s, {}, u"nu poate fi citita"_s);
        row("nothing", u""_s, {}, u"nu poate fi citita"_s);
    }

    void reading()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, reason);
        const window::TypedDate read =
            window::readTypedDate(typed, QLocale(QLocale::Romanian, QLocale::Romania),
                                  QDate(2026, 5, 31), QDate(2026, 1, 1), QDate(2027, 1, 31));
        QCOMPARE(read.date, date);
        if (reason.isEmpty())
            QVERIFY2(read.ok(), qPrintable(read.error));
        else
            QVERIFY2(read.error.contains(reason), qPrintable(read.error));
    }

    // The user's keys in the window: the day, the month with or without its dot, the year and
    // Tab or Enter, which read the date and move on along the chain.
    void typedDatesMoveOn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("date");
        QTest::newRow("no dot, Tab") << u"31mar26"_s << int(Qt::Key_Tab) << QDate(2026, 3, 31);
        QTest::newRow("dot, Tab") << u"31mar.26"_s << int(Qt::Key_Tab) << QDate(2026, 3, 31);
        QTest::newRow("slashes, Enter")
            << u"15/iun/26"_s << int(Qt::Key_Return) << QDate(2026, 6, 15);
    }

    void typedDatesMoveOn()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QDate, date);
        QVERIFY(focusControl(w(), u"Ladata"_s));
        type(typed);
        QVERIFY(w().Ladata->isTyping());
        QCOMPARE(w().Ladata->date(), QDate(2026, 5, 31));
        pressKey(w(), Qt::Key(key));
        QCOMPARE(focusedName(), u"cmbGrDAta"_s);
        QCOMPARE(w().Ladata->date(), date);
        QCOMPARE(shown(w().Ladata), QLocale().toString(date, u"dd/MMM/yy"_s));
        QVERIFY(w().Ladata->refusal().isEmpty());
    }

    // Text the picker cannot read stays as typed, the field says why and keeps the focus against
    // Tab, Shift+Tab, Enter, the arrows and a click elsewhere; corrected, it is read and let go.
    void unreadableTextIsRefusedOnTheField()
    {
        QVERIFY(focusControl(w(), u"Ladata"_s));
        type(u"31xyz26"_s);
        for (const auto &[key, modifiers] :
             {std::pair{Qt::Key_Tab, Qt::NoModifier}, std::pair{Qt::Key_Backtab, Qt::ShiftModifier},
              std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Up, Qt::NoModifier}}) {
            pressKey(w(), key, modifiers);
            QCOMPARE(focusedName(), u"Ladata"_s);
            QCOMPARE(shown(w().Ladata), u"31xyz26"_s);
            QCOMPARE(w().Ladata->date(), QDate(2026, 5, 31));
            QVERIFY2(w().Ladata->refusal().contains(u"Luna \"xyz\" nu este cunoscuta"_s),
                     qPrintable(w().Ladata->refusal()));
            QCOMPARE(w().Ladata->toolTip().replace(u'\n', u' '), w().Ladata->refusal());
        }
        QVERIFY(m_fixture.mesaje().calls.isEmpty());

        QTest::mouseClick(w().txtCodAgent, Qt::LeftButton);
        QTRY_COMPARE(focusedName(), u"Ladata"_s);
        QCOMPARE(shown(w().Ladata), u"31xyz26"_s);

        for (int i = 0; i < 5; ++i)
            pressKey(w(), Qt::Key_Backspace);
        type(u"iul26"_s);
        pressKey(w(), Qt::Key_Tab);
        QCOMPARE(focusedName(), u"cmbGrDAta"_s);
        QCOMPARE(w().Ladata->date(), QDate(2026, 7, 31));
        QVERIFY(w().Ladata->refusal().isEmpty());
        QVERIFY(w().Ladata->toolTip().isEmpty());
    }

    // The arrows keep stepping the section they stand on, and a typed date read by an arrow is the
    // one they step from.
    void arrowsStillStep()
    {
        w().Deladata->setCurrentSection(QDateTimeEdit::DaySection);
        QVERIFY(focusControl(w(), u"Deladata"_s));
        pressKey(w(), Qt::Key_Up);
        QCOMPARE(w().Deladata->date(), QDate(2026, 5, 2));
        type(u"10iun26"_s);
        pressKey(w(), Qt::Key_Up);
        QVERIFY(!w().Deladata->isTyping());
        QVERIFY(w().Deladata->date() >= QDate(2026, 6, 10));
        QVERIFY(w().Deladata->date() <= QDate(2026, 6, 11));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowDatesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowDatesTest.moc"
