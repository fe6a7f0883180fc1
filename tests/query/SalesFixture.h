#pragma once

// A small sales database whose sums are worked out by hand in the tests that use it.
//
// Rates: 2003-05-01 EUR 4, USD 3; 2003-05-02 EUR 5, USD 2; 2003-05-03 has no rate row.
// Products: P1 two pieces a box, P2 five pieces a box. One client C1, agent 7, warehouse 3.
//
// Outgoing documents (one line each):       code  date   product qty price disc
//   1 delivery note                           5   05-01  P1      10   8     25
//   2 returned delivery note                  6   05-02  P1       4  10      0
//   3 invoice left out of "Avize si Facturi" 11   05-01  P1       2  10      0
//   4 invoice left out of "Avize si Facturi" 12   05-01  P1       6  10      0
//   5 invoice on a day without rate           9   05-03  P1       4   5      0
//   6 storno invoice                         10   05-02  P2       5   2      0
// Internal documents (one line each):  code  date   currency rate  product qty price
//   101                                  13   05-01  EUR      4.4   P1       4   11
//   102                                  78   05-02  USD      2.5   P1       2   10
//   103 temporary export                 79   05-01  RON      1     P1       2    3
//   104 currency in no list item         77   05-02  GBP      6     P2      10    1
//   105 on a day without rate            13   05-03  EUR      4     P1       2    1
inline const char *const kSalesFixture = R"sql(
INSERT INTO TipuriProduse VALUES ('Marfa', 3), ('Serviciu', 5);
INSERT INTO Agenti VALUES (7, 'Ion');
INSERT INTO GrupeProdus VALUES ('G1');
INSERT INTO Subgrupeprodus VALUES ('S1', 'G1');
INSERT INTO [Curs Valutar] VALUES ('2003-05-01', 1, 4, 3), ('2003-05-02', 1, 5, 2);
INSERT INTO Depozite VALUES (3, 'Central'), (12, 'Nord');
INSERT INTO Magazine VALUES ('C1', 'Client Unu', 'TC1', 'K1');
INSERT INTO CoduriProdus VALUES ('P1', 'Produs Unu', 2, 'S1', 'Marfa', 'PR1'),
                                ('P2', 'Produs Doi', 5, 'S1', 'Marfa', 'PR1');
INSERT INTO Cap_Iesiri VALUES
  (1, '2003-05-01', '2003-05-11', 5, 'C1', 7, 3),
  (2, '2003-05-02', '2003-05-12', 6, 'C1', 7, 3),
  (3, '2003-05-01', '2003-05-11', 11, 'C1', 7, 3),
  (4, '2003-05-01', '2003-05-11', 12, 'C1', 7, 3),
  (5, '2003-05-03', '2003-05-13', 9, 'C1', 7, 3),
  (6, '2003-05-02', '2003-05-12', 10, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES
  (1, 'P1', 10, 8, 25, 19), (2, 'P1', 4, 10, 0, 19), (3, 'P1', 2, 10, 0, 19),
  (4, 'P1', 6, 10, 0, 19), (5, 'P1', 4, 5, 0, 19), (6, 'P2', 5, 2, 0, 9);
INSERT INTO CapDocIntE VALUES
  (101, '2003-05-01', '2003-05-21', 13, 'C1', 7, 3, 'EUR', 4.4),
  (102, '2003-05-02', '2003-05-22', 78, 'C1', 7, 3, 'USD', 2.5),
  (103, '2003-05-01', '2003-05-21', 79, 'C1', 7, 3, 'RON', 1),
  (104, '2003-05-02', '2003-05-22', 77, 'C1', 7, 3, 'GBP', 6),
  (105, '2003-05-03', '2003-05-23', 13, 'C1', 7, 3, 'EUR', 4);
INSERT INTO [Linii DocIntE] VALUES
  (101, 'P1', 4, 11, 0, 19), (102, 'P1', 2, 10, 0, 19), (103, 'P1', 2, 3, 0, 19),
  (104, 'P2', 10, 1, 0, 19), (105, 'P1', 2, 1, 0, 19);
)sql";
