/*
 * Compiles a formula's text into a flat postfix program and runs it once per row on a value stack.
 * Formula::parse hands the text to Parser, which reads it by recursive descent and appends Steps
 * as it goes, giving each distinct {field} a slot in order of first appearance. parse then sums
 * stackChange over the program to find the deepest stack one run needs. evaluate supplies a stack
 * of that height, and run executes the steps, asking the FormulaScope for each referenced slot and
 * binary for each two-operand step. Null passes through arithmetic, and a zero divisor gives Null
 * and raises the caller's flag.
 */
#include "report/Formula.h"

#include "db/Error.h"
#include "report/Format.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace report {

double Value::toNumber() const
{
    switch (kind) {
    case Kind::Number:
        return number;
    case Kind::Text: {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? v : std::nan("");
    }
    case Kind::Null:
        break;
    }
    return std::nan("");
}

// Numbers are written through plainNumber. Null gives an empty string.
QString Value::toText() const
{
    switch (kind) {
    case Kind::Number:
        return plainNumber(number);
    case Kind::Text:
        return text;
    case Kind::Null:
        break;
    }
    return {};
}

// One instruction of the postfix program. op picks the action, argument holds a field slot for
// Reference or the index of the step to go on at for JumpUnlessNull, and literal holds the
// constant that Literal pushes.
struct Formula::Step
{
    enum class Op {
        Literal,
        Reference,
        Negate,
        Add,
        Subtract,
        Multiply,
        Divide,
        Round,
        Abs,
        // IfNull(x; y): x is on the stack; when it is not null the program goes on at `jump`
        // with it, otherwise it is dropped and y follows.
        JumpUnlessNull
    };
    Op op = Op::Literal;
    int argument = 0; // the slot of a reference, the target of a jump
    Value literal;

    // How the step changes the height of the value stack on its way straight through.
    int stackChange() const
    {
        // Binary operators, Round and JumpUnlessNull each count as minus one. On IfNull's straight
        // path x is dropped and y is pushed, so the running sum is the height after each step when
        // no jump is taken. Example: {A}+2*{B} compiles to Ref, Lit, Ref, Multiply, Add, with
        // heights 1, 2, 3, 2, 1, so it needs three places.
        switch (op) {
        case Op::Literal:
        case Op::Reference:
            return 1;
        case Op::Negate:
        case Op::Abs:
            return 0;
        case Op::Add:
        case Op::Subtract:
        case Op::Multiply:
        case Op::Divide:
        case Op::Round:
        case Op::JumpUnlessNull:
            break;
        }
        return -1;
    }
};

namespace {

using Step = Formula::Step;
using Op = Step::Op;

// A formula is named by its beginning only: a saved report may carry one of any length.
QString shown(const QString &text)
{
    // Texts of up to 80 characters are shown whole. A longer text is cut to 80 and followed by its
    // full length, so the error message stays a readable size.
    constexpr qsizetype kShown = 80;
    if (text.size() <= kShown)
        return text;
    return u"%1... (%2 caractere)"_s.arg(text.left(kShown)).arg(text.size());
}

// Every parse error ends here and throws, so Formula::parse never returns a half-built program.
// The index is reported counting from one, so a fault at index 0 reads as position 1.
[[noreturn]] void fail(const QString &text, qsizetype at, const QString &what)
{
    throw db::Error(db::kErrInvalidArgument,
                    u"Formula \"%1\": %2 la pozitia %3."_s.arg(shown(text), what).arg(at + 1));
}

// Recursive descent that writes the program as it reads; only parentheses and function calls
// recurse, and they are counted.
class Parser
{
public:
    // Keeps references to the text and to the Formula's reference list and program, so each step
    // is appended directly to the formula being built. The parser must not outlive them.
    Parser(const QString &text, QStringList &references, std::vector<Step> &program)
        : m_text(text), m_refs(references), m_program(program)
    {}

