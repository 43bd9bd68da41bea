// The transformation list control, its step dialogs and editors, driven as a user would.
#include "plankat/geometry/CoordSpace.h"
#include "plankat/support/Exceptions.h"
#include "plankat/ui/AngleEdit.h"
#include "plankat/ui/NumberEdit.h"
#include "plankat/ui/TransformControl.h"
#include "plankat/ui/TransformItemDialog.h"
#include "ui/ModalDriver.h"
#include "ui/UiFixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <numbers>

using namespace Plankat;
using namespace PlankatUiTest;

namespace {

// Each test creates its own widgets on the one application object. The destructor then requires
// that every dialog handler queued with OnModal was used, so a click that opened no window fails
// the test.
struct TransformControlTest : ::testing::Test {
    TransformControlTest() { EnsureWidgetApplication(); }
    // CancelPendingModalHandlers returns how many queued handlers never met their window, so any
    // count above zero is reported.
    ~TransformControlTest() override { EXPECT_EQ(CancelPendingModalHandlers(), 0) << "a window the test expected did not open"; }

    static void Type(TCheckedLineEdit& anEdit, const QString& aText) { ReplaceText(anEdit.Editor(), aText); }
    // Clicks a button of the control; the step dialog that opens gets aX/aY (or the angle text in
    // the current view) and "ОК".
    static void AddStep(TTransformControl& aControl, const char* aButton, const QString& aX, const QString& aY)
    {
        // The handler is queued before the click because the click runs the dialog modally and
        // returns only after the handler has pressed a button.
        OnModal<TTransformItemDialog>([aX, aY](TTransformItemDialog& aDialog) {
            // Only the rotation dialog has an angle editor. There aY is ignored, and aX goes into
            // the editor of whichever view is showing, so a text such as "90°" must be in a form
            // that view reads.
            if (aDialog.AngleEdit()) {
                Type(*aDialog.AngleEdit()->ViewEdit(aDialog.AngleEdit()->View()), aX);
            } else {
                Type(*aDialog.XEdit(), aX);
                Type(*aDialog.YEdit(), aY);
            }
            Button(aDialog, "ОК").click();
        });
        Button(aControl, aButton).click();
    }
    // Assertions compare the saved one-line-per-step form, e.g. "S(2 3)" for a scale step.
    static std::vector<std::string> Lines(const TTransformControl& aControl) { return aControl.Data().SaveToStrings(); }
    static QString Caption(const TTransformControl& aControl, int aRow) { return aControl.List()->topLevelItem(aRow)->text(0); }
};

} // namespace

