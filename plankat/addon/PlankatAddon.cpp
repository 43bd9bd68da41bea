/*
 * Creates the module's components through a module factory when the add-on object is constructed,
 * connects them to the host in Initialize, and disconnects them in Uninitialize. The host gets its
 * menu from a fixed macro table with the hidden rows left out. ExecuteMacro dispatches on the
 * row's command number. Most administrator commands go through a short-lived TPlankatCommands that
 * checks the password before acting. Closing messages reach the user only when the host offers its
 * dialogs.
 */
#include "plankat/addon/PlankatAddon.h"

#include "plankat/addon/ModuleFactory.h"
#include "plankat/addon/PlankatCommands.h"
#include "plankat/addon/Registration.h"
#include "plankat/addon/VxErrors.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/settings/ModuleParameters.h"
#include "plankat/settings/ModuleStorage.h"
#include "plankat/support/Text.h"
#include "plankat/ui/LongOperationForm.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/QueryPasswordForm.h"
#include "plankat/ui/StatusStylesWindow.h"
#include "plankat/ui/VerificationForm.h"
#include "plankat/ui/TaskPanel.h"

#include <filesystem>

namespace Plankat {

const TGUID CLSID_PlankatAddon = {0x7E3A61C2, 0x48B9, 0x4D0F, {0xA5, 0xE1, 0x3C, 0x9B, 0x2D, 0x71, 0xF4, 0x06}};

namespace {
const char* const cAddonTitle = "Планкат";
constexpr int32_t cAddonOptions = 12;
constexpr int32_t cAddonSDKVersion = 260;
const char* const cDefaultClassifier = "DEFAULT_CLASSIFIER";
const char* const cPrefsKeyPrefix = "Plankat.";

// A file in the folder of the module's library.
std::string ModuleFolderFile(const char* aName)
{
    // With an empty module path, parent_path() is empty too, so the result is just aName, a
    // relative path.
    return (std::filesystem::path(ModuleFileName()).parent_path() / aName).string();
}
} // namespace

const std::vector<TPlankatMacro>& PlankatMacroTable()
{
    // The command numbers here are the cases of ExecuteMacro's switch. Rows with command 0, a menu
    // path ending in "-" and no name are menu separators. Rows are offered to the host in this
    // order.
    static const std::vector<TPlankatMacro> table = {
        {1, "", "Классификатор\\Дерево показать/скрыть", "PlankatToggleTree", "PlankatToolbar"},
        {2, "TamrelTestObjects", "Классификатор\\Тестирование объектов", "PlankatTestObjects", "PlankatToolbar"},
        {0, "", "Классификатор\\-", "", ""},
        {3, "TamrelBuildDbClassifier", "Классификатор\\Настройки\\Построить карты/слои", "", ""},
        {5, "TamrelSaveLinks", "Классификатор\\Настройки\\Сохранить файл связей", "", ""},
        {6, "TamrelLoadImages", "Классификатор\\Настройки\\Загрузить символы", "", ""},
        {7, "TamrelSaveStatusStyles", "Классификатор\\Настройки\\Сохранить стили статуса", "", ""},
        {0, "", "Классификатор\\Настройки\\-", "", ""},
        {4, "TamrelRemoveDbClassifier", "Классификатор\\Настройки\\Удалить карты/слои", "", ""},
        {0, "", "Классификатор\\Настройки\\-", "", ""},
        {8, "TamrelTest", "Классификатор\\Настройки\\Тест", "", ""},
    };
    return table;
}

bool IsHiddenMacro(const std::string& aName)
{
    // Unnamed rows (separators and command 1) are never hidden.
    if (aName.empty())
        return false;
    // Commands 5 to 8 are the hidden rows. Hiding only keeps them out of the host menu;
    // ExecuteMacro still runs them if asked for their numbers.
    for (const char* hidden : {"TamrelSaveLinks", "TamrelLoadImages", "TamrelSaveStatusStyles", "TamrelTest"})
        if (SameTextLatin(aName, hidden))
            return true;
    return false;
}

TPlankatAddon::TPlankatAddon()
    : TVxCustomAddon(CLSID_PlankatAddon, cAddonTitle, cAddonTitle, cAddonOptions, cAddonSDKVersion),
      FAPIHelper(std::make_unique<TZemisAPIHelper>())
{
    // The factory is given the helper's raw pointer, so FAPIHelper must already exist here, as the
    // initializer list ensures. The factory fills FComponents and the shared objects, which are
    // then copied out into the add-on.
    TModuleFactory factory(FComponents, FAPIHelper.get(), cPrefsKeyPrefix);
    factory.Build();
    FMetaObjectStorage = factory.FMetaObjectStorage;
    FFacade = factory.FFacade;
    FTaskPanel = factory.FTaskPanel;
    FZemisClassifierBuilder = factory.FZemisClassifierBuilder;
    FParameters = factory.FParameters;
    FModuleStorage = factory.FModuleStorage;
}

TPlankatAddon::~TPlankatAddon()
{
    // The window goes first and the components next. The helper is dropped last because the
    // factory's objects were built with its raw pointer.
    FStatusStylesWindow.reset();
    FComponents.Clear();
    FTaskPanel.reset();
    FModuleStorage.reset();
    FParameters.reset();
    FZemisClassifierBuilder.reset();
    FFacade.reset();
    FMetaObjectStorage.reset();
    FAPIHelper.reset();
}

void TPlankatAddon::Initialize(IVxAddOnManager* aManager)
{
    // The base must run first. It fills FManager, which the FDialogs query and GetZemisApplication
    // rely on, and it throws if a required host interface is missing.
    TVxCustomAddon::Initialize(aManager);
    FZemisApp = GetZemisApplication();
    FDialogs = FManager.Query<IVxAddOnDialogs>(IID::IVxAddOnDialogs);
    // The password query is the Qt dialog when a widget application exists, otherwise the host's
    // dialog. With neither, no query is set here.
    if (HasWidgetApplication()) {
        // The module's own windows: the password dialog, and the waiting window with the event pump.
        FAdminPassword.SetQuery([this](const std::string& aCaption, std::string& aText) {
            return ExecutePasswordDialog(MainWindowWidget(), aCaption, aText);
        });
        InstallQtProgressViews(MainWindowWidget());
    } else if (FDialogs)
        FAdminPassword.SetQuery([dialogs = FDialogs](const std::string& aCaption, std::string& aText) {
            return dialogs->QueryPassword(&aCaption, &aText) == S_OK;
        });
    // This replaces the parent handle the base took from the manager with the handle of the host
    // application's main window.
    SetParentWindowHandle(FZemisApp->MainWindow()->Handle());
    // Order matters here. The helper is linked before the coordinate reference is stored in it,
    // and the classifier is loaded before the tree is filled from it and before the styles are
    // linked.
    FAPIHelper->LinkWithZemis(FZemisApp);
    ReadDatabaseCoordinateReference();
    FComponents.Initialize();
    FMetaObjectStorage->LoadFromResource(cDefaultClassifier);
    FTaskPanel->ReloadClassiferTree();
    FFacade->LinkToZemisStyles();
}

void TPlankatAddon::ReadDatabaseCoordinateReference()
{
    std::string bytes;
    // When the property is absent, the converter gets a null pointer rather than empty bytes.
    bool found = ReadDatabaseProperty(cDatabaseConfigurationProperty, bytes);
    FAPIHelper->FDatabaseCoordinateReference =
        std::make_shared<const TCoordinateReferenceDef>(DatabaseCoordinateReferenceFromBytes(found ? &bytes : nullptr));
}

void TPlankatAddon::Uninitialize()
{
    // The steps undo Initialize roughly in reverse. Windows close before the styles are unlinked
    // and the components go, and the password query is cleared so it no longer captures this
    // object or the dialogs. The base runs last and releases the host interfaces.
    FStatusStylesWindow.reset();
    CloseVerificationDialog();
    FFacade->UnLinkFromZemisStyles();
    FComponents.Uninitialize();
    FAdminPassword.SetQuery(nullptr);
    FDialogs.Reset();
    FAPIHelper->LinkWithZemis(nullptr);
    FZemisApp.reset();
    TVxCustomAddon::Uninitialize();
}

void TPlankatAddon::GetMacroList(IVxMacroAttrsList* aList)
{
    for (const TPlankatMacro& m : PlankatMacroTable()) {
        if (IsHiddenMacro(m.Name))
            continue;
        // Hint, shortcut and bitmap are always empty. Only the command, name, menu path and
        // toolbar fields come from the row.
        TVxMacroAttrs attrs{};
        attrs.Command = m.Command;
        attrs.Name.Set(m.Name);
        attrs.Hint.Set("");
        attrs.MenuPath.Set(m.MenuPath);
        attrs.MenuShortCut = 0;
        attrs.ToolbarName.Set(m.ToolbarName);
        attrs.ToolbarGroup.Set(m.ToolbarGroup);
        attrs.Bitmap = 0;
        CheckVx(aList->Add(-1, &attrs));
    }
}

void TPlankatAddon::ExecuteMacro(int32_t aCommand, const std::string& aParams)
{
    (void)aParams;
    // The commands borrow references to the current objects for this one call, so every one of
    // these members must be non-null.
    TPlankatCommands commands(*FAPIHelper, *FMetaObjectStorage, *FZemisClassifierBuilder, FAdminPassword);
    switch (aCommand) {
    case 1:
        FTaskPanel->ToggleVisible();
        break;
    case 2:
        // The same as the panel's data check.
        if (FTaskPanel->FActions.OnDataCheck)
            FTaskPanel->FActions.OnDataCheck();
        break;
    case 3: {
        // The build shows the long-operation window (a host without windows draws none).
        std::string message = commands.BuildClassifier();
        // The styles the build created are drawn by status too.
        FFacade->LinkToZemisStyles();
        FTaskPanel->ReloadClassiferTree();
        ShowMessage(message);
        break;
    }
    case 4: {
        std::string message = commands.RemoveClassifier();
        FTaskPanel->ReloadClassiferTree();
        ShowMessage(message);
        break;
    }
    case 5:
        // No closing message is shown for saving the links.
        commands.SaveLinks(ModuleFolderFile(cLinkTableFileName));
        break;
    case 6:
        ShowMessage(commands.LoadImages(ModuleFolderFile(cSymbolListFileName)));
        break;
    case 7:
        ShowStatusStylesWindow();
        break;
    case 8:
        FTaskPanel->ReloadClassiferTree();
        break;
    default:
        // Any other number does nothing.
        break;
    }
}

QWidget* TPlankatAddon::MainWindowWidget() const
{
    // Null before Initialize, after Uninitialize, or in a host without windows.
    if (!HasWidgetApplication() || !FZemisApp)
        return nullptr;
    // The host handle is taken to be the QWidget pointer, which is only done when a widget
    // application exists.
    return reinterpret_cast<QWidget*>(FZemisApp->MainWindow()->Handle());
}

void TPlankatAddon::ShowStatusStylesWindow()
{
    // An open window is brought forward without asking for the password again.
    if (!FStatusStylesWindow || !FStatusStylesWindow->Open()) {
        // A failed check leaves by exception before any window is created.
        FAdminPassword.Check(*FAPIHelper, "Сохранение стилей статусов во внешний файл", TAdminPasswordKind::apkMaintenance);
        // A host without windows has nothing to show it in.
        if (!HasWidgetApplication())
            return;
        // A window that exists but is closed is reused and created again.
        if (!FStatusStylesWindow)
            FStatusStylesWindow = std::make_unique<TStatusStylesWindow>();
        FStatusStylesWindow->Create(MainWindowWidget(), *FAPIHelper, FMetaObjectStorage->FClassifier,
                                    FMetaObjectStorage->FClassifierStyles, ModuleFolderFile(cSymbolListFileName));
    }
    FStatusStylesWindow->Show();
}

void TPlankatAddon::ShowMessage(const std::string& aText) const
{
    // Without host dialogs the text is dropped.
    if (FDialogs)
        FDialogs->ShowMessage(&aText);
}

void TPlankatAddon::Notify(int32_t aCode, IVxParamsList* aParams)
{
    (void)aParams;
    // Only code 4 is handled: the tree view is repainted. Every other code is ignored.
    if (aCode == 4)
        FTaskPanel->InvalidateTreeView();
}

} // namespace Plankat
