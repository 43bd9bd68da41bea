/*
 * Loads a coordinate-system module as a shared library and wraps its C entry points. Initialize
 * must succeed before any other call: each wrapper first runs CheckActive, then calls the resolved
 * function and turns a nonzero result into true. Text the module returns is copied into a
 * std::string and handed back through DestroyData. Formats, predefined systems, system info and
 * errors arrive as JSON and are parsed here into formats, references and descriptions. Finalize
 * calls FinalizeModule, unloads the library and clears every function pointer.
 */
#include "plankat/crs/CoordinateSystemLibrary.h"

#include "plankat/crs/json/JSONText.h"
#include "plankat/support/Text.h"

#include <dlfcn.h>

#include <filesystem>

namespace Plankat {

TCoordinateSystemLibrary::~TCoordinateSystemLibrary()
{
    // An exception leaving a destructor terminates the program, so errors from finalizing are
    // dropped here.
    try {
        Finalize();
    } catch (...) {
    }
}

void TCoordinateSystemLibrary::Initialize(const std::string& aParameters)
{
    // A second call on a loaded library returns at once, so new parameters never reach the module.
    if (Active())
        return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FFileName, ec))
        throw ECoordinateSystemError(Plankat::Format("Ошибка загрузки библиотеки. Не найден файл \"%s\"", {FFileName}));
    // RTLD_NOW resolves the library's symbols at load so failures show here, and RTLD_LOCAL keeps
    // its symbols out of later lookups by other libraries.
    FHandle = dlopen(FFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* error = dlerror();
        throw ECoordinateSystemError(error ? error : "dlopen failed");
    }
    try {
        auto resolve = [this](auto& aFunction, const char* aName) {
            void* symbol = dlsym(FHandle, aName);
            if (!symbol)
                throw ECoordinateSystemError(Plankat::Format("Не найдена функция \"%s\"", {aName}));
            // The lambda's first parameter is a reference to a function-pointer member, so the
            // cast target is that member's own pointer type.
            aFunction = reinterpret_cast<std::remove_reference_t<decltype(aFunction)>>(symbol);
        };
        resolve(FInitializeModule, "InitializeModule");
        resolve(FFinalizeModule, "FinalizeModule");
        resolve(FGetLastError, "GetLastError");
        resolve(FDestroyData, "DestroyData");
        resolve(FCreateCoordinateSystem, "CreateCoordinateSystem");
        resolve(FDestroyCoordinateSystem, "DestroyCoordinateSystem");
        resolve(FGetCoordinateSystemInfo, "GetCoordinateSystemInfo");
        resolve(FIsCoordinateSystemSame, "IsCoordinateSystemSame");
        resolve(FCreateCoordinateTransformer, "CreateCoordinateTransformer");
        resolve(FDestroyCoordinateTransformer, "DestroyCoordinateTransformer");
        resolve(FTransformPoints, "TransformPoints");
        resolve(FTransformPoint, "TransformPoint");
        resolve(FTransformBounds, "TransformBounds");
        resolve(FInverseTransformBounds, "InverseTransformBounds");
        resolve(FGetPredefinedCoordinateSystems, "GetPredefinedCoordinateSystems");
        resolve(FGetSupportedCoordinateSystemFormats, "GetSupportedCoordinateSystemFormats");
        // Every entry point is resolved before the module is initialized, so a library lacking one
        // is rejected without its initialization running.
        if (!FInitializeModule(aParameters.c_str()))
            throw ECoordinateSystemError(
                Plankat::Format("Ошибка инициализации модуля \"%s\". %s", {FFileName, GetLastError().Message}));
    } catch (...) {
        // Any failure after dlopen, whether a missing symbol or a refused initialization, unloads
        // the library and rethrows the same exception.
        dlclose(FHandle);
        FHandle = nullptr;
        FInitializeModule = nullptr;
        throw;
    }
}

