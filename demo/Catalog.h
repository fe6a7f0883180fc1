#pragma once

// The fixed texts of the demo database: product groups, subgroups, product types, producers,
// warehouses, client types and categories, and the words client and agent names are made of.
// Texts are UTF-8 with Romanian diacritics (comma-below ș and ț).

#include <cstddef>

namespace demo::catalog {

struct ProductType
{
    const char *code; // [Tip Produs], a code without blanks
    int fel;          // TipuriProduse.Fel, 0..8
    const char *description;
};

struct Group
{
    const char *code;
    const char *description;
};

// One subgroup and the products made from it: every item combined with a pack and a producer.
struct Subgroup
{
    const char *code;  // [Subgrupa Produs], the group code, a hyphen and a suffix
    const char *group; // [Grupa Produs]
    const char *description;
    const char *items;     // base names, separated by '|'
    const char *packs;     // "label/price in lei/pieces per box|...", an empty label for services
    const char *types;     // "TYPE:weight|..."; type PF (own production) takes the own producer
    const char *producers; // producer keys, separated by '|'
    int vat;               // 0 reduced rate (food), 1 standard rate, 2 no VAT (deposits)
    double popularity;     // how often its products sell, relative
};

struct Producer
{
    const char *key;
    const char *name;  // CPP.Denumire
    const char *brand; // the brand written into product names
};

struct Warehouse
{
    int code;
    const char *name;
    const char *cities; // the towns it serves, separated by '|'
};

struct Coded
{
    const char *code;
    const char *description;
    double share; // share of clients
};

struct ForeignClient
{
    const char *name;
    const char *currency; // EUR, USD or GBP
};

extern const ProductType kProductTypes[];
extern const std::size_t kProductTypeCount;
extern const Group kGroups[];
extern const std::size_t kGroupCount;
extern const Subgroup kSubgroups[];
extern const std::size_t kSubgroupCount;
extern const Producer kProducers[];
extern const std::size_t kProducerCount;
extern const char kOwnProducer[]; // key of the company's own production
extern const Warehouse kWarehouses[];
extern const std::size_t kWarehouseCount;
extern const Coded kClientTypes[];
extern const std::size_t kClientTypeCount;
extern const Coded kClientCategories[];
extern const std::size_t kClientCategoryCount;
extern const ForeignClient kForeignClients[];
extern const std::size_t kForeignClientCount;

extern const char *const kSurnames[];
extern const std::size_t kSurnameCount;
extern const char *const kFirstNames[];
extern const std::size_t kFirstNameCount;
extern const char *const kShopWords[]; // words that stand in shop and restaurant names
extern const std::size_t kShopWordCount;
extern const char *const kChains[]; // chain-store brands
extern const std::size_t kChainCount;

} // namespace demo::catalog
