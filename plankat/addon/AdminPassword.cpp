/*
 * Checks the module administrator password by comparing SHA-256 digests written as lower-case hex
 * text. Digest reads a replacement value from the registry file named at construction and falls
 * back to the built-in digest. SetPassword writes a new digest to that file. Check first requires
 * the host's admin right, then loads the expected digest, then asks through the query, and gives
 * the same message for every refusal.
 */
#include "plankat/addon/AdminPassword.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace Plankat {

const char* const cWrongAdminPassword = "Ошибочный пароль администратора модуля. Операция отменена";
const char* const cPlankatRegistryKey = "\\Software\\Kelvo\\GIS\\Plankat";

namespace {

const char* const cDefaultCaption = "Запрос пароля";

// Digests of the shipped passwords "plankat-build" and "plankat-maintenance" (README: change them).
const char* const cDefaultBuildDigest = "894374985924212542c8508e068119f4d68311afbceccf1c27bd576df09205f3";
const char* const cDefaultMaintenanceDigest = "f91deaf0615cd74cfb8724b4eec4e8dc9ef67debe50728515100ae8b8922eaf2";

} // namespace

std::string PasswordDigest(std::string_view aPassword)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest returns 1 on success. SHA-256 gives 32 bytes, so any other size is refused, which
    // keeps the result at exactly 64 characters.
    if (EVP_Digest(aPassword.data(), aPassword.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size != 32)
        throw EPlankatAddonException("Не удалось вычислить SHA-256 пароля");
    static const char cHex[] = "0123456789abcdef";
    std::string r;
    r.reserve(2 * size);
    // Each byte gives two characters, high nibble first: 0x3A becomes "3a".
    for (unsigned int i = 0; i < size; ++i) {
        r += cHex[digest[i] >> 4];
        r += cHex[digest[i] & 0x0F];
    }
    return r;
}

bool IsPasswordDigest(std::string_view aText)
{
    // Upper-case hex is refused, so only text in the form PasswordDigest produces is accepted.
    if (aText.size() != 64)
        return false;
    for (char c : aText)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool SameDigest(std::string_view a, std::string_view b)
{
    // Digests all have the same length; only the content is compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

const char* PasswordDigestValueName(TAdminPasswordKind aKind)
{
    // Every kind other than apkBuild maps to the maintenance name.
    return aKind == TAdminPasswordKind::apkBuild ? "BuildPasswordDigest" : "MaintenancePasswordDigest";
}

std::string DefaultPasswordDigest(TAdminPasswordKind aKind)
{
    return aKind == TAdminPasswordKind::apkBuild ? cDefaultBuildDigest : cDefaultMaintenanceDigest;
}

TAdminPassword::TAdminPassword(std::string aRegistryFile) : FRegistryFile(std::move(aRegistryFile)) {}

std::string TAdminPassword::Digest(TAdminPasswordKind aKind) const
{
    std::string value;
    const char* name = PasswordDigestValueName(aKind);
    // Only a missing value selects the built-in digest. A value that is present, even an empty
    // one, is checked below and throws if it is not a digest.
    if (!TRegistry(FRegistryFile).ReadString(TRegistryRoot::rrLocalMachine, cPlankatRegistryKey, name, value))
        return DefaultPasswordDigest(aKind);
    if (!IsPasswordDigest(value))
        throw EPlankatAddonException(
            Format("Значение \"%s\" ключа реестра \"%s\" не является дайджестом SHA-256 (64 строчные "
                   "шестнадцатеричные цифры). Операция отменена",
                   {name, cPlankatRegistryKey}));
    return value;
}

void TAdminPassword::SetPassword(TAdminPasswordKind aKind, const std::string& aPassword)
{
    // The refusal comes before any write, so the stored digest stays as it was.
    if (aPassword.empty())
        throw EPlankatAddonException("Пароль администратора модуля не может быть пустым");
    // Each call builds its own TRegistry over the file name, and no registry object is kept
    // between calls.
    TRegistry(FRegistryFile)
        .WriteString(TRegistryRoot::rrLocalMachine, cPlankatRegistryKey, PasswordDigestValueName(aKind),
                     PasswordDigest(aPassword));
}

void TAdminPassword::Check(const TZemisAPIHelper& aHelper, const std::string& aCaption, TAdminPasswordKind aKind) const
{
    if (!aHelper.HasAdminRight())
        throw EPlankatAddonException(cWrongAdminPassword);
    // A broken stored digest is reported before the user is asked for anything.
    std::string expected = Digest(aKind);
    std::string typed;
    // A missing query and a cancelled query are treated alike. An empty caption is replaced by the
    // default one.
    if (!FQuery || !FQuery(aCaption.empty() ? cDefaultCaption : aCaption, typed))
        throw EPlankatAddonException(cWrongAdminPassword);
    // The typed text is hashed and only the digests are compared, so the plaintext is held in this
    // local string only.
    if (!SameDigest(PasswordDigest(typed), expected))
        throw EPlankatAddonException(cWrongAdminPassword);
}

} // namespace Plankat
