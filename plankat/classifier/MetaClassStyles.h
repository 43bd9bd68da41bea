#pragma once
// How objects of one host style are drawn by planning status and administrative level: the style set
// kinds "default" (rescaling only), "complex" (a stored painter collection per status) and "symbol"
// (named figures of the symbol picture switched on and off).
#include "plankat/classifier/ClassifierTypes.h"
#include "plankat/host/ZemisAPI.h"

#include <libxml/tree.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Plankat {

class TZemisAPIHelper;
class TModuleParameters;

enum TDataObjectStatus : uint8_t {
    dosUnknown = 0,
    dosExisting = 1,
    dosPlannedForPlacement = 2,
    dosPlannedForReconstruction = 3,
    dosPlannedToBeEliminated = 4
};
constexpr int cDataObjectStatusCount = 5;

enum TDataObjectRegionStatus : uint8_t { dorsUnknown = 0, dorsLocal = 1, dorsRegional = 2, dorsFederal = 3 };

// A set of statuses; All() holds the five (31).
using TDataObjectStatuses = TEnumSet<TDataObjectStatus, cDataObjectStatusCount>;

enum TMetaClassStylesType : uint8_t { mcsDefault = 0, mcsComplex = 1, mcsSymbol = 2 };

// "", "existing", "plannedForPlacement", "plannedForReconstruction", "plannedToBeEliminated".
const std::string& DataObjectStatusWord(TDataObjectStatus aStatus);
// The status of a file word (exact); any other word gives dosUnknown.
TDataObjectStatus DataObjectStatusFromWord(std::string_view aWord);
// "default", "complex", "symbol".
const std::string& MetaClassStylesTypeWord(TMetaClassStylesType aType);

class TMetaClassStyles;
using TMetaClassStylesPtr = std::shared_ptr<TMetaClassStyles>;

class TMetaClassStyles {
public:
    explicit TMetaClassStyles(TMetaClassStylesType aType) : FType(aType) {}
    TMetaClassStyles(TMetaClassStylesType aType, std::string aMetaObjectId, std::string aStyleId)
        : FStyleId(std::move(aStyleId)), FMetaObjectId(std::move(aMetaObjectId)), FType(aType)
    {
    }
    virtual ~TMetaClassStyles() = default;

    std::string FStyleId;      // host style id, local form
    std::string FMetaObjectId; // guid of the class the style belongs to
    TMetaClassStylesType FType;
    // The geometry the style stands for within its class (gtNone: the class's own style); unknown for
    // sets read from files that do not say. With the class guid it finds the set again for the style
    // built for that class and geometry in another database.
    std::optional<TClassifierGeometryType> FGeometryType;

    // Changes the painters about to be drawn for an object of that status and level, in place.
    virtual void Modify(const TModuleParameters& aParameters, TDataObjectStatus anObjectStatus,
                        TDataObjectRegionStatus anObjectRegionStatus, IZemisPainters& aPainters) = 0;
    // "guid", "styleId" (made local with the helper) and, when present, "geometryType" ("" for the
    // class's own style, "point", "line", "area").
    virtual void LoadFromXML(const TZemisAPIHelper& aHelper, xmlNodePtr aNode);
    // "type", "guid", "styleId" (global form) and, when known, "geometryType".
    virtual void SaveToXmlNode(const TZemisAPIHelper& aHelper, xmlNodePtr aNode) const;

    // An empty set of the kind named by the node's "type" (Latin case folded): absent, empty or
    // "complex" gives a complex set, "symbol" a symbol set; anything else raises EPlankatAddonException
    // "Не известный тип класса TMetaClassStyles".
    static TMetaClassStylesPtr CreateFromNode(xmlNodePtr aNode);

protected:
    // Every painter gets the factor 1 / aScale (0 for a scale of 0): standard painters on their pen,
    // text painters on their font, symbol painters as their picture zoom.
    static void Rescale(IZemisPainters& aPainters, int32_t aScale);
};

// Rescaling only.
class TDefaultMetaClassStyle : public TMetaClassStyles {
public:
    TDefaultMetaClassStyle() : TMetaClassStyles(mcsDefault) {}
    TDefaultMetaClassStyle(std::string aMetaObjectId, std::string aStyleId)
        : TMetaClassStyles(mcsDefault, std::move(aMetaObjectId), std::move(aStyleId))
    {
    }
    void Modify(const TModuleParameters& aParameters, TDataObjectStatus anObjectStatus,
                TDataObjectRegionStatus anObjectRegionStatus, IZemisPainters& aPainters) override;
};

// A painter collection per status; an object whose status has one is drawn with it instead of the
// style's own painters.
class TComplexMetaClassStyles : public TMetaClassStyles {
public:
    TComplexMetaClassStyles() : TMetaClassStyles(mcsComplex) {}
    TComplexMetaClassStyles(std::string aMetaObjectId, std::string aStyleId)
        : TMetaClassStyles(mcsComplex, std::move(aMetaObjectId), std::move(aStyleId))
    {
    }

    void Clear();
    ZPtr<IZemisPainters> TryGetPaintersFor(TDataObjectStatus aStatus) const { return FStyles[aStatus]; }
    // Stores the collection itself, or the host's copy of it.
    void ReplacePaintersFor(TDataObjectStatus aStatus, const ZPtr<IZemisPainters>& aPainters, bool aMakeClone);

    void Modify(const TModuleParameters& aParameters, TDataObjectStatus anObjectStatus,
                TDataObjectRegionStatus anObjectRegionStatus, IZemisPainters& aPainters) override;
    // Then one painter collection per "style" child: its "status" word (unknown: dosUnknown), its text
    // parsed by the host as binary painters; empty or unparsable text leaves the status without one.
    void LoadFromXML(const TZemisAPIHelper& aHelper, xmlNodePtr aNode) override;
    // Then a "style" child per status with a non-empty collection, in status order.
    void SaveToXmlNode(const TZemisAPIHelper& aHelper, xmlNodePtr aNode) const override;

private:
    std::array<ZPtr<IZemisPainters>, cDataObjectStatusCount> FStyles;
};

// Figures of the symbol picture shown by level ("_border1".."_border3"), the cross for objects to be
// eliminated, and the picture's background coloured by status.
class TSymbolMetaClassStyles : public TMetaClassStyles {
public:
    TSymbolMetaClassStyles() : TMetaClassStyles(mcsSymbol) {}
    TSymbolMetaClassStyles(std::string aMetaObjectId, std::string aStyleId)
        : TMetaClassStyles(mcsSymbol, std::move(aMetaObjectId), std::move(aStyleId))
    {
    }
    void Modify(const TModuleParameters& aParameters, TDataObjectStatus anObjectStatus,
                TDataObjectRegionStatus anObjectRegionStatus, IZemisPainters& aPainters) override;
};

} // namespace Plankat
