#pragma once
// Drawing by status: the callback the host calls for every shape of a classifier style, which finds
// the class and the class style set of the shape's style and lets them change the painters.
#include "plankat/frame/AddonComponent.h"
#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ClassifierMetaClassStyles.h"
#include "plankat/classifier/ZemisClassifierMap.h"
#include "plankat/hostbuild/MetaClassStyleModifier.h"
#include "plankat/settings/ModuleParameters.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Plankat {

class TPlankatFacade;

// The host's style-view modifier; forwards each drawn shape to the facade. A failure reaches the host
// as the exception of the call (the host reports it and goes on drawing).
class TZemisFacade : public IZemisStyleViewModifier {
public:
    explicit TZemisFacade(TPlankatFacade* aClassifierFacade) : FClassifierFacade(aClassifierFacade) {}

    // Whether the host offers style-view modifiers: it has a project view that answers for style views.
    static bool IsSupported(IZemisApplication* anApp);
    // A callback, or nullptr when the host does not support them.
    static std::shared_ptr<TZemisFacade> TryCreate(IZemisApplication* anApp, TPlankatFacade* aClassifierFacade);

    void Modify(const ZPtr<IZeContextCard>& aViewContext, const ZPtr<IZemisShapeView>& aShape) override;
    // After this the callback does nothing (the host may still hold it).
    void Detach() { FClassifierFacade = nullptr; }

private:
    TPlankatFacade* FClassifierFacade; // not owned
};

class TPlankatFacade : public TZemisAddonComponent {
public:
    explicit TPlankatFacade(TZemisAPIHelper* anAPIHelper);
    ~TPlankatFacade() override;

    // Assigned when the add-on is assembled.
    std::shared_ptr<TClassifier> FClassifier;
    std::shared_ptr<TZemisClassifierMap> FClassifierMap;
    std::shared_ptr<TClassifierMetaClassStyles> FMetaClassStyles;
    std::shared_ptr<TModuleParameters> FParameters;

    // Creates the callback when the host supports it. With no project view open the host cannot be
    // asked yet: LinkToZemisStyles asks again.
    void Initialize() override;
    // Unlinks and releases the callback.
    void Uninitialize() override;

    // Registers the callback on the view of every classifier style shown by the active project (a
    // style already carrying it is left as it is). Without a project view nothing happens; with one,
    // a callback not made at start-up is made now when the host supports it.
    void LinkToZemisStyles();
    // Unregisters the callback from the views it was registered on; releases the context card.
    void UnLinkFromZemisStyles();

    // For one drawn shape, while drawing by status is enabled. Called by the host's drawing threads
    // while the window thread may change the status filter.
    void Modify(IZemisShapeView& aShape);

    bool Supported() const { return FZemisFacade != nullptr; }
    const std::shared_ptr<TZemisFacade>& ZemisFacade() const { return FZemisFacade; }
    TDataObjectStatuses ObjectStatusFilter() const { return FObjectStatusFilter.load(); }
    // A changed filter is stored and the map window repainted.
    void SetObjectStatusFilter(TDataObjectStatuses aValue);

private:
    // Null for a style drawn by the default modifier.
    std::shared_ptr<TMetaClassStyleModifier> ModifierFor(const std::string& aStyleId);
    // The set of a style: by its id, else (a style built in another database than the sets were
    // saved from) the set saved for the same class and geometry.
    TMetaClassStylesPtr FindStyles(const TMetaClass& aClass, const std::string& aStyleId) const;

    // Host style id as the host passes it -> its modifier, or nullptr for the default one; made again
    // when the style sets change. Guarded by FModifiersMutex; a modifier handed out stays alive while
    // its caller uses it, also when the cache is made again meanwhile.
    std::mutex FModifiersMutex;
    std::unordered_map<std::string, std::shared_ptr<TMetaClassStyleModifier>> FClassStyleModifiers;
    uint64_t FModifiersGeneration = 0; // of the style sets the cache was made from
    TDefaultMetaClassStyleModifier FDefaultStyleModifier;
    ZPtr<IZeContextCard> FContextCard;
    std::shared_ptr<TZemisFacade> FZemisFacade;
    // The style views the callback is registered on, kept so that it is taken off them at shutdown
    // also when their styles were deleted meanwhile (the host could no longer find those views).
    std::vector<ZPtr<IZemisStyleView>> FLinkedStyles;
    std::atomic<TDataObjectStatuses> FObjectStatusFilter{TDataObjectStatuses::All()};
};

} // namespace Plankat
