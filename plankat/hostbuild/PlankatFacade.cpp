/*
 * Connects the classifier to the host's per-shape drawing callback. TZemisFacade is the object
 * registered with the host and forwards each shape to TPlankatFacade. TPlankatFacade picks a
 * TMetaClassStyleModifier for each host style id from a cache, which is rebuilt whenever the style
 * sets' generation changes, and falls back to the default modifier. Registration needs the
 * callback made by Initialize or LinkToZemisStyles. Uninitialize unregisters the callback and
 * detaches it, so later host calls do nothing.
 */
#include "plankat/hostbuild/PlankatFacade.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"

#include <algorithm>

namespace Plankat {

bool TZemisFacade::IsSupported(IZemisApplication* anApp)
{
    if (!anApp)
        return false;
    try {
        auto view = anApp->ActiveProjectView();
        if (!view)
            return false;
        // A host without style views refuses the question; ours answers (no view for no style).
        view->FindStyleView({});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::shared_ptr<TZemisFacade> TZemisFacade::TryCreate(IZemisApplication* anApp, TPlankatFacade* aClassifierFacade)
{
    return IsSupported(anApp) ? std::make_shared<TZemisFacade>(aClassifierFacade) : nullptr;
}

void TZemisFacade::Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>& aShape)
{
    if (FClassifierFacade && aShape)
        FClassifierFacade->Modify(*aShape);
}

TPlankatFacade::TPlankatFacade(TZemisAPIHelper* anAPIHelper) : TZemisAddonComponent(anAPIHelper) {}

TPlankatFacade::~TPlankatFacade()
{
    if (FZemisFacade)
        FZemisFacade->Detach();
}

void TPlankatFacade::Initialize()
{
    TZemisAddonComponent::Initialize();
    // Without an API helper the application is null, so no callback is made.
    FZemisFacade = TZemisFacade::TryCreate(FAPIHelper ? FAPIHelper->App().get() : nullptr, this);
}

void TPlankatFacade::Uninitialize()
{
    UnLinkFromZemisStyles();
    if (FZemisFacade)
        FZemisFacade->Detach();
    FZemisFacade.reset();
    TZemisAddonComponent::Uninitialize();
}

void TPlankatFacade::LinkToZemisStyles()
{
    FAPIHelper->CheckZemisActive();
    const auto& app = FAPIHelper->App();
    if (!FContextCard)
        FContextCard = std::dynamic_pointer_cast<IZeContextCard>(app->CreateObject(zocContextCard, {}));
    auto view = app->ActiveProjectView();
    // The host answers the capability probe through a project view: without one at start-up the
    // answer waits for the first link that finds one.
    if (!FZemisFacade && view)
        FZemisFacade = TZemisFacade::TryCreate(app.get(), this);
    if (!FZemisFacade || !view || !FClassifier)
        return;
    ZPtr<IZemisStyleViewModifier> callback = FZemisFacade;
    FClassifier->FClassses.ForEachClass([&](const TMetaClassPtr& aClass) {
        // Only style classes with a host link can have a style view; any other class is skipped.
        if (!dynamic_cast<TMetaStyleClass*>(aClass.get()) || IsNull(aClass->FZemisLink))
            return;
        const std::string& id = aClass->FZemisLink->FId;
        auto styleView = view->FindStyleView(FAPIHelper->ToLocalId(id));
        if (!styleView)
            return;
        // A view that already holds this callback is neither registered again nor added to
        // FLinkedStyles again, so repeated links add nothing.
        for (int i = 0, n = styleView->ModifierCount(); i < n; ++i)
            if (styleView->Modifier(i) == callback)
                return;
        styleView->RegisterModifier(FContextCard, {}, 1, callback);
        FLinkedStyles.push_back(styleView);
    });
}

void TPlankatFacade::UnLinkFromZemisStyles()
{
    if (FZemisFacade)
        for (const auto& styleView : FLinkedStyles)
            styleView->UnregisterModifier(FZemisFacade);
    FLinkedStyles.clear();
    FContextCard.reset();
}

void TPlankatFacade::Modify(IZemisShapeView& aShape)
{
    if (!FParameters || !FParameters->FEnableStyles)
        return;
    std::shared_ptr<TMetaClassStyleModifier> held = ModifierFor(aShape.StyleID());
    // A null cache entry means the style has no class with a set, so the default modifier draws
    // it.
    TMetaClassStyleModifier* modifier = held ? held.get() : &FDefaultStyleModifier;
    // The filter is read atomically because the window thread may change it while drawing threads
    // run.
    modifier->ModifyStyle(*FParameters, TSpaceObject(modifier->MetaClass().get(), aShape), FObjectStatusFilter.load());
}

std::shared_ptr<TMetaClassStyleModifier> TPlankatFacade::ModifierFor(const std::string& aStyleId)
{
    std::lock_guard lock(FModifiersMutex);
    // A new generation drops every cached entry, cached nulls included, so new sets take effect
    // from the next shape.
    if (FMetaClassStyles && FMetaClassStyles->Generation() != FModifiersGeneration) {
        FClassStyleModifiers.clear();
        FModifiersGeneration = FMetaClassStyles->Generation();
    }
    auto it = FClassStyleModifiers.find(aStyleId);
    if (it != FClassStyleModifiers.end())
        return it->second;
    std::shared_ptr<TMetaClassStyleModifier> modifier;
    TMetaClass* metaClass = FClassifierMap ? FClassifierMap->TryGetMetaClassForStyle(aStyleId) : nullptr;
    if (metaClass && FMetaClassStyles)
        if (auto styles = FindStyles(*metaClass, aStyleId))
            modifier = std::make_shared<TMetaClassStyleModifier>(metaClass->SharedAs<TMetaClass>(), std::move(styles));
    // Null results are cached too, so a style without a set is looked up only once per generation.
    FClassStyleModifiers.emplace(aStyleId, modifier);
    return modifier;
}

TMetaClassStylesPtr TPlankatFacade::FindStyles(const TMetaClass& aClass, const std::string& aStyleId) const
{
    if (auto styles = FMetaClassStyles->TryGet(aStyleId))
        return styles;
    for (const auto& styleClass : aClass.FStyleClasses)
        if (styleClass->FZemisLink->IsSame(aStyleId))
            return FMetaClassStyles->TryGetForClass(aClass.FId, styleClass->BaseGeometryType());
    return nullptr;
}

void TPlankatFacade::SetObjectStatusFilter(TDataObjectStatuses aValue)
{
    // An unchanged filter causes no repaint; exchange stores the new value and yields the old one
    // in one atomic step.
    if (FObjectStatusFilter.exchange(aValue) == aValue)
        return;
    FAPIHelper->InvalidateMapWindow();
}

} // namespace Plankat
