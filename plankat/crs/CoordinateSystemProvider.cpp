/*
 * Shared provider logic: a throwing wrapper over the Try form, and a list append that drops null
 * providers.
 */
#include "plankat/crs/CoordinateSystemProvider.h"

namespace Plankat {

void TCoordinateSystemProvider::RaiseLastError()
{
    std::string error = GetLastError();
    if (!error.empty())
        throw ECoordinateSystemError(error);
}

TCoordinateTransformationPtr TCoordinateSystemProvider::CreateCoordinateTransformation(const TCoordinateReferenceDef& aSource,
                                                                                       const TCoordinateReferenceDef& aTarget)
{
    TCoordinateTransformationPtr result;
    // When the failure left no message, nothing is thrown and a null pointer is returned.
    if (!TryCreateCoordinateTransformation(aSource, aTarget, result))
        RaiseLastError();
    return result;
}

void TCoordinateSystemProviderList::AddRange(const std::vector<TCoordinateSystemProviderPtr>& aProviders)
{
    for (const auto& p : aProviders)
        if (p)
            FItems.push_back(p);
}

} // namespace Plankat
