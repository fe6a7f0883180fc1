#pragma once

// A summary laid out as a matrix: the levels that go down the page make its rows, the periods of
// the date level (or the last level) its columns, with a total at the end of each row, at the foot
// of each column and under each group.

#include <QDate>
#include <QString>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace report {

class Report;

// The figure the matrix's cells show.
enum class MatrixFigure { Value, Quantity, Both };

// The request's texts for the figure ("Valoare", "Cantitate", "Ambele"); Value for any other.
MatrixFigure matrixFigureFromText(const QString &text);
QString matrixFigureText(MatrixFigure figure);

// One level's value on a summary line: a label, or a period by its first day (a Julian day).
struct MatrixKey
{
    QString text;
    qint64 day = 0;
    bool isDate = false;
    bool operator==(const MatrixKey &o) const
    {
        return isDate == o.isDate && (isDate ? day == o.day : text == o.text);
    }
    // Periods in date order, labels in the order of their text.
    bool operator<(const MatrixKey &o) const
    {
        if (isDate != o.isDate)
            return isDate;
        return isDate ? day < o.day : QString::compare(text, o.text) < 0;
    }
};

// A cell's figures; an empty cell has no documents behind it and is shown blank, not as 0,00.
struct MatrixFigures
{
    double value = 0;
    double quantity = 0;
    bool present = false;
    void add(const MatrixFigures &o)
    {
        if (!o.present)
            return;
        value += o.value;
        quantity += o.quantity;
        present = true;
    }
};

// One line of the plain summary: a value for every level, in the order of lstSel.
struct SummaryLine
{
    std::vector<MatrixKey> levels;
    double value = 0;
    double quantity = 0;
};

class Matrix
{
public:
    enum class RowKind { Line, GroupTotal, GrandTotal };
    struct Row
    {
        RowKind kind = RowKind::Line;
        // A group total closes the group of this down level (0 the outermost); a line has the last.
        int level = 0;
        // The down levels' values; a group total carries those of its group's levels only.
        std::vector<MatrixKey> labels;
        // The row's cells that have documents, by column in column order.
        std::vector<std::pair<int, MatrixFigures>> cells;
        MatrixFigures total;
        MatrixFigures at(int column) const;
    };

    // levelCount: the summary's levels; across: the one of them whose values make the columns.
    Matrix(int levelCount, int across);

    // Adds a line of the summary; lines may come in any order, and equal keys add up. A row made
    // by this line takes room for rowLines cells at once, when the caller knows how many lines
    // its row will get (the row then never grows nor gives room back).
    void add(const SummaryLine &line, std::size_t rowLines = 0);
    // Takes room for this many rows (lines, not totals) at once.
    void reserveRows(std::size_t rows) { m_rows.reserve(rows); }
    // Adds a column that stays even when no line has documents in it (a period of the interval).
    void addColumn(const MatrixKey &key) { m_columns.push_back(key); }
    // Orders the rows and columns and works out the totals; call once all lines are in.
    void finish();

    int levelCount() const { return m_levelCount; }
    int acrossLevel() const { return m_across; }
    int downLevelCount() const { return m_levelCount - 1; }
    // The summary level a down level stands for.
    int summaryLevel(int downLevel) const
    {
        return downLevel < m_across ? downLevel : downLevel + 1;
    }
    const std::vector<MatrixKey> &columns() const { return m_columns; }
    // The lines, each group's total after its last line, the grand total last (its cells are the
    // column totals).
    const std::vector<Row> &rows() const { return m_rows; }
    const Row &grandTotal() const { return m_rows.back(); }

private:
    // The row of a line's down levels, made when they first come in.
    Row &rowOf(const SummaryLine &line, std::size_t rowLines);
    // The place in m_columns of a line's across value, added when it first comes in.
    int columnOf(const MatrixKey &key);

    int m_levelCount;
    int m_across;
    // While lines come in, the columns in the order they first came and the rows in the order
    // their labels first came, each row's cells by that column place, unordered; finish() puts
    // both in order, so no line is ever held twice.
    std::vector<MatrixKey> m_columns;
    std::vector<Row> m_rows;
    std::unordered_multimap<std::size_t, std::uint32_t> m_rowOfHash;
    std::map<MatrixKey, int> m_columnOf;
    // The row the last line went to, kept at its size once lines move on to another.
    std::size_t m_lastRow = std::size_t(-1);
    std::vector<bool> m_closed;
};

// Reads a run summary into a matrix, its last level going across unless a date level exists (then
// the first date level does), with the given columns even where no line has documents. The figures
// are the summary's "Valoarea" and "Cantitatea" totals.
// With releaseTotals the last level's totals are given back as they are read, for a run that
// only writes the matrix: the summary then shows no figures of its own.
Matrix summaryMatrix(Report &summary, const std::vector<MatrixKey> &columns = {},
                     bool releaseTotals = false);
// The periods from one date to another of the summary's across level when it is a date level
// (every one of them a column, sold in or not); none when a level of labels goes across.
std::vector<MatrixKey> matrixPeriods(Report &summary, const QDate &from, const QDate &to);
// The level that goes across: the date level, or the last level where there is none.
int matrixAcrossLevel(Report &summary);

} // namespace report
