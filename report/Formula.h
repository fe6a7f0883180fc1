#pragma once

#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace report {

// A formula's value: a number, a text, or nothing (a NULL column or a failed division).
struct Value
{
    enum class Kind { Null, Number, Text };
    Kind kind = Kind::Null;
    double number = 0;
    QString text;

    static Value ofNumber(double v) { return std::isnan(v) ? Value{} : Value{Kind::Number, v, {}}; }
    static Value ofText(QString t) { return Value{Kind::Text, 0, std::move(t)}; }
    bool isNull() const { return kind == Kind::Null; }
    double toNumber() const;
    QString toText() const;
};

// What a formula reads: the values of the fields it names, for the current row.
class FormulaScope
{
public:
    virtual ~FormulaScope() = default;
    virtual Value reference(int slot) const = 0;
};

// Formulas: literals ('text', 12.5), field references {Name}, + - * /, parentheses and the
// functions Round(x; n), Abs(x) and IfNull(x; y) (a comma separates arguments too).
//
// A formula is kept as a flat program run on a value stack, so a long chain of terms costs no
// depth; parentheses and function calls nest at most kMaxNesting deep.
class Formula
{
public:
    static constexpr int kMaxNesting = 256;

    Formula();
    ~Formula();
    Formula(Formula &&) noexcept;
    Formula &operator=(Formula &&) noexcept;

    // Parses the text; throws db::Error naming the fault. References are numbered in order of
    // first appearance and listed by references().
    static Formula parse(const QString &text);

    const QStringList &references() const { return m_references; }
    // The steps one evaluation takes, as a measure of what the formula costs per row.
    std::size_t size() const;
    bool isConstant() const { return m_references.isEmpty(); }

    // Evaluates for one row; a division by zero yields Null and sets divisionByZero.
    Value evaluate(const FormulaScope &scope, bool &divisionByZero) const;

    struct Step;

private:
    std::vector<Step> m_program;
    QStringList m_references;
    int m_stackNeeded = 0;
};

} // namespace report
