/*
 * Defines the program's commands (the bare program, export and open) as one static table of
 * synopsis lines, descriptions, options and notes. From it the file derives the usage, help and
 * version texts, a roff manual page, and the command-line parser. parseCommandLine picks the
 * command from the first argument and registers that command's options plus -h and -v with
 * QCommandLineParser. It then turns the parse into a CommandLine whose action says what to run;
 * every refusal becomes Action::Wrong with a message. Help text wraps at 79 columns, and the
 * manual escapes every text for roff before emitting it.
 */
#include "module/CommandLine.h"

#include "export/Formats.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace module {

namespace {

// Used in usage lines, the version text and the manual. It also stands in for the program path
// when the argument list is empty.
const QString kProgram = u"raport-vanzari"_s;

// Appended to every command's options, so -h and -v work after any command and are listed last in
// its help.
const QList<OptionText> kCommonOptions = {
    {{u"h"_s, u"help"_s}, {}, u"Afiseaza acest ajutor si iese."_s},
    {{u"v"_s, u"version"_s}, {}, u"Afiseaza versiunea si iese."_s},
};

// A linear search over the static table, so the pointer stays valid for the whole run. The bare
// program's entry has an empty name, so an empty string finds it.
const CommandText *commandNamed(const QString &name)
{
    for (const CommandText &command : commandTexts())
        if (command.name == name)
            return &command;
    return nullptr;
}

// The command's own options come first and the common ones after, which is the order in which help
// and the manual list them.
QList<OptionText> optionsOf(const CommandText &command)
{
    return command.options + kCommonOptions;
}

// Matches any of an option's names, short or long, and returns the first option in list order.
const OptionText *optionNamed(const QList<OptionText> &options, const QString &name)
{
    for (const OptionText &option : options)
        if (option.names.contains(name))
            return &option;
    return nullptr;
}

// A one-letter name gets one dash and any longer name two: "h" gives -h, "demo" gives --demo.
QString dashed(const QString &name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

// An option with an optional value, such as --demo [FISIER], counts as a flag here. Its value is
// picked from the positional arguments after parsing.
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
    // An optional value is shown in brackets, a required one after a blank.
    if (!option.valueName.isEmpty())
        label += option.optionalValue ? u" ["_s + option.valueName + u']' : u' ' + option.valueName;
    return label;
}

// Says which argument QCommandLineParser stopped at, in the module's language.
QString parseError(const QCommandLineParser &parser, const QList<OptionText> &options,
                   const QStringList &arguments)
{
    // Unknown options are reported first, and only the first of them.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return u"Argument necunoscut: %1."_s.arg(dashed(unknown.front()));
    // Rescans the raw arguments to word two cases itself: a value-taking option at the end with
    // nothing after it, and a flag written with "=value".
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Everything after "--" is positional, so the scan stops there.
        if (argument == u"--"_s)
            break;
        // Skips positional words and a lone "-", which elsewhere means standard input or output.
        if (!argument.startsWith(u'-') || argument.size() < 2)
            continue;
        const qsizetype equals = argument.indexOf(u'=');
        const qsizetype start = argument.startsWith(u"--"_s) ? 2 : 1;
        // For "--out=x" start is 2 and equals is 5, giving "out". For "-h" start is 1 and the name
        // is "h".
        const QString name = argument.mid(start, equals < 0 ? -1 : equals - start);
        const OptionText *option = optionNamed(options, name);
        // Names that no option has were already handled through unknownOptionNames.
        if (!option)
            continue;
        if (takesValue(*option) && equals < 0 && i + 1 == arguments.size())
            return u"Argumentul %1 cere o valoare (%2)."_s.arg(dashed(name), option->valueName);
        if (!takesValue(*option) && equals >= 0)
            return u"Argumentul %1 nu primeste o valoare dupa \"=\"."_s.arg(dashed(name));
        // Steps over the next argument as this option's value, so a value such as "-" given to
        // --out is not taken for an option.
        if (takesValue(*option) && equals < 0)
            ++i;
    }
    // For any other failure, the parser's own text is returned.
    return parser.errorText();
}

// Lines of at most 79 columns, as a terminal shows them; a wrapped line continues under the
// text it starts at: after the leading blanks, or after the name of a listed item.
QString wrapped(const QString &text, qsizetype hanging = -1)
{
    // Help lines are kept to 79 columns. A single word longer than that still stands whole on its
    // own line.
    constexpr qsizetype kWidth = 79;
    QStringList out;
    for (const QString &paragraph : text.split(u'\n')) {
        // A caller-given hanging indent overrides the indent found from the paragraph itself.
        qsizetype indent = hanging;
        if (indent < 0) {
            indent = 0;
            while (indent < paragraph.size() && paragraph.at(indent) == u' ')
                ++indent;
            // In an indented paragraph, a double blank marks a listed item. For "  export
            // scrie..." the gap starts at 8 and the blanks end at 10, so continued lines start at
            // column 10.
            qsizetype gap = indent > 0 ? paragraph.indexOf(u"  "_s, indent) : -1;
            if (gap > 0) {
                while (gap < paragraph.size() && paragraph.at(gap) == u' ')
                    ++gap;
                indent = gap;
            }
        }
        QString line = paragraph.left(indent);
        bool empty = true;
        for (const QString &word : paragraph.mid(indent).split(u' ', Qt::SkipEmptyParts)) {
            // The first word never wraps, so a line is never emitted empty before its first word.
            if (!empty && line.size() + 1 + word.size() > kWidth) {
                out << line;
                line = QString(indent, u' ') + word;
            } else {
                line += (empty ? QString() : u" "_s) + word;
            }
            empty = false;
        }
        // An empty paragraph still yields a line, which keeps blank lines between paragraphs.
        out << line;
    }
    return out.join(u'\n');
}

