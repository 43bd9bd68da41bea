/*
 * Keeps the table that pairs classifier guids with stored host links, and reads and writes it as
 * XML through a file, a stream or the database's global profile. Entries stay in FLinks in file
 * order. FIndexByZemisId maps each normalised host id to the first position holding it; it is
 * rebuilt after every load and extended on each registration. LinkClassifierWithZemis turns stored
 * ids into live objects and rebuilds every class's style classes from the style entries.
 */
#include "plankat/classifier/ZemisClassifierMap.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <fstream>
#include <sstream>
#include <unordered_set>

namespace Plankat {

namespace {
const char* const kRootElement = "СВЯЗЬ_ЗЕМИС";
const char* const kEntryElement = "MetaObjectLink";
const char* const kLinkElement = "ZemisLink";
const char* const kFileName = "СВЯЗЬ_ЗЕМИС_10.xml";
} // namespace

// CreateFromType picks the link class, so zotStyle yields a TZemisStyleLink with gtNone geometry;
// only the id is filled in, with no live object.
TZemisMetaObjectLink::TZemisMetaObjectLink(std::string aMetaObjectId, std::string anZemisObjectId,
                                           TZemisObjectType anZemisObjectType)
    : FMetaObjectId(std::move(aMetaObjectId))
{
    FZemisLink = TZemisLink::CreateFromType(anZemisObjectType);
    FZemisLink->FId = std::move(anZemisObjectId);
}

TZemisMetaObjectLinkPtr TZemisMetaObjectLink::TryCreate(const TZemisAPIHelper* aHelper, xmlNodePtr aNode)
{
    auto entry = std::make_shared<TZemisMetaObjectLink>();
    entry->LoadFromXML(aHelper, aNode);
    return entry;
}

void TZemisMetaObjectLink::LoadFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode)
{
    FMetaObjectId = Xml::Attribute(aNode, "guid");
    // A missing "ZemisLink" child reaches CreateFromXML as a null node and gives a null link, so
    // FZemisLink stays non-null.
    FZemisLink = TZemisLink::CreateFromXML(aHelper, Xml::FirstChild(aNode, kLinkElement));
}

void TZemisMetaObjectLink::SaveToXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode) const
{
    Xml::SetAttribute(aNode, "guid", FMetaObjectId);
    if (!IsNull(FZemisLink))
        FZemisLink->SaveToXML(aHelper, Xml::AddChild(aNode, kLinkElement));
}

void TZemisClassifierMap::Clear()
{
    FLinks.clear();
    FIndexByZemisId.clear();
}

void TZemisClassifierMap::LoadFromFile(const std::string& aFileName)
{
    // Cleared before the open, so a file that cannot be opened throws with the table already
    // empty.
    Clear();
    std::ifstream in(aFileName, std::ios::binary);
    if (!in)
        throw CannotOpenFile(aFileName);
    LoadFromStream(in);
}

void TZemisClassifierMap::LoadFromStream(std::istream& aStream)
{
    Clear();
    LoadFromText(ReadWholeStream(aStream));
}

void TZemisClassifierMap::LoadFromText(std::string_view aText)
{
    Clear();
    TXmlDocument doc = TXmlDocument::Parse(aText, kFileName);
    // Entries are moved into FLinks only after every element has been read, so an exception from
    // one entry leaves the table empty rather than partly filled.
    std::vector<TZemisMetaObjectLinkPtr> links;
    Xml::ForEachChild(doc.Root(), kEntryElement,
                      [&](xmlNodePtr aNode) { links.push_back(TZemisMetaObjectLink::TryCreate(FAPIHelper, aNode)); });
    FLinks = std::move(links);
    RebuildIndex();
}

std::string TZemisClassifierMap::SaveToText() const
{
    TXmlDocument doc = TXmlDocument::Create(kRootElement);
    for (const auto& entry : FLinks)
        entry->SaveToXML(FAPIHelper, Xml::AddChild(doc.Root(), kEntryElement));
    return doc.SaveToString();
}

const char* const TZemisClassifierMap::DatabaseProfileKey = "Plankat\\СВЯЗЬ_ЗЕМИС_10.xml";

namespace {
// The global scope of the host profile: the database's own settings, whoever opens it.
constexpr int cGlobalProfileScope = 0;
} // namespace

bool TZemisClassifierMap::LoadFromDatabase()
{
    ZPtr<IZemisUserProfile> profile = FAPIHelper->App()->UserProfile();
    // Returning here skips LoadFromText, whose Clear would otherwise empty the table.
    if (!profile->Exists(cGlobalProfileScope, "", DatabaseProfileKey))
        return false;
    LoadFromText(profile->Get(cGlobalProfileScope, "", DatabaseProfileKey, ""));
    return true;
}

void TZemisClassifierMap::SaveToDatabase() const
{
    FAPIHelper->App()->UserProfile()->Put(cGlobalProfileScope, "", DatabaseProfileKey, SaveToText());
}

void TZemisClassifierMap::SaveToStream(std::ostream& aStream) const
{
    std::string text = SaveToText();
    aStream.write(text.data(), std::streamsize(text.size()));
    if (!aStream)
        throw EInOutError("Ошибка записи таблицы связей");
}

void TZemisClassifierMap::SaveToFile(const std::string& aFileName) const
{
    // Build the whole text first: a failure must not leave a truncated file behind.
    WriteFileReplacing(aFileName, SaveToText());
}

void TZemisClassifierMap::RegisterLink(TZemisMetaObjectLinkPtr aLink)
{
    FLinks.push_back(std::move(aLink));
    // Only the new position is indexed. Emplace keeps an existing key, so a later entry with a
    // host id already present is reachable by position but not through the index.
    IndexEntry(FLinks.size() - 1);
}

