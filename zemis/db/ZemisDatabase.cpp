/*
 * Owns one database file through a dialect-chosen connection and keeps the state layered on it.
 * That state covers the id spaces that turn (space, number) pairs into twelve-character local ids,
 * blocks of reserved object numbers, cached layer schemas and known rows, and the transaction
 * nesting that decides when layer views are rebuilt. Create and Open each build the connection,
 * stamp or check the schema, load identity and only then add the object store. Deletion methods
 * remove child rows explicitly, drop backing tables that are no longer referenced, and then call
 * SchemaChanged. TNestedTransaction shares depth and view flags with the database, so only the
 * outermost instance begins or commits.
 */
#include "zemis/db/ZemisDatabase.h"

#include "plankat/support/Guid.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "zemis/db/LayerViews.h"
#include "zemis/db/MapObjectStore.h"
#include "zemis/db/MetadataStore.h"
#include "zemis/db/SemTableStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace Zemis {

using Plankat::EZemisHostError;

namespace {

constexpr int64_t cApplicationId = 0x5A454D53; // "ZEMS"
// How many numbers one reservation hands out; see NewNumber.
constexpr int64_t cNumberBlock = 1024;
// The largest object number. ParseLocalId reads exactly eight hex digits, so a local id cannot
// carry more.
constexpr int64_t cMaxNumber = 0xFFFFFFFFLL;

// The tables common to the engines, written for SQLite (each dialect adds its own).
const char* cSchema = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE id_spaces(prefix TEXT PRIMARY KEY, space TEXT NOT NULL UNIQUE, next_number INTEGER NOT NULL DEFAULT 1);
CREATE TABLE properties(name TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE users(name TEXT PRIMARY KEY, is_admin INTEGER NOT NULL DEFAULT 0);
CREATE TABLE areas(id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', ord INTEGER NOT NULL DEFAULT 0);
CREATE TABLE maps(id TEXT PRIMARY KEY, area_id TEXT NOT NULL REFERENCES areas(id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '', kind INTEGER NOT NULL DEFAULT 1, ord INTEGER NOT NULL);
CREATE INDEX maps_area ON maps(area_id, ord);
CREATE TABLE layers(id TEXT PRIMARY KEY, map_id TEXT NOT NULL REFERENCES maps(id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '', ord INTEGER NOT NULL);
CREATE INDEX layers_map ON layers(map_id, ord);
CREATE TABLE styles(id TEXT PRIMARY KEY, layer_id TEXT NOT NULL REFERENCES layers(id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '', ord INTEGER NOT NULL, min_points INTEGER NOT NULL DEFAULT 1,
  max_points INTEGER NOT NULL DEFAULT 0, creation_start INTEGER NOT NULL DEFAULT 0,
  creation_closing INTEGER NOT NULL DEFAULT 0, painters BLOB NOT NULL DEFAULT x'');
CREATE INDEX styles_layer ON styles(layer_id, ord);
CREATE TABLE sem_tables(id TEXT PRIMARY KEY, layer_id TEXT NOT NULL REFERENCES layers(id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '', ord INTEGER NOT NULL, link_type INTEGER NOT NULL DEFAULT 0,
  db_table TEXT NOT NULL DEFAULT '');
CREATE INDEX sem_tables_layer ON sem_tables(layer_id, ord);
CREATE TABLE sem_field_infos(table_id TEXT NOT NULL REFERENCES sem_tables(id) ON DELETE CASCADE,
  ord INTEGER NOT NULL, field_name TEXT NOT NULL, caption TEXT NOT NULL DEFAULT '',
  refbook_id TEXT NOT NULL DEFAULT '', refbook_key_field TEXT NOT NULL DEFAULT '',
  refbook_display_fields TEXT NOT NULL DEFAULT '', PRIMARY KEY(table_id, ord));
CREATE TABLE refbooks(id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', db_table TEXT NOT NULL DEFAULT '',
  ord INTEGER NOT NULL);
CREATE TABLE db_tables(name TEXT PRIMARY KEY COLLATE NOCASE);
CREATE TABLE db_fields(table_name TEXT NOT NULL COLLATE NOCASE REFERENCES db_tables(name) ON DELETE CASCADE ON UPDATE CASCADE,
  ord INTEGER NOT NULL, name TEXT NOT NULL, data_type INTEGER NOT NULL, data_size INTEGER NOT NULL,
  flags INTEGER NOT NULL, precision INTEGER NOT NULL, PRIMARY KEY(table_name, ord));
CREATE TABLE db_indexes(table_name TEXT NOT NULL COLLATE NOCASE REFERENCES db_tables(name) ON DELETE CASCADE ON UPDATE CASCADE,
  ord INTEGER NOT NULL, name TEXT NOT NULL, fields TEXT NOT NULL, flags INTEGER NOT NULL, PRIMARY KEY(table_name, ord));
CREATE TABLE projects(id TEXT PRIMARY KEY, area_id TEXT REFERENCES areas(id) ON DELETE SET NULL,
  name TEXT NOT NULL DEFAULT '', ord INTEGER NOT NULL DEFAULT 0);
CREATE TABLE project_contents(project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  map_id TEXT NOT NULL REFERENCES maps(id) ON DELETE CASCADE, ord INTEGER NOT NULL, PRIMARY KEY(project_id, map_id));
CREATE TABLE view_states(project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  object_id TEXT NOT NULL, visible INTEGER NOT NULL, PRIMARY KEY(project_id, object_id));
CREATE TABLE profile(scope INTEGER NOT NULL, user_name TEXT NOT NULL, project_id TEXT NOT NULL,
  object_id TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(scope, user_name, project_id, object_id, key));
CREATE TABLE objects(num INTEGER PRIMARY KEY, layer_id TEXT NOT NULL REFERENCES layers(id) ON DELETE CASCADE,
  x1 REAL, y1 REAL, x2 REAL, y2 REAL, geometry BLOB NOT NULL);
CREATE INDEX objects_layer ON objects(layer_id, num);
CREATE TABLE object_styles(style_id TEXT NOT NULL, num INTEGER NOT NULL, PRIMARY KEY(style_id, num)) WITHOUT ROWID;
CREATE INDEX object_styles_num ON object_styles(num);
)SQL";


} // namespace

// A non-empty ZEMIS_USER wins, then the passwd entry of the real user id, then USER, with "user"
// as the last resort. The result becomes FUser, which is used for the administrator row and for
// IsAdministrator.
std::string CurrentUserName()
{
    if (const char* u = std::getenv("ZEMIS_USER"); u && *u) return u;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "user";
}

// Accepts 1 to 128 bytes of ASCII letters, underscores, digits (not in first place) and any byte
// from 0x80 up; the whole must form valid UTF-8. Example: "_x1" passes, while "1x" and "a-b" fail.
bool IsIdentifier(const std::string& aName)
{
    if (aName.empty() || aName.size() > 128) return false;
    for (size_t i = 0; i < aName.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(aName[i]);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        bool digit = c >= '0' && c <= '9';
        if (!(letter || (digit && i > 0))) return false;
    }
    return Plankat::IsValidUtf8(aName);
}

namespace {

// Byte equality; most names that differ do so in length or in the first byte.
bool SameBytes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

// SameTextLatin with a quick answer for the usual exact spelling.
bool SameName(const std::string& a, const std::string& b) { return SameBytes(a, b) || Plankat::SameTextLatin(a, b); }

} // namespace

// Puts the low byte of the length into the top byte and the first seven bytes below it, first byte
// lowest. Example: "ab" gives 2 << 56 | 'b' << 8 | 'a'. Equal keys mean equal length modulo 256
// and equal first seven bytes.
uint64_t TSemTableSchema::NameKey(const std::string& aName)
{
    uint64_t k = uint64_t(aName.size()) << 56;
    for (size_t i = 0; i < aName.size() && i < 7; ++i) k |= uint64_t(static_cast<unsigned char>(aName[i])) << (8 * i);
    return k;
}

// Returns the field index, or -1 if there is none. When keys exist for every field, the key
// compare rejects most fields at once; otherwise bytes are compared. The Latin case-insensitive
// pass runs only when no exact spelling matches, so "Name" finds a field "NAME".
int TSemTableSchema::FindField(const std::string& aName) const
{
    // Column names are unique regardless of Latin case, so the exact spelling, looked for first,
    // finds the same field.
    if (FieldKeys.size() == Fields.size()) {
        // The key holds the whole of a name of up to seven bytes.
        uint64_t key = NameKey(aName);
        bool whole = aName.size() <= 7;
        for (size_t i = 0; i < Fields.size(); ++i)
            if (FieldKeys[i] == key && (whole || Fields[i].Name == aName)) return int(i);
    } else
        for (size_t i = 0; i < Fields.size(); ++i)
            if (SameBytes(Fields[i].Name, aName)) return int(i);
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Plankat::SameTextLatin(Fields[i].Name, aName)) return int(i);
    return -1;
}

// Returns the first table whose name matches exactly or regardless of Latin case, or nullptr when
// none does.
const TSemTableSchema* TLayerSchema::FindTable(const std::string& aName) const
{
    for (auto& t : SemTables)
        if (SameName(t.Name, aName)) return &t;
    return nullptr;
}

// The connection is opened first because both stores take *this. The object store is added later
// by Create and Open, after the schema has been created or checked.
TZemisDatabase::TZemisDatabase(const std::string& aPath, TOpenMode aMode) : FPath(aPath), FUser(CurrentUserName())
{
    FConn = OpenConnection(aPath, aMode);
    FMetadata = std::make_unique<TMetadataStore>(*this);
    FSemTables = std::make_unique<TSemTableStore>(*this);
}

// The object store is released before the connection's cached statements are dropped.
TZemisDatabase::~TZemisDatabase()
{
    FObjects.reset();
    if (FConn) FConn->ClearCache();
}

// The dialect is chosen from the name alone. If schema creation throws, the only reference is
// dropped first, so the database is destroyed before its files are removed and the exception is
// rethrown.
std::shared_ptr<TZemisDatabase> TZemisDatabase::Create(const std::string& aPath)
{
    const TSqlDialect& dialect = DialectOfName(aPath);
    dialect.CheckNewName(aPath);
    std::shared_ptr<TZemisDatabase> db(new TZemisDatabase(aPath, TOpenMode::Create));
    try {
        db->CreateSchema();
    } catch (...) {
        db.reset();
        dialect.RemoveFailed(aPath);
        throw;
    }
    db->LoadIdentity();
    db->FObjects = std::make_unique<TMapObjectStore>(*db);
    return db;
}

// Any mode other than ReadOnly opens read-write. The stamps are checked before PrepareWritable, so
// a foreign file or one with another version is never switched to WAL.
std::shared_ptr<TZemisDatabase> TZemisDatabase::Open(const std::string& aPath, TOpenMode aMode)
{
    DialectOfName(aPath).CheckExistingName(aPath);
    std::shared_ptr<TZemisDatabase> db(new TZemisDatabase(aPath, aMode == TOpenMode::ReadOnly ? TOpenMode::ReadOnly : TOpenMode::ReadWrite));
    db->CheckSchema();
    db->LoadIdentity();
    if (!db->ReadOnly()) db->Dialect().PrepareWritable(*db->FConn);
    db->FObjects = std::make_unique<TMapObjectStore>(*db);
    return db;
}

// Uses two transactions. The first writes the id space, the own prefix and the creating user as
// administrator. LoadIdentity then reads them back, so NewLocalId can number the default area and
// project written in the second.
void TZemisDatabase::CreateSchema()
{
    auto& c = *FConn;
    Dialect().PrepareNew(c);
    TDbTransaction tx(c);
    Dialect().CreateSchema(c, cSchema, cApplicationId, SchemaVersion);
    std::string space = Plankat::NewGUIDString();
    // The own prefix is the four characters after the first one of the new GUID string, the same
    // rule GlobalIDToLocalID applies to new spaces.
    std::string prefix = space.substr(1, 4);
    c.Cached("INSERT INTO id_spaces(prefix, space, next_number) VALUES(?, ?, 1)").Bind(1, prefix).Bind(2, space).Exec();
    c.Cached("INSERT INTO meta(key, value) VALUES('own_prefix', ?)").Bind(1, prefix).Exec();
    c.Cached("INSERT INTO users(name, is_admin) VALUES(?, 1)").Bind(1, FUser).Exec();
    tx.Commit();
    // Identity is needed to number the first objects.
    LoadIdentity();
    std::string area = NewLocalId();
    std::string project = NewLocalId();
    TDbTransaction tx2(c);
    c.Cached("INSERT INTO areas(id, name, ord) VALUES(?, 'Территория', 1)").Bind(1, area).Exec();
    c.Cached("INSERT INTO projects(id, area_id, name, ord) VALUES(?, ?, 'Проект', 1)").Bind(1, project).Bind(2, area).Exec();
    tx2.Commit();
}

// A wrong application id gives the not-Zemis message and a wrong version gives the version
// message. Only a stamped file of this version reaches PrepareOpened and its integrity check.
void TZemisDatabase::CheckSchema()
{
    auto& c = *FConn;
    int64_t appId = 0, version = 0;
    Dialect().ReadStamps(c, appId, version);
    if (appId != cApplicationId) throw EZemisHostError(Dialect().NotZemisMessage(c.Path()));
    if (version != SchemaVersion) throw EZemisHostError(Dialect().VersionMessage(version, c.Path(), SchemaVersion));
    Dialect().PrepareOpened(c, FPath);
}

// Rebuilds both prefix maps from id_spaces and reads the own prefix from meta; a missing own
// prefix means a damaged file. Zeroing the counters makes the next NewNumber reserve a fresh
// block.
void TZemisDatabase::LoadIdentity()
{
    auto& c = *FConn;
    FPrefixBySpace.clear();
    FSpaceByPrefix.clear();
    auto& s = c.Cached("SELECT prefix, space FROM id_spaces");
    while (s.Step()) {
        FPrefixBySpace[s.Text(1)] = s.Text(0);
        FSpaceByPrefix[s.Text(0)] = s.Text(1);
    }
    auto& m = c.Cached("SELECT value FROM meta WHERE key = 'own_prefix'");
    if (!m.Step()) throw EZemisHostError(Dialect().DamagedMessage(c.Path()));
    FOwnPrefix = m.Text(0);
    m.Reset();
    FOwnSpace = FSpaceByPrefix[FOwnPrefix];
    FNextNumber = FReservedUpTo = 0;
}

bool TZemisDatabase::IsAdministrator()
{
    auto& s = FConn->Cached("SELECT is_admin FROM users WHERE name = ?");
    s.Bind(1, FUser);
    bool r = s.Step() && s.Int(0) != 0;
    s.Reset();
    return r;
}

// Both counters start at zero, so the first call reserves. Example: a block reserved at 1 sets
// FReservedUpTo to 1025, and numbers 1 to 1024 follow. A block reserved at 0xFFFFFF00 is cut off
// at 0x100000000, so 0xFFFFFFFF is the last number given.
int64_t TZemisDatabase::NewNumber()
{
    if (FNextNumber >= FReservedUpTo) {
        // Numbers are reserved in blocks so that other connections never get the same ones.
        int64_t next = Dialect().ReserveNumbers(*this, cNumberBlock, cMaxNumber);
        FNextNumber = next;
        FReservedUpTo = std::min(next + cNumberBlock, cMaxNumber + 1);
    }
    return FNextNumber++;
}

// Example: prefix "AB12" and 255 produce the digits FF000000, least significant first, which are
// written reversed as "AB12000000FF". Larger numbers take more digits, up to sixteen.
std::string TZemisDatabase::MakeLocalId(const std::string& aPrefix, int64_t aNumber)
{
    // At least eight upper-case hex digits (this runs for every object read, so no printf).
    auto n = static_cast<unsigned long long>(aNumber);
    char digits[16];
    size_t len = 0;
    for (; n || len < 8; n >>= 4) digits[len++] = "0123456789ABCDEF"[n & 15];
    // Built in place: a usual id fits the string's own buffer, so this allocates nothing.
    std::string r(aPrefix.size() + len, '\0');
    std::memcpy(r.data(), aPrefix.data(), aPrefix.size());
    for (size_t i = 0; i < len; ++i) r[aPrefix.size() + i] = digits[len - 1 - i];
    return r;
}

// Accepts exactly twelve characters: four printable non-space ASCII characters for the prefix,
// then eight hex digits in either case. Example: "ab12000000ff" gives prefix "AB12" and number
// 255. On failure the outputs are left unchanged.
bool TZemisDatabase::ParseLocalId(const std::string& anId, std::string& aPrefix, int64_t& aNumber)
{
    if (anId.size() != 12) return false;
    for (size_t i = 0; i < 4; ++i)
        if (static_cast<unsigned char>(anId[i]) <= ' ' || static_cast<unsigned char>(anId[i]) >= 0x7F) return false;
    int64_t n = 0;
    for (size_t i = 4; i < 12; ++i) {
        char c = anId[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        n = n * 16 + d;
    }
    aPrefix = Plankat::UpperCaseLatin(anId.substr(0, 4));
    aNumber = n;
    return true;
}

// Only lower-case Latin letters are folded before the compare with the own prefix; the full parse
// then checks the rest of the id.
bool TZemisDatabase::OwnNumber(const std::string& anId, int64_t& aNumber) const
{
    // Asked for every object fetched by id: the prefix is compared in place.
    if (anId.size() != 12 || FOwnPrefix.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = anId[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != FOwnPrefix[i]) return false;
    }
    std::string prefix;
    return ParseLocalId(anId, prefix, aNumber);
}

// The space is parsed and formatted again, so different spellings of one GUID find the same
// prefix. Numbers outside 0 to cMaxNumber are refused because eight hex digits cannot hold them.
std::string TZemisDatabase::GlobalIDToLocalID(const std::string& aSpace, int64_t aNumber)
{
    Plankat::TGUID guid;
    if (!Plankat::TryStringToGUID(aSpace, guid))
        throw EZemisHostError("Ошибочное пространство идентификаторов \"" + aSpace + "\"");
    if (aNumber < 0 || aNumber > cMaxNumber)
        throw EZemisHostError("Номер объекта " + std::to_string(aNumber) + " вне допустимого диапазона");
    std::string space = Plankat::GUIDToString(guid);
    auto it = FPrefixBySpace.find(space);
    if (it != FPrefixBySpace.end()) return MakeLocalId(it->second, aNumber);
    // A space seen for the first time gets a prefix of its own: the first four digits of its GUID
    // when free, otherwise the next free "Z" + three base-36 digits. Only a lookup asks for it, so it
    // is kept in memory: a lookup changes nothing stored.
    std::string prefix = space.substr(1, 4);
    // Fallback prefixes count n up from 0; for example, n = 37 gives the digits 0, 1, 1 and so
    // "Z011". All 46656 candidates are tried before giving up.
    static const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int n = 0; FSpaceByPrefix.count(prefix); ++n) {
        if (n >= 36 * 36 * 36) throw EZemisHostError("Исчерпаны префиксы идентификаторов");
        prefix = std::string("Z") + digits[n / 1296] + digits[n / 36 % 36] + digits[n % 36];
    }
    FPrefixBySpace[space] = prefix;
    FSpaceByPrefix[prefix] = space;
    return MakeLocalId(prefix, aNumber);
}

// The inverse of GlobalIDToLocalID. The prefix must be known in memory, which includes prefixes
// made by earlier lookups on this object. aNumber is already set when an unknown prefix throws.
void TZemisDatabase::LocalIDToGlobalID(const std::string& aLocalId, std::string& aSpace, int64_t& aNumber)
{
    std::string prefix;
    if (!ParseLocalId(aLocalId, prefix, aNumber))
        throw EZemisHostError("Ошибочный локальный идентификатор \"" + aLocalId + "\"");
    auto it = FSpaceByPrefix.find(prefix);
    if (it == FSpaceByPrefix.end())
        throw EZemisHostError("Неизвестный префикс идентификатора \"" + aLocalId + "\"");
    aSpace = it->second;
}

// Returns false and leaves aBytes as it was when the property is absent.
bool TZemisDatabase::GetProperty(const std::string& aName, std::string& aBytes)
{
    auto& s = FConn->Cached("SELECT value FROM properties WHERE name = ?");
    s.Bind(1, aName);
    bool found = s.Step();
    if (found) aBytes = s.Blob(0);
    s.Reset();
    return found;
}

// A new name inserts a row; an existing name has only its value replaced.
void TZemisDatabase::SetProperty(const std::string& aName, const std::string& aBytes)
{
    FConn->Cached("INSERT INTO properties(name, value) VALUES(?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value")
        .Bind(1, aName).BindBlob(2, aBytes).Exec();
}

// The id is compared upper-cased. aTable is pasted into the SQL text, so it must be a table name
// with an id column.
bool TZemisDatabase::RowExists(const char* aTable, const std::string& anId)
{
    auto& s = FConn->Cached(std::string("SELECT 1 FROM ") + aTable + " WHERE id = ?");
    s.Bind(1, Plankat::UpperCaseLatin(anId));
    bool r = s.Step();
    s.Reset();
    return r;
}

// Only found rows are remembered, keyed by table and the id as given. A differently cased id is
// queried again, and a missing row is queried on every call.
bool TZemisDatabase::RowExistsCached(const char* aTable, const std::string& anId)
{
    std::string key = std::string(aTable) + ":" + anId;
    if (FKnownRows.count(key)) return true;
    if (!RowExists(aTable, anId)) return false;
    FKnownRows.insert(key);
    return true;
}

void TZemisDatabase::NotFound(const char* aKind, const std::string& anId)
{
    throw EZemisHostError(std::string(aKind) + " с идентификатором \"" + anId + "\" не найден(а) в базе данных");
}

// Returns one past the largest ord, or 1 when there are no rows; with aParentColumn null the whole
// table counts. Example: siblings with ord 1 and 3 give 4.
int64_t TZemisDatabase::NextOrder(const char* aTable, const char* aParentColumn, const std::string& aParentId)
{
    std::string sql = std::string("SELECT COALESCE(MAX(ord), 0) + 1 FROM ") + aTable;
    if (aParentColumn) sql += std::string(" WHERE ") + aParentColumn + " = ?";
    auto& s = FConn->Cached(sql);
    if (aParentColumn) s.Bind(1, aParentId);
    s.Step();
    int64_t r = s.Int(0);
    s.Reset();
    return r;
}

// Returns rows in ord order, matching the table name case-insensitively through the dialect.
std::vector<TFieldDef> TZemisDatabase::LoadFields(const std::string& aDbTable)
{
    std::vector<TFieldDef> r;
    auto& s = FConn->Cached("SELECT name, data_type, data_size, flags, precision FROM db_fields WHERE " + Dialect().SameNameSql("table_name") +
                            " ORDER BY ord");
    s.Bind(1, aDbTable);
    while (s.Step())
        r.push_back({s.Text(0), int(s.Int(1)), int(s.Int(2)), int(s.Int(3)), int(s.Int(4))});
    s.Reset();
    return r;
}

// Pointers into FLayerSchemas stay valid as other layers are added, so FLastSchema can point at a
// map element. On a miss, the layer's semantic tables are read in ord order, then each table's
// field infos, fields, keys, registry presence and a shared copy of its fields as Layout.
const TLayerSchema& TZemisDatabase::LayerSchema(const std::string& aLayerId)
{
    // Objects are mostly read layer by layer: the last structure asked for answers most calls.
    if (FLastSchema && FLastSchema->LayerId == aLayerId) return *FLastSchema;
    auto it = FLayerSchemas.find(aLayerId);
    if (it != FLayerSchemas.end()) return *(FLastSchema = &it->second);
    TLayerSchema schema;
    schema.LayerId = aLayerId;
    {
        auto& s = FConn->Cached("SELECT id, name, link_type, db_table FROM sem_tables WHERE layer_id = ? ORDER BY ord");
        s.Bind(1, aLayerId);
        while (s.Step()) {
            TSemTableSchema t;
            t.Id = s.Text(0);
            t.Name = s.Text(1);
            t.LinkType = int(s.Int(2));
            t.DbTable = s.Text(3);
            schema.SemTables.push_back(std::move(t));
        }
        s.Reset();
    }
    for (auto& t : schema.SemTables) {
        t.Infos = FMetadata->FieldInfos(t.Id);
        t.Fields = LoadFields(t.DbTable);
        // A key is built for every field, which is the condition FindField checks before using
        // keys.
        for (auto& f : t.Fields) t.FieldKeys.push_back(TSemTableSchema::NameKey(f.Name));
        t.DbTableExists = DbTableExists(t.DbTable);
        t.Layout = std::make_shared<const std::vector<TFieldDef>>(t.Fields);
    }
    return *(FLastSchema = &FLayerSchemas.emplace(aLayerId, std::move(schema)).first->second);
}

// Example: "roads" becomes sem$ROADS before the dialect's engine naming and quoting.
std::string TZemisDatabase::SqlTableName(const std::string& aTableName) const
{
    return QuoteIdent(Dialect().EngineName("sem$" + Plankat::UpperCaseLatin(aTableName)));
}

bool TZemisDatabase::DbTableExists(const std::string& aTableName)
{
    auto& s = FConn->Cached("SELECT 1 FROM db_tables WHERE " + Dialect().SameNameSql("name"));
    s.Bind(1, aTableName);
    bool r = s.Step();
    s.Reset();
    return r;
}

void TZemisDatabase::DropDbTableIfUnused(const std::string& aTableName)
{
    if (aTableName.empty() || !DbTableExists(aTableName)) return;
    // Both subqueries use ?1, so one binding serves them; the name matches regardless of case, as
    // in db_tables.
    auto& s = FConn->Cached("SELECT (SELECT COUNT(*) FROM sem_tables WHERE " + Dialect().SameNameSql("db_table", "?1") + ") + "
                            "(SELECT COUNT(*) FROM refbooks WHERE " + Dialect().SameNameSql("db_table", "?1") + ")");
    s.Bind(1, aTableName);
    s.Step();
    int64_t users = s.Int(0);
    s.Reset();
    if (users > 0) return;
    // Views built on the table are dropped before the table itself, and the registry row goes
    // last.
    DropLayerViewsOn(*FConn, SqlTableName(aTableName));
    FConn->Exec("DROP TABLE IF EXISTS " + SqlTableName(aTableName));
    FConn->Cached("DELETE FROM db_tables WHERE " + Dialect().SameNameSql("name")).Bind(1, aTableName).Exec();
}

// The row is deleted before DropDbTableIfUnused counts users, so it no longer counts as one. An
// unknown id yields an empty name, which DropDbTableIfUnused ignores.
void TZemisDatabase::DeleteSemTableRows(const std::string& anId)
{
    auto& s = FConn->Cached("SELECT db_table FROM sem_tables WHERE id = ?");
    s.Bind(1, anId);
    std::string table = s.Step() ? s.Text(0) : "";
    s.Reset();
    FConn->Cached("DELETE FROM sem_tables WHERE id = ?").Bind(1, anId).Exec();
    DropDbTableIfUnused(table);
}

// Ids are gathered and the statement reset before the loop, because DeleteSemTableRows runs cached
// queries of its own. Semantic tables go one by one through DeleteSemTableRows so that unused
// backing tables are dropped, which the foreign-key cascade alone would not do.
void TZemisDatabase::DeleteLayerRows(const std::string& anId)
{
    FObjects->ForgetLayer(anId);
    std::vector<std::string> tables;
    auto& s = FConn->Cached("SELECT id FROM sem_tables WHERE layer_id = ?");
    s.Bind(1, anId);
    while (s.Step()) tables.push_back(s.Text(0));
    s.Reset();
    for (auto& t : tables) DeleteSemTableRows(t);
    FConn->Cached("DELETE FROM objects WHERE layer_id = ?").Bind(1, anId).Exec();
    FConn->Cached("DELETE FROM styles WHERE layer_id = ?").Bind(1, anId).Exec();
    FConn->Cached("DELETE FROM layers WHERE id = ?").Bind(1, anId).Exec();
}

// All layers of the map and their rows are removed in one transaction, nested into any transaction
// already open; SchemaChanged runs after the commit.
void TZemisDatabase::DeleteMap(const std::string& anId)
{
    TNestedTransaction tx(*this);
    std::vector<std::string> layers;
    auto& s = FConn->Cached("SELECT id FROM layers WHERE map_id = ?");
    s.Bind(1, anId);
    while (s.Step()) layers.push_back(s.Text(0));
    s.Reset();
    for (auto& l : layers) DeleteLayerRows(l);
    FConn->Cached("DELETE FROM maps WHERE id = ?").Bind(1, anId).Exec();
    tx.Commit();
    SchemaChanged();
}

void TZemisDatabase::DeleteLayer(const std::string& anId)
{
    TNestedTransaction tx(*this);
    DeleteLayerRows(anId);
    tx.Commit();
    SchemaChanged();
}

void TZemisDatabase::DeleteStyle(const std::string& anId)
{
    // A style that stored objects are drawn with stays; their shapes would lose their style.
    auto& s = FConn->Cached("SELECT COUNT(*) FROM object_styles WHERE style_id = ?");
    s.Bind(1, anId);
    s.Step();
    int64_t used = s.Int(0);
    s.Reset();
    if (used > 0)
        throw EZemisHostError("Стиль \"" + anId + "\" используется объектами (" + std::to_string(used) + "), удаление невозможно");
    FConn->Cached("DELETE FROM styles WHERE id = ?").Bind(1, anId).Exec();
    SchemaChanged();
}

void TZemisDatabase::DeleteSemTable(const std::string& anId)
{
    TNestedTransaction tx(*this);
    DeleteSemTableRows(anId);
    tx.Commit();
    SchemaChanged();
}

// Follows the same pattern as DeleteSemTableRows: the refbook row goes first, so it no longer
// counts as a user of its backing table.
void TZemisDatabase::DeleteRefBook(const std::string& anId)
{
    TNestedTransaction tx(*this);
    auto& s = FConn->Cached("SELECT db_table FROM refbooks WHERE id = ?");
    s.Bind(1, anId);
    std::string table = s.Step() ? s.Text(0) : "";
    s.Reset();
    FConn->Cached("DELETE FROM refbooks WHERE id = ?").Bind(1, anId).Exec();
    DropDbTableIfUnused(table);
    tx.Commit();
    SchemaChanged();
}

// Does nothing without a connection, for dialects without layer views, or on read-only
// connections. Inside an uncommitted transaction, the views are only marked stale and are rebuilt
// by the outermost Commit. Between that commit and the end of the transaction object, a rebuild
// made at commit covers later notices. Otherwise the views are rebuilt at once, and only once per
// such window.
void TZemisDatabase::LayerViewsChanged()
{
    if (!FConn || !FConn->Dialect().HasLayerViews() || FConn->ReadOnly()) return;
    if (FTransactionDepth > 0 && !FOuterCommitted) {
        FViewsStale = true;
        return;
    }
    // Changes told of right after a commit that already brought the views up to date need nothing.
    if (FOuterCommitted && FViewsMadeAtCommit) return;
    RefreshLayerViews();
    if (FOuterCommitted) FViewsMadeAtCommit = true;
}

// Only the outermost instance opens a connection transaction and clears the view flags. Inner
// instances only raise the depth, so their Commit does nothing and the outermost one decides.
TNestedTransaction::TNestedTransaction(TZemisDatabase& aDb) : FDb(aDb)
{
    if (FDb.FTransactionDepth == 0) {
        FTx = std::make_unique<TDbTransaction>(FDb.Conn());
        FDb.FOuterCommitted = FDb.FViewsStale = FDb.FViewsMadeAtCommit = false;
    }
    ++FDb.FTransactionDepth;
}

// Clearing the flags when the outermost instance ends also closes the after-commit window that
// LayerViewsChanged looks at.
TNestedTransaction::~TNestedTransaction()
{
    --FDb.FTransactionDepth;
    // Rolled back, the structure is as the views show it.
    if (FTx) FDb.FOuterCommitted = FDb.FViewsStale = FDb.FViewsMadeAtCommit = false;
}

// Stale views are rebuilt before the connection commits, so the rebuild is part of the same
// transaction. FViewsMadeAtCommit then tells LayerViewsChanged that later notices before the
// transaction object ends need nothing.
void TNestedTransaction::Commit()
{
    if (!FTx) return;
    bool views = FDb.FViewsStale;
    if (views) FDb.RefreshLayerViews();
    FTx->Commit();
    FDb.FOuterCommitted = true;
    FDb.FViewsStale = false;
    FDb.FViewsMadeAtCommit = views;
}

} // namespace Zemis
