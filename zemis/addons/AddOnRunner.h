#pragma once
// Runs the registered active add-ons the way the host does: create each add-on object, read its
// attributes, initialise it with the add-on manager, read its macro list, execute the requested
// macros; once every add-on is running, do the host's own work (WhileLoaded); then uninitialise
// them in reverse order and unload their libraries. Prints what it sees.
#include "zemis/addons/AddOnManager.h"

#include "plankat/support/Registry.h"

#include <functional>
#include <ostream>
#include <vector>

namespace Zemis {

struct TAddOnRunOptions {
    std::vector<int32_t> Macros;   // ExecuteMacro calls, in order
    std::vector<int32_t> Notifies; // Notify calls after the macros
    // Runs while every add-on that started is initialised; an exception it throws propagates after
    // the add-ons are shut down.
    std::function<void()> WhileLoaded;
    // Called for each add-on once it is initialised, with its macro list (null when it gave none);
    // the add-on stays valid until WhileLoaded returns.
    std::function<void(Plankat::IVxAddOn* anAddOn, Plankat::IVxMacroAttrsList* aMacros)> Started;
};

// Returns the number of failed add-on calls (0 when everything succeeded).
int RunAddOns(const Plankat::TRegistry& aRegistry, TAddOnManager* aManager, const TAddOnRunOptions& anOptions,
              std::ostream& anOut);

} // namespace Zemis
