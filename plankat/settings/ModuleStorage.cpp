/*
 * Builds both profile scopes unlinked at construction and links them only in Initialize. Until the
 * component is initialized, every access fails with the not-linked error.
 */
#include "plankat/settings/ModuleStorage.h"

#include "plankat/frame/ZemisAPIHelper.h"

namespace Plankat {

TModuleStorage::TModuleStorage(TZemisAPIHelper* anAPIHelper, const std::string& aKeyPrefix)
    : TZemisAddonComponent(anAPIHelper), FUserPrefs(std::make_shared<TZemisAPIUserProfile>(psUser, aKeyPrefix)),
      FUserAndProjectPrefs(std::make_shared<TZemisAPIUserProfile>(psUserAndProject, aKeyPrefix))
{
}

void TModuleStorage::Initialize()
{
    TZemisAddonComponent::Initialize();
    FUserPrefs->LinkWithZemis(FAPIHelper->App());
    FUserAndProjectPrefs->LinkWithZemis(FAPIHelper->App());
}

} // namespace Plankat
