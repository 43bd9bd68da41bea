// Preferences through the host's user profile (scopes, fallback to the global scope, Boolean text,
// the key prefix, the not-linked error) and the module parameters, on a real host database.
#include "TestFolder.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/settings/AffineStepsPrefs.h"
#include "plankat/settings/ModuleParameters.h"
#include "plankat/settings/ModuleStorage.h"
#include "plankat/support/Exceptions.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace Plankat;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = FreshTestFolder("plankat-settings");
        FHost = Zemis::TZemisHost::Create((FDir / "db.zdb").string());
        FHelper.LinkWithZemis(FHost->Application());
        FStorage.Initialize();
    }
    void TearDown() override
    {
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }
    ZPtr<IZemisUserProfile> Profile() { return FHost->Application()->UserProfile(); }

    std::filesystem::path FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    TZemisAPIHelper FHelper;
    TModuleStorage FStorage{&FHelper, "Plankat."};
};

} // namespace

TEST_F(SettingsTest, ValuesGoToTheHostUnderThePrefixAndReadBack)
{
    auto& user = *FStorage.UserPrefs();
    EXPECT_EQ(user.PutStr("ExportForm.TransformDataCount", "3"), "3");
    EXPECT_EQ(Profile()->Get(1, "", "Plankat.ExportForm.TransformDataCount", "-"), "3");
    EXPECT_EQ(user.GetStr("ExportForm.TransformDataCount", "0"), "3");

    // Text the host keeps as it is: Cyrillic, separators, line breaks.
    const std::string text = "Σ Раскрыт\\\r\n\t\"1,5\"";
    user.PutStr("Текст", text);
    EXPECT_EQ(user.GetStr("Текст", ""), text);

    user.Remove("ExportForm.TransformDataCount");
    EXPECT_FALSE(Profile()->Exists(1, "", "Plankat.ExportForm.TransformDataCount"));
    EXPECT_EQ(user.GetStr("ExportForm.TransformDataCount", "7"), "7");
}

TEST_F(SettingsTest, UserAndProjectScopeFallsBackToTheGlobalScope)
{
    auto& project = *FStorage.UserAndProjectPrefs();
    const std::string key = "{C0000000-0000-0000-0000-000000000001}\\Раскрыт";
    // Nothing anywhere: the caller's default.
    EXPECT_TRUE(project.GetBool(key, true));
    EXPECT_FALSE(project.GetBool(key, false));

    Profile()->Put(0, "", "Plankat." + key, "1");
    EXPECT_TRUE(project.GetBool(key, false));
    project.PutBool(key, false);
    EXPECT_EQ(Profile()->Get(3, "", "Plankat." + key, ""), "0");
    EXPECT_FALSE(project.GetBool(key, true));
    // An empty text counts as absent: the global value shows again.
    project.PutStr(key, "");
    EXPECT_TRUE(project.GetBool(key, false));

    // The user scope does not see what the user-and-project scope wrote.
    project.PutStr("Только проект", "x");
    EXPECT_EQ(FStorage.UserPrefs()->GetStr("Только проект", "нет"), "нет");
}

TEST_F(SettingsTest, OnlyExactlyOneReadsAsTrue)
{
    auto& user = *FStorage.UserPrefs();
    for (const char* stored : {"true", "True", " 1", "1 ", "2", "да", "0"}) {
        user.PutStr("Флаг", stored);
        EXPECT_FALSE(user.GetBool("Флаг", true)) << stored;
    }
    user.PutStr("Флаг", "1");
    EXPECT_TRUE(user.GetBool("Флаг", false));
}

