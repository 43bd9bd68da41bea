#pragma once
// The link table: which host object was built for which classifier object.
#include "plankat/frame/AddonComponent.h"
#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ZemisLink.h"

#include <istream>
#include <ostream>
#include <unordered_map>

namespace Plankat {

class TZemisMetaObjectLink {
public:
    TZemisMetaObjectLink() : FZemisLink(TZemisLink::CreateNull()) {}
    TZemisMetaObjectLink(const TMetaObject& aMetaObject, TZemisLinkPtr aLink)
        : FMetaObjectId(aMetaObject.FId), FZemisLink(TZemisLink::ValueOrNull(std::move(aLink)))
    {
    }
    TZemisMetaObjectLink(std::string aMetaObjectId, std::string anZemisObjectId, TZemisObjectType anZemisObjectType);

    std::string FMetaObjectId;  // guid of the classifier object (a style class: its class's guid)
    TZemisLinkPtr FZemisLink;   // never null

    // A new entry read from a "MetaObjectLink" element; errors pass on and nothing is made.
    static std::shared_ptr<TZemisMetaObjectLink> TryCreate(const TZemisAPIHelper* aHelper, xmlNodePtr aNode);
    // "guid", then the first "ZemisLink" child (none: a null link).
    void LoadFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode);
    // "guid" and, for a link that is not null, a "ZemisLink" child.
    void SaveToXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode) const;
};
using TZemisMetaObjectLinkPtr = std::shared_ptr<TZemisMetaObjectLink>;

class TZemisClassifierMap : public TZemisAddonComponent {
public:
    TZemisClassifierMap(TZemisAPIHelper* aHelper, TClassifier* aClassifier)
        : TZemisAddonComponent(aHelper), FClassifier(aClassifier)
    {
    }

    TClassifier* FClassifier; // not owned

    const std::vector<TZemisMetaObjectLinkPtr>& Links() const { return FLinks; }
    size_t Count() const { return FLinks.size(); }
    void Clear();

    // Clears, then reads every "MetaObjectLink" child of the document element in order. A file that
    // does not parse leaves the table empty.
    void LoadFromFile(const std::string& aFileName);
    void LoadFromStream(std::istream& aStream);
    void LoadFromText(std::string_view aText);
    // The file: "СВЯЗЬ_ЗЕМИС" with one "MetaObjectLink" per entry, host ids in global form.
    void SaveToFile(const std::string& aFileName) const;
    void SaveToStream(std::ostream& aStream) const;
    std::string SaveToText() const;

    // The table of the linked database's own build, kept in the database (its global profile), so
    // that every program and every later start of the host finds the objects this database's build
    // made. Load: false, and the table unchanged, when the database holds none.
    static const char* const DatabaseProfileKey; // "Plankat\\СВЯЗЬ_ЗЕМИС_10.xml"
    bool LoadFromDatabase();
    void SaveToDatabase() const;

    void RegisterLink(TZemisMetaObjectLinkPtr aLink);
    // Appends an entry for the object when the link is not null.
    void RegisterLink(const TMetaObject& aMetaObject, const TZemisLinkPtr& aLink);

    // Binds every entry to the classifier object of its guid and to the live host object, then
    // rebuilds the style classes of every class from the style entries.
    void LinkClassifierWithZemis();

    // First entry whose host id, normalised, equals the normalised id.
    TZemisMetaObjectLinkPtr TryGetMetaObjectLinkByZemisId(const std::string& anId) const;
    // First entry with that guid (Latin letters case-insensitive).
    TZemisMetaObjectLinkPtr TryGetMetaObjectLinkByMetaObjectId(std::string_view anId) const;
    TMetaObjectPtr TryGetMetaObject(const std::string& anZemisObjectId) const;
    // The class a host style was built for.
    TMetaClass* TryGetMetaClassForStyle(const std::string& aStyleId) const;

private:
    // Host id normalised the way entries are keyed; entries whose id the helper cannot convert are
    // keyed by their upper-cased text.
    std::string Key(const std::string& anId) const;
    void IndexEntry(size_t anIndex) const;
    void RebuildIndex() const;

    std::vector<TZemisMetaObjectLinkPtr> FLinks;
    // Normalised host id -> position of the first entry with it.
    // Entries are not meant to change after registration; a lookup that finds a changed one rebuilds it.
    mutable std::unordered_map<std::string, size_t> FIndexByZemisId;
};

} // namespace Plankat
