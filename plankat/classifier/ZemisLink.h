#pragma once
// A reference to one host object: its local id, its kind and, once bound, the live object.
#include "plankat/classifier/ClassifierTypes.h"
#include "plankat/host/ZemisAPI.h"

#include <libxml/tree.h>

#include <memory>
#include <string>

namespace Plankat {

class TZemisAPIHelper;
class TZemisLink;
using TZemisLinkPtr = std::shared_ptr<TZemisLink>;

class TZemisLink {
public:
    TZemisLink() = default;
    TZemisLink(std::string anId, TZemisObjectType anObjectType, ZPtr<IZemisUnknown> anObject = nullptr)
        : FId(std::move(anId)), FObjectType(anObjectType), FObject(std::move(anObject))
    {
    }
    virtual ~TZemisLink() = default;

    std::string FId; // local id; empty in a null link
    TZemisObjectType FObjectType = zotNull;
    ZPtr<IZemisUnknown> FObject; // the live host object, once bound

    // Reads "objectId" (made local when there is a helper) and "objectType".
    virtual void LoadFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode);
    // Writes "objectId" (global when there is a helper) and "objectType".
    virtual void SaveToXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode) const;

    static TZemisLinkPtr CreateNull();
    static TZemisLinkPtr ValueOrNull(TZemisLinkPtr aValue);
    // A style gives an empty style link; other kinds a link of that kind with an empty id.
    static TZemisLinkPtr CreateFromType(TZemisObjectType aType);
    // A link to a live host object by the first of its interfaces map, layer, style, reference book,
    // semantic table; nothing for no object or an object of none of these kinds.
    static TZemisLinkPtr CreateFromObject(const TZemisAPIHelper* aHelper, const ZPtr<IZemisUnknown>& anObject);
    // Asks the active database whether the object exists and fetches it; a missing object or the null
    // kind give a null link.
    static TZemisLinkPtr CreateFromObjectId(const TZemisAPIHelper* aHelper, const std::string& anObjectId,
                                            TZemisObjectType anObjectType);
    static TZemisLinkPtr CreateFromObjectId(const TZemisAPIHelper* aHelper, const std::string& anObjectId,
                                            std::string_view anObjectTypeWord);
    // Binds a stored link to the live host object (null stays null).
    static TZemisLinkPtr CreateFromObjectLink(const TZemisAPIHelper* aHelper, const TZemisLinkPtr& aLink);
    // No element gives a null link; the kind read decides between a plain and a style link.
    static TZemisLinkPtr CreateFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode);

    bool IsAssignedWithObject() const { return FObject != nullptr; }
    bool IsSame(std::string_view anId) const;
};

// True for an absent link, the null kind or an empty id.
inline bool IsNull(const TZemisLinkPtr& aLink)
{
    return !aLink || aLink->FObjectType == zotNull || aLink->FId.empty();
}
inline bool IsAssignedWithObject(const TZemisLinkPtr& aLink)
{
    return aLink && aLink->IsAssignedWithObject();
}

// A host style standing for one geometry of a class; gtNone for the class's main style.
class TZemisStyleLink : public TZemisLink {
public:
    TZemisStyleLink() : TZemisLink({}, zotStyle) {}
    explicit TZemisStyleLink(std::string anObjectId) : TZemisLink(std::move(anObjectId), zotStyle) {}
    TZemisStyleLink(const ZPtr<IZemisStyle>& aStyle, TClassifierGeometryType aGeometryType);

    TClassifierGeometryType FGeometryType = gtNone;

    // Adds "geometryType" ("point", "line", "area"; absent for gtNone).
    void LoadFromXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode) override;
    void SaveToXML(const TZemisAPIHelper* aHelper, xmlNodePtr aNode) const override;
};
using TZemisStyleLinkPtr = std::shared_ptr<TZemisStyleLink>;

} // namespace Plankat
