#include "plankat/ui/AngleEdit.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/ui/NumberEdit.h"
#include "plankat/ui/QtText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>

#include <cmath>
#include <numbers>
#include <vector>

namespace Plankat {

namespace {

const int cPrecision = 14;
// Seconds to 7 places keep 14 significant digits for angles of up to 359°.
const int cSecondDecimals = 7;

double ToDegrees(double aRadians) { return aRadians * 180.0 / std::numbers::pi; }
double ToRadians(double aDegrees) { return aDegrees * std::numbers::pi / 180.0; }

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

bool IsDMSMark(const std::string& aText, size_t anAt, size_t& aLength)
{
    for (const char* mark : {"°", "'", "\"", "′", "″", " ", ":"}) {
        const size_t length = std::char_traits<char>::length(mark);
        if (aText.compare(anAt, length, mark) == 0) {
            aLength = length;
            return true;
        }
    }
    return false;
}

} // namespace

std::string AngleToDMSEditText(double anAngle, int aDecimals)
{
    const bool negative = anAngle < 0;
    const double scale = std::pow(10.0, aDecimals);
    // Whole units of the last shown seconds place, so rounding carries into minutes and degrees.
    const double units = std::round(std::fabs(ToDegrees(anAngle)) * 3600.0 * scale);
    const double unitsPerMinute = 60.0 * scale;
    const double degrees = std::floor(units / (60.0 * unitsPerMinute));
    const double rest = units - degrees * 60.0 * unitsPerMinute;
    const double minutes = std::floor(rest / unitsPerMinute);
    const double seconds = (rest - minutes * unitsPerMinute) / scale;

    std::string secondsText = FormatFixed(seconds, aDecimals);
    if (secondsText.find('.') != std::string::npos) {
        while (secondsText.back() == '0')
            secondsText.pop_back();
        if (secondsText.back() == '.')
            secondsText.pop_back();
    }
    if (secondsText.size() == 1 || secondsText.find('.') == 1)
        secondsText.insert(0, "0");
    const char separator = UserDecimalSeparator();
    if (separator != '.')
        secondsText = ReplaceAll(secondsText, ".", std::string(1, separator));
    return Format("%s%s°%2.2d'%s\"", {negative && units > 0 ? "-" : "", IntToStr(int64_t(degrees)), int(minutes), secondsText});
}

bool TryDMSEditTextToAngle(const std::string& aText, double& anAngle)
{
    std::string text = Trim(aText);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        if (IsDMSMark(text, i, length)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            i += length;
        } else {
            part += text[i++];
        }
    }
    if (!part.empty())
        parts.push_back(part);
    if (parts.empty() || parts.size() > 3)
        return false;
    double values[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only digits and one decimal separator: no signs or exponents inside the parts.
        if (parts[i].find_first_not_of("0123456789.,") != std::string::npos || !TryEditTextToNumber(parts[i], values[i]))
            return false;
    }
    if (values[1] >= 60 || values[2] >= 60)
        return false;
    const double degrees = values[0] + values[1] / 60.0 + values[2] / 3600.0;
    anAngle = ToRadians(negative ? -degrees : degrees);
    return true;
}

TAngleEdit::TAngleEdit(QWidget* aParent)
    : QWidget(aParent), FSelector(new QComboBox(this)), FPages(new QStackedWidget(this)), FDMS(new TDMSEdit(this)),
      FDegrees(new TNumberEdit(this)), FRadians(new TNumberEdit(this))
{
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
    setFocusProxy(FDMS);

    connect(FDMS, &TCheckedLineEdit::Edited, this, [this] {
        double angle = 0;
        if (TryDMSEditTextToAngle(ToUtf8(FDMS->Editor()->text()), angle))
            FAngle = angle;
    });
    connect(FDegrees, &TCheckedLineEdit::Edited, this, [this] {
        double degrees = 0;
        std::string error;
        if (FDegrees->TryGetValue(degrees, error))
            FAngle = ToRadians(degrees);
    });
    connect(FRadians, &TCheckedLineEdit::Edited, this, [this] {
        double radians = 0;
        std::string error;
        if (FRadians->TryGetValue(radians, error))
            FAngle = radians;
    });
    connect(FSelector, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
        // An invalid text stays in its view until it is mended.
        if (!ViewEdit(TAngleView(FShownView))->IsValid()) {
            FSelector->setCurrentIndex(FShownView);
            return;
        }
        FShownView = anIndex;
        ShowAngle();
        FPages->setCurrentIndex(anIndex);
        setFocusProxy(ViewEdit(TAngleView(anIndex)));
    });
    ShowAngle();
}

void TAngleEdit::ShowAngle()
{
    static_cast<TDMSEdit*>(FDMS)->SetAngle(FAngle);
    FDegrees->SetValue(ToDegrees(FAngle));
    FRadians->SetValue(FAngle);
}

void TAngleEdit::SetAngle(double anAngle)
{
    FAngle = anAngle;
    ShowAngle();
}

bool TAngleEdit::TryGetAngle(double& anAngle, std::string& anError) const
{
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
    return FRadians;
}

} // namespace Plankat
