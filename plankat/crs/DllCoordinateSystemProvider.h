#pragma once
// A provider that drives an external coordinate-system library, and the GDAL-based provider that
// finds "ZemisGdal.so" in the host's GDAL folder.
#include "plankat/crs/CoordinateSystemLibrary.h"
#include "plankat/crs/CoordinateSystemProvider.h"

namespace Plankat {

using TCoordinateSystemLibraryPtr = std::shared_ptr<TCoordinateSystemLibrary>;

// A reference described by the library; the library's system handle is released with it.
class TDllProviderCoordinateReference : public TCoordinateReference {
public:
    TDllProviderCoordinateReference(TCoordinateSystemLibraryPtr aLibrary, TCSHandle aHandle, const TCoordinateReferenceDef& aDef);
    ~TDllProviderCoordinateReference() override;
    TCSHandle Handle() const { return FHandle; }

private:
    TCoordinateSystemLibraryPtr FLibrary;
    TCSHandle FHandle;
};

class TDllProviderCoordinateTransformation : public TCoordinateTransformation {
public:
    TDllProviderCoordinateTransformation(TCoordinateSystemLibraryPtr aLibrary, TCSHandle aHandle,
                                         std::shared_ptr<TDllProviderCoordinateReference> aSource,
                                         std::shared_ptr<TDllProviderCoordinateReference> aTarget);
    ~TDllProviderCoordinateTransformation() override;
    bool TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess, std::string& anErrorMessage) override;
    bool TryTransformPoint(TCSPoint& aPoint, std::string& anErrorMessage) override;
    bool TryTransformRect(TCSRect& aRect, std::string& anErrorMessage) override;
    bool TryInverseTransformRect(TCSRect& aRect, std::string& anErrorMessage) override;

private:
    TCoordinateSystemLibraryPtr FLibrary;
    TCSHandle FHandle;
};

class TDllCoordinateSystemProvider : public TCoordinateSystemProvider {
public:
    TDllCoordinateSystemProvider(std::string aName, std::string aParameters, std::string aLibraryFile);
    const TCoordinateSystemLibraryPtr& Library() const { return FLibrary; }

    void Initialize() override { EnsureLoaded(); }
    void LoadCoordinateReferenceFormats(TCoordinateReferenceFormatList& aFormats) override;
    void LoadCoordinateReferences(TCoordinateReferenceList& aReferences) override;
    void LoadCoordinateTransformations(TCoordinateTransformationList&) override { EnsureLoaded(); }
    bool TryCreateCoordinateReference(const TCoordinateReferenceDef& aDef, TCoordinateReferencePtr& aReference) override;
    bool TryCreateCoordinateTransformation(const TCoordinateReferenceDef& aSource, const TCoordinateReferenceDef& aTarget,
                                           TCoordinateTransformationPtr& aTransformation) override;
    std::string GetLastError() override;

private:
    void EnsureLoaded();
    std::shared_ptr<TDllProviderCoordinateReference> CreateReference(const TCoordinateReferenceDef& aDef);
    std::string FParameters;
    TCoordinateSystemLibraryPtr FLibrary;
    std::string FLastError;
};

class TGDALCoordinateSystemProvider : public TDllCoordinateSystemProvider {
public:
    static constexpr const char* LibraryFileName = "ZemisGdal.so";
    explicit TGDALCoordinateSystemProvider(const std::string& aFolder);
    // A provider when aModulePath (relative to the module's own folder; that folder when empty) or
    // one of its subfolders holds the library file; nullptr otherwise. The provider's library file is
    // the one directly in aModulePath.
    static std::shared_ptr<TGDALCoordinateSystemProvider> TryCreate(const std::string& aModulePath);
    // The folder of the binary this code is linked into.
    static std::string ModuleFolder();
};

} // namespace Plankat
