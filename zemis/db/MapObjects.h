#pragma once
// The host interfaces over map objects: IZemisMapObjects and everything reachable from an object.
#include "plankat/host/ZemisAPI.h"

#include <memory>
#include <string>
#include <vector>

namespace Zemis {

class TZemisDatabase;

std::shared_ptr<Plankat::IZemisMapObjects> NewMapObjects(const std::shared_ptr<TZemisDatabase>& aDb);

// The host's own spatial query over map objects, for drawing; add-ons do not see it.
class IZemisSpatialObjects : public virtual Plankat::IZemisUnknown {
public:
    // Objects whose bounds meet the rectangle (corners in any order), of the given layers (of every
    // layer when none is given).
    virtual std::shared_ptr<Plankat::IZemisMapObjectsQuery> QueryByRect(double anX1, double anY1, double anX2, double anY2,
                                                                       const std::vector<std::string>& aLayerIds) = 0;
};

// QueryByRect of map objects that the embedded database handed out; raises EZemisHostError for others.
std::shared_ptr<Plankat::IZemisMapObjectsQuery> QueryByRect(Plankat::IZemisMapObjects& anObjects, double anX1, double anY1,
                                                           double anX2, double anY2, const std::vector<std::string>& aLayerIds);

} // namespace Zemis
