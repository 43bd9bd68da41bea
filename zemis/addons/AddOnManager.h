#pragma once
// The host side of the add-on interface: one object that answers for the add-on manager, the
// error-report interface, the six companion interfaces and the automation root. It records every
// error an add-on reports.
#include "plankat/addon/vx/VxInterfaces.h"
#include "plankat/host/ZemisAPI.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace Zemis {

using Plankat::HRESULT;
using Plankat::TGUID;

struct TReportedError {
    std::string Source;
    std::string Message;
};

class TAddOnManager final : public Plankat::IVxAddOnManager,
                            public Plankat::IVxErrorInfo,
                            public Plankat::IVxGISDatabase,
                            public Plankat::IVxMapProject,
                            public Plankat::IVxMapObjects,
                            public Plankat::IVxMapView,
                            public Plankat::IVxGeometryLib,
                            public Plankat::IVxPreferences,
                            public Plankat::IVxZemisAutomation,
                            public Plankat::IVxAddOnDialogs {
public:
    // Reads a database property; false when the database has none.
    using TPropertyReader = std::function<bool(const std::string& aName, std::string& aBytes)>;
    // Answers an add-on's password query; false when cancelled.
    using TPasswordQuery = std::function<bool(const std::string& aCaption, std::string& aText)>;
    // Shows an add-on's closing message.
    using TMessageSink = std::function<void(const std::string& aText)>;

    TAddOnManager(Plankat::ZPtr<Plankat::IZemisApplication> anApp, TPropertyReader aPropertyReader,
                  std::string aDatabaseFile);

    // Creates a manager with one reference held by the caller.
    static TAddOnManager* New(Plankat::ZPtr<Plankat::IZemisApplication> anApp, TPropertyReader aPropertyReader,
                              std::string aDatabaseFile);

    HRESULT QueryInterface(const TGUID& anIID, void** anObj) override;
    uint32_t AddRef() override { return ++FRefs; }
    uint32_t Release() override;

    // IVxAddOnManager
    HRESULT GetMainWindowHandle(intptr_t* aHandle) override;
    HRESULT GetApplicationHandle(intptr_t* aHandle) override;
    HRESULT GetWindowText(intptr_t aHandle, Plankat::TVxString* aText) override;
    // IVxErrorInfo
    HRESULT ReportError(const Plankat::TVxString* aSource, const Plankat::TVxString* aMessage) override;
    HRESULT GetLastError(Plankat::TVxString* aMessage, Plankat::TVxString* aSource) override;
    // IVxGISDatabase
    HRESULT GetProperty(const Plankat::TVxString* aName, Plankat::IVxStream* aStream) override;
    HRESULT GetFileName(Plankat::TVxString* aName) override;
    // IVxMapProject
    HRESULT GetName(Plankat::TVxString* aName) override;
    // IVxMapObjects
    HRESULT GetCount(int32_t* aCount) override;
    // IVxMapView
    HRESULT Invalidate() override;
    // IVxGeometryLib
    HRESULT GetVersion(int32_t* aVersion) override;
    // IVxPreferences
    HRESULT GetValue(const Plankat::TVxString* aKey, Plankat::TVxString* aValue) override;
    // IVxZemisAutomation
    HRESULT GetApplication(std::shared_ptr<Plankat::IZemisApplication>* anApp) override;
    // IVxAddOnDialogs
    HRESULT QueryPassword(const std::string* aCaption, std::string* aText) override;
    HRESULT ShowMessage(const std::string* aText) override;

    // The headless dialogs: without a query every password query is cancelled; without a sink
    // messages are only recorded.
    void SetDialogs(TPasswordQuery aQuery, TMessageSink aSink);
    const std::vector<std::string>& ShownMessages() const { return FMessages; }

    const std::vector<TReportedError>& ReportedErrors() const { return FErrors; }
    void ClearReportedErrors() { FErrors.clear(); }
    // Records a host-side failure as the last error (what the add-on reads back).
    void SetLastError(const std::string& aSource, const std::string& aMessage);

private:
    ~TAddOnManager() = default;
    // Runs a call, turning an exception into E_FAIL with the error recorded as the last one.
    template <class F>
    HRESULT Guarded(F&& aCall);

    std::atomic<uint32_t> FRefs{0};
    Plankat::ZPtr<Plankat::IZemisApplication> FApp;
    TPropertyReader FPropertyReader;
    std::string FDatabaseFile;
    std::vector<TReportedError> FErrors;
    TReportedError FLastError;
    TPasswordQuery FPasswordQuery;
    TMessageSink FMessageSink;
    std::vector<std::string> FMessages;
};

} // namespace Zemis
