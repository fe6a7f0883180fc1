#include "module/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

using namespace Qt::Literals::StringLiterals;

namespace module {

namespace {

const QString kProgram = u"raport-vanzari"_s;

const QList<OptionText> kCommonOptions = {
    {{u"h"_s, u"help"_s}, {}, u"Afiseaza acest ajutor si iese."_s},
    {{u"v"_s, u"version"_s}, {}, u"Afiseaza versiunea si iese."_s},
};

const CommandText *commandNamed(const QString &name)
{
    for (const CommandText &command : commandTexts())
        if (command.name == name)
            return &command;
    return nullptr;
}

QList<OptionText> optionsOf(const CommandText &command)
{
    return command.options + kCommonOptions;
}

const OptionText *optionNamed(const QList<OptionText> &options, const QString &name)
{
    for (const OptionText &option : options)
        if (option.names.contains(name))
            return &option;
    return nullptr;
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

bool takesValue(const OptionText &option)
{
    return !option.valueName.isEmpty() && !option.optionalValue;
}

// "-h, --help" or "--demo [FISIER]", as the help and the manual show an option.
QString optionLabel(const OptionText &option)
{
    QStringList names;
    for (const QString &name : option.names)
        names << dashed(name);
    QString label = names.join(u", "_s);
    if (!option.valueName.isEmpty())
        label += option.optionalValue ? u" ["_s + option.valueName + u']' : u' ' + option.valueName;
    return label;
}

// Says which argument QCommandLineParser stopped at, in the module's language.
QString parseError(const QCommandLineParser &parser, const QList<OptionText> &options,
                   const QStringList &arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return u"Argument necunoscut: %1."_s.arg(dashed(unknown.front()));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--"_s)
            break;
        if (!argument.startsWith(u'-') || argument.size() < 2)
            continue;
        const qsizetype equals = argument.indexOf(u'=');
        const qsizetype start = argument.startsWith(u"--"_s) ? 2 : 1;
        const QString name = argument.mid(start, equals < 0 ? -1 : equals - start);
        const OptionText *option = optionNamed(options, name);
        if (!option)
            continue;
        if (takesValue(*option) && equals < 0 && i + 1 == arguments.size())
            return u"Argumentul %1 cere o valoare (%2)."_s.arg(dashed(name), option->valueName);
        if (!takesValue(*option) && equals >= 0)
            return u"Argumentul %1 nu primeste o valoare dupa \"=\"."_s.arg(dashed(name));
        if (takesValue(*option) && equals < 0)
            ++i;
    }
    return parser.errorText();
}

// Lines of at most 79 columns, as a terminal shows them; a wrapped line continues under the
// text it starts at: after the leading blanks, or after the name of a listed item.
QString wrapped(const QString &text, qsizetype hanging = -1)
{
    constexpr qsizetype kWidth = 79;
    QStringList out;
    for (const QString &paragraph : text.split(u'\n')) {
        qsizetype indent = hanging;
        if (indent < 0) {
            indent = 0;
            while (indent < paragraph.size() && paragraph.at(indent) == u' ')
                ++indent;
            const qsizetype gap = indent > 0 ? paragraph.indexOf(u"  "_s, indent) : -1;
            if (gap > 0)
                indent = gap + 2;
        }
        QString line = paragraph.left(indent);
        bool empty = true;
        for (const QString &word : paragraph.mid(indent).split(u' ', Qt::SkipEmptyParts)) {
            if (!empty && line.size() + 1 + word.size() > kWidth) {
                out << line;
                line = QString(indent, u' ') + word;
            } else {
                line += (empty ? QString() : u" "_s) + word;
            }
            empty = false;
        }
        out << line;
    }
    return out.join(u'\n');
}

CommandLine wrong(CommandLine call, const QString &error)
{
    call.action = Action::Wrong;
    call.error = error;
    return call;
}

// Roff text: backslashes and hyphens escaped, no line taken for a request.
QString roff(const QString &text)
{
    QString out = text;
    out.replace(u"\\"_s, u"\\e"_s).replace(u"-"_s, u"\\-"_s);
    QStringList lines = out.split(u'\n');
    for (QString &line : lines)
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(u"\\&"_s);
    return lines.join(u'\n');
}

// Paragraphs become .PP paragraphs, and an indented "  name  text" line a tagged item.
QString roffParagraphs(const QString &text)
{
    QString out;
    for (const QString &line : text.split(u'\n')) {
        const qsizetype gap = line.indexOf(u"  "_s, 2);
        if (line.isEmpty())
            out += u".PP\n"_s;
        else if (line.startsWith(u"  "_s) && gap > 2)
            out += u".TP\n.B "_s + roff(line.mid(2, gap - 2)) + u'\n' +
                   roff(line.mid(gap).trimmed()) + u'\n';
        else
            out += roff(line) + u'\n';
    }
    return out;
}

QString roffOptions(const QList<OptionText> &options)
{
    QString out;
    for (const OptionText &option : options)
        out += u".TP\n.B "_s + roff(optionLabel(option)) + u'\n' + roff(option.description) + u'\n';
    return out;
}

} // namespace

const QList<CommandText> &commandTexts()
{
    static const QList<CommandText> kCommands = {
        {{},
         u"raportul de vanzari al aplicatiei de contabilitate"_s,
         {u"[--demo [FISIER]]"_s,
          u"export --request FISIER.json (--out FISIER --format FORMAT | --sql) "
          u"[--demo [FISIER]]"_s,
          u"export --saved FISIER --out FISIER --format FORMAT"_s, u"open FISIER"_s},
         u"Modulul de rapoarte de vanzari al aplicatiei de contabilitate: o fereastra in care se "
         u"descrie raportul, o singura instructiune SQL peste tabelele de vanzari si raportul "
         u"grupat, totalizat si cu grafice, care se tipareste si se exporta.\n\n"
         u"Pornit fara argumente, modulul citeste apelul aplicatiei gazda ca o linie JSON pe "
         u"intrarea standard, {\"Bconn\": \"...\", \"DataProgram\": \"aaaa-ll-zzThh:mm:ss\", "
         u"\"Nsoc\": \"...\"}, raspunde cu o linie JSON pe iesirea standard, {\"ok\": true} sau "
         u"{\"ok\": false, \"number\": N, \"description\": \"...\"}, si ramane deschis pana cand "
         u"utilizatorul inchide fereastra.\n\n"
         u"Comenzi:\n"
         u"  export  scrie un raport fara fereastra, pentru rapoarte programate "
         u"(raport-vanzari export --help)\n"
         u"  open    arata un raport salvat, fara baza de date (raport-vanzari open --help)"_s,
         {{{u"demo"_s},
           u"FISIER"_s,
           u"Deschide fereastra pe baza de date demonstrativa FISIER (implicit "
           u"~/.local/share/raport-vanzari/demo.db), creata cand lipseste."_s,
           true}},
         u"Coduri de iesire: 0 fereastra inchisa de utilizator, 1 pornire esuata, 2 apel gresit. "
         u"Sirul de conectare nu apare niciodata pe linia de comanda."_s},
        {u"export"_s,
         u"scrie un raport fara fereastra, pentru rapoarte programate"_s,
         {u"export --request FISIER.json --out FISIER --format FORMAT [--demo [FISIER]]"_s,
          u"export --request FISIER.json --sql [--demo [FISIER]]"_s,
          u"export --saved FISIER --out FISIER --format FORMAT"_s},
         u"Ruleaza cererea din FISIER.json (alegerile ferestrei sub numele controalelor) cu "
         u"aceleasi verificari, instructiuni si rapoarte ca fereastra si scrie raportul in "
         u"fisierul cerut. Sirul de conectare se citeste ca o linie de pe intrarea standard, "
         u"in afara de cazul cand se da --demo.\n\n"
         u"Cu --saved, exporta un raport salvat (--format raport), fara baza de date si fara "
         u"sa citeasca intrarea standard."_s,
         {{{u"request"_s}, u"FISIER.json"_s, u"Cererea de raport."_s},
          {{u"saved"_s}, u"FISIER"_s, u"Raportul salvat care se exporta, in locul unei cereri."_s},
          {{u"out"_s}, u"FISIER"_s, u"Fisierul in care se scrie raportul."_s},
          {{u"format"_s},
           u"FORMAT"_s,
           u"Formatul raportului: pdf, xlsx, csv (pentru programe: virgula, punct zecimal, "
           u"precizie completa), csv-excel (pentru foi de calcul in romana: punct si virgula, "
           u"virgula zecimala, cifre ca in raport), html, txt, xml sau raport (raportul salvat, "
           u"care se deschide cu open)."_s},
          {{u"sql"_s}, {}, u"Afiseaza instructiunea SQL Server a cererii, fara sa o ruleze."_s},
          {{u"demo"_s},
           u"FISIER"_s,
           u"Foloseste baza de date demonstrativa FISIER (implicit "
           u"~/.local/share/raport-vanzari/demo.db), creata cand lipseste."_s,
           true}},
         u"Coduri de iesire: 0 raport scris, 1 raport refuzat sau rulare esuata (mesajul "
         u"modulului pe iesirea de erori), 2 apel gresit sau fisier de cerere gresit."_s},
        {u"open"_s,
         u"arata un raport salvat, fara baza de date"_s,
         {u"open FISIER"_s},
         u"Arata in vizualizator raportul salvat in FISIER (de fereastra sau de export "
         u"--format raport), fara baza de date: cautarea, arborele grupelor, tiparirea si "
         u"toate exporturile functioneaza."_s,
         {},
         u"Coduri de iesire: 0 fereastra inchisa de utilizator, 1 fisier refuzat (deteriorat, "
         u"trunchiat, de alta versiune sau nu este un raport salvat), 2 apel gresit."_s},
    };
    return kCommands;
}

const QStringList &exportFormats()
{
    static const QStringList kFormats = {u"pdf"_s,  u"xlsx"_s, u"csv"_s, u"csv-excel"_s,
                                         u"html"_s, u"txt"_s,  u"xml"_s, u"raport"_s};
    return kFormats;
}

QString versionText()
{
    return kProgram + u' ' + QStringLiteral(RV_VERSION);
}

QString usageText(const QString &command)
{
    const CommandText *text = commandNamed(command);
    if (!text)
        text = &commandTexts().front();
    QString out;
    for (const QString &line : text->synopsis)
        out +=
            (out.isEmpty() ? u"Utilizare: "_s : u"           "_s) + kProgram + u' ' + line + u'\n';
    return out;
}

QString helpText(const QString &command)
{
    const CommandText *text = commandNamed(command);
    if (!text)
        text = &commandTexts().front();
    QString out = usageText(command) + u'\n' + wrapped(text->description) + u"\n\nOptiuni:\n"_s;
    const QList<OptionText> options = optionsOf(*text);
    qsizetype width = 0;
    for (const OptionText &option : options)
        width = std::max(width, optionLabel(option).size());
    for (const OptionText &option : options)
        out += wrapped(u"  "_s + optionLabel(option).leftJustified(width + 2) + option.description,
                       width + 4) +
               u'\n';
    return out + u'\n' + wrapped(text->notes) + u'\n';
}

QString manPage()
{
    const CommandText &program = commandTexts().front();
    const QString name = roff(kProgram);
    QString out =
        u".TH RAPORT\\-VANZARI 1 \"\" \"%1\" \"Comenzi utilizator\"\n"_s.arg(roff(versionText()));
    out += u".SH NUME\n"_s + name + u" \\- "_s + roff(program.summary) + u'\n';
    out += u".SH SINOPSIS\n.nf\n"_s;
    for (const CommandText &command : commandTexts())
        for (const QString &line : command.synopsis)
            // The program's own line for a command is given in full by that command.
            if (!command.name.isEmpty() || !commandNamed(line.section(u' ', 0, 0)))
                out += u"\\fB"_s + name + u"\\fR "_s + roff(line) + u'\n';
    out += u".fi\n.SH DESCRIERE\n"_s + roffParagraphs(program.description);
    out += u".SH OPTIUNI\n"_s + roffOptions(optionsOf(program));
    for (const CommandText &command : commandTexts()) {
        if (command.name.isEmpty())
            continue;
        out += u".SH COMANDA "_s + command.name.toUpper() + u'\n' +
               roffParagraphs(command.description) + roffOptions(optionsOf(command)) + u".PP\n"_s +
               roff(command.notes) + u'\n';
    }
    out += u".SH STARE LA IESIRE\n"_s + roff(program.notes) + u'\n';
    return out;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine call;
    QStringList rest = arguments.mid(1);
    const CommandText *command = &commandTexts().front();
    if (!rest.isEmpty() && !rest.front().startsWith(u'-')) {
        command = commandNamed(rest.front());
        if (!command || rest.front().isEmpty())
            return wrong(call, u"Comanda necunoscuta: %1."_s.arg(rest.front()));
        call.command = rest.takeFirst();
    }

    const QList<OptionText> options = optionsOf(*command);
    QCommandLineParser parser;
    for (const OptionText &option : options)
        parser.addOption(QCommandLineOption(option.names, option.description,
                                            takesValue(option) ? option.valueName : QString()));
    if (!parser.parse(QStringList{arguments.value(0, kProgram)} + rest))
        return wrong(call, parseError(parser, options, rest));
    if (parser.isSet(u"help"_s)) {
        call.action = Action::Help;
        return call;
    }
    if (parser.isSet(u"version"_s)) {
        call.action = Action::Version;
        return call;
    }
    for (const OptionText &option : options)
        if (takesValue(option) && parser.values(option.names.back()).size() > 1)
            return wrong(call, u"Argumentul %1 este dat de mai multe ori."_s.arg(
                                   dashed(option.names.back())));

    // An optional value is the positional argument right after its option.
    QStringList positional = parser.positionalArguments();
    auto optionalValue = [&](const QString &name) {
        const qsizetype at = rest.indexOf(dashed(name));
        if (at < 0 || at + 1 >= rest.size() || !positional.contains(rest.at(at + 1)))
            return QString();
        positional.removeOne(rest.at(at + 1));
        return rest.at(at + 1);
    };
    const bool demo = optionNamed(options, u"demo"_s) && parser.isSet(u"demo"_s);
    const QString demoFile = demo ? optionalValue(u"demo"_s) : QString();
    if (command->name == u"open"_s) {
        if (positional.isEmpty())
            return wrong(call, u"Lipseste FISIER, raportul salvat."_s);
        if (positional.size() > 1)
            return wrong(call, u"Argument neasteptat: %1."_s.arg(positional.at(1)));
        call.action = Action::Open;
        call.openFile = positional.front();
        return call;
    }
    if (!positional.isEmpty())
        return wrong(call, u"Argument neasteptat: %1."_s.arg(positional.front()));

    if (command->name.isEmpty()) {
        call.action = demo ? Action::Demo : Action::Host;
        call.demoFile = demoFile;
        return call;
    }

    BatchOptions &batch = call.batch;
    batch.requestFile = parser.value(u"request"_s);
    batch.out = parser.value(u"out"_s);
    batch.format = parser.value(u"format"_s);
    batch.sql = parser.isSet(u"sql"_s);
    batch.demo = demo;
    batch.demoFile = demoFile;
    batch.savedFile = parser.value(u"saved"_s);
    if (!batch.savedFile.isEmpty()) {
        for (const QString &name : {u"request"_s, u"sql"_s, u"demo"_s})
            if (parser.isSet(name))
                return wrong(call, u"Argumentul --%1 nu se da impreuna cu --saved."_s.arg(name));
    } else if (batch.requestFile.isEmpty()) {
        return wrong(call, u"Lipseste --request FISIER.json (sau --saved FISIER)."_s);
    }
    if (parser.isSet(u"format"_s) && !exportFormats().contains(batch.format))
        return wrong(call, u"Format necunoscut: %1 (%2)."_s.arg(batch.format,
                                                                exportFormats().join(u", "_s)));
    if (!batch.sql && (batch.out.isEmpty() || batch.format.isEmpty()))
        return wrong(call, u"Exportul cere --out FISIER si --format FORMAT, sau --sql."_s);
    call.action = Action::Export;
    return call;
}

} // namespace module
