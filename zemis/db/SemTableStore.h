#pragma once
// The physical tables of a database as the host's table descriptions (IZemisSemDbTable) read and
// write them: the table per semantic table or reference book, its field and index descriptions
// and its rows. The SQL is the engine's (through its dialect); callers check names and values.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/ZemisDatabase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zemis {

// A physical table's description as it is edited: its fields and indexes, with what is stored.
struct TSemFieldState {
    TFieldDef Def;
    bool Stored = false;
};

struct TSemIndexState {
    std::string Name, Fields;
    int Flags = 0;
};

struct TSemDbTableState {
    std::string Name;
    // The name the table is stored under ("" for a table not stored yet).
    std::string StoredName;
    std::vector<std::shared_ptr<TSemFieldState>> Fields;
    // Stored fields deleted since.
    std::vector<std::string> DroppedFields;
    std::vector<std::shared_ptr<TSemIndexState>> Indexes;
    bool IndexesChanged = false;

    // The position of the field in Fields; -1 when it is not there.
    int PositionOf(const TSemFieldState* aField) const;
};

class TSemTableStore {
public:
    explicit TSemTableStore(TZemisDatabase& aDb) : FDb(aDb) {}

    // The stored description of the table aName (names compare as table names do; a table not
    // stored keeps aName and gets no fields).
    TSemDbTableState Read(const std::string& aName);
    // Stores the description: makes, renames or alters the physical table, drops the fields
    // dropped, makes its indexes again and writes its field and index descriptions. Runs in the
    // transaction open on the database; aTable is left as it was.
    void Write(const TSemDbTableState& aTable);

    // Rows of the stored table aName.
    int64_t RecordCount(const std::string& aName);
    // Deletes the rows meeting aCondition (see SqlFragment.h; empty: every row), its "?" taking
    // aParams.
    void DeleteRows(const std::string& aName, const std::string& aCondition, const std::vector<Plankat::TZemisVariant>& aParams);
    // Inserts a row with aValues in aFields (converted to each field's type).
    void InsertRow(const std::string& aName, const std::vector<const TFieldDef*>& aFields,
                   const std::vector<Plankat::TZemisVariant>& aValues);

    // The stored tables, ordered by name.
    int Count();
    // The name of the table at anIndex; false when there is none.
    bool NameAt(int anIndex, std::string& aName);
    // Whether a semantic table or reference book names the table aName.
    bool Referenced(const std::string& aName);

private:
    TZemisDatabase& FDb;
};

} // namespace Zemis
