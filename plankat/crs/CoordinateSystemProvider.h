/*
 * Declares the abstract provider interface and a list of providers held by shared_ptr. Subclasses
 * implement loading and the Try creators, which signal failure with false and leave the reason for
 * GetLastError. The base class adds CreateCoordinateTransformation, which chains the Try form with
 * RaiseLastError.
 */
#pragma once
// A provider knows coordinate-system formats: it lists them with its predefined systems, checks
// descriptions and builds transformations between two descriptions.
#include "plankat/crs/CoordinateTransformation.h"

#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class TCoordinateSystemProvider {
public:
    explicit TCoordinateSystemProvider(std::string aName) : FName(std::move(aName)) {}
    virtual ~TCoordinateSystemProvider() = default;
    const std::string& Name() const { return FName; }

    virtual void Initialize() = 0;
    virtual void LoadCoordinateReferenceFormats(TCoordinateReferenceFormatList& aFormats) = 0;
    virtual void LoadCoordinateReferences(TCoordinateReferenceList& aReferences) = 0;
    virtual void LoadCoordinateTransformations(TCoordinateTransformationList& aTransformations) = 0;
    virtual bool TryCreateCoordinateReference(const TCoordinateReferenceDef& aCoordinateReferenceDef,
                                              TCoordinateReferencePtr& aCoordinateReference) = 0;
    virtual bool TryCreateCoordinateTransformation(const TCoordinateReferenceDef& aSource,
                                                   const TCoordinateReferenceDef& aTarget,
                                                   TCoordinateTransformationPtr& aCoordinateTransformation) = 0;
    virtual std::string GetLastError() = 0;

    // Raises ECoordinateSystemError with GetLastError when it is not empty.
    void RaiseLastError();
    // Callers must still test the result for null, because a failed Try with an empty GetLastError
    // gives null instead of an exception.
    TCoordinateTransformationPtr CreateCoordinateTransformation(const TCoordinateReferenceDef& aSource,
                                                                const TCoordinateReferenceDef& aTarget);

private:
    std::string FName;
};
using TCoordinateSystemProviderPtr = std::shared_ptr<TCoordinateSystemProvider>;

class TCoordinateSystemProviderList {
public:
    // Unlike AddRange, this stores the pointer even when it is null.
    void Add(TCoordinateSystemProviderPtr aProvider) { FItems.push_back(std::move(aProvider)); }
    // Missing entries are skipped.
    void AddRange(const std::vector<TCoordinateSystemProviderPtr>& aProviders);
    // Copies the other list's pointers, so both lists share the same provider objects.
    void AddRange(const TCoordinateSystemProviderList& aProviders) { AddRange(aProviders.FItems); }
    const std::vector<TCoordinateSystemProviderPtr>& Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }

private:
    std::vector<TCoordinateSystemProviderPtr> FItems;
};

} // namespace Plankat
