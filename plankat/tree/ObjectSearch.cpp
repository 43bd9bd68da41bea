/*
 * Searches the classifier tree model for the first map object whose GLOBALID matches a given text,
 * and reports which map and layer class it sits under. It looks only at top-level nodes linked to
 * a map and, directly under them, at nodes linked to a layer. For each such layer it queries the
 * active database's objects by that layer's id. SearchAndSelectObject builds on that result: it
 * selects the object in the host, or returns a not-found message.
 */
#include "plankat/tree/ObjectSearch.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/tree/ClassifierTreeViewModel.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/processing/LongOperation.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
// True only for a meta-class node whose class has a link of the given object type; other node
// kinds and unlinked classes give false, so the search skips them.
bool LinkedTo(const TTreeViewNode& aNode, TZemisObjectType aType)
{
    auto node = dynamic_cast<const TMetaClassViewNode*>(&aNode);
    return node && node->FMetaClass->FZemisLink && node->FMetaClass->FZemisLink->FObjectType == aType;
}

// The static_cast assumes a meta-class node, so callers pass only nodes already accepted by
// LinkedTo.
std::string ClassCaption(const TTreeViewNode& aNode) { return static_cast<const TMetaClassViewNode&>(aNode).FMetaClass->FCaption; }

std::string ReadGlobalId(IZemisMapObject& anObject)
{
    // Any std::exception while reading becomes an empty string, so one unreadable object does not
    // end the scan. Because an empty sought value returns early, an empty read never matches.
    try {
        return anObject.SemData()->GetDisplayText("Характеристики", "GLOBALID", 0);
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

TObjectSearchResult FindObjectByGlobalId(const TClassifierTreeViewModel& aModel, const TZemisAPIHelper& aHelper,
                                         const std::string& aGlobalId)
{
    ZPtr<IZemisMapObjects> objects = aHelper.ActiveDb()->MapObjects();
    // The long-operation section lives until the function returns, including the early returns.
    TLongOperationSection wait("Поиск объекта", false);
    TObjectSearchResult result;
    // An empty text is no identifier: objects without one are not matched by it.
    const std::string sought = Trim(aGlobalId);
    // Only the sought text is trimmed: "  " gives an empty value and Found stays false, and a
    // stored " ABC" will not equal "ABC".
    if (sought.empty())
        return result;
    // Deeper nodes under a layer are never visited; only direct children of map nodes are checked
    // as layers.
    for (const auto& map : aModel.Items()) {
        if (!LinkedTo(*map, zotMap))
            continue;
        for (const auto& layer : map->FChilds) {
            if (!LinkedTo(*layer, zotLayer))
                continue;
            const std::string& layerId = static_cast<const TMetaClassViewNode&>(*layer).FMetaClass->FZemisLink->FId;
            // One query per layer with a one-element id list; each id is fetched separately and a
            // null object is skipped.
            for (auto query = objects->QueryByLayers({layerId}); !query->Eof(); query->MoveNext()) {
                ZPtr<IZemisMapObject> object = objects->GetObject(query->ObjectID());
                // The comparison ignores case, so a stored "abc-1" matches a sought "ABC-1".
                if (object && AnsiSameText(ReadGlobalId(*object), sought)) {
                    result.Found = true;
                    result.ObjectId = object->ID();
                    result.MapName = ClassCaption(*map);
                    result.LayerName = ClassCaption(*layer);
                    // The first match wins; objects with the same GLOBALID in later layers or maps
                    // are never seen.
                    return result;
                }
            }
        }
    }
    return result;
}

std::string SearchAndSelectObject(const TClassifierTreeViewModel& aModel, const TZemisAPIHelper& aHelper,
                                  const std::string& aGlobalId)
{
    TObjectSearchResult found = FindObjectByGlobalId(aModel, aHelper, aGlobalId);
    // When nothing is found, the host's selection is not touched.
    if (!found.Found)
        return "Объект не найден";
    aHelper.SelectAloneObject(found.ObjectId, monmScaleIfNeed, 0);
    // The three values fill the %s places in order: map caption, layer caption, object id.
    return Format("Найденный объект выделен на карте\r\n\r\nКарта: %s\r\nСлой: %s\r\nID объекта: %s",
                  {found.MapName, found.LayerName, found.ObjectId});
}

} // namespace Plankat
