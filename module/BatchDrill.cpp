/*
 * Turns --drill arguments into a drill path and finds the summary line or matrix cell that path
 * names. drillArguments checks each LEVEL=VALUE against the request's lstSel and builds a path in
 * that order. summaryLine then searches the read summary's groups at the last given level, and
 * matrixCell maps the same values onto the matrix's down and across levels. Every failure is
 * thrown as db::Error through refuse, and arguments pass through quoted so that long or
 * control-laden text stays readable in the message.
 */
#include "module/BatchDrill.h"

#include "db/Error.h"
#include "module/HostProtocol.h"
#include "report/Report.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace module {

// An argument as a message quotes it: its beginning only, control characters written out, so
// a value of any length or content leaves a readable line.
QString quoted(const QString &argument)
{
    constexpr qsizetype kShown = 80;
    QString out;
    for (const QChar c : QStringView(argument).left(kShown)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    // The count appended is the whole argument's length, so a 200-character value reads as its
    // first 80 characters followed by "... (200 caractere)".
    if (argument.size() > kShown)
        out += u"... (%1 caractere)"_s.arg(argument.size());
    return out;
}

namespace {

// The --drill key that chooses a comparison's window rather than a level.
const QString kDrillWindowKey = u"Fereastra"_s;

// Defaults to kErrBadDrill. summaryLine and matrixCell pass kErrDrillNoLine when the values parse
// but no line, row or column has them.
[[noreturn]] void refuse(const QString &text, long number = kErrBadDrill)
{
    throw db::Error(number, text);
}

// The levels whose CSV column holds the code alone, the name standing in a column of its own.
bool isCodeLevel(const QString &level)
{
    // For these four levels a value can also match by its code alone. A line value whose first ";
    // "-separated part, trimmed, equals the given value counts as the same.
    return level == u"Cod Agent"_s || level == u"Cod Client"_s || level == u"Depozit"_s ||
           level == u"Cod Produs"_s;
}

QString shown(const binding::DrillValue &v)
{
    // A date level compares as its period's first day in ISO form, so "01.05.2026" and
    // "2026-05-01" given on the command line find the same line.
    return v.periodStart.isValid() ? v.periodStart.toString(Qt::ISODate) : v.value;
}

} // namespace

binding::DrillPath drillArguments(const query::Request &request, const QStringList &arguments,
                                  binding::DrillWindow *window)
{
    if (request.reportKind != u"Sumar"_s)
        refuse(u"--drill cere o cerere de raport Sumar."_s);
    // One slot per lstSel level, filled as arguments arrive in any order. given records which
    // slots are filled, so that repeats and gaps can be found afterwards.
    binding::DrillPath path(std::size_t(request.levels.size()));
    std::vector<bool> given(path.size(), false);
    bool windowGiven = false;
    for (const QString &argument : arguments) {
        // Splitting at the first "=" keeps any further "=" inside the value. Both the level and
        // the value are trimmed.
        const qsizetype equals = argument.indexOf(u'=');
        if (equals < 0)
            refuse(u"--drill %1: se asteapta NIVEL=VALOARE."_s.arg(quoted(argument)));
        const QString level = argument.left(equals).trimmed();
        const QString value = argument.mid(equals + 1).trimmed();
        if (level == kDrillWindowKey) {
            const bool comparison = value == u"comparatie"_s;
            // Fereastra may appear only once, with the exact value "raport" or "comparatie". The
            // choice reaches the caller only through the optional pointer.
            if (windowGiven || (!comparison && value != u"raport"_s))
                refuse(u"--drill Fereastra: se asteapta o data \"raport\" sau \"comparatie\"."_s);
            // A comparison window needs cmbComparatie set to something other than empty or "fara".
            const bool compared = !request.comparison.isEmpty() && request.comparison != u"fara"_s;
            if (comparison && !compared)
                refuse(u"--drill Fereastra=comparatie cere o cerere cu cmbComparatie."_s);
            windowGiven = true;
            if (window)
                *window =
                    comparison ? binding::DrillWindow::Comparison : binding::DrillWindow::Report;
            continue;
        }
        const qsizetype position = request.levels.indexOf(level);
        if (position < 0)
            refuse(u"--drill: nivelul \"%1\" nu este in lstSel al cererii."_s.arg(quoted(level)));
        if (given[std::size_t(position)])
            refuse(u"--drill: nivelul \"%1\" este dat de doua ori."_s.arg(level));
        given[std::size_t(position)] = true;
        binding::DrillValue &v = path[std::size_t(position)];
        v.level = level;
        if (level == u"Data Documentului"_s) {
            // ISO is tried first, then dd.MM.yyyy. Either must give a valid date, or the argument
            // is refused.
            v.periodStart = QDate::fromString(value, Qt::ISODate);
            if (!v.periodStart.isValid())
                v.periodStart = QDate::fromString(value, u"dd.MM.yyyy"_s);
            if (!v.periodStart.isValid())
                refuse(u"--drill: \"%1\" nu este o data pentru nivelul \"%2\"."_s.arg(quoted(value),
                                                                                      level));
        } else {
            v.value = value;
        }
    }
    // A matrix's row total or column total leaves out the levels of the other direction.
    if (request.matrix) {
        // A matrix path keeps only the given levels, in lstSel order, with the gaps closed. This
        // lets row or column values be left out.
        binding::DrillPath values;
        for (std::size_t i = 0; i < path.size(); ++i)
            if (given[i])
                values.push_back(path[i]);
        return values;
    }
    // A summary line has a value at every level above its own.
    const auto last = std::find(given.rbegin(), given.rend(), true);
    // count is one past the deepest given level, and 0 when none is given, which means the
    // report's total. With lstSel [A, B, C], giving A and B yields count 2; giving only C yields 3
    // and refuses, naming A.
    const std::size_t count = std::size_t(given.rend() - last);
    for (std::size_t i = 0; i < count; ++i)
        if (!given[i])
            refuse(u"--drill: lipseste nivelul \"%1\", care este deasupra celor date."_s.arg(
                request.levels.at(qsizetype(i))));
    path.resize(count);
    return path;
}

binding::DrillPath summaryLine(report::Report &summary, const binding::DrillPath &given,
                               std::uint32_t *group)
{
    if (given.empty())
        return {};
    // The search runs at the depth of the last given value. The first group whose path matches
    // every given value wins, and its index is written to group.
    const int level = int(given.size()) - 1;
    const auto &groups = summary.groups(level);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        binding::DrillPath path = binding::drillPath(summary, level, std::uint32_t(g));
        bool same = true;
        for (std::size_t i = 0; same && i < path.size(); ++i)
            same = shown(path[i]) == shown(given[i]) ||
                   (isCodeLevel(path[i].level) &&
                    path[i].value.section(u"; "_s, 0, 0).trimmed() == given[i].value);
        if (same) {
            *group = std::uint32_t(g);
            return path;
        }
    }
    // The failure message lists every given level with its value, each one quoted.
    QStringList texts;
    for (const binding::DrillValue &v : given)
        texts << v.level + u'=' + quoted(shown(v));
    refuse(u"--drill: nicio linie a raportului sumar nu are %1."_s.arg(texts.join(u", "_s)),
           kErrDrillNoLine);
}

