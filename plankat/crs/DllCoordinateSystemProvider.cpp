/*
 * Implements the library-backed provider. References and transformations each hold a shared_ptr to
 * the library and a handle from it, and they release the handle in their destructors. The provider
 * opens the library on first use, and its Try methods clear FLastError, turn exceptions into it
 * and report success by whether an object came out. The GDAL-based provider finds its folder from
 * the module's own path.
 */
#include "plankat/crs/DllCoordinateSystemProvider.h"

#include "plankat/support/Text.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace Plankat {

namespace fs = std::filesystem;

// ---- reference and transformation ----

TDllProviderCoordinateReference::TDllProviderCoordinateReference(TCoordinateSystemLibraryPtr aLibrary, TCSHandle aHandle,
                                                                 const TCoordinateReferenceDef& aDef)
    : TCoordinateReference(aDef), FLibrary(std::move(aLibrary)), FHandle(aHandle)
{
}

TDllProviderCoordinateReference::~TDllProviderCoordinateReference()
{
    // A zero handle means none was made; once the library is no longer active, the handle is left
    // alone rather than passed to it.
    if (FHandle != 0 && FLibrary->Active())
        FLibrary->DestroyCoordinateSystem(FHandle);
}

TDllProviderCoordinateTransformation::TDllProviderCoordinateTransformation(
    TCoordinateSystemLibraryPtr aLibrary, TCSHandle aHandle, std::shared_ptr<TDllProviderCoordinateReference> aSource,
    std::shared_ptr<TDllProviderCoordinateReference> aTarget)
    : TCoordinateTransformation(std::move(aSource), std::move(aTarget)), FLibrary(std::move(aLibrary)), FHandle(aHandle)
{
}

TDllProviderCoordinateTransformation::~TDllProviderCoordinateTransformation()
{
    // Base members are destroyed after this body, so the transformer is released before the source
    // and target systems it was built from.
    if (FHandle != 0 && FLibrary->Active())
        FLibrary->DestroyCoordinateTransformer(FHandle);
}

bool TDllProviderCoordinateTransformation::TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess,
                                                              std::string& anErrorMessage)
{
    // An empty array makes no library call and leaves aSuccess as it was.
    if (aPoints.empty())
        return true;
    // The count is passed as int32_t; a larger array would not fit, so it is refused.
    if (aPoints.size() > size_t(std::numeric_limits<int32_t>::max())) {
        anErrorMessage = "CSPointArray array is too large";
        return false;
    }
    aSuccess.assign(aPoints.size(), 0);
    if (FLibrary->TransformPoints(FHandle, int32_t(aPoints.size()), aPoints.data(), aSuccess.data()))
        return true;
    anErrorMessage = FLibrary->GetLastError().Message;
    return false;
}

bool TDllProviderCoordinateTransformation::TryTransformPoint(TCSPoint& aPoint, std::string& anErrorMessage)
{
    TCSPoint p = aPoint;
    // A copy is transformed, so a failed call leaves aPoint unchanged; the message is fixed text
    // rather than the library's last error.
    if (!FLibrary->TransformPoint(FHandle, p.X, p.Y, p.Z)) {
        anErrorMessage = "Can't transform point";
        return false;
    }
    aPoint = p;
    return true;
}

bool TDllProviderCoordinateTransformation::TryTransformRect(TCSRect& aRect, std::string& anErrorMessage)
{
    if (FLibrary->TransformBounds(FHandle, aRect))
        return true;
    anErrorMessage = FLibrary->GetLastError().Message;
    return false;
}

bool TDllProviderCoordinateTransformation::TryInverseTransformRect(TCSRect& aRect, std::string& anErrorMessage)
{
    if (FLibrary->InverseTransformBounds(FHandle, aRect))
        return true;
    anErrorMessage = FLibrary->GetLastError().Message;
    return false;
}

// ---- provider ----

TDllCoordinateSystemProvider::TDllCoordinateSystemProvider(std::string aName, std::string aParameters, std::string aLibraryFile)
    : TCoordinateSystemProvider(std::move(aName)), FParameters(std::move(aParameters)),
      FLibrary(std::make_shared<TCoordinateSystemLibrary>(std::move(aLibraryFile)))
{
}

void TDllCoordinateSystemProvider::EnsureLoaded()
{
    // Initialize raises when loading fails, so every caller either reaches an active library or
    // gets the exception.
    if (!FLibrary->Active())
        FLibrary->Initialize(FParameters);
}

void TDllCoordinateSystemProvider::LoadCoordinateReferenceFormats(TCoordinateReferenceFormatList& aFormats)
{
    EnsureLoaded();
    if (!FLibrary->TryLoadCoordinateSystemFormats(aFormats))
        FLibrary->RaiseLastError();
}

void TDllCoordinateSystemProvider::LoadCoordinateReferences(TCoordinateReferenceList& aReferences)
{
    EnsureLoaded();
    if (!FLibrary->TryLoadCoordinateSystems(aReferences))
        FLibrary->RaiseLastError();
}

