/*
 * Builds transformations between two descriptions through the providers. Initialize collects every
 * provider's formats and predefined references and records, in a pointer-keyed map, which provider
 * offered each one. FindProvider goes from a description's format name to that provider.
 * TryCreateTransformation handles identical and axis-exchange-only pairs itself and hands other
 * pairs to one provider with the axis flags cleared. It then wraps the result in axis exchanges
 * when either side asks for them; pairs whose formats come from different providers go to the
 * host-format provider appended in the constructor.
 */
#include "plankat/crs/CoordinateSystemCatalog.h"

#include "plankat/crs/StandardTransformations.h"
#include "plankat/crs/ZemisCoordinateSystemProvider.h"
#include "plankat/support/Text.h"

namespace Plankat {

TCoordinateSystemCatalog::TCoordinateSystemCatalog(const std::vector<TCoordinateSystemProviderPtr>& aProviders,
                                                   TCoordinateSystemLogger aLogger)
    : FTransformationCache(std::make_unique<TCoordinateSystemTransformationCache>()),
      FLogger(aLogger ? std::move(aLogger) : [](const std::string&) {})
{
    FProviders.AddRange(aProviders);
    FCompositeProvider = std::make_shared<TZemisCoordinateSystemProvider>(this);
    // Added after the supplied providers, so its formats and references are loaded last, and a
    // same-named format from an earlier provider is found first by FindByName.
    FProviders.Add(FCompositeProvider);
}

TCoordinateSystemCatalog::~TCoordinateSystemCatalog()
{
    Finalize();
    // The host-format provider must not reach back into a catalog being destroyed.
    FCompositeProvider->DetachCatalog();
}

void TCoordinateSystemCatalog::Finalize()
{
    FCoordinateFormats.Clear();
    FCoordinateReferences.Clear();
    FObjectProviderDictionary.clear();
}

void TCoordinateSystemCatalog::Initialize()
{
    // Clearing first lets Initialize run again without duplicating formats or map entries.
    Finalize();
    for (const auto& provider : FProviders.Items()) {
        provider->Initialize();
        TCoordinateReferenceFormatList formats;
        provider->LoadCoordinateReferenceFormats(formats);
        for (const auto& format : formats.Items()) {
            FCoordinateFormats.Add(format);
            // The map keys are raw pointers; the lists hold the shared pointers that keep those
            // objects alive until Finalize.
            FObjectProviderDictionary[format.get()] = provider.get();
        }
        TCoordinateReferenceList references;
        provider->LoadCoordinateReferences(references);
        for (const auto& reference : references.Items()) {
            FCoordinateReferences.Add(reference);
            FObjectProviderDictionary[reference.get()] = provider.get();
        }
    }
}

TCoordinateSystemProvider* TCoordinateSystemCatalog::ProviderOf(const void* anObject) const
{
    auto it = FObjectProviderDictionary.find(anObject);
    return it == FObjectProviderDictionary.end() ? nullptr : it->second;
}

TCoordinateSystemProvider* TCoordinateSystemCatalog::FindProvider(const TCoordinateReferenceDef& aDef) const
{
    TCoordinateReferenceFormatPtr format = FCoordinateFormats.FindByName(aDef.Format);
    if (!format)
        return nullptr;
    TCoordinateSystemProvider* provider = ProviderOf(format.get());
    // Formats enter the list only in Initialize, together with their map entry, so a miss here is
    // treated as an impossible state and thrown rather than returned.
    if (!provider)
        throw ECriticalCoordinateSystemError(
            Plankat::Format("Не найден модуль для объекта следующего типа \"%s\"", {"TCoordinateReferenceFormat"}));
    return provider;
}

TFunctionResult TCoordinateSystemCatalog::TryCreateTransformation(const TCoordinateReference& aSource,
                                                                  const TCoordinateReference& aTarget,
                                                                  TCoordinateTransformationPtr& aTransformer)
{
    return TryCreateTransformation(aSource.Def(), aTarget.Def(), aTransformer);
}

TFunctionResult TCoordinateSystemCatalog::TryCreateTransformation(const TCoordinateReferenceDef& aSource,
                                                                  const TCoordinateReferenceDef& aTarget,
                                                                  TCoordinateTransformationPtr& aTransformer)
{
    aTransformer.reset();
    // IsSame compares trimmed format, parameters and SwitchXY, so these two shortcuts need neither
    // a provider nor the cache.
    if (aSource.IsSame(aTarget)) {
        aTransformer = std::make_shared<TIdenticalCoordinateTransformer>(aSource, aTarget);
        return TFunctionResult::Success();
    }
    if (aSource.IsSameDatumNotEqualXY(aTarget)) {
        aTransformer = std::make_shared<TInverseXYCoordinateTransformer>(aSource, aTarget);
        return TFunctionResult::Success();
    }
    if (FTransformationCache->TryGet(aSource, aTarget, aTransformer))
        return TFunctionResult::Success();
    // The names are checked before FindProvider, so an unknown format gives an error result
    // instead of a nullptr provider.
    if (!FCoordinateFormats.FindByName(aSource.Format))
        return TFunctionResult::Error(Plankat::Format("Неподдерживаемый формат системы координат: %s", {aSource.ToString()}));
    if (!FCoordinateFormats.FindByName(aTarget.Format))
        return TFunctionResult::Error(Plankat::Format("Неподдерживаемый формат системы координат: %s", {aTarget.ToString()}));

    auto failure = [&](std::string aReason) {
        return TFunctionResult::Error(Plankat::Format("Ошибка создания преобразования СК из \"%s\" в \"%s\".\r\nОшибка: %s",
                                             {aSource.ToDebugString(), aTarget.ToDebugString(), aReason}));
    };
    TCoordinateSystemProvider* sourceProvider = FindProvider(aSource);
    TCoordinateSystemProvider* targetProvider = FindProvider(aTarget);
    if (!sourceProvider || !targetProvider)
        return failure("Не верно заданные параметры системы координат");
    // Example: when both formats came from the same provider, that provider is used directly. When
    // the source format came from one provider and the target's from another, the host-format
    // provider builds the transformation.
    TCoordinateSystemProvider* provider = sourceProvider == targetProvider ? sourceProvider : FCompositeProvider.get();

    // The provider works in the systems' own axis order; the exchanges are added around it.
    TCoordinateReferenceDef source = aSource, target = aTarget;
    source.SwitchXY = false;
    target.SwitchXY = false;
    TCoordinateTransformationPtr transformation;
    if (!provider->TryCreateCoordinateTransformation(source, target, transformation) || !transformation) {
        // The provider's own reason follows the general text: without it a user cannot tell a zone
        // without bounds from a system PROJ does not know.
        std::string reason = provider->GetLastError();
        FLogger(reason);
        return failure("Преобразование не поддерживается или не существует" + (reason.empty() ? std::string() : "\r\n" + reason));
    }
    // With neither exchange requested, the provider's result is returned as it is.
    if (!aSource.SwitchXY && !aTarget.SwitchXY) {
        FTransformationCache->AddOrReplace(aSource, aTarget, transformation);
        aTransformer = transformation;
        return TFunctionResult::Success();
    }
    // Example: a source with SwitchXY and a target without it give two steps: an exchange from
    // aSource to source, then the provider's transformation. With both flags set, a third step
    // exchanges target to aTarget.
    auto composite = std::make_shared<TCompositeCoordinateTransformer>(aSource, aTarget);
    if (aSource.SwitchXY)
        composite->Add(std::make_shared<TInverseXYCoordinateTransformer>(aSource, source));
    composite->Add(transformation);
    if (aTarget.SwitchXY)
        composite->Add(std::make_shared<TInverseXYCoordinateTransformer>(target, aTarget));
    FTransformationCache->AddOrReplace(aSource, aTarget, composite);
    aTransformer = composite;
    return TFunctionResult::Success();
}

void TCoordinateSystemCatalog::TestCoordinateSystem(const TCoordinateReferenceDef& aDef)
{
    if (aDef.Format.empty())
        throw ECoordinateSystemError("Параметры системы координат заданы неверно. Не задан формат описанния СК");
    if (!FCoordinateFormats.FindByName(aDef.Format))
        throw ECoordinateSystemError(Plankat::Format("Параметры системы координат заданы неверно. Не известный формат: %s", {aDef.Format}));
    // The name check above means FindProvider does not return nullptr here.
    TCoordinateSystemProvider* provider = FindProvider(aDef);
    TCoordinateReferencePtr reference;
    // The created reference only probes the description and is discarded.
    if (!provider->TryCreateCoordinateReference(aDef, reference))
        throw ECoordinateSystemError(
            Plankat::Format("Координатная система заданная следующими параметрами \"%s\" не поддерживается.\r\nОшибка: %s",
                   {aDef.ToDebugString(), provider->GetLastError()}));
}

void TCoordinateSystemCatalog::TestCoordinateSystem(const std::string& aFormat, const std::string& aParameters)
{
    TCoordinateReferenceDef def;
    def.Format = aFormat;
    def.Parameters = aParameters;
    TestCoordinateSystem(def);
}

} // namespace Plankat
