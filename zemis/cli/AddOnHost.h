#pragma once
// The add-on manager a command hands to the add-ons it runs over an opened host.
#include "plankat/addon/vx/VxComPtr.h"
#include "zemis/addons/AddOnManager.h"
#include "zemis/app/ZemisHost.h"

#include <memory>
#include <string>

namespace Zemis {

// Database properties come from the host; dialogs are not set.
Plankat::TVxPtr<TAddOnManager> NewAddOnManager(const std::shared_ptr<TZemisHost>& aHost, const std::string& aDbFile);

} // namespace Zemis
