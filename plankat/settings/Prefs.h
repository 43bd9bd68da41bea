#pragma once
// Scoped string stores: the abstract store and the one over the host's user profile.
#include "plankat/host/ZemisAPI.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Plankat {

// Passed to the host unchanged as its profile scope.
enum TPrefScope : uint8_t { psGlobal = 0, psUser = 1, psProject = 2, psUserAndProject = 3 };

// The scope of a host scope number: 0 to 3 map to themselves, anything else to psGlobal.
TPrefScope PrefScopeFromHost(int aScope);

// The text form of Booleans in every store: "1" and "0"; only exactly "1" reads as true ("true" is false).
bool BoolFromPrefText(const std::string& aText);
const char* PrefTextFromBool(bool aValue);

// A store addressed by scope, object id and key. The base answers every read with the default and
// ignores writes and removals.
class TPrefs {
public:
    virtual ~TPrefs() = default;

    virtual std::string GetStr(TPrefScope aScope, const std::string& anID, const std::string& aKey,
                               const std::string& aDefault);
    virtual void PutStr(TPrefScope aScope, const std::string& anID, const std::string& aKey, const std::string& aValue);
    virtual void Remove(TPrefScope aScope, const std::string& anID, const std::string& aKey);
    virtual bool KeyExist(TPrefScope aScope, const std::string& anID, const std::string& aKey) = 0;

    // Stored as "1" / "0"; only exactly "1" reads as true.
    bool GetBool(TPrefScope aScope, const std::string& anID, const std::string& aKey, bool aDefault);
    void PutBool(TPrefScope aScope, const std::string& anID, const std::string& aKey, bool aValue);
};
using TPrefsPtr = std::shared_ptr<TPrefs>;

// The host's user profile; every key sent to the host is the prefix followed by the key. Every
// operation fails with "Ошибка доступа TZemisAPIPrefs, не установлена связь с Земис" while no host
// application is linked; a failing host call passes the host's error on.
class TZemisAPIPrefs : public TPrefs {
public:
    TZemisAPIPrefs(ZPtr<IZemisApplication> anApp, std::string aKeyPrefix);

    std::string GetStr(TPrefScope aScope, const std::string& anID, const std::string& aKey,
                       const std::string& aDefault) override;
    void PutStr(TPrefScope aScope, const std::string& anID, const std::string& aKey, const std::string& aValue) override;
    void Remove(TPrefScope aScope, const std::string& anID, const std::string& aKey) override;
    bool KeyExist(TPrefScope aScope, const std::string& anID, const std::string& aKey) override;

    const std::string& KeyPrefix() const { return FKeyPrefix; }

private:
    IZemisUserProfile& Profile();

    ZPtr<IZemisApplication> FApp;
    std::string FKeyPrefix;
    ZPtr<IZemisUserProfile> FProfile;
};

} // namespace Plankat
