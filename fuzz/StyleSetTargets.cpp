// The class style sets file, read against the embedded host, whose painters it stores as Base64 text.
#include "FuzzSupport.h"

#include "plankat/classifier/ClassifierMetaClassStyles.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/settings/ModuleParameters.h"
#include "zemis/app/ZemisHost.h"

#include <memory>

namespace PlankatFuzz {

using namespace Plankat;

namespace {

// One host over a database in the temporary folder, for the whole run.
TZemisAPIHelper& Helper()
{
    static std::shared_ptr<Zemis::TZemisHost> host = Zemis::TZemisHost::Create(TempFolder() + "/styles.zdb");
    static TZemisAPIHelper helper;
    static const bool linked = (helper.LinkWithZemis(host->Application()), true);
    (void)linked;
    return helper;
}

ZPtr<IZemisPainters> NewPainters()
{
    return std::dynamic_pointer_cast<IZemisPainters>(Helper().App()->CreateObject(zocPainters, {}));
}

// The first painter collection the sets hold (the input's own painters), or an empty one.
ZPtr<IZemisPainters> SamplePainters(const TClassifierMetaClassStyles& aRegistry)
{
    for (const auto& styles : aRegistry.Items())
        if (auto complex = std::dynamic_pointer_cast<TComplexMetaClassStyles>(styles))
            for (int s = 0; s < cDataObjectStatusCount; ++s)
                if (auto painters = complex->TryGetPaintersFor(TDataObjectStatus(s)); painters && painters->Count() > 0)
                    return painters;
    return NewPainters();
}

// Every set draws a copy of the sample for every status and level, at the default scales and at 0.
void DrawAll(const TClassifierMetaClassStyles& aRegistry)
{
    ZPtr<IZemisPainters> sample = SamplePainters(aRegistry);
    TModuleParameters parameters;
    TModuleParameters unscaled;
    unscaled.FStylesViewScale = 0;
    unscaled.FSymbolStylesViewScale = 0;
    for (const auto& styles : aRegistry.Items())
        for (int s = 0; s < cDataObjectStatusCount; ++s)
            for (int r = dorsUnknown; r <= dorsFederal; ++r) {
                const TModuleParameters& p = (s + r) % 2 ? parameters : unscaled;
                auto painters = sample->Clone();
                Refusable([&] { styles->Modify(p, TDataObjectStatus(s), TDataObjectRegionStatus(r), *painters); });
            }
}

} // namespace

// The file read; every set found again by its style (or the id refused); drawn; written, read again and written again: the
// same sets and the same text.
int FuzzStyleSets(const uint8_t* aData, size_t aSize)
{
    TClassifierMetaClassStyles registry(&Helper());
    Refusable([&] { registry.LoadFromText(AsText(aData, aSize)); });
    for (const auto& styles : registry.Items()) {
        bool answered = false;
        TMetaClassStylesPtr found;
        Refusable([&] {
            found = registry.TryGet(styles->FStyleId);
            answered = true;
        });
        if (answered && found != styles)
            Broken("a stored set is not found by its style", styles->FStyleId);
    }
    DrawAll(registry);

    std::string written;
    Refusable([&] { written = registry.SaveToText(); });
    if (written.empty())
        return 0;
    TClassifierMetaClassStyles again(&Helper());
    std::string rewritten;
    try {
        again.LoadFromText(written);
        rewritten = again.SaveToText();
    } catch (const Exception& e) {
        Broken("the written style sets do not read", e.what());
    }
    if (again.Count() != registry.Count())
        Broken("the written style sets lost sets", written);
    if (rewritten != written)
        Broken("the style sets read back write other text", written);
    return 0;
}

} // namespace PlankatFuzz
