#pragma once
// Self-registration of the library's add-on objects: the server class under
// HKEY_CLASSES_ROOT\CLSID and the add-on keys the host reads under HKEY_LOCAL_MACHINE.
#include "plankat/addon/vx/VxTypes.h"
#include "plankat/support/Registry.h"

#include <string>

namespace Plankat {

// Path of the file (library or program) this code was loaded from.
std::string ModuleFileName();

// The key an add-on is registered under for an application id (null or empty: every application).
std::string AddOnRegistryKey(const char* anAppId, const TGUID& aClsID);

HRESULT VxRegisterServer(TRegistry& aRegistry, const std::string& aLibraryPath);
HRESULT VxUnregisterServer(TRegistry& aRegistry);
// Writes each add-on's key: the default value is its Hint, "Active" is "1" or "0".
// S_OK when all were written; E_FAIL otherwise (what was written stays). Never throws.
HRESULT VxRegisterAddOns(TRegistry& aRegistry, const char* anAppId, int32_t anActive);

} // namespace Plankat
