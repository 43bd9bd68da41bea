// The coordinate-system dialog and the zone editor of the format "MSK", over a catalog of the
// test provider "SHIFT" (parameters "dx dy").
#include "crs/ShiftProvider.h"
#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/ZemisCoordinateSystemProvider.h"
#include "plankat/ui/CoordinateSystemEditor.h"
#include "plankat/ui/MSKCoordinateSystemEditor.h"
#include "ui/ModalDriver.h"
#include "ui/UiFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Plankat;
using namespace PlankatUiTest;
using ShiftTest::Shift;

namespace {

// A provider whose catalog lists four named references, each built by Shift from a parameter
// string. The list and filter tests look for these captions.
class TNamedShiftProvider : public ShiftTest::TShiftProvider {
public:
    void LoadCoordinateReferences(TCoordinateReferenceList& aReferences) override
    {
        for (auto [caption, parameters] : {std::pair{"Pulkovo 1942 / Gauss-Kruger zone 4", "4 0"},
                                           std::pair{"Pulkovo 1995 / Gauss-Kruger zone 4", "5 0"},
                                           std::pair{"WGS 84 / UTM zone 37N", "37 0"}, std::pair{"МСК-50 зона 1", "50 1"}}) {
            TCoordinateReferenceDef def = Shift(parameters);
            // Shift's own caption is replaced so rows can be found by these names.
            def.Caption = caption;
            aReferences.Add(std::make_shared<TCoordinateReference>(def));
        }
    }
};

struct CoordinateSystemEditorTest : ::testing::Test {
    // The widget application must exist before any form is made. The catalog is initialized once
    // per test over the single named provider.
    CoordinateSystemEditorTest() : Catalog({std::make_shared<TNamedShiftProvider>()})
    {
        EnsureWidgetApplication();
        Catalog.Initialize();
    }
    // Cancelling returns how many modal handlers were still waiting, so a non-zero count means a
    // window a test prepared for never opened.
    ~CoordinateSystemEditorTest() override { EXPECT_EQ(CancelPendingModalHandlers(), 0) << "a window the test expected did not open"; }

    static void Type(QLineEdit& anEdit, const QString& aText) { ReplaceText(&anEdit, aText); }
    // Clicks the button and returns the text of the message box it shows ("" when none).
    static std::string MessageOf(QPushButton& aButton)
    {
        // AnswerMessage arms a handler that records the text of the next message box. Pending
        // handlers are cancelled after the click, so when no box opens, message stays "" and
        // nothing is left armed for the next call.
        std::string message;
        AnswerMessage(message);
        aButton.click();
        CancelPendingModalHandlers();
        return message;
    }
    static void Fill(TCoordinateSystemEditorForm& aForm, const QString& aName, const QString& aFormat, const QString& aParameters,
                     const QString& aBounds)
    {
        Type(*aForm.NameEdit(), aName);
        // findText gives -1 for "" or an unknown format, which clears the choice; this is how the
        // empty-format case reaches its check.
        aForm.FormatBox()->setCurrentIndex(aForm.FormatBox()->findText(aFormat));
        aForm.ParametersEdit()->setPlainText(aParameters);
        Type(*aForm.BoundsEdit(), aBounds);
    }
    static std::vector<std::string> Rows(const QTreeWidget& aList)
    {
        // The first column of each top-level row, in list order.
        std::vector<std::string> rows;
        for (int i = 0; i < aList.topLevelItemCount(); ++i)
            rows.push_back(aList.topLevelItem(i)->text(0).toStdString());
        return rows;
    }

    TCoordinateSystemCatalog Catalog;
};

} // namespace

