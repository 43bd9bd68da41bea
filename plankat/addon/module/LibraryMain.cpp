// The add-on library: its exported entry points and the add-on object that lives while it is loaded.
#include "plankat/addon/PlankatAddon.h"
#include "plankat/addon/Registration.h"
#include "plankat/addon/VxAddonFactory.h"

#include <memory>

using namespace Plankat;

namespace {
// Created when the library loads, freed when it unloads.
struct TLibraryState {
    std::unique_ptr<TPlankatAddon> Addon = std::make_unique<TPlankatAddon>();
};
TLibraryState gLibrary;
} // namespace

#define PLANKAT_EXPORT extern "C" __attribute__((visibility("default")))

PLANKAT_EXPORT HRESULT DllGetClassObject(const TGUID* aClsID, const TGUID* anIID, void** anObj)
{
    if (!aClsID || !anIID)
        return E_POINTER;
    return VxGetClassObject(*aClsID, *anIID, anObj);
}

PLANKAT_EXPORT HRESULT DllCanUnloadNow() { return VxCanUnloadNow(); }

PLANKAT_EXPORT HRESULT DllRegisterServer()
{
    TRegistry registry;
    return VxRegisterServer(registry, ModuleFileName());
}

PLANKAT_EXPORT HRESULT DllUnregisterServer()
{
    TRegistry registry;
    return VxUnregisterServer(registry);
}

PLANKAT_EXPORT HRESULT VxDllRegisterAddOn(const char* anAppId, int32_t anActive)
{
    try {
        TRegistry registry;
        return VxRegisterAddOns(registry, anAppId, anActive);
    } catch (...) {
        return E_FAIL;
    }
}