TEST_F(TransformControlTest, ButtonsAddStepsThatComposeInListOrder)
{
    TTransformControl control;
    control.show();
    QSignalSpy changed(&control, &TTransformControl::Changed);
    AddStep(control, "Смещение", "10", "0");
    AddStep(control, "Поворот", "90°", "");
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(control.List()->topLevelItemCount(), 2);
    EXPECT_EQ(control.SelectedIndex(), 1) << "the added step is selected";
    EXPECT_TRUE(Caption(control, 1).startsWith(QStringLiteral("Поворот: Угол = 90°")));

    // Steps apply in list order: (1, 0) is first shifted by (10, 0) to (11, 0), then turned by 90°
    // to (0, 11).
    TCoordSpace space;
    control.GetTransform(space);
    double x = 0, y = 0;
    space.Transform(1, 0, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 11, 1e-12);

    // Up exchanges, the moved step stays selected; nothing happens at the first row.
    Button(control, "Поднять").click();
    // The rotation now sits in row 0, so Up is disabled and MoveSelected(-1) leaves the order
    // unchanged.
    EXPECT_EQ(control.SelectedIndex(), 0);
    EXPECT_FALSE(Button(control, "Поднять").isEnabled());
    control.MoveSelected(-1);
    EXPECT_EQ(Lines(control)[0].substr(0, 2), "R(");
    // With the rotation first, (1, 0) turns to (0, 1) and is then shifted to (10, 1).
    control.GetTransform(space);
    space.Transform(1, 0, x, y);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);

    AddStep(control, "Увел./Сжат.", "2", "3");
    // The comma in "0,5" is read as a decimal separator, while the saved line writes a point.
    AddStep(control, "Сдвиг", "0,5", "0");
    EXPECT_EQ(Lines(control)[2], "S(2 3)");
    EXPECT_EQ(Lines(control)[3], "Shear(0.5 0)");
    control.SetSelectedIndex(2);
    SaveScreenshot(control, "transform_control");

    // "Отмена" adds nothing; changing the selected step replaces its values.
    OnModal<TTransformItemDialog>([](TTransformItemDialog& aDialog) { Button(aDialog, "Отмена").click(); });
    Button(control, "Смещение").click();
    // A cancelled dialog adds no step, so the count stays at the four steps already added.
    EXPECT_EQ(control.Data().Count(), 4);
    // The change dialog opens with the selected step's current values, here the X scale 2 of row
    // 2.
    OnModal<TTransformItemDialog>([](TTransformItemDialog& aDialog) {
        EXPECT_EQ(aDialog.XEdit()->Editor()->text(), "2");
        Type(*aDialog.XEdit(), "4");
        Button(aDialog, "ОК").click();
    });
    Button(control, "Изменить").click();
    EXPECT_EQ(Lines(control)[2], "S(4 3)");
    EXPECT_EQ(control.SelectedIndex(), 2);

    // The button deletes without asking; the row at the same place is selected next.
    Button(control, "Удалить").click();
    EXPECT_EQ(control.Data().Count(), 3);
    // Deleting row 2 of four moves the old row 3 up to index 2, which becomes selected. Deleting
    // that row, now the last, selects the new last row, 1.
    EXPECT_EQ(control.SelectedIndex(), 2);
    Button(control, "Удалить").click();
    EXPECT_EQ(control.SelectedIndex(), 1) << "the last row when the deleted one was last";
}