void TCoordinateSystemLibrary::Finalize()
{
    if (!Active())
        return;
    // FinalizeModule runs before dlclose, while the module's code is still mapped.
    if (FFinalizeModule)
        FFinalizeModule();
    dlclose(FHandle);
    FHandle = nullptr;
    FInitializeModule = nullptr;
    FFinalizeModule = nullptr;
    FGetLastError = nullptr;
    FDestroyData = nullptr;
    FCreateCoordinateSystem = nullptr;
    FDestroyCoordinateSystem = nullptr;
    FGetCoordinateSystemInfo = nullptr;
    FIsCoordinateSystemSame = nullptr;
    FCreateCoordinateTransformer = nullptr;
    FDestroyCoordinateTransformer = nullptr;
    FTransformPoints = nullptr;
    FTransformPoint = nullptr;
    FTransformBounds = nullptr;
    FInverseTransformBounds = nullptr;
    FGetPredefinedCoordinateSystems = nullptr;
    FGetSupportedCoordinateSystemFormats = nullptr;
}

void TCoordinateSystemLibrary::CheckActive() const
{
    if (!Active())
        throw ECoordinateSystemError("Модуль не проинициализирован");
}

void TCoordinateSystemLibrary::ReleaseText(const char* aText)
{
    if (aText && FDestroyData)
        FDestroyData(aText);
}

template <typename F>
bool TCoordinateSystemLibrary::TakeText(F&& aCall, std::string& aText)
{
    const char* text = nullptr;
    bool ok = aCall(&text) != 0;
    // A null text becomes an empty string; the returned flag reflects only the call's own result.
    aText = text ? text : "";
    // The text is copied into aText before it is released, so nothing refers to the module's
    // memory afterwards.
    ReleaseText(text);
    return ok;
}

TCoordinateSystemError TCoordinateSystemLibrary::GetLastError()
{
    CheckActive();
    TCoordinateSystemError result;
    const char* text = FGetLastError();
    // With no error text, the result keeps its default values.
    if (!text)
        return result;
    std::string json = text;
    ReleaseText(text);
    try {
        TJSONValue value;
        JSONFromText(json, value);
        TJSONObject& object = value.AsObject();
        // The text is read as a JSON object whose Code and Message are each optional.
        if (const TJSONValue* code = object.FindValue("Code"))
            result.Code = int(code->AsInt64());
        if (const TJSONValue* message = object.FindValue("Message"))
            result.Message = message->AsVariant().ToString();
    } catch (const Exception&) {
        // An unreadable error text is still an error: keep the text itself as the message.
        result.Code = -1;
        result.Message = json;
    }
    return result;
}

void TCoordinateSystemLibrary::RaiseLastError()
{
    TCoordinateSystemError error = GetLastError();
    // A zero code counts as no error, and nothing is thrown.
    if (error.Code != 0)
        throw ECoordinateSystemError(error.Message);
}

bool TCoordinateSystemLibrary::TryLoadCoordinateSystemFormats(TCoordinateReferenceFormatList& aFormats)
{
    CheckActive();
    aFormats.Clear();
    std::string text;
    if (!TakeText([this](const char** t) { return FGetSupportedCoordinateSystemFormats(t); }, text))
        return false;
    TJSONValue value;
    JSONFromText(text, value);
    // Anything but an array, JSON null included, is rejected. Each item must carry Name and
    // Caption, while Description may be missing.
    if (value.ValueType() != jvtArray)
        throw EJSONException("Invalid TypeCast");
    TJSONArray& items = value.AsArray();
    for (int i = 0; i < items.Count(); ++i) {
        TJSONObject& item = items.Items(i).AsObject();
        const TJSONValue* description = item.FindValue("Description");
        aFormats.Add(std::make_shared<TCoordinateReferenceFormat>(item.GetValue("Name").AsString(),
                                                                  item.GetValue("Caption").AsString(),
                                                                  description ? description->AsString() : std::string()));
    }
    return true;
}

