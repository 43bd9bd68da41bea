#pragma once
// The rows of the metadata tables (areas, maps, layers, styles, semantic tables, reference books,
// projects) as the host's metadata objects read and write them: a row's columns, ordered child
// lists, the field descriptions of semantic tables and the maps of projects. Ids are upper case.
// The SQL is the engine's (through its dialect); callers check values.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/ZemisDatabase.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zemis {

class TMetadataStore {
public:
    using TFieldInfo = TSemTableSchema::TFieldInfo;

    explicit TMetadataStore(TZemisDatabase& aDb) : FDb(aDb) {}

    // The values of aColumns of the row anId of aTable; false when there is none.
    bool ReadRow(const char* aTable, const std::vector<const char*>& aColumns, const std::string& anId,
                 std::vector<Plankat::TZemisVariant>& aValues);
    // Writes aValues into aColumns of the row anId (the painters of a style as bytes); false when
    // there is no such row.
    bool WriteRow(const char* aTable, const std::vector<const char*>& aColumns, const std::vector<Plankat::TZemisVariant>& aValues,
                  const std::string& anId);

    // Child lists: the rows of aTable whose aParentColumn is aParentId (every row for a null
    // column), ordered by position and then as they were made.
    int ChildCount(const char* aTable, const char* aParentColumn, const std::string& aParentId);
    // The id of the child at anIndex; false when there is none.
    bool ChildAt(const char* aTable, const char* aParentColumn, const std::string& aParentId, int anIndex, std::string& anId);
    // Adds a row with a new id at the end of the list, with the values anExtra; returns its id.
    std::string AddChild(const char* aTable, const char* aParentColumn, const std::string& aParentId,
                         const std::vector<std::pair<const char*, Plankat::TZemisVariant>>& anExtra);

    // The field descriptions of a semantic table, in order; written in place of the stored ones.
    std::vector<TFieldInfo> FieldInfos(const std::string& aTableId);
    void WriteFieldInfos(const std::string& aTableId, const std::vector<std::shared_ptr<TFieldInfo>>& anInfos);

    // The maps of a project, in order; written in place of the stored ones, leaving out maps that
    // no longer exist.
    std::vector<std::string> ProjectMaps(const std::string& aProjectId);
    void WriteProjectMaps(const std::string& aProjectId, const std::vector<std::string>& aMaps);

private:
    TZemisDatabase& FDb;
};

} // namespace Zemis
