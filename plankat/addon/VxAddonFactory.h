#pragma once
// The in-process server side of the add-on interface: the class factory of an add-on object, the
// proxy objects the host talks to, and the counters that decide when the library may unload.
#include "plankat/addon/vx/VxInterfaces.h"

#include <atomic>

namespace Plankat {

class TVxCustomAddon;

// Objects alive and server locks; the library may unload when both are zero.
std::atomic<int>& VxServerObjectCount();
std::atomic<int>& VxServerLockCount();

class TVxAddonFactory final : public IVxClassFactory {
public:
    explicit TVxAddonFactory(TVxCustomAddon* anAddon) : FAddon(anAddon) {}

    HRESULT QueryInterface(const TGUID& anIID, void** anObj) override;
    uint32_t AddRef() override { return ++FRefs; }
    uint32_t Release() override;
    HRESULT CreateInstance(IVxUnknown* anOuter, const TGUID& anIID, void** anObj) override;
    HRESULT LockServer(int32_t aLock) override;

    TVxCustomAddon* Addon() const { return FAddon; }
    // The add-on went away first: the factory no longer reaches it.
    void DetachAddon() { FAddon = nullptr; }

private:
    ~TVxAddonFactory() = default;
    std::atomic<uint32_t> FRefs{0};
    TVxCustomAddon* FAddon;
};

// The object the host holds: forwards every call to the one add-on object of its factory.
class TVxAddonProxy final : public IVxAddOn {
public:
    explicit TVxAddonProxy(TVxAddonFactory* aFactory);

    HRESULT QueryInterface(const TGUID& anIID, void** anObj) override;
    uint32_t AddRef() override { return ++FRefs; }
    uint32_t Release() override;

    HRESULT GetAttrs(TVxAddOnAttrs* anAttrs) override;
    HRESULT Initialize(IVxAddOnManager* aManager) override;
    HRESULT Uninitialize() override;
    HRESULT GetMacroList(IVxMacroAttrsList** aList) override;
    HRESULT ExecuteMacro(int32_t aCommand, const TVxString* aParams) override;
    HRESULT Notify(int32_t aCode, IVxParamsList* aParams) override;
    HRESULT GetBitmap(IVxStream* aStream, int32_t aNumber) override;

private:
    ~TVxAddonProxy();
    template <class F>
    HRESULT Forward(F&& aCall);

    std::atomic<uint32_t> FRefs{0};
    TVxAddonFactory* FFactory;
};

// The standard server entry points over the process-wide add-on list.
HRESULT VxGetClassObject(const TGUID& aClsID, const TGUID& anIID, void** anObj);
HRESULT VxCanUnloadNow();

} // namespace Plankat
