#pragma once
// The catalog gathers the providers, remembers which provider offered which format, and is the one
// place where transformations between two coordinate systems are obtained.
#include "plankat/crs/CoordinateSystemProvider.h"
#include "plankat/crs/FunctionResult.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace Plankat {

class TZemisCoordinateSystemProvider;

// A cache of built transformations. This one keeps nothing: every request builds anew.
class TCoordinateSystemTransformationCache {
public:
    virtual ~TCoordinateSystemTransformationCache() = default;
    virtual void AddOrReplace(const TCoordinateReferenceDef&, const TCoordinateReferenceDef&, const TCoordinateTransformationPtr&) {}
    virtual bool TryGet(const TCoordinateReferenceDef&, const TCoordinateReferenceDef&, TCoordinateTransformationPtr&) { return false; }
};

using TCoordinateSystemLogger = std::function<void(const std::string&)>;

class TCoordinateSystemCatalog {
public:
    explicit TCoordinateSystemCatalog(const std::vector<TCoordinateSystemProviderPtr>& aProviders = {},
                                      TCoordinateSystemLogger aLogger = {});
    ~TCoordinateSystemCatalog();
    TCoordinateSystemCatalog(const TCoordinateSystemCatalog&) = delete;
    TCoordinateSystemCatalog& operator=(const TCoordinateSystemCatalog&) = delete;

    // Loads formats and predefined systems of every provider in order; a provider's exception ends it.
    void Initialize();
    void Finalize();

    TFunctionResult TryCreateTransformation(const TCoordinateReferenceDef& aSource, const TCoordinateReferenceDef& aTarget,
                                            TCoordinateTransformationPtr& aTransformer);
    TFunctionResult TryCreateTransformation(const TCoordinateReference& aSource, const TCoordinateReference& aTarget,
                                            TCoordinateTransformationPtr& aTransformer);
    // Raise ECoordinateSystemError when the description is not usable.
    void TestCoordinateSystem(const TCoordinateReferenceDef& aCoordinateSystemDef);
    void TestCoordinateSystem(const std::string& aFormat, const std::string& aParameters);

    const TCoordinateReferenceFormatList& SupportedFormats() const { return FCoordinateFormats; }
    const TCoordinateReferenceList& PredefinedCoordinateReferences() const { return FCoordinateReferences; }
    const TCoordinateSystemProviderList& Providers() const { return FProviders; }
    // The provider that offered the description's format, or nullptr.
    TCoordinateSystemProvider* FindProvider(const TCoordinateReferenceDef& aDef) const;
    // The provider that offered a loaded format or predefined reference object, or nullptr.
    TCoordinateSystemProvider* ProviderOf(const void* anObject) const;

private:
    TCoordinateSystemProviderList FProviders;
    std::shared_ptr<TZemisCoordinateSystemProvider> FCompositeProvider;
    TCoordinateReferenceFormatList FCoordinateFormats;
    TCoordinateReferenceList FCoordinateReferences;
    std::unordered_map<const void*, TCoordinateSystemProvider*> FObjectProviderDictionary;
    std::unique_ptr<TCoordinateSystemTransformationCache> FTransformationCache;
    TCoordinateSystemLogger FLogger;
};

} // namespace Plankat