void matrixCell(report::Report &summary, const report::Matrix &matrix,
                const binding::DrillPath &given, std::size_t *row, int *column)
{
    // Date keys compare by day number against the given period's start. Text keys match exactly,
    // or for code levels by the part before "; ".
    auto same = [](const report::MatrixKey &key, const binding::DrillValue &v) {
        if (key.isDate)
            return v.periodStart.isValid() && key.day == v.periodStart.toJulianDay();
        return key.text == v.value ||
               (isCodeLevel(v.level) && key.text.section(u"; "_s, 0, 0).trimmed() == v.value);
    };
    std::vector<const binding::DrillValue *> down(std::size_t(matrix.downLevelCount()), nullptr);
    const binding::DrillValue *across = nullptr;
    for (const binding::DrillValue &v : given) {
        // Grouping level l has the export name levelExportName(l + 1). Down slots skip the across
        // level, so with across level 2 a value for level 3 goes to down[2].
        for (int l = 0; l < summary.groupLevelCount(); ++l) {
            if (summary.levelExportName(l + 1) != v.level)
                continue;
            if (l == matrix.acrossLevel())
                across = &v;
            else
                down[std::size_t(l < matrix.acrossLevel() ? l : l - 1)] = &v;
        }
    }
    // The down levels given are the outer ones: a line, a group's total, or none for the columns'.
    std::size_t count = 0;
    // count is the unbroken run of down values given, starting from the outermost level.
    while (count < down.size() && down[count])
        ++count;
    // A down value that follows a gap is refused, and the message names the first missing level.
    for (std::size_t d = count; d < down.size(); ++d)
        if (down[d])
            refuse(u"--drill: lipseste nivelul \"%1\", care este deasupra celor date."_s.arg(
                summary.levelExportName(matrix.summaryLevel(int(count)) + 1)));
    QStringList texts;
    for (const binding::DrillValue &v : given)
        texts << v.level + u'=' + shown(v);
    *column = -1;
    // column stays -1 when the across level is not given, which selects the row total.
    if (across) {
        const auto &columns = matrix.columns();
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [&](const report::MatrixKey &k) { return same(k, *across); });
        if (it == columns.end())
            refuse(u"--drill: nicio coloana a matricei nu are %1."_s.arg(texts.join(u", "_s)),
                   kErrDrillNoLine);
        *column = int(it - columns.begin());
    }
    for (std::size_t r = 0; r < matrix.rows().size(); ++r) {
        const report::Matrix::Row &candidate = matrix.rows()[r];
        // A row qualifies only when it has exactly count labels. When every down level is given
        // and there is at least one, it must also be a Line row. With none given, only a row
        // without labels can match.
        if (candidate.labels.size() != count ||
            (count == down.size() && candidate.kind != report::Matrix::RowKind::Line && count > 0))
            continue;
        bool match = true;
        for (std::size_t d = 0; match && d < count; ++d)
            match = same(candidate.labels[d], *down[d]);
        if (match) {
            *row = r;
            return;
        }
    }
    refuse(u"--drill: niciun rand al matricei nu are %1."_s.arg(texts.join(u", "_s)),
           kErrDrillNoLine);
}

} // namespace module
