// The executable's command line: help and version for the program and each command, and wrong
// calls that name the argument, show the usage and exit with code 2.

#include <gtest/gtest.h>

#include "ReadBack.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the parameterised table: the executable is run once with these arguments, and the row
// checks the exit code and which stream carries the text.
struct Case
{
    // Becomes the gtest parameter name through the lambda at the end of the file, which replaces
    // each character that is not a letter or digit with an underscore. For example, "short help"
    // becomes "short_help". Two rows that map to the same name would make gtest reject the suite.
    const char *name;
    // Passed to the executable after its path, exactly as listed, so "--sql=da" reaches the parser
    // as one argument.
    QStringList arguments;
    // Every help and version row here expects 0, and every wrong call expects 2.
    int exitCode;
    bool onStdout; // the text goes to standard output (help, version), else to standard error
    // Each entry is a substring check on its own, so neither order nor the rest of the text is
    // checked.
    QStringList expected; // every one of these appears in that text
};

// Compile-time concatenation of literals, so RV_VERSION must expand to a string literal. The value
// serves both as an expected substring and as the exact standard output that version calls must
// print.
const QString kVersion = u"raport-vanzari " RV_VERSION "\n"_s;

// Rows that combine a mistake with --help, such as "--format doc --help", expect exit 0. This
// shows help is answered before the other arguments are validated.
const Case kCases[] = {
    {"help", {u"--help"_s}, 0, true, {u"Utilizare: raport-vanzari"_s, u"export"_s, u"--demo"_s}},
    {"short help", {u"-h"_s}, 0, true, {u"Utilizare: raport-vanzari"_s, u"--version"_s}},
    {"export help",
     {u"export"_s, u"--help"_s},
     0,
     true,
     {u"raport-vanzari export --request"_s, u"--out FISIER"_s, u"--format FORMAT"_s, u"--sql"_s}},
    {"help wins over a wrong export",
     {u"export"_s, u"--format"_s, u"doc"_s, u"--help"_s},
     0,
     true,
     {u"--request"_s}},
    {"version", {u"--version"_s}, 0, true, {kVersion}},
    {"short version", {u"-v"_s}, 0, true, {kVersion}},
    {"export version", {u"export"_s, u"--version"_s}, 0, true, {kVersion}},
    {"unknown option", {u"--culoare"_s}, 2, false, {u"--culoare"_s, u"Utilizare:"_s}},
    {"unknown short option", {u"-x"_s}, 2, false, {u"-x"_s, u"Utilizare:"_s}},
    {"unknown command", {u"raport"_s}, 2, false, {u"raport"_s, u"Utilizare:"_s}},
    {"stray argument", {u"--demo"_s, u"a.db"_s, u"b.db"_s}, 2, false, {u"b.db"_s}},
    {"unknown export option",
     {u"export"_s, u"--request"_s, u"r.json"_s, u"--sql"_s, u"--culoare"_s},
     2,
     false,
     {u"--culoare"_s, u"raport-vanzari export --request"_s, u"export --help"_s}},
    {"value missing", {u"export"_s, u"--sql"_s, u"--request"_s}, 2, false, {u"--request"_s}},
    {"value given to a switch",
     {u"export"_s, u"--request"_s, u"r.json"_s, u"--sql=da"_s},
     2,
     false,
     {u"--sql"_s}},
    {"request missing", {u"export"_s, u"--sql"_s}, 2, false, {u"--request"_s}},
    {"neither out nor sql",
     {u"export"_s, u"--request"_s, u"r.json"_s},
     2,
     false,
     {u"--out"_s, u"--sql"_s}},
    {"unknown format",
     {u"export"_s, u"--request"_s, u"r.json"_s, u"--out"_s, u"x.doc"_s, u"--format"_s, u"doc"_s},
     2,
     false,
     {u"doc"_s, u"(pdf, xlsx, csv, csv-excel, html, txt, xml, raport)."_s}},
    {"option given twice",
     {u"export"_s, u"--request"_s, u"a.json"_s, u"--request"_s, u"b.json"_s, u"--sql"_s},
     2,
     false,
     {u"--request"_s}},
    {"stray export argument",
     {u"export"_s, u"--request"_s, u"r.json"_s, u"--sql"_s, u"ramas"_s},
     2,
     false,
     {u"ramas"_s}},
    {"open help", {u"open"_s, u"--help"_s}, 0, true, {u"raport-vanzari open FISIER"_s}},
    {"open without a file", {u"open"_s}, 2, false, {u"FISIER"_s, u"open --help"_s}},
    {"open two files", {u"open"_s, u"a.rvr"_s, u"b.rvr"_s}, 2, false, {u"b.rvr"_s}},
    {"open takes no export option",
     {u"open"_s, u"a.rvr"_s, u"--format"_s, u"csv"_s},
     2,
     false,
     {u"--format"_s}},
    {"saved with a request",
     {u"export"_s, u"--saved"_s, u"a.rvr"_s, u"--request"_s, u"r.json"_s, u"--out"_s, u"x.csv"_s,
      u"--format"_s, u"csv"_s},
     2,
     false,
     {u"--request"_s, u"--saved"_s}},
    {"saved without a format",
     {u"export"_s, u"--saved"_s, u"a.rvr"_s, u"--out"_s, u"x.csv"_s},
     2,
     false,
     {u"--format"_s}},
};

