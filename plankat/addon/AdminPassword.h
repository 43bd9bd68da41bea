#pragma once
// The module administrator password that guards the commands which change the host database or
// write maintenance files. Only SHA-256 digests are kept: two built into the module, each of which
// an administrator may replace by a value in the registry.
#include "plankat/support/Registry.h"

#include <functional>
#include <string>
#include <string_view>

namespace Plankat {

class TZemisAPIHelper;

// The text of every refused check: no right, cancelled, or a wrong password.
extern const char* const cWrongAdminPassword;

// The registry key of the module's own settings and the values that replace the built-in digests.
extern const char* const cPlankatRegistryKey;

enum class TAdminPasswordKind {
    apkBuild,       // building and removing the host classifier
    apkMaintenance  // saving the link table, loading symbol images, status styles
};

// Asks the user for the password under a caption; false when the user cancels. The text is UTF-8.
using TPasswordQuery = std::function<bool(const std::string& aCaption, std::string& aText)>;

// SHA-256 of the UTF-8 text as 64 lower-case hexadecimal characters.
std::string PasswordDigest(std::string_view aPassword);
// True for exactly 64 lower-case hexadecimal characters.
bool IsPasswordDigest(std::string_view aText);
// Equality of two digests in a time that does not depend on where they differ.
bool SameDigest(std::string_view a, std::string_view b);

// The registry value name that replaces the built-in digest of a kind.
const char* PasswordDigestValueName(TAdminPasswordKind aKind);
// The digest built into the module.
std::string DefaultPasswordDigest(TAdminPasswordKind aKind);

class TAdminPassword {
public:
    explicit TAdminPassword(std::string aRegistryFile = DefaultRegistryFile());

    // Without a query every check that gets as far as asking is refused (as if cancelled).
    void SetQuery(TPasswordQuery aQuery) { FQuery = std::move(aQuery); }
    bool HasQuery() const { return bool(FQuery); }

    // The digest in force: the registry's value when it has one, the built-in one otherwise. A
    // registry value that is not a digest raises EPlankatAddonException naming it.
    std::string Digest(TAdminPasswordKind aKind) const;
    // Writes the digest of a new password to the registry; an empty password is refused.
    void SetPassword(TAdminPasswordKind aKind, const std::string& aPassword);

    // Returns when the user holds the database administration right and types the password of the
    // kind; otherwise raises EPlankatAddonException(cWrongAdminPassword). A user without the right
    // is not asked. An empty caption asks under "Запрос пароля".
    void Check(const TZemisAPIHelper& aHelper, const std::string& aCaption, TAdminPasswordKind aKind) const;

private:
    std::string FRegistryFile;
    TPasswordQuery FQuery;
};

} // namespace Plankat
