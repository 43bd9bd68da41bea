#pragma once
// The module's settings in the host user profile: a user scope and a user-and-project scope (which
// falls back to the global scope), both under one key prefix, linked to the host when the component
// starts.
#include "plankat/frame/AddonComponent.h"
#include "plankat/settings/UserPrefs.h"

#include <memory>
#include <string>

namespace Plankat {

class TModuleStorage : public TZemisAddonComponent {
public:
    TModuleStorage(TZemisAPIHelper* anAPIHelper, const std::string& aKeyPrefix);

    // Links both scopes to the host application of the API helper.
    void Initialize() override;

    const std::shared_ptr<TZemisAPIUserProfile>& UserPrefs() const { return FUserPrefs; }
    const std::shared_ptr<TZemisAPIUserProfile>& UserAndProjectPrefs() const { return FUserAndProjectPrefs; }

private:
    std::shared_ptr<TZemisAPIUserProfile> FUserPrefs;
    std::shared_ptr<TZemisAPIUserProfile> FUserAndProjectPrefs;
};

} // namespace Plankat
