#pragma once
// The host's view of the registry: which add-ons are registered, whether they are active, and
// which library serves each class id.
#include "plankat/support/Registry.h"

#include <string>
#include <vector>

namespace Zemis {

struct TRegisteredAddOn {
    std::string ClsID;   // registry form, 38 characters
    std::string Hint;    // the key's default value
    bool Active = false; // "Active" is "1"
    std::string Library; // path recorded for the class id; empty when the class is not registered
};

// Add-ons registered for every application, or for one application id when given. Reads the registry
// once.
std::vector<TRegisteredAddOn> ListAddOns(const Plankat::TRegistry& aRegistry, const std::string& anAppId = "");

// The library recorded for a class id ("" when none).
std::string AddOnLibrary(const Plankat::TRegistryKeys& aKeys, const std::string& aClsID);

// Removes every add-on key (all applications) whose class is served by the library, in one
// read-modify-write of the registry.
void RemoveAddOnsOfLibrary(Plankat::TRegistry& aRegistry, const std::string& aLibrary);

} // namespace Zemis