TEST_F(TransformControlTest, KeyboardCommandsOfTheList)
{
    TTransformControl control;
    TTransformData data;
    data.LoadFromStrings({"T(1 2)", "R(0.5)"});
    control.SetData(data);
    control.SetSelectedIndex(0);
    // Key clicks reach the list only when it has focus in an active window.
    ShowActive(control);
    control.List()->setFocus();

    // Enter changes the selected step, Ctrl+Down moves it.
    OnModal<TTransformItemDialog>([](TTransformItemDialog& aDialog) {
        Type(*aDialog.YEdit(), "3");
        Button(aDialog, "ОК").click();
    });
    // Return opens the change dialog for the selected step 0, the translation, and only Y is
    // retyped.
    QTest::keyClick(control.List(), Qt::Key_Return);
    EXPECT_EQ(Lines(control)[0], "T(1 3)");
    // The closed dialog had the activation, so the control is activated again before the next key.
    ShowActive(control);
    // The keypad's Enter does the same.
    OnModal<TTransformItemDialog>([](TTransformItemDialog& aDialog) {
        Type(*aDialog.YEdit(), "4");
        Button(aDialog, "ОК").click();
    });
    QTest::keyClick(control.List(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Lines(control)[0], "T(1 4)");
    ShowActive(control);
    // Ctrl+Down swaps the selected step with the one below, and the selection follows it to row 1.
    QTest::keyClick(control.List(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Lines(control), (std::vector<std::string>{"R(0.5)", "T(1 4)"}));
    EXPECT_EQ(control.SelectedIndex(), 1);

    // Delete asks first; "Нет" keeps the step.
    std::string question;
    // The question shown is stored in question and answered with the given button, so the key
    // click returns.
    AnswerMessage(question, QStringLiteral("Нет"));
    QTest::keyClick(control.List(), Qt::Key_Delete);
    EXPECT_EQ(question, "Удалить элемент?");
    EXPECT_EQ(control.Data().Count(), 2);
    AnswerMessage(question, QStringLiteral("Да"));
    ShowActive(control); // the closed message box had the activation
    QTest::keyClick(control.List(), Qt::Key_Delete);
    EXPECT_EQ(Lines(control), std::vector<std::string>{"R(0.5)"});
    EXPECT_EQ(control.SelectedIndex(), 0);
}

TEST_F(TransformControlTest, UpdatesNestAndSignalOnce)
{
    auto control = std::make_unique<TTransformControl>();
    QSignalSpy changing(control.get(), &TTransformControl::Changing);
    QSignalSpy changed(control.get(), &TTransformControl::Changed);
    TTransformData data;
    data.LoadFromStrings({"T(1 2)", "S(2 2)"});
    // Updates nest: Changing and Changed are held back until the outer EndUpdate, which signals
    // once for the whole block.
    control->BeginUpdate();
    control->BeginUpdate();
    control->SetData(data);
    control->EndUpdate();
    // Clearing and setting the data again inside the block still counts as a single change.
    control->Clear();
    control->SetData(data);
    EXPECT_EQ(changed.count(), 0);
    control->EndUpdate();
    EXPECT_EQ(changing.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(control->List()->topLevelItemCount(), 2);

    // An update block that changes nothing emits neither signal.
    control->BeginUpdate();
    control->EndUpdate();
    EXPECT_EQ(changed.count(), 1) << "no change, no signal";

    // Each ASCII byte followed by a zero byte gives its UTF-16LE code unit. The read fails with
    // EConvertError at X(3), after T(1 2) has already been taken.
    std::string utf16; // the stream form is UTF-16LE
    for (char c : std::string("<T(1 2)X(3)>"))
        utf16 += {c, '\0'};
    std::stringstream bad(utf16);
    EXPECT_THROW(control->LoadFromStream(bad), EConvertError);
    EXPECT_EQ(Lines(*control), std::vector<std::string>{"T(1 2)"}) << "the steps read before the error stay";
    // The partial load still changed the list, so Changed fires a second time.
    EXPECT_EQ(changed.count(), 2);
    control.reset();
    // Destroying the control through reset must not emit Changed.
    EXPECT_EQ(changed.count(), 2) << "no signal while the control is destroyed";
}

TEST_F(TransformControlTest, ClipboardRoundTripBetweenTwoControls)
{
    TTransformControl source, target;
    TTransformData data;
    data.LoadFromStrings({"T(4500000.37 -12.5)", "S(2 3)", "R(0.5)", "Shear(0.25 0)"});
    source.SetData(data);
    ShowActive(source);
    source.List()->setFocus();
    // Ctrl+C puts the list on the clipboard in the control's own MIME type, with a readable text
    // form alongside it.
    QTest::keyClick(source.List(), Qt::Key_C, Qt::ControlModifier);

    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasFormat(TTransformControl::ClipboardMimeType()));
    EXPECT_TRUE(mime->text().contains("Translate X="));

    QSignalSpy changed(&target, &TTransformControl::Changed);
    ShowActive(target);
    target.List()->setFocus();
    // Ctrl+P, not Ctrl+V, pastes. The pasted list replaces the target's steps and emits Changed
    // once.
    QTest::keyClick(target.List(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Lines(target), Lines(source));
    EXPECT_EQ(changed.count(), 1);
    TTransformData copy;
    target.GetData(copy);
    // The matrices are compared exactly, so the copy must keep every digit, e.g. 4500000.37, with
    // no rounding along the way.
    EXPECT_EQ(copy.ToMatrix().e, data.ToMatrix().e);

    // Plain text on the clipboard is refused and the list is kept.
    QApplication::clipboard()->setText("T(1 1)");
    std::string message;
    AnswerMessage(message);
    QTest::keyClick(target.List(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(message, "Ошибка вставки данных: буфер обмена не содержит данных в необходимом формате.");
    EXPECT_EQ(Lines(target), Lines(source));

    // An empty list puts only its private form ("<>") there, and pasting it empties the target.
    TTransformControl empty;
    // The direct calls need no focus or key; pasting the empty form clears the target.
    empty.CopyToClipboard();
    target.PasteFromClipboard();
    EXPECT_EQ(target.Data().Count(), 0);
}

TEST_F(TransformControlTest, StepDialogsRefuseBadNumbers)
{
    struct Case {
        const char* Kind;
        const char* Title;
        QString X, Y;
        std::string Message; // empty: accepted
        std::string Line;
    } cases[] = {
        {"T", "Смещение", "1,5", "2", "", "T(1.5 2)"},
        {"T", "Смещение", "1.5", "-2e3", "", "T(1.5 -2000)"},
        {"S", "Увел./Сжатие", "1,5,3", "2", "Введенное значение не является числом", ""},
        {"S", "Увел./Сжатие", "2", "", "Введенное значение не является числом", ""},
        {"S", "Увел./Сжатие", "-0,5", "0", "Число не должно быть равно нулю", ""},
        {"S", "Увел./Сжатие", "-0,5", "1e-3", "", "S(-0.5 0.001)"},
        {"Shear", "Сдвиг", "x", "0", "Введенное значение не является числом", ""},
        {"Shear", "Сдвиг", "0", "inf", "Введенное значение не является числом", ""},
    };
    // Each case uses a fresh control, so a refused step leaves Data().Count() at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind + std::string(" ") + c.X.toStdString() + " " + c.Y.toStdString());
        TTransformControl control;
        control.show();
        std::string shown;
        bool stayedOpen = false;
        OnModal<TTransformItemDialog>([&](TTransformItemDialog& aDialog) {
            EXPECT_EQ(aDialog.windowTitle().toStdString(), c.Title);
            Type(*aDialog.XEdit(), c.X);
            Type(*aDialog.YEdit(), c.Y);
            // The edit checked is Y when X is valid and X otherwise. In accepted cases both are
            // valid and Y's message is empty.
            TNumberEdit& bad = aDialog.XEdit()->IsValid() ? *aDialog.YEdit() : *aDialog.XEdit();
            EXPECT_EQ(bad.ErrorMessage(), c.Message);
            EXPECT_EQ(bad.ErrorMark()->isVisible(), !c.Message.empty());
            EXPECT_EQ(bad.ErrorMark()->toolTip().toStdString(), c.Message);
            // With an invalid value, OK shows the message and keeps the dialog open. Cancel then
            // closes it so that AddItem returns.
            if (!c.Message.empty()) {
                AnswerMessage(shown);
                Button(aDialog, "ОК").click();
                stayedOpen = aDialog.isVisible();
                SaveScreenshot(aDialog, std::string("transform_step_") + c.Kind + "_invalid");
                Button(aDialog, "Отмена").click();
            } else {
                SaveScreenshot(aDialog, std::string("transform_step_") + c.Kind);
                Button(aDialog, "ОК").click();
            }
        });
        // AddItem takes the saved kind code ("T", "S", "Shear") and runs the step dialog whose
        // title the handler checks.
        control.AddItem(c.Kind);
        EXPECT_EQ(shown, c.Message);
        EXPECT_EQ(stayedOpen, !c.Message.empty());
        EXPECT_EQ(control.Data().Count(), c.Message.empty() ? 1 : 0);
        if (c.Message.empty()) {
            EXPECT_EQ(Lines(control)[0], c.Line);
        }
    }
}

TEST_F(TransformControlTest, NumberEditorRangeMessages)
{
    // One editor serves all cases. Its limits of -1.5 and 100 stay set, and only AllowNegative
    // changes from case to case.
    TNumberEdit edit;
    edit.SetMinValue(-1.5);
    edit.SetMaxValue(100);
    struct Case {
        bool AllowNegative;
        QString Text;
        std::string Message;
    } cases[] = {
        {true, " 7 ", ""},
        {true, "-2", "Введенное число \"-2\" меньше допустимого значения \"" + NumberToEditText(-1.5, 14) + "\""},
        {true, "100,5", "Введенное число \"100,5\" больше допустимого значения \"100\""},
        {false, "-1", "Число должно быть больше или равно нулю"},
        {false, "", "Введенное значение не является числом"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        edit.SetAllowNegative(c.AllowNegative);
        // " 7 " is accepted despite its blanks. "-2" is below the minimum -1.5, and its message
        // quotes the limit as NumberToEditText writes it with 14 digits. With AllowNegative off,
        // "-1" is refused even though it lies above the minimum.
        Type(edit, c.Text);
        EXPECT_EQ(edit.ErrorMessage(), c.Message);
        if (c.Message.empty()) {
            EXPECT_EQ(edit.Value(), 7);
        } else {
            // Any text that shows a message makes Value throw EConvertError instead of returning a
            // number.
            EXPECT_THROW(edit.Value(), EConvertError);
        }
    }
    // SetValue writes a text that reads back to exactly 0.1.
    edit.SetValue(0.1);
    EXPECT_EQ(edit.Editor()->text().toStdString(), NumberToEditText(0.1, 14));
    EXPECT_EQ(edit.Value(), 0.1);
}

TEST_F(TransformControlTest, AngleEditorViewsAgree)
{
    TAngleEdit edit;
    edit.show();
    // Entry 1 of the view selector is the decimal-degrees view.
    EXPECT_EQ(edit.ViewSelector()->itemText(1), QStringLiteral("Градусы (дес.)"));
    struct Case {
        TAngleView View;
        QString Text;
        double Angle;
    } cases[] = {
        {avRadians, "0,5", 0.5},
        {avDecimalDegrees, "30.2583333333333", (30 + 15.5 / 60) * std::numbers::pi / 180},
        {avDegreesMinutesSeconds, "-12°30'15,5\"", -(12 + 30 / 60.0 + 15.5 / 3600) * std::numbers::pi / 180},
        {avDegreesMinutesSeconds, "359 59 59.9999999", (360 - 1e-7 / 3600) * std::numbers::pi / 180},
    };
    // 30.2583333333333° equals 30°15'30". "359 59 59.9999999", with blanks as separators, is 1e-7
    // of a second short of a full turn. All expected angles are in radians.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        edit.SetView(c.View);
        Type(*edit.ViewEdit(c.View), c.Text);
        // Every view shows the same angle.
        for (TAngleView view : {avDegreesMinutesSeconds, avDecimalDegrees, avRadians}) {
            edit.SetView(view);
            ASSERT_EQ(edit.View(), view);
            EXPECT_NEAR(edit.Angle(), c.Angle, 1e-12);
            std::string text = edit.ViewEdit(view)->Editor()->text().toStdString();
            double shown = 0;
            const bool read = view == avDegreesMinutesSeconds ? TryDMSEditTextToAngle(text, shown) : TryEditTextToNumber(text, shown);
            ASSERT_TRUE(read) << text;
            // The decimal-degrees text is turned into radians before the comparison.
            if (view == avDecimalDegrees)
                shown *= std::numbers::pi / 180;
            EXPECT_NEAR(shown, c.Angle, 1e-12) << text;
        }
    }
    edit.SetAngle(std::numbers::pi / 2);
    edit.SetView(avDegreesMinutesSeconds);
    // Minutes and seconds are written with two digits each.
    EXPECT_EQ(edit.ViewEdit(avDegreesMinutesSeconds)->Editor()->text().toStdString(), "90°00'00\"");
    SaveScreenshot(edit, "angle_editor");

    // An invalid text raises the conversion error on reading and keeps its view.
    for (QString bad : {"12°60'", "1°2'3\"4", "abc"}) {
        Type(*edit.ViewEdit(avDegreesMinutesSeconds), bad);
        EXPECT_THROW(edit.Angle(), EConvertError) << bad.toStdString();
        // While the text is invalid, the switch to radians is refused and the view stays on
        // degrees, minutes and seconds.
        edit.SetView(avRadians);
        EXPECT_EQ(edit.View(), avDegreesMinutesSeconds);
    }
}

TEST_F(TransformControlTest, RotationDialogOpensInDegreesMinutesSeconds)
{
    // π/360 radians is 0.5°, which the DMS view shows as "0°30'00\"".
    TTransformRotationItem item(std::numbers::pi / 360);
    TTransformItemDialog dialog(nullptr, item);
    ASSERT_TRUE(dialog.AngleEdit());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Поворот"));
    EXPECT_EQ(dialog.AngleEdit()->View(), avDegreesMinutesSeconds);
    EXPECT_EQ(dialog.AngleEdit()->ViewEdit(avDegreesMinutesSeconds)->Editor()->text().toStdString(), "0°30'00\"");
    SaveScreenshot(dialog, "transform_step_R");
    // A plain "45" in the DMS view is read as 45 degrees, and accept() stores π/4 into the item
    // the dialog was built on.
    Type(*dialog.AngleEdit()->ViewEdit(avDegreesMinutesSeconds), "45");
    dialog.accept();
    EXPECT_DOUBLE_EQ(item.Angle(), std::numbers::pi / 4);
}
