/*
 * Implements the host object handed to add-ons: a single reference-counted instance that
 * QueryInterface exposes under each interface it inherits. It answers with data from the
 * application, the property reader and the database file name given at construction. Calls that
 * touch the application run through Guarded, so an exception never crosses the interface; it
 * becomes E_FAIL, and its text can be read back through GetLastError. Without an application, the
 * window, project and view calls answer with empty values instead of failing, and several calls
 * return fixed answers. Errors that add-ons report and messages they show are kept in lists the
 * host can read afterwards.
 */
#include "zemis/addons/AddOnManager.h"

#include <exception>

namespace Zemis {

using namespace Plankat;

namespace {
// The application window of the headless host; the main window's handle comes from the host root.
constexpr intptr_t cApplicationHandle = 1;
const char* const cApplicationTitle = "Zemis";
} // namespace

// Only std::exception is caught here, and its source is always recorded as "Zemis"; any other
// exception type propagates to the caller.
template <class F>
HRESULT TAddOnManager::Guarded(F&& aCall)
{
    try {
        return aCall();
    } catch (const std::exception& e) {
        SetLastError("Zemis", e.what());
        return E_FAIL;
    }
}

TAddOnManager::TAddOnManager(ZPtr<IZemisApplication> anApp, TPropertyReader aPropertyReader, std::string aDatabaseFile)
    : FApp(std::move(anApp)), FPropertyReader(std::move(aPropertyReader)), FDatabaseFile(std::move(aDatabaseFile))
{
}

TAddOnManager* TAddOnManager::New(ZPtr<IZemisApplication> anApp, TPropertyReader aPropertyReader,
                                  std::string aDatabaseFile)
{
    auto* m = new TAddOnManager(std::move(anApp), std::move(aPropertyReader), std::move(aDatabaseFile));
    // The count starts at zero, so this AddRef gives the caller the one reference it must later
    // Release.
    m->AddRef();
    return m;
}

HRESULT TAddOnManager::QueryInterface(const TGUID& anIID, void** anObj)
{
    if (!anObj)
        return E_POINTER;
    void* p = nullptr;
    // IUnknown maps through the IVxAddOnManager base, so every request for it returns the same
    // pointer. The automation root is offered only when an application was given; otherwise that
    // query falls through to E_NOINTERFACE.
    if (anIID == IID::IUnknown || anIID == IID::IVxAddOnManager)
        p = static_cast<IVxAddOnManager*>(this);
    else if (anIID == IID::IVxErrorInfo)
        p = static_cast<IVxErrorInfo*>(this);
    else if (anIID == IID::IVxGISDatabase)
        p = static_cast<IVxGISDatabase*>(this);
    else if (anIID == IID::IVxMapProject)
        p = static_cast<IVxMapProject*>(this);
    else if (anIID == IID::IVxMapObjects)
        p = static_cast<IVxMapObjects*>(this);
    else if (anIID == IID::IVxMapView)
        p = static_cast<IVxMapView*>(this);
    else if (anIID == IID::IVxGeometryLib)
        p = static_cast<IVxGeometryLib*>(this);
    else if (anIID == IID::IVxPreferences)
        p = static_cast<IVxPreferences*>(this);
    else if (anIID == IID::IVxZemisAutomation && FApp)
        p = static_cast<IVxZemisAutomation*>(this);
    else if (anIID == IID::IVxAddOnDialogs)
        p = static_cast<IVxAddOnDialogs*>(this);
    *anObj = p;
    // *anObj was already assigned, so a failed query leaves it null.
    if (!p)
        return E_NOINTERFACE;
    // A successful query hands out a new reference that the caller must release.
    AddRef();
    return S_OK;
}

uint32_t TAddOnManager::Release()
{
    // The decrement and the read happen as one atomic step, so two concurrent releases cannot both
    // see zero. The destructor is private, so the object is destroyed only through this delete.
    uint32_t n = --FRefs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT TAddOnManager::GetMainWindowHandle(intptr_t* aHandle)
{
    if (!aHandle)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        *aHandle = FApp ? FApp->MainWindow()->Handle() : 0;
        return S_OK;
    });
}

HRESULT TAddOnManager::GetApplicationHandle(intptr_t* aHandle)
{
    if (!aHandle)
        return E_POINTER;
    *aHandle = cApplicationHandle;
    return S_OK;
}

HRESULT TAddOnManager::GetWindowText(intptr_t aHandle, TVxString* aText)
{
    if (!aText)
        return E_POINTER;
    // Only the application handle has a title; any other handle gets empty text.
    aText->Set(aHandle == cApplicationHandle ? cApplicationTitle : "");
    return S_OK;
}

