/*
 * Writes and deletes the registry entries the host needs to find the add-ons in the process-wide
 * list. The server keys for every class go into one Modify call, while each add-on key gets its
 * own. The code also locates the library file the module was loaded from.
 */
#include "plankat/addon/Registration.h"

#include "plankat/addon/VxCustomAddon.h"
#include "plankat/support/Exceptions.h"

#include <dlfcn.h>

namespace Plankat {

std::string ModuleFileName()
{
    Dl_info info{};
    // Asking dladdr about a function of this module yields the file that contains it. An empty
    // string is returned when the lookup fails or gives no name.
    if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

std::string AddOnRegistryKey(const char* anAppId, const TGUID& aClsID)
{
    // With a null or empty id, the base is cAddOnsKey. Otherwise it is the application's key under
    // cAppliedAddOnsKey. The class id string is then appended to either base.
    std::string base = (anAppId && *anAppId) ? JoinRegistryPath(cAppliedAddOnsKey, anAppId) : cAddOnsKey;
    return JoinRegistryPath(base, GUIDToString(aClsID));
}

namespace {
std::string ClassKey(const TGUID& aClsID) { return JoinRegistryPath("CLSID", GUIDToString(aClsID)); }
} // namespace

HRESULT VxRegisterServer(TRegistry& aRegistry, const std::string& aLibraryPath)
{
    try {
        // Every class in one write: the registry gets all of them or none.
        aRegistry.Modify([&](TRegistryKeys& aKeys) {
            for (TVxCustomAddon* addon : VxAddonList()) {
                std::string key = ClassKey(addon->ClsID());
                // Each class gets its hint as the default value, its library path under
                // InprocServer32, and ThreadingModel "Single".
                aKeys.WriteString(TRegistryRoot::rrClassesRoot, key, "", addon->Hint());
                std::string server = JoinRegistryPath(key, "InprocServer32");
                aKeys.WriteString(TRegistryRoot::rrClassesRoot, server, "", aLibraryPath);
                aKeys.WriteString(TRegistryRoot::rrClassesRoot, server, "ThreadingModel", "Single");
            }
        });
        return S_OK;
    } catch (const std::exception&) {
        // Any std::exception from the write becomes SELFREG_E_CLASS.
        return SELFREG_E_CLASS;
    }
}

HRESULT VxUnregisterServer(TRegistry& aRegistry)
{
    try {
        aRegistry.Modify([&](TRegistryKeys& aKeys) {
            for (TVxCustomAddon* addon : VxAddonList())
                aKeys.DeleteKey(TRegistryRoot::rrClassesRoot, ClassKey(addon->ClsID()));
        });
        return S_OK;
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
}

HRESULT VxRegisterAddOns(TRegistry& aRegistry, const char* anAppId, int32_t anActive)
{
    try {
        // Each add-on is written in its own Modify call, so add-ons written before a failure stay
        // registered.
        for (TVxCustomAddon* addon : VxAddonList()) {
            std::string key = AddOnRegistryKey(anAppId, addon->ClsID());
            try {
                aRegistry.Modify([&](TRegistryKeys& aKeys) {
                    aKeys.WriteString(TRegistryRoot::rrLocalMachine, key, "", addon->Hint());
                    aKeys.WriteString(TRegistryRoot::rrLocalMachine, key, "Active", anActive != 0 ? "1" : "0");
                });
            } catch (const std::exception&) {
                // The registry error is replaced by the module's own exception, which the outer
                // catch turns into E_FAIL.
                throw EPlankatAddonException("Ошибка при регистрации расширения");
            }
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Plankat
