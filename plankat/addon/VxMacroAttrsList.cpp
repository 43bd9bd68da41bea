/*
 * Implements the macro list the host reads. Each list call runs inside Guarded, so a
 * std::exception from an index or null check is reported to the host and returned as E_FAIL
 * instead of leaving the interface. Reference counting and queries go through
 * TAggregatedInterface.
 */
#include "plankat/addon/VxMacroAttrsList.h"

#include "plankat/addon/VxErrors.h"
#include "plankat/addon/vx/VxComPtr.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
const char* const cMacroListSource = "Список макросов";

template <class F>
HRESULT Guarded(F&& aCall)
{
    try {
        aCall();
        return S_OK;
    } catch (const std::exception& e) {
        ReportVxError(cMacroListSource, e.what());
        return E_FAIL;
    }
}
} // namespace

HRESULT TAggregatedInterface::DoQueryInterface(IVxUnknown* aSelf, const TGUID& anIID, const TGUID& anOwnIID, void** anObj)
{
    if (FOuter)
        return FOuter->QueryInterface(anIID, anObj);
    return AnswerForInterface(aSelf, anIID, anOwnIID, anObj);
}

uint32_t TAggregatedInterface::DoAddRef()
{
    if (FOuter)
        return FOuter->AddRef();
    // Without an outer object the count starts at zero, so the first AddRef makes it 1 and the
    // matching Release deletes the object through the virtual destructor.
    return ++FRefCount;
}

uint32_t TAggregatedInterface::DoRelease()
{
    if (FOuter)
        return FOuter->Release();
    uint32_t n = --FRefCount;
    if (n == 0)
        delete this;
    return n;
}

IVxMacroAttrsListImp::~IVxMacroAttrsListImp() { DoClear(); }

HRESULT IVxMacroAttrsListImp::QueryInterface(const TGUID& anIID, void** anObj)
{
    return DoQueryInterface(this, anIID, IID::IVxMacroAttrsList, anObj);
}

HRESULT IVxMacroAttrsListImp::GetItem(int32_t anIndex, TVxMacroAttrs* anAttrs)
{
    return Guarded([&] {
        // Valid indexes run from 0 to count-1; a negative index is rejected here, unlike in Add.
        if (anIndex < 0 || size_t(anIndex) >= FItems.size())
            throw EListError(Format("List index out of bounds (%d)", {anIndex}));
        if (!anAttrs)
            throw EListError("Invalid pointer operation");
        *anAttrs = *FItems[size_t(anIndex)];
    });
}

HRESULT IVxMacroAttrsListImp::GetCount(int32_t* aCount)
{
    return Guarded([&] {
        if (!aCount)
            throw EListError("Invalid pointer operation");
        *aCount = int32_t(FItems.size());
    });
}

void IVxMacroAttrsListImp::DoClear()
{
    // Pops from the back, so the records are freed last first.
    while (!FItems.empty())
        FItems.pop_back();
}

HRESULT IVxMacroAttrsListImp::Clear()
{
    return Guarded([&] { DoClear(); });
}

HRESULT IVxMacroAttrsListImp::Add(int32_t anIndex, const TVxMacroAttrs* anAttrs)
{
    return Guarded([&] {
        if (!anAttrs)
            throw EListError("Invalid pointer operation");
        // A heap copy is stored, so the caller's record need not outlive the call.
        auto copy = std::make_unique<TVxMacroAttrs>(*anAttrs);
        if (anIndex < 0) {
            FItems.push_back(std::move(copy));
            return;
        }
        // With 3 items, index 3 inserts at the end as a negative index would, and index 4 throws,
        // which frees the copy.
        if (size_t(anIndex) > FItems.size())
            throw EListError(Format("List index out of bounds (%d)", {anIndex}));
        FItems.insert(FItems.begin() + anIndex, std::move(copy));
    });
}

} // namespace Plankat
