/*
 * The base add-on object adds itself to the process-wide add-on list and creates the factory it
 * holds one reference to. Its destructor undoes both after detaching that factory. Initialize
 * obtains every required host interface from the manager, and any missing one throws
 * EIntfCastError. Uninitialize destroys the forms and releases the interfaces. Helpers read a
 * database property through an in-memory stream and keep the list of owned forms.
 */
#include "plankat/addon/VxCustomAddon.h"

#include "plankat/addon/VxAddonFactory.h"
#include "plankat/addon/VxErrors.h"
#include "plankat/support/Exceptions.h"

#include <algorithm>

namespace Plankat {

std::vector<TVxCustomAddon*>& VxAddonList()
{
    static std::vector<TVxCustomAddon*> list;
    return list;
}

TVxCustomAddon::TVxCustomAddon(const TGUID& aClsID, const std::string& aName, const std::string& aHint,
                               int32_t anOptions, int32_t anSDKVersion)
{
    FAttrs.ClsID = aClsID;
    FAttrs.Name.Set(aName);
    FAttrs.Hint.Set(aHint);
    FAttrs.Options = anOptions;
    FAttrs.SDKVersion = anSDKVersion;
    // The add-on is listed before its factory exists. Its own reference keeps the factory alive
    // while proxies come and go.
    VxAddonList().push_back(this);
    FFactory = new TVxAddonFactory(this);
    FFactory->AddRef();
}

TVxCustomAddon::~TVxCustomAddon()
{
    if (FFactory) {
        TVxAddonFactory* f = FFactory;
        FFactory = nullptr;
        // The factory is detached before the release, so its last Release makes no call back into
        // this object. Proxies still held afterwards get E_UNEXPECTED.
        f->DetachAddon();
        f->Release();
    }
    DestroyForms();
    auto& list = VxAddonList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TVxCustomAddon::GetAttrs(TVxAddOnAttrs& anAttrs) { anAttrs = FAttrs; }

namespace {
template <class T>
TVxPtr<T> RequireInterface(IVxUnknown* anObj, const TGUID& anIID)
{
    TVxPtr<T> r;
    // Throws when the object is null, when the query fails, or when it succeeds but yields null.
    if (!anObj || Failed(anObj->QueryInterface(anIID, r.OutVoid())) || !r)
        throw EIntfCastError();
    return r;
}
} // namespace

void TVxCustomAddon::Initialize(IVxAddOnManager* aManager)
{
    if (!aManager)
        throw EIntfCastError();
    // If any query throws, the members set before it stay set and FConnected stays false.
    SetVxErrorInfo(RequireInterface<IVxErrorInfo>(aManager, IID::IVxErrorInfo).Get());
    FManager = RequireInterface<IVxAddOnManager>(aManager, IID::IVxAddOnManager);
    FGISDatabase = RequireInterface<IVxGISDatabase>(aManager, IID::IVxGISDatabase);
    FMapProject = RequireInterface<IVxMapProject>(aManager, IID::IVxMapProject);
    FMapObjects = RequireInterface<IVxMapObjects>(aManager, IID::IVxMapObjects);
    FMapView = RequireInterface<IVxMapView>(aManager, IID::IVxMapView);
    FGeometryLib = RequireInterface<IVxGeometryLib>(aManager, IID::IVxGeometryLib);
    FPreferences = RequireInterface<IVxPreferences>(aManager, IID::IVxPreferences);

    CheckVx(FManager->GetApplicationHandle(&FApplicationHandle));
    TVxString title{};
    // A missing window title is not an error. The title is cut to at most 1024 characters.
    if (Succeeded(FManager->GetWindowText(FApplicationHandle, &title)))
        FApplicationTitle = title.Get().substr(0, 1024);
    CheckVx(FManager->GetMainWindowHandle(&FParentWindowHandle));
    // Set only after every interface and handle was obtained.
    FConnected = true;
}

void TVxCustomAddon::Uninitialize()
{
    // Forms are destroyed while the host interfaces are still held.
    DestroyForms();
    FConnected = false;
    FParentWindowHandle = 0;
    FApplicationHandle = 0;
    FPreferences.Reset();
    FGeometryLib.Reset();
    FMapView.Reset();
    FMapObjects.Reset();
    FMapProject.Reset();
    FGISDatabase.Reset();
    FManager.Reset();
    SetVxErrorInfo(nullptr);
}

// The defaults do nothing. GetBitmap returning false makes the proxy answer S_FALSE.
void TVxCustomAddon::GetMacroList(IVxMacroAttrsList*) {}
void TVxCustomAddon::ExecuteMacro(int32_t, const std::string&) {}
void TVxCustomAddon::Notify(int32_t, IVxParamsList*) {}
bool TVxCustomAddon::GetBitmap(IVxStream*, int32_t) { return false; }

ZPtr<IZemisApplication> TVxCustomAddon::GetZemisApplication() const
{
    auto automation = RequireInterface<IVxZemisAutomation>(FManager.Get(), IID::IVxZemisAutomation);
    ZPtr<IZemisApplication> app;
    CheckVx(automation->GetApplication(&app));
    // A successful call that still yields no application is treated as a missing interface.
    if (!app)
        throw EIntfCastError();
    return app;
}

namespace {
// A growable in-memory stream the host writes a property into.
class TVxMemoryStream final : public IVxStream {
public:
    HRESULT QueryInterface(const TGUID& anIID, void** anObj) override
    {
        return AnswerForInterface(this, anIID, IID::IVxStream, anObj);
    }
    uint32_t AddRef() override { return ++FRefs; }
    uint32_t Release() override
    {
        uint32_t n = --FRefs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT Read(void* aBuffer, uint32_t aCount, uint32_t* aRead) override
    {
        // At most the unread remainder is copied. For example, with 10 bytes stored, FPos at 8 and
        // aCount 5, two bytes are read and FPos becomes 10.
        uint32_t n = uint32_t(std::min<size_t>(aCount, FData.size() - FPos));
        std::copy_n(FData.data() + FPos, n, static_cast<char*>(aBuffer));
        FPos += n;
        if (aRead)
            *aRead = n;
        return S_OK;
    }
    HRESULT Write(const void* aBuffer, uint32_t aCount, uint32_t* aWritten) override
    {
        // Writes always append at the end and ignore the read position.
        FData.append(static_cast<const char*>(aBuffer), aCount);
        if (aWritten)
            *aWritten = aCount;
        return S_OK;
    }
    const std::string& Data() const { return FData; }

private:
    uint32_t FRefs = 0;
    std::string FData;
    size_t FPos = 0;
};
} // namespace

bool TVxCustomAddon::ReadDatabaseProperty(const std::string& aName, std::string& aBytes) const
{
    // Throws when called before Initialize or after Uninitialize.
    if (!FGISDatabase)
        throw EIntfCastError();
    TVxPtr<TVxMemoryStream> stream(new TVxMemoryStream);
    TVxString name{};
    name.Set(aName);
    HRESULT hr = FGISDatabase->GetProperty(&name, stream.Get());
    CheckVx(hr);
    // A success code other than S_OK, such as S_FALSE, means the property was not found, and the
    // bytes are left untouched.
    if (hr != S_OK)
        return false;
    aBytes = stream->Data();
    return true;
}

std::unique_ptr<TAddonForm> TVxCustomAddon::RemoveForm(TAddonForm* aForm)
{
    // Ownership of the form passes to the caller. A form that is not in the list gives null.
    for (auto it = FForms.begin(); it != FForms.end(); ++it)
        if (it->get() == aForm) {
            auto f = std::move(*it);
            FForms.erase(it);
            return f;
        }
    return nullptr;
}

void TVxCustomAddon::DestroyForms()
{
    // Forms are destroyed from the back, so the last one added goes first.
    while (!FForms.empty())
        FForms.pop_back();
}

} // namespace Plankat
