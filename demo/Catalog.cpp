/*
 * Holds the fixed tables the demo generator draws its master data from: product types, groups,
 * subgroups with their items, packs and producers, producers, warehouses, client types and
 * categories, foreign partners and the word lists for names. Each table comes with a count taken
 * by std::size, which the generator loops over. Tables refer to one another by code: a subgroup
 * names its group, its product types and its producers' keys, and the generator looks those up
 * when it runs, throwing on any it cannot find. Order matters too, since positions become database
 * codes and index the generator's weight tables.
 */
#include "demo/Catalog.h"

#include <iterator>

namespace demo::catalog {

// Categories (Fel): 0 stocked with a reception note, 1 stocked without, 2 not stocked,
// 3 finished goods, 4 finished goods on consignment, 5 services, 6 other expenses,
// 7 fixed assets, 8 made for others (lohn).
const ProductType kProductTypes[] = {
    {"MARFA", 0, "Mărfuri recepționate cu NIR"},
    {"MARFA-IMP", 0, "Mărfuri din import"},
    {"MATERIAL", 1, "Materiale auxiliare și ambalaje"},
    {"NESTOCAT", 2, "Consumabile nestocate"},
    {"PF", 3, "Produse finite din producție proprie"},
    {"CONSIG", 4, "Produse primite în consignație"},
    {"SERVICIU", 5, "Servicii prestate"},
    {"GARANTIE", 6, "Garanții pentru ambalaje"},
    {"MIJFIX", 7, "Mijloace fixe"},
    {"LOHN", 8, "Produse realizate în lohn"},
};
// Type codes are what the subgroups' types entries name. fel picks the line rules: fel 5 sells 1
// to 3 at a time, fel 7 one piece and fel 6 in multiples of 24, all three without the category
// discount. PF candidates take the own producer, and MARFA-IMP list prices run 15% higher. Types
// are written to the database by code, so their order decides nothing there.
const std::size_t kProductTypeCount = std::size(kProductTypes);

// Group codes start the product codes, followed by a hyphen and a per-group counter. Every
// subgroup's group must be one of these codes, because the counter is keyed by that text.
const Group kGroups[] = {
    {"LACT", "Lactate"},  {"CARN", "Carne și mezeluri"},       {"PAN", "Panificație și patiserie"},
    {"DULC", "Dulciuri"}, {"BAUT", "Băuturi nealcoolice"},     {"ALCO", "Băuturi alcoolice"},
    {"BACAN", "Băcănie"}, {"CURAT", "Detergenți și igienă"},   {"AMBAL", "Ambalaje și materiale"},
    {"SERV", "Servicii"}, {"ECHIP", "Echipamente comerciale"}, {"LOHN", "Producție în lohn"},
};
const std::size_t kGroupCount = std::size(kGroups);

// Each subgroup yields one candidate product per item, pack and listed producer. When PF is among
// its types, it also yields one candidate per item and pack from the own producer: LACT-LAPTE
// gives 6 × 3 × 3 = 54 candidates and no own ones. The weight after each colon decides the type of
// a producer's candidate; the PF weight is not used, and at least one non-PF type must be listed.
// A pack with an empty label adds nothing to the product name. Subgroups with popularity 0.5 or
// more come back in later editions when more products are wanted.
const Subgroup kSubgroups[] = {
    {"LACT-LAPTE", "LACT", "Lapte și băuturi lactate",
     "Lapte integral|Lapte semidegresat|Lapte bătut|Chefir|Sana|Lapte fără lactoză",
     "1 L/7.20/12|0.5 L/4.10/20|2 L/13.50/6", "MARFA:1", "CARPATINA|TARNAVA|PRODLACTA", 0, 1.6},
    {"LACT-IAUR", "LACT", "Iaurturi și deserturi lactate",
     "Iaurt natural|Iaurt grecesc|Iaurt cu fructe de pădure|Iaurt cu piersici|Desert cu vanilie|"
     "Budincă de ciocolată",
     "140 g/2.40/24|400 g/5.90/12|900 g/11.50/6", "MARFA:1", "CARPATINA|TARNAVA|PRODLACTA", 0, 1.4},
    {"LACT-BRZ", "LACT", "Brânzeturi",
     "Telemea de vacă|Telemea de oaie|Cașcaval|Brânză de burduf|Brânză proaspătă de vaci|"
     "Mozzarella|Cașcaval afumat",
     "200 g/9.50/10|400 g/17.90/8|1 kg/39.00/4", "MARFA:1", "FAGARAS|CARPATINA|TARNAVA", 0, 1.3},
    {"LACT-UNT", "LACT", "Unt și smântână",
     "Unt extra|Unt de masă|Smântână grasă|Smântână light|Frișcă pentru gătit",
     "200 g/9.90/20|400 g/17.50/12", "MARFA:1", "CARPATINA|PRODLACTA", 0, 1.0},
    {"CARN-MEZ", "CARN", "Mezeluri",
     "Salam de Sibiu|Salam de vară|Parizer|Crenvurști de porc|Pastramă de porc|"
     "Cârnați de Pleșcoi|Șuncă presată|Kaizer afumat",
     "300 g/12.90/10|500 g/19.50/8|1 kg/36.00/5", "MARFA:6|PF:4", "SIBIANA|BUCOVINA", 0, 1.4},
    {"CARN-PROASP", "CARN", "Carne proaspătă",
     "Piept de pui|Pulpe de pui|Ceafă de porc|Cotlet de porc|Carne tocată mixtă|Mușchi de vită",
     "500 g/14.50/10|1 kg/27.00/6", "MARFA:1", "AVICOLA|BUCOVINA", 0, 1.1},
    {"CARN-CONS", "CARN", "Conserve de carne",
     "Pateu de ficat|Pateu de pasăre|Carne de porc în suc propriu|Fasole cu cârnați|Tocană de vită",
     "100 g/3.20/24|300 g/8.90/12", "MARFA:1", "SIBIANA|SANMARTIN", 0, 0.7},
    {"PAN-PAINE", "PAN", "Pâine",
     "Pâine albă feliată|Pâine integrală|Pâine cu secară|Franzelă|Chifle|Baghete|Pâine de casă",
     "300 g/3.10/15|500 g/4.60/12|800 g/6.90/8", "PF:7|MARFA:3", "DAMBOVITA|MURESANA", 0, 1.5},
    {"PAN-PATIS", "PAN", "Patiserie",
     "Cornulețe cu vanilie|Covrigi|Plăcintă cu brânză|Croissant cu ciocolată|Ștrudel cu mere|"
     "Cozonac cu nucă",
     "200 g/5.50/12|450 g/11.90/8", "PF:6|MARFA:4", "DAMBOVITA|DUNAREA", 0, 1.0},
    {"PAN-BISC", "PAN", "Biscuiți și napolitane",
     "Biscuiți cu unt|Biscuiți cu cacao|Napolitane cu alune|Napolitane cu lămâie|"
     "Biscuiți digestivi|Biscuiți cu cremă de vanilie",
     "150 g/3.80/24|300 g/6.90/18", "MARFA:1", "DUNAREA|MURESANA", 0, 1.0},
    {"DULC-CIOC", "DULC", "Ciocolată",
     "Ciocolată cu lapte|Ciocolată amăruie|Ciocolată cu alune|Ciocolată cu rom și stafide|"
     "Baton de ciocolată",
     "100 g/6.20/20|250 g/13.90/12|40 g/2.90/36", "MARFA:5|MARFA-IMP:5", "POIENITA|ALPINA", 0, 0.9},
    {"DULC-BOMB", "DULC", "Bomboane și jeleuri",
     "Bomboane fondante|Jeleuri de fructe|Acadele|Drajeuri|Rahat cu nucă",
     "150 g/5.10/20|1 kg/28.00/5", "MARFA:7|MARFA-IMP:3", "POIENITA|ALPINA", 0, 0.6},
    {"BAUT-APA", "BAUT", "Apă minerală",
     "Apă minerală carbogazoasă|Apă plată|Apă minerală ușor carbogazoasă",
     "0.5 L/2.10/12|1.5 L/3.20/6|2 L/3.90/6", "MARFA:1", "BUCEGI|CALIMANI", 0, 1.7},
    {"BAUT-SUC", "BAUT", "Sucuri și răcoritoare",
     "Suc de portocale|Suc de mere|Nectar de piersici|Limonadă|Băutură răcoritoare cu cola|"
     "Ceai rece cu lămâie|Socată",
     "0.33 L/3.40/24|1 L/6.90/12|2 L/8.50/6", "MARFA:1", "LIVADA|BUCEGI", 1, 1.3},
    {"BAUT-CAFEA", "BAUT", "Cafea și ceai",
     "Cafea măcinată|Cafea boabe|Cafea instant|Ceai de mentă|Ceai de tei|"
     "Ceai de fructe de pădure",
     "100 g/9.90/24|250 g/21.50/12|1 kg/79.00/6", "MARFA-IMP:6|MARFA:4", "BRASOVEANA|AURORA", 0,
     0.9},
    {"ALCO-BERE", "ALCO", "Bere",
     "Bere blondă|Bere brună|Bere nefiltrată|Bere fără alcool|Radler cu lămâie",
     "0.5 L doză/4.30/24|0.5 L sticlă/4.60/20|2.5 L PET/14.90/6", "MARFA:1", "ARDELEANA", 1, 1.5},
    {"ALCO-VIN", "ALCO", "Vinuri",
     "Fetească Neagră|Fetească Albă|Tămâioasă Românească|Grasă de Cotnari|Cabernet Sauvignon|"
     "Merlot|Busuioacă de Bohotin",
     "0.75 L/32.00/6|1.5 L/49.00/6|3 L bag-in-box/69.00/4", "MARFA:6|CONSIG:4",
     "DEALULVIILOR|COTNAREANA", 1, 0.8},
    {"ALCO-SPIRT", "ALCO", "Spirtoase",
     "Țuică de prune|Pălincă de pere|Vodcă|Coniac|Lichior de vișine",
     "0.5 L/38.00/12|0.7 L/59.00/6|1 L/79.00/6", "MARFA:5|CONSIG:3|MARFA-IMP:2", "VALAHIA", 1, 0.5},
    {"BACAN-ULEI", "BACAN", "Ulei și oțet",
     "Ulei de floarea-soarelui|Ulei de măsline|Oțet de vin|Oțet de mere",
     "1 L/9.80/12|2 L/18.90/6|5 L/44.00/4", "MARFA:8|MARFA-IMP:2", "BARAGAN", 0, 1.0},
    {"BACAN-FAINA", "BACAN", "Făină și mălai",
     "Făină albă tip 000|Făină integrală|Mălai extra|Griș", "1 kg/4.20/10|5 kg/19.50/4", "MARFA:1",
     "MURESANA", 0, 0.8},
    {"BACAN-ZAHAR", "BACAN", "Zahăr și sare", "Zahăr tos|Zahăr pudră|Sare gemă|Sare iodată",
     "500 g/2.90/20|1 kg/5.10/10", "MARFA:1", "ZAHAR", 0, 0.8},
    {"BACAN-PASTE", "BACAN", "Paste și orez",
     "Spaghete|Penne|Tăiței de casă|Orez cu bob lung|Orez cu bob rotund",
     "500 g/5.40/20|1 kg/9.90/10", "MARFA:7|PF:3", "DOBROGEA", 0, 0.8},
    {"BACAN-CONSL", "BACAN", "Conserve de legume",
     "Zacuscă|Mazăre verde|Fasole albă|Castraveți murați|Gogoșari în oțet|Pastă de tomate|Ghiveci",
     "314 ml/7.50/12|720 ml/11.90/8", "MARFA:7|PF:3", "SANMARTIN", 0, 0.8},
    {"CURAT-DET", "CURAT", "Detergenți",
     "Detergent de rufe|Balsam de rufe|Detergent de vase|Soluție pentru geamuri|Înălbitor",
     "1 L/12.90/12|2.5 kg/39.00/4|4 L/45.00/4", "MARFA:1", "CHIMICA", 1, 0.7},
    {"CURAT-IGIENA", "CURAT", "Igienă personală",
     "Săpun lichid|Gel de duș|Șampon|Pastă de dinți|Deodorant", "250 ml/8.90/12|500 ml/14.50/12",
     "MARFA:1", "CIBIN", 1, 0.6},
    {"CURAT-HARTIE", "CURAT", "Hârtie și șervețele",
     "Hârtie igienică|Prosoape de hârtie|Șervețele de masă|Batiste de hârtie",
     "4 role/9.90/10|10 role/21.90/6|100 buc/4.50/24", "MARFA:1", "PRAHOVA", 1, 0.6},
    {"AMBAL-LADA", "AMBAL", "Lăzi, navete și paleți",
     "Ladă de plastic|Navetă pentru sticle|Palet EUR|Palet de lemn", "/35.00/1", "MATERIAL:1",
     "TIMISPACK", 1, 0.15},
    {"AMBAL-CONS", "AMBAL", "Materiale consumabile",
     "Folie stretch|Bandă adezivă|Pungi de hârtie|Etichete autocolante",
     "500 m/25.00/6|100 buc/12.00/10", "MATERIAL:6|NESTOCAT:4", "TIMISPACK", 1, 0.1},
    {"AMBAL-SGR", "AMBAL", "Garanții pentru ambalaje SGR",
     "Garanție SGR sticlă|Garanție SGR PET|Garanție SGR doză", "/0.50/1", "GARANTIE:1", "SGR", 2,
     0.4},
    {"SERV-TRANSP", "SERV", "Transport și logistică",
     "Transport marfă|Manipulare marfă|Livrare expres", "/150.00/1", "SERVICIU:1", "LOGEX", 1,
     0.25},
    {"SERV-MKT", "SERV", "Servicii de marketing",
     "Amplasare la raft|Materiale promoționale|Degustare în magazin", "/500.00/1", "SERVICIU:1",
     "TMPLUS", 1, 0.1},
    {"ECHIP-FRIG", "ECHIP", "Echipamente frigorifice",
     "Vitrină frigorifică|Ladă frigorifică|Frigider pentru băuturi", "/4500.00/1", "MIJFIX:1",
     "FRIGOTEHNICA", 1, 0.03},
    {"ECHIP-RAFT", "ECHIP", "Mobilier comercial", "Raft metalic|Stand de prezentare|Casă de marcat",
     "/1200.00/1", "MIJFIX:1", "FRIGOTEHNICA|TIMISPACK", 1, 0.03},
    {"LOHN-AMB", "LOHN", "Ambalare în lohn",
     "Cafea ambalată în lohn|Biscuiți ambalați în lohn|Ceai ambalat în lohn",
     "100 g/5.50/24|250 g/11.00/12", "LOHN:1", "BRASOVEANA|DUNAREA", 0, 0.3},
};
// popularity also scales the sales weight of every product of the subgroup. vat picks no VAT, or
// the reduced or standard rate of the document day.
const std::size_t kSubgroupCount = std::size(kSubgroups);

// Must equal a key in kProducers; the generator looks it up and throws std::logic_error if it is
// absent.
const char kOwnProducer[] = "PROPRIE";

// Producers get their database codes from their position, P001 for the first, so inserting a row
// shifts every later code. name is stored in CPP and brand goes into each product's name.
const Producer kProducers[] = {
    {"PROPRIE", "Producție proprie", "Gustul Casei"},
    {"CARPATINA", "Lactate Carpatina SA", "Carpatina"},
    {"TARNAVA", "Fabrica de Lapte Târnava SRL", "Târnava"},
    {"PRODLACTA", "Prodlacta Bărăgan SA", "Prodlacta"},
    {"FAGARAS", "Brânzeturi Făgărășene SRL", "Făgărășeana"},
    {"SIBIANA", "Mezeluri Sibiana SA", "Sibiana"},
    {"BUCOVINA", "Carmangeria Bucovina SRL", "Bucovina"},
    {"AVICOLA", "Avicola Moldova SA", "Avicola"},
    {"DAMBOVITA", "Panifcom Dâmbovița SA", "Dâmbovița"},
    {"MURESANA", "Moara Mureșului SRL", "Mureșana"},
    {"DUNAREA", "Biscuiți Dunărea SA", "Dunărea"},
    {"POIENITA", "Ciocolata Poienița SRL", "Poienița"},
    {"ALPINA", "Alpina Süßwaren GmbH", "Alpina"},
    {"BUCEGI", "Izvorul Bucegi SA", "Izvorul Bucegi"},
    {"CALIMANI", "Ape Minerale Călimani SRL", "Călimani"},
    {"LIVADA", "Sucuri Livada Românească SRL", "Livada"},
    {"BRASOVEANA", "Cafea Brașoveană SRL", "Brașoveana"},
    {"AURORA", "Caffè Aurora S.p.A.", "Aurora"},
    {"ARDELEANA", "Berăria Ardeleană SA", "Ardeleana"},
    {"DEALULVIILOR", "Crama Dealul Viilor SRL", "Dealul Viilor"},
    {"COTNAREANA", "Podgoria Cotnăreană SA", "Cotnăreana"},
    {"VALAHIA", "Distileria Valahia SRL", "Valahia"},
    {"BARAGAN", "Uleiuri Bărăgan SA", "Bărăgan"},
    {"ZAHAR", "Fabrica de Zahăr Roman SA", "Romanița"},
    {"DOBROGEA", "Paste Dobrogea SRL", "Dobrogea"},
    {"SANMARTIN", "Conserve Sânmartin SRL", "Sânmartin"},
    {"CHIMICA", "Chimica Ploiești SA", "Chimica"},
    {"CIBIN", "Cosmetice Cibin SRL", "Cibin"},
    {"PRAHOVA", "Hârtia Prahova SA", "Prahova"},
    {"TIMISPACK", "Ambalaje Timiș SRL", "Timiș Pack"},
    {"SGR", "Sistemul Garanție-Returnare SA", "SGR"},
    {"LOGEX", "Logistic Expres SRL", "LogEx"},
    {"TMPLUS", "Trade Marketing Plus SRL", "TM Plus"},
    {"FRIGOTEHNICA", "Frigotehnica Arad SA", "Frigotehnica"},
};
const std::size_t kProducerCount = std::size(kProducers);

// code is what documents write as Depozit; everywhere else the generator uses the position. The
// first row is the central warehouse: it takes 32% of clients, many of the extra agents, 5% of all
// documents and most foreign partners. The generator's share table has one entry per row, six in
// all, so a row cannot be added on its own. Cities are picked uniformly for client names.
const Warehouse kWarehouses[] = {
    {1, "Depozit Central București", "București|Voluntari|Otopeni|Buftea|Giurgiu|Popești-Leordeni"},
    {2, "Depozit Ploiești", "Ploiești|Câmpina|Târgoviște|Buzău|Pitești"},
    {3, "Depozit Cluj-Napoca", "Cluj-Napoca|Turda|Bistrița|Zalău|Oradea|Sibiu|Brașov"},
    {5, "Depozit Iași", "Iași|Pașcani|Suceava|Botoșani|Vaslui|Bacău"},
    {8, "Depozit Timișoara", "Timișoara|Lugoj|Arad|Reșița|Deva"},
    {12, "Depozit Constanța", "Constanța|Mangalia|Medgidia|Tulcea|Călărași"},
};
const std::size_t kWarehouseCount = std::size(kWarehouses);

// pickShare walks these shares, which sum to 1. The last entry must stay EXPORT: foreign partners
// take the last position, and its share of 0 keeps domestic clients out of it. Positions index the
// generator's weight, lines-per-document and price-level tables, and positions 2 and 3 buy boxes
// in bulk. The codes RETAIL, HORECA, ENGROS and LANT choose name patterns; the rest get
// institutional names.
const Coded kClientTypes[] = {
    {"RETAIL", "Comerț cu amănuntul", 0.50}, {"HORECA", "Hoteluri, restaurante și cafenele", 0.26},
    {"ENGROS", "Comerț cu ridicata", 0.07},  {"LANT", "Lanțuri de magazine", 0.09},
    {"INSTIT", "Instituții publice", 0.08},  {"EXPORT", "Parteneri externi", 0.0},
};
const std::size_t kClientTypeCount = std::size(kClientTypes);

// Positions index the discount table: 7, 4, 0, 2 and 0 percent in this order. Foreign partners
// take the first or the second category.
const Coded kClientCategories[] = {
    {"CAT-A", "Clienți strategici", 0.08},         {"CAT-B", "Clienți importanți", 0.20},
    {"CAT-C", "Clienți obișnuiți", 0.55},          {"CAT-N", "Clienți noi", 0.10},
    {"RISC", "Clienți cu risc la încasare", 0.07},
};
const std::size_t kClientCategoryCount = std::size(kClientCategories);

// The first four come in every database, so every currency has a partner.
const ForeignClient kForeignClients[] = {
    {"Alpen Handel GmbH - Wien", "EUR"},
    {"Atlantic Traders LLC - New Jersey", "USD"},
    {"Britannia Imports Ltd - London", "GBP"},
    {"Danube Foods Kft - Szeged", "EUR"},
    {"Balkan Trade EOOD - Ruse", "EUR"},
    {"Romanian Deli Inc. - Chicago", "USD"},
    {"Carpathian Foods UK Ltd - Manchester", "GBP"},
    {"Moldova Distrib SRL - Chișinău", "EUR"},
    {"Hellenic Market AE - Thessaloniki", "EUR"},
    {"Polska Żywność Sp. z o.o. - Kraków", "EUR"},
    {"Adriatic Commerce d.o.o. - Zagreb", "EUR"},
    {"Bayern Feinkost GmbH - München", "EUR"},
};
// The generator takes one partner per 50 domestic clients, at least four and at most this count. A
// currency other than EUR, USD or GBP is not matched and leaves the partner in lei.
const std::size_t kForeignClientCount = std::size(kForeignClients);

// Surnames and first names make up agent names, which are redrawn until unique, so their
// combinations must exceed the 60 agents the generator allows. Surnames also head some retail and
// wholesale client names.
const char *const kSurnames[] = {
    "Popescu",   "Ionescu",  "Popa",    "Dumitrescu", "Stan",       "Stoica",     "Gheorghe",
    "Matei",     "Ciobanu",  "Rusu",    "Munteanu",   "Mihăilescu", "Ștefănescu", "Constantinescu",
    "Marinescu", "Dinu",     "Tudor",   "Lazăr",      "Bălan",      "Moldovan",   "Șerban",
    "Țăranu",    "Neagu",    "Florea",  "Mocanu",     "Oprea",      "Dobre",      "Niculescu",
    "Ene",       "Bucur",    "Vlad",    "Ardeleanu",  "Pătrașcu",   "Crăciun",    "Roman",
    "Sârbu",     "Nistor",   "Toma",    "Barbu",      "Anghel",     "Cristea",    "Nedelcu",
    "Husar",     "Iordache", "Mureșan", "Cozma",      "Preda",      "Voicu",      "Căpraru",
    "Brânzei",   "Sălăjan",  "Țurcanu",
};
const std::size_t kSurnameCount = std::size(kSurnames);

const char *const kFirstNames[] = {
    "Andrei", "Mihai",    "Ion",      "Alexandru", "Radu",     "Ștefan", "Cătălin", "Bogdan",
    "Florin", "Gheorghe", "Costel",   "Vlad",      "Tudor",    "Dănuț",  "Ionuț",   "Marius",
    "Maria",  "Elena",    "Ioana",    "Andreea",   "Mădălina", "Raluca", "Ana",     "Cristina",
    "Alina",  "Roxana",   "Ștefania", "Irina",     "Gabriela", "Larisa", "Oana",    "Bianca",
};
const std::size_t kFirstNameCount = std::size(kFirstNames);

// Shop words name retail shops, restaurants and wholesalers. A name drawn a second time gets a
// branch suffix, so repeats do no harm.
const char *const kShopWords[] = {
    "La Doi Pași", "Unirea",       "Bucuria",     "Trandafirul", "Pădurea Verde", "Fântâna",
    "Crinul",      "Zorile",       "Dacia",       "Primăverii",  "Bradul",        "Cireșica",
    "Ghiocelul",   "Viorica",      "Luceafărul",  "Mărțișor",    "Izvorul",       "Select",
    "Central",     "Carpați",      "Dunărea",     "Stejarul",    "Liliacul",      "Cocorul",
    "Tineretului", "Miorița",      "Hanul Vechi", "Podgoria",    "Casa Bunicii",  "Sânziana",
    "Ciocârlia",   "Trei Stejari", "Livada",      "Piața Mare",  "Colțul Verde",  "Arcul de Triumf",
};
const std::size_t kShopWordCount = std::size(kShopWords);

// Each chain numbers its stores in the order they are drawn.
const char *const kChains[] = {
    "Magazinele Unirea", "Alimentara Națională", "Market Plus", "Coșul Verde", "Mega Gust",
};
const std::size_t kChainCount = std::size(kChains);

} // namespace demo::catalog
