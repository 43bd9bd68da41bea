#pragma once
// For a program that links the host instead of being loaded by it: opens a host database and gives
// its automation root. Defined by the host.
#include "plankat/host/ZemisAPI.h"

#include <string>

namespace Plankat {

// The automation root over one existing database file; a missing, foreign or corrupt file raises
// the host's error. Every change is stored when it is made; dropping the last reference to the root
// (and to what was taken from it) closes the database. Opened read-only, the database and its folder
// stay exactly as they were and every write fails.
ZPtr<IZemisApplication> OpenZemisDatabase(const std::string& aPath, bool aReadOnly);

// A property of the database file as the host hands it to add-ons (for example
// "Zemis.Database\\Configuration"); false when the database has none. The file is read only.
bool ReadZemisDatabaseProperty(const std::string& aPath, const std::string& aName, std::string& aBytes);

} // namespace Plankat