bool TCoordinateSystemLibrary::TryLoadCoordinateSystems(TCoordinateReferenceList& aSystems)
{
    CheckActive();
    aSystems.Clear();
    std::string text;
    if (!TakeText([this](const char** t) { return FGetPredefinedCoordinateSystems(t); }, text))
        return false;
    TJSONValue value;
    JSONFromText(text, value);
    // A JSON null answer means no predefined systems and leaves the list empty.
    if (!value.IsNull())
        aSystems.ReadFromJson(value.AsArray());
    return true;
}

bool TCoordinateSystemLibrary::TryGetCoordinateSystemDef(TCSHandle aSystem, TCoordinateReferenceDef& aDef)
{
    CheckActive();
    std::string text;
    if (!TakeText([this, aSystem](const char** t) { return FGetCoordinateSystemInfo(aSystem, t); }, text))
        return false;
    TJSONValue value;
    JSONFromText(text, value);
    aDef.ReadFromJson(value.AsObject());
    return true;
}

TCoordinateReferenceDef TCoordinateSystemLibrary::GetCoordinateSystemDef(TCSHandle aSystem)
{
    TCoordinateReferenceDef def;
    if (!TryGetCoordinateSystemDef(aSystem, def)) {
        // Throws the module's error when it reports a nonzero code; otherwise it throws with the
        // message from a second GetLastError call.
        RaiseLastError();
        throw ECoordinateSystemError(GetLastError().Message);
    }
    return def;
}

bool TCoordinateSystemLibrary::CreateCoordinateSystem(const std::string& aCaption, const std::string& aFormat,
                                                      const std::string& aParameters, TCSHandle& aSystem)
{
    CheckActive();
    // Set to 0 before the call, so a failure that writes nothing leaves 0.
    aSystem = 0;
    return FCreateCoordinateSystem(aCaption.c_str(), aFormat.c_str(), aParameters.c_str(), &aSystem) != 0;
}

bool TCoordinateSystemLibrary::DestroyCoordinateSystem(TCSHandle aSystem)
{
    CheckActive();
    return FDestroyCoordinateSystem(aSystem) != 0;
}

bool TCoordinateSystemLibrary::IsCoordinateSystemSame(TCSHandle aSystem1, TCSHandle aSystem2, bool& aSame)
{
    CheckActive();
    TCSBool same = 0;
    // same starts at 0, so aSame is false when the call writes nothing.
    bool ok = FIsCoordinateSystemSame(aSystem1, aSystem2, &same) != 0;
    aSame = same != 0;
    return ok;
}

bool TCoordinateSystemLibrary::CreateCoordinateTransformer(TCSHandle aSource, TCSHandle aTarget,
                                                           const std::string& aParameters, TCSHandle& aTransformer)
{
    CheckActive();
    aTransformer = 0;
    return FCreateCoordinateTransformer(aSource, aTarget, aParameters.c_str(), &aTransformer) != 0;
}

bool TCoordinateSystemLibrary::DestroyCoordinateTransformer(TCSHandle aTransformer)
{
    CheckActive();
    return FDestroyCoordinateTransformer(aTransformer) != 0;
}

bool TCoordinateSystemLibrary::TransformPoints(TCSHandle aTransformer, int32_t aCount, TCSPoint* aPoints, TCSBool* aSuccess)
{
    CheckActive();
    // The count, points and success array are passed through unchanged; the returned flag reports
    // only the call as a whole.
    return FTransformPoints(aTransformer, aCount, aPoints, aSuccess) != 0;
}

bool TCoordinateSystemLibrary::TransformPoint(TCSHandle aTransformer, double& aX, double& aY, double& aZ)
{
    CheckActive();
    return FTransformPoint(aTransformer, &aX, &aY, &aZ) != 0;
}

bool TCoordinateSystemLibrary::TransformBounds(TCSHandle aTransformer, TCSRect& aRect)
{
    CheckActive();
    return FTransformBounds(aTransformer, &aRect) != 0;
}

bool TCoordinateSystemLibrary::InverseTransformBounds(TCSHandle aTransformer, TCSRect& aRect)
{
    CheckActive();
    return FInverseTransformBounds(aTransformer, &aRect) != 0;
}

} // namespace Plankat
