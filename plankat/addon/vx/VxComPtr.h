#pragma once
// A counted reference to an add-on interface object (AddRef on copy, Release on drop).
#include "plankat/addon/vx/VxInterfaces.h"

#include <utility>

namespace Plankat {

// QueryInterface of an object that answers for the base interface and one interface of its own.
inline HRESULT AnswerForInterface(IVxUnknown* aSelf, const TGUID& anIID, const TGUID& anOwnIID, void** anObj)
{
    if (!anObj)
        return E_POINTER;
    if (anIID == IID::IUnknown || anIID == anOwnIID) {
        *anObj = aSelf;
        aSelf->AddRef();
        return S_OK;
    }
    *anObj = nullptr;
    return E_NOINTERFACE;
}

template <class T>
class TVxPtr {
public:
    TVxPtr() = default;
    TVxPtr(T* aPtr) : FPtr(aPtr) { if (FPtr) FPtr->AddRef(); }
    TVxPtr(const TVxPtr& o) : TVxPtr(o.FPtr) {}
    TVxPtr(TVxPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
    ~TVxPtr() { Reset(); }
    TVxPtr& operator=(TVxPtr o) noexcept { std::swap(FPtr, o.FPtr); return *this; }

    // Takes over a reference the caller already owns (an out-parameter of a call).
    static TVxPtr Attach(T* aPtr) { TVxPtr p; p.FPtr = aPtr; return p; }
    // For out-parameters: drops the current reference and gives the slot.
    T** Out() { Reset(); return &FPtr; }
    void** OutVoid() { Reset(); return reinterpret_cast<void**>(&FPtr); }

    void Reset() { if (FPtr) { T* p = std::exchange(FPtr, nullptr); p->Release(); } }
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

    // Asks any object for interface U; an empty pointer when it does not answer.
    template <class U>
    TVxPtr<U> Query(const TGUID& anIID) const
    {
        TVxPtr<U> r;
        if (FPtr && Failed(FPtr->QueryInterface(anIID, r.OutVoid())))
            r.Reset();
        return r;
    }

private:
    T* FPtr = nullptr;
};

} // namespace Plankat
