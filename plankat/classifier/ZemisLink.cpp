/*
 * Builds and serialises host links. A link can be made empty from a kind, read from XML, or bound
 * to a live object by asking the active database about its stored local id. Ids are local in
 * memory and converted to and from global form at the XML boundary when a helper is given. Style
 * links add a geometry kind that the XML carries but binding to a live style does not.
 */
#include "plankat/classifier/ZemisLink.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

void TZemisLink::LoadFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode)
{
    std::string id = Xml::Attribute(aNode, "objectId");
    FId = aHelper ? aHelper->ToLocalId(id) : id;
    FObjectType = ObjectTypeFromWord(Xml::Attribute(aNode, "objectType"));
    // A freshly read link is unbound; CreateFromObjectLink is what attaches a live object.
    FObject = nullptr;
}

void TZemisLink::SaveToXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode) const
{
    Xml::SetAttribute(aNode, "objectId", aHelper ? aHelper->ToGlobalId(FId) : FId);
    Xml::SetAttribute(aNode, "objectType", ObjectTypeWord(FObjectType));
}

TZemisLinkPtr TZemisLink::CreateNull()
{
    // A real object with an empty id and zotNull kind, so callers can dereference it while IsNull
    // still reports it as null.
    return std::make_shared<TZemisLink>();
}

TZemisLinkPtr TZemisLink::ValueOrNull(TZemisLinkPtr aValue)
{
    return aValue ? std::move(aValue) : CreateNull();
}

TZemisLinkPtr TZemisLink::CreateFromType(TZemisObjectType aType)
{
    // Style gets the subclass so that the virtual LoadFromXML also reads "geometryType".
    if (aType == zotStyle)
        return std::make_shared<TZemisStyleLink>();
    return std::make_shared<TZemisLink>(std::string(), aType);
}

TZemisLinkPtr TZemisLink::CreateFromObject(const TZemisAPIHelper*, const ZPtr<IZemisUnknown>& anObject)
{
    if (!anObject)
        return nullptr;
    // Interfaces are tried in this order and the first match decides the kind. No match returns
    // nullptr rather than a null link; CreateFromObjectId wraps the result in ValueOrNull.
    if (auto map = std::dynamic_pointer_cast<IZemisMap>(anObject))
        return std::make_shared<TZemisLink>(map->ID(), zotMap, anObject);
    if (auto layer = std::dynamic_pointer_cast<IZemisLayer>(anObject))
        return std::make_shared<TZemisLink>(layer->ID(), zotLayer, anObject);
    // The style link takes its id from the style and always gets gtNone.
    if (auto style = std::dynamic_pointer_cast<IZemisStyle>(anObject))
        return std::make_shared<TZemisStyleLink>(style, gtNone);
    if (auto book = std::dynamic_pointer_cast<IZemisRefBook>(anObject))
        return std::make_shared<TZemisLink>(book->ID(), zotRefBook, anObject);
    if (auto table = std::dynamic_pointer_cast<IZemisSemTable>(anObject))
        return std::make_shared<TZemisLink>(table->ID(), zotSemTable, anObject);
    return nullptr;
}

TZemisLinkPtr TZemisLink::CreateFromObjectId(const TZemisAPIHelper* aHelper, const std::string& anObjectId,
                                             TZemisObjectType anObjectType)
{
    if (anObjectType == zotNull || !aHelper)
        return CreateNull();
    std::string id = aHelper->ToLocalId(anObjectId);
    // An empty local id gives a null link without touching the database.
    if (id.empty())
        return CreateNull();
    ZPtr<IZemisDb> db = aHelper->ActiveDb();
    ZPtr<IZemisUnknown> object;
    switch (anObjectType) {
    case zotMap:
        // Existence is checked before each fetch, so a deleted object leaves object null and
        // ValueOrNull below returns a null link.
        if (db->MapExists(id))
            object = db->MapFromID(id);
        break;
    case zotLayer:
        if (db->LayerExists(id))
            object = db->LayerFromID(id);
        break;
    case zotStyle:
        if (db->StyleExists(id))
            object = db->StyleFromID(id);
        break;
    case zotSemTable:
        if (db->SemTableExists(id))
            object = db->SemTableFromID(id);
        break;
    case zotRefBook:
        if (db->RefBookExists(id))
            object = db->RefBookFromID(id);
        break;
    case zotNull:
        break;
    }
    return ValueOrNull(CreateFromObject(aHelper, object));
}

TZemisLinkPtr TZemisLink::CreateFromObjectId(const TZemisAPIHelper* aHelper, const std::string& anObjectId,
                                             std::string_view anObjectTypeWord)
{
    return CreateFromObjectId(aHelper, anObjectId, ObjectTypeFromWord(anObjectTypeWord));
}

TZemisLinkPtr TZemisLink::CreateFromObjectLink(const TZemisAPIHelper* aHelper, const TZemisLinkPtr& aLink)
{
    if (IsNull(aLink))
        return CreateNull();
    // Only the stored id and kind are used, so a stored style's geometry kind is not carried over.
    return CreateFromObjectId(aHelper, aLink->FId, aLink->FObjectType);
}

TZemisLinkPtr TZemisLink::CreateFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode)
{
    if (!aNode)
        return CreateNull();
    // The kind is read here to pick the class, and again inside LoadFromXML to set FObjectType.
    TZemisLinkPtr link = CreateFromType(ObjectTypeFromWord(Xml::Attribute(aNode, "objectType")));
    link->LoadFromXML(aHelper, aNode);
    return link;
}

bool TZemisLink::IsSame(std::string_view anId) const
{
    return SameTextLatin(FId, anId);
}

// A null style gives an empty id, which IsNull treats as null.
TZemisStyleLink::TZemisStyleLink(const ZPtr<IZemisStyle>& aStyle, TClassifierGeometryType aGeometryType)
    : TZemisLink(aStyle ? aStyle->ID() : std::string(), zotStyle, aStyle), FGeometryType(aGeometryType)
{
}

void TZemisStyleLink::LoadFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode)
{
    TZemisLink::LoadFromXML(aHelper, aNode);
    FGeometryType = GeometryTypeFromWord(Xml::Attribute(aNode, "geometryType"));
}

void TZemisStyleLink::SaveToXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode) const
{
    TZemisLink::SaveToXML(aHelper, aNode);
    if (FGeometryType != gtNone)
        Xml::SetAttribute(aNode, "geometryType", GeometryWord(FGeometryType));
}

} // namespace Plankat
