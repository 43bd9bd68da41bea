#pragma once
// The module's task panel in the host main window ("Plankat.TaskPanel", captioned "Планкат") and
// the form it holds. In a host without windows the host panel is still created and toggled, but no
// form exists and the tree requests are ignored.
#include "plankat/frame/AddonComponent.h"
#include "plankat/host/ZemisAPI.h"
#include "plankat/ui/ClassifierTaskForm.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace Plankat {

class TClassifier;
class TModuleParameters;
class TModuleStorage;

class TTaskPanel : public TZemisAddonComponent {
public:
    explicit TTaskPanel(TZemisAPIHelper* anAPIHelper) : TZemisAddonComponent(anAPIHelper) {}
    ~TTaskPanel() override;

    // Set when the module is assembled, before Initialize.
    std::shared_ptr<TClassifier> FClassifier;
    std::shared_ptr<TPlankatFacade> FFacade;
    std::shared_ptr<TModuleParameters> FParameters;
    std::shared_ptr<TModuleStorage> FModuleStorage;
    std::shared_ptr<TAutoFillObjectsProcessor> FFillObjectsProcessor;
    std::shared_ptr<TObjectVerificationProcessor> FVerifyObjectObjectsProcessor;
    TTaskFormActions FActions;

    // Creates the host panel and, when the host has windows, the form inside it.
    void Initialize() override;
    // Releases the host panel and frees the form.
    void Uninitialize() override;

    void ReloadClassiferTree();
    // Shows the host panel when hidden, hides it when shown.
    void ToggleVisible();
    // Repaints the tree later (coalesced) while the form is visible.
    void InvalidateTreeView();

    TClassifierTaskForm* TaskForm() const { return FTaskForm.data(); }
    const ZPtr<IZemisTaskPanel>& ZemisTaskPanel() const { return FZemisTaskPanel; }

private:
    void FreeForm();

    QPointer<TClassifierTaskForm> FTaskForm;
    QMetaObject::Connection FDestroyNotifier;
    ZPtr<IZemisTaskPanel> FZemisTaskPanel;
};

} // namespace Plankat
