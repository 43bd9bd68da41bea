// The add-on frame driven through the add-on interface by the host's own add-on manager.
#include "plankat/addon/PlankatAddon.h"
#include "plankat/addon/Registration.h"
#include "plankat/addon/VxAddonFactory.h"
#include "plankat/addon/VxErrors.h"
#include "plankat/addon/VxMacroAttrsList.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/processing/AutoFillObjectsProcessor.h"
#include "plankat/processing/ObjectVerificationProcessor.h"
#include "plankat/settings/ModuleStorage.h"
#include "plankat/ui/TaskPanel.h"
#include "zemis/addons/AddOnManager.h"
#include "zemis/app/ZemisHost.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Plankat;

namespace {

// The class id the failing add-on registers under, so CreateProxy(cTestClsID) reaches it rather
// than the Plankat add-on.
const TGUID cTestClsID = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// An add-on whose commands fail with a given message.
class TFailingAddon : public TVxCustomAddon {
public:
    // Its hint "Тестовое расширение" is the source under which its failures are reported.
    TFailingAddon() : TVxCustomAddon(cTestClsID, "Тест", "Тестовое расширение", 0, 260) {}
    // The parameters are doubled, so a full 255-byte record becomes a 510-byte message, longer
    // than an error record takes, and reporting must cut it.
    void ExecuteMacro(int32_t, const std::string& aParams) override { throw EPlankatAddonException(aParams + aParams); }
};

TVxPtr<IVxAddOn> CreateProxy(const TGUID& aClsID)
{
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
    // void; a failure is still recorded.
    TVxPtr<IVxClassFactory> factory;
    EXPECT_EQ(VxGetClassObject(aClsID, IID::IClassFactory, factory.OutVoid()), S_OK);
    TVxPtr<IVxAddOn> addon;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID::IVxAddOn, addon.OutVoid()), S_OK);
    return addon;
}

TVxPtr<Zemis::TAddOnManager> NewManager()
{
    // A manager with no application and no property reader, enough where only error reporting is
    // needed.
    return TVxPtr<Zemis::TAddOnManager>::Attach(Zemis::TAddOnManager::New(nullptr, nullptr, ""));
}

// Every entry of a macro list, in order.
std::vector<TVxMacroAttrs> Entries(IVxMacroAttrsList* aList)
{
    // Reads indexes 0 to the reported count minus one; a failing GetItem is recorded and its
    // zero-initialised entry still pushed.
    std::vector<TVxMacroAttrs> r;
    int32_t count = 0;
    EXPECT_EQ(aList->GetCount(&count), S_OK);
    for (int32_t i = 0; i < count; ++i) {
        TVxMacroAttrs m{};
        EXPECT_EQ(aList->GetItem(i, &m), S_OK);
        r.push_back(m);
    }
    return r;
}

std::vector<int32_t> Commands(IVxMacroAttrsList* aList)
{
    // Only the command numbers, so a whole order can be compared in one expression.
    std::vector<int32_t> r;
    for (auto& m : Entries(aList))
        r.push_back(m.Command);
    return r;
}

} // namespace

// Every test ends without a process-wide error interface and with its temporary registries removed,
// whatever its assertions did.
class TFrameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The error interface is process-wide; clearing it keeps a later test from reporting into
        // this test's manager, released by then.
        SetVxErrorInfo(nullptr);
        // Each registry file sits alone in its fresh folder, so removing the parent removes the
        // whole folder.
        for (const auto& p : FTempFiles)
            std::filesystem::remove_all(p.parent_path());
    }
    std::string TempRegistry(const std::string& aName)
    {
        // The registry path in a fresh folder per name and test, recorded for removal in TearDown.
        auto p = FreshTestFolder("plankat-test-" + aName) / "registry.xml";
        FTempFiles.push_back(p);
        return p.string();
    }

private:
    std::vector<std::filesystem::path> FTempFiles;
};
// Empty subclasses only give the tests their suite names while sharing TFrameTest's cleanup.
class AddonComponents : public TFrameTest {};
class AddonProxy : public TFrameTest {};
class AddonRegistration : public TFrameTest {};
class MacroAttrsList : public TFrameTest {};
class PlankatAddon : public TFrameTest {};

