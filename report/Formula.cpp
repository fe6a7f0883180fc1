#include "report/Formula.h"

#include "db/Error.h"
#include "report/Format.h"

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

struct Formula::Node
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
        IfNull
    };
    Op op = Op::Literal;
    Value literal;
    int slot = -1;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = Formula::Node;

[[noreturn]] void fail(const QString &text, qsizetype at, const QString &what)
{
    throw db::Error(db::kErrInvalidArgument,
                    u"Formula \"%1\": %2 at position %3."_s.arg(text, what).arg(at + 1));
}

class Parser
{
public:
    Parser(const QString &text, QStringList &references) : m_text(text), m_refs(references) {}

    std::unique_ptr<Node> parseAll()
    {
        auto node = expression();
        skipBlanks();
        if (m_pos < m_text.size())
            fail(m_text, m_pos, u"unexpected \"%1\""_s.arg(m_text.at(m_pos)));
        return node;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool accept(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    static std::unique_ptr<Node> make(Node::Op op, std::unique_ptr<Node> a,
                                      std::unique_ptr<Node> b = {})
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->args.push_back(std::move(a));
        if (b)
            n->args.push_back(std::move(b));
        return n;
    }
    std::unique_ptr<Node> expression()
    {
        auto left = term();
        for (;;) {
            if (accept(u'+'))
                left = make(Node::Op::Add, std::move(left), term());
            else if (accept(u'-'))
                left = make(Node::Op::Subtract, std::move(left), term());
            else
                return left;
        }
    }
    std::unique_ptr<Node> term()
    {
        auto left = unary();
        for (;;) {
            if (accept(u'*'))
                left = make(Node::Op::Multiply, std::move(left), unary());
            else if (accept(u'/'))
                left = make(Node::Op::Divide, std::move(left), unary());
            else
                return left;
        }
    }
    std::unique_ptr<Node> unary()
    {
        if (accept(u'-'))
            return make(Node::Op::Negate, unary());
        if (accept(u'+'))
            return unary();
        return primary();
    }
    std::unique_ptr<Node> primary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(m_text, m_pos, u"missing operand"_s);
        const QChar c = m_text.at(m_pos);
        auto node = std::make_unique<Node>();
        if (c == u'(') {
            ++m_pos;
            auto inner = expression();
            if (!accept(u')'))
                fail(m_text, m_pos, u"missing \")\""_s);
            return inner;
        }
        if (c == u'\'') {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(m_text, m_pos, u"unterminated text"_s);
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
            node->literal = Value::ofText(value);
            return node;
        }
        if (c.isDigit() || c == u'.') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.'))
                ++m_pos;
            bool ok = false;
            const double v = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(m_text, start, u"bad number"_s);
            node->literal = Value::ofNumber(v);
            return node;
        }
        if (c == u'{') {
            const qsizetype close = m_text.indexOf(u'}', m_pos);
            if (close < 0)
                fail(m_text, m_pos, u"missing \"}\""_s);
            const QString name = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            if (name.isEmpty())
                fail(m_text, m_pos, u"empty field name"_s);
            m_pos = close + 1;
            node->op = Node::Op::Reference;
            qsizetype slot = m_refs.indexOf(name);
            if (slot < 0) {
                slot = m_refs.size();
                m_refs << name;
            }
            node->slot = int(slot);
            return node;
        }
        if (c.isLetter()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isLetterOrNumber())
                ++m_pos;
            const QString name = m_text.mid(start, m_pos - start).toLower();
            Node::Op op;
            int arity;
            if (name == u"round") {
                op = Node::Op::Round;
                arity = 2;
            } else if (name == u"abs") {
                op = Node::Op::Abs;
                arity = 1;
            } else if (name == u"ifnull") {
                op = Node::Op::IfNull;
                arity = 2;
            } else {
                fail(m_text, start,
                     u"unknown function \"%1\""_s.arg(m_text.mid(start, m_pos - start)));
            }
            if (!accept(u'('))
                fail(m_text, m_pos, u"missing \"(\""_s);
            node->op = op;
            for (int i = 0; i < arity; ++i) {
                if (i > 0 && !accept(u';') && !accept(u','))
                    fail(m_text, m_pos, u"missing argument"_s);
                node->args.push_back(expression());
            }
            if (!accept(u')'))
                fail(m_text, m_pos, u"missing \")\""_s);
            return node;
        }
        fail(m_text, m_pos, u"unexpected \"%1\""_s.arg(c));
    }

    const QString &m_text;
    QStringList &m_refs;
    qsizetype m_pos = 0;
};

Value eval(const Node &n, const FormulaScope &scope, bool &divisionByZero)
{
    using Op = Node::Op;
    switch (n.op) {
    case Op::Literal:
        return n.literal;
    case Op::Reference:
        return scope.reference(n.slot);
    case Op::Negate: {
        const Value a = eval(*n.args[0], scope, divisionByZero);
        return a.isNull() ? Value{} : Value::ofNumber(-a.toNumber());
    }
    case Op::Add: {
        const Value a = eval(*n.args[0], scope, divisionByZero);
        const Value b = eval(*n.args[1], scope, divisionByZero);
        if (a.isNull() || b.isNull())
            return {};
        // Texts join, as a title built from a caption and a value does.
        if (a.kind == Value::Kind::Text || b.kind == Value::Kind::Text)
            return Value::ofText(a.toText() + b.toText());
        return Value::ofNumber(a.number + b.number);
    }
    case Op::Subtract:
    case Op::Multiply:
    case Op::Divide: {
        const Value a = eval(*n.args[0], scope, divisionByZero);
        const Value b = eval(*n.args[1], scope, divisionByZero);
        if (a.isNull() || b.isNull())
            return {};
        const double x = a.toNumber(), y = b.toNumber();
        if (n.op == Op::Subtract)
            return Value::ofNumber(x - y);
        if (n.op == Op::Multiply)
            return Value::ofNumber(x * y);
        if (y == 0) {
            divisionByZero = true;
            return {};
        }
        return Value::ofNumber(x / y);
    }
    case Op::Round: {
        const Value a = eval(*n.args[0], scope, divisionByZero);
        const Value b = eval(*n.args[1], scope, divisionByZero);
        if (a.isNull() || b.isNull())
            return {};
        const double places = std::round(b.toNumber());
        if (places >= 0 && places <= 17)
            return Value::ofNumber(roundDecimal(a.toNumber(), int(places)));
        const double scale = std::pow(10.0, places);
        return Value::ofNumber(std::round(a.toNumber() * scale) / scale);
    }
    case Op::Abs: {
        const Value a = eval(*n.args[0], scope, divisionByZero);
        return a.isNull() ? Value{} : Value::ofNumber(std::fabs(a.toNumber()));
    }
    case Op::IfNull: {
        const Value a = eval(*n.args[0], scope, divisionByZero);
        return a.isNull() ? eval(*n.args[1], scope, divisionByZero) : a;
    }
    }
    return {};
}

} // namespace

Formula::Formula() = default;
Formula::~Formula() = default;
Formula::Formula(Formula &&) noexcept = default;
Formula &Formula::operator=(Formula &&) noexcept = default;

Formula Formula::parse(const QString &text)
{
    Formula f;
    if (text.trimmed().isEmpty()) {
        f.m_root = std::make_unique<Node>();
        return f;
    }
    Parser parser(text, f.m_references);
    f.m_root = parser.parseAll();
    return f;
}

Value Formula::evaluate(const FormulaScope &scope, bool &divisionByZero) const
{
    return m_root ? eval(*m_root, scope, divisionByZero) : Value{};
}

} // namespace report