HRESULT TAddOnManager::ReportError(const TVxString* aSource, const TVxString* aMessage)
{
    // A null source or message is recorded as empty text. Each report is appended to the list and
    // also becomes the last error, overwriting one set by SetLastError.
    TReportedError e{aSource ? aSource->Get() : "", aMessage ? aMessage->Get() : ""};
    FErrors.push_back(e);
    FLastError = e;
    return S_OK;
}

HRESULT TAddOnManager::GetLastError(TVxString* aMessage, TVxString* aSource)
{
    if (!aMessage || !aSource)
        return E_POINTER;
    aMessage->Set(FLastError.Message);
    aSource->Set(FLastError.Source);
    return S_OK;
}

void TAddOnManager::SetLastError(const std::string& aSource, const std::string& aMessage)
{
    FLastError = {aSource, aMessage};
}

HRESULT TAddOnManager::GetProperty(const TVxString* aName, IVxStream* aStream)
{
    if (!aName || !aStream)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        std::string bytes;
        // S_FALSE, not a failure, when there is no reader or the database has no such property;
        // nothing is written to the stream then.
        if (!FPropertyReader || !FPropertyReader(aName->Get(), bytes))
            return S_FALSE;
        size_t pos = 0;
        while (pos < bytes.size()) {
            // Writes at most 1<<20 (1,048,576) bytes per call: a 3,000,000-byte property goes out
            // as 1,048,576, 1,048,576 and 902,848 bytes when each write takes its whole chunk.
            uint32_t chunk = uint32_t(std::min<size_t>(bytes.size() - pos, 1u << 20));
            uint32_t written = 0;
            HRESULT hr = aStream->Write(bytes.data() + pos, chunk, &written);
            // A write that takes fewer bytes than offered is continued from where it stopped. A
            // write that takes none would loop forever, so it ends the call as a failure.
            if (Failed(hr) || written == 0) {
                SetLastError("Zemis", "Cannot write the database property \"" + aName->Get() + "\"");
                return E_FAIL;
            }
            pos += written;
        }
        return S_OK;
    });
}

HRESULT TAddOnManager::GetFileName(TVxString* aName)
{
    if (!aName)
        return E_POINTER;
    aName->Set(FDatabaseFile);
    return S_OK;
}

HRESULT TAddOnManager::GetName(TVxString* aName)
{
    if (!aName)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        // No application or no active project view gives an empty name.
        auto view = FApp ? FApp->ActiveProjectView() : nullptr;
        aName->Set(view ? view->Project()->Name() : "");
        return S_OK;
    });
}

HRESULT TAddOnManager::GetCount(int32_t* aCount)
{
    if (!aCount)
        return E_POINTER;
    *aCount = 0;
    return S_OK;
}

HRESULT TAddOnManager::Invalidate()
{
    return Guarded([&]() -> HRESULT {
        if (FApp)
            FApp->MainWindow()->MapWindow()->Invalidate();
        return S_OK;
    });
}

HRESULT TAddOnManager::GetVersion(int32_t* aVersion)
{
    if (!aVersion)
        return E_POINTER;
    *aVersion = 260;
    return S_OK;
}

HRESULT TAddOnManager::GetValue(const TVxString* aKey, TVxString* aValue)
{
    if (!aKey || !aValue)
        return E_POINTER;
    // Every key is answered with empty text and S_FALSE.
    aValue->Set("");
    return S_FALSE;
}

HRESULT TAddOnManager::GetApplication(std::shared_ptr<IZemisApplication>* anApp)
{
    if (!anApp)
        return E_POINTER;
    *anApp = FApp;
    // The pointer is copied out even when it is empty, so the caller gets null together with
    // E_NOINTERFACE.
    return FApp ? S_OK : E_NOINTERFACE;
}

void TAddOnManager::SetDialogs(TPasswordQuery aQuery, TMessageSink aSink)
{
    FPasswordQuery = std::move(aQuery);
    FMessageSink = std::move(aSink);
}

HRESULT TAddOnManager::QueryPassword(const std::string* aCaption, std::string* aText)
{
    if (!aCaption || !aText)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        // The answer starts empty, so a cancelled or absent query leaves no stale text; S_FALSE
        // reports the cancel.
        aText->clear();
        return FPasswordQuery && FPasswordQuery(*aCaption, *aText) ? S_OK : S_FALSE;
    });
}

HRESULT TAddOnManager::ShowMessage(const std::string* aText)
{
    if (!aText)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        // The message is recorded before the sink runs, so it stays in ShownMessages even when the
        // sink throws and Guarded returns E_FAIL.
        FMessages.push_back(*aText);
        if (FMessageSink)
            FMessageSink(*aText);
        return S_OK;
    });
}

} // namespace Zemis
