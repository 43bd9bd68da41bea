#pragma once
// Get-or-add of the host metadata the classifier is built into: maps, layers, styles, semantic
// tables with their physical tables and field descriptions, and reference books.
#include "plankat/host/ZemisAPI.h"

#include <string>
#include <vector>

namespace Plankat {

class TZemisAPIHelper;

// A host object to find by Id (the one built earlier; empty on a first build) or to create under Caption.
struct TZemisMetaObjectDef {
    std::string Id;
    std::string Caption;
};

struct TZemisTableFieldDef {
    std::string Name;
    std::string Caption;
    int DataType = zftUnknown;
    int DataTypeSize = 0;
    bool Primary = false;
    std::string RefBookId; // the book supplying the values, or empty
    std::string RefBookKeyField;
    std::vector<std::string> RefBookDisplayFields;
};

struct TZemisTableDef : TZemisMetaObjectDef {
    std::string Name; // the physical table name wanted
    std::vector<TZemisTableFieldDef> Fields;
};

// Host field type and size of a classifier data type word ("UUID", "string", "integer", "double";
// Latin case folded); anything else is the unknown type of size 0.
void MapClassifierDataType(const std::string& aDataType, int& aHostType, int& aSize);

// Every operation works on the helper's active database; identifiers may be local or global. Host
// errors pass on unchanged.
class TZemisMetaDataAPIHelper {
public:
    explicit TZemisMetaDataAPIHelper(TZemisAPIHelper* anApiHelper) : FApiHelper(anApiHelper) {}

    // The map aDef.Id when it exists, unchanged; otherwise a new vector map of the area, named and saved.
    ZPtr<IZemisVectorMap> GetOrAddVectorMap(const std::string& anOwnerId, const TZemisMetaObjectDef& aDef);
    // The layer aDef.Id when it exists; otherwise a new layer of the map, named and saved.
    ZPtr<IZemisLayer> GetOrAddLayer(const std::string& anOwnerId, const TZemisMetaObjectDef& aDef);
    // The style aDef.Id when it exists; otherwise a new style of the layer, named and saved.
    ZPtr<IZemisStyle> GetOrAddStyle(const std::string& anOwnerId, const TZemisMetaObjectDef& aDef);
    // The layer's first semantic table named aDef.Caption (Latin case folded; aDef.Id is not used),
    // brought up to date when anUpdateTableDef is set; otherwise a new one with its physical table
    // under a unique name and its field descriptions.
    ZPtr<IZemisSemTable> GetOrAddSemTable(const std::string& aLayerId, const TZemisTableDef& aDef, bool anUpdateTableDef);
    // The book aDef.Id when it exists (its physical table brought up to date when anUpdateTableDef is
    // set); otherwise a new book named aDef.Caption whose physical table is aDef.Name.
    ZPtr<IZemisRefBook> GetOrAddRefBook(const TZemisTableDef& aDef, bool anUpdateTableDef);
    // Deletes every map of the area, last to first.
    void ClearAllMapsFor(const std::string& anOwnerId);
    // Deletes every reference book of the database, last to first.
    void ClearAllRefBooks();

private:
    ZPtr<IZemisDb> Db() const;
    std::string LocalId(const std::string& anId) const;

    TZemisAPIHelper* FApiHelper; // not owned
};

} // namespace Plankat
