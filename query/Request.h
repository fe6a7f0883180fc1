#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace query {

// What the report statements read from the window, captured once per request so the builders
// are plain functions of it; the window fills it from its controls and tests build it directly.
// A request is turned into SQL by buildClauses (Clauses.h), then SelectSumar or SelectDetaliat
// (Statements.h). The window empties the chosen product, client and agent codes whose text box
// is empty before it fills this value, since those codes are its own state.
struct Request
{
    QString reportKind;            // cmbTipRaport's text: "Detaliat" or "Sumar"
    QDate fromDate;                // Deladata
    QDate toDate;                  // Ladata
    QString currency;              // CmbValuta's text: "Lei" or a rate column of [Curs Valutar]
    QStringList currencies;        // CmbValuta's items in list order, item 0 ("Lei") included
    QString documentSelection;     // cmbSelectie's text: "Avize si Facturi", "Avize" or "Facturi"
    bool temporaryExports = false; // chkLohn ticked
    QStringList levels;            // lstSel's item texts, in list order
    QString productType;           // txtTipProdus
    QString producerText;          // txtProducator (only tested for emptiness)
    QString productGroup;          // txtGrupaProdus
    QString productSubgroup;       // txtSubGrupaProdus
    QString clientType;            // txtTipClient
    QString clientCategory;        // txtCatClient
    int categoryIndex = 0;         // cmbCategorie's ListIndex: -1 none, 0 the blank item
    QStringList warehouses;   // texts of the ticked cmbDepozit items ("code - name"), in list order
    QString codProducatorSel; // chosen producer code
    QString codProdusSel;     // chosen product code
    QString codClientSel;     // chosen client code
    QString codAgentSel;      // chosen agent code
    // Names shown beside the chosen product, client and agent codes, for the report's parameters.
    QString productText; // txtCodProdus
    QString clientText;  // txtCodClient
    QString agentText;   // txtCodAgent
    // cmbComparatie's text ("fara", "aceeasi perioada, anul precedent", "perioada precedenta");
    // empty is "fara".
    QString comparison;
    // chkMatrice ticked: the summary laid out with its periods (or its last level) across; the
    // cells show cmbCifraMatrice's figure ("Valoare", "Cantitate" or "Ambele"; empty is "Valoare").
    bool matrix = false;
    QString matrixFigure;
};

} // namespace query