// A synopsis line after its lead, wrapped at 79 columns: an option stays with its value, and a
// continued line is indented under the program's name.
// The parts of a synopsis line that a wrap must not split: an option with its value, and a
// bracketed group.
QStringList synopsisTokens(const QString &synopsis)
{
    // Joins words into unbreakable tokens: "--request FISIER.json" stays one token, and "(--out
    // FISIER --format FORMAT | --sql)" stays one token because its parentheses are still open.
    QStringList tokens;
    bool optionOpen = false; // the last token is an option still waiting for its value
    int depth = 0;
    for (const QString &word : synopsis.split(u' ', Qt::SkipEmptyParts)) {
        // A word is a value when it is not an option, not a group opening and not the "|"
        // separator.
        const bool isValue = !word.startsWith(u'-') && !word.startsWith(u'[') &&
                             !word.startsWith(u'(') && word != u"|"_s;
        if (depth > 0 || (isValue && optionOpen))
            tokens.back() += u' ' + word;
        else
            tokens << word;
        // Depth is updated after the word is placed, so an opening word starts a new token and a
        // closing word still joins the group.
        depth += int(word.count(u'(') + word.count(u'[') - word.count(u')') - word.count(u']'));
        // Only a long option waits for a value. After a value is joined, the next word starts its
        // own token.
        optionOpen = !isValue && word.startsWith(u"--"_s);
    }
    return tokens;
}

// Places tokens after the lead and breaks before any token that would pass column 79. The first
// token on a line is never moved down, however long it is.
QString usageLine(const QString &lead, qsizetype indent, const QString &synopsis)
{
    constexpr qsizetype kWidth = 79;
    const QStringList tokens = synopsisTokens(synopsis);
    QString out = lead;
    qsizetype column = lead.size();
    bool lineStart = true;
    for (const QString &token : tokens) {
        if (!lineStart && column + 1 + token.size() > kWidth) {
            // usageText passes an indent four columns past the lead, so continued lines sit at
            // column 15, inside the program's name.
            out += u'\n' + QString(indent, u' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            out += u' ';
            ++column;
        }
        out += token;
        column += token.size();
        lineStart = false;
    }
    return out;
}

// Takes the call by value and keeps whatever it holds already, such as the command name, adding
// only the action and the message.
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
    // Backslashes are escaped first, so the backslashes that "\-" adds afterwards are not doubled.
    // In roff, "\e" prints a backslash.
    out.replace(u"\\"_s, u"\\e"_s).replace(u"-"_s, u"\\-"_s);
    QStringList lines = out.split(u'\n');
    for (QString &line : lines)
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(u"\\&"_s);
    return lines.join(u'\n');
}

