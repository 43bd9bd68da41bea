#pragma once
// Builds the module's components into the add-on's list, in the order they are initialised, and
// hands each the shared objects it needs.
#include "plankat/frame/AddonComponent.h"

#include <memory>

namespace Plankat {

class TAutoFillObjectsProcessor;
class TMetaObjectStorage;
class TModuleParameters;
class TModuleStorage;
class TObjectVerificationProcessor;
class TPlankatFacade;
class TTaskPanel;
class TZemisClassifierBuilder;

class TModuleFactory {
public:
    TModuleFactory(TAddonComponentList& aComponents, TZemisAPIHelper* anAPIHelper, const char* aPrefsKeyPrefix)
        : FComponents(aComponents), FAPIHelper(anAPIHelper), FPrefsKeyPrefix(aPrefsKeyPrefix)
    {
    }

    // Classifier storage, facade, task panel, classifier builder, parameters, module storage,
    // identifier filling, verification; then the wiring.
    void Build();

    std::shared_ptr<TMetaObjectStorage> FMetaObjectStorage;
    std::shared_ptr<TPlankatFacade> FFacade;
    std::shared_ptr<TTaskPanel> FTaskPanel;
    std::shared_ptr<TZemisClassifierBuilder> FZemisClassifierBuilder;
    std::shared_ptr<TModuleParameters> FParameters;
    std::shared_ptr<TModuleStorage> FModuleStorage;
    std::shared_ptr<TAutoFillObjectsProcessor> FAutoFillObjectsProcessor;
    std::shared_ptr<TObjectVerificationProcessor> FVerifyObjectProcessor;

private:
    // The panel's buttons that open the module's windows.
    void WirePanelActions();

    template <class T> std::shared_ptr<T> Add(std::shared_ptr<T> aComponent)
    {
        FComponents.Add(aComponent);
        return aComponent;
    }

    TAddonComponentList& FComponents;
    TZemisAPIHelper* FAPIHelper;
    const char* FPrefsKeyPrefix;
};

} // namespace Plankat
