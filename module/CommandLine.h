#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace module {

// raport-vanzari export --request FILE.json (--out FILE --format FORMAT | --sql) [--demo [DBFILE]]
//                       or export --saved FILE --out FILE --format FORMAT
struct BatchOptions
{
    QString requestFile;
    QString out;
    QString format;
    bool sql = false;
    bool demo = false;
    QString demoFile;
    QString savedFile;      // --saved: a saved report exported without a database
    QStringList drills;     // --drill LEVEL=VALUE, each as given
    int timeoutSeconds = 0; // --timeout: the statements' time limit; 0 for none
    QDate workingDate;      // --data-program: the day named periods resolve against; invalid: today
};

// One option as the help lists it.
struct OptionText
{
    QStringList names; // short name first: {"h", "help"}
    QString valueName; // empty for a switch
    QString description;
    bool optionalValue = false; // the value may be left out: "--demo [FISIER]"
};

// The program itself (empty name) or one of its commands, with the texts of its help.
struct CommandText
{
    QString name;
    QString summary;           // one line: the program's list of commands, the manual's title
    QStringList synopsis;      // usage lines after the program's name
    QString description;       // paragraphs, separated by an empty line
    QList<OptionText> options; // --help and --version follow them in every command
    QString notes;             // closing paragraph: where the input comes from, exit codes
};

// The program first, then its commands in the order the help lists them.
const QList<CommandText> &commandTexts();

// The formats an export writes, by the name --format takes.
const QStringList &exportFormats();

// "raport-vanzari 0.1": the version CMake's project gives.
QString versionText();
QString helpText(const QString &command);
QString usageText(const QString &command);
// The manual page (roff) made from the same texts as the help.
QString manPage();

enum class Action { Host, Demo, Export, Open, Help, Version, Wrong };

struct CommandLine
{
    Action action = Action::Host;
    QString command;    // the command named on the line; empty for the program itself
    QString error;      // Wrong: what is wrong, naming the argument
    QString demoFile;   // Demo: the database file named, empty for the default place
    QString openFile;   // Open: the saved report to show
    BatchOptions batch; // Export
};

// Reads the process arguments, the program's name first; a wrong call comes back as Wrong.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace module
