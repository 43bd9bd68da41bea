#pragma once
// The module's one add-on object: its attributes, its components, its start-up and shut-down steps
// and the commands it offers in the host's menu.
#include "plankat/frame/AddonComponent.h"
#include "plankat/addon/AdminPassword.h"
#include "plankat/addon/VxCustomAddon.h"
#include "plankat/frame/ZemisAPIHelper.h"

#include <memory>

class QWidget;

namespace Plankat {

class TMetaObjectStorage;
class TModuleParameters;
class TModuleStorage;
class TPlankatFacade;
class TStatusStylesWindow;
class TTaskPanel;
class TZemisClassifierBuilder;

// The add-on's class identifier (also its registry key name).
extern const TGUID CLSID_PlankatAddon;

// One row of the macro table.
struct TPlankatMacro {
    int32_t Command;
    const char* Name;
    const char* MenuPath;
    const char* ToolbarName;
    const char* ToolbarGroup;
};

// The whole macro table in the order offered, hidden rows included.
const std::vector<TPlankatMacro>& PlankatMacroTable();
// Rows whose name is in the hidden list are never given to the host.
bool IsHiddenMacro(const std::string& aName);

class TPlankatAddon : public TVxCustomAddon {
public:
    TPlankatAddon();
    ~TPlankatAddon() override;

    void Initialize(IVxAddOnManager* aManager) override;
    void Uninitialize() override;
    void GetMacroList(IVxMacroAttrsList* aList) override;
    void ExecuteMacro(int32_t aCommand, const std::string& aParams) override;
    void Notify(int32_t aCode, IVxParamsList* aParams) override;

    TZemisAPIHelper& APIHelper() { return *FAPIHelper; }
    TAddonComponentList& Components() { return FComponents; }
    const ZPtr<IZemisApplication>& ZemisApp() const { return FZemisApp; }
    const std::shared_ptr<TMetaObjectStorage>& MetaObjectStorage() const { return FMetaObjectStorage; }
    const std::shared_ptr<TZemisClassifierBuilder>& ClassifierBuilder() const { return FZemisClassifierBuilder; }
    const std::shared_ptr<TPlankatFacade>& Facade() const { return FFacade; }
    const std::shared_ptr<TModuleParameters>& Parameters() const { return FParameters; }
    const std::shared_ptr<TModuleStorage>& ModuleStorage() const { return FModuleStorage; }
    const std::shared_ptr<TTaskPanel>& TaskPanel() const { return FTaskPanel; }
    // The password check of the commands; its query is the host's dialogs while they are connected.
    TAdminPassword& AdminPassword() { return FAdminPassword; }

private:
    void ReadDatabaseCoordinateReference();
    // The host main window's widget, the owner of the module's windows; null without windows.
    QWidget* MainWindowWidget() const;
    // Command 7.
    void ShowStatusStylesWindow();
    // Shown by the host's dialogs when it offers them; dropped otherwise.
    void ShowMessage(const std::string& aText) const;

    ZPtr<IZemisApplication> FZemisApp;
    std::unique_ptr<TZemisAPIHelper> FAPIHelper;
    TAddonComponentList FComponents;
    std::shared_ptr<TMetaObjectStorage> FMetaObjectStorage;
    std::shared_ptr<TPlankatFacade> FFacade;
    std::shared_ptr<TZemisClassifierBuilder> FZemisClassifierBuilder;
    std::shared_ptr<TModuleParameters> FParameters;
    std::shared_ptr<TModuleStorage> FModuleStorage;
    std::shared_ptr<TTaskPanel> FTaskPanel;
    TAdminPassword FAdminPassword;
    TVxPtr<IVxAddOnDialogs> FDialogs;
    // The status-styles window of command 7 (at most one; forgotten when the user closes it).
    std::unique_ptr<TStatusStylesWindow> FStatusStylesWindow;
};

} // namespace Plankat