TEST_F(AddonRegistration, KeysForApplicationIdsAndActiveValues)
{
    TPlankatAddon addon;
    TRegistry registry(TempRegistry("reg"));
    const std::string clsid = GUIDToString(CLSID_PlankatAddon);

    // A null or empty application id writes under the general add-ons key, any other under the
    // applied add-ons key with its surrounding backslashes dropped ("\\abc\\" gives "abc"). Active
    // 0 is written as "0", and 1, 7 and -1 each as "1".
    struct Case {
        const char* AppId;
        int32_t Active;
        std::string Key;
        const char* Expected;
    } cases[] = {
        {nullptr, 1, "\\Software\\Kelvo\\GIS\\AddOns\\" + clsid, "1"},
        {"", 0, "\\Software\\Kelvo\\GIS\\AddOns\\" + clsid, "0"},
        {"abc", 7, "\\Software\\Kelvo\\GIS\\AppliedAddOns\\abc\\" + clsid, "1"},
        {"\\abc\\", -1, "\\Software\\Kelvo\\GIS\\AppliedAddOns\\abc\\" + clsid, "1"},
    };
    // All cases write into one file; "abc" and "\\abc\\" share a key, so the second overwrites the
    // first's values.
    for (const Case& c : cases) {
        EXPECT_EQ(AddOnRegistryKey(c.AppId, CLSID_PlankatAddon), c.Key);
        ASSERT_EQ(VxRegisterAddOns(registry, c.AppId, c.Active), S_OK);
        std::string hint, active;
        // The key's default value, read with an empty name, holds the hint "Планкат".
        ASSERT_TRUE(registry.ReadString(TRegistryRoot::rrLocalMachine, c.Key, "", hint)) << c.Key;
        EXPECT_EQ(hint, "Планкат");
        ASSERT_TRUE(registry.ReadString(TRegistryRoot::rrLocalMachine, c.Key, "Active", active));
        EXPECT_EQ(active, c.Expected) << c.Key;
    }

    // Server registration writes the library path and a "Single" threading model under
    // CLSID\<id>\InprocServer32 in the classes root; unregistering removes the whole CLSID\<id>
    // key.
    ASSERT_EQ(VxRegisterServer(registry, "/opt/x/libplankat.so"), S_OK);
    std::string path, model;
    std::string server = "CLSID\\" + clsid + "\\InprocServer32";
    ASSERT_TRUE(registry.ReadString(TRegistryRoot::rrClassesRoot, server, "", path));
    EXPECT_EQ(path, "/opt/x/libplankat.so");
    ASSERT_TRUE(registry.ReadString(TRegistryRoot::rrClassesRoot, server, "ThreadingModel", model));
    EXPECT_EQ(model, "Single");
    ASSERT_EQ(VxUnregisterServer(registry), S_OK);
    EXPECT_FALSE(registry.KeyExists(TRegistryRoot::rrClassesRoot, "CLSID\\" + clsid));
}

TEST_F(AddonRegistration, UnwritableRegistryFailsWithoutThrowing)
{
    TPlankatAddon addon;
    // No folder can be made under /proc, so the write fails and the function answers E_FAIL
    // instead of throwing.
    TRegistry registry("/proc/no-such-dir/registry.xml");
    EXPECT_EQ(VxRegisterAddOns(registry, nullptr, 1), E_FAIL);
}

