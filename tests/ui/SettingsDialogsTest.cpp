// The administrator password dialog and the module parameters dialog, driven offscreen.
#include "plankat/addon/AdminPassword.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/settings/ModuleParameters.h"
#include "plankat/support/Exceptions.h"
#include "plankat/ui/ParametersForm.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/QueryPasswordForm.h"
#include "zemis/app/ZemisHost.h"
#include "TestFolder.h"
#include "ui/ModalDriver.h"
#include "ui/UiFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Plankat;
using namespace PlankatUiTest;

// Checks the dialog's texts, and that typed text is masked on screen while Password() still
// returns it.
TEST(PasswordDialog, TextsAndMaskedField)
{
    EnsureWidgetApplication();
    TQueryPasswordForm form(nullptr, "");
    EXPECT_EQ(ToUtf8(form.windowTitle()), "Запрос пароля");
    EXPECT_EQ(ToUtf8(form.Notice()->text()), "ВНИМАНИЕ! Для выполнения данной операции необходимо знание пароля. "
                                             "Введите пароль и нажмите кнопку \"OK\"");
    // The field's label has no accessor, so it is looked up among all child labels.
    bool fieldLabel = false;
    for (QLabel* label : form.findChildren<QLabel*>())
        fieldLabel |= ToUtf8(label->text()) == "Пароль:";
    EXPECT_TRUE(fieldLabel);
    EXPECT_EQ(ToUtf8(form.OkButton()->text()), "ОК");
    EXPECT_EQ(ToUtf8(form.CancelButton()->text()), "Отмена");

    form.show();
    TypeText(form.PasswordEdit(), ToQString("пароль"));
    EXPECT_EQ(form.Password(), "пароль");
    EXPECT_EQ(form.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.PasswordEdit()->displayText().contains(ToQString("пароль")));
    // Six typed letters give six asterisks.
    EXPECT_EQ(form.PasswordEdit()->displayText(), "******") << "one \"*\" per character";
    SaveScreenshot(form, "password");
}

// Only an exact match passes. Wrong letter case, an empty field and cancelling the dialog all end
// in the same exception.
TEST(PasswordDialog, OnlyTheRightPasswordPassesTheCheck)
{
    EnsureWidgetApplication();
    const std::filesystem::path dir = FreshTestFolder("plankat-ui");
    auto host = Zemis::TZemisHost::Create((dir / "db.zdb").string());
    TZemisAPIHelper helper;
    helper.LinkWithZemis(host->Application());
    TAdminPassword password((dir / "registry.xml").string());
    password.SetPassword(TAdminPasswordKind::apkMaintenance, "Секрет-1");
    // The check asks through the Qt dialog: the caption becomes the window title and the typed
    // text comes back through aText.
    password.SetQuery([](const std::string& aCaption, std::string& aText) {
        return ExecutePasswordDialog(nullptr, aCaption, aText);
    });

    const struct {
        const char* Typed;
        bool Ok; // "ОК", else "Отмена"
        bool Passes;
    } cases[] = {{"Секрет-1", true, true}, {"секрет-1", true, false}, {"", true, false}, {"Секрет-1", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + (c.Ok ? " ОК" : " Отмена"));
        TDialogDriver driver;
        std::string caption;
        driver.OnceFor<TQueryPasswordForm>([&](TQueryPasswordForm* aForm) {
            caption = ToUtf8(aForm->windowTitle());
            TypeText(aForm->PasswordEdit(), ToQString(c.Typed));
            (c.Ok ? aForm->OkButton() : aForm->CancelButton())->click();
        });
        std::string error;
        try {
            // Check throws EPlankatAddonException when the password is refused; when it is
            // accepted, error stays empty.
            password.Check(helper, "Сохранение стилей статусов во внешний файл", TAdminPasswordKind::apkMaintenance);
        } catch (const EPlankatAddonException& e) {
            error = e.what();
        }
        EXPECT_EQ(caption, "Сохранение стилей статусов во внешний файл");
        EXPECT_EQ(error, c.Passes ? "" : "Ошибочный пароль администратора модуля. Операция отменена");
    }
    // The helper is unlinked before the host is destroyed, and only after that is the folder
    // removed.
    helper.LinkWithZemis(nullptr);
    host.reset();
    std::filesystem::remove_all(dir);
}