TEST_F(SettingsTest, UnlinkedStoresRefuseEveryAccess)
{
    const std::string message = "Ошибка доступа TZemisAPIPrefs, не установлена связь с Земис";
    TZemisAPIUserProfile unlinked(psUser, "Plankat.");
    TZemisAPIPrefs prefs(nullptr, "Plankat.");
    auto expectRefused = [&](const std::function<void()>& aCall) {
        try {
            aCall();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    expectRefused([&] { unlinked.GetStr("a", "b"); });
    expectRefused([&] { unlinked.PutStr("a", "b"); });
    expectRefused([&] { unlinked.Remove("a"); });
    expectRefused([&] { prefs.KeyExist(psUser, "", "a"); });

    // Linking later makes the same object work; a host scope out of range stands for the global one.
    TZemisAPIUserProfile odd(FHost->Application(), 9, "P.");
    EXPECT_EQ(odd.Scope(), psGlobal);
    odd.PutStr("k", "v");
    EXPECT_EQ(Profile()->Get(0, "", "P.k", ""), "v");
    unlinked.LinkWithZemis(FHost->Application());
    EXPECT_EQ(unlinked.GetStr("k", "-"), "-");
}

TEST_F(SettingsTest, TheNullStoreKeepsNothing)
{
    auto prefs = TUserPrefs::Ensure(nullptr);
    EXPECT_EQ(prefs->PutStr("a", "1"), "1");
    EXPECT_EQ(prefs->GetStr("a", "d"), "d");
    auto same = std::make_shared<TUserPrefs>();
    EXPECT_EQ(TUserPrefs::Ensure(same), same);
}

TEST(ModuleParametersTest, DefaultsAppliedTextsAndBadInput)
{
    TModuleParameters p;
    EXPECT_EQ(p.FStylesViewScale, 0);
    EXPECT_EQ(p.FSymbolStylesViewScale, 0);
    EXPECT_TRUE(p.FEnableStyles);

    p.ApplyTexts("2000", "500", false);
    EXPECT_EQ(p.FStylesViewScale, 2000);
    EXPECT_EQ(p.FSymbolStylesViewScale, 500);
    EXPECT_FALSE(p.FEnableStyles);

    // The view scale is read first, then the symbol scale, then the switch: a bad symbol scale keeps
    // the new view scale and the old symbol scale and switch.
    struct TCase {
        const char* View;
        const char* Symbol;
        int ExpectedView;
        const char* BadText;
    };
    const TCase cases[] = {
        {"", "10", 2000, ""},
        {"1 000", "10", 2000, "1 000"},
        {"$10", "10", 2000, "$10"},
        {"99999999999", "10", 2000, "99999999999"},
        {"3000", "x", 3000, "x"},
        {"4000", "1,5", 4000, "1,5"},
    };
    for (const auto& c : cases) {
        try {
            p.ApplyTexts(c.View, c.Symbol, true);
            ADD_FAILURE() << c.View << " / " << c.Symbol;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.BadText) + "' is not a valid integer value");
        }
        EXPECT_EQ(p.FStylesViewScale, c.ExpectedView);
        EXPECT_EQ(p.FSymbolStylesViewScale, 500);
        EXPECT_FALSE(p.FEnableStyles);
    }
    p.Reset();
    EXPECT_EQ(p.FStylesViewScale, 0);
    EXPECT_TRUE(p.FEnableStyles);
}

// The export wizard's affine steps: written as a count and one line per step in the user scope,
// read back passing over empty lines; nothing saved leaves the steps as they are; a damaged count or
// step is refused.
TEST_F(SettingsTest, AffineStepsAreKeptAsACountAndOneLinePerStep)
{
    const std::string countKey = TAffineStepsPrefs::cTransformDataCountKey;
    const std::string lineKey = "Plankat.ExportForm.TransformData.";
    EXPECT_EQ(countKey, "Plankat.ExportForm.TransformDataCount");

    TTransformData kept;
    kept.Add(std::make_unique<TTransformScalingItem>(2, 3));
    EXPECT_FALSE(TAffineStepsPrefs::Load(*Profile(), kept));
    EXPECT_EQ(kept.SaveToStrings(), std::vector<std::string>{"S(2 3)"});

    TTransformData steps;
    steps.Add(std::make_unique<TTransformTranslationItem>(10, 20.5));
    steps.Add(std::make_unique<TTransformRotationItem>(0.5));
    TAffineStepsPrefs::Save(*Profile(), steps);
    EXPECT_EQ(Profile()->Get(1, "", countKey, ""), "2");
    EXPECT_EQ(Profile()->Get(1, "", lineKey + "0", ""), "T(10 20.5)");
    EXPECT_EQ(Profile()->Get(1, "", lineKey + "1", ""), "R(0.5)");
    EXPECT_FALSE(Profile()->Exists(0, "", countKey));

    struct Case {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Read; // the steps read back
        bool Refused;
    } cases[] = {
        {"as saved", [] {}, {"T(10 20.5)", "R(0.5)"}, false},
        {"empty lines passed over",
         [&] {
             Profile()->Put(1, "", countKey, "3");
             Profile()->Put(1, "", lineKey + "0", "");
             Profile()->Put(1, "", lineKey + "2", "S(2 3)");
         },
         {"R(0.5)", "S(2 3)"}, false},
        {"lines past the count not read", [&] { Profile()->Put(1, "", countKey, "1"); }, {}, false},
        {"no steps", [&] { TAffineStepsPrefs::Save(*Profile(), TTransformData()); }, {}, false},
        {"damaged count", [&] { Profile()->Put(1, "", countKey, "zwei"); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        TTransformData read;
        if (c.Refused) {
            EXPECT_THROW(TAffineStepsPrefs::Load(*Profile(), read), EConvertError);
            continue;
        }
        ASSERT_TRUE(TAffineStepsPrefs::Load(*Profile(), read));
        EXPECT_EQ(read.SaveToStrings(), c.Read);
    }
}