TEST_F(AddonRegistration, TextTheRegistryCannotHoldFailsAndWritesNothing)
{
    TPlankatAddon addon;
    TRegistry registry(TempRegistry("refuse"));
    ASSERT_EQ(VxRegisterServer(registry, "/opt/x/libplankat.so"), S_OK);
    ASSERT_EQ(VxRegisterAddOns(registry, "abc", 1), S_OK);
    auto contents = [&] {
        std::ifstream in(registry.FileName(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // The file's bytes before the refused calls; afterwards they must be unchanged.
    const std::string before = contents();
    // A control character and a byte that never occurs in UTF-8 are both refused, and a server
    // path holding such a byte fails with SELFREG_E_CLASS; only "abc" stays under the applied
    // add-ons key.
    EXPECT_EQ(VxRegisterAddOns(registry, "App\x01", 1), E_FAIL);
    EXPECT_EQ(VxRegisterAddOns(registry, "App\xFF", 0), E_FAIL);
    EXPECT_EQ(VxRegisterServer(registry, "/opt/\xFF/libplankat.so"), SELFREG_E_CLASS);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(registry.SubKeys(TRegistryRoot::rrLocalMachine, cAppliedAddOnsKey), std::vector<std::string>{"abc"});
}

TEST_F(AddonProxy, FailureIsReportedCutTo255WithHintAsSource)
{
    TFailingAddon addon;
    auto manager = NewManager();
    TVxPtr<IVxAddOn> proxy = CreateProxy(cTestClsID);
    // Initialize hands the proxy the manager to report into; after Uninitialize below nothing
    // reaches it.
    ASSERT_EQ(proxy->Initialize(manager.Get()), S_OK);

    TVxString params{};
    params.Set(std::string(300, 'x')); // the record itself holds 255
    // Traced: 300 'x' are stored as 255, ExecuteMacro doubles them to 510, and the report keeps
    // 255.
    EXPECT_EQ(proxy->ExecuteMacro(5, &params), E_FAIL);
    ASSERT_EQ(manager->ReportedErrors().size(), 1u);
    EXPECT_EQ(manager->ReportedErrors()[0].Source, "Тестовое расширение");
    EXPECT_EQ(manager->ReportedErrors()[0].Message, std::string(255, 'x'));

    // A longer message raised inside the add-on is cut the same way on the way out.
    manager->ClearReportedErrors();
    // 300 'y' plus a two-byte "ы" make 302 bytes; reporting keeps the first 255, all 'y', and the
    // last error text appends ". [source]".
    ReportVxError("Тестовое расширение", std::string(300, 'y') + "ы");
    EXPECT_EQ(manager->ReportedErrors()[0].Message, std::string(255, 'y'));
    EXPECT_EQ(VxLastErrorText(), std::string(255, 'y') + ". [Тестовое расширение]");

    EXPECT_EQ(proxy->Uninitialize(), S_OK);
    // Without an error interface nothing is reported and the call still fails.
    params.Set("boom");
    // The exception still becomes E_FAIL, while the manager keeps only its one earlier entry and
    // the last error text is empty.
    EXPECT_EQ(proxy->ExecuteMacro(5, &params), E_FAIL);
    EXPECT_EQ(manager->ReportedErrors().size(), 1u);
    EXPECT_EQ(VxLastErrorText(), "");
}

TEST_F(AddonProxy, ProxyOutlivingItsAddonAnswersUnexpected)
{
    TVxPtr<IVxAddOn> proxy;
    {
        TFailingAddon addon;
        proxy = CreateProxy(cTestClsID);
        // While the add-on lives, VxCanUnloadNow answers S_FALSE.
        EXPECT_EQ(VxCanUnloadNow(), S_FALSE);
    }
    TVxAddOnAttrs attrs{};
    // The add-on is gone but its proxy is not: calls through the proxy answer E_UNEXPECTED.
    EXPECT_EQ(proxy->GetAttrs(&attrs), E_UNEXPECTED);
    proxy.Reset();
    // With the proxy released too, the library reports S_OK.
    EXPECT_EQ(VxCanUnloadNow(), S_OK);
}

TEST_F(AddonComponents, InitializeInOrderUninitializeInReverse)
{
    std::string log;
    // Each component appends its letter on Initialize and the lower-case letter on Uninitialize,
    // so the log records the order of both passes.
    struct TLogComponent : TAddonComponent {
        TLogComponent(std::string& aLog, char aName) : FLog(aLog), FName(aName) {}
        void Initialize() override { FLog += FName; }
        void Uninitialize() override { FLog += char(tolower(FName)); }
        std::string& FLog;
        char FName;
    };
    TAddonComponentList list;
    for (char c : {'A', 'B', 'C'})
        list.Add(std::make_shared<TLogComponent>(log, c));
    list.Initialize();
    list.Uninitialize();
    // Started in the order added, stopped in reverse.
    EXPECT_EQ(log, "ABCcba");
}

TEST_F(MacroAttrsList, InsertAppendClearAndBadIndex)
{
    auto manager = NewManager();
    SetVxErrorInfo(manager.Get());
    TVxPtr<IVxMacroAttrsList> list(new IVxMacroAttrsListImp);
    // Clear on an empty list succeeds.
    EXPECT_EQ(list->Clear(), S_OK); // empty list: nothing happens
    auto add = [&](int32_t anIndex, int32_t aCommand) {
        TVxMacroAttrs m{};
        m.Command = aCommand;
        return list->Add(anIndex, &m);
    };
    // Index -1 appends and others insert at that position: [1], [1,2], [3,1,2], [3,4,1,2].
    ASSERT_EQ(add(-1, 1), S_OK);
    ASSERT_EQ(add(-1, 2), S_OK);
    ASSERT_EQ(add(0, 3), S_OK);
    ASSERT_EQ(add(1, 4), S_OK);
    EXPECT_EQ(Commands(list.Get()), (std::vector<int32_t>{3, 4, 1, 2}));

    TVxMacroAttrs m{};
    // Index 4 is past the last of four entries and 9 is past the end for Add; each fails and
    // reports one error, under "Список макросов", to the manager set above.
    EXPECT_EQ(list->GetItem(4, &m), E_FAIL);
    EXPECT_EQ(add(9, 5), E_FAIL);
    ASSERT_EQ(manager->ReportedErrors().size(), 2u);
    EXPECT_EQ(manager->ReportedErrors()[0].Source, "Список макросов");
    EXPECT_EQ(list->Clear(), S_OK);
    EXPECT_TRUE(Entries(list.Get()).empty());
}

TEST_F(PlankatAddon, AttributesAndOfferedMacros)
{
    TPlankatAddon addon;
    TVxPtr<IVxAddOn> proxy = CreateProxy(CLSID_PlankatAddon);
    TVxAddOnAttrs attrs{};
    ASSERT_EQ(proxy->GetAttrs(&attrs), S_OK);
    EXPECT_EQ(attrs.Name.Get(), "Планкат");
    EXPECT_EQ(attrs.Name.Bytes[0], 7); // seven single-byte characters
    EXPECT_EQ(attrs.Hint.Get(), "Планкат");
    EXPECT_EQ(attrs.Options, 12);
    EXPECT_EQ(attrs.SDKVersion, 260);
    EXPECT_EQ(attrs.ClsID, CLSID_PlankatAddon);

    TVxPtr<IVxMacroAttrsList> list;
    ASSERT_EQ(proxy->GetMacroList(list.Out()), S_OK);
    // No offered macro is hidden, and none carries a hint or bitmap.
    for (const TVxMacroAttrs& m : Entries(list.Get())) {
        EXPECT_FALSE(IsHiddenMacro(m.Name.Get()));
        EXPECT_EQ(m.Hint.Get(), "");
        EXPECT_EQ(m.Bitmap, 0);
    }
    // The offered command numbers in list order, zeros included.
    EXPECT_EQ(Commands(list.Get()), (std::vector<int32_t>{1, 2, 0, 3, 0, 4, 0}));
    TVxMacroAttrs first{};
    ASSERT_EQ(list->GetItem(0, &first), S_OK);
    EXPECT_EQ(first.MenuPath.Get(), "Классификатор\\Дерево показать/скрыть");
    EXPECT_EQ(first.ToolbarName.Get(), "PlankatToggleTree");
    EXPECT_EQ(first.ToolbarGroup.Get(), "PlankatToolbar");
    // IsHiddenMacro is also checked directly: a hidden name and the empty name, which is not
    // hidden.
    EXPECT_TRUE(IsHiddenMacro("tamrelsavelinks"));
    EXPECT_FALSE(IsHiddenMacro(""));

    // Commands 0 and 9 succeed even without a host.
    for (int32_t command : {0, 9})
        EXPECT_EQ(proxy->ExecuteMacro(command, nullptr), S_OK);
    // Not connected to a host, nobody holds the administration right: the commands are refused.
    for (int32_t command : {3, 4, 5, 6, 7})
        EXPECT_EQ(proxy->ExecuteMacro(command, nullptr), E_FAIL) << command;
}

TEST_F(PlankatAddon, HostWithoutAutomationRootFailsInitialize)
{
    TPlankatAddon addon;
    auto manager = NewManager(); // no automation root behind it
    TVxPtr<IVxAddOn> proxy = CreateProxy(CLSID_PlankatAddon);
    // Initialize fails and reports "Interface not supported" under the add-on's name "Планкат".
    EXPECT_EQ(proxy->Initialize(manager.Get()), E_FAIL);
    ASSERT_EQ(manager->ReportedErrors().size(), 1u);
    EXPECT_EQ(manager->ReportedErrors()[0].Message, "Interface not supported");
    EXPECT_EQ(manager->ReportedErrors()[0].Source, "Планкат");
}

TEST_F(PlankatAddon, FailedHostResultRaisesTheHostsLastError)
{
    // A host list that refuses entries, having recorded why.
    struct TRefusingList final : IVxMacroAttrsList {
        Zemis::TAddOnManager* Manager;
        // QueryInterface refuses every interface; AddRef and Release just return 1, the list
        // living on the stack.
        HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        HRESULT GetItem(int32_t, TVxMacroAttrs*) override { return E_FAIL; }
        HRESULT GetCount(int32_t*) override { return E_FAIL; }
        HRESULT Clear() override { return S_OK; }
        HRESULT Add(int32_t, const TVxMacroAttrs*) override
        {
            // Records the reason on the manager before failing, which is what the add-on must pass
            // on.
            Manager->SetLastError("Меню", "Нет места");
            return E_FAIL;
        }
    };
    TPlankatAddon addon;
    auto manager = NewManager();
    SetVxErrorInfo(manager.Get());
    TRefusingList list;
    list.Manager = manager.Get();
    try {
        // Called on the add-on directly rather than through a proxy, so the failure surfaces as an
        // exception.
        addon.GetMacroList(&list);
        FAIL() << "no error raised";
    } catch (const EHResultError& e) {
        // The exception's text is the host's last error in the "message. [source]" form.
        EXPECT_STREQ(e.what(), "Нет места. [Меню]");
    }
}

TEST_F(PlankatAddon, ReadsTheDatabaseCoordinateReferenceAtStartAndFailsWithTheHost)
{
    auto dir = FreshTestFolder("plankat-addon-crs");
    auto host = Zemis::TZemisHost::Create((dir / "db.zdb").string());
    // A stored configuration naming a reference "МСК-50", defined in EPSG format as 4326.
    host->SetDatabaseProperty(cDatabaseConfigurationProperty,
                              "<Configuration><DatabaseCoordinateReference caption=\"МСК-50\">"
                              "<Definition format=\"EPSG\">4326</Definition></DatabaseCoordinateReference></Configuration>");
    using TReader = Zemis::TAddOnManager::TPropertyReader;
    // Three readers: the host's stored property, one finding nothing (false), and one throwing.
    const TReader fromHost = [&host](const std::string& aName, std::string& aBytes) {
        return host->GetDatabaseProperty(aName, aBytes);
    };
    const TReader absent = [](const std::string&, std::string&) { return false; };
    const TReader failing = [](const std::string&, std::string&) -> bool { throw std::runtime_error("Нет доступа к базе"); };
    // The cases hold references to the readers above, which outlive the array.
    const struct {
        const char* Name;
        const TReader& Reader;
        std::string Caption, Definition, Error;
    } cases[] = {
        {"stored", fromHost, "МСК-50", "EPSG:4326", ""},
        {"absent", absent, "<Локальная система координат>", "", ""},
        {"host failure", failing, "", "", "Нет доступа к базе"},
    };
    // Each case builds a fresh add-on and manager, so the reference read at start comes only from
    // that case's reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlankatAddon addon;
        auto manager = TVxPtr<Zemis::TAddOnManager>::Attach(Zemis::TAddOnManager::New(host->Application(), c.Reader, ""));
        std::string error;
        try {
            // Initialize raises rather than returning a code; the text is kept for the comparison.
            addon.Initialize(manager.Get());
        } catch (const std::exception& e) {
            error = e.what();
        }
        // For the failing reader only the error's text is checked: it must contain the reader's
        // message.
        if (!c.Error.empty()) {
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(error, "");
        // The stored case gives its caption and "EPSG:4326"; the absent case gives the
        // local-system caption with an empty definition.
        ASSERT_TRUE(addon.APIHelper().FDatabaseCoordinateReference);
        EXPECT_EQ(addon.APIHelper().FDatabaseCoordinateReference->Caption, c.Caption);
        EXPECT_EQ(addon.APIHelper().FDatabaseCoordinateReference->ToString(), c.Definition);
        // Stopped before the next case's add-on starts.
        addon.Uninitialize();
    }
    // The host is closed before its folder is removed.
    host.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(PlankatAddon, StartsTheSettingsAndTheFacadeWithTheHost)
{
    auto dir = FreshTestFolder("plankat-addon-facade");
    {
        auto host = Zemis::TZemisHost::Create((dir / "db.zdb").string());
        TPlankatAddon addon;
        // No property reader is given here.
        auto manager = TVxPtr<Zemis::TAddOnManager>::Attach(Zemis::TAddOnManager::New(host->Application(), nullptr, ""));
        addon.Initialize(manager.Get());
        // The components in the order they start (and, reversed, stop): storage, facade, panel,
        // builder, parameters, module storage, identifier filling, verification.
        ASSERT_EQ(addon.Components().Count(), 8u);
        EXPECT_EQ(addon.Components().Item(0), addon.MetaObjectStorage());
        EXPECT_EQ(addon.Components().Item(1), addon.Facade());
        EXPECT_EQ(addon.Components().Item(2), addon.TaskPanel());
        EXPECT_EQ(addon.Components().Item(3), addon.ClassifierBuilder());
        EXPECT_EQ(addon.Components().Item(4), addon.Parameters());
        EXPECT_EQ(addon.Components().Item(5), addon.ModuleStorage());
        auto fill = std::dynamic_pointer_cast<TAutoFillObjectsProcessor>(addon.Components().Item(6));
        auto verify = std::dynamic_pointer_cast<TObjectVerificationProcessor>(addon.Components().Item(7));
        ASSERT_TRUE(fill && verify);
        // Both processors hold a raw pointer to the storage's classifier, while the panel and the
        // facade share its owning pointer.
        EXPECT_EQ(fill->FClassifier, addon.MetaObjectStorage()->FClassifier.get());
        EXPECT_EQ(verify->FClassifier, addon.MetaObjectStorage()->FClassifier.get());
        auto panel = addon.TaskPanel();
        EXPECT_EQ(panel->FClassifier, addon.MetaObjectStorage()->FClassifier);
        EXPECT_EQ(panel->FFacade, addon.Facade());
        EXPECT_EQ(panel->FParameters, addon.Parameters());
        EXPECT_EQ(panel->FModuleStorage, addon.ModuleStorage());
        EXPECT_EQ(panel->FFillObjectsProcessor, fill);
        EXPECT_EQ(panel->FVerifyObjectObjectsProcessor, verify);
        // After Initialize the facade reports itself supported; after Uninitialize below it no
        // longer does.
        EXPECT_TRUE(addon.Facade()->Supported());
        EXPECT_EQ(addon.Facade()->FClassifier, addon.MetaObjectStorage()->FClassifier);
        EXPECT_EQ(addon.Facade()->FMetaClassStyles, addon.MetaObjectStorage()->FClassifierStyles);
        EXPECT_EQ(addon.Facade()->FParameters, addon.Parameters());

        // The host panel without windows: command 1 toggles it; 2, 8 and notification 4 have no
        // form to reach and do nothing.
        auto& panels = host->WindowState().TaskPanels;
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels[0]->Name, "Plankat.TaskPanel");
        EXPECT_EQ(panel->TaskForm(), nullptr);
        // The first command 1 leaves the panel hidden and the second shows it again.
        addon.ExecuteMacro(1, "");
        EXPECT_FALSE(panels[0]->Visible);
        addon.ExecuteMacro(1, "");
        EXPECT_TRUE(panels[0]->Visible);
        int checks = 0;
        // OnDataCheck is replaced by a counter to see command 2 reach the panel without a form.
        panel->FActions.OnDataCheck = [&checks] { ++checks; };
        addon.ExecuteMacro(2, "");
        EXPECT_EQ(checks, 1); // command 2 is the panel's data check
        addon.ExecuteMacro(8, "");
        addon.Notify(4, nullptr);
        // A module-storage preference lands in the host's user profile under "Plankat." plus its
        // name, a true bool stored as "1".
        addon.ModuleStorage()->UserAndProjectPrefs()->PutBool("Флаг", true);
        EXPECT_EQ(host->Application()->UserProfile()->Get(3, "", "Plankat.Флаг", ""), "1");
        addon.Uninitialize();
        EXPECT_FALSE(addon.Facade()->Supported());
        // After Uninitialize the panel no longer holds its host panel.
        EXPECT_EQ(panel->ZemisTaskPanel(), nullptr);
    }
    // The host was destroyed at the block's end, before its folder is removed here.
    std::filesystem::remove_all(dir);
}