    // One expression must use up the whole text. Anything left after trailing blanks, such as the
    // ')' in '1)', fails at its own position.
    void parseAll()
    {
        expression();
        skipBlanks();
        if (m_pos < m_text.size())
            fail(m_text, m_pos, u"caracter neasteptat \"%1\""_s.arg(m_text.at(m_pos)));
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    // Skips blanks first, so any token may be preceded by whitespace. It consumes the character
    // only when it matches.
    bool accept(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void add(Op op, int argument = 0, Value literal = {})
    {
        m_program.push_back(Step{op, argument, std::move(literal)});
    }
    // Sums are left-associative because each operator is emitted after its right term. So 5-2-1
    // becomes Lit 5, Lit 2, Subtract, Lit 1, Subtract and yields 2, not 4.
    void expression()
    {
        term();
        for (;;) {
            if (accept(u'+')) {
                term();
                add(Op::Add);
            } else if (accept(u'-')) {
                term();
                add(Op::Subtract);
            } else {
                return;
            }
        }
    }
    // Same shape one level down, which makes * and / bind tighter than + and -. In 1+2*3 the
    // Multiply is emitted before the Add.
    void term()
    {
        unary();
        for (;;) {
            if (accept(u'*')) {
                unary();
                add(Op::Multiply);
            } else if (accept(u'/')) {
                unary();
                add(Op::Divide);
            } else {
                return;
            }
        }
    }
    void unary()
    {
        // Signs are counted rather than recursed into: a run of them may be long.
        qsizetype negations = 0;
        // A unary plus is read and dropped. Each minus adds one Negate after the operand, so '--3'
        // becomes Lit 3, Negate, Negate. Signs apply to the primary only, so -2*3 is (-2)*3.
        for (;;) {
            if (accept(u'-'))
                ++negations;
            else if (!accept(u'+'))
                break;
        }
        primary();
        for (qsizetype i = 0; i < negations; ++i)
            add(Op::Negate);
    }
    // Only parentheses and function calls count toward the depth. Each caller lowers m_depth
    // itself after its closing ')', and a failure throws, which discards the whole parser.
    void enter()
    {
        if (++m_depth > Formula::kMaxNesting)
            fail(m_text, m_pos,
                 u"mai mult de %1 paranteze sau functii una in alta"_s.arg(Formula::kMaxNesting));
    }
    void primary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(m_text, m_pos, u"lipseste un termen"_s);
        const QChar c = m_text.at(m_pos);
        // A parenthesised expression emits no step of its own. Grouping shows only in where its
        // steps fall in the program.
        if (c == u'(') {
            ++m_pos;
            enter();
            expression();
            if (!accept(u')'))
                fail(m_text, m_pos, u"lipseste \")\""_s);
            --m_depth;
            return;
        }
        // A text literal runs to the next single quote. Two quotes in a row stand for one quote
        // inside the text, so 'O''Neil' yields O'Neil. Reaching the end of the text before a
        // closing quote fails.
        if (c == u'\'') {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(m_text, m_pos, u"textul nu se inchide cu '"_s);
                const QChar d = m_text.at(m_pos++);
                if (d == u'\'') {
                    if (m_pos < m_text.size() && m_text.at(m_pos) == u'\'') {
                        value += u'\'';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                value += d;
            }
            add(Op::Literal, 0, Value::ofText(value));
            return;
        }
        if (c.isDigit() || c == u'.') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.'))
                ++m_pos;
            bool ok = false;
            const double v = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(m_text, start, u"numar invalid"_s);
            add(Op::Literal, 0, Value::ofNumber(v));
            return;
        }
        // A reference takes everything up to the first '}' and trims it, so '{ Price }' and
        // '{Price}' share one slot. An empty name fails.
        if (c == u'{') {
            const qsizetype close = m_text.indexOf(u'}', m_pos);
            if (close < 0)
                fail(m_text, m_pos, u"lipseste \"}\""_s);
            const QString name = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            if (name.isEmpty())
                fail(m_text, m_pos, u"numele campului lipseste"_s);
            m_pos = close + 1;
            auto found = m_slots.constFind(name);
            if (found == m_slots.cend()) {
                // A new name's slot is the current length of m_refs, so the slot number also
                // indexes the name in references().
                found = m_slots.insert(name, int(m_refs.size()));
                m_refs << name;
            }
            add(Op::Reference, found.value());
            return;
        }
        // Function names are lowered before comparison, so ROUND and round are the same. Any other
        // word fails as an unknown function.
        if (c.isLetter()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isLetterOrNumber())
                ++m_pos;
            const QString name = m_text.mid(start, m_pos - start).toLower();
            if (name != u"round" && name != u"abs" && name != u"ifnull")
                fail(m_text, start,
                     u"functie necunoscuta \"%1\""_s.arg(shown(m_text.mid(start, m_pos - start))));
            if (!accept(u'('))
                fail(m_text, m_pos, u"lipseste \"(\""_s);
            enter();
            expression();
            // Round and IfNull need a second argument after ';' or ','. Abs does not look for a
            // separator, so a second argument to Abs fails at the missing ')'.
            if (name != u"abs" && !accept(u';') && !accept(u','))
                fail(m_text, m_pos, u"lipseste al doilea argument"_s);
            if (name == u"abs") {
                add(Op::Abs);
            } else if (name == u"round") {
                expression();
                add(Op::Round);
            } else {
                // IfNull becomes x, JumpUnlessNull, y, and the jump's target is patched to the
                // step after y once y is written. Example: IfNull({A};0) becomes Ref 0,
                // JumpUnlessNull to 3, Lit 0, so a non-null A skips the literal and stays as the
                // result.
                const std::size_t jump = m_program.size();
                add(Op::JumpUnlessNull);
                expression();
                m_program[jump].argument = int(m_program.size());
            }
            if (!accept(u')'))
                fail(m_text, m_pos, u"lipseste \")\""_s);
            --m_depth;
            return;
        }
        fail(m_text, m_pos, u"caracter neasteptat \"%1\""_s.arg(c));
    }