std::shared_ptr<TDllProviderCoordinateReference> TDllCoordinateSystemProvider::CreateReference(const TCoordinateReferenceDef& aDef)
{
    TCSHandle handle = 0;
    if (!FLibrary->CreateCoordinateSystem("", aDef.Format, aDef.Parameters, handle)) {
        FLastError = FLibrary->GetLastError().Message;
        return nullptr;
    }
    // The handle is owned from here on, whatever happens to the description.
    auto reference = std::make_shared<TDllProviderCoordinateReference>(FLibrary, handle, TCoordinateReferenceDef{});
    // The description read back from the library replaces aDef, so the reference holds the
    // library's version of it.
    reference->SetDef(FLibrary->GetCoordinateSystemDef(handle));
    return reference;
}

bool TDllCoordinateSystemProvider::TryCreateCoordinateReference(const TCoordinateReferenceDef& aDef,
                                                                TCoordinateReferencePtr& aReference)
{
    FLastError.clear();
    aReference.reset();
    try {
        EnsureLoaded();
        aReference = CreateReference(aDef);
    } catch (const std::exception& e) {
        FLastError = e.what();
    }
    // An exception from EnsureLoaded or CreateReference leaves aReference null, so false is
    // returned with e.what() as the error.
    return aReference != nullptr;
}

bool TDllCoordinateSystemProvider::TryCreateCoordinateTransformation(const TCoordinateReferenceDef& aSource,
                                                                     const TCoordinateReferenceDef& aTarget,
                                                                     TCoordinateTransformationPtr& aTransformation)
{
    FLastError.clear();
    aTransformation.reset();
    try {
        EnsureLoaded();
        auto source = CreateReference(aSource);
        if (!source)
            return false;
        // If the target fails, source is released on return and its system handle is destroyed
        // with it.
        auto target = CreateReference(aTarget);
        if (!target)
            return false;
        TCSHandle handle = 0;
        if (!FLibrary->CreateCoordinateTransformer(source->Handle(), target->Handle(), "", handle)) {
            FLastError = FLibrary->GetLastError().Message;
            return false;
        }
        // Assigned last, so aTransformation is non-null only when all three handles were created.
        aTransformation = std::make_shared<TDllProviderCoordinateTransformation>(FLibrary, handle, source, target);
    } catch (const std::exception& e) {
        FLastError = e.what();
    }
    return aTransformation != nullptr;
}

std::string TDllCoordinateSystemProvider::GetLastError()
{
    if (!FLastError.empty())
        return FLastError;
    return FLibrary->Active() ? FLibrary->GetLastError().Message : std::string();
}

// ---- GDAL-based provider ----

TGDALCoordinateSystemProvider::TGDALCoordinateSystemProvider(const std::string& aFolder)
    : TDllCoordinateSystemProvider("Zemis.GDAL", "", (fs::path(aFolder) / LibraryFileName).string())
{
}

std::string TGDALCoordinateSystemProvider::ModuleFolder()
{
    Dl_info info{};
    // dladdr on one of this module's own functions gives the file it was loaded from, whether a
    // shared library or the executable; canonical resolves symlinks.
    if (dladdr(reinterpret_cast<void*>(&TGDALCoordinateSystemProvider::ModuleFolder), &info) && info.dli_fname) {
        std::error_code ec;
        fs::path path = fs::canonical(info.dli_fname, ec);
        if (!ec)
            return path.parent_path().string();
    }
    std::error_code ec;
    // Falls back to the executable's folder; if that link cannot be read, the path is empty and so
    // is the result.
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

namespace {

// Files of a folder first, then its subfolders depth-first.
bool ContainsLibrary(const fs::path& aFolder, int aDepth)
{
    std::error_code ec;
    std::vector<fs::path> folders;
    // A folder that cannot be read, or an error partway through the listing, ends the scan and
    // counts as not found there.
    for (fs::directory_iterator it(aFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(it->path());
        else if (it->path().filename() == TGDALCoordinateSystemProvider::LibraryFileName)
            return true;
    }
    // Subfolders are entered only up to depth 32, so files are checked at most 33 levels below the
    // starting folder.
    if (aDepth > 32)
        return false;
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders)
        if (!fs::is_symlink(folder, ec) && ContainsLibrary(folder, aDepth + 1))
            return true;
    return false;
}

} // namespace

std::shared_ptr<TGDALCoordinateSystemProvider> TGDALCoordinateSystemProvider::TryCreate(const std::string& aModulePath)
{
    // An empty path means the module folder itself; a relative one such as "gdal" becomes <module
    // folder>/gdal.
    fs::path folder = aModulePath.empty() ? fs::path(ModuleFolder()) : fs::path(aModulePath);
    if (folder.is_relative())
        folder = fs::path(ModuleFolder()) / folder;
    std::error_code ec;
    // The file is not opened here; when it lies only in a subfolder, the failure appears at the
    // first EnsureLoaded.
    if (!fs::is_directory(folder, ec) || !ContainsLibrary(folder, 0))
        return nullptr;
    return std::make_shared<TGDALCoordinateSystemProvider>(folder.string());
}

} // namespace Plankat
