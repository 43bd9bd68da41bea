// The administrator password: digests, the registry's replacements, and the check against a real
// host database (the user comes from ZEMIS_USER; the creator of a database is its administrator).
#include "TestFolder.h"
#include "plankat/addon/AdminPassword.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace Plankat;

namespace {

class AdminPasswordCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FreshTestFolder is called once per test, so each test starts with its own database and
        // an empty registry file.
        FDir = FreshTestFolder("plankat-password");
        FDbPath = (FDir / "test.zdb").string();
        FRegistryFile = (FDir / "registry.xml").string();
        // ZEMIS_USER is cleared before Create, so the current user is the creator of the database;
        // later opens without the variable therefore count as the administrator.
        unsetenv("ZEMIS_USER");
        Zemis::TZemisHost::Create(FDbPath);
    }
    void TearDown() override
    {
        // The helper is unlinked before the host whose application it was given is released;
        // Helper keeps the same order.
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        unsetenv("ZEMIS_USER");
        // Removing the folder also removes the registry file, so a digest stored by one test is
        // never seen by the next.
        std::filesystem::remove_all(FDir);
    }
    // The database opened by the creator (an administrator) or by another user.
    TZemisAPIHelper& Helper(bool anAdministrator)
    {
        // The previous host is closed first so the database is reopened with the user this call
        // chooses; the variable is set before Open for that reason.
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        if (anAdministrator)
            unsetenv("ZEMIS_USER");
        else
            setenv("ZEMIS_USER", "someone-else", 1);
        FHost = Zemis::TZemisHost::Open(FDbPath);
        FHelper.LinkWithZemis(FHost->Application());
        return FHelper;
    }
    // A password object whose query answers aTyped (nullopt: cancels) and counts the questions.
    TAdminPassword Password(std::optional<std::string> aTyped)
    {
        TAdminPassword p(FRegistryFile);
        // The lambda captures this, so the fixture must outlive the returned object; it captures
        // its own copy of aTyped, so every question gets the same answer.
        p.SetQuery([this, aTyped](const std::string& aCaption, std::string& aText) {
            ++FAsked;
            FCaption = aCaption;
            if (aTyped)
                aText = *aTyped;
            // Returning false reports a cancelled question; with nullopt aText is left untouched.
            return aTyped.has_value();
        });
        return p;
    }
    // The message of the check, "" when it passes.
    static std::string CheckMessage(const TAdminPassword& aPassword, const TZemisAPIHelper& aHelper,
                                    TAdminPasswordKind aKind, const std::string& aCaption = "Заголовок")
    {
        // Only EPlankatAddonException becomes a message; any other exception escapes and fails the
        // test.
        try {
            aPassword.Check(aHelper, aCaption, aKind);
            return "";
        } catch (const EPlankatAddonException& e) {
            return e.what();
        }
    }

    std::filesystem::path FDir;
    std::string FDbPath, FRegistryFile;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    TZemisAPIHelper FHelper;
    // Neither Helper nor Password resets FAsked, so tests clear it themselves before each case.
    int FAsked = 0;
    std::string FCaption;
};

} // namespace

