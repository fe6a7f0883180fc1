/*
 * Builds the SQL text of each filter field's lookup from FilterValues, and recovers the result
 * column names a SELECT statement gives. A table maps every Field to its control name and lookup
 * title. The select functions add a condition mostly where its field holds text, turn typed text
 * into Like operands through likeOperand, and lookupStatement picks the function by field.
 * statementColumnNames splits the top level of a statement up to FROM into tokens and names each
 * select-list item from its alias or the last part of its reference.
 */
#include "lookup/LookupSql.h"

#include "db/SqlText.h"

#include <algorithm>
#include <vector>

#include <array>

using namespace Qt::StringLiterals;

namespace lookup {

namespace {

struct FieldInfo
{
    Field field;
    const char16_t *name;
    const char16_t *title;
};

// info() indexes this array by the enum's value, so the entries must stay in Field order;
// fieldForTitle scans it in order and takes the first equal title.
constexpr std::array<FieldInfo, kFieldCount> kFields{{
    {Field::Producator, u"txtProducator", u"Producatori"},
    {Field::TipProdus, u"txtTipProdus", u"Tipuri Produse"},
    {Field::GrupaProdus, u"txtGrupaProdus", u"Grupa Produs"},
    {Field::SubGrupaProdus, u"txtSubGrupaProdus", u"Subgrupa Produs"},
    {Field::CodProdus, u"txtCodProdus", u"Coduri Produse"},
    {Field::TipClient, u"txtTipClient", u"Tip Client"},
    {Field::CatClient, u"txtCatClient", u"Categorie Client"},
    {Field::CodClient, u"txtCodClient", u"Clienti"},
    {Field::CodAgent, u"txtCodAgent", u"Agenti"},
}};

const FieldInfo &info(Field field)
{
    return kFields[static_cast<std::size_t>(field)];
}

// Conditions shared by the product lookups, each present only when its field holds a value.
QString typeCondition(const FilterValues &v)
{
    if (v.tipProdus.isEmpty())
        return {};
    return u" AND TipuriProduse.[Tip Produs]="_s + db::textLiteral(v.tipProdus);
}

QString categoryCondition(const FilterValues &v)
{
    // Index 0 means no category; index k filters on Fel = k-1, so index 1 selects Fel 0.
    if (v.categorieIndex == 0)
        return {};
    return u" AND [TipuriProduse].Fel = "_s + QString::number(v.categorieIndex - 1);
}

QString producerCondition(const FilterValues &v)
{
    // The test is on the producer text, but the condition compares the chosen producer code,
    // codProducatorSel.
    if (v.producator.isEmpty())
        return {};
    return u" and CoduriProdus.p="_s + db::textLiteral(v.codProducatorSel);
}

} // namespace

const QString &FilterValues::text(Field field) const
{
    // CodAgent breaks out to the return after the switch, so every path returns a reference to a
    // member.
    switch (field) {
    case Field::Producator:
        return producator;
    case Field::TipProdus:
        return tipProdus;
    case Field::GrupaProdus:
        return grupaProdus;
    case Field::SubGrupaProdus:
        return subGrupaProdus;
    case Field::CodProdus:
        return codProdus;
    case Field::TipClient:
        return tipClient;
    case Field::CatClient:
        return catClient;
    case Field::CodClient:
        return codClient;
    case Field::CodAgent:
        break;
    }
    return codAgent;
}

QString &FilterValues::text(Field field)
{
    // Reuses the const overload; the reference it returns names a member of this object, which is
    // non-const here.
    return const_cast<QString &>(static_cast<const FilterValues *>(this)->text(field));
}

QString fieldName(Field field)
{
    return QString::fromUtf16(info(field).name);
}

QString lookupTitle(Field field)
{
    return QString::fromUtf16(info(field).title);
}

bool fieldForTitle(const QString &title, Field *field)
{
    for (const FieldInfo &f : kFields) {
        if (title == QString::fromUtf16(f.title)) {
            *field = f.field;
            return true;
        }
    }
    return false;
}

QString openPattern(const QString &text)
{
    // A slash anywhere makes the pattern exact: "ab/cd" gives "ab%cd" with no trailing %, while
    // "abc" gives "abc%".
    if (text.contains(u'/'))
        return exactPattern(text);
    return text + u'%';
}

QString exactPattern(const QString &text)
{
    QString pattern = text;
    // Every slash becomes the % wildcard, so "a/b" matches any value that starts with a, ends with
    // b.
    pattern.replace(u'/', u'%');
    return pattern;
}

QString likeOperand(const QString &text, bool open)
{
    // What the user types is searched for as written, but for the slash: an underscore, a bracket
    // or a percent sign is escaped, and only then is the escape clause written.
    const bool escape = std::any_of(text.begin(), text.end(),
                                    [](QChar c) { return c == u'_' || c == u'[' || c == u'%'; });
    QString literalText;
    // Escaping runs before the pattern is built, so the slash is still turned into % afterwards;
    // with "50%" and open, the text becomes 50\% and the pattern 50\%%.
    if (escape) {
        literalText.reserve(text.size() * 2);
        for (QChar c : text) {
            // The escape character itself is doubled too, but only once one of the three special
            // characters has switched escaping on.
            if (c == u'_' || c == u'[' || c == u'%' || c == kLikeEscape)
                literalText += kLikeEscape;
            literalText += c;
        }
    }
    const QString &typed = escape ? literalText : text;
    // db::textLiteral wraps the finished pattern as the literal; the ESCAPE clause is added only
    // when some character was escaped.
    QString operand = db::textLiteral(open ? openPattern(typed) : exactPattern(typed));
    if (escape)
        operand += u" ESCAPE '"_s + kLikeEscape + u'\'';
    return operand;
}

QString quoted(const QString &value)
{
    QString result = value;
    // Doubles each quote, so O'Brien becomes O''Brien; no surrounding quotes are added.
    result.replace(u"'"_s, u"''"_s);
    return result;
}

const QString &joinProduse()
{
    // Built once on first call; every caller gets a reference to the same string.
    static const QString text =
        u" FROM GrupeProdus INNER JOIN (TipuriProduse INNER JOIN (Subgrupeprodus INNER JOIN "
        u"CoduriProdus ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON "
        u"TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs]) ON GrupeProdus.[Grupa Produs] = "
        u"Subgrupeprodus.[Grupa Produs] "_s;
    return text;
}

const QString &caseCategorie()
{
    // Maps Fel 0 to 8 to a name each; any other Fel gives NULL, as the CASE has no ELSE.
    static const QString text =
        u"CASE WHEN [TipuriProduse].[Fel]=0 THEN 'Materiale Stocate cu NIR' WHEN "
        u"[TipuriProduse].[Fel]=1 THEN 'Materiale Stocate fara NIR' WHEN [TipuriProduse].[Fel]=2 "
        u"THEN 'Materiale Nestocate' WHEN [TipuriProduse].[Fel]=3 THEN 'Produse Finite' WHEN "
        u"[TipuriProduse].[Fel]=4 THEN 'Produse Finite in Consignatie' WHEN "
        u"[TipuriProduse].[Fel]=5 THEN 'Servicii' WHEN [TipuriProduse].[Fel]=6 THEN 'Alte "
        u"Cheltuieli' WHEN [TipuriProduse].[Fel]=7 THEN 'Mijloace Fixe' WHEN "
        u"[TipuriProduse].[Fel]=8 THEN 'Produse in Lohn' END"_s;
    return text;
}

QString selectProducatori(const FilterValues &v)
{
    // The table name is the company prefix followed by CPP; an empty prefix gives plain CPP.
    QString sql = u" SELECT p as Cod, Denumire  "_s + u" FROM "_s + v.soc + u"CPP "_s;
    if (!v.producator.isEmpty())
        sql += u" WHERE Denumire Like "_s + likeOperand(v.producator, true);
    sql += u" ORDER BY p "_s;
    return sql;
}

QString selectTipuriProduse(const FilterValues &v)
{
    const QString from =
        u" FROM "_s + v.soc + u"[TipuriProduse] inner join "_s + v.soc +
        u"CoduriProdus on CoduriProdus.[Tip Produs]=[TipuriProduse].[Tip Produs] "_s;
    // Compares the computed category name with the text the combo shows, not with its index.
    const QString categoryByName = caseCategorie() + u" = "_s + db::textLiteral(v.categorieText);
    QString sql;
    if (!v.tipProdus.isEmpty()) {
        sql = u" SELECT [TipuriProduse].[Tip Produs], "_s + caseCategorie() +
              u" as [Categorie Produs]  "_s + from +
              u" WHERE [TipuriProduse].[Tip Produs] Like "_s + likeOperand(v.tipProdus, true);
        // Without a chosen category only Fel values 0, 1, 3, 4, 7 and 8 are listed.
        if (v.categorieIndex != 0)
            sql += u" AND "_s + categoryByName;
        else
            sql += u" AND TipuriProduse.fel in (0,1,3,4,7,8)"_s;
    } else {
        sql = u" SELECT [TipuriProduse].[Tip Produs] , "_s + caseCategorie() +
              u" as [Categorie Produs] "_s + from;
        if (v.categorieIndex != 0)
            sql += u" WHERE "_s + categoryByName;
        else
            sql += u" WHERE TipuriProduse.fel in (0,1,3,4,7,8)"_s;
    }
    // Both branches have opened a WHERE, so the condition's leading "and" always follows one.
    sql += producerCondition(v);
    // The join gives one row per product code; grouping by type and category leaves one row per
    // type.
    sql += u" group by [TipuriProduse].[Tip Produs], "_s + caseCategorie() + u" "_s;
    sql += u" ORDER BY  [TipuriProduse].[Tip Produs] "_s;
    return sql;
}

QString selectGrupeProdus(const FilterValues &v)
{
    QString sql = u" SELECT Grupeprodus.[Grupa Produs], Grupeprodus.Descriere "_s + joinProduse();
    if (!v.grupaProdus.isEmpty())
        sql += u" WHERE GrupeProdus.[Grupa Produs] Like "_s + likeOperand(v.grupaProdus, true);
    else
        sql += u" WHERE 1=1 "_s;
    sql += typeCondition(v) + categoryCondition(v) + producerCondition(v);
    sql += u"  GROUP BY Grupeprodus.[Grupa Produs], Grupeprodus.Descriere "_s;
    sql += u" ORDER BY  GrupeProdus.[Grupa Produs] "_s;
    return sql;
}

QString selectSubgrupeProdus(const FilterValues &v)
{
    QString sql =
        u" SELECT SubGrupeprodus.[SubGrupa Produs], SubGrupeprodus.Descriere "_s + joinProduse();
    if (!v.grupaProdus.isEmpty()) {
        // A typed group is matched whole here, not by Like, and the subgroup uses the exact
        // pattern, so "Sub" finds only Sub unless the text holds a slash.
        sql += u" WHERE GrupeProdus.[Grupa Produs]="_s + db::textLiteral(v.grupaProdus);
        sql += typeCondition(v) + categoryCondition(v) + producerCondition(v);
        if (!v.subGrupaProdus.isEmpty())
            sql += u" AND (Subgrupeprodus.[Subgrupa Produs] Like "_s +
                   likeOperand(v.subGrupaProdus, false) + u")"_s;
    } else {
        sql += u" WHERE 1=1 "_s;
        sql += typeCondition(v) + categoryCondition(v) + producerCondition(v);
        if (!v.subGrupaProdus.isEmpty())
            sql += u" AND Subgrupeprodus.[Subgrupa Produs] Like "_s +
                   likeOperand(v.subGrupaProdus, false);
    }
    sql += u" GROUP BY Subgrupeprodus.[Subgrupa Produs], Subgrupeprodus.Descriere ORDER BY "
           u"Subgrupeprodus.[Subgrupa Produs] ;"_s;
    return sql;
}

QString selectCoduriProdus(const FilterValues &v)
{
    QString sql = u" SELECT CoduriProdus.[Cod Produs], CoduriProdus.[Denumire Produs] "_s +
                  joinProduse() + u" WHERE 1=1 "_s;
    // The product codes lookup uses the group and subgroup as equalities and adds no producer
    // condition.
    if (!v.grupaProdus.isEmpty())
        sql += u" AND GrupeProdus.[Grupa Produs]="_s + db::textLiteral(v.grupaProdus);
    if (!v.subGrupaProdus.isEmpty())
        sql += u" AND Subgrupeprodus.[Subgrupa Produs]="_s + db::textLiteral(v.subGrupaProdus);
    sql += typeCondition(v) + categoryCondition(v);
    // The typed code is searched against the product's name, with the exact pattern.
    if (!v.codProdus.isEmpty())
        sql += u" AND CoduriProdus.[Denumire Produs] Like "_s + likeOperand(v.codProdus, false);
    sql += u" GROUP BY CoduriProdus.[Cod Produs], CoduriProdus.[Denumire Produs] ORDER BY "
           u"CoduriProdus.[Cod Produs];"_s;
    return sql;
}

QString selectTipClient(const FilterValues &v)
{
    QString sql;
    if (!v.tipClient.isEmpty())
        sql = u"SELECT [Tip Client].[Tip Client], [Tip Client].Descriere FROM [Tip Client] WHERE "
              u"([Tip Client].[Tip Client] Like "_s +
              likeOperand(v.tipClient, true) + u")"_s;
    else
        sql = u"SELECT [Tip Client].[Tip Client], [Tip Client].Descriere FROM [Tip Client] "_s;
    sql += u" ORDER BY  [Tip Client].[Tip Client] "_s;
    return sql;
}

QString selectCategorieClient(const FilterValues &v)
{
    QString sql;
    if (!v.catClient.isEmpty())
        sql = u"SELECT [Categorie Client].[Categorie Client], [Categorie Client].Descriere FROM "
              u"[Categorie Client] WHERE ([Categorie Client].[Categorie Client] Like "_s +
              likeOperand(v.catClient, true) + u")"_s;
    else
        sql = u"SELECT [Categorie Client].[Categorie Client], [Categorie Client].Descriere FROM "
              u"[Categorie Client] "_s;
    sql += u" ORDER BY  [Categorie Client].[Categorie Client] "_s;
    return sql;
}

QString selectClienti(const FilterValues &v)
{
    // Built first so both branches share them; each piece starts with AND so it follows Inactiv =
    // 0.
    QString conditions;
    if (!v.tipClient.isEmpty())
        conditions += u" AND Magazine.[Tip Client] = "_s + db::textLiteral(v.tipClient);
    if (!v.catClient.isEmpty())
        conditions += u" AND Magazine.[Categorie Client] = "_s + db::textLiteral(v.catClient);

    QString sql;
    // Both forms list only clients with Inactiv = 0; the typed text searches the name, not the
    // code.
    if (!v.codClient.isEmpty())
        sql = u"SELECT Magazine.Magazin AS [Cod Client], Magazine.[Denumire Magazin] AS [Denumire "
              u"Client] FROM Magazine WHERE (Magazine.[Denumire Magazin] Like "_s +
              likeOperand(v.codClient, false) + u" AND Magazine.Inactiv = 0  "_s + conditions +
              u" ) "_s;
    else
        sql = u"SELECT Magazine.Magazin AS [Cod Client], Magazine.[Denumire Magazin] AS [Denumire "
              u"Client] FROM Magazine WHERE  (Magazine.Inactiv = 0 "_s +
              conditions + u")"_s;
    sql += u" ORDER BY  Magazine.[Denumire Magazin] "_s;
    return sql;
}

QString selectAgenti(const FilterValues &v)
{
    QString sql;
    // Only agents with Inactiv = 0 are listed, searched by name with the exact pattern.
    if (!v.codAgent.isEmpty())
        sql = u"SELECT Agenti.Agent, Agenti.[Denumire Agent] FROM Agenti WHERE (Agenti.[Denumire "
              u"Agent] Like "_s +
              likeOperand(v.codAgent, false) + u" AND Agenti.Inactiv = 0) "_s;
    else
        sql =
            u"SELECT Agenti.Agent, Agenti.[Denumire Agent] FROM Agenti WHERE Agenti.Inactiv = 0 "_s;
    sql += u" ORDER BY Agenti.[Denumire Agent]"_s;
    return sql;
}

QString lookupStatement(Field field, const FilterValues &values)
{
    switch (field) {
    case Field::Producator:
        return selectProducatori(values);
    case Field::TipProdus:
        return selectTipuriProduse(values);
    case Field::GrupaProdus:
        return selectGrupeProdus(values);
    case Field::SubGrupaProdus:
        return selectSubgrupeProdus(values);
    case Field::CodProdus:
        return selectCoduriProdus(values);
    case Field::TipClient:
        return selectTipClient(values);
    case Field::CatClient:
        return selectCategorieClient(values);
    case Field::CodClient:
        return selectClienti(values);
    case Field::CodAgent:
        break;
    }
    // CodAgent falls out of the switch to this return.
    return selectAgenti(values);
}

} // namespace lookup

