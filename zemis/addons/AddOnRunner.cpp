/*
 * Drives the registered add-ons through one load, run and unload cycle for RunAddOns, with TRun
 * holding the counters and printing every step to the given stream. Start fills one TStarted per
 * active add-on and Stop undoes it. Check wraps every add-on call, so errors the add-on reported
 * through the manager since the previous check are printed beside the call that caused them.
 * Failures of every kind, from an unparsable class id to a failed call, are counted, and that
 * count is what RunAddOns returns; none of them stops the other add-ons from running.
 */
#include "zemis/addons/AddOnRunner.h"

#include "zemis/addons/AddOnLibrary.h"
#include "zemis/registry/AddOnRegistry.h"

#include "plankat/support/Guid.h"

#include <exception>
#include <memory>

namespace Zemis {

using namespace Plankat;

namespace {

class TRun {
public:
    TRun(TAddOnManager* aManager, std::ostream& anOut) : FManager(aManager), FOut(anOut) {}

    // Prints the call's result and the errors the add-on reported during it.
    bool Check(const std::string& aCall, HRESULT aResult)
    {
        // FReported is how many of the manager's reported errors have already been printed; only
        // errors added since then are printed now.
        size_t before = FReported;
        auto& errors = FManager->ReportedErrors();
        for (size_t i = before; i < errors.size(); ++i)
            FOut << "  error [" << errors[i].Source << "]: " << errors[i].Message << "\n";
        FReported = errors.size();
        // Errors are printed even when the call succeeded; only a failed HRESULT counts as a
        // failure.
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
        // A failed count or item ends the listing, so no item after a broken one is read.
        if (!Check("GetCount", aList->GetCount(&count)))
            return;
        FOut << "  macros: " << count << "\n";
        for (int32_t i = 0; i < count; ++i) {
            TVxMacroAttrs m{};
            if (!Check("GetItem", aList->GetItem(i, &m)))
                return;
            FOut << "    " << m.Command << "\t" << m.Name.Get() << "\t" << m.MenuPath.Get();
            // The toolbar part is printed only when the macro names a toolbar.
            if (!m.ToolbarName.Get().empty())
                FOut << "\ttoolbar " << m.ToolbarGroup.Get() << "/" << m.ToolbarName.Get();
            FOut << "\n";
        }
    }

    // An add-on that was loaded; AddOn is released before its library is unloaded.
    struct TStarted {
        const TRegisteredAddOn* Entry = nullptr;
        std::unique_ptr<TAddOnLibrary> Library;
        TVxPtr<IVxAddOn> AddOn;
        bool Initialized = false;
    };

    // Loads, initialises and runs the macros of one add-on; false when it could not be loaded.
    bool Start(const TRegisteredAddOn& anAddOn, const TAddOnRunOptions& anOptions, TStarted& aStarted)
    {
        Header(anAddOn);
        TGUID clsid;
        // An entry whose class id does not parse, or that has no library path, counts as a failure
        // but leaves aStarted empty, so Stop skips it.
        if (!TryStringToGUID(anAddOn.ClsID, clsid) || anAddOn.Library.empty()) {
            FOut << "  not registered as a class: skipped\n";
            ++FFailures;
            return false;
        }
        // Entry is set before loading, so Stop can print the header for this add-on.
        aStarted.Entry = &anAddOn;
        try {
            aStarted.Library = std::make_unique<TAddOnLibrary>(anAddOn.Library);
            aStarted.AddOn = aStarted.Library->CreateAddOn(clsid);
            IVxAddOn* addon = aStarted.AddOn.Get();
            TVxAddOnAttrs attrs{};
            // A failed GetAttrs is only reported; initialisation is still attempted.
            if (Check("GetAttrs", addon->GetAttrs(&attrs))) {
                FOut << "  Name: " << attrs.Name.Get() << "\n"
                     << "  Hint: " << attrs.Hint.Get() << "\n"
                     << "  Options: " << attrs.Options << "\n"
                     << "  SDKVersion: " << attrs.SDKVersion << "\n";
            }
            // Macros, notifications and the Started callback run only after a successful
            // Initialize. A failed Initialize still returns true with Initialized false, so Stop
            // unloads the library without calling Uninitialize.
            if (Check("Initialize", addon->Initialize(FManager))) {
                aStarted.Initialized = true;
                TVxPtr<IVxMacroAttrsList> list;
                if (Check("GetMacroList", addon->GetMacroList(list.Out())) && list)
                    PrintMacros(list.Get());
                // The list is null here when GetMacroList failed or returned none.
                if (anOptions.Started) anOptions.Started(addon, list.Get());
                for (int32_t m : anOptions.Macros)
                    if (Check("ExecuteMacro " + std::to_string(m), addon->ExecuteMacro(m, nullptr)))
                        FOut << "  ExecuteMacro " << m << ": ok\n";
                for (int32_t n : anOptions.Notifies)
                    Check("Notify " + std::to_string(n), addon->Notify(n, nullptr));
            }
            return true;
        } catch (const std::exception& e) {
            FOut << "  " << e.what() << "\n";
            ++FFailures;
            aStarted.Initialized = false;
            // The add-on object is released before the library that holds its code, and nothing is
            // left for Stop to do.
            aStarted.AddOn.Reset();
            aStarted.Library.reset();
            return false;
        }
    }

