#pragma once

// The report as a flat table, for the exports that give data rather than pages (CSV, XLSX, XML):
// the group levels first, then the report's value columns.

#include "report/Definition.h"
#include "report/Report.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace exports {

using report::ColumnDef;
using report::DataStore;
using report::Group;
using report::Report;
using report::ReportDef;
using report::Value;

struct FlatColumn
{
    QString name;
    // -1 text, -2 date, otherwise a number shown with that many decimals in the printed report.
    int decimals = -1;
    bool level = false;
    QString unit;         // what a quantity counts, for the titles people read
    bool percent = false; // a change in percent, empty where there is no base
    // The title a person reads: the name with its unit.
    QString title() const
    {
        return unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + QLatin1Char(')');
    }
};

// A cell as the flat table hands it over; a date's number is its Julian day.
enum class FlatCell { Null, Number, Text, Date };

class FlatTable
{
public:
    explicit FlatTable(Report &report) : m_report(report)
    {
        const ReportDef &def = report.definition();
        m_split.assign(std::size_t(report.groupLevelCount()), LevelSplit{});
        for (int l = 0; l < report.groupLevelCount(); ++l) {
            // The date level keeps the name the module knows it by, apart from the line's own date.
            const QString field = report.isDateLevel(l)
                                      ? QString()
                                      : report.area(l + 3).groupConditionField()->name();
            const QString named = report.levelExportName(l + 1);
            const QString name = !named.isEmpty()        ? named
                                 : report.isDateLevel(l) ? QStringLiteral("DataG")
                                                         : field;
            m_columnInfo.push_back({name, report.isDateLevel(l) ? -2 : -1, true, {}});
            // A level labelled "code; name" gives its code and its name in columns of their own,
            // so that a spreadsheet filters and joins on the code alone.
            const QString nameColumn = levelNameColumn(field);
            if (!nameColumn.isEmpty()) {
                m_split[std::size_t(l)].separator = QStringLiteral("; ");
                m_columnInfo.push_back({nameColumn, -1, true, {}});
            }
        }
        m_valueStart = int(m_columnInfo.size());
        const std::vector<ColumnDef> &columns =
            def.summary || def.exportColumns.empty() ? def.columns : def.exportColumns;
        for (const ColumnDef &c : columns) {
            if (def.summary && !c.total)
                continue;
            int decimals = c.decimals;
            // A column that is printed too keeps the decimals the page shows.
            for (const ColumnDef &shown : def.columns)
                if (shown.source == c.source && c.decimals >= 0 && shown.decimals >= 0)
                    decimals = shown.decimals;
            m_columnInfo.push_back(
                {report.expandText(c.exportName), decimals, false, c.unit, c.isPercent()});
            m_columns.push_back(&c);
            m_sources.push_back(report.sourceIndex(c.source));
        }
        for (const FlatColumn &c : m_columnInfo) {
            m_header << c.name;
            m_titles << c.title();
        }
    }

    // Column names as programs key on them, and titles with units as people read them.
    const QStringList &header() const { return m_header; }
    const QStringList &titles() const { return m_titles; }
    const std::vector<FlatColumn> &columns() const { return m_columnInfo; }
    Report &report() const { return m_report; }
    // The number of lines walk gives.
    std::size_t lineCount() const
    {
        Report &r = m_report;
        if (!r.definition().summary)
            return r.order().size();
        return r.groupLevelCount() == 0 ? 1 : r.groups(r.groupLevelCount() - 1).size();
    }

    // Calls cell(column, kind, number, text) for every cell of every line, then endLine().
    template <typename CellFn, typename EndFn> void walk(CellFn cell, EndFn endLine) const
    {
        walkLines(cell, endLine, 0, lineCount());
    }

