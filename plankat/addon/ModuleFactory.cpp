/*
 * Creates the module's components and adds each to the add-on list in creation order. It then
 * points them at shared objects: the classifier, its map and its styles held by the metaobject
 * storage, along with the parameters, the module storage and the processors. The panel actions are
 * lambdas that open dialogs over the task panel's form. The wiring reads members of
 * FMetaObjectStorage, so the storage must exist before any of it runs.
 */
#include "plankat/addon/ModuleFactory.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/processing/AutoFillObjectsProcessor.h"
#include "plankat/processing/ObjectVerificationProcessor.h"
#include "plankat/settings/ModuleParameters.h"
#include "plankat/settings/ModuleStorage.h"
#include "plankat/ui/AutoFillForm.h"
#include "plankat/ui/ClassifierTaskForm.h"
#include "plankat/ui/ExportForm.h"
#include "plankat/ui/ImportForm.h"
#include "plankat/ui/ParametersForm.h"
#include "plankat/ui/TaskPanel.h"
#include "plankat/ui/VerificationForm.h"

namespace Plankat {

void TModuleFactory::Build()
{
    // Add returns the pointer it was given, so each member is both kept here and listed, in this
    // order.
    FMetaObjectStorage = Add(std::make_shared<TMetaObjectStorage>(FAPIHelper));
    FFacade = Add(std::make_shared<TPlankatFacade>(FAPIHelper));
    FTaskPanel = Add(std::make_shared<TTaskPanel>(FAPIHelper));
    FZemisClassifierBuilder = Add(std::make_shared<TZemisClassifierBuilder>(FAPIHelper));
    FParameters = Add(std::make_shared<TModuleParameters>());
    FModuleStorage = Add(std::make_shared<TModuleStorage>(FAPIHelper, FPrefsKeyPrefix));
    FAutoFillObjectsProcessor = Add(std::make_shared<TAutoFillObjectsProcessor>(FAPIHelper));
    FVerifyObjectProcessor = Add(std::make_shared<TObjectVerificationProcessor>(FAPIHelper));

    // The panel and the facade get shared_ptr copies, sharing ownership with the storage.
    FTaskPanel->FFacade = FFacade;
    FTaskPanel->FClassifier = FMetaObjectStorage->FClassifier;
    FTaskPanel->FParameters = FParameters;
    FTaskPanel->FModuleStorage = FModuleStorage;
    FTaskPanel->FFillObjectsProcessor = FAutoFillObjectsProcessor;
    FTaskPanel->FVerifyObjectObjectsProcessor = FVerifyObjectProcessor;

    FFacade->FClassifier = FMetaObjectStorage->FClassifier;
    FFacade->FClassifierMap = FMetaObjectStorage->FClassifierMap;
    FFacade->FMetaClassStyles = FMetaObjectStorage->FClassifierStyles;
    FFacade->FParameters = FParameters;

    // The processors get raw pointers, so the classifier must stay owned by the storage for as
    // long as they use it.
    FAutoFillObjectsProcessor->FClassifier = FMetaObjectStorage->FClassifier.get();
    FVerifyObjectProcessor->FClassifier = FMetaObjectStorage->FClassifier.get();
    WirePanelActions();
}

void TModuleFactory::WirePanelActions()
{
    // The windows open over the panel form; the form shows what they raise.
    TTaskPanel* panel = FTaskPanel.get();
    TZemisAPIHelper* helper = FAPIHelper;
    TMetaObjectStorage* storage = FMetaObjectStorage.get();
    TModuleParameters* parameters = FParameters.get();
    TObjectVerificationProcessor* verification = FVerifyObjectProcessor.get();
    TAutoFillObjectsProcessor* filling = FAutoFillObjectsProcessor.get();
    TTaskFormActions& actions = FTaskPanel->FActions;
    actions.OnEditParameters = [=] { return ExecuteParametersDialog(panel->TaskForm(), *parameters); };
    actions.OnDataCheck = [=] { ExecuteVerificationDialog(panel->TaskForm(), *helper, *verification); };
    actions.OnAutoFill = [=] { ExecuteAutoFillDialog(panel->TaskForm(), *helper, *filling); };
    // storage->FClassifier is dereferenced at each click, so whichever classifier the storage
    // holds then is used.
    actions.OnExport = [=] { ExecuteExportForm(panel->TaskForm(), *helper, *storage->FClassifier); };
    actions.OnImport = [=] { ExecuteImportForm(panel->TaskForm(), *helper, *storage->FClassifier); };
}

} // namespace Plankat
