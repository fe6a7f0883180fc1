// What a definition from someone else may ask of the engine: formulas naming each other are
// refused at load, a formula named by many is computed once a row, texts are bounded and
// expanded and wrapped in one pass, and a definition that is no regular file is refused by name.

#include "Fixture.h"
#include "ReadBack.h"

#include "db/Error.h"
#include "export/Formats.h"
#include "report/Definition.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Rows of one number column "Camp" and one text column "Nume", given by the test.
class Rows : public report::RowSource
{
public:
    explicit Rows(std::vector<double> numbers, std::vector<QByteArray> names = {})
        : m_numbers(std::move(numbers)), m_names(std::move(names))
    {}
    QStringList columnNames() const override { return {u"Camp"_s, u"Nume"_s}; }
    bool next() override { return ++m_at < qsizetype(m_numbers.size()); }
    report::Cell cell(int column) override
    {
        report::Cell c;
        if (column == 0) {
            c.type = report::Cell::Type::Number;
            c.number = m_numbers[std::size_t(m_at)];
        } else if (std::size_t(m_at) < m_names.size()) {
            c.type = report::Cell::Type::Text;
            c.utf8 = m_names[std::size_t(m_at)].constData();
            c.length = int(m_names[std::size_t(m_at)].size());
        }
        return c;
    }

private:
    std::vector<double> m_numbers;
    std::vector<QByteArray> m_names;
    qsizetype m_at = -1;
};

// A definition with the fields Camp (number) and Nume (text), the formulas given as JSON
// entries, and one column showing `shown`.
QByteArray definition(const QString &formulas, const QString &shown = u"Camp"_s,
                      const QString &more = {})
{
    return uR"({"name": "Proba", "title": "Proba",
        "fields": [{"design": "Camp", "type": "number"}, {"design": "Nume", "type": "text"}],
        "formulas": [%1],
        "columns": [{"title": "Valoare", "source": "%2", "width": 100, "decimals": 0,
                     "total": true}%3]})"_s.arg(formulas, shown, more)
        .toUtf8();
}

QString formula(const QString &name, const QString &text)
{
    return uR"({"name": "%1", "text": "%2"})"_s.arg(name, text);
}

class Definitions : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // The message of the refusal, or an empty text when the definition loads.
    QString refusal(const QString &path)
    {
        try {
            report::Report::load(path);
        } catch (const db::Error &e) {
            return e.description();
        }
        return {};
    }
    QTemporaryDir dir;
};

// A chain of `length` formulas F1..Fn, each naming the one before, F1 naming the field.
QString chain(int length)
{
    QStringList entries{formula(u"F1"_s, u"{Camp} + 1"_s)};
    for (int i = 2; i <= length; ++i)
        entries << formula(u"F%1"_s.arg(i), u"{F%1} + 1"_s.arg(i - 1));
    return entries.join(u", "_s);
}

