#pragma once
// Interfaces of the add-on API. Methods are declared in the order the host and add-ons call them,
// after the three base methods; interfaces have no virtual destructors (an object goes away through
// Release). The vtable order is only half of the contract: several methods pass C++ library types
// (std::shared_ptr to the host's automation root, std::string), so a host and its add-ons must be
// built with the same compiler family and C++ standard library, as plugin hosts such as QGIS require
// of their plugins. Only the records of VxTypes.h are laid out byte for byte.
#include "plankat/addon/vx/VxTypes.h"

#include <memory>
#include <string>

namespace Plankat {

class IZemisApplication;

struct IVxUnknown {
    virtual HRESULT QueryInterface(const TGUID& anIID, void** anObj) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};

struct IVxClassFactory : IVxUnknown {
    virtual HRESULT CreateInstance(IVxUnknown* anOuter, const TGUID& anIID, void** anObj) = 0;
    virtual HRESULT LockServer(int32_t aLock) = 0;
};

// A byte stream the host or the add-on writes into (bitmaps, database properties).
struct IVxStream : IVxUnknown {
    virtual HRESULT Read(void* aBuffer, uint32_t aCount, uint32_t* aRead) = 0;
    virtual HRESULT Write(const void* aBuffer, uint32_t aCount, uint32_t* aWritten) = 0;
};

struct IVxMacroAttrsList : IVxUnknown {
    virtual HRESULT GetItem(int32_t anIndex, TVxMacroAttrs* anAttrs) = 0;
    virtual HRESULT GetCount(int32_t* aCount) = 0;
    virtual HRESULT Clear() = 0;
    // A negative index appends; any other index inserts before that position.
    virtual HRESULT Add(int32_t anIndex, const TVxMacroAttrs* anAttrs) = 0;
};

struct IVxParamsList : IVxUnknown {
    virtual HRESULT GetCount(int32_t* aCount) = 0;
    virtual HRESULT GetItem(int32_t anIndex, TVxString* aName, TVxString* aValue) = 0;
};

struct IVxErrorInfo : IVxUnknown {
    virtual HRESULT ReportError(const TVxString* aSource, const TVxString* aMessage) = 0;
    virtual HRESULT GetLastError(TVxString* aMessage, TVxString* aSource) = 0;
};

struct IVxAddOnManager : IVxUnknown {
    virtual HRESULT GetMainWindowHandle(intptr_t* aHandle) = 0;
    virtual HRESULT GetApplicationHandle(intptr_t* aHandle) = 0;
    // Text of a window of the host (the application title).
    virtual HRESULT GetWindowText(intptr_t aHandle, TVxString* aText) = 0;
};

struct IVxGISDatabase : IVxUnknown {
    // Writes the named database property into the stream: S_OK when the database has it,
    // S_FALSE when not, a failure code when the host cannot read it.
    virtual HRESULT GetProperty(const TVxString* aName, IVxStream* aStream) = 0;
    virtual HRESULT GetFileName(TVxString* aName) = 0;
};

struct IVxMapProject : IVxUnknown {
    virtual HRESULT GetName(TVxString* aName) = 0;
};

struct IVxMapObjects : IVxUnknown {
    virtual HRESULT GetCount(int32_t* aCount) = 0;
};

struct IVxMapView : IVxUnknown {
    virtual HRESULT Invalidate() = 0;
};

struct IVxGeometryLib : IVxUnknown {
    virtual HRESULT GetVersion(int32_t* aVersion) = 0;
};

struct IVxPreferences : IVxUnknown {
    virtual HRESULT GetValue(const TVxString* aKey, TVxString* aValue) = 0;
};

// The host automation root behind the add-on manager.
struct IVxZemisAutomation : IVxUnknown {
    virtual HRESULT GetApplication(std::shared_ptr<IZemisApplication>* anApp) = 0;
};

// Offered by a host that runs add-ons without their own windows (an add-on asks for it and does
// without it when the host has none): it answers the add-on's password queries and shows its
// closing messages. Texts are UTF-8.
struct IVxAddOnDialogs : IVxUnknown {
    // S_OK with the typed text, S_FALSE when the user cancels (or nobody can answer).
    virtual HRESULT QueryPassword(const std::string* aCaption, std::string* aText) = 0;
    virtual HRESULT ShowMessage(const std::string* aText) = 0;
};

struct IVxAddOn : IVxUnknown {
    virtual HRESULT GetAttrs(TVxAddOnAttrs* anAttrs) = 0;
    virtual HRESULT Initialize(IVxAddOnManager* aManager) = 0;
    virtual HRESULT Uninitialize() = 0;
    virtual HRESULT GetMacroList(IVxMacroAttrsList** aList) = 0;
    virtual HRESULT ExecuteMacro(int32_t aCommand, const TVxString* aParams) = 0;
    virtual HRESULT Notify(int32_t aCode, IVxParamsList* aParams) = 0;
    // S_OK when a bitmap was written, S_FALSE otherwise.
    virtual HRESULT GetBitmap(IVxStream* aStream, int32_t aNumber) = 0;
};

// Exports of an add-on library.
extern "C" {
using TDllGetClassObject = HRESULT (*)(const TGUID* aClsID, const TGUID* anIID, void** anObj);
using TDllCanUnloadNow = HRESULT (*)();
using TDllRegisterServer = HRESULT (*)();
using TDllUnregisterServer = HRESULT (*)();
using TVxDllRegisterAddOn = HRESULT (*)(const char* anAppId, int32_t anActive);
}

// Registry paths the add-on API uses.
inline constexpr const char* cAddOnsKey = "\\Software\\Kelvo\\GIS\\AddOns";
inline constexpr const char* cAppliedAddOnsKey = "\\Software\\Kelvo\\GIS\\AppliedAddOns";

} // namespace Plankat
