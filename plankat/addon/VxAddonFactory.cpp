/*
 * Each add-on owns one class factory. Every CreateInstance call makes a new proxy that holds a
 * reference to that factory and reaches the add-on only through it. A proxy forwards each host
 * call to the add-on and turns std::exception into a reported error and E_FAIL. Live proxies and
 * server locks are counted, and VxCanUnloadNow allows unloading only when both counts are zero.
 */
#include "plankat/addon/VxAddonFactory.h"

#include "plankat/addon/VxCustomAddon.h"
#include "plankat/addon/VxErrors.h"
#include "plankat/addon/VxMacroAttrsList.h"
#include "plankat/addon/vx/VxComPtr.h"

namespace Plankat {

std::atomic<int>& VxServerObjectCount()
{
    static std::atomic<int> count{0};
    return count;
}

std::atomic<int>& VxServerLockCount()
{
    static std::atomic<int> count{0};
    return count;
}


HRESULT TVxAddonFactory::QueryInterface(const TGUID& anIID, void** anObj)
{
    return AnswerForInterface(this, anIID, IID::IClassFactory, anObj);
}

uint32_t TVxAddonFactory::Release()
{
    uint32_t n = --FRefs;
    // If the add-on still points at this factory when the last reference goes, the add-on is told
    // to forget it before the factory is deleted.
    if (n == 0) {
        if (FAddon)
            FAddon->DetachFactory();
        delete this;
    }
    return n;
}

HRESULT TVxAddonFactory::CreateInstance(IVxUnknown* anOuter, const TGUID& anIID, void** anObj)
{
    if (!anObj)
        return E_POINTER;
    *anObj = nullptr;
    if (anOuter)
        return CLASS_E_NOAGGREGATION;
    // The add-on has already detached, so no new proxies can be made.
    if (!FAddon)
        return E_UNEXPECTED;
    TVxPtr<TVxAddonProxy> proxy(new TVxAddonProxy(this));
    return proxy->QueryInterface(anIID, anObj);
}

HRESULT TVxAddonFactory::LockServer(int32_t aLock)
{
    // Locks change only the server lock counter, not the factory's own references.
    if (aLock)
        ++VxServerLockCount();
    else
        --VxServerLockCount();
    return S_OK;
}

TVxAddonProxy::TVxAddonProxy(TVxAddonFactory* aFactory) : FFactory(aFactory)
{
    // A proxy keeps its factory alive and counts as a live server object until its destructor
    // reverses both.
    FFactory->AddRef();
    ++VxServerObjectCount();
}

TVxAddonProxy::~TVxAddonProxy()
{
    FFactory->Release();
    --VxServerObjectCount();
}

HRESULT TVxAddonProxy::QueryInterface(const TGUID& anIID, void** anObj)
{
    return AnswerForInterface(this, anIID, IID::IVxAddOn, anObj);
}

uint32_t TVxAddonProxy::Release()
{
    uint32_t n = --FRefs;
    if (n == 0)
        delete this;
    return n;
}

template <class F>
HRESULT TVxAddonProxy::Forward(F&& aCall)
{
    TVxCustomAddon* addon = FFactory->Addon();
    // Checked on every call, because the add-on may detach while the host still holds proxies.
    if (!addon)
        return E_UNEXPECTED;
    try {
        return aCall(*addon);
    } catch (const std::exception& e) {
        // The error is reported under the add-on's hint. The host sees only E_FAIL.
        ReportVxError(addon->Hint(), e.what());
        return E_FAIL;
    }
}

HRESULT TVxAddonProxy::GetAttrs(TVxAddOnAttrs* anAttrs)
{
    if (!anAttrs)
        return E_POINTER;
    return Forward([&](TVxCustomAddon& a) {
        a.GetAttrs(*anAttrs);
        return S_OK;
    });
}

HRESULT TVxAddonProxy::Initialize(IVxAddOnManager* aManager)
{
    return Forward([&](TVxCustomAddon& a) {
        a.Initialize(aManager);
        return S_OK;
    });
}

HRESULT TVxAddonProxy::Uninitialize()
{
    return Forward([&](TVxCustomAddon& a) {
        a.Uninitialize();
        return S_OK;
    });
}

HRESULT TVxAddonProxy::GetMacroList(IVxMacroAttrsList** aList)
{
    if (!aList)
        return E_POINTER;
    *aList = nullptr;
    return Forward([&](TVxCustomAddon& a) {
        TVxPtr<IVxMacroAttrsListImp> list(new IVxMacroAttrsListImp);
        CheckVx(list->Clear());
        a.GetMacroList(list.Get());
        // The extra reference is the one handed to the caller through aList.
        list->AddRef();
        *aList = list.Get();
        return S_OK;
    });
}

HRESULT TVxAddonProxy::ExecuteMacro(int32_t aCommand, const TVxString* aParams)
{
    // A null parameter string becomes an empty one. It is copied before forwarding.
    std::string params = aParams ? aParams->Get() : std::string();
    return Forward([&](TVxCustomAddon& a) {
        a.ExecuteMacro(aCommand, params);
        return S_OK;
    });
}

HRESULT TVxAddonProxy::Notify(int32_t aCode, IVxParamsList* aParams)
{
    return Forward([&](TVxCustomAddon& a) {
        a.Notify(aCode, aParams);
        return S_OK;
    });
}

HRESULT TVxAddonProxy::GetBitmap(IVxStream* aStream, int32_t aNumber)
{
    // A bitmap that was not supplied is reported as S_FALSE.
    return Forward([&](TVxCustomAddon& a) { return a.GetBitmap(aStream, aNumber) ? S_OK : S_FALSE; });
}

HRESULT VxGetClassObject(const TGUID& aClsID, const TGUID& anIID, void** anObj)
{
    if (!anObj)
        return E_POINTER;
    *anObj = nullptr;
    // The first add-on whose class id matches and that still has a factory answers the query.
    for (TVxCustomAddon* addon : VxAddonList())
        if (addon->ClsID() == aClsID && addon->Factory())
            return addon->Factory()->QueryInterface(anIID, anObj);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT VxCanUnloadNow()
{
    return (VxServerObjectCount() == 0 && VxServerLockCount() == 0) ? S_OK : S_FALSE;
}

} // namespace Plankat
