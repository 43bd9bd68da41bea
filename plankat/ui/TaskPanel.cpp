/*
 * Creates the host task panel and, when a widget application exists and the panel has a window
 * handle, a TClassifierTaskForm inside it. The form is filled from the component's fields before
 * InitializeForm. A destroyed connection drops both form and panel if something else deletes the
 * form. FreeForm disconnects first so its own delete keeps the panel.
 */
#include "plankat/ui/TaskPanel.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/settings/ModuleStorage.h"
#include "plankat/ui/QtText.h"

#include <QLayout>

namespace Plankat {

TTaskPanel::~TTaskPanel() { FreeForm(); }

void TTaskPanel::Initialize()
{
    TZemisAddonComponent::Initialize();
    FAPIHelper->CheckZemisActive();
    FZemisTaskPanel = FAPIHelper->App()->MainWindow()->CreateTaskPanel("Plankat.TaskPanel", "Планкат");
    auto* holder = reinterpret_cast<QWidget*>(FZemisTaskPanel->WindowHandle());
    // The host panel stays created even when no form is made, so ToggleVisible still works.
    if (!holder || !HasWidgetApplication())
        return;
    auto* form = new TClassifierTaskForm(holder);
    if (holder->layout())
        holder->layout()->addWidget(form);
    form->FApiHelper = FAPIHelper;
    form->FClassifier = FClassifier;
    form->FFacade = FFacade;
    form->FFillObjectsProcessor = FFillObjectsProcessor;
    form->FVerifyObjectsProcessor = FVerifyObjectObjectsProcessor;
    form->FPrefs = FModuleStorage ? FModuleStorage->UserAndProjectPrefs() : nullptr;
    form->FActions = FActions;
    // InitializeForm runs only after every field above is assigned.
    form->InitializeForm();
    form->show();
    FTaskForm = form;
    // A form closed by the user leaves the panel with neither form nor host panel.
    FDestroyNotifier = QObject::connect(form, &QObject::destroyed, [this] {
        FTaskForm.clear();
        FZemisTaskPanel.reset();
    });
}

void TTaskPanel::FreeForm()
{
    // Disconnecting first keeps the destroyed handler from resetting the host panel during this
    // delete.
    QObject::disconnect(FDestroyNotifier);
    if (TClassifierTaskForm* form = FTaskForm.data()) {
        FTaskForm.clear();
        // The form is finalized while it is still alive, and only then deleted.
        form->FinalizeForm();
        delete form;
    }
}

void TTaskPanel::Uninitialize()
{
    // The host panel is released before the form is freed.
    FZemisTaskPanel.reset();
    FreeForm();
    TZemisAddonComponent::Uninitialize();
}

void TTaskPanel::ReloadClassiferTree()
{
    if (FTaskForm)
        FTaskForm->ReloadTree();
}

void TTaskPanel::ToggleVisible()
{
    if (!FZemisTaskPanel)
        return;
    FZemisTaskPanel->SetVisible(!FZemisTaskPanel->Visible());
}

void TTaskPanel::InvalidateTreeView()
{
    if (FTaskForm && FTaskForm->isVisible())
        FTaskForm->AsyncInvalidateTreeView();
}

} // namespace Plankat
