/*
 * Layers unscoped settings over a scoped store. A TScopePrefs reads its own scope and falls back
 * to an owner, which is a null store when none is given. The host form links its scope to a new
 * host store and, for non-global scopes, adds a global-scope owner.
 */
#include "plankat/settings/UserPrefs.h"

namespace Plankat {

std::string TUserPrefs::GetStr(const std::string&, const std::string& aDefault) { return aDefault; }

std::string TUserPrefs::PutStr(const std::string&, const std::string& aValue) { return aValue; }

void TUserPrefs::Remove(const std::string&) {}

bool TUserPrefs::GetBool(const std::string& aKey, bool aDefault)
{
    return BoolFromPrefText(GetStr(aKey, PrefTextFromBool(aDefault)));
}

void TUserPrefs::PutBool(const std::string& aKey, bool aValue) { PutStr(aKey, PrefTextFromBool(aValue)); }

TUserPrefsPtr TUserPrefs::Ensure(TUserPrefsPtr aPrefs)
{
    // A null pointer yields a new null store, so FOwnerPrefs is never null after construction or
    // linking.
    return aPrefs ? std::move(aPrefs) : std::make_shared<TUserPrefs>();
}

TScopePrefs::TScopePrefs(TPrefsPtr aPrefs, TPrefScope aScope) : TScopePrefs(nullptr, std::move(aPrefs), aScope) {}

TScopePrefs::TScopePrefs(TUserPrefsPtr anOwnerPrefs, TPrefsPtr aPrefs, TPrefScope aScope)
    : FOwnerPrefs(Ensure(std::move(anOwnerPrefs))), FPrefs(std::move(aPrefs)), FScope(aScope)
{
}

std::string TScopePrefs::GetStr(const std::string& aKey, const std::string& aDefault)
{
    // The read uses an empty default, so an absent key and a stored empty string both come out
    // empty and both go to the owner with aDefault.
    std::string value = FPrefs->GetStr(FScope, {}, aKey, {});
    return value.empty() ? FOwnerPrefs->GetStr(aKey, aDefault) : value;
}

std::string TScopePrefs::PutStr(const std::string& aKey, const std::string& aValue)
{
    FPrefs->PutStr(FScope, {}, aKey, aValue);
    return aValue;
}

void TScopePrefs::Remove(const std::string& aKey) { FPrefs->Remove(FScope, {}, aKey); }

// Linking without an owner also replaces any previous owner with a new null store.
void TScopePrefs::LinkWithPrefs(TPrefsPtr aPrefs) { LinkWithPrefs(nullptr, std::move(aPrefs)); }

void TScopePrefs::LinkWithPrefs(TUserPrefsPtr anOwnerPrefs, TPrefsPtr aPrefs)
{
    FOwnerPrefs = Ensure(std::move(anOwnerPrefs));
    FPrefs = std::move(aPrefs);
}

// Unlinked, the store is the host profile without an application: every access fails with the
// not-linked error.
TZemisAPIUserProfile::TZemisAPIUserProfile(int aScope, std::string aKeyPrefix)
    : TScopePrefs(std::make_shared<TZemisAPIPrefs>(nullptr, aKeyPrefix), PrefScopeFromHost(aScope)),
      FZemisPrefsScope(aScope), FKeyPrefix(std::move(aKeyPrefix))
{
}

TZemisAPIUserProfile::TZemisAPIUserProfile(const ZPtr<IZemisApplication>& anApp, int aScope, std::string aKeyPrefix)
    : TZemisAPIUserProfile(aScope, std::move(aKeyPrefix))
{
    // This replaces the unlinked store that the delegated constructor set up.
    LinkWithZemis(anApp);
}

void TZemisAPIUserProfile::LinkWithZemis(const ZPtr<IZemisApplication>& anApp)
{
    auto prefs = std::make_shared<TZemisAPIPrefs>(anApp, FKeyPrefix);
    // For user scope 1, a missing key is read from scope 1, then from global scope 0, then the
    // default is used. The global scope has only the default behind it.
    if (FZemisPrefsScope == psGlobal)
        LinkWithPrefs(prefs);
    else
        LinkWithPrefs(std::make_shared<TScopePrefs>(prefs, psGlobal), prefs);
}

} // namespace Plankat