    // Uninitialises the add-on and unloads its library.
    void Stop(TStarted& aStarted)
    {
        if (!aStarted.Library)
            return;
        // Header prints the add-on's line again only when output about another add-on came between
        // Start and Stop.
        Header(*aStarted.Entry);
        if (aStarted.Initialized)
            Check("Uninitialize", aStarted.AddOn->Uninitialize());
        aStarted.Initialized = false;
        // The runner's own reference is dropped first, so CanUnloadNow reports only objects held
        // elsewhere.
        aStarted.AddOn.Reset();
        FOut << "  unloaded" << (aStarted.Library->CanUnloadNow() ? "" : " (the library still had live objects)") << "\n";
        aStarted.Library.reset();
    }

    int Failures() const { return FFailures; }

private:
    // Names the add-on the following lines are about, unless the last lines were about it.
    void Header(const TRegisteredAddOn& anAddOn)
    {
        if (FCurrent == &anAddOn)
            return;
        FCurrent = &anAddOn;
        FOut << "add-on " << anAddOn.ClsID << " (" << anAddOn.Library << ")\n";
    }

    TAddOnManager* FManager;
    const TRegisteredAddOn* FCurrent = nullptr;
    std::ostream& FOut;
    size_t FReported = 0;
    int FFailures = 0;
};

} // namespace

int RunAddOns(const TRegistry& aRegistry, TAddOnManager* aManager, const TAddOnRunOptions& anOptions,
              std::ostream& anOut)
{
    TRun run(aManager, anOut);
    std::vector<TRegisteredAddOn> addOns = ListAddOns(aRegistry);
    // One slot per listed add-on, active or not, so started[i] matches addOns[i]; inactive slots
    // stay empty and Stop skips them. addOns is not resized afterwards, so the Entry pointers into
    // it stay valid.
    std::vector<TRun::TStarted> started(addOns.size());
    int active = 0;
    for (size_t i = 0; i < addOns.size(); ++i) {
        if (!addOns[i].Active)
            continue;
        ++active;
        run.Start(addOns[i], anOptions, started[i]);
    }
    if (active == 0)
        anOut << "no active add-ons\n";
    std::exception_ptr failure;
    // An exception from WhileLoaded is held rather than rethrown, so every started add-on is still
    // stopped before it propagates.
    if (anOptions.WhileLoaded) {
        try {
            anOptions.WhileLoaded();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Stops in the reverse of the start order; the i-- > 0 test counts the unsigned index down
    // without wrapping below zero.
    for (size_t i = started.size(); i-- > 0;)
        run.Stop(started[i]);
    if (failure)
        std::rethrow_exception(failure);
    return run.Failures();
}

} // namespace Zemis
