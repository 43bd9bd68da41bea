#pragma once
// Unscoped settings as components read and write them: the null store, a store bound to one scope
// of a scoped store with a fallback owner, and the host user profile under a key prefix.
#include "plankat/settings/Prefs.h"

#include <memory>
#include <string>

namespace Plankat {

class TUserPrefs;
using TUserPrefsPtr = std::shared_ptr<TUserPrefs>;

// The null store: reads give the default, writes store nothing.
class TUserPrefs {
public:
    virtual ~TUserPrefs() = default;

    virtual std::string GetStr(const std::string& aKey, const std::string& aDefault);
    // Returns the value.
    virtual std::string PutStr(const std::string& aKey, const std::string& aValue);
    virtual void Remove(const std::string& aKey);

    // "1" / "0"; only exactly "1" reads as true.
    bool GetBool(const std::string& aKey, bool aDefault);
    void PutBool(const std::string& aKey, bool aValue);

    // The given store, or a new null store.
    static TUserPrefsPtr Ensure(TUserPrefsPtr aPrefs);
};

// One scope of a scoped store (empty object id). A value that is absent or empty in that scope is
// asked of the owner; writes and removals stay in the scope.
class TScopePrefs : public TUserPrefs {
public:
    // The owner is a new null store.
    TScopePrefs(TPrefsPtr aPrefs, TPrefScope aScope);
    TScopePrefs(TUserPrefsPtr anOwnerPrefs, TPrefsPtr aPrefs, TPrefScope aScope);

    std::string GetStr(const std::string& aKey, const std::string& aDefault) override;
    std::string PutStr(const std::string& aKey, const std::string& aValue) override;
    void Remove(const std::string& aKey) override;

    void LinkWithPrefs(TPrefsPtr aPrefs);
    void LinkWithPrefs(TUserPrefsPtr anOwnerPrefs, TPrefsPtr aPrefs);

    TPrefScope Scope() const { return FScope; }

protected:
    TUserPrefsPtr FOwnerPrefs;
    TPrefsPtr FPrefs;
    TPrefScope FScope;
};

// A scope of the host user profile (host scope 0 global, 1 user, 2 project, 3 user and project) under
// a key prefix. Until LinkWithZemis every read and write fails with the not-linked error. Linked, a
// scope other than the global one falls back to the global scope of the same profile.
class TZemisAPIUserProfile : public TScopePrefs {
public:
    TZemisAPIUserProfile(int aScope, std::string aKeyPrefix);
    TZemisAPIUserProfile(const ZPtr<IZemisApplication>& anApp, int aScope, std::string aKeyPrefix);

    void LinkWithZemis(const ZPtr<IZemisApplication>& anApp);

    int ZemisPrefsScope() const { return FZemisPrefsScope; }
    const std::string& KeyPrefix() const { return FKeyPrefix; }

private:
    int FZemisPrefsScope;
    std::string FKeyPrefix;
};

} // namespace Plankat