// Paragraphs become .PP paragraphs, an indented "  name  text" line a tagged item, and lines
// indented by four blanks an example shown as written.
QString roffParagraphs(const QString &text)
{
    QString out;
    bool example = false;
    for (const QString &line : text.split(u'\n')) {
        // Lines indented by four blanks are an example block, shown unfilled inside .RS 4 with
        // their four blanks removed.
        const bool exampleLine = line.startsWith(u"    "_s);
        if (exampleLine != example)
            out += exampleLine ? u".PP\n.RS 4\n.nf\n"_s : u".fi\n.RE\n"_s;
        example = exampleLine;
        // The search starts at 2 so the item's two leading blanks are not taken for the gap. For "
        // export  scrie" the gap is 8 and the tag is "export".
        const qsizetype gap = line.indexOf(u"  "_s, 2);
        if (exampleLine)
            out += roff(line.mid(4)) + u'\n';
        else if (line.isEmpty())
            out += u".PP\n"_s;
        else if (line.startsWith(u"  "_s) && gap > 2)
            out += u".TP\n.B "_s + roff(line.mid(2, gap - 2)) + u'\n' +
                   roff(line.mid(gap).trimmed()) + u'\n';
        else
            out += roff(line) + u'\n';
    }
    // Closes an example block that runs to the end of the text.
    if (example)
        out += u".fi\n.RE\n"_s;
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
    // Built once and kept for the whole run. The first entry, with no name, is the bare program:
    // usageText, helpText, parseCommandLine and manPage all fall back to it, so it must stay
    // first. A trailing true in an option marks its value as optional.
    static const QList<CommandText> kCommands = {
        {{},
         u"raportul de vanzari al aplicatiei de contabilitate"_s,
         {u"[--demo [FISIER]]"_s,
          u"export --request FISIER.json [--drill NIVEL=VALOARE]... "
          u"(--out FISIER --format FORMAT | --sql) [--data-program AAAA-LL-ZZ] [--timeout SECUNDE]"
          u" [--demo [FISIER]]"_s,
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
         {u"export --request FISIER.json [--drill NIVEL=VALOARE]... --out FISIER --format FORMAT "
          u"[--data-program AAAA-LL-ZZ] [--timeout SECUNDE] [--demo [FISIER]]"_s,
          u"export --request FISIER.json [--drill NIVEL=VALOARE]... --sql "
          u"[--data-program AAAA-LL-ZZ] [--demo [FISIER]]"_s,
          u"export --saved FISIER --out FISIER --format FORMAT"_s},
         u"Ruleaza cererea din FISIER.json (alegerile ferestrei sub numele controalelor) cu "
         u"aceleasi verificari, instructiuni si rapoarte ca fereastra si scrie raportul in "
         u"fisierul cerut. Sirul de conectare se citeste ca o linie de pe intrarea standard, "
         u"in afara de cazul cand se da --demo.\n\n"
         u"Cu --saved, exporta un raport salvat (--format raport), fara baza de date si fara "
         u"sa citeasca intrarea standard."_s,
         {{{u"request"_s},
           u"FISIER.json"_s,
           u"Cererea de raport: un fisier sau o conducta (<(...)); - o citeste de pe intrarea "
           u"standard, dupa linia sirului de conectare (toata intrarea, cu --demo)."_s},
          {{u"saved"_s}, u"FISIER"_s, u"Raportul salvat care se exporta, in locul unei cereri."_s},
          {{u"out"_s},
           u"FISIER"_s,
           u"Fisierul in care se scrie raportul; - pentru iesirea standard."_s},
          {{u"format"_s},
           u"FORMAT"_s,
           u"Formatul raportului: pdf, xlsx (pentru Excel si LibreOffice, codurile text "
           u"simplu, bune pentru formule), csv (pentru programe, nu pentru o foaie de calcul: "
           u"virgula, punct zecimal, precizie completa), csv-excel (pentru LibreOffice si Excel "
           u"in romana, deschis cu dublu clic: punct si virgula, virgula zecimala, cifre ca in "
           u"raport, date aaaa-ll-zz, coduri ca text; un cod ca 0046 si un nume care incepe cu "
           u"=, +, - sau @ au in fata caracterul invizibil U+2060, pe care o formula care cauta "
           u"codul il scoate cu SUBSTITUTE(A2;UNICHAR(8288);\"\")), html, txt (pagini de 64 de "
           u"randuri), xml sau raport (raportul salvat, care se deschide cu open)."_s},
          {{u"drill"_s},
           u"NIVEL=VALOARE"_s,
           u"Scrie raportul detaliat din spatele liniei raportului Sumar care are VALOARE la "
           u"nivelul NIVEL (numele din lstSel; VALOARE ca in coloana nivelului din exportul CSV "
           u"al raportului sumar, pentru data prima zi a perioadei, aaaa-ll-zz). Se da o data "
           u"pentru fiecare nivel, de la primul pana la cel al liniei. La o cerere cu "
           u"cmbComparatie, Fereastra=comparatie scrie liniile perioadei de comparatie din "
           u"spatele liniei (implicit Fereastra=raport, liniile perioadei raportului)."_s},
          {{u"data-program"_s},
           u"AAAA-LL-ZZ"_s,
           u"Data de lucru fata de care se socoteste Perioada cererii (\"ieri\", \"luna "
           u"trecuta\"...); implicit data sistemului."_s},
          {{u"sql"_s},
           {},
           u"Afiseaza instructiunea SQL Server a cererii, fara sa o ruleze; la o cerere cu "
           u"cmbComparatie, instructiunea fiecarei perioade, dupa un comentariu care o "
           u"numeste. Cu --drill, instructiunea se face din valorile date, fara sa se verifice "
           u"ca o linie a raportului sumar le are. Sirul de conectare (sau --demo) trebuie dat "
           u"si aici: cererea se verifica fata de listele bazei de date."_s},
          {{u"timeout"_s},
           u"SECUNDE"_s,
           u"Limita de timp a instructiunilor: de la conectare pana la ultimul rand al "
           u"raportului (pornirea, verificarea cursurilor, raportul si, cu --drill, raportul "
           u"sumar) trec cel mult SECUNDE secunde (1 la 86400). Dincolo de ea rularea se "
           u"opreste, cu instructiunea ei (serverul o anuleaza cand legatura se inchide), nu se "
           u"scrie nimic, mesajul -2147220956 apare pe iesirea de erori si codul de iesire este "
           u"3. Fara --timeout nu exista limita; conectarea are limita ei, Timeout= din sirul de "
           u"conectare sau din sursa de date, altfel 15 secunde."_s},
          {{u"demo"_s},
           u"FISIER"_s,
           u"Foloseste baza de date demonstrativa FISIER (implicit "
           u"~/.local/share/raport-vanzari/demo.db), creata cand lipseste."_s,
           true}},
         u"Coduri de iesire: 0 raport scris, 1 raport refuzat sau rulare esuata (mesajul "
         u"modulului pe iesirea de erori), 2 apel gresit (argumente, --drill, fisier de cerere, "
         u"cod de firma, sir de conectare lipsa), 3 instructiunile au depasit limita "
         u"--timeout."_s},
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
    // Computed on first use from the export library's list, then reused by the --format check and
    // its error message.
    static const QStringList kFormats = exports::batchExportFormatNames();
    return kFormats;
}

QString versionText()
{
    // RV_VERSION comes from the build.
    return kProgram + u' ' + QStringLiteral(RV_VERSION);
}

QString usageText(const QString &command)
{
    // An unknown or empty command name falls back to the bare program's synopsis.
    const CommandText *text = commandNamed(command);
    if (!text)
        text = &commandTexts().front();
    const QString lead = u"Utilizare: "_s;
    QString out;
    // Only the first synopsis line carries "Utilizare: ". Later lines get the same number of
    // blanks, so the program names line up in one column.
    for (const QString &line : text->synopsis)
        out += usageLine((out.isEmpty() ? lead : QString(lead.size(), u' ')) + kProgram + u' ',
                         lead.size() + 4, line) +
               u'\n';
    return out;
}

QString helpText(const QString &command)
{
    const CommandText *text = commandNamed(command);
    if (!text)
        text = &commandTexts().front();
    QString out = usageText(command) + u'\n' + wrapped(text->description) + u"\n\nOptiuni:\n"_s;
    const QList<OptionText> options = optionsOf(*text);
    // width is the longest option label. For export that is "--data-program AAAA-LL-ZZ", 25
    // columns, so descriptions start at column 29.
    qsizetype width = 0;
    for (const OptionText &option : options)
        width = std::max(width, optionLabel(option).size());
    // Two leading blanks plus a label padded to width + 2 put every description at column width +
    // 4, which is also the hanging indent of its wrapped lines.
    for (const OptionText &option : options)
        out += wrapped(u"  "_s + optionLabel(option).leftJustified(width + 2) + option.description,
                       width + 4) +
               u'\n';
    return out + u'\n' + wrapped(text->notes) + u'\n';
}

namespace {

// The manual's sections beyond the help: how a request is written, what a failure's number and a
// command's exit code mean, and what the program reads from its surroundings.
QList<std::pair<QString, QString>> manualSections()
{
    // The configuration, data and documentation folders named in the manual come from the build.
    const QString sysconf = QStringLiteral(RV_SYSCONF_DIR_FULL);
    const QString data = QStringLiteral(RV_DATA_DIR_FULL);
    const QString doc = QStringLiteral(RV_DOC_DIR_FULL);
    return {
        {u"CEREREA"_s,
         u"Fisierul de cerere al comenzii export este un obiect JSON cu alegerile ferestrei, sub "
         u"numele controalelor; fiecare filtru este dat ca ales din lista lui. Sunt obligatorii "
         u"doar cmbTipRaport si fie Deladata si Ladata, fie Perioada; celelalte chei iau "
         u"valoarea ferestrei la pornire. O cheie necunoscuta, data de doua ori sau de alt tip "
         u"este refuzata (cod de iesire 2, cu numele cheii).\n"
         u"  cmbTipRaport  \"Detaliat\" sau \"Sumar\".\n"
         u"  Deladata, Ladata  \"aaaa-ll-zz\", in anul contabil sau in ianuarie care urmeaza.\n"
         u"  Perioada  in locul datelor fixe, o perioada numita, socotita fata de data de lucru "
         u"(--data-program, implicit data sistemului): \"azi\", \"ieri\", \"saptamana "
         u"curenta\", \"saptamana trecuta\" (saptamani de luni pana duminica), \"luna curenta\", "
         u"\"luna trecuta\", \"luna curenta pana ieri\", \"trimestrul curent\", \"trimestrul "
         u"trecut\", \"anul curent\", \"anul trecut\", \"anul curent pana ieri\". \"... pana "
         u"ieri\" incepe in luna (anul) care il tine pe ieri: pe 1 ale lunii este toata luna "
         u"trecuta, pe 1 ianuarie tot anul trecut. Impreuna cu Deladata sau Ladata, sau cu un "
         u"nume necunoscut, cererea este refuzata (cod de iesire 2); o perioada in afara datelor "
         u"permise este refuzata ca datele fixe, cu datele ei.\n"
         u"  cmbGrDAta  \"Zilnic\", \"Saptamanal\", \"Lunar\", \"Trimestial\", \"Semestrial\" sau "
         u"\"Anual\" (implicit \"Zilnic\").\n"
         u"  CmbValuta  \"Lei\" sau o coloana de curs din [Curs Valutar] (implicit \"Lei\").\n"
         u"  cmbSelectie  \"Avize si Facturi\", \"Avize\" sau \"Facturi\" (implicit \"Avize si "
         u"Facturi\").\n"
         u"  chkLohn  true sau false: cu exporturile temporare (implicit false; nu cu \"Avize\").\n"
         u"  ckkExport  true sau false: acceptat si ignorat.\n"
         u"  lstSel  lista campurilor de grupare, in ordine, dintre \"Document Client\", \"Data "
         u"Documentului\", \"Cod Agent\", \"Cod Client\", \"Depozit\", \"Tip Client\", \"Categorie "
         u"Client\", \"Cod Produs\", \"Subgrupa Produs\", \"Grupa Produs\" (implicit cele cinci de "
         u"la pornire).\n"
         u"  cmbCategorie  numar de la 0 (nicio categorie) la 9 (implicit 0).\n"
         u"  txtTipProdus, txtGrupaProdus, txtSubGrupaProdus, txtTipClient, txtCatClient  textul "
         u"codului ales (implicit \"\").\n"
         u"  txtProducator, txtCodProdus, txtCodClient, txtCodAgent  {\"text\": \"...\", \"code\": "
         u"\"...\"}: numele aratat si codul din spatele lui.\n"
         u"  cmbDepozit  lista codurilor de depozit bifate (implicit niciuna: toate depozitele).\n"
         u"  cmbComparatie  \"fara\", \"aceeasi perioada, anul precedent\" sau \"perioada "
         u"precedenta\" (implicit \"fara\"; doar cu \"Sumar\"): fiecare cifra alaturi de cea a "
         u"perioadei de comparatie, cu diferenta si procentul.\n"
         u"  chkMatrice  true sau false: sumarul ca matrice, perioadele din cmbGrDAta pe "
         u"coloane (fara nivel de data, ultimul nivel din lstSel), celelalte niveluri pe randuri, "
         u"cu totaluri pe rand si pe coloana (implicit false; doar cu \"Sumar\", un nivel cel "
         u"putin, "
         u"fara comparatie, "
         u"nu ca raport; o celula fara documente ramane goala).\n"
         u"  cmbCifraMatrice  cifra din celulele matricei: \"Valoare\", \"Cantitate\" sau "
         u"\"Ambele\" (doua coloane pe perioada; implicit \"Valoare\").\n"
         u"  Nsoc  codul firmei (implicit \"\"): gol sau o calificare terminata cu punct, de "
         u"una pana la trei parti (\"dbo.\", \"Firma01.dbo.\", \"[Firma 01].dbo.\"), scrisa in "
         u"fata tabelelor CPP, TipuriProduse si CoduriProdus."_s},
        {u"STARE LA IESIRE"_s,
         u"  0  fereastra a fost inchisa de utilizator (fara comanda, open) sau raportul a fost "
         u"scris (export).\n"
         u"  1  rulare esuata: pornire, baza de date, raport refuzat (de exemplu cursuri lipsa "
         u"sau impartire la zero), fisier tinta care nu poate fi scris, fisier salvat refuzat, "
         u"disc plin; mesajul modulului apare pe iesirea de erori.\n"
         u"  2  apel gresit: argument necunoscut sau lipsa (utilizarea apare pe iesirea de "
         u"erori), linia gazdei gresita, fisier de cerere gresit, cod de firma refuzat, sirul "
         u"de conectare lipsa de pe intrarea standard, un --drill refuzat sau fara linie in "
         u"raportul sumar.\n"
         u"  3  export: instructiunile au depasit limita --timeout si au fost oprite; nu s-a "
         u"scris nimic.\n"
         u"\n"
         u"Un export oprit cu SIGTERM sau SIGINT sterge fisierul neterminat si se incheie cu "
         u"semnalul primit."_s},
        {u"NUMERE DE EROARE"_s,
         u"Fiecare esec are un numar si o descriere; un numar inseamna un singur lucru. Numerele "
         u"modulului sunt in blocul 0x80040200 la 0x800402FF, negative ca numere de 32 de biti. "
         u"Dupa fiecare: ce s-a intamplat, ce e de facut, codul de iesire.\n"
         u"  -2147220991 (0x80040201)  linia gazdei nu este un obiect JSON cu cele trei campuri "
         u"text, sau linia de comanda este gresita: corectati apelul (2).\n"
         u"  -2147220990 (0x80040202)  fisierul de cerere nu poate fi citit sau este refuzat "
         u"(cheia este numita): corectati fisierul (2).\n"
         u"  -2147220989 (0x80040203)  DataProgram nu este o data: aaaa-ll-zz[Thh:mm[:ss]] (2).\n"
         u"  -2147220988 (0x80040204)  codul firmei Nsoc este refuzat: gol sau o calificare "
         u"terminata cu punct, ca \"Firma01.dbo.\" (2).\n"
         u"  -2147220987 (0x80040205)  sirul de conectare lipseste de pe intrarea standard: "
         u"dati-l cu < fisier (2).\n"
         u"  -2147220986 (0x80040206)  un argument --drill este refuzat (forma, nivel care nu "
         u"este in lstSel, cerere care nu este Sumar): corectati argumentul (2).\n"
         u"  -2147220985 (0x80040207)  nicio linie a raportului sumar nu are valorile date cu "
         u"--drill: cautati valorile in raportul sumar (2).\n"
         u"  -2147220976 (0x80040210)  nu exista un ecran pentru fereastra (DISPLAY nu este "
         u"setat): porniti-l dintr-o sesiune grafica sau cu xvfb-run (1).\n"
         u"  -2147220975 (0x80040211)  baza de date demonstrativa nu a putut fi creata: un dosar "
         u"in care se poate scrie si loc pe disc (1).\n"
         u"  -2147220960 (0x80040220)  lipsesc cursuri valutare pentru zile cu documente: "
         u"introduceti cursurile in aplicatia de contabilitate sau alegeti Lei (1).\n"
         u"  -2147220959 (0x80040221)  un curs valutar este 0, raportul ar imparti la zero: "
         u"corectati cursul (1).\n"
         u"  -2147220958 (0x80040222)  raportul sau raportul salvat cere mai multa memorie decat "
         u"este disponibila: un interval mai scurt sau mai putine linii (1).\n"
         u"  -2147220957 (0x80040223)  esec fara numar propriu: textul spune cauza; anuntati-l "
         u"(1).\n"
         u"  -2147220956 (0x80040224)  instructiunile exportului au depasit limita --timeout si "
         u"au fost oprite: o limita mai mare, un interval mai scurt, sau serverul e blocat (3).\n"
         u"  -2147220944 (0x80040230)  sursa de date ODBC numita cu DSN= nu exista in odbc.ini: "
         u"verificati cu odbcinst -q -s (1).\n"
         u"  -2147220943 (0x80040231)  driverul ODBC numit cu Driver= (un nume din odbcinst.ini "
         u"sau o cale) nu poate fi incarcat (Can't open lib): instalati tdsodbc, verificati cu "
         u"odbcinst -q -d (1).\n"
         u"  -2147220942 (0x80040232)  fisierul bazei SQLite lipseste, nu este un fisier obisnuit "
         u"sau nu poate fi deschis: verificati calea Database= si drepturile (1).\n"
         u"  -2147220941 (0x80040233)  conexiunea ODBC a fost refuzata fara un numar al "
         u"driverului: textul driverului spune cauza (1).\n"
         u"  -2147190548 (0x800478EC)  motorul de rapoarte: formatul de export nu este "
         u"disponibil (1).\n"
         u"  3709  serverul nu a raspuns in timpul de conectare (15 secunde sau Timeout= din sir "
         u"sau din DSN): verificati reteaua, serverul si portul (1).\n"
         u"  3001  argument, filtru, fisier tinta sau raport salvat refuzat; textul numeste "
         u"fisierul sau valoarea (1).\n"
         u"  3604  instructiune refuzata de baza de date fara numar propriu; textul spune cauza "
         u"(1).\n"
         u"  3704, 3021  obiect inchis, nicio inregistrare curenta: o greseala a modulului; "
         u"anuntati-o (1).\n"
         u"  alte numere  ale bazei de date, neschimbate: codurile SQLite (5 baza de date "
         u"blocata), numerele SQL Server (229 drept lipsa: GRANT SELECT pe tabelul numit; 208 "
         u"tabel necunoscut; 207 coloana necunoscuta; 8134 impartire la zero; 18456 login "
         u"refuzat), ale FreeTDS (20009 server de neatins) (1)."_s},
        {u"MEDIU"_s,
         u"  XDG_CONFIG_HOME  dosarul de configurare al utilizatorului (implicit ~/.config); "
         u"definitiile rapoartelor se cauta intai in $XDG_CONFIG_HOME/raport-vanzari/reports.\n"
         u"  XDG_DATA_HOME  dosarul de date al utilizatorului (implicit ~/.local/share), unde "
         u"sta baza de date demonstrativa.\n"
         u"  DISPLAY, WAYLAND_DISPLAY  ecranul ferestrei; exportul nu are nevoie de ecran.\n"
         u"  QT_QPA_PLATFORM  platforma de afisare a Qt (offscreen pentru probe).\n"
         u"  LANG, LC_ALL, LC_TIME  limba datelor; fara limba proprie (C, POSIX) datele se scriu "
         u"ca in romana, 01.05.2026.\n"
         u"  ODBCINI, ODBCSYSINI  unde citeste unixODBC sursele de date (implicit /etc/odbc.ini "
         u"si ~/.odbc.ini).\n"
         u"  FREETDSCONF  fisierul de configurare al FreeTDS (implicit "
         u"/etc/freetds/freetds.conf).\n"
         u"\n"
         u"Sirul de conectare nu se citeste niciodata din mediu."_s},
        {u"FISIERE"_s,
         u"  ~/.config/raport-vanzari/reports/NUME.json  definitiile rapoartelor ale "
         u"utilizatorului; cautate primele.\n"
         u"  "_s +
             sysconf +
             u"/reports/NUME.json  definitiile rapoartelor ale locului; "
             u"pastrate la actualizare; cautate dupa cele ale utilizatorului.\n"
             u"  "_s +
             data +
             u"/reports/NUME.json  definitiile din pachet, cautate la urma; "
             u"alaturi, schema exportului XML RaportTabel.xsd.\n"
             u"  ~/.local/share/raport-vanzari/demo.db  baza de date demonstrativa, creata la "
             u"primul --demo.\n"
             u"  /etc/odbc.ini, /etc/odbcinst.ini  sursele de date si driverele ODBC.\n"
             u"  /etc/freetds/freetds.conf  serverele si versiunea TDS ale FreeTDS.\n"
             u"  "_s +
             doc + u"  ghidurile administratorului si utilizatorului."_s},
        {u"EXEMPLE"_s,
         u"Raportul sumar din mai 2026 pe grupe de produse, pe baza de date demonstrativa, "
         u"in CSV:\n"
         u"    $ cat mai.json\n"
         u"    {\"cmbTipRaport\": \"Sumar\", \"Deladata\": \"2026-05-01\",\n"
         u"     \"Ladata\": \"2026-05-31\", \"lstSel\": [\"Grupa Produs\"]}\n"
         u"    $ raport-vanzari export --request mai.json --out mai.csv \\\n"
         u"        --format csv --demo\n"
         u"\n"
         u"Raportul zilei de ieri din baza firmei in fiecare zi la 6:30, din cron, cu sirul de "
         u"conectare intr-un fisier cu drepturile 600; numele fisierului si perioada din el se "
         u"socotesc din aceeasi data de lucru:\n"
         u"    $ cat /etc/raport/zi.json\n"
         u"    {\"cmbTipRaport\": \"Sumar\", \"Perioada\": \"ieri\"}\n"
         u"    $ crontab -l\n"
         u"    30 6 * * * /usr/local/bin/vanzari-zi\n"
         u"    $ cat /usr/local/bin/vanzari-zi\n"
         u"    #!/bin/sh\n"
         u"    azi=$(date +%F)\n"
         u"    exec raport-vanzari export --request /etc/raport/zi.json --timeout 600 \\\n"
         u"        --data-program \"$azi\" --format xlsx \\\n"
         u"        --out /srv/rapoarte/zi-$(date -d \"$azi -1 day\" +%F).xlsx \\\n"
         u"        < /etc/raport/conectare\n"
         u"\n"
         u"Cererea pe intrarea standard, dupa linia sirului de conectare:\n"
         u"    $ { cat conectare; echo '{\"cmbTipRaport\": \"Sumar\", \"Perioada\": \"ieri\"}'; } "
         u"|\n"
         u"        raport-vanzari export --request - --out ieri.csv --format csv\n"
         u"\n"
         u"Instructiunea SQL Server a cererii, pentru administratorul bazei de date:\n"
         u"    $ raport-vanzari export --request mai.json --sql < conectare\n"
         u"\n"
         u"Un raport salvat, aratat din nou si exportat fara baza de date:\n"
         u"    $ raport-vanzari export --request mai.json --out mai.rvr \\\n"
         u"        --format raport --demo\n"
         u"    $ raport-vanzari open mai.rvr\n"
         u"    $ raport-vanzari export --saved mai.rvr --out mai.pdf --format pdf"_s},
        {u"VEZI SI"_s,
         u"isql(1), tsql(1), freetds.conf(5), odbcinst(1), crontab(5), systemd.timer(5); "
         u"ghidurile din "_s +
             doc + u"."_s},
    };
}

} // namespace

QString manPage()
{
    // The bare program supplies the manual's name line, description and general options.
    const CommandText &program = commandTexts().front();
    const QString name = roff(kProgram);
    // Romanian has no hyphenation patterns in groff: words are not split, and lines are not
    // stretched to the margin either.
    QString out =
        u".TH RAPORT\\-VANZARI 1 \"%1\" \"%2\" \"Comenzi utilizator\"\n.nh\n.ad l\n"_s.arg(
            roff(QStringLiteral(RV_RELEASE_DATE)), roff(versionText()));
    // The NAME line joins the program and its summary with an escaped dash, as man pages write it.
    out += u".SH NUME\n"_s + name + u" \\- "_s + roff(program.summary) + u'\n';
    // Each synopsis line wraps under the program's name, never inside an option and its value.
    out += u".SH SINOPSIS\n"_s;
    // Each synopsis line becomes a .SY/.YS block led by the program's name.
    for (const CommandText &command : commandTexts())
        for (const QString &line : command.synopsis) {
            // The program's own line for a command is given in full by that command.
            if (command.name.isEmpty() && commandNamed(line.section(u' ', 0, 0)))
                continue;
            QStringList tokens;
            for (const QString &token : synopsisTokens(line))
                tokens << roff(token).replace(u' ', u"\\ "_s);
            out += u".SY "_s + name + u'\n' + tokens.join(u' ') + u"\n.YS\n"_s;
        }
    out += u".SH DESCRIERE\n"_s + roffParagraphs(program.description);
    // The options section lists only the bare program's options; each command's options follow in
    // its own section.
    out += u".SH OPTIUNI\n"_s + roffOptions(optionsOf(program));
    // Each named command gets a section of its own, such as COMANDA EXPORT, with its description,
    // options and notes.
    for (const CommandText &command : commandTexts()) {
        if (command.name.isEmpty())
            continue;
        out += u".SH COMANDA "_s + command.name.toUpper() + u'\n' +
               roffParagraphs(command.description) + roffOptions(optionsOf(command)) + u".PP\n"_s +
               roff(command.notes) + u'\n';
    }
    // The extra sections follow in their listed order, after the commands.
    for (const auto &[title, text] : manualSections())
        out += u".SH "_s + title + u'\n' + roffParagraphs(text);
    return out;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine call;
    // arguments.front() is the program path and is not parsed as a command.
    QStringList rest = arguments.mid(1);
    const CommandText *command = &commandTexts().front();
    // A first argument that does not start with "-" names the command. An option in first place
    // means the bare program.
    if (!rest.isEmpty() && !rest.front().startsWith(u'-')) {
        command = commandNamed(rest.front());
        // The empty test is needed because an empty string would otherwise find the bare program's
        // unnamed entry.
        if (!command || rest.front().isEmpty())
            return wrong(call, u"Comanda necunoscuta: %1."_s.arg(rest.front()));
        call.command = rest.takeFirst();
    }

    // Only the chosen command's options are registered, so an option of another command, such as
    // --out after open, is refused as unknown.
    const QList<OptionText> options = optionsOf(*command);
    QCommandLineParser parser;
    for (const OptionText &option : options)
        parser.addOption(QCommandLineOption(option.names, option.description,
                                            takesValue(option) ? option.valueName : QString()));
    // The program path is put back in front because the parser skips the first element. kProgram
    // is used when no path was given.
    if (!parser.parse(QStringList{arguments.value(0, kProgram)} + rest))
        return wrong(call, parseError(parser, options, rest));
    // Help is checked before version and before every later check, so "--help" with otherwise
    // wrong options still shows help, provided parsing succeeded.
    if (parser.isSet(u"help"_s)) {
        call.action = Action::Help;
        return call;
    }
    if (parser.isSet(u"version"_s)) {
        call.action = Action::Version;
        return call;
    }
    // Only --drill is given once per level; every other option once.
    for (const OptionText &option : options)
        if (takesValue(option) && option.names.back() != u"drill"_s &&
            parser.values(option.names.back()).size() > 1)
            return wrong(call, u"Argumentul %1 este dat de mai multe ori."_s.arg(
                                   dashed(option.names.back())));

    // An optional value is the positional argument right after its option.
    QStringList positional = parser.positionalArguments();
    // Takes the argument right after "--demo" only if the parser counted it as positional. "--demo
    // x.db" gives x.db; "--demo --sql" gives an empty name and the default file. "--demo=x" never
    // gets here, because parseError refuses it.
    auto optionalValue = [&](const QString &name) {
        const qsizetype at = rest.indexOf(dashed(name));
        if (at < 0 || at + 1 >= rest.size() || !positional.contains(rest.at(at + 1)))
            return QString();
        positional.removeOne(rest.at(at + 1));
        return rest.at(at + 1);
    };
    // isSet is asked only of commands that declare --demo; open has no such option.
    const bool demo = optionNamed(options, u"demo"_s) && parser.isSet(u"demo"_s);
    const QString demoFile = demo ? optionalValue(u"demo"_s) : QString();
    // open takes exactly one positional argument, the saved report, and none of the export checks.
    if (command->name == u"open"_s) {
        if (positional.isEmpty())
            return wrong(call, u"Lipseste FISIER, raportul salvat."_s);
        if (positional.size() > 1)
            return wrong(call, u"Argument neasteptat: %1."_s.arg(positional.at(1)));
        call.action = Action::Open;
        call.openFile = positional.front();
        return call;
    }
    // Any positional word left after --demo's value is refused for the bare program and for
    // export.
    if (!positional.isEmpty())
        return wrong(call, u"Argument neasteptat: %1."_s.arg(positional.front()));

    // The bare program either opens the demo database or serves the host, depending on --demo.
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
    // Every --drill value is kept, in the order given.
    if (optionNamed(options, u"drill"_s))
        batch.drills = parser.values(u"drill"_s);
    if (optionNamed(options, u"timeout"_s) && parser.isSet(u"timeout"_s)) {
        bool ok = false;
        const int seconds = parser.value(u"timeout"_s).toInt(&ok);
        // toInt refuses text and overflow. The echoed value is cut to 40 characters.
        if (!ok || seconds < 1 || seconds > 86400)
            return wrong(call, u"--timeout cere un numar de secunde intre 1 si 86400, nu "
                               u"\"%1\"."_s.arg(parser.value(u"timeout"_s).left(40)));
        batch.timeoutSeconds = seconds;
    }
    // --saved forbids the request-side options listed here but still needs --out and --format,
    // which the check after the date requires.
    if (!batch.savedFile.isEmpty()) {
        for (const QString &name :
             {u"request"_s, u"sql"_s, u"demo"_s, u"drill"_s, u"data-program"_s, u"timeout"_s})
            if (parser.isSet(name))
                return wrong(call, u"Argumentul --%1 nu se da impreuna cu --saved."_s.arg(name));
    } else if (batch.requestFile.isEmpty()) {
        // Without --saved, --request is required.
        return wrong(call, u"Lipseste --request FISIER.json (sau --saved FISIER)."_s);
    }
    if (parser.isSet(u"data-program"_s)) {
        // The pattern demands exactly yyyy-mm-dd. QDate then refuses an impossible day such as
        // 2026-02-30, and the validity check below catches both kinds of failure.
        static const QRegularExpression kIsoDate(u"^[0-9]{4}-[0-9]{2}-[0-9]{2}$"_s);
        const QString given = parser.value(u"data-program"_s);
        if (kIsoDate.match(given).hasMatch())
            batch.workingDate = QDate::fromString(given, Qt::ISODate);
        if (!batch.workingDate.isValid())
            return wrong(
                call, u"Argumentul --data-program cere o data AAAA-LL-ZZ, nu \"%1\"."_s.arg(given));
    }
    // A format is checked only when one is given. A missing format is caught next, unless --sql is
    // set.
    if (parser.isSet(u"format"_s) && !exportFormats().contains(batch.format))
        return wrong(call, u"Format necunoscut: %1 (%2)."_s.arg(batch.format,
                                                                exportFormats().join(u", "_s)));
    // --sql needs neither --out nor --format, but either may still be given with it.
    if (!batch.sql && (batch.out.isEmpty() || batch.format.isEmpty()))
        return wrong(call, u"Exportul cere --out FISIER si --format FORMAT, sau --sql."_s);
    call.action = Action::Export;
    return call;
}

} // namespace module
