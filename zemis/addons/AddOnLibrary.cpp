/*
 * Loads an add-on shared library with dlopen, resolves its five exported entry points by name and
 * keeps them as typed function pointers, so the other methods call straight through them.
 * CreateAddOn goes from the exported class-object function to a class factory and then to an
 * add-on object, and turns any failed HRESULT into an exception whose text comes from HResultText.
 * The object owns the library handle and closes it in the destructor, or in the constructor when
 * resolving fails.
 */
#include "zemis/addons/AddOnLibrary.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <dlfcn.h>

namespace Zemis {

using namespace Plankat;

std::string HResultText(HRESULT aResult)
{
    // Only these codes get a name; any other value prints as hexadecimal alone.
    static const std::pair<HRESULT, const char*> cNames[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
        {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
        {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
    };
    // Casting through uint32_t before widening keeps a negative code as its unsigned bit pattern
    // instead of a sign-extended value, so exactly eight digits print.
    std::string text = Format("0x%.8X", {int64_t(uint32_t(aResult))});
    for (auto& [code, name] : cNames)
        if (code == aResult)
            return text + " (" + name + ")";
    return text;
}

TAddOnLibrary::TAddOnLibrary(const std::string& aPath) : FPath(aPath)
{
    // RTLD_NOW resolves all of the library's symbols at load time, so an unresolved dependency
    // fails here rather than at a later call; RTLD_LOCAL keeps its symbols out of the global
    // namespace used by libraries loaded later.
    FHandle = dlopen(aPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* err = dlerror();
        throw Exception("Cannot load the add-on library \"" + aPath + "\": " + (err ? err : "unknown error"));
    }
    // The destructor does not run when a constructor throws, so the catch below closes the handle
    // itself before passing the exception from Resolve on.
    try {
        FGetClassObject = reinterpret_cast<TDllGetClassObject>(Resolve("DllGetClassObject"));
        FCanUnloadNow = reinterpret_cast<TDllCanUnloadNow>(Resolve("DllCanUnloadNow"));
        FRegisterServer = reinterpret_cast<TDllRegisterServer>(Resolve("DllRegisterServer"));
        FUnregisterServer = reinterpret_cast<TDllUnregisterServer>(Resolve("DllUnregisterServer"));
        FRegisterAddOn = reinterpret_cast<TVxDllRegisterAddOn>(Resolve("VxDllRegisterAddOn"));
    } catch (...) {
        dlclose(FHandle);
        throw;
    }
}

TAddOnLibrary::~TAddOnLibrary()
{
    if (FHandle)
        dlclose(FHandle);
}

void* TAddOnLibrary::Resolve(const char* aName) const
{
    void* p = dlsym(FHandle, aName);
    if (!p)
        throw Exception("The library \"" + FPath + "\" is not an add-on: it does not export " + aName);
    return p;
}

HRESULT TAddOnLibrary::RegisterAddOn(const std::string& anAppId, bool anActive) const
{
    // An empty application id reaches the library as a null pointer, and the flag as 1 or 0.
    return FRegisterAddOn(anAppId.empty() ? nullptr : anAppId.c_str(), anActive ? 1 : 0);
}

TVxPtr<IVxAddOn> TAddOnLibrary::CreateAddOn(const TGUID& aClsID) const
{
    TVxPtr<IVxClassFactory> factory;
    HRESULT hr = FGetClassObject(&aClsID, &IID::IClassFactory, factory.OutVoid());
    // Both results are checked, so a call that reports success but leaves the factory null is also
    // treated as a failure.
    if (Failed(hr) || !factory)
        throw Exception("The library \"" + FPath + "\" has no class " + GUIDToString(aClsID) + " (" + HResultText(hr) +
                        ")");
    TVxPtr<IVxAddOn> addon;
    hr = factory->CreateInstance(nullptr, IID::IVxAddOn, addon.OutVoid());
    if (Failed(hr) || !addon)
        throw Exception("Cannot create the add-on " + GUIDToString(aClsID) + " (" + HResultText(hr) + ")");
    return addon;
}

} // namespace Zemis