TEST_F(CoordinateSystemEditorTest, ListPageStartsOnTheMatchingSystemAndFilters)
{
    // The spaces around "37 0" do not stop the match, and the caption differs, yet the list starts
    // on the UTM row, so the match is by parameters.
    TCoordinateReferenceDef current = Shift(" 37 0 "); // same parameters, another caption
    TCoordinateSystemEditorForm form(nullptr, Catalog, current, {});
    form.show();
    ASSERT_TRUE(form.IsListPageShown());
    // Five rows: the four catalog references plus the local-system row.
    ASSERT_EQ(form.List()->topLevelItemCount(), 5);
    EXPECT_EQ(form.List()->currentItem()->text(0), QStringLiteral("WGS 84 / UTM zone 37N"));
    SaveScreenshot(form, "cs_editor_list");

    const std::string local = "<Локальная система координат>";
    struct Case {
        QString Filter;
        std::vector<std::string> Rows;
    } cases[] = {
        {"pulkovo ZONE", {local, "Pulkovo 1942 / Gauss-Kruger zone 4", "Pulkovo 1995 / Gauss-Kruger zone 4"}},
        {"gauss 1995", {local, "Pulkovo 1995 / Gauss-Kruger zone 4"}},
        {"мск", {local}}, // Cyrillic letters compare exactly
        {"МСК зона", {local, "МСК-50 зона 1"}},
    };
    for (const Case& c : cases) {
        const int before = form.List()->topLevelItemCount();
        Type(*form.FilterEdit(), c.Filter);
        // The row count is checked at once and again after 300 ms, since typing alone does not
        // refill the list.
        EXPECT_EQ(form.List()->topLevelItemCount(), before) << "the list is refilled after a pause only";
        QTest::qWait(300);
        EXPECT_EQ(Rows(*form.List()), c.Rows) << c.Filter.toStdString();
    }
    // Down in the filter moves in the list; "ОК" takes the chosen system.
    Type(*form.FilterEdit(), "pulkovo");
    QTest::qWait(300);
    // Starting on the local row, two Down presses in the filter move through 1942 to 1995.
    form.List()->setCurrentItem(form.List()->topLevelItem(0));
    QTest::keyClick(form.FilterEdit(), Qt::Key_Down);
    QTest::keyClick(form.FilterEdit(), Qt::Key_Down);
    EXPECT_EQ(form.List()->currentItem()->text(0), QStringLiteral("Pulkovo 1995 / Gauss-Kruger zone 4"));
    Button(form, "ОК").click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // "ОК" returns the parameters of the row chosen, "5 0".
    EXPECT_EQ(form.CoordinateReference().Parameters, "5 0");
}

TEST_F(CoordinateSystemEditorTest, WithoutTheLocalSystemANullDescriptionStartsOnParameters)
{
    // With cseDisableNull there is no local row, so the list starts with the 1942 row, and a null
    // description opens on the parameter page.
    TCoordinateSystemEditorForm form(nullptr, Catalog, TCoordinateReferenceDef{}, {{cseDisableNull}, ""});
    EXPECT_FALSE(form.IsListPageShown());
    EXPECT_EQ(Rows(*form.List()).front(), "Pulkovo 1942 / Gauss-Kruger zone 4");

    TCoordinateSystemEditorForm withLocal(nullptr, Catalog, TCoordinateReferenceDef{}, {});
    EXPECT_TRUE(withLocal.IsListPageShown());
    withLocal.show();
    // "ОК" on the list page with the local row current yields a null description carrying the
    // local caption.
    Button(withLocal, "ОК").click();
    EXPECT_EQ(withLocal.CoordinateReference().Caption, "<Локальная система координат>");
    EXPECT_TRUE(withLocal.CoordinateReference().IsNull());
}

