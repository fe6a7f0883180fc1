/*
 * Keeps the fixed list of export formats in a function-local static, built on first call, and
 * answers every lookup by scanning it. Each entry pairs a code with its display name, suffix,
 * availability, the description shown to users, the batch name with its place, and whether a
 * matrix layout is written as the matrix. Table order is the order in which formats are offered;
 * batch order comes from batchPlace instead. Lookups return pointers into the static vector, which
 * stays alive and unchanged for the rest of the program.
 */
#include "export/Formats.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace exports {

// The RTF entry is unavailable and has no batch name, and the compressed report file has no batch
// name either, so neither can be named in a batch.
const std::vector<ExportFormatInfo> &exportFormats()
{
    // The spreadsheet's CSV comes before the programs' one: it is what most people open.
    static const std::vector<ExportFormatInfo> formats{
        {kFormatPdf, u"PDF"_s, u"pdf"_s, true,
         u"Raportul asa cum se tipareste, de citit, trimis si arhivat."_s, u"pdf"_s, 1, true},
        {kFormatXlsx, u"Excel (XLSX)"_s, u"xlsx"_s, true,
         u"Tabelul raportului pentru Excel sau LibreOffice, cu numere si date; codurile sunt "
         u"text simplu, bune de cautat cu formule."_s,
         u"xlsx"_s, 2, true},
        // A code kept as text in both spreadsheets carries an invisible lead that a formula
        // comparing it with the bare code must drop, so the reader is told how.
        {kFormatCsvSpreadsheet, u"CSV pentru foi de calcul"_s, u"csv"_s, true,
         u"Pentru LibreOffice si Excel in romana, de deschis cu dublu clic, de citit, sortat si "
         u"filtrat: virgula zecimala, cifre ca in raport, date ca date, coduri ca text. Un cod "
         u"care ar deveni numar sau data (0046) si un nume care incepe cu =, +, - sau @ au in "
         u"fata un caracter invizibil (U+2060): o formula care cauta \"0046\" compara "
         u"SUBSTITUTE(A2;UNICHAR(8288);\"\"), nu celula. Pentru formule pe coduri alegeti "
         u"XLSX."_s,
         u"csv-excel"_s, 4, true},
        {kFormatCsv, u"CSV pentru programe"_s, u"csv"_s, true,
         u"Pentru scripturi si alte programe, nu pentru o foaie de calcul: RFC 4180, virgula "
         u"intre campuri, punct zecimal, precizie completa."_s,
         u"csv"_s, 3, true},
        {kFormatHtml, u"HTML"_s, u"html"_s, true,
         u"Raportul pentru un browser, de citit pe ecran sau de tiparit din el."_s, u"html"_s, 5,
         true},
        {kFormatText, u"Text"_s, u"txt"_s, true,
         u"Raportul ca text simplu, pentru un terminal sau o imprimanta de 132 de coloane, in "
         u"pagini A4 de 64 de randuri."_s,
         u"txt"_s, 6, true},
        {kFormatRtf, u"Word (RTF)"_s, u"rtf"_s, false, {}, {}, 0, false},
        {kFormatXml, u"XML"_s, u"xml"_s, true,
         u"Tabelul raportului pentru alte programe, dupa schema RaportTabel.xsd."_s, u"xml"_s, 7,
         true},
        {kFormatReportFile, u"Raport cu date"_s, u"rvr"_s, true,
         u"Raportul cu randurile lui, de deschis din nou fara baza de date."_s, u"raport"_s, 8,
         false},
        {kFormatReportFileCompressed,
         u"Raport cu date, comprimat"_s,
         u"rvz"_s,
         true,
         u"Acelasi raport cu date, intr-un fisier mai mic."_s,
         {},
         0,
         false},
    };
    return formats;
}

// Entries are copied by value in table order, so the caller owns its vector; of the ten shown,
// only RTF is left out.
std::vector<ExportFormatInfo> offeredExportFormats()
{
    std::vector<ExportFormatInfo> offered;
    for (const ExportFormatInfo &f : exportFormats())
        if (f.available)
            offered.push_back(f);
    return offered;
}

// Linear scan; the first entry with the code wins, and null means the code is not listed.
const ExportFormatInfo *exportFormat(int code)
{
    for (const ExportFormatInfo &f : exportFormats())
        if (f.code == code)
            return &f;
    return nullptr;
}

const ExportFormatInfo *batchExportFormat(const QString &batchName)
{
    // An entry with no batch name never matches, so an empty argument finds nothing; the
    // comparison is exact and case-sensitive.
    for (const ExportFormatInfo &f : exportFormats())
        if (!f.batchName.isEmpty() && f.batchName == batchName)
            return &f;
    return nullptr;
}

QStringList batchExportFormatNames()
{
    std::vector<const ExportFormatInfo *> batch;
    for (const ExportFormatInfo &f : exportFormats())
        if (!f.batchName.isEmpty())
            batch.push_back(&f);
    // The table puts csv-excel (place 4) before csv (place 3); sorting by place gives pdf, xlsx,
    // csv, csv-excel, html, txt, xml, raport. The places are distinct, so the unstable sort still
    // yields one order.
    std::sort(batch.begin(), batch.end(),
              [](const auto *a, const auto *b) { return a->batchPlace < b->batchPlace; });
    QStringList names;
    for (const ExportFormatInfo *f : batch)
        names << f->batchName;
    return names;
}

} // namespace exports