TEST(AdminPasswordDigest, Sha256LowerCaseHexOfUtf8)
{
    EXPECT_EQ(PasswordDigest(""), "e3b021cf675f0899c37facfd21ee4521f41936ef885fcc8988be15649731e707");
    EXPECT_EQ(PasswordDigest("abc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
    EXPECT_EQ(PasswordDigest("пароль"), "2db489894c3913063d6ebe478530db72ac8e12b2f2cabcab693bd0185fe98c83");
    // The shipped passwords the README names.
    EXPECT_EQ(DefaultPasswordDigest(TAdminPasswordKind::apkBuild), PasswordDigest("plankat-build"));
    EXPECT_EQ(DefaultPasswordDigest(TAdminPasswordKind::apkMaintenance), PasswordDigest("plankat-maintenance"));

    // The cases show what IsPasswordDigest accepts: exactly 64 lowercase hexadecimal characters;
    // upper case, one character short or long, a leading space, a non-hex last character and the
    // empty string are all refused.
    const std::string good = PasswordDigest("x");
    struct Case {
        std::string Text;
        bool Digest;
    } cases[] = {
        {good, true},
        {std::string(64, '0'), true},
        {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", false},
        {good.substr(1), false},
        {good + "0", false},
        {" " + good.substr(1), false},
        {good.substr(0, 63) + "g", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPasswordDigest(c.Text), c.Digest) << c.Text;

    // A second argument one character shorter is unequal, not a prefix match.
    EXPECT_TRUE(SameDigest(good, PasswordDigest("x")));
    EXPECT_FALSE(SameDigest(good, PasswordDigest("y")));
    EXPECT_FALSE(SameDigest(good, good.substr(0, 63)));
}

TEST_F(AdminPasswordCheck, RightUserAndPasswordOnlyAndNoQuestionWithoutTheRight)
{
    const std::string refused = "Ошибочный пароль администратора модуля. Операция отменена";
    struct Case {
        const char* Name;
        bool Administrator;
        std::optional<std::string> Typed;
        TAdminPasswordKind Kind;
        bool Passes;
        // Asked is the number of questions the query must have received: 1 for an administrator,
        // even when the answer is wrong or cancelled, and 0 for another user, who is refused
        // without being asked.
        int Asked;
    } cases[] = {
        {"build password", true, "plankat-build", TAdminPasswordKind::apkBuild, true, 1},
        {"maintenance password", true, "plankat-maintenance", TAdminPasswordKind::apkMaintenance, true, 1},
        {"the other kind's password", true, "plankat-maintenance", TAdminPasswordKind::apkBuild, false, 1},
        {"wrong", true, "plankat-build ", TAdminPasswordKind::apkBuild, false, 1},
        {"empty", true, "", TAdminPasswordKind::apkBuild, false, 1},
        {"cancelled", true, std::nullopt, TAdminPasswordKind::apkMaintenance, false, 1},
        {"no right, right password", false, "plankat-build", TAdminPasswordKind::apkBuild, false, 0},
        {"no right, maintenance", false, "plankat-maintenance", TAdminPasswordKind::apkMaintenance, false, 0},
    };
    for (const Case& c : cases) {
        FAsked = 0;
        TZemisAPIHelper& helper = Helper(c.Administrator);
        // A new password object per case, so its query answers this case's text.
        EXPECT_EQ(CheckMessage(Password(c.Typed), helper, c.Kind), c.Passes ? "" : refused) << c.Name;
        EXPECT_EQ(FAsked, c.Asked) << c.Name;
    }

    // No query installed (a host without dialogs), and no host at all: refused.
    TAdminPassword silent(FRegistryFile);
    // Without a query even the administrator with the right password cannot pass.
    EXPECT_EQ(CheckMessage(silent, Helper(true), TAdminPasswordKind::apkBuild), refused);
    TZemisAPIHelper unlinked;
    // A helper never linked to a host is refused with the same message.
    EXPECT_EQ(CheckMessage(Password("plankat-build"), unlinked, TAdminPasswordKind::apkBuild), refused);
}

TEST_F(AdminPasswordCheck, CaptionOfTheQuestion)
{
    TZemisAPIHelper& helper = Helper(true);
    auto password = Password("plankat-build");
    // The result is ignored; only the caption the query received is checked.
    CheckMessage(password, helper, TAdminPasswordKind::apkBuild, "Построение/обновление классификатора Земис");
    EXPECT_EQ(FCaption, "Построение/обновление классификатора Земис");
    // An empty caption is replaced by a default caption before the question is asked.
    CheckMessage(password, helper, TAdminPasswordKind::apkBuild, "");
    EXPECT_EQ(FCaption, "Запрос пароля");
}

TEST_F(AdminPasswordCheck, RegistryReplacesTheBuiltInDigest)
{
    TZemisAPIHelper& helper = Helper(true);
    TAdminPassword setter(FRegistryFile);
    setter.SetPassword(TAdminPasswordKind::apkBuild, "новый пароль");
    std::string stored;
    // A separate TRegistry on the same file reads back the value, showing SetPassword stored the
    // digest of the text, not the text.
    ASSERT_TRUE(TRegistry(FRegistryFile)
                    .ReadString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\Plankat", "BuildPasswordDigest",
                                stored));
    EXPECT_EQ(stored, PasswordDigest("новый пароль"));

    // The stored digest replaces the built-in one for this kind only: the new text passes and the
    // shipped one is refused.
    EXPECT_EQ(CheckMessage(Password("новый пароль"), helper, TAdminPasswordKind::apkBuild), "");
    EXPECT_NE(CheckMessage(Password("plankat-build"), helper, TAdminPasswordKind::apkBuild), "");
    // The other kind keeps its built-in digest.
    EXPECT_EQ(CheckMessage(Password("plankat-maintenance"), helper, TAdminPasswordKind::apkMaintenance), "");

    // An empty password is refused and the stored one stays.
    EXPECT_THROW(setter.SetPassword(TAdminPasswordKind::apkBuild, ""), EPlankatAddonException);
    // Digest reports what the object would check against, still the earlier replacement after the
    // refused change.
    EXPECT_EQ(setter.Digest(TAdminPasswordKind::apkBuild), PasswordDigest("новый пароль"));
}

TEST_F(AdminPasswordCheck, RegistryValueThatIsNotADigestIsRefusedBeforeAsking)
{
    TZemisAPIHelper& helper = Helper(true);
    const std::string digest = PasswordDigest("plankat-maintenance");
    // Bad values: empty, the plain password, the digest in upper case, with a trailing newline,
    // and cut to 60 characters.
    for (const std::string& bad : {std::string(""), std::string("plankat-maintenance"), UpperCaseLatin(digest),
                                   digest + "\n", digest.substr(0, 60)}) {
        // The same registry value is overwritten each round, so every iteration tests only its own
        // bad value.
        TRegistry(FRegistryFile)
            .WriteString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\Plankat", "MaintenancePasswordDigest",
                         bad);
        FAsked = 0;
        std::string message = CheckMessage(Password("plankat-maintenance"), helper, TAdminPasswordKind::apkMaintenance);
        // The refusal names the value and its registry key, so an administrator can find the
        // broken entry.
        EXPECT_NE(message.find("\"MaintenancePasswordDigest\""), std::string::npos) << bad << ": " << message;
        EXPECT_NE(message.find("\\Software\\Kelvo\\GIS\\Plankat"), std::string::npos) << message;
        EXPECT_EQ(FAsked, 0) << bad;
    }
    // The build digest is not affected.
    EXPECT_EQ(CheckMessage(Password("plankat-build"), helper, TAdminPasswordKind::apkBuild), "");
}
