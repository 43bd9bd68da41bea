#pragma once
// An add-on library loaded into the host process, reached only through its exported entry points.
#include "plankat/addon/vx/VxComPtr.h"

#include <memory>
#include <string>

namespace Zemis {

class TAddOnLibrary {
public:
    // Loads the library and resolves its five entry points; throws with a clear message when the
    // file cannot be loaded or an entry point is missing.
    explicit TAddOnLibrary(const std::string& aPath);
    ~TAddOnLibrary();
    TAddOnLibrary(const TAddOnLibrary&) = delete;
    TAddOnLibrary& operator=(const TAddOnLibrary&) = delete;

    const std::string& Path() const { return FPath; }

    Plankat::HRESULT RegisterServer() const { return FRegisterServer(); }
    Plankat::HRESULT UnregisterServer() const { return FUnregisterServer(); }
    Plankat::HRESULT RegisterAddOn(const std::string& anAppId, bool anActive) const;
    bool CanUnloadNow() const { return FCanUnloadNow() == Plankat::S_OK; }

    // DllGetClassObject -> class factory -> a new add-on object; throws when any step fails.
    Plankat::TVxPtr<Plankat::IVxAddOn> CreateAddOn(const Plankat::TGUID& aClsID) const;

private:
    void* Resolve(const char* aName) const;

    std::string FPath;
    void* FHandle = nullptr;
    Plankat::TDllGetClassObject FGetClassObject = nullptr;
    Plankat::TDllCanUnloadNow FCanUnloadNow = nullptr;
    Plankat::TDllRegisterServer FRegisterServer = nullptr;
    Plankat::TDllUnregisterServer FUnregisterServer = nullptr;
    Plankat::TVxDllRegisterAddOn FRegisterAddOn = nullptr;
};

// "0x80004005 (E_FAIL)": the code in hexadecimal, with its name when it is a known one.
std::string HResultText(Plankat::HRESULT aResult);

} // namespace Zemis
