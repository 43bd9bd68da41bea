#pragma once
// The host interfaces over map objects: IZemisMapObjects and everything reachable from an object.
#include "plankat/host/ZemisAPI.h"

#include <memory>

namespace Zemis {

class TZemisDatabase;

std::shared_ptr<Plankat::IZemisMapObjects> NewMapObjects(const std::shared_ptr<TZemisDatabase>& aDb);

} // namespace Zemis