namespace lookup {

namespace {

// The statement's top-level pieces: brackets, quotes and parentheses keep what is inside them
// whole, so a comma or a keyword there does not count.
struct Token
{
    QString text;
    bool word = false; // a name or a keyword, bracketed or not
};

// Scans left to right, gathering top-level text into tokens; selectListEnd receives the index of
// the FROM token, or the token count when no FROM followed by a blank is seen.
std::vector<Token> topLevelTokens(const QString &sql, int *selectListEnd)
{
    std::vector<Token> tokens;
    *selectListEnd = -1;
    int depth = 0;
    qsizetype i = 0;
    QString current;
    bool currentWord = false;
    auto flush = [&] {
        if (!current.isEmpty())
            tokens.push_back({current, currentWord});
        current.clear();
        currentWord = false;
    };
    while (i < sql.size()) {
        const QChar c = sql[i];
        // Bracketed names and quoted runs are taken whole, so a comma, blank or parenthesis inside
        // them never splits a token; an unterminated run takes the rest of the text.
        if (c == u'[' || c == u'\'' || c == u'"') {
            const QChar close = c == u'[' ? u']' : c;
            qsizetype end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == close) {
                    // A doubled closing mark stands for itself.
                    if (end + 1 < sql.size() && sql[end + 1] == close) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            if (depth == 0) {
                current += sql.mid(i, end + 1 - i);
                // A run makes the token a word unless it is a single-quoted string; once a word,
                // the token stays one.
                currentWord = currentWord || c != u'\'';
            }
            i = end + 1;
            continue;
        }
        // At the top level only the outermost pair of parentheses is kept and its contents are
        // dropped: "COUNT(x) AS n" gives the tokens COUNT(), AS and n.
        if (c == u'(') {
            if (depth == 0)
                current += c;
            ++depth;
        } else if (c == u')') {
            // An unmatched closing parenthesis leaves the depth at 0.
            depth = std::max(0, depth - 1);
            if (depth == 0)
                current += c;
        } else if (depth > 0) {
            // inside parentheses: kept out of the top level
        } else if (c.isSpace()) {
            flush();
        } else if (c == u',') {
            flush();
            tokens.push_back({u","_s, false});
        } else {
            // Whether a token is a word is decided by its first character only.
            if (current.isEmpty())
                currentWord = c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#';
            current += c;
        }
        ++i;
        // Checked after the blank that flushed FROM, so the scan stops there and nothing after
        // FROM is read.
        if (depth == 0 && c.isSpace() && !tokens.empty() &&
            tokens.back().text.compare(u"FROM"_s, Qt::CaseInsensitive) == 0 && *selectListEnd < 0) {
            *selectListEnd = int(tokens.size()) - 1;
            break;
        }
    }
    flush();
    if (*selectListEnd < 0)
        *selectListEnd = int(tokens.size());
    return tokens;
}

// The name a bracketed or plain identifier stands for.
QString unbracketed(const QString &part)
{
    // "[Cod Client]" gives Cod Client and "[a]]b]" gives a]b; text without brackets or double
    // quotes is returned as it is.
    if (part.size() >= 2 && part.front() == u'[' && part.back() == u']')
        return part.mid(1, part.size() - 2).replace(u"]]"_s, u"]"_s);
    if (part.size() >= 2 && part.front() == u'"' && part.back() == u'"')
        return part.mid(1, part.size() - 2).replace(u"\"\""_s, u"\""_s);
    return part;
}

// The last part of a reference such as Table.[Column Name]; empty when the text is no reference.
QString referenceName(const QString &text)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        // Parts are split at dots outside brackets; a part is a bracketed name or a run of
        // letters, digits and _@#$, and any other character makes the text no reference.
        if (text[i] == u'[') {
            end = text.indexOf(u']', i);
            // A doubled ]] inside a bracket does not close it.
            while (end >= 0 && end + 1 < text.size() && text[end + 1] == u']')
                end = text.indexOf(u']', end + 2);
            if (end < 0)
                return {};
            ++end;
        } else {
            while (end < text.size() &&
                   (text[end].isLetterOrNumber() || text[end] == u'_' || text[end] == u'@' ||
                    text[end] == u'#' || text[end] == u'$'))
                ++end;
            if (end == i)
                return {};
        }
        parts << text.mid(i, end - i);
        if (end == text.size())
            break;
        if (text[end] != u'.')
            return {};
        i = end + 1;
    }
    if (parts.isEmpty() || parts.back() == u"*"_s)
        return {};
    // "CoduriProdus.[Cod Produs]" gives Cod Produs; "COUNT()" gives empty, as the parenthesis is
    // neither a dot nor a name character.
    return unbracketed(parts.back());
}

