/*
 * Edits one angle, stored in radians in FAngle, through three editors on stacked pages: DMS text,
 * decimal degrees and radians. The selector index, the page index and the TAngleView value are the
 * same number for each view. A valid edit in any editor updates FAngle, and invalid text leaves
 * FAngle at the last valid angle. Switching views rewrites all three editors from FAngle.
 * TryGetAngle reports only on the view being shown.
 */
#include "plankat/ui/AngleEdit.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/ui/NumberEdit.h"
#include "plankat/ui/QtText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>

namespace Plankat {

namespace {

// Significant digits given to both number editors.
const int cPrecision = 14;
// Seconds to 7 places keep 14 significant digits for angles of up to 359°.
const int cSecondDecimals = 7;

// Validates its text by parsing it as DMS, and formats angles with seconds to cSecondDecimals
// places.
class TDMSEdit : public TCheckedLineEdit {
public:
    using TCheckedLineEdit::TCheckedLineEdit;
    void SetAngle(double anAngle) { SetText(AngleToDMSEditText(anAngle, cSecondDecimals)); }

protected:
    bool CheckText(const std::string& aText, std::string& anError) const override
    {
        double angle = 0;
        if (TryDMSEditTextToAngle(aText, angle))
            return true;
        anError = "Введенное значение не является числом";
        return false;
    }
};

} // namespace

TAngleEdit::TAngleEdit(QWidget* aParent)
    : QWidget(aParent), FSelector(new QComboBox(this)), FPages(new QStackedWidget(this)), FDMS(new TDMSEdit(this)),
      FDegrees(new TNumberEdit(this)), FRadians(new TNumberEdit(this))
{
    // The item order must match the addWidget order below and the TAngleView values.
    FSelector->addItems({QStringLiteral("Градусы"), QStringLiteral("Градусы (дес.)"), QStringLiteral("Радианы")});
    FDegrees->SetPrecision(cPrecision);
    FRadians->SetPrecision(cPrecision);
    FPages->addWidget(FDMS);
    FPages->addWidget(FDegrees);
    FPages->addWidget(FRadians);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPages, 1);
    layout->addWidget(FSelector);
    // Page 0, the DMS editor, is shown first, so it takes the focus.
    setFocusProxy(FDMS);

    connect(FDMS, &TCheckedLineEdit::Edited, this, [this] {
        double angle = 0;
        if (TryDMSEditTextToAngle(ToUtf8(FDMS->Editor()->text()), angle))
            FAngle = angle;
    });
    // Degrees are converted before storing; for example, 180 becomes π.
    connect(FDegrees, &TCheckedLineEdit::Edited, this, [this] {
        double degrees = 0;
        std::string error;
        if (FDegrees->TryGetValue(degrees, error))
            FAngle = DegreesToRadians(degrees);
    });
    connect(FRadians, &TCheckedLineEdit::Edited, this, [this] {
        double radians = 0;
        std::string error;
        if (FRadians->TryGetValue(radians, error))
            FAngle = radians;
    });
    // Setting the selector back to FShownView emits no further change, because that index is
    // already current. The invalid text therefore stays shown.
    connect(FSelector, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
        // An invalid text stays in its view until it is mended.
        if (!ViewEdit(TAngleView(FShownView))->IsValid()) {
            FSelector->setCurrentIndex(FShownView);
            return;
        }
        FShownView = anIndex;
        // ShowAngle runs before the page switch, so the new page already holds the converted
        // angle. It also overwrites the text of the view being left.
        ShowAngle();
        FPages->setCurrentIndex(anIndex);
        setFocusProxy(ViewEdit(TAngleView(anIndex)));
    });
    // All three editors start out showing 0.
    ShowAngle();
}

void TAngleEdit::ShowAngle()
{
    // FDMS is always created as a TDMSEdit in the constructor, so this cast holds.
    static_cast<TDMSEdit*>(FDMS)->SetAngle(FAngle);
    FDegrees->SetValue(RadiansToDegrees(FAngle));
    FRadians->SetValue(FAngle);
}

void TAngleEdit::SetAngle(double anAngle)
{
    FAngle = anAngle;
    ShowAngle();
}

bool TAngleEdit::TryGetAngle(double& anAngle, std::string& anError) const
{
    // The hidden editors are not checked; their texts were rewritten from FAngle on the last
    // switch.
    const TCheckedLineEdit* edit = ViewEdit(View());
    if (!edit->IsValid()) {
        anError = edit->ErrorMessage();
        return false;
    }
    anAngle = FAngle;
    return true;
}

double TAngleEdit::Angle() const
{
    double angle = 0;
    std::string error;
    if (!TryGetAngle(angle, error))
        throw EConvertError(error);
    return angle;
}

TAngleView TAngleEdit::View() const { return TAngleView(FShownView); }

// Goes through the selector, so the same validity check applies: while the shown text is invalid,
// the view does not change.
void TAngleEdit::SetView(TAngleView aView) { FSelector->setCurrentIndex(int(aView)); }

TCheckedLineEdit* TAngleEdit::ViewEdit(TAngleView aView) const
{
    switch (aView) {
    case avDegreesMinutesSeconds:
        return FDMS;
    case avDecimalDegrees:
        return FDegrees;
    case avRadians:
        break;
    }
    // Any value other than the first two views returns the radians editor.
    return FRadians;
}

} // namespace Plankat
