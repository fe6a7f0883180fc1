#pragma once

// A small company database for whole requests through the window, with figures worked out by
// hand in the tests.
//
// Year 2026. Rates: 2026-05-04 EUR 5; 2026-05-05 EUR 4; 2026-06-01 EUR 0.
// Products: P1 "Lapte 1L" (group LACT, subgroup LAPTE) 2 pieces a box; P2 "Apa 2L" (BAUT, APA)
// 5 a box; P3 "Cutie goala" (LACT, LAPTE) with 0 pieces a box.
// Clients C1 "Client Unu" (type TC1), C2 "Client Doi" (type TC2); agent 7 "Ion Pop".
//
// Outgoing documents, one line each:   code date   client wh  product qty price disc
//   1 delivery note                       5   05-04  C1   3   P1      10   10    0
//   2 invoice                             9   05-05  C2  12   P2      20    4   50
//   3 returned delivery note              6   05-05  C1   3   P1       2   10    0
//   4 invoice in June (EUR rate 0)        9   06-01  C1   3   P1       4   10    0
//   5 invoice in July, empty box         10   07-06  C1   3   P3       1    1    0
// Internal documents, one line each:   code date   currency rate product qty price
//   101                                  13   05-05  LEI     1    P1       6    5
inline const char *const kFlowFixture = R"sql(
CREATE TABLE An (An INTEGER); INSERT INTO An VALUES (2026);
CREATE TABLE [Curs Valutar] (ID INTEGER, Data TEXT, EUR REAL, USD REAL, Validat INTEGER);
INSERT INTO [Curs Valutar] VALUES (1, '2026-05-04', 5, 4, 1), (2, '2026-05-05', 4, 3, 1),
  (3, '2026-06-01', 0, 4, 1), (4, '2026-07-06', 5, 4, 1);
CREATE TABLE Depozite (Depozit INTEGER, [Denumire Depozit] TEXT);
INSERT INTO Depozite VALUES (3, 'Central'), (12, 'Nord');
CREATE TABLE TipuriProduse ([Tip Produs] TEXT, Fel INTEGER);
INSERT INTO TipuriProduse VALUES ('MARFA', 3);
CREATE TABLE GrupeProdus ([Grupa Produs] TEXT, Descriere TEXT);
INSERT INTO GrupeProdus VALUES ('LACT', 'Lactate'), ('BAUT', 'Bauturi');
CREATE TABLE Subgrupeprodus ([Subgrupa Produs] TEXT, [Grupa Produs] TEXT, Descriere TEXT);
INSERT INTO Subgrupeprodus VALUES ('LAPTE', 'LACT', 'Lapte'), ('APA', 'BAUT', 'Apa');
CREATE TABLE CoduriProdus ([Cod Produs] TEXT, [Denumire Produs] TEXT, [Subgrupa Produs] TEXT,
  [Tip Produs] TEXT, p TEXT, [Bucati La Bax] REAL);
INSERT INTO CoduriProdus VALUES ('P1', 'Lapte 1L', 'LAPTE', 'MARFA', 'PR1', 2),
  ('P2', 'Apa 2L', 'APA', 'MARFA', 'PR1', 5), ('P3', 'Cutie goala', 'LAPTE', 'MARFA', 'PR1', 0);
CREATE TABLE CPP (p TEXT, Denumire TEXT); INSERT INTO CPP VALUES ('PR1', 'Producator Unu');
CREATE TABLE [Tip Client] ([Tip Client] TEXT, Descriere TEXT);
INSERT INTO [Tip Client] VALUES ('TC1', 'Magazin'), ('TC2', 'Horeca');
CREATE TABLE [Categorie Client] ([Categorie Client] TEXT, Descriere TEXT);
INSERT INTO [Categorie Client] VALUES ('K1', 'Mic');
CREATE TABLE Magazine (Magazin TEXT, [Denumire Magazin] TEXT, [Tip Client] TEXT,
  [Categorie Client] TEXT, Inactiv INTEGER);
INSERT INTO Magazine VALUES ('C1', 'Client Unu', 'TC1', 'K1', 0), ('C2', 'Client Doi', 'TC2', 'K1', 0);
CREATE TABLE Agenti (Agent INTEGER, [Denumire Agent] TEXT, Inactiv INTEGER);
INSERT INTO Agenti VALUES (7, 'Ion Pop', 0);
CREATE TABLE Cap_Iesiri (Document INTEGER, EC INTEGER, [Data Documentului] TEXT,
  [Data Platii] TEXT, Client TEXT, Agent INTEGER, Depozit INTEGER);
INSERT INTO Cap_Iesiri VALUES (1, 5, '2026-05-04', '2026-05-14', 'C1', 7, 3),
  (2, 9, '2026-05-05', '2026-05-15', 'C2', 7, 12), (3, 6, '2026-05-05', '2026-05-15', 'C1', 7, 3),
  (4, 9, '2026-06-01', '2026-06-11', 'C1', 7, 3), (5, 10, '2026-07-06', '2026-07-16', 'C1', 7, 3);
CREATE TABLE Linii_IESIRI (Document INTEGER, [Cod Produs] TEXT, Cantitatea REAL, Pret REAL,
  Discount REAL, TVA REAL);
INSERT INTO Linii_IESIRI VALUES (1, 'P1', 10, 10, 0, 11), (2, 'P2', 20, 4, 50, 21),
  (3, 'P1', 2, 10, 0, 11), (4, 'P1', 4, 10, 0, 11), (5, 'P3', 1, 1, 0, 21);
CREATE TABLE CapDocIntE (Document INTEGER, EC INTEGER, [Data Documentului] TEXT,
  [Data Platii] TEXT, Furnizor TEXT, Agent INTEGER, Depozit INTEGER, [Tip Valuta] TEXT,
  [Curs Valutar] REAL);
INSERT INTO CapDocIntE VALUES (101, 13, '2026-05-05', '2026-05-15', 'C1', 7, 3, 'LEI', 1);
CREATE TABLE [Linii DocIntE] (Document INTEGER, [Cod Produs] TEXT, Cantitatea REAL, Pret REAL,
  Discount REAL, TVA REAL);
INSERT INTO [Linii DocIntE] VALUES (101, 'P1', 6, 5, 0, 11);
)sql";