TEST_F(CoordinateSystemEditorTest, ParameterPageChecksAndTest)
{
    struct Case {
        QString Name, Format, Parameters, Bounds;
        std::string Message; // of "ОК"; empty: accepted
    } cases[] = {
        {" ", "SHIFT", "1 2", "0 0 1 1", "Не задано имя координатной системы"},
        {"A", "", "1 2", "0 0 1 1", "Не задан формат описания параметров координатной системы"},
        {"A", "SHIFT", "1 2", " ", "Не задана область определения системы координат"},
        {"A", "SHIFT", "1 2", "0 0 1", "Неверный формат записи области определения"},
        {"A", "SHIFT", " ", "0 0 1 1", "Параметры системы координат не заданы"},
        {"A", "SHIFT", "x y", "0 0 1 1",
         "Координатная система заданная следующими параметрами \"SHIFT:x y\" не поддерживается.\r\nОшибка: bad shift"},
        {"A", "SHIFT", "1,5 2", "0 0 1,5 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // A new form per case, with bounds required and the list page disabled, so each case
        // starts on the parameter page.
        TCoordinateSystemEditorForm form(nullptr, Catalog, TCoordinateReferenceDef{}, {{cseNeedBounds, cseDisableList}, ""});
        form.show();
        Fill(form, c.Name, c.Format, c.Parameters, c.Bounds);
        EXPECT_EQ(MessageOf(Button(form, "ОК")), c.Message);
        // The dialog is accepted exactly when no message was shown.
        EXPECT_EQ(form.result() == QDialog::Accepted, c.Message.empty());
        if (c.Message.empty()) {
            EXPECT_EQ(MessageOf(Button(form, "Тестировать")), "Система координат задана корректно");
            EXPECT_EQ(form.CoordinateReference().Parameters, "1,5 2");
            EXPECT_TRUE(form.CoordinateReference().FBoundingBoxValid);
            EXPECT_EQ(form.CoordinateReference().FBoundingBox.P2.X, 1.5);
        }
    }
}

TEST_F(CoordinateSystemEditorTest, ParameterPageShowsTheDescription)
{
    TCoordinateReferenceDef current = Shift("1 2", true);
    current.Caption = "Местная";
    current.TryParseBbox("0 0 100 50");
    TCoordinateSystemEditorForm form(nullptr, Catalog, current, {});
    // "1 2" matches no catalog reference, so the form opens on the parameter page.
    ASSERT_FALSE(form.IsListPageShown()) << "not in the list";
    EXPECT_EQ(form.FormatBox()->currentText(), "SHIFT");
    // The description made with true shows the XY switch checked.
    EXPECT_TRUE(form.SwitchXYBox()->isChecked());
    // The construct button is enabled only while the "MSK" format is chosen.
    EXPECT_FALSE(form.ConstructButton()->isEnabled());
    form.FormatBox()->setCurrentIndex(form.FormatBox()->findText("MSK"));
    EXPECT_TRUE(form.ConstructButton()->isEnabled());
    form.FormatBox()->setCurrentIndex(form.FormatBox()->findText("SHIFT"));
    form.show();
    SaveScreenshot(form, "cs_editor_params");

    // A format the catalog does not offer shows no choice, and "ОК" reports it.
    current.Format = "FOO";
    TCoordinateSystemEditorForm unknown(nullptr, Catalog, current, {});
    unknown.show();
    // A format missing from the catalog leaves no choice selected, so "ОК" reports a missing
    // format.
    EXPECT_EQ(unknown.FormatBox()->currentIndex(), -1);
    EXPECT_EQ(MessageOf(Button(unknown, "ОК")), "Не задан формат описания параметров координатной системы");
}

TEST_F(CoordinateSystemEditorTest, CsvCopyAndPasteRoundTrip)
{
    TCoordinateReferenceDef current = Shift("1 2", true);
    current.Caption = "Зона \"1\", север";
    current.Parameters = "{\"a\": 1,\n \"b\": \"x\"}"; // quotes, commas and a line break survive
    current.TryParseBbox("10 20 30 40");
    TCoordinateSystemEditorForm form(nullptr, Catalog, current, {});
    form.show();
    // Copying shows no message. ShowDescription with an empty description clears the page before
    // pasting, so every compared field must come from the clipboard.
    EXPECT_EQ(MessageOf(Button(form, "Скопировать в буфер")), "");
    form.ShowDescription(TCoordinateReferenceDef{});
    EXPECT_EQ(MessageOf(Button(form, "Вставить из буфера")), "");
    const TCoordinateReferenceDef pasted = form.ReadParametersPage(false);
    EXPECT_EQ(pasted.Caption, current.Caption);
    EXPECT_EQ(pasted.Format, "SHIFT");
    EXPECT_EQ(pasted.Parameters, current.Parameters);
    EXPECT_TRUE(pasted.FBoundingBoxValid);
    EXPECT_TRUE(pasted.FBoundingBox.IsEqual(current.FBoundingBox));
    // The paste leaves the XY switch unchecked, though the copied description had it checked.
    EXPECT_FALSE(form.SwitchXYBox()->isChecked());

    struct Case {
        QString Clipboard;
        std::string Message;
        std::string Bounds;
    } cases[] = {
        {" \r\n ", "Буфер обмена не содержит данных", ""},
        {"\"A\", \"SHIFT\"", "Возможно буфер не содержит данных по системе координат", ""},
        {"A,SHIFT,1 2,0 0 5 5\nB,SHIFT,3 4", "", "0 0 5 5"},
        {"\"A\", \"SHIFT\", \"1 2\", \"box?\"", "", ""},
    };
    for (const Case& c : cases) {
        // The clipboard is set directly, replacing the copy made above.
        QApplication::clipboard()->setText(c.Clipboard);
        EXPECT_EQ(MessageOf(Button(form, "Вставить из буфера")), c.Message) << c.Clipboard.toStdString();
        if (c.Message.empty()) {
            EXPECT_EQ(form.BoundsEdit()->text().toStdString(), c.Bounds);
        }
    }
}

TEST_F(CoordinateSystemEditorTest, ZoneEditorRefusesAZoneWithoutBounds)
{
    // A zoned description with one zone, bounds "0 0 10 10"; the editor shows the name "МСК-тест".
    TMSKCoordinateSystemEditorForm form(nullptr, Catalog, ShiftTest::Zoned({{"1 1", "0 0 10 10"}}));
    form.show();
    ASSERT_EQ(form.ZoneCount(), 1);
    EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("МСК-тест"));

    std::string refusal;
    bool stayedOpen = false;
    // The handler is registered before the click that opens the zone dialog and runs while that
    // dialog is modal. In it, a zone without bounds is refused and the dialog stays open; once
    // bounds are typed, "ОК" accepts.
    OnModal<TCoordinateSystemEditorForm>([&](TCoordinateSystemEditorForm& aZone) {
        EXPECT_FALSE(aZone.IsListPageShown());
        EXPECT_EQ(aZone.FormatBox()->findText("MSK"), -1) << "zones are not zoned themselves";
        EXPECT_TRUE(aZone.SwitchXYBox()->isHidden());
        Fill(aZone, "Зона 2", "SHIFT", "2 2", "");
        refusal = MessageOf(Button(aZone, "ОК"));
        stayedOpen = aZone.isVisible();
        Type(*aZone.BoundsEdit(), "10 0 20 10");
        Button(aZone, "ОК").click();
    });
    // The click returns after the zone dialog closes, so the checks below see the added zone.
    Button(form, "Добавить ...").click();
    EXPECT_EQ(refusal, "Не задана область определения системы координат");
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(form.ZoneCount(), 2);
    // The new zone is appended as the second row and selected.
    EXPECT_EQ(form.SelectedZone(), 1);
    EXPECT_EQ(form.Zones()->topLevelItem(1)->text(0), QStringLiteral("Зона 2"));
    SaveScreenshot(form, "msk_zone_editor");

    EXPECT_EQ(MessageOf(Button(form, "Тестировать")), "Система координат задана корректно");
    form.SelectZone(0);
    Button(form, "Удалить").click();
    EXPECT_EQ(form.ZoneCount(), 1);
    // Deleting the first zone leaves one, and the selection moves to index 0.
    EXPECT_EQ(form.SelectedZone(), 0);
    Button(form, "ОК").click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    TMSKCoordinateReference result;
    // The result is read back through TMSKCoordinateReference: the remaining zone is the one
    // added, "2 2", and the caption is kept.
    result.SetDef(form.CoordinateReference());
    ASSERT_EQ(result.Zones().Count(), 1);
    EXPECT_EQ(result.Zones().Items()[0]->Parameters(), "2 2");
    EXPECT_EQ(result.Caption(), "МСК-тест");
}