TEST_F(Definitions, FormulasNamingThemselvesOrTooDeepAreRefusedNamingTheFormula)
{
    const int deepest = report::Report::kDeepestFormulaChain;
    struct Case
    {
        const char *name;
        QString formulas;
        QString says; // empty: the definition loads
    };
    const Case cases[] = {
        {"itself", formula(u"Valoare"_s, u"{Valoare}+{Valoare}+{Valoare}"_s),
         u"formula \"Valoare\" se foloseste pe ea insasi."_s},
        {"two naming each other",
         formula(u"Cutii"_s, u"{Valoare} / 2"_s) + u", "_s + formula(u"Valoare"_s, u"{Cutii}"_s),
         u"formula \"Cutii\" se foloseste pe ea insasi prin alte formule (Cutii -> Valoare -> "
         u"Cutii)"_s},
        {"a circle of three behind a sound one",
         formula(u"A"_s, u"{B}"_s) + u", "_s + formula(u"B"_s, u"{C} * 2"_s) + u", "_s +
             formula(u"C"_s, u"IfNull({D}; {B})"_s) + u", "_s + formula(u"D"_s, u"{Camp}"_s),
         u"(B -> C -> B)"_s},
        {"a chain one longer than allowed", chain(deepest + 1),
         u"formula \"F%1\" se sprijina pe un lant de %1 formule, cel mult %2."_s.arg(deepest + 1)
             .arg(deepest)},
        {"the longest chain allowed", chain(deepest), QString()},
        // A name of 3,000 characters is quoted by its beginning only.
        {"a long name naming itself",
         formula(QString(3000, u'n'), u"{%1}"_s.arg(QString(3000, u'n'))), u"formula \"nnnn"_s},
        // A field's design name comes before a formula's: {Camp} here is the field.
        {"a formula named as a field", formula(u"Camp"_s, u"{Camp} + 1"_s), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(u"formule.json"_s, definition(c.formulas));
        const QString message = refusal(path);
        if (c.says.isEmpty()) {
            EXPECT_EQ(message, QString());
            continue;
        }
        EXPECT_TRUE(message.startsWith(u"Definitia raportului %1 este invalida: "_s.arg(path)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        EXPECT_LT(message.size(), 600);
    }
}

// A fitting that would close a circle is refused and the formula keeps its text.
TEST_F(Definitions, ACircleMadeLaterIsRefusedAndTheOldTextStays)
{
    auto r =
        report::Report::load(write(u"f.json"_s, definition(formula(u"A"_s, u"{Camp}"_s) + u", "_s +
                                                               formula(u"B"_s, u"{A} * 2"_s),
                                                           u"B"_s)));
    EXPECT_THROW(r->formulaField(u"A"_s).setText(u"{B} + 1"_s), db::Error);
    EXPECT_EQ(r->formulaField(u"A"_s).text(), u"{Camp}"_s);
    r->setRowSource([]() -> std::unique_ptr<report::RowSource> {
        return std::make_unique<Rows>(std::vector<double>{3});
    });
    r->run();
    EXPECT_EQ(r->value(u"B"_s, 0).number, 6);
}

// Fifteen levels of formulas each adding the level below eight times: 8^15 evaluations of the
// field a row if each reference computed its formula again, one per formula when each is kept.
// Two rows: a value kept for one row never stands for the next.
TEST_F(Definitions, AFormulaNamedByManyIsComputedOncePerRow)
{
    const int levels = report::Report::kDeepestFormulaChain - 1;
    QStringList entries{formula(u"N0"_s, u"{Camp}"_s)};
    for (int i = 1; i <= levels; ++i)
        entries << formula(u"N%1"_s.arg(i),
                           u"{N%1}+"_s.arg(i - 1).repeated(7) + u"{N%1}"_s.arg(i - 1));
    auto r = report::Report::load(
        write(u"evantai.json"_s, definition(entries.join(u", "_s), u"N%1"_s.arg(levels))));
    r->setRowSource([]() -> std::unique_ptr<report::RowSource> {
        return std::make_unique<Rows>(std::vector<double>{1, 2});
    });
    r->run();
    const double eightToTheFifteenth = 35184372088832.0; // 2^45
    EXPECT_EQ(r->value(u"N%1"_s.arg(levels), 0).number, eightToTheFifteenth);
    EXPECT_EQ(r->value(u"N%1"_s.arg(levels), 1).number, 2 * eightToTheFifteenth);
    EXPECT_EQ(r->value(u"N1"_s, 1).number, 16);
    ASSERT_EQ(r->grandTotals().size(), 1u);
    EXPECT_EQ(r->grandTotals()[0], 3 * eightToTheFifteenth);
}

// A header's placeholders are put in in one pass: 200,000 distinct ones would take most of an
// hour if each were replaced over the whole text.
TEST_F(Definitions, TextsAreExpandedInOnePass)
{
    auto r = report::Report::load(
        write(u"t.json"_s,
              definition(formula(u"Moneda"_s, u"'RON'"_s), u"Camp"_s,
                         uR"(], "texts": [{"name": "Firma", "text": "{Moneda} SRL"}], "x": [)"_s)));
    QString many;
    for (int i = 0; i < 200000; ++i)
        many += u"{N%1}."_s.arg(i);
    EXPECT_EQ(r->expandText(many + u"{Moneda} {Firma} {nu este} {}"_s),
              QString(200000, u'.') + u"RON {Moneda} SRL {nu este} {}"_s);
}

// Header and label texts past their bounds are refused by the loader, naming the file.
TEST_F(Definitions, TextsPastTheirBoundsAreRefused)
{
    const QString longest(report::kLongestText, u'x');
    const QString placeholders = u"{A}"_s.repeated(report::kMostPlaceholders);
    struct Case
    {
        const char *name;
        QString more;
        QString says;
    };
    const Case cases[] = {
        {"a header line at the length allowed", uR"("header": ["%1"])"_s.arg(longest), {}},
        {"a header line one longer", uR"("header": ["%1x"])"_s.arg(longest),
         u"un rand din antet are 4001 caractere, cel mult 4000"_s},
        {"as many placeholders as allowed", uR"("header": ["%1"])"_s.arg(placeholders), {}},
        {"one placeholder more", uR"("header": ["%1{A}"])"_s.arg(placeholders),
         u"un rand din antet are 33 campuri intre acolade, cel mult 32"_s},
        {"a column title", uR"("columns": [{"source": "Camp", "title": "%1x"}])"_s.arg(longest),
         u"titlul unei coloane are 4001 caractere"_s},
        {"a text", uR"("texts": [{"name": "T", "text": "%1{A}"}])"_s.arg(placeholders),
         u"un text are 33 campuri"_s},
        {"the title", uR"("title": "%1x")"_s.arg(longest), u"titlul are 4001 caractere"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            write(u"texte.json"_s, uR"({"name": "Proba", %1})"_s.arg(c.more).toUtf8());
        const QString message = refusal(path);
        if (c.says.isEmpty()) {
            EXPECT_EQ(message, QString());
            continue;
        }
        EXPECT_TRUE(message.startsWith(u"Definitia raportului %1 este invalida: "_s.arg(path)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        EXPECT_LT(message.size(), 600);
    }
}

// Widths are shares of the page: a share narrower than a character is refused, as is a width
// outside the bounds; every message is Romanian and names the file.
TEST_F(Definitions, NumbersAndJsonFaultsAreRefusedInRomanian)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString says;
    };
    const auto withWidths = [](const char *first, const char *second) {
        return QByteArray(R"({"name": "P", "columns": [{"source": "A", "width": )") + first +
               R"(}, {"source": "B", "width": )" + second + "}]}";
    };
    const Case cases[] = {
        {"5e-324", withWidths("5e-324", "50"), u"coloana A are latimea in afara 4..2000"_s},
        {"zero", withWidths("0", "50"), u"latimea in afara"_s},
        {"past the widest", withWidths("2001", "50"), u"coloana A are latimea in afara"_s},
        // 4 of 2004 points of a portrait page's 539 inside its margins: 1.1 points.
        {"a share under a character", withWidths("4", "2000"),
         u"coloana A ar avea pe pagina 1.1 puncte, mai putin decat un caracter"_s},
        {"a share of a character", withWidths("8", "1000"), {}},
        {"an illegal value", QByteArray(R"({"name": "P", "title": nu})"),
         u"valoare nepermisa la pozitia"_s},
        {"no comma", QByteArray(R"({"name": "P" "title": "T"})"), u"un obiect nu se inchide"_s},
        {"a bad number", QByteArray(R"({"name": "P", "x": 1.e})"), u"numar nepermis"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(u"numere.json"_s, c.bytes);
        const QString message = refusal(path);
        if (c.says.isEmpty()) {
            EXPECT_EQ(message, QString());
            continue;
        }
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
    }
}

// A definition among the definition folders that is a pipe or a link to /dev/zero is refused by
// its own name at once, rather than waited on or read without end.
TEST_F(Definitions, ADefinitionThatIsNoRegularFileIsRefusedByName)
{
    const QString folder = dir.filePath(u"definitii"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = folder + u"/Conducta.json"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = folder + u"/Zero.json"_s;
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, zero));
    report::setDefinitionFolders({folder});
    for (const QString &name : {u"Conducta"_s, u"Zero"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString message = refusal(name);
        EXPECT_TRUE(message.startsWith(
            u"Definitia raportului %1/%2.json nu poate fi citita: nu este un fisier obisnuit"_s.arg(
                folder, name)))
            << message.toStdString();
    }
    report::setDefinitionFolders({});
}

// A long text wraps in the text export in one pass: a 17.6 MB name in a column of some 48
// characters gives 440,000 lines of four words, each cut at a blank, nothing lost or repeated;
// copying the rest of the text for each line would take most of an hour.
TEST_F(Definitions, ALongTextWrapsInOnePass)
{
    auto r = report::Report::load(
        write(u"w.json"_s, definition({}, u"Camp"_s,
                                      uR"(, {"title": "Nume", "source": "Nume", "width": 60})"_s)));
    const QByteArray word = "abcdefghi ";
    r->setRowSource([&]() -> std::unique_ptr<report::RowSource> {
        return std::make_unique<Rows>(std::vector<double>{1},
                                      std::vector<QByteArray>{word.repeated(1760000)});
    });
    r->run();
    const QString out = dir.filePath(u"r.txt"_s);
    exports::exportReport(*r, exports::kFormatText, out);
    const QString text = readFile(out);
    EXPECT_EQ(text.count(u"abcdefghi"_s), 1760000);
    EXPECT_EQ(text.count(u"abcdefghi abcdefghi abcdefghi abcdefghi\n"_s), 440000);
}

} // namespace
