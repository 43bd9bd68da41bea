#pragma once
// The macro list the add-on hands to the host: heap copies of macro records.
#include "plankat/addon/vx/VxInterfaces.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Plankat {

// Base for interface objects that may live inside an outer object: with an outer object, reference
// counting and interface queries go to it; without one, the object counts its own references.
class TAggregatedInterface {
public:
    explicit TAggregatedInterface(IVxUnknown* anOuter) : FOuter(anOuter) {}
    virtual ~TAggregatedInterface() = default;

protected:
    HRESULT DoQueryInterface(IVxUnknown* aSelf, const TGUID& anIID, const TGUID& anOwnIID, void** anObj);
    uint32_t DoAddRef();
    uint32_t DoRelease();

private:
    IVxUnknown* FOuter;
    std::atomic<uint32_t> FRefCount{0};
};

class IVxMacroAttrsListImp final : public IVxMacroAttrsList, public TAggregatedInterface {
public:
    explicit IVxMacroAttrsListImp(IVxUnknown* anOuter = nullptr) : TAggregatedInterface(anOuter) {}
    ~IVxMacroAttrsListImp() override;

    HRESULT QueryInterface(const TGUID& anIID, void** anObj) override;
    uint32_t AddRef() override { return DoAddRef(); }
    uint32_t Release() override { return DoRelease(); }

    HRESULT GetItem(int32_t anIndex, TVxMacroAttrs* anAttrs) override;
    HRESULT GetCount(int32_t* aCount) override;
    HRESULT Clear() override;
    HRESULT Add(int32_t anIndex, const TVxMacroAttrs* anAttrs) override;

private:
    void DoClear();
    std::vector<std::unique_ptr<TVxMacroAttrs>> FItems;
};

} // namespace Plankat