void TZemisClassifierMap::RegisterLink(const TMetaObject& aMetaObject, const TZemisLinkPtr& aLink)
{
    if (!IsNull(aLink))
        RegisterLink(std::make_shared<TZemisMetaObjectLink>(aMetaObject, aLink));
}

namespace {
void ClearStyleClasses(const TMetaClassList& aClasses)
{
    for (const auto& c : aClasses) {
        c->FStyleClasses.Clear();
        ClearStyleClasses(c->FSubClasses);
    }
}
} // namespace

void TZemisClassifierMap::LinkClassifierWithZemis()
{
    if (!FClassifier)
        return;
    // Each entry is asked of the host once; the style pass reuses the answer. Of the entries sharing
    // a guid the last live one wins: a host object deleted since does not unbind what an earlier
    // entry bound (an object whose entries all name deleted objects gets a null link).
    std::vector<TZemisLinkPtr> bound(FLinks.size());
    // Objects that have received a live link so far. Example: entries A, B and C share one guid
    // and B's host object is deleted. A binds, B is skipped because the guid is already linked,
    // and C rebinds, so C's link remains.
    std::unordered_set<const TMetaObject*> linked;
    for (size_t i = 0; i < FLinks.size(); ++i) {
        const auto& entry = FLinks[i];
        // An entry whose guid names no classifier object leaves bound[i] null, which also keeps it
        // out of the style pass.
        TMetaObjectPtr object = FClassifier->TryGetMetaObjectById(entry->FMetaObjectId);
        if (!object)
            continue;
        bound[i] = TZemisLink::CreateFromObjectLink(FAPIHelper, entry->FZemisLink);
        if (!IsNull(bound[i]))
            linked.insert(object.get());
        else if (linked.count(object.get()))
            continue;
        // A null link is still passed when no earlier entry for this object was live.
        object->LinkWithZemis(bound[i]);
    }
    // Every class's style classes are emptied recursively before the rebuild, so style entries
    // that no longer resolve leave nothing behind.
    ClearStyleClasses(FClassifier->FClassses.FClassses);
    for (size_t i = 0; i < FLinks.size(); ++i) {
        const auto& entry = FLinks[i];
        // The geometry kind must come from the stored link, because the bound link was made by
        // CreateFromObject, which always sets gtNone for a style.
        auto stored = std::dynamic_pointer_cast<TZemisStyleLink>(entry->FZemisLink);
        if (!stored)
            continue;
        // Style entries are looked up as classes; a guid naming a non-class object, or an entry
        // with no live host object, adds nothing.
        TMetaClassPtr metaClass = FClassifier->TryGetClassById(entry->FMetaObjectId);
        if (!metaClass || IsNull(bound[i]))
            continue;
        auto style = std::dynamic_pointer_cast<IZemisStyle>(bound[i]->FObject);
        if (!style)
            continue;
        auto link = std::make_shared<TZemisStyleLink>(style, stored->FGeometryType);
        metaClass->FStyleClasses.Add(std::make_shared<TMetaStyleClass>(*metaClass, std::move(link)));
    }
}

std::string TZemisClassifierMap::Key(const std::string& anId) const
{
    try {
        // When NormalizeID throws, the upper-cased text becomes the key, so the index can still
        // hold ids the helper rejects.
        return NormalizeID(anId);
    } catch (const Exception&) {
        return AnsiUpperCase(anId);
    }
}

void TZemisClassifierMap::IndexEntry(size_t anIndex) const
{
    FIndexByZemisId.emplace(Key(FLinks[anIndex]->FZemisLink->FId), anIndex);
}

void TZemisClassifierMap::RebuildIndex() const
{
    FIndexByZemisId.clear();
    for (size_t i = 0; i < FLinks.size(); ++i)
        IndexEntry(i);
}

TZemisMetaObjectLinkPtr TZemisClassifierMap::TryGetMetaObjectLinkByZemisId(const std::string& anId) const
{
    // The query id gets no such fallback, so an id NormalizeID rejects passes its exception to the
    // caller.
    std::string key = NormalizeID(anId);
    auto it = FIndexByZemisId.find(key);
    if (it != FIndexByZemisId.end() && it->second < FLinks.size()) {
        const auto& entry = FLinks[it->second];
        // The stored position is checked against the entry's current key. If the entry's id
        // changed since indexing, the whole index is rebuilt and searched once more. A key absent
        // from the index returns null without a rebuild.
        if (Key(entry->FZemisLink->FId) == key)
            return entry;
        RebuildIndex();
        it = FIndexByZemisId.find(key);
        return it == FIndexByZemisId.end() ? nullptr : FLinks[it->second];
    }
    return nullptr;
}

TZemisMetaObjectLinkPtr TZemisClassifierMap::TryGetMetaObjectLinkByMetaObjectId(std::string_view anId) const
{
    // Linear scan in file order, so of several entries with one guid the first is returned.
    for (const auto& entry : FLinks)
        if (SameTextLatin(entry->FMetaObjectId, anId))
            return entry;
    return nullptr;
}

TMetaObjectPtr TZemisClassifierMap::TryGetMetaObject(const std::string& anZemisObjectId) const
{
    auto entry = TryGetMetaObjectLinkByZemisId(anZemisObjectId);
    if (!entry || !FClassifier)
        return nullptr;
    return FClassifier->TryGetMetaObjectById(entry->FMetaObjectId);
}

TMetaClass* TZemisClassifierMap::TryGetMetaClassForStyle(const std::string& aStyleId) const
{
    TMetaObjectPtr object = TryGetMetaObject(aStyleId);
    return object ? object->GetMetaClass() : nullptr;
}

} // namespace Plankat
