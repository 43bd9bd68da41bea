#pragma once
// The base of every add-on object: its attribute record, its class factory, the host interfaces it
// takes at Initialize, the windows it owns, and the process-wide list of add-on objects.
#include "plankat/addon/vx/VxComPtr.h"
#include "plankat/host/ZemisAPI.h"

#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class TVxAddonFactory;

// A window the add-on owns until it is closed or the add-on is disconnected.
class TAddonForm {
public:
    virtual ~TAddonForm() = default;
};

class TVxCustomAddon {
public:
    // Joins the process-wide add-on list and creates the class factory.
    TVxCustomAddon(const TGUID& aClsID, const std::string& aName, const std::string& aHint, int32_t anOptions,
                   int32_t anSDKVersion);
    virtual ~TVxCustomAddon();
    TVxCustomAddon(const TVxCustomAddon&) = delete;
    TVxCustomAddon& operator=(const TVxCustomAddon&) = delete;

    virtual void GetAttrs(TVxAddOnAttrs& anAttrs);
    virtual void Initialize(IVxAddOnManager* aManager);
    virtual void Uninitialize();
    // Adds the add-on's macros to the list.
    virtual void GetMacroList(IVxMacroAttrsList* aList);
    virtual void ExecuteMacro(int32_t aCommand, const std::string& aParams);
    virtual void Notify(int32_t aCode, IVxParamsList* aParams);
    // True when a bitmap was written.
    virtual bool GetBitmap(IVxStream* aStream, int32_t aNumber);

    const TVxAddOnAttrs& Attrs() const { return FAttrs; }
    std::string Name() const { return FAttrs.Name.Get(); }
    std::string Hint() const { return FAttrs.Hint.Get(); }
    const TGUID& ClsID() const { return FAttrs.ClsID; }
    bool Connected() const { return FConnected; }
    TVxAddonFactory* Factory() const { return FFactory; }
    // Called by a factory that goes away first.
    void DetachFactory() { FFactory = nullptr; }

    // The host automation root behind the add-on manager; fails with "Interface not supported".
    ZPtr<IZemisApplication> GetZemisApplication() const;
    // Reads a database property through the host's GIS database interface: false when the
    // database has none; a host failure raises EHResultError.
    bool ReadDatabaseProperty(const std::string& aName, std::string& aBytes) const;

    intptr_t ApplicationHandle() const { return FApplicationHandle; }
    const std::string& ApplicationTitle() const { return FApplicationTitle; }
    intptr_t ParentWindowHandle() const { return FParentWindowHandle; }
    void SetParentWindowHandle(intptr_t aHandle) { FParentWindowHandle = aHandle; }

    size_t FormCount() const { return FForms.size(); }
    TAddonForm* GetForm(size_t anIndex) const { return FForms.at(anIndex).get(); }
    void AddForm(std::unique_ptr<TAddonForm> aForm) { FForms.push_back(std::move(aForm)); }
    std::unique_ptr<TAddonForm> RemoveForm(TAddonForm* aForm);
    // Frees every owned form, the last first.
    void DestroyForms();

protected:
    TVxAddOnAttrs FAttrs{};
    TVxPtr<IVxAddOnManager> FManager;
    TVxPtr<IVxGISDatabase> FGISDatabase;
    TVxPtr<IVxMapProject> FMapProject;
    TVxPtr<IVxMapObjects> FMapObjects;
    TVxPtr<IVxMapView> FMapView;
    TVxPtr<IVxGeometryLib> FGeometryLib;
    TVxPtr<IVxPreferences> FPreferences;

private:
    TVxAddonFactory* FFactory = nullptr;
    bool FConnected = false;
    intptr_t FApplicationHandle = 0;
    intptr_t FParentWindowHandle = 0;
    std::string FApplicationTitle;
    std::vector<std::unique_ptr<TAddonForm>> FForms;
};

// The add-on objects of this library, in creation order.
std::vector<TVxCustomAddon*>& VxAddonList();

} // namespace Plankat
