#pragma once

#include <QString>
#include <QStringList>

namespace lookup {

// The nine filter text fields that open a lookup, in the order of the window's tab chain.
enum class Field {
    Producator,
    TipProdus,
    GrupaProdus,
    SubGrupaProdus,
    CodProdus,
    TipClient,
    CatClient,
    CodClient,
    CodAgent,
};

inline constexpr int kFieldCount = 9;

// The plain values a lookup statement is built from: the fields' texts, the category list and the
// company prefix written in front of some table names.
struct FilterValues
{
    QString producator;
    QString tipProdus;
    QString grupaProdus;
    QString subGrupaProdus;
    QString codProdus;
    QString tipClient;
    QString catClient;
    QString codClient;
    QString codAgent;
    int categorieIndex = 0; // ListIndex of cmbCategorie; 0 means no category
    QString categorieText;  // the entry shown by cmbCategorie
    QString codProducatorSel;
    QString soc;

    // The text of one of the nine fields.
    const QString &text(Field field) const;
    QString &text(Field field);
};

// The control name of a field (txtProducator ...).
QString fieldName(Field field);
// The lookup's title, shown as the grid's caption and kept as the grid's tag.
QString lookupTitle(Field field);
// The field that owns a grid titled so; false when the title names none.
bool fieldForTitle(const QString &title, Field *field);

// The search pattern that matches any value beginning with the text; a slash stands for any run.
QString openPattern(const QString &text);
// The search pattern that matches the text itself; a slash stands for any run.
QString exactPattern(const QString &text);
// The names the statement gives its result columns, as the server names them: an alias, else the
// last part of a column reference, brackets removed; an empty name where the statement gives none
// (an expression without an alias). Two columns of the same name keep it both.
QStringList statementColumnNames(const QString &statement);

// The escape character of a search whose text holds an underscore, a bracket or a percent sign.
inline constexpr char16_t kLikeEscape = u'\\';
// The right side of a Like for the text typed in a field: the open or exact pattern as a literal
// (N'...' when it holds a letter outside ASCII). An underscore, a bracket or a percent sign stands
// for itself, escaped, with an ESCAPE clause after the literal; the slash stays the wildcard. A
// text without them gives exactly 'pattern'.
QString likeOperand(const QString &text, bool open);

// A value made safe to stand between single quotes: every quote is doubled.
QString quoted(const QString &value);

// The join of product groups, types, subgroups and products shared by the product lookups.
const QString &joinProduse();
// The category name of a product type, computed from TipuriProduse.Fel.
const QString &caseCategorie();

QString selectProducatori(const FilterValues &values);
QString selectTipuriProduse(const FilterValues &values);
QString selectGrupeProdus(const FilterValues &values);
QString selectSubgrupeProdus(const FilterValues &values);
QString selectCoduriProdus(const FilterValues &values);
QString selectTipClient(const FilterValues &values);
QString selectCategorieClient(const FilterValues &values);
QString selectClienti(const FilterValues &values);
QString selectAgenti(const FilterValues &values);

// The statement of the lookup that the given field runs.
QString lookupStatement(Field field, const FilterValues &values);

} // namespace lookup
