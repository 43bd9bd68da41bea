#pragma once
// The registry of class style sets, one per host style, and its file "СТИЛИ_ПЛАНКАТ.xml".
#include "plankat/frame/AddonComponent.h"
#include "plankat/classifier/MetaClassStyles.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Plankat {

class TClassifierMetaClassStyles : public TZemisAddonComponent {
public:
    explicit TClassifierMetaClassStyles(TZemisAPIHelper* anAPIHelper) : TZemisAddonComponent(anAPIHelper) {}

    void Clear();
    size_t Count() const { return FItems.size(); }
    // The sets in the order they were first stored under their style.
    const std::vector<TMetaClassStylesPtr>& Items() const { return FItems; }

    // Stores the set under its style id (local form, compared exactly), replacing the set stored
    // there before.
    void Add(TMetaClassStylesPtr aStyles);

    // Text that does not parse raises EXmlError and leaves the registry as it was. Otherwise the
    // registry is cleared and every "MetaObjectStyle" child of the document element is read in
    // order, stored under its style id normalised (NormalizeID: local form, upper case); a set of unknown
    // type raises "Не известный тип класса TMetaClassStyles" and the sets read before it stay stored.
    void LoadFromFile(const std::string& aFileName);
    void LoadFromStream(std::istream& aStream);
    void LoadFromText(std::string_view aText);
    // "СВЯЗЬ_ЗЕМИС" with one "MetaObjectStyle" per set; style ids in global form. The file is replaced
    // only once the whole text is made.
    void SaveToFile(const std::string& aFileName) const;
    void SaveToStream(std::ostream& aStream) const;
    std::string SaveToText() const;

    // The set of a style given in local or global form (normalised as on reading), or nullptr.
    TMetaClassStylesPtr TryGet(const std::string& aStyleId) const;
    // The set saved for the style of that class and geometry (Latin case folded guid), or nullptr:
    // finds a set for a style built in another database, whose id the registry does not know.
    TMetaClassStylesPtr TryGetForClass(std::string_view aMetaObjectId, TClassifierGeometryType aGeometryType) const;
    // Whether that very key is stored (the id taken as given).
    bool IsExist(const std::string& aStyleId) const { return FIndex.count(aStyleId) != 0; }
    bool IsExist(const TMetaClassStylesPtr& aStyles) const { return aStyles && IsExist(aStyles->FStyleId); }

    // Changes whenever the registry does (cleared, a set stored): a reader that keeps what it found
    // knows when to look again.
    uint64_t Generation() const { return FGeneration; }

private:
    std::vector<TMetaClassStylesPtr> FItems;
    std::unordered_map<std::string, size_t> FIndex; // style id -> position in FItems
    uint64_t FGeneration = 0;
};

} // namespace Plankat
