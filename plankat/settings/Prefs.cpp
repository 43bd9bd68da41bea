/*
 * Implements the null scoped store and the host-profile store. Booleans travel as "1" or "0"
 * through GetStr and PutStr. The host store prefixes each key and fetches the profile from the
 * linked application on first use.
 */
#include "plankat/settings/Prefs.h"

#include "plankat/frame/ZemisAPIHelper.h"

namespace Plankat {

namespace {
const char* const cTrue = "1";
const char* const cFalse = "0";
} // namespace

TPrefScope PrefScopeFromHost(int aScope)
{
    // Out-of-range numbers such as 7 or -1 become psGlobal, while 2 stays psProject.
    return aScope >= psGlobal && aScope <= psUserAndProject ? TPrefScope(aScope) : psGlobal;
}

bool BoolFromPrefText(const std::string& aText) { return aText == cTrue; }
const char* PrefTextFromBool(bool aValue) { return aValue ? cTrue : cFalse; }

std::string TPrefs::GetStr(TPrefScope, const std::string&, const std::string&, const std::string& aDefault)
{
    return aDefault;
}

void TPrefs::PutStr(TPrefScope, const std::string&, const std::string&, const std::string&) {}

void TPrefs::Remove(TPrefScope, const std::string&, const std::string&) {}

bool TPrefs::GetBool(TPrefScope aScope, const std::string& anID, const std::string& aKey, bool aDefault)
{
    // The default goes in as text, so a missing key comes back as "1" or "0" and reads as
    // aDefault.
    return BoolFromPrefText(GetStr(aScope, anID, aKey, PrefTextFromBool(aDefault)));
}

void TPrefs::PutBool(TPrefScope aScope, const std::string& anID, const std::string& aKey, bool aValue)
{
    PutStr(aScope, anID, aKey, PrefTextFromBool(aValue));
}

TZemisAPIPrefs::TZemisAPIPrefs(ZPtr<IZemisApplication> anApp, std::string aKeyPrefix)
    : FApp(std::move(anApp)), FKeyPrefix(std::move(aKeyPrefix))
{
}

IZemisUserProfile& TZemisAPIPrefs::Profile()
{
    if (!FApp)
        RaiseZemisNotLinked("TZemisAPIPrefs");
    // The profile is fetched once and cached, and later calls do not ask the application again.
    if (!FProfile)
        FProfile = FApp->UserProfile();
    return *FProfile;
}

std::string TZemisAPIPrefs::GetStr(TPrefScope aScope, const std::string& anID, const std::string& aKey,
                                   const std::string& aDefault)
{
    // With the prefix "P." and the key "Scale", the host sees the key "P.Scale".
    return Profile().Get(aScope, anID, FKeyPrefix + aKey, aDefault);
}

void TZemisAPIPrefs::PutStr(TPrefScope aScope, const std::string& anID, const std::string& aKey, const std::string& aValue)
{
    Profile().Put(aScope, anID, FKeyPrefix + aKey, aValue);
}

void TZemisAPIPrefs::Remove(TPrefScope aScope, const std::string& anID, const std::string& aKey)
{
    Profile().Delete(aScope, anID, FKeyPrefix + aKey);
}

bool TZemisAPIPrefs::KeyExist(TPrefScope aScope, const std::string& anID, const std::string& aKey)
{
    return Profile().Exists(aScope, anID, FKeyPrefix + aKey);
}

} // namespace Plankat