    const QString &m_text;
    QStringList &m_refs;
    std::vector<Step> &m_program;
    // Maps each distinct trimmed field name to its slot, so a name used twice is listed once.
    QHash<QString, int> m_slots;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// A Null operand on either side makes the result Null, whatever the operator. The left operand is
// taken by rvalue so that its text can be reused in place.
Value binary(Op op, Value &&a, const Value &b, bool &divisionByZero)
{
    if (a.isNull() || b.isNull())
        return {};
    switch (op) {
    case Op::Add:
        // Texts join, as a title built from a caption and a value does; the left text grows in
        // place, so a long chain of texts costs its length, not its length squared.
        if (a.kind == Value::Kind::Text) {
            QString joined = std::move(a.text);
            joined += b.toText();
            return Value::ofText(std::move(joined));
        }
        // A number added to a text is joined as the number's plainNumber form followed by the
        // text. Two numbers are added as numbers.
        if (b.kind == Value::Kind::Text)
            return Value::ofText(a.toText() + b.text);
        return Value::ofNumber(a.number + b.number);
    case Op::Subtract:
        // Other operators convert both sides with toNumber. A non-numeric text becomes NaN, and
        // ofNumber turns the NaN result into Null.
        return Value::ofNumber(a.toNumber() - b.toNumber());
    case Op::Multiply:
        return Value::ofNumber(a.toNumber() * b.toNumber());
    case Op::Divide: {
        const double y = b.toNumber();
        // Only an exact zero raises the flag. A divisor that is NaN is not equal to zero, so the
        // result is Null through the NaN and the flag stays down.
        if (y == 0) {
            divisionByZero = true;
            return {};
        }
        return Value::ofNumber(a.toNumber() / y);
    }
    case Op::Round: {
        // The number of places is rounded first, so Round(x; 1.6) keeps 2 places. Counts from 0 to
        // 17 go through roundDecimal. Any other count scales by a power of ten, so Round(1234; -2)
        // is round(12.34) * 100 = 1200.
        const double places = std::round(b.toNumber());
        if (places >= 0 && places <= 17)
            return Value::ofNumber(roundDecimal(a.toNumber(), int(places)));
        const double scale = std::pow(10.0, places);
        return Value::ofNumber(std::round(a.toNumber() * scale) / scale);
    }
    default:
        break;
    }
    return {};
}

// Executes the program on a stack supplied by the caller, which must hold at least the
// m_stackNeeded places computed by parse.
Value run(const std::vector<Step> &program, Value *stack, const FormulaScope &scope,
          bool &divisionByZero)
{
    Value *top = stack; // one past the topmost value
    for (std::size_t at = 0; at < program.size(); ++at) {
        const Step &step = program[at];
        switch (step.op) {
        // The step's literal is copied on each run, so the program stays unchanged from row to
        // row.
        case Op::Literal:
            *top++ = step.literal;
            break;
        case Op::Reference:
            *top++ = scope.reference(step.argument);
            break;
        // Negate and Abs leave Null as it is and convert a text through toNumber.
        case Op::Negate:
            if (!top[-1].isNull())
                top[-1] = Value::ofNumber(-top[-1].toNumber());
            break;
        case Op::Abs:
            if (!top[-1].isNull())
                top[-1] = Value::ofNumber(std::fabs(top[-1].toNumber()));
            break;
        // When x is Null it is dropped and y follows. Otherwise x stays, and at is set one before
        // the target so the loop's ++at lands on it. A target equal to the program's size ends the
        // loop.
        case Op::JumpUnlessNull:
            if (top[-1].isNull())
                --top;
            else
                at = std::size_t(step.argument) - 1;
            break;
        default:
            // Every other op takes two values. The result replaces the lower one, and the upper
            // slot is reset to Null so its text is released before a later push reuses the slot.
            top[-2] = binary(step.op, std::move(top[-2]), top[-1], divisionByZero);
            top[-1] = Value{};
            --top;
            break;
        }
    }
    // An empty program leaves nothing on the stack and yields Null.
    return top > stack ? std::move(top[-1]) : Value{};
}

} // namespace

Formula::Formula() = default;
Formula::~Formula() = default;
Formula::Formula(Formula &&) noexcept = default;
Formula &Formula::operator=(Formula &&) noexcept = default;

Formula Formula::parse(const QString &text)
{
    Formula f;
    // Blank or whitespace-only text gives an empty formula with no references and no steps. It
    // evaluates to Null.
    if (text.trimmed().isEmpty())
        return f;
    Parser(text, f.m_references, f.m_program).parseAll();
    // Tracks the stack height along the straight path. Its maximum is the stack size evaluate must
    // supply.
    int height = 0;
    for (const Step &step : f.m_program) {
        height += step.stackChange();
        f.m_stackNeeded = std::max(f.m_stackNeeded, height);
    }
    return f;
}

std::size_t Formula::size() const
{
    return m_program.size();
}

Value Formula::evaluate(const FormulaScope &scope, bool &divisionByZero) const
{
    // The detail formulas of a report need a few places, found here without an allocation.
    constexpr int kInline = 8;
    // An empty formula has m_stackNeeded 0 and also takes the array path. A deeper formula
    // allocates a vector on every call.
    if (m_stackNeeded <= kInline) {
        Value stack[kInline];
        return run(m_program, stack, scope, divisionByZero);
    }
    std::vector<Value> stack(static_cast<std::size_t>(m_stackNeeded));
    return run(m_program, stack.data(), scope, divisionByZero);
}

} // namespace report