// An empty fixture that only binds Case as the test parameter.
class CommandLine : public ::testing::TestWithParam<Case>
{};

TEST_P(CommandLine, AnswersAsACommandLineTool)
{
    const Case &c = GetParam();
    const ProgramRun r = runProgram(QStringLiteral(RV_EXECUTABLE), c.arguments, {}, {}, 30000);
    const QString &out = r.out;
    const QString &err = r.err;
    // The standard error text is streamed on a mismatch so that a wrong exit code shows the
    // program's own message.
    EXPECT_EQ(r.exitCode, c.exitCode) << err.toStdString();
    const QString &text = c.onStdout ? out : err;
    // The stream not chosen must stay empty: help and version write nothing to standard error, and
    // a wrong call writes nothing to standard output.
    EXPECT_TRUE((c.onStdout ? err : out).isEmpty()) << (c.onStdout ? err : out).toStdString();
    // Each missing substring is reported separately, together with the whole text, so one failure
    // names exactly what is absent.
    for (const QString &expected : c.expected)
        EXPECT_TRUE(text.contains(expected)) << "missing \"" << expected.toStdString() << "\" in:\n"
                                             << text.toStdString();
    // Any row that asks for the version, including "export --version", must also print nothing but
    // that one line.
    if (c.arguments.contains(u"--version"_s) || c.arguments.contains(u"-v"_s)) {
        EXPECT_EQ(out, kVersion);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &row) {
                             std::string name = row.param.name;
                             // The char is cast to unsigned char before std::isalnum, because
                             // passing a negative char value is undefined behaviour.
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace

// Every line of the help and of a wrong call's usage fits a terminal of 80 columns, and a wrapped
// usage line keeps an option with its value and a bracketed group whole.
TEST(CommandLineWidth, HelpAndUsageFitEightyColumns)
{
    // Three help texts, plus one wrong export call whose usage goes to standard error.
    const QList<QStringList> calls = {{u"--help"_s},
                                      {u"export"_s, u"--help"_s},
                                      {u"open"_s, u"--help"_s},
                                      {u"export"_s, u"--culoare"_s}};
    for (const QStringList &arguments : calls) {
        const ProgramRun r = runProgram(QStringLiteral(RV_EXECUTABLE), arguments, {}, {}, 30000);
        // Both streams are joined, so the width check covers whichever one carries the text.
        const QString text = r.out + r.err;
        // EXPECT_LT against 80 means at most 79 characters per line. The empty piece after a final
        // newline passes trivially.
        for (const QString &line : text.split(u'\n'))
            EXPECT_LT(line.size(), 80)
                << arguments.join(u' ').toStdString() << ": " << line.toStdString();
    }
    const QString usage = runProgram(QStringLiteral(RV_EXECUTABLE), {u"--help"_s}).out;
    // The bracketed alternative has to appear unbroken on a single line.
    EXPECT_TRUE(usage.contains(u"(--out FISIER --format FORMAT | --sql)"_s)) << usage.toStdString();
    // The newline right after the value shows that the wrap fell after "--request FISIER.json" and
    // not between the option and its value.
    EXPECT_TRUE(usage.contains(u"--request FISIER.json\n"_s)) << usage.toStdString();
    EXPECT_TRUE(usage.contains(u"  open    arata"_s)) << usage.toStdString();
}
