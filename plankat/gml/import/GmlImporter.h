#pragma once
// Writes the features of a GML file into the host database: each becomes, or updates, a map object in
// the layer and style the classifier links to its class code, with its geometry and semantic values.
#include "plankat/classifier/MetaClasses.h"
#include "plankat/gml/import/GmlFile.h"
#include "plankat/gml/import/ImportSettings.h"
#include "plankat/host/ZemisAPI.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Plankat {

class TTaskExecution;
class TZemisAPIHelper;

class TGmlImporter {
public:
    // Changes are committed every 500 features and at the end of a file; the host cache is dropped
    // every 5000.
    static constexpr int cCommitEvery = 500;
    static constexpr int cDropCacheEvery = 5000;

    // The classes must be bound to the host database the helper is linked with.
    TGmlImporter(const TZemisAPIHelper* aHelper, const TMetaClasses& aClasses, const TImportSettings& aSettings);

    // Imports every member of the file in file order. The file is read through once before anything
    // is written, so a file that does not read stores nothing; its members wait meanwhile in the
    // temporary folder (TFeatureMemberSpool). Problems of single features or fields
    // are added to Errors and the import goes on; a missing style or class, or a failing commit, raises
    // an exception that ends the file, and what was not committed before it is dropped from the host.
    void ImportFile(TGmlFile& aFile);
    // One member with its index in the file (the commit rhythm counts from it).
    void ImportMember(const TFeatureMember& aMember, int anIndex);
    // Commits what is pending.
    void Commit();
    // Drops what is pending (not yet committed).
    void DropChanges();

    const std::vector<std::string>& Errors() const { return FErrors; }
    // When set, told of every imported feature (OperationIterate); its stop raises and ends the file.
    TTaskExecution* FExecution = nullptr;

private:
    struct TLayerIndex {
        // Upper-cased global identifier text -> the first object of the layer showing it.
        std::unordered_map<std::string, std::string> ObjectByGlobalId;
    };

    // How the semantic values of members of one feature type are written: the layer class named
    // like the type, and per field of its first table where the member holds the value.
    struct TSemanticsPlan {
        struct TField {
            const std::string* Name;
            int Parameter; // TFeatureMember::ParameterIndex
            bool IsDouble;
        };
        std::vector<TField> Fields;
    };

    std::string StyleIdOfCode(const std::string& aCode, TGmlGeometryType aKind) const;
    // A member carrying more kinds of geometry than the stored one: Errors gets a line naming the
    // kinds not imported.
    void JournalDroppedKinds(const TFeatureMember& aMember, TGmlGeometryType aStored);
    // StyleIdOfCode, remembered per code and geometry.
    const std::string& StyleIdOf(const std::string& aCode, TGmlGeometryType aKind);
    // The layer of a style; raises "Не найден стиль Земис" when the host has no such style.
    const std::string& LayerOfStyle(const std::string& aStyleId);
    const TMetaClass* LayerClassOfName(std::string_view aName) const;
    ZPtr<IZemisMapObject> FindOrAddObject(const TFeatureMember& aMember, const std::string& aLayerId, bool& aCreated);
    // One shape in the style, holding the member's geometry of that kind.
    void WriteGeometry(const TFeatureMember& aMember, IZemisMapObject& anObject, TGmlGeometryType aKind,
                       const std::string& aStyleId);
    // The plan of the member's type, made at its first member; raises LayerClassOfName's error.
    const TSemanticsPlan& SemanticsPlanOf(const TFeatureMember& aMember);
    void WriteSemantics(const TFeatureMember& aMember, IZemisMapObject& anObject, const TSemanticsPlan& aPlan);
    TDPoint Transformed(double anX, double aY) const;

    const TZemisAPIHelper* FHelper;
    TImportSettings FImportSettings;
    ZPtr<IZemisMapObjects> FMapObjects;
    std::vector<std::string> FErrors;
    // Last class in walk order per upper-cased code (with a style) and per upper-cased name (layer links).
    std::unordered_map<std::string, const TMetaClass*> FStyleClassByCode;
    std::unordered_map<std::string, const TMetaClass*> FLayerClassByName;
    std::unordered_map<std::string, std::string> FLayerOfStyle; // style id -> its layer id
    std::unordered_map<std::string, std::string> FStyleIdByKey;  // code and geometry -> style id
    std::string FStyleKey;
    std::unordered_map<const TFeatureType*, TSemanticsPlan> FSemanticsPlans;
    // Per layer id, built at the first feature of the layer in a file.
    std::unordered_map<std::string, TLayerIndex> FLayerIndexes;
};

} // namespace Plankat
