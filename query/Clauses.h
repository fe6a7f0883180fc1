#pragma once

#include "query/Request.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

namespace query {

// The ten grouping criteria in their fixed index order, with the result-column alias of each.
inline constexpr int kLevelCount = 10;
inline constexpr std::uint8_t kNotChosen = 99;
extern const std::array<const char16_t *, kLevelCount> kLevelTexts;
extern const std::array<const char16_t *, kLevelCount> kLevelAliases;

// Index of each criterion in NiveleGrupare.
enum Level : int {
    kDocumentClient = 0,
    kDataDocumentului,
    kCodAgent,
    kCodClient,
    kDepozit,
    kTipClient,
    kCategorieClient,
    kCodProdus,
    kSubgrupaProdus,
    kGrupaProdus,
};

struct NivelGrupare
{
    bool Ales = false;
    std::uint8_t Pozitie = kNotChosen;
    QString Alias;

    bool operator==(const NivelGrupare &) const = default;
};

using NiveleGrupare = std::array<NivelGrupare, kLevelCount>;

// Called once per lstSel position of a detailed report, so the report layer can take and name the
// level subreport of that position.
using LevelSubreportHook = std::function<void(int position)>;

// Which criteria the user moved into lstSel, and where.
NiveleGrupare buildNiveleGrupare(const Request &request, const LevelSubreportHook &onLevel = {});

// " (3, 12)" from the ticked warehouse items; empty when none is ticked. Throws db::Error when an
// item carries no " - " between its code and its name.
QString buildListaDepozite(const QStringList &tickedWarehouses);

// The CASE expression that picks the rate of an internal document's own currency.
QString buildCaseValuta(const QStringList &currencies);

// The four FROM texts shared by both report statements.
QString joinIesiri();
QString joinIesiriCurs();
QString joinDocIntE();
QString joinDocIntECurs();

// Everything both report statements are assembled from, built once per request.
struct Clauses
{
    NiveleGrupare niveleGrupare;
    QString listaDepozite;
    QString whereFiltre;
    QString whereIesiri;
    QString caseValuta;
};

// Throws db::Error when the chosen agent code is not a number (it stands unquoted in the SQL) or
// a ticked warehouse has no code.
Clauses buildClauses(const Request &request, const LevelSubreportHook &onLevel = {});

// Text placed between single quotes in SQL: its quotes doubled.
QString quoted(const QString &value);
// Name placed between brackets in SQL: its closing brackets doubled.
QString bracketed(const QString &name);
// A date as the database compares it: "yyyy-mm-dd".
QString sqlDate(const QDate &date);

} // namespace query
