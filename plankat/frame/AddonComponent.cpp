/*
 * Normalises host ids for components and runs a component list's start-up first to last and
 * shutdown last to first.
 */
#include "plankat/frame/AddonComponent.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Text.h"

namespace Plankat {

std::string TZemisAddonComponent::NormalizeID(const std::string& anId) const
{
    // Conversion through the helper raises when it is unlinked.
    return AnsiUpperCase(FAPIHelper ? FAPIHelper->ToLocalId(anId) : anId);
}

void TAddonComponentList::Initialize()
{
    for (auto& c : FItems)
        c->Initialize();
}

void TAddonComponentList::Uninitialize()
{
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        (*it)->Uninitialize();
}

} // namespace Plankat