bool isKeyword(const Token &t, const char *word)
{
    return t.text.compare(QString::fromLatin1(word), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList statementColumnNames(const QString &statement)
{
    int end = 0;
    const std::vector<Token> tokens = topLevelTokens(statement, &end);
    int start = 0;
    // Anything before SELECT is skipped; with no SELECT the list is empty.
    while (start < end && !isKeyword(tokens[std::size_t(start)], "SELECT"))
        ++start;
    if (start == end)
        return {};
    ++start;
    // DISTINCT or ALL is skipped, and TOP takes the next token with it as its count.
    if (start < end && (isKeyword(tokens[std::size_t(start)], "DISTINCT") ||
                        isKeyword(tokens[std::size_t(start)], "ALL")))
        ++start;
    if (start + 1 < end && isKeyword(tokens[std::size_t(start)], "TOP"))
        start += 2;
    QStringList names;
    std::vector<Token> item;
    auto nameOf = [](const std::vector<Token> &parts) -> QString {
        if (parts.empty())
            return {};
        const std::size_t n = parts.size();
        // "x AS [Name]" gives Name, a lone token gives its reference's last part, and two tokens
        // give the second only when it is a one-part name: "a.b c" gives c, "a.b c.d" gives empty.
        if (n >= 3 && isKeyword(parts[n - 2], "AS") && parts[n - 1].word)
            return unbracketed(parts[n - 1].text);
        if (n == 1)
            return referenceName(parts[0].text);
        // T-SQL's alias without AS follows the expression after a blank.
        if (n == 2 && parts[1].word && referenceName(parts[1].text) == unbracketed(parts[1].text))
            return unbracketed(parts[1].text);
        return {};
    };
    // Top-level commas end each item; " SELECT p as Cod, Denumire FROM" gives Cod and Denumire.
    for (int i = start; i < end; ++i) {
        if (tokens[std::size_t(i)].text == u","_s) {
            names << nameOf(item);
            item.clear();
        } else {
            item.push_back(tokens[std::size_t(i)]);
        }
    }
    // The item after the last comma is named here, so an empty select list still yields one empty
    // name.
    names << nameOf(item);
    return names;
}

} // namespace lookup