TEST_F(CoordinateSystemEditorTest, ConstructionOpensTheZoneEditor)
{
    TCoordinateSystemEditorForm form(nullptr, Catalog, ShiftTest::Zoned({{"1 1", "0 0 10 10"}}), {});
    form.show();
    // The start description has the zoned format, so the construct button is enabled.
    ASSERT_TRUE(form.ConstructButton()->isEnabled());
    OnModal<TMSKCoordinateSystemEditorForm>([](TMSKCoordinateSystemEditorForm& aZones) {
        EXPECT_EQ(aZones.ZoneCount(), 1);
        Type(*aZones.NameEdit(), "МСК-новая");
        Button(aZones, "ОК").click();
    });
    form.ConstructButton()->click();
    // The name given in the zone editor comes back to the outer form.
    EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("МСК-новая"));
    EXPECT_EQ(MessageOf(Button(form, "ОК")), "");
    EXPECT_EQ(form.CoordinateReference().Format, "MSK");

    // Parameters that are not a zone list: the reader's error, and the page is kept.
    form.ParametersEdit()->setPlainText("{\"Zones\": [");
    // Parameters that do not read as a zone list make the construct button show the reader's
    // error, and the parameter text stays as typed.
    EXPECT_FALSE(MessageOf(*form.ConstructButton()).empty());
    EXPECT_EQ(form.ParametersEdit()->toPlainText(), "{\"Zones\": [");
}
