#include "zemis/addons/AddOnRunner.h"

#include "zemis/addons/AddOnLibrary.h"
#include "zemis/registry/AddOnRegistry.h"

#include "plankat/support/Guid.h"

namespace Zemis {

using namespace Plankat;

namespace {

class TRun {
public:
    TRun(TAddOnManager* aManager, std::ostream& anOut) : FManager(aManager), FOut(anOut) {}

    // Prints the call's result and the errors the add-on reported during it.
    bool Check(const std::string& aCall, HRESULT aResult)
    {
        size_t before = FReported;
        auto& errors = FManager->ReportedErrors();
        for (size_t i = before; i < errors.size(); ++i)
            FOut << "  error [" << errors[i].Source << "]: " << errors[i].Message << "\n";
        FReported = errors.size();
        if (Failed(aResult)) {
            FOut << "  " << aCall << " failed: " << HResultText(aResult) << "\n";
            ++FFailures;
            return false;
        }
        return true;
    }

    void PrintMacros(IVxMacroAttrsList* aList)
    {
        int32_t count = 0;
        if (!Check("GetCount", aList->GetCount(&count)))
            return;
        FOut << "  macros: " << count << "\n";
        for (int32_t i = 0; i < count; ++i) {
            TVxMacroAttrs m{};
            if (!Check("GetItem", aList->GetItem(i, &m)))
                return;
            FOut << "    " << m.Command << "\t" << m.Name.Get() << "\t" << m.MenuPath.Get();
            if (!m.ToolbarName.Get().empty())
                FOut << "\ttoolbar " << m.ToolbarGroup.Get() << "/" << m.ToolbarName.Get();
            FOut << "\n";
        }
    }

    void RunOne(const TRegisteredAddOn& anAddOn, const TAddOnRunOptions& anOptions)
    {
        FOut << "add-on " << anAddOn.ClsID << " (" << anAddOn.Library << ")\n";
        TGUID clsid;
        if (!TryStringToGUID(anAddOn.ClsID, clsid) || anAddOn.Library.empty()) {
            FOut << "  not registered as a class: skipped\n";
            ++FFailures;
            return;
        }
        try {
            TAddOnLibrary library(anAddOn.Library);
            {
                TVxPtr<IVxAddOn> addon = library.CreateAddOn(clsid);
                TVxAddOnAttrs attrs{};
                if (Check("GetAttrs", addon->GetAttrs(&attrs))) {
                    FOut << "  Name: " << attrs.Name.Get() << "\n"
                         << "  Hint: " << attrs.Hint.Get() << "\n"
                         << "  Options: " << attrs.Options << "\n"
                         << "  SDKVersion: " << attrs.SDKVersion << "\n";
                }
                if (Check("Initialize", addon->Initialize(FManager))) {
                    TVxPtr<IVxMacroAttrsList> list;
                    if (Check("GetMacroList", addon->GetMacroList(list.Out())) && list)
                        PrintMacros(list.Get());
                    for (int32_t m : anOptions.Macros)
                        if (Check("ExecuteMacro " + std::to_string(m), addon->ExecuteMacro(m, nullptr)))
                            FOut << "  ExecuteMacro " << m << ": ok\n";
                    for (int32_t n : anOptions.Notifies)
                        Check("Notify " + std::to_string(n), addon->Notify(n, nullptr));
                    Check("Uninitialize", addon->Uninitialize());
                }
            }
            FOut << "  unloaded" << (library.CanUnloadNow() ? "" : " (the library still had live objects)") << "\n";
        } catch (const std::exception& e) {
            FOut << "  " << e.what() << "\n";
            ++FFailures;
        }
    }

    int Failures() const { return FFailures; }

private:
    TAddOnManager* FManager;
    std::ostream& FOut;
    size_t FReported = 0;
    int FFailures = 0;
};

} // namespace

int RunAddOns(const TRegistry& aRegistry, TAddOnManager* aManager, const TAddOnRunOptions& anOptions,
              std::ostream& anOut)
{
    TRun run(aManager, anOut);
    int active = 0;
    for (const TRegisteredAddOn& a : ListAddOns(aRegistry)) {
        if (!a.Active)
            continue;
        ++active;
        run.RunOne(a, anOptions);
    }
    if (active == 0)
        anOut << "no active add-ons\n";
    return run.Failures();
}

} // namespace Zemis