// The dialog filters its input and stores the values only when Ok is pressed with every field
// valid.
TEST(ParametersDialog, StoresWhatWasTypedOnOkOnly)
{
    EnsureWidgetApplication();
    TModuleParameters parameters;
    {
        TParametersForm form;
        form.Init(parameters);
        EXPECT_EQ(ToUtf8(form.windowTitle()), "Параметры");
        EXPECT_EQ(form.ViewScaleEdit()->text(), "0");
        EXPECT_EQ(form.SymbolViewScaledEdit()->text(), "0");
        EXPECT_TRUE(form.EnableStylesCheckBox()->isChecked());
        EXPECT_EQ(ToUtf8(form.EnableStylesCheckBox()->text()), "Включить функцию переопределения стилей");
        form.show();
        // Digits only.
        form.ViewScaleEdit()->clear();
        // Letters and the minus sign are dropped, which leaves "123".
        QTest::keyClicks(form.ViewScaleEdit(), "12a-3");
        EXPECT_EQ(form.ViewScaleEdit()->text(), "123");
        // A fixed border: the user cannot resize it, and it is at least 411 × 213.
        EXPECT_EQ(form.minimumSize(), form.maximumSize());
        EXPECT_GE(form.width(), 411);
        EXPECT_GE(form.height(), 213);
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        SaveScreenshot(form, "parameters");
    }

    // (view scale, symbol scale, uncheck, button) → result, and the parameters after it.
    const struct {
        const char* Scale;
        const char* SymbolScale;
        bool Uncheck;
        bool Ok;
        bool Result;
        int32_t StylesViewScale, SymbolStylesViewScale;
        bool EnableStyles;
        const char* Error;
    } cases[] = {
        {"2000", "500", true, true, true, 2000, 500, false, ""},
        {"7", "8", true, false, false, 2000, 500, false, ""},                                  // "Отмена"
        {"3000", "", false, true, false, 2000, 500, false, "'' is not a valid integer value"}, // nothing half-stored
    };
    // Each case starts from the parameters the previous case left. The first stores 2000/500 with
    // styles off; the other two must leave those values unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Scale) + "/" + c.SymbolScale);
        TDialogDriver driver;
        driver.OnceFor<TParametersForm>([&](TParametersForm* aForm) {
            aForm->ViewScaleEdit()->clear();
            QTest::keyClicks(aForm->ViewScaleEdit(), c.Scale);
            aForm->SymbolViewScaledEdit()->clear();
            QTest::keyClicks(aForm->SymbolViewScaledEdit(), c.SymbolScale);
            if (c.Uncheck)
                aForm->EnableStylesCheckBox()->setChecked(false);
            (c.Ok ? aForm->OkButton() : aForm->CancelButton())->click();
            // A refused text keeps the dialog open until the user cancels.
            if (aForm->isVisible())
                aForm->CancelButton()->click();
        });
        EXPECT_EQ(ExecuteParametersDialog(nullptr, parameters), c.Result);
        EXPECT_EQ(parameters.FStylesViewScale, c.StylesViewScale);
        EXPECT_EQ(parameters.FSymbolStylesViewScale, c.SymbolStylesViewScale);
        EXPECT_EQ(parameters.FEnableStyles, c.EnableStyles);
        // An empty Error means that no message box may have been shown.
        if (*c.Error) {
            ASSERT_EQ(driver.Messages.size(), 1u);
            EXPECT_EQ(driver.Messages[0], std::string("Планкат|") + c.Error);
        } else
            EXPECT_TRUE(driver.Messages.empty());
    }
}