    // The same for the lines from `from` up to `to` of a detailed report; a summary is walked
    // whole. Walks of different lines may run on different threads at once.
    template <typename CellFn, typename EndFn>
    void walkLines(CellFn cell, EndFn endLine, std::size_t from, std::size_t to) const
    {
        Report &r = m_report;
        const int levels = r.groupLevelCount();
        const bool summary = r.definition().summary;
        std::vector<std::size_t> groupAt(std::size_t(levels), 0);
        // Each walk splits its labels afresh, so walks share nothing they change.
        std::vector<LevelSplit> splits = m_split;
        auto levelCells = [&](std::uint32_t position) {
            int column = 0;
            for (int l = 0; l < levels; ++l) {
                const auto &groups = r.groups(l);
                while (groupAt[l] + 1 < groups.size() && groups[groupAt[l]].end <= position)
                    ++groupAt[l];
                const Group &g = groups[groupAt[l]];
                if (r.isDateLevel(l)) {
                    cell(column++, FlatCell::Date, double(g.key), QString());
                    continue;
                }
                LevelSplit &split = splits[std::size_t(l)];
                if (split.separator.isEmpty()) {
                    cell(column++, FlatCell::Text, 0.0, r.groupLabel(l, g));
                    continue;
                }
                if (split.group != groupAt[l]) {
                    split.group = groupAt[l];
                    const QString label = r.groupLabel(l, g);
                    const qsizetype at = label.indexOf(split.separator);
                    split.code = at < 0 ? label : label.left(at);
                    split.name = at < 0 ? QString() : label.mid(at + split.separator.size());
                }
                cell(column++, FlatCell::Text, 0.0, split.code);
                cell(column++, FlatCell::Text, 0.0, split.name);
            }
        };
        if (summary) {
            auto totalsLine = [&](const std::vector<double> &totals) {
                for (std::size_t i = 0; i < m_columns.size(); ++i) {
                    const double v = i < totals.size() ? totals[i] : 0.0;
                    if (std::isnan(v))
                        cell(m_valueStart + int(i), FlatCell::Null, 0.0, QString());
                    else
                        cell(m_valueStart + int(i), FlatCell::Number, v, QString());
                }
                endLine();
            };
            if (levels == 0) {
                totalsLine(r.grandTotals());
                return;
            }
            for (const Group &g : r.groups(levels - 1)) {
                levelCells(g.begin);
                totalsLine(g.totals);
            }
            return;
        }
        const auto &order = r.order();
        const DataStore &store = r.store();
        const auto end = std::uint32_t(std::min(to, order.size()));
        for (auto p = std::uint32_t(from); p < end; ++p) {
            if (p + DataStore::kRowsAhead < order.size())
                store.prefetchRow(order[p + DataStore::kRowsAhead]);
            levelCells(p);
            const std::uint32_t row = order[p];
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                const Value v = r.value(m_sources[i], row);
                const int column = m_valueStart + int(i);
                if (v.isNull())
                    cell(column, FlatCell::Null, 0.0, QString());
                else if (m_columns[i]->decimals == -2)
                    cell(column, FlatCell::Date, v.number, QString());
                else if (v.kind == Value::Kind::Number)
                    cell(column, FlatCell::Number, v.number, QString());
                else
                    cell(column, FlatCell::Text, 0.0, v.text);
            }
            endLine();
        }
    }

    // True when every value of a value column is a whole number written plainly ("4634", not
    // "0046" or "D1"), so a spreadsheet can hold the column as numbers without changing a value.
    bool wholeNumbersOnly(int column)
    {
        const int i = column - m_valueStart;
        if (i < 0 || i >= int(m_columns.size()) || m_report.definition().summary)
            return false;
        Report &r = m_report;
        QString last;
        bool any = false;
        for (const std::uint32_t row : r.order()) {
            const Value v = r.value(m_sources[std::size_t(i)], row);
            if (v.isNull())
                continue;
            if (v.kind == Value::Kind::Number) {
                if (v.number != double(qint64(v.number)))
                    return false;
                any = true;
                continue;
            }
            if (v.text == last)
                continue;
            bool ok = false;
            const qint64 n = v.text.toLongLong(&ok);
            if (!ok || QString::number(n) != v.text || std::abs(n) > (qint64(1) << 53))
                return false;
            last = v.text;
            any = true;
        }
        return any;
    }

    // The column that holds the names of a level whose labels join a code and a name, by the
    // level's query column; empty for a level of codes alone.
    static QString levelNameColumn(const QString &field)
    {
        if (!Report::joinsCodeAndName(field))
            return {};
        if (field == QStringLiteral("CodAgentG"))
            return QStringLiteral("Denumire Agent");
        if (field == QStringLiteral("CodClientG"))
            return QStringLiteral("Denumire Client");
        if (field == QStringLiteral("CodDepozitG"))
            return QStringLiteral("Denumire Depozit");
        if (field == QStringLiteral("CodProdusG"))
            return QStringLiteral("Denumire Produs");
        return {};
    }

private:
    struct LevelSplit
    {
        QString separator; // empty for a level that is not split
        std::size_t group = std::size_t(-1);
        QString code;
        QString name;
    };
    Report &m_report;
    std::vector<LevelSplit> m_split;
    int m_valueStart = 0;
    QStringList m_header;
    QStringList m_titles;
    std::vector<FlatColumn> m_columnInfo;
    std::vector<const ColumnDef *> m_columns;
    std::vector<int> m_sources;
};

} // namespace exports
