#pragma once
// The database as the host's automation root hands it out: IZemisDb and its access control.
#include "plankat/host/ZemisAPI.h"

#include <memory>

namespace Zemis {

class TZemisDatabase;

std::shared_ptr<Plankat::IZemisDb> NewDb(const std::shared_ptr<TZemisDatabase>& aDb);

} // namespace Zemis
