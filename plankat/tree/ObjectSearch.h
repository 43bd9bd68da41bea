#pragma once
// Finding a map object by its GLOBALID value over the classifier's maps and layers as the tree
// holds them (whatever the filter shows), and selecting and framing it in the host.
#include <string>

namespace Plankat {

class TClassifierTreeViewModel;
class TZemisAPIHelper;

struct TObjectSearchResult {
    bool Found = false;
    std::string ObjectId; // local id
    std::string MapName;  // captions of the map and layer classes
    std::string LayerName;
};

// Scans every layer node under every map node of the tree, in order, reading the display text of
// "Характеристики"."GLOBALID" (record 0; an unreadable value reads empty) of each object, and stops
// at the first one equal to aGlobalId ignoring case. The long-operation window shows "Поиск объекта"
// meanwhile.
TObjectSearchResult FindObjectByGlobalId(const TClassifierTreeViewModel& aModel, const TZemisAPIHelper& aHelper,
                                         const std::string& aGlobalId);

// Searches, selects and frames the object found, and returns what the user is told:
// "Объект не найден", or the map, layer and object id of the object selected. A found object that
// cannot be framed raises "Ошибка позиционирования объекта [%s]: объект удален.".
std::string SearchAndSelectObject(const TClassifierTreeViewModel& aModel, const TZemisAPIHelper& aHelper,
                                  const std::string& aGlobalId);

} // namespace Plankat
